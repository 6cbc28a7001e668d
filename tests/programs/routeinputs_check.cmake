# The routeinputs check fails when docs/routes.md leaves out a route's declared body key or
# query item: copies of it with one line of each kind taken out must be refused, the file as
# it is accepted.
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
