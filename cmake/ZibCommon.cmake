# Shared build settings for our own targets.

if(ZIB_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# lld links the suite in a quarter of the time the default linker takes
# (the test programs pull in Qt, FFmpeg and a hundred libraries each).
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" ZIB_HAVE_LLD)
if(ZIB_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Warnings as errors in our code (third-party headers come in as system headers).
function(zib_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Werror -Wno-missing-field-initializers)
  # The sanitized build serves the tests and the fuzzers.  The programs
  # themselves and the screenshot tools, which no test runs, are built there
  # only when asked for by name.
  if(ZIB_SANITIZE AND target MATCHES "^(kinemark|grabbet|tidewell|zib_shot_.*)$")
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

# The libraries with windows take, in the clang build, one precompiled
# header of Qt's and the standard library's headers, made with
# platform_widgets and shared by the others.  Clang reads such a header
# lazily and makes it in seconds; g++ loads its far larger one more slowly
# than it parses the headers, so the g++ build goes without (and shows a
# missing include).
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Precompiled headers that name no file times, so that a compiler cache
  # can hand them out (scripts/build sets its matching options).
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
endif()
function(zib_widgets_pch target)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  if(target STREQUAL "platform_widgets")
    target_precompile_headers(${target} PRIVATE
      "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/platform/widgets/precompiled.h>")
  else()
    target_precompile_headers(${target} REUSE_FROM platform_widgets)
  endif()
endfunction()

# Every source file of a folder, so that new files need no edit here.
#
# The list found is also written to a small file that this folder includes.
# With Ninja, AUTOMOC reruns only when a file it knows of changes, and the
# folder's list files are among those, but a file that a new glob result
# brings in is not: without this, a merge that adds a header with Q_OBJECT
# leaves the incremental build without its moc output ("undefined reference
# to vtable").  The file is rewritten only when the list changes.
function(zib_glob out)
  file(GLOB _files CONFIGURE_DEPENDS ${ARGN})
  string(SHA1 _key "${ARGN}")
  set(_note ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/zib_glob_${_key}.cmake)
  string(REPLACE ";" "\n#   " _text "${_files}")
  file(CONFIGURE OUTPUT ${_note} CONTENT "# Files found by zib_glob (AUTOMOC reruns when this changes):\n#   ${_text}\n" @ONLY)
  include(${_note})
  set(${out} ${_files} PARENT_SCOPE)
endfunction()

include(ZibTestSuites)

# One GoogleTest program per test folder: every *_test.cpp in it; CTest runs
# it a suite at a time.
function(zib_gtest name)
  cmake_parse_arguments(ZG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ZG_SOURCES)
    return()
  endif()
  if(NOT ZG_TIMEOUT)
    set(ZG_TIMEOUT 600)
  endif()
  add_executable(${name} ${ZG_SOURCES})
  zib_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ZG_LIBS} GTest::gtest GTest::gmock zib_test_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # The code under test keeps its optimization; the test code, which only
  # drives it, compiles unoptimized in about half the time (the sanitized
  # build checks it all the same).
  target_compile_options(${name} PRIVATE -O0)
  # The test sources of a program compile in batches of eight, one unit
  # each: the outside headers (Qt, GoogleTest) are read, and the templates
  # the sources share made, once a batch.  That takes about a quarter of the
  # time under g++ (whose precompiled headers load more slowly than it
  # parses them, so it goes without) and a third under clang, precompiled
  # header and all.  The names each source keeps to itself must differ
  # within its program therefore; g++ also warns of every test fixture in an
  # unnamed namespace once it is compiled from a batch, which is the normal
  # case here.
  if(ZIB_TEST_BATCH GREATER 1)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZIB_TEST_BATCH})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  if(ZIB_TEST_PCH)
    target_precompile_headers(${name} REUSE_FROM ${ZIB_TEST_PCH})
  endif()
  zib_add_test_suites(${name}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    ENVIRONMENT_MODIFICATION "ZIB_TEST_DATA=set:${PROJECT_BINARY_DIR}/testdata"
    TIMEOUT ${ZG_TIMEOUT})
endfunction()
