# The platform whose implementation folder (src/platform/<folder>, tests/<subsystem>/<folder>)
# is built: win32 for Windows, posix for the others.
if(WIN32)
  set(ALERTES_PLATFORM win32)
else()
  set(ALERTES_PLATFORM posix)
endif()

# Warnings and sanitizers for every target of the project, through one interface target.
add_library(alertes_options INTERFACE)
target_compile_options(alertes_options INTERFACE -Wall -Wextra)
target_include_directories(alertes_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
if(ALERTES_SANITIZE)
  target_compile_options(alertes_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(alertes_options INTERFACE -fsanitize=address,undefined)
endif()
if(ALERTES_TSAN)
  target_compile_options(alertes_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(alertes_options INTERFACE -fsanitize=thread)
endif()
# The packaged programs get the distribution's flags, every hardening included (fortified
# functions, stack protector, relocations read-only and bound at start). They come before the
# build type's flags, so the release build keeps its optimisation level.
if(ALERTES_DPKG_BUILDFLAGS)
  find_program(ALERTES_DPKG_BUILDFLAGS_PROGRAMME dpkg-buildflags REQUIRED)
  foreach(sorte CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env
              "DEB_BUILD_MAINT_OPTIONS=hardening=+all $ENV{DEB_BUILD_MAINT_OPTIONS}"
              ${ALERTES_DPKG_BUILDFLAGS_PROGRAMME} --get ${sorte}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE drapeaux_${sorte} OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  string(APPEND CMAKE_CXX_FLAGS " ${drapeaux_CPPFLAGS} ${drapeaux_CXXFLAGS}")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${drapeaux_LDFLAGS}")
endif()
# In the fuzz build every library is instrumented too, so that the fuzzers are guided by the
# coverage of the code under test and the sanitizers watch it; the harnesses add -fsanitize=fuzzer.
if(ALERTES_FUZZ)
  target_compile_options(alertes_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(alertes_options INTERFACE -fsanitize=address,undefined)
endif()

# alertes_library(NAME SOURCES ... DEPS ...): a static library with the project's options.
function(alertes_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC alertes_options ${ARG_DEPS})
endfunction()

# alertes_test(NAME SOURCES ... DEPS ... [QT]): one test executable registered with CTest.
# GoogleTest executables are discovered case by case; Qt Test ones run whole, offscreen.
function(alertes_test name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE alertes_options ${ARG_DEPS})
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE Qt6::Test)
    add_test(NAME ${name} COMMAND ${name} -platform offscreen)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
    include(GoogleTest)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# alertes_test_folder(NAME DEPS ... [GUI_DEPS ...] [SIMULATED_SERVER]): the tests of one
# subsystem. The *Test.cpp files of the calling folder, and those of its folder for the
# platform built (posix/ or win32/), make one GoogleTest executable NAME_tests; each gui/*Test.cpp makes its own Qt Test executable. With SIMULATED_SERVER the
# tests learn the path of the simulated alert server (SERVEUR_ALERTES_SIMULE) and it is built
# before them.
function(alertes_test_folder name)
  cmake_parse_arguments(ARG "SIMULATED_SERVER" "" "DEPS;GUI_DEPS" ${ARGN})
  set(cibles)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${ALERTES_PLATFORM}/*Test.cpp)
  if(tests)
    alertes_test(${name}_tests SOURCES ${tests} DEPS ${ARG_DEPS})
    list(APPEND cibles ${name}_tests)
  endif()
  if(ALERTES_GUI AND ARG_GUI_DEPS)
    file(GLOB gui_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gui/*Test.cpp)
    foreach(fichier ${gui_tests})
      get_filename_component(nom ${fichier} NAME_WE)
      alertes_test(${nom} SOURCES ${fichier} DEPS ${ARG_GUI_DEPS} QT)
      list(APPEND cibles ${nom})
    endforeach()
  endif()
  if(ARG_SIMULATED_SERVER)
    foreach(cible ${cibles})
      target_compile_definitions(${cible} PRIVATE
                                 SERVEUR_ALERTES_SIMULE="$<TARGET_FILE:serveur-alertes-simule>")
      add_dependencies(${cible} serveur-alertes-simule)
    endforeach()
  endif()
endfunction()
