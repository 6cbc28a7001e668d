# CTest entries of a test program's GoogleTest suites, instead of one per case: a case runs in
# the process of other cases, which pay the program's start, its Qt set-up and its fixtures
# once. A suite named in cmake/suite-costs.txt (a long one) is an entry of its own, started
# early by its cost; the cheap ones share an entry, VELLART_TEST_BATCH_SIZE suites of a program
# to one process (a program start costs about a second under the sanitizers). A failing
# entry's output names the failing case.
#
# vellart_add_test_suites(TARGET [RUN_SERIAL] [RESOURCE_LOCK name] [TIMEOUT seconds])
#   After each build of TARGET, its suites are listed and written to a file that CTest reads.
#
# In script mode (cmake -P), the file is written from the program's --gtest_list_tests.

# Appends to VAR the CTest entry that runs SUITES (a list) of the program; a costed one alone
# under its own name, cheap ones together under the program's name and theirs.
function(_vellart_add_suites var program suites cost)
    list(LENGTH suites count)
    if(count EQUAL 1)
        set(name "${suites}")
    else()
        list(JOIN suites " " names)
        set(name "${program}[${names}]")
    endif()
    list(TRANSFORM suites APPEND ".*")
    list(JOIN suites ":" filter)
    set(cost_property "")
    if(NOT cost STREQUAL "")
        set(cost_property " COST ${cost}")
    endif()
    set(script "${${var}}")
    string(APPEND script "add_test([=[${name}]=] [=[${TEST_EXECUTABLE}]=] [=[--gtest_filter=${filter}]=])\n"
        "set_tests_properties([=[${name}]=] PROPERTIES WORKING_DIRECTORY [=[${TEST_WORKING_DIR}]=] "
        "TIMEOUT ${TEST_TIMEOUT}${TEST_EXTRA_PROPERTIES}${cost_property})\n")
    set(${var} "${script}" PARENT_SCOPE)
endfunction()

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
    if(NOT TEST_BATCH_SIZE)
        set(TEST_BATCH_SIZE 1)
    endif()
    set(script "")
    set(batch "")
    set(batch_size 0)
    get_filename_component(program "${TEST_EXECUTABLE}" NAME)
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
                    set(cost "${CMAKE_MATCH_2}")
                endif()
            endforeach()
            if(cost STREQUAL "")
                list(APPEND batch "${suite}")
                math(EXPR batch_size "${batch_size} + 1")
                if(batch_size EQUAL TEST_BATCH_SIZE)
                    _vellart_add_suites(script "${program}" "${batch}" "")
                    set(batch "")
                    set(batch_size 0)
                endif()
            else()
                _vellart_add_suites(script "${program}" "${suite}" "${cost}")
            endif()
        endif()
    endforeach()
    if(batch)
        _vellart_add_suites(script "${program}" "${batch}" "")
    endif()
    file(WRITE "${TEST_FILE}" "${script}")
    return()
endif()

set(VELLART_GTEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")
set(VELLART_TEST_BATCH_SIZE 8 CACHE STRING "Cheap GoogleTest suites run by one CTest entry")

function(vellart_add_test_suites target)
    cmake_parse_arguments(arg "RUN_SERIAL" "TIMEOUT;RESOURCE_LOCK" "" ${ARGN})
    if(NOT arg_TIMEOUT)
        # A suite that is only slow on a busy machine under the sanitizers must not fail CI.
        set(arg_TIMEOUT 1200)
    endif()
    set(extra "")
    if(arg_RUN_SERIAL)
        set(extra " RUN_SERIAL TRUE")
    endif()
    if(arg_RESOURCE_LOCK)
        string(APPEND extra " RESOURCE_LOCK ${arg_RESOURCE_LOCK}")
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
            -D "TEST_BATCH_SIZE=${VELLART_TEST_BATCH_SIZE}"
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
