# The routeinputs check fails when docs/routes.md leaves out a route's declared body key or
# query item, or does not say that an add needs a key, that the server makes it or what it is
# when left out: copies of it with one line of each kind taken out, and copies with such a
# mark taken off a key's row, must be refused, the file as it is accepted.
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

# A copy whose row (a regular expression over one whole row; every row of that text) says
# "may leave it out" where it said mark is refused.
function(refused_without_mark row mark)
    math(EXPR index "${index} + 1")
    set(index ${index} PARENT_SCOPE)
    string(REGEX MATCH "\n${row}\n" found "${text}")
    string(REPLACE "${mark}" "may leave it out" unmarked "${found}")
    if(NOT found OR unmarked STREQUAL found)
        message(FATAL_ERROR "${DOC} has no row like '${row}' that says '${mark}'")
    endif()
    string(REPLACE "${found}" "${unmarked}" without "${text}")
    set(copy "${WORK_DIR}/routes-${index}.md")
    file(WRITE "${copy}" "${without}")
    execute_process(COMMAND "${ROUTETABLE}" --check-inputs "${copy}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    if(result EQUAL 0)
        message(FATAL_ERROR "the check accepts a copy whose row '${found}' lacks '${mark}'")
    endif()
endfunction()

# The keys an add needs: of a main record, one named by its key, a value the type's own rule
# checks and a key set once, each declared needed in its own way; of an owned row, its owner's
# collection; of a product lot, its product, which the add looks up.
foreach(row
        "\\| `customerId` \\| [^\n]*"
        "\\| `quantity` \\| [^\n]*"
        "\\| `partId` \\| text \\| sent and answered. set once[^\n]*"
        "\\| `ownerTable` \\| [^\n]*"
        "\\| `productId` \\| text \\| [^\n]*needs it[^\n]* \\| trimmed \\|")
    refused_without_mark("${row}" "**needs it**")
endforeach()
# The ID the server makes for an owned row or a lot, and a flag that is true when left out.
refused_without_mark("\\| `id` \\| [^\n]*the server makes one[^\n]*" "may leave it out: the server makes one")
refused_without_mark("\\| `wholeUnits` \\| [^\n]*" "may leave it out: then true")
