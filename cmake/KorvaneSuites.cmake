# Run by CTest before the tests (a directory's TEST_INCLUDE_FILES): lists the
# cases of one GoogleTest program and adds one test per test suite, so a
# program is started once per suite rather than once per case. Starting a
# sanitized test program (mapping, relocating and leak-checking a large
# image) costs more than most cases take; a suite's cases share one process,
# as they do when the program is run by hand.
#
# Inputs: KV_SUITES_EXE, KV_SUITES_PROGRAM, KV_SUITES_DIR, KV_SUITES_FILE,
# KV_SUITES_BUNDLE, KV_SUITES_LSAN, KV_SUITES_APART (suites run case by case).
if(NOT EXISTS "${KV_SUITES_EXE}")
  add_test("${KV_SUITES_PROGRAM}_NOT_BUILT" "${KV_SUITES_EXE}")
  return()
endif()
if(NOT EXISTS "${KV_SUITES_FILE}" OR "${KV_SUITES_EXE}" IS_NEWER_THAN "${KV_SUITES_FILE}")
  execute_process(COMMAND "${KV_SUITES_EXE}" --gtest_list_tests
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
  set(content "")
  set(apart -1)
  foreach(line IN LISTS lines)
    # Suite lines start at the margin and end in "." (a typed suite adds
    # "  # TypeParam = ..."); case lines are indented. A suite named in
    # KV_SUITES_APART runs each case in a process of its own.
    # (CTest reads this file under the oldest policies: no IN_LIST.)
    set(filter "")
    if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(FIND KV_SUITES_APART "${suite}" apart)
      if(apart EQUAL -1)
        set(filter "${suite}.*")
        set(name "${KV_SUITES_PROGRAM}.${suite}")
      endif()
    elseif(NOT apart EQUAL -1 AND line MATCHES "^  ([^ #]+)( +#.*)?$")
      set(filter "${suite}.${CMAKE_MATCH_1}")
      set(name "${KV_SUITES_PROGRAM}.${filter}")
    endif()
    if(filter)
      string(APPEND content
        "add_test([==[${name}]==] [==[${KV_SUITES_EXE}]==] [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${KV_SUITES_DIR}]==]"
        " ENVIRONMENT [==[KV_TEST_BUNDLE=${KV_SUITES_BUNDLE}]==]"
        " ENVIRONMENT_MODIFICATION [==[LSAN_OPTIONS=string_append::suppressions=${KV_SUITES_LSAN}]==])\n")
    endif()
  endforeach()
  file(WRITE "${KV_SUITES_FILE}" "${content}")
endif()
include("${KV_SUITES_FILE}")
