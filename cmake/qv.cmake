# Build helpers shared by every folder of the project.
#
# Three configurations use the same sources:
#   native  host compiler, Debug, AddressSanitizer + UndefinedBehaviorSanitizer, portable code and its tests
#   win     i686-w64-mingw32, the launcher, its tools and the Windows-side tests (run under Wine)
#   fuzz    clang with libFuzzer, the parsers' fuzz targets
include_guard(GLOBAL)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(QV_CONFIG win)
elseif(QV_FUZZ)
  set(QV_CONFIG fuzz)
else()
  set(QV_CONFIG native)
endif()

option(QV_WERROR "Treat warnings as errors" OFF)
set(QV_FUZZ_SECONDS 30 CACHE STRING "Seconds each fuzz target runs as a test")

set(QV_WARNINGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wno-missing-field-initializers)
if(QV_WERROR)
  list(APPEND QV_WARNINGS -Werror)
endif()

set(QV_SAN_FLAGS "")
if(QV_CONFIG STREQUAL "native")
  set(QV_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(QV_CONFIG STREQUAL "fuzz")
  set(QV_SAN_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
endif()

# Each folder of the source tree is an include root of its own: a folder of the build tree that
# holds nothing but a link named like the source folder's path (toolkit/markup in
# include-roots/toolkit.markup links to the source's toolkit/markup). A target sees its own folder's
# root and, through the libraries it links, theirs; so `#include "login/..."` in a folder that links
# no library of login/ fails to build. The product's folders link one way (toolkit <- site <- game
# <- login <- app), so their includes can only run that way too.
function(qv_include_root target)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "." key "${rel}")
  set(root ${PROJECT_BINARY_DIR}/include-roots/${key})
  if(NOT IS_SYMLINK ${root}/${rel})
    get_filename_component(parent ${root}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${rel} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  elseif(type MATCHES "LIBRARY$")
    target_include_directories(${target} PUBLIC ${root})
  else()
    target_include_directories(${target} PRIVATE ${root})
  endif()
endfunction()

function(qv_apply_flags target)
  target_compile_options(${target} PRIVATE ${QV_WARNINGS} ${QV_SAN_FLAGS})
  target_link_options(${target} PRIVATE ${QV_SAN_FLAGS})
  qv_include_root(${target})
  if(QV_CONFIG STREQUAL "win")
    target_compile_definitions(${target} PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
  endif()
endfunction()

# A library of portable code: built in every configuration.
function(qv_portable_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  qv_apply_flags(${name})
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# A library of Win32 code: built only in the Windows configuration.
function(qv_win_library name)
  if(QV_CONFIG STREQUAL "win")
    qv_portable_library(${name} ${ARGN})
  endif()
endfunction()

# Leaves the calling function unless the tests are built and this is the configuration `config`.
macro(qv_return_unless_tests config)
  if(NOT QV_BUILD_TESTS OR NOT QV_CONFIG STREQUAL "${config}")
    return()
  endif()
endmacro()

# A test program of the current configuration: the sources with the project's flags, linked to
# `libs`.
function(qv_test_executable name sources libs)
  add_executable(${name} ${sources})
  qv_apply_flags(${name})
  target_link_libraries(${name} PRIVATE ${libs})
endfunction()

# Every test's ctest name says its file: how it runs (native., wine., fuzz., e2e. …), then the test
# file's path in the source tree without its extension, then, for a GoogleTest case, its suite and
# name. So wine.game/window_lifetime_win_test runs game/window_lifetime_win_test.cpp, and
# native.toolkit/picture/picture_test.PictureDecode.CriticalChunkWithWrongCrcIsRefused is a case of
# toolkit/picture/picture_test.cpp. The functions below derive the name from the file they are given;
# a call site that needs the name of a test it made (for more properties) asks qv_test_of.
function(qv_test_name out kind file)
  get_filename_component(abs "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${abs}")
  string(REGEX REPLACE "\\.[^./]*$" "" rel "${rel}")
  set(${out} "${kind}.${rel}" PARENT_SCOPE)
endfunction()

# The ctest name of the test program `target` (made by qv_wine_test or qv_fuzzer).
function(qv_test_of out target)
  get_target_property(name ${target} QV_TEST_NAME)
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

# GoogleTest executables of portable code, run natively under the sanitizers: one program per test
# file (a source named *_test.cpp; other sources are helpers linked into each), `name` when there is
# one, `name`-<file stem> when there are several.
function(qv_native_test name)
  qv_return_unless_tests(native)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;ENV" ${ARGN})
  set(tests ${A_SOURCES})
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  set(helpers ${A_SOURCES})
  list(FILTER helpers EXCLUDE REGEX "_test\\.cpp$")
  if(NOT tests OR "${tests}" MATCHES "_win_test\\.cpp")
    message(FATAL_ERROR "qv_native_test(${name}): its test files are named *_test.cpp (*_win_test.cpp runs under Wine)")
  endif()
  list(LENGTH tests count)
  foreach(file IN LISTS tests)
    set(target ${name})
    if(count GREATER 1)
      get_filename_component(stem ${file} NAME_WE)
      set(target ${name}-${stem})
    endif()
    qv_test_executable(${target} "${file};${helpers}" "${A_LIBS};GTest::gtest;GTest::gtest_main")
    target_compile_definitions(${target} PRIVATE QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QV_BINARY_DIR="${PROJECT_BINARY_DIR}")
    qv_test_name(prefix native ${file})
    gtest_discover_tests(${target} TEST_PREFIX "${prefix}." PROPERTIES ENVIRONMENT "${A_ENV}" DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()

# A GoogleTest executable of Win32 code, run under Wine on the harness's Xvfb.
# RESOURCES: .rc files linked into the test exe. LAUNCHER: the launcher's code and its resources
# (skin package, menus, icon) linked into the test exe. DEPENDS: programs the test starts, built
# before it. Every such test runs alone on the desktop. One test file per program, named
# *_win_test.cpp; the ctest case is wine.<its path without .cpp>.
function(qv_wine_test name)
  qv_return_unless_tests(win)
  cmake_parse_arguments(A "GUI;LAUNCHER" "TIMEOUT" "SOURCES;LIBS;RESOURCES;DEPENDS" ${ARGN})
  set(tests ${A_SOURCES})
  list(FILTER tests INCLUDE REGEX "_win_test\\.cpp$")
  list(LENGTH tests count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "qv_wine_test(${name}): one test file named *_win_test.cpp, not \"${tests}\"")
  endif()
  qv_test_name(test wine ${tests})
  if(A_LAUNCHER)
    list(APPEND A_SOURCES $<TARGET_OBJECTS:qv_skin_resources>)
    list(APPEND A_LIBS qv_launcher_win)
    list(APPEND A_DEPENDS qv_skin_resources)
  endif()
  qv_test_executable(${name} "${A_SOURCES};${A_RESOURCES}" "${A_LIBS};qv_gtest_main")
  if(A_DEPENDS)
    add_dependencies(${name} ${A_DEPENDS})
  endif()
  target_compile_definitions(${name} PRIVATE QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QV_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(A_GUI)
    target_link_options(${name} PRIVATE -mwindows)
  endif()
  target_compile_definitions(${name} PRIVATE QV_TEST_PORT=${QV_TEST_PORT})
  add_test(NAME ${test} COMMAND ${name} --gtest_color=no)
  set_target_properties(${name} PROPERTIES QV_TEST_NAME ${test})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT ${A_TIMEOUT} LABELS wine
    ENVIRONMENT "${QV_WINE_TEST_ENV}")
  # Windows tests share one screen, one mouse and one keyboard focus, and several read pixels back
  # from the screen: they run one at a time.
  set_tests_properties(${test} PROPERTIES RESOURCE_LOCK desktop)
endfunction()

# The Windows tests' harness: a private Xvfb, the prefix's wineserver and the loopback test
# server, started once before the first Windows test and stopped after the last.
set(QV_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Private Wine prefix of this build tree")
set(QV_HARNESS_DIR "${CMAKE_BINARY_DIR}/harness")
set(QV_WINE_TEST_ENV "QV_HARNESS_DIR=${QV_HARNESS_DIR};QV_WINEPREFIX=${QV_WINEPREFIX};QV_TEST_PORT=${QV_TEST_PORT}")
function(qv_add_wine_harness)
  qv_return_unless_tests(win)
  if(QV_TEST_PORT STREQUAL "")
    message(FATAL_ERROR "The Windows tests need QV_TEST_PORT (the port of their loopback server)")
  endif()
  qv_test_name(harness fixture ${PROJECT_SOURCE_DIR}/scripts/wine/harness.sh)
  add_test(NAME ${harness}.start COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine/harness.sh start ${QV_HARNESS_DIR} ${QV_TEST_PORT}
    ${PROJECT_BINARY_DIR}/testing/standins/IEXPLORE.exe)
  add_test(NAME ${harness}.stop COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine/harness.sh stop ${QV_HARNESS_DIR})
  set_tests_properties(${harness}.start PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${QV_WINE_TEST_ENV}" TIMEOUT 120)
  set_tests_properties(${harness}.stop PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT "${QV_WINE_TEST_ENV}")
endfunction()

# A libFuzzer target with its seed corpus; in the fuzz configuration it is also a ctest case
# that runs for QV_FUZZ_SECONDS and fails on any crash.
function(qv_fuzzer name)
  qv_return_unless_tests(fuzz)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  qv_test_executable(${name} "${A_SOURCES}" "${A_LIBS}")
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(work ${PROJECT_BINARY_DIR}/fuzz-work/${name})
  list(GET A_SOURCES 0 file)
  qv_test_name(test fuzz ${file})
  set_target_properties(${name} PROPERTIES QV_TEST_NAME ${test})
  add_test(NAME ${test}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
      ${PROJECT_SOURCE_DIR}/testing/run-fuzzer.sh $<TARGET_FILE:${name}> ${A_CORPUS} ${work} ${QV_FUZZ_SECONDS})
  set_tests_properties(${test} PROPERTIES TIMEOUT 600 LABELS fuzz)
endfunction()
