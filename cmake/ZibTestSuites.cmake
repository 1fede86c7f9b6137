# CTest runs each GoogleTest suite of a test program as one test: one
# process per suite, its cases in the order they are written.
#
# A process of ours costs about a third of a second before its first test
# (the loader binds Qt, FFmpeg and their hundred-odd libraries; far more
# under the sanitizers), which is more than most cases take.  One process
# per suite keeps the suites apart from each other and from other programs
# and runs about a fifth as many processes as one per case.  A single case
# still runs alone with `tests/<program> --gtest_filter=Suite.Case`.
#
# The suites are listed when CTest starts (like gtest_discover_tests'
# PRE_TEST mode), so a rebuilt program brings its new suites with it.
#
# A suite whose cases were all skipped reports "skipped" (the test program
# ends with code 77 then, see tests/test_main.cpp); a skip beside cases that
# ran does not hide them.

set(_ZIB_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

# zib_add_test_suites(TARGET [ENVIRONMENT ...] [ENVIRONMENT_MODIFICATION ...]
#                     [TIMEOUT seconds])
function(zib_add_test_suites target)
  cmake_parse_arguments(ZS "" "TIMEOUT" "ENVIRONMENT;ENVIRONMENT_MODIFICATION" ${ARGN})
  if(NOT ZS_TIMEOUT)
    set(ZS_TIMEOUT 600)
  endif()
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(list_file ${base}_suites.cmake)
  set(include_file ${base}_suites_include.cmake)
  string(CONCAT content
    "set(ZIB_SUITES_EXE [==[$<TARGET_FILE:${target}>]==])\n"
    "if(NOT EXISTS \"\${ZIB_SUITES_EXE}\")\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "  return()\n"
    "endif()\n"
    "if(NOT EXISTS [==[${list_file}]==] OR\n"
    "   NOT [==[${list_file}]==] IS_NEWER_THAN \"\${ZIB_SUITES_EXE}\" OR\n"
    "   NOT [==[${list_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
    "  include([==[${_ZIB_TEST_SUITES_SCRIPT}]==])\n"
    "  zib_write_test_suites(EXE \"\${ZIB_SUITES_EXE}\" OUT [==[${list_file}]==]\n"
    "    DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==] TIMEOUT ${ZS_TIMEOUT}\n"
    "    ENVIRONMENT [==[${ZS_ENVIRONMENT}]==]\n"
    "    ENVIRONMENT_MODIFICATION [==[${ZS_ENVIRONMENT_MODIFICATION}]==])\n"
    "endif()\n"
    "include([==[${list_file}]==])\n")
  file(GENERATE OUTPUT ${include_file} CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# Run at CTest time: lists the program's suites and writes an add_test for
# each into OUT.
function(zib_write_test_suites)
  cmake_parse_arguments(W "" "EXE;OUT;DIR;TIMEOUT" "ENVIRONMENT;ENVIRONMENT_MODIFICATION" ${ARGN})
  execute_process(COMMAND "${W_EXE}" --gtest_list_tests
                  WORKING_DIRECTORY "${W_DIR}"
                  TIMEOUT 60
                  OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Cannot list the tests of ${W_EXE} (${result}):\n${output}${errors}")
  endif()
  # Suites stand at the start of a line ("Suite." or "Prefix/Suite.  # ..."),
  # their cases indented below them.
  string(REPLACE ";" "" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(suites "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite ${CMAKE_MATCH_1})
      list(APPEND suites ${suite})
      set(cases_${suite} 0)
    elseif(line MATCHES "^  [^ ]" AND DEFINED suite)
      math(EXPR cases_${suite} "${cases_${suite}} + 1")
    endif()
  endforeach()
  set(script "")
  foreach(suite IN LISTS suites)
    # CTest starts the suites with the most cases first, so that a long one
    # does not run alone at the end.
    string(APPEND script
      "add_test([==[${suite}]==] [==[${W_EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${W_DIR}]==]"
      " TIMEOUT ${W_TIMEOUT} SKIP_RETURN_CODE 77 COST ${cases_${suite}}")
    if(W_ENVIRONMENT)
      string(APPEND script " ENVIRONMENT [==[${W_ENVIRONMENT}]==]")
    endif()
    if(W_ENVIRONMENT_MODIFICATION)
      string(APPEND script " ENVIRONMENT_MODIFICATION [==[${W_ENVIRONMENT_MODIFICATION}]==]")
    endif()
    string(APPEND script ")\n")
  endforeach()
  file(WRITE "${W_OUT}" "${script}")
endfunction()
