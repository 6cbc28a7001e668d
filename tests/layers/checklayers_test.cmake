# The layers check itself: it lets each include that runs down or sideways within an area
# through and fails on one that runs up, in small trees of one file each and in a copy of the
# real tree with one upward include added. Run by CTest as the "layers_check" test:
#   cmake -DSOURCE_DIR=<repository> -DWORK_DIR=<scratch folder> -P tests/layers/checklayers_test.cmake

set(check "${SOURCE_DIR}/cmake/CheckLayers.cmake")
file(REMOVE_RECURSE "${WORK_DIR}")

# Runs the check over tree: passed is set to whether it passed, output to what it said.
function(run_check tree passed output)
    execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${tree} -P "${check}" RESULT_VARIABLE code
                    OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(code EQUAL 0)
        set(${passed} TRUE PARENT_SCOPE)
    else()
        set(${passed} FALSE PARENT_SCOPE)
    endif()
    set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

set(failures "")

# Each case: the file, the path it includes, and whether the check lets it through.
set(cases
    "server/production/assembly.cpp!server/machines/machine.h!fails"
    "server/machines/schedule.cpp!server/production/assembly.h!passes"
    "server/production/jobroutes.cpp!server/machines/schedule.h!fails"
    "server/production/jobroutes.cpp!server/api/apiserver.h!passes"
    "server/production/assembly.cpp!server/api/apiserver.h!fails"
    "server/stock/partlot.h!server/production/assembly.h!fails"
    "server/catalogue/part.cpp!server/stock/partlot.h!fails"
    "server/sales/currency.cpp!server/machines/machine.h!passes"
    "server/machines/machine.h!server/sales/currency.h!fails"
    "server/machines/machine.cpp!server/records/recordtypes.h!fails"
    "server/records/recordtypes.h!server/machines/machine.h!passes"
    "server/records/recordrules.cpp!server/api/apiserver.h!fails"
    "server/records/recordroutes.cpp!server/api/apiserver.h!passes"
    "server/db/schema.cpp!server/production/assembly.h!fails"
    "setup/serversetup.cpp!server/config/serverconfig.h!fails"
    "setup/serversetup.cpp!shared/servername.h!passes"
    "shared/servername.cpp!setup/serversetup.h!fails")
set(number 0)
foreach(case IN LISTS cases)
    math(EXPR number "${number} + 1")
    string(REPLACE "!" ";" parts "${case}")
    list(GET parts 0 source)
    list(GET parts 1 included)
    list(GET parts 2 expected)
    set(tree "${WORK_DIR}/case${number}")
    file(WRITE "${tree}/${source}" "#include \"${included}\"\n")
    run_check("${tree}" passed output)
    if(expected STREQUAL "passes" AND NOT passed)
        list(APPEND failures "${source} -> ${included} should pass: ${output}")
    elseif(expected STREQUAL "fails" AND passed)
        list(APPEND failures "${source} -> ${included} should fail")
    elseif(expected STREQUAL "fails" AND NOT output MATCHES "${source} -> ${included}")
        list(APPEND failures "${source} -> ${included} failed without naming the include: ${output}")
    endif()
endforeach()

# The real tree passes as it is and fails once production includes a machines header.
set(copy "${WORK_DIR}/copy")
file(COPY "${SOURCE_DIR}/server" "${SOURCE_DIR}/shared" DESTINATION "${copy}")
if(EXISTS "${SOURCE_DIR}/cmake/layers-allowed.txt")
    file(COPY "${SOURCE_DIR}/cmake/layers-allowed.txt" DESTINATION "${copy}/cmake")
endif()
run_check("${copy}" passed output)
if(NOT passed)
    list(APPEND failures "the copy of the tree should pass before the include is added: ${output}")
endif()
file(APPEND "${copy}/server/production/assembly.h" "#include \"server/machines/schedule.h\"\n")
run_check("${copy}" passed output)
if(passed OR NOT output MATCHES "server/production/assembly.h -> server/machines/schedule.h")
    list(APPEND failures "the copy with production including machines should fail naming it: ${output}")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "The layers check judged wrongly:\n  ${text}")
endif()
list(LENGTH cases count)
message(STATUS "Layers check: ${count} cases and the injected include judged as expected")
