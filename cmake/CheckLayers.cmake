# Fails when a file includes a layer above its own. Run by CTest as the "layers" test:
#   cmake -DSOURCE_DIR=<repository> -P cmake/CheckLayers.cmake
# Route files (*routes.cpp, *routes.h) sit beside their subsystem and may include anything.
# Known violations that other work removes are listed in cmake/layers-allowed.txt.

set(domain "catalogue|records|stock|production|machines|sales")

# Each rule: the folder whose files are checked, the included paths they must not use, and why.
set(rules
    "server/db!server/(app|api|accounts|${domain})/!the database layer includes nothing above it"
    "shared!server/!shared code includes nothing of the server"
    "server/(catalogue|stock|production|machines|sales)!server/(api|records)/!data access includes no api or records file"
    "server/api!server/(${domain})/!the api core includes no domain code")

set(allowed "")
if(EXISTS "${SOURCE_DIR}/cmake/layers-allowed.txt")
    file(STRINGS "${SOURCE_DIR}/cmake/layers-allowed.txt" allowed_lines)
    foreach(line IN LISTS allowed_lines)
        string(STRIP "${line}" line)
        if(line STREQUAL "" OR line MATCHES "^#")
            continue()
        endif()
        list(APPEND allowed "${line}")
    endforeach()
endif()

set(found "")
set(used_allowances "")
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/server/*.cpp" "${SOURCE_DIR}/server/*.h"
     "${SOURCE_DIR}/shared/*.cpp" "${SOURCE_DIR}/shared/*.h")
list(SORT sources)
foreach(source IN LISTS sources)
    if(source MATCHES "routes\\.(cpp|h)$")
        continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(rule IN LISTS rules)
        string(REPLACE "!" ";" parts "${rule}")
        list(GET parts 0 folder)
        list(GET parts 1 forbidden)
        list(GET parts 2 why)
        if(NOT source MATCHES "^${folder}/")
            continue()
        endif()
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
            if(included MATCHES "^${forbidden}")
                set(entry "${source} -> ${included}")
                list(FIND allowed "${entry}" index)
                if(index GREATER -1)
                    list(APPEND used_allowances "${entry}")
                else()
                    list(APPEND found "${entry} (${why})")
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()

# An allowance whose include is gone must go too, so the list only ever shrinks.
foreach(entry IN LISTS allowed)
    list(FIND used_allowances "${entry}" index)
    if(index EQUAL -1)
        list(APPEND found "${entry} is allowed in cmake/layers-allowed.txt but no longer there: remove the line")
    endif()
endforeach()

if(found)
    list(JOIN found "\n  " text)
    message(FATAL_ERROR "Includes that run up the layers:\n  ${text}")
endif()
list(LENGTH used_allowances count)
message(STATUS "Layers: no include runs up (${count} known exceptions allowed)")
