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

# qv_library(name SOURCES ... DEPS ...): one folder, one static library.
function(qv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_precompile_headers(${name} PRIVATE ${QV_QT_PCH})
  qv_warnings(${name})
endfunction()

# qv_test(name SOURCES ... DEPS ... [SHARDS n]): one GoogleTest executable per
# subsystem, registered with CTest. A large executable is split into shards
# that CTest runs in parallel.
function(qv_test name)
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock qv_testsupport)
  target_precompile_headers(${name} PRIVATE ${QV_QT_PCH} <gtest/gtest.h>)
  qv_warnings(${name})
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  set(env
    QV_TESTDATA=${QV_TESTDATA_DIR}
    QT_QPA_PLATFORM=offscreen
    ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
  if(ARG_SHARDS EQUAL 1)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
  else()
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${name}.${i} COMMAND ${name})
      set_tests_properties(${name}.${i} PROPERTIES ENVIRONMENT
        "${env};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${i}")
    endforeach()
  endif()
endfunction()

# Outside test data: ../shared/testdata beside the checkout unless given.
if(NOT QV_TESTDATA_DIR)
  get_filename_component(QV_TESTDATA_DIR ${PROJECT_SOURCE_DIR}/../shared/testdata ABSOLUTE)
endif()
