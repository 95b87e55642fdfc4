# Run by CTest before the tests (a directory's TEST_INCLUDE_FILES): lists the
# cases of one GoogleTest program and adds one test for the whole program, so
# a program is started once rather than once per suite or case. Starting a
# sanitized test program (mapping, relocating and leak-checking a large
# image) costs more than most suites take; the cases share one process, as
# they do when the program is run by hand.
#
# Inputs: KV_SUITES_EXE, KV_SUITES_PROGRAM, KV_SUITES_DIR, KV_SUITES_FILE,
# KV_SUITES_BUNDLE, KV_SUITES_LSAN, KV_SUITES_OWN (suites run in a process
# of their own, each a test named <program>.<suite>), KV_SUITES_APART
# (suites run case by case, each case a test named <program>.<suite>.<case>).
if(NOT EXISTS "${KV_SUITES_EXE}")
  add_test("${KV_SUITES_PROGRAM}_NOT_BUILT" "${KV_SUITES_EXE}")
  return()
endif()
# Listed again when the program or this script changed since.
if(NOT EXISTS "${KV_SUITES_FILE}" OR "${KV_SUITES_EXE}" IS_NEWER_THAN "${KV_SUITES_FILE}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${KV_SUITES_FILE}")
  # A listing allocates nothing worth a leak check at its exit.
  set(asan_options "detect_leaks=0")
  if(NOT "$ENV{ASAN_OPTIONS}" STREQUAL "")
    set(asan_options "$ENV{ASAN_OPTIONS}:detect_leaks=0")
  endif()
  execute_process(COMMAND env "ASAN_OPTIONS=${asan_options}" "${KV_SUITES_EXE}" --gtest_list_tests
    WORKING_DIRECTORY "${KV_SUITES_DIR}"
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_err
    RESULT_VARIABLE listed)
  if(NOT listed EQUAL 0)
    # A program that cannot list its cases still shows up, as a failing test.
    file(WRITE "${KV_SUITES_FILE}"
      "add_test([==[${KV_SUITES_PROGRAM}.LISTING]==] [==[${KV_SUITES_EXE}]==] --gtest_list_tests)\n")
    include("${KV_SUITES_FILE}")
    file(REMOVE "${KV_SUITES_FILE}")
    return()
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  # kv_suites_add(NAME FILTER CASES): one test of the program with that
  # filter. Its cost is its number of cases: without timings from an earlier
  # run CTest starts the costliest tests first, so a long program does not
  # start last and run alone.
  macro(kv_suites_add name filter cases)
    string(APPEND content
      "add_test([==[${name}]==] [==[${KV_SUITES_EXE}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${KV_SUITES_DIR}]==]"
      " ENVIRONMENT [==[KV_TEST_BUNDLE=${KV_SUITES_BUNDLE}]==]"
      " ENVIRONMENT_MODIFICATION [==[LSAN_OPTIONS=string_append::suppressions=${KV_SUITES_LSAN}]==]"
      " COST ${cases})\n")
  endmacro()
  set(content "")
  set(kept "")
  set(apart -1)
  set(own -1)
  set(shared_cases 0)
  set(own_entries "")
  foreach(line IN LISTS lines)
    # Suite lines start at the margin and end in "." (a typed suite adds
    # "  # TypeParam = ..."); case lines are indented. A suite named in
    # KV_SUITES_APART runs each case in a process of its own, one named in
    # KV_SUITES_OWN in a process of its own; the others share the program's.
    # (CTest reads this file under the oldest policies: no IN_LIST.)
    if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(FIND KV_SUITES_APART "${suite}" apart)
      list(FIND KV_SUITES_OWN "${suite}" own)
      if(NOT apart EQUAL -1 OR NOT own EQUAL -1)
        list(APPEND kept "${suite}.*")
      endif()
      if(NOT own EQUAL -1)
        list(APPEND own_entries "${suite}")
        set(own_cases_${suite} 0)
      endif()
    elseif(line MATCHES "^  ([^ #]+)( +#.*)?$")
      if(NOT apart EQUAL -1)
        kv_suites_add("${KV_SUITES_PROGRAM}.${suite}.${CMAKE_MATCH_1}" "${suite}.${CMAKE_MATCH_1}" 1)
      elseif(NOT own EQUAL -1)
        math(EXPR own_cases_${suite} "${own_cases_${suite}} + 1")
      else()
        math(EXPR shared_cases "${shared_cases} + 1")
      endif()
    endif()
  endforeach()
  foreach(suite IN LISTS own_entries)
    kv_suites_add("${KV_SUITES_PROGRAM}.${suite}" "${suite}.*" ${own_cases_${suite}})
  endforeach()
  if(shared_cases GREATER 0)
    set(filter "*")
    if(kept)
      string(REPLACE ";" ":" excluded "${kept}")
      set(filter "*-${excluded}")
    endif()
    kv_suites_add("${KV_SUITES_PROGRAM}" "${filter}" ${shared_cases})
  endif()
  file(WRITE "${KV_SUITES_FILE}" "${content}")
endif()
include("${KV_SUITES_FILE}")
