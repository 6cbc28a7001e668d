# One CTest test per GoogleTest suite of a test program, instead of one per case: a case
# then runs in the process of its suite's other cases, and the suite pays the program's start,
# its Qt set-up and its fixtures once. A failing suite's output names the failing case.
#
# vellart_add_test_suites(TARGET [RUN_SERIAL] [TIMEOUT seconds])
#   After each build of TARGET, its suites are listed and written to a file that CTest reads.
#
# In script mode (cmake -P), the file is written from the program's --gtest_list_tests.

if(CMAKE_SCRIPT_MODE_FILE)
    execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
        OUTPUT_VARIABLE listing RESULT_VARIABLE listed TIMEOUT 60)
    if(NOT listed EQUAL 0)
        message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${listed}):\n${listing}")
    endif()
    # The suites' costs (cmake/suite-costs.txt): "<suite> <seconds>" lines, # comments.
    set(costs "")
    if(TEST_COSTS_FILE AND EXISTS "${TEST_COSTS_FILE}")
        file(STRINGS "${TEST_COSTS_FILE}" costs REGEX "^[^#].* [0-9]+$")
    endif()
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(script "")
    foreach(line IN LISTS lines)
        # A suite's line starts at the margin and ends its name with a dot; its cases are indented.
        if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
            set(suite "${CMAKE_MATCH_1}")
            if(suite MATCHES "^DISABLED_" OR suite MATCHES "/DISABLED_")
                continue()
            endif()
            set(cost "")
            foreach(entry IN LISTS costs)
                if(entry MATCHES "^([^ ]+) ([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL suite)
                    set(cost " COST ${CMAKE_MATCH_2}")
                endif()
            endforeach()
            string(APPEND script
                "add_test([=[${suite}]=] [=[${TEST_EXECUTABLE}]=] [=[--gtest_filter=${suite}.*]=])\n"
                "set_tests_properties([=[${suite}]=] PROPERTIES WORKING_DIRECTORY [=[${TEST_WORKING_DIR}]=] "
                "TIMEOUT ${TEST_TIMEOUT}${TEST_EXTRA_PROPERTIES}${cost})\n")
        endif()
    endforeach()
    file(WRITE "${TEST_FILE}" "${script}")
    return()
endif()

set(VELLART_GTEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(vellart_add_test_suites target)
    cmake_parse_arguments(arg "RUN_SERIAL" "TIMEOUT" "" ${ARGN})
    if(NOT arg_TIMEOUT)
        # A suite that is only slow on a busy machine under the sanitizers must not fail CI.
        set(arg_TIMEOUT 1200)
    endif()
    set(extra "")
    if(arg_RUN_SERIAL)
        set(extra " RUN_SERIAL TRUE")
    endif()
    set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}"
            -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "TEST_FILE=${tests_file}"
            -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
            -D "TEST_TIMEOUT=${arg_TIMEOUT}"
            -D "TEST_EXTRA_PROPERTIES=${extra}"
            -D "TEST_COSTS_FILE=${CMAKE_SOURCE_DIR}/cmake/suite-costs.txt"
            -P "${VELLART_GTEST_SUITES_SCRIPT}"
        BYPRODUCTS "${tests_file}"
        VERBATIM)
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
    file(WRITE "${include_file}"
        "if(EXISTS \"${tests_file}\")\n"
        "  include(\"${tests_file}\")\n"
        "else()\n"
        "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
