# Run after a test program is built (cmake -P): lists the program's test
# suites and writes OUT, a CTest file registering each suite as a test of
# its own, NAME/<suite>, so the suites of a long program run in parallel.
# Each suite runs in a working folder of its own (made here), so that suites
# of one program that write files by fixed relative names never race.
#   -DPROGRAM=<program> -DNAME=<prefix> -DOUT=<file> -DDATA=<VANTOR_TEST_DATA>
#   -DWORK=<folder under which each suite's working folder is made>
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status})")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(text "# Generated from ${PROGRAM} --gtest_list_tests.\n")
set(count 0)
foreach(line IN LISTS lines)
  # A suite line: its name and a dot, maybe a "# TypeParam = ..." comment.
  if(line MATCHES "^([^ #]+)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_")
      continue()
    endif()
    string(REPLACE "/" "_" folder "${suite}")
    set(work "${WORK}/${NAME}/${folder}")
    file(MAKE_DIRECTORY "${work}")
    string(APPEND text
      "add_test([=[${NAME}/${suite}]=] \"${PROGRAM}\" --gtest_brief=1 [=[--gtest_filter=${suite}.*]=])\n"
      "set_tests_properties([=[${NAME}/${suite}]=] PROPERTIES ENVIRONMENT [=[VANTOR_TEST_DATA=${DATA}]=]"
      " WORKING_DIRECTORY [=[${work}]=] TIMEOUT 900)\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} lists no test suite")
endif()
file(WRITE "${OUT}" "${text}")
