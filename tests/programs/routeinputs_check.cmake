# The routeinputs check fails when docs/routes.md leaves out a route's declared body key or
# query item, or leaves a key an add needs unmarked: copies of it with one line of each kind
# taken out, and copies with the mark taken off one such key's row, must be refused, the file
# as it is accepted.
#   cmake -DROUTETABLE=<routetable> -DDOC=<docs/routes.md> -DWORK_DIR=<folder> -P routeinputs_check.cmake
file(MAKE_DIRECTORY "${WORK_DIR}")
file(READ "${DOC}" text)

execute_process(COMMAND "${ROUTETABLE}" --check-inputs "${DOC}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the check refuses ${DOC} as it is")
endif()

# Each case: a line the copy leaves out (a regular expression over one whole line).
set(cases
    "- body `lines`: list of objects [^\n]*restock[^\n]*"
    "- query `cascade`: [^\n]*"
    "- query `year`: [^\n]*"
    "- body `keys`: [^\n]*")
set(index 0)
foreach(line IN LISTS cases)
    math(EXPR index "${index} + 1")
    string(REGEX MATCH "\n${line}\n" found "${text}")
    if(NOT found)
        message(FATAL_ERROR "${DOC} has no line like '${line}'")
    endif()
    string(REPLACE "${found}" "\n" without "${text}")
    set(copy "${WORK_DIR}/routes-${index}.md")
    file(WRITE "${copy}" "${without}")
    execute_process(COMMAND "${ROUTETABLE}" --check-inputs "${copy}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    if(result EQUAL 0)
        message(FATAL_ERROR "the check accepts a copy without '${found}'")
    endif()
endforeach()

# Each case: the row of a key an add needs (a regular expression over one whole row), whose
# mark the copy takes off: a record named by its key, a value the type's own rule checks and a
# key set once, each declared needed in its own way.
set(marked
    "\\| `customerId` \\| [^\n]*"
    "\\| `quantity` \\| [^\n]*"
    "\\| `partId` \\| text \\| sent and answered. set once[^\n]*")
foreach(row IN LISTS marked)
    math(EXPR index "${index} + 1")
    string(REGEX MATCH "\n${row}\n" found "${text}")
    string(REPLACE "**needs it**" "may leave it out" unmarked "${found}")
    if(NOT found OR unmarked STREQUAL found)
        message(FATAL_ERROR "${DOC} has no marked row like '${row}'")
    endif()
    string(REPLACE "${found}" "${unmarked}" without "${text}")
    set(copy "${WORK_DIR}/routes-${index}.md")
    file(WRITE "${copy}" "${without}")
    execute_process(COMMAND "${ROUTETABLE}" --check-inputs "${copy}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    if(result EQUAL 0)
        message(FATAL_ERROR "the check accepts a copy whose row '${found}' lacks the mark")
    endif()
endforeach()
