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
if(ALERTES_WERROR)
  target_compile_options(alertes_options INTERFACE -Werror)
  # With the sanitizers' instrumentation, GCC warns of values "maybe uninitialized" inside the
  # standard library's own templates (std::function within <regex>): shown, not fatal.
  if((ALERTES_SANITIZE OR ALERTES_TSAN) AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(alertes_options INTERFACE -Wno-error=maybe-uninitialized)
  endif()
endif()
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

# The cache folder of the tests and of the programs that they run, in the build tree, so that
# no test reads or writes the user's own: XDG_CACHE_HOME on POSIX. Under Wine the folder is
# already the build tree's: Wine sets LOCALAPPDATA itself, from the profile of its prefix
# (build/windows/wine/drive_c/users/USER/AppData/Local), whatever the environment says; the
# tests that use the cache point it at a folder of their own from inside.
if(WIN32)
  set(ALERTES_CACHE_TESTS "")
else()
  set(ALERTES_CACHE_TESTS "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/cache-tests")
endif()

# alertes_test(NAME SOURCES ... DEPS ... [QT]): one test executable registered with CTest.
# GoogleTest executables are discovered case by case; Qt Test ones run whole, offscreen. Both
# run with the tests' own cache folder.
function(alertes_test name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE alertes_options test_support ${ARG_DEPS})
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE Qt6::Test)
    add_test(NAME ${name} COMMAND ${name} -platform offscreen)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT
                         "QT_QPA_PLATFORM=offscreen;${ALERTES_CACHE_TESTS}")
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
    include(GoogleTest)
    if(ALERTES_CACHE_TESTS)
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 180 PROPERTIES ENVIRONMENT
                           "${ALERTES_CACHE_TESTS}")
    else()
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 180)
    endif()
  endif()
endfunction()

# alertes_test_folder(NAME TESTS ... [POSIX_TESTS ...] [WIN32_TESTS ...] DEPS ...
#                     [QT_TESTS ... QT_DEPS ...] [WIN32_VIEW_DEPS ...] [PPP_144 filter]
#                     [SIMULATED_SERVER]): the tests of one subsystem. TESTS, with those of the
# platform built (POSIX_TESTS or WIN32_TESTS), make one GoogleTest executable NAME_tests; each of
# QT_TESTS makes its own Qt Test executable, named after its file. With WIN32_VIEW_DEPS,
# WIN32_TESTS are the tests of the native views instead: on Windows they make NAME_win32_tests,
# run on a screen of their own (alertes_win32_view_tests). With SIMULATED_SERVER the tests learn
# the path of the simulated alert server (SERVEUR_ALERTES_SIMULE) and it is built before them.
function(alertes_test_folder name)
  cmake_parse_arguments(ARG "SIMULATED_SERVER" "PPP_144"
                        "TESTS;POSIX_TESTS;WIN32_TESTS;DEPS;QT_TESTS;QT_DEPS;WIN32_VIEW_DEPS"
                        ${ARGN})
  set(cibles)
  set(tests ${ARG_TESTS})
  if(WIN32)
    set(tests_plateforme ${ARG_WIN32_TESTS})
  else()
    set(tests_plateforme ${ARG_POSIX_TESTS})
  endif()
  if(WIN32 AND ARG_WIN32_VIEW_DEPS)
    alertes_win32_view_tests(${name}_win32_tests SOURCES ${tests_plateforme}
                             DEPS ${ARG_WIN32_VIEW_DEPS} PPP_144 "${ARG_PPP_144}")
    set(tests_plateforme)
  endif()
  list(APPEND tests ${tests_plateforme})
  if(tests)
    alertes_test(${name}_tests SOURCES ${tests} DEPS ${ARG_DEPS})
    list(APPEND cibles ${name}_tests)
  endif()
  if(ALERTES_GUI AND ARG_QT_DEPS)
    foreach(fichier ${ARG_QT_TESTS})
      get_filename_component(nom ${fichier} NAME_WE)
      alertes_test(${nom} SOURCES ${fichier} DEPS ${ARG_QT_DEPS} QT)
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

# alertes_win32_view_tests(NAME SOURCES ... DEPS ... [PPP_144 filter]): the tests of native
# windows, driven by messages under Wine on a virtual screen of their own (Xvfb on a free
# display, wine-ecran.sh), one test at a time in a Wine prefix of their own, with the program's
# resources (the controls and the DPI awareness that its manifest asks for). The tests that the
# GoogleTest filter PPP_144 selects run again on a screen of 144 dots per inch. The connection
# tests run against the Linux build's simulated alert server when it has been built.
function(alertes_win32_view_tests name)
  cmake_parse_arguments(ARG "" "PPP_144" "SOURCES;DEPS" ${ARGN})
  set(SERVEUR_LINUX ${PROJECT_SOURCE_DIR}/build/debug/tools/serveur/serveur-alertes-simule)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-ecran.sh.in ${CMAKE_BINARY_DIR}/wine-ecran.sh
                 @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                        GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_BINARY_DIR}/src/app/historique-alertes.rc)
  target_link_libraries(${name} PRIVATE alertes_options test_support ${ARG_DEPS} GTest::gtest
                        GTest::gtest_main)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
                                           ${CMAKE_BINARY_DIR}/wine-ecran.sh)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES RUN_SERIAL TRUE LABELS fenetres)
  if(ARG_PPP_144)
    gtest_discover_tests(
      ${name} DISCOVERY_TIMEOUT 120 TEST_SUFFIX " (144 ppp)" TEST_FILTER "${ARG_PPP_144}"
      PROPERTIES RUN_SERIAL TRUE LABELS fenetres ENVIRONMENT ALERTES_PPP=144)
  endif()
endfunction()
