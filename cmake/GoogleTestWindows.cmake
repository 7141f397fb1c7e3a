# GoogleTest for a cross build: Debian's sources (package googletest) compiled with the
# project's toolchain into the build tree, under the names that find_package(GTest) gives.
set(ALERTES_GOOGLETEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${ALERTES_GOOGLETEST_SOURCES}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${ALERTES_GOOGLETEST_SOURCES} "
                      "(Debian package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
add_subdirectory(${ALERTES_GOOGLETEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(cible gtest gtest_main gmock gmock_main)
  if(NOT TARGET GTest::${cible})
    add_library(GTest::${cible} ALIAS ${cible})
  endif()
endforeach()
