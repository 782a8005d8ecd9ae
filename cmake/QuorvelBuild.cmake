# Shared build settings: compiler launcher, warnings, sanitizers and the
# helpers every folder uses to declare its library and test executable.

find_program(QV_CCACHE ccache)
if(QV_CCACHE)
  # Precompiled headers are cacheable only with these sloppiness settings;
  # the base folder makes hits independent of where the checkout lies.
  set(QV_CCACHE_LAUNCHER ${CMAKE_COMMAND} -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=1 ${QV_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${QV_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${QV_CCACHE_LAUNCHER})
endif()

# Fuzzer builds instrument every library for coverage, not only the targets.
# Every program of the build (the fuzz targets, but also quorvel itself) then
# calls into the sanitizer runtimes, so each links them; the fuzz targets add
# libFuzzer's main on top.
if(QV_BUILD_FUZZERS)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The warning set for our own code (third-party headers are included as system headers).
function(qv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local -Wno-missing-field-initializers)
endfunction()

# Precompiled header shared by every Qt-using target: the Qt Core headers
# dominate compile time, so they are parsed once per target.
set(QV_QT_PCH
  <QtCore/QString>
  <QtCore/QStringList>
  <QtCore/QByteArray>
  <QtCore/QList>
  <QtCore/QFile>
  <QtCore/QSaveFile>
  <QtCore/QDir>
  <QtCore/QFileInfo>
  <QtCore/QHash>
  <QtCore/QMap>
  <QtCore/QDateTime>
  <QtCore/QSettings>
  <QtCore/QStandardPaths>
  <memory>
  <vector>
  <string>
  <string_view>
  <algorithm>
  <cstdint>
  <cstring>
  <functional>
  <optional>
)

# qv_shared_pch(target host deps...): the target reuses the precompiled header
# of a host target made on first use, so the libraries share one and the test
# programs another, instead of each compiling (and storing) its own. The
# compiler accepts the shared header because the definitions the targets add
# (Qt's module macros, the test folders) are not used by the headers in it.
function(qv_shared_pch target host)
  if(NOT TARGET ${host})
    set(source ${PROJECT_BINARY_DIR}/${host}.cpp)
    if(NOT EXISTS ${source})
      file(WRITE ${source} "// Compiles the shared precompiled header.\n")
    endif()
    add_library(${host} OBJECT ${source})
    target_link_libraries(${host} PRIVATE ${ARGN})
    set(headers ${QV_QT_PCH})
    if(host STREQUAL "qv_test_pch")
      list(APPEND headers <gtest/gtest.h>)
    endif()
    target_precompile_headers(${host} PRIVATE ${headers})
    qv_warnings(${host})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()

# qv_library(name SOURCES ... DEPS ...): one folder, one static library.
function(qv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;ENV" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  qv_shared_pch(${name} qv_library_pch Qt6::Core)
  qv_warnings(${name})
endfunction()

# qv_test(name SOURCES ... DEPS ...): one GoogleTest executable per subsystem.
# Each test case is its own CTest test, so CTest runs them in parallel and a
# failure names the case. Cases are listed when CTest runs, not at build time,
# so a build never waits for a sanitized test program to start. The test
# programs set their own environment and sanitizer options (tests/support),
# so running one by hand behaves as under CTest.
include(GoogleTest)
function(qv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/SanitizerDefaults.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock qv_testsupport)
  qv_shared_pch(${name} qv_test_pch Qt6::Core GTest::gtest)
  qv_warnings(${name})
  gtest_discover_tests(${name}
    NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120)
endfunction()

# Outside test data: ../shared/testdata beside the checkout unless given.
if(NOT QV_TESTDATA_DIR)
  get_filename_component(QV_TESTDATA_DIR ${PROJECT_SOURCE_DIR}/../shared/testdata ABSOLUTE)
endif()
