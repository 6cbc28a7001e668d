# Fails when a file includes a layer above its own. Run by CTest as the "layers" test:
#   cmake -DSOURCE_DIR=<repository> -P cmake/CheckLayers.cmake
# From the bottom: shared; the setup tool (setup/) over shared alone, beside the server;
# server/config and server/db; server/accounts; the api core
# (server/api); the record areas in the order of area_order (catalogue, stock, production,
# machines, sales), each including only those before it; server/records, over all of them;
# server/app. A route file (*routes.cpp, *routes.h) sits beside its area: it may include the
# api core, its own area and what lies below that area.
# Known violations that other work removes are listed in cmake/layers-allowed.txt.

set(area_order catalogue stock production machines sales)
list(JOIN area_order "|" areas)
set(domain "${areas}|records")

# Each rule: the folder whose files are checked, the included paths they must not use, and why.
set(rules
    "server/db!server/(app|api|accounts|${domain})/!the database layer includes nothing above it"
    "server/config!server/(db|app|api|accounts|${domain})/!the server's settings include nothing else of the server"
    "shared!(server|setup)/!shared code includes nothing of the server or the setup tool"
    "setup!server/!the setup tool is built from shared code, never from the server's"
    "server/accounts!server/(app|api|${domain})/!the accounts lie below the api core and include nothing above them"
    "server/(${areas})!server/(app|api|records)/!data access includes no api, records or program file"
    "server/records!server/(app|api)/!the records' rules and types include no api or program file"
    "server/api!server/(app|${domain})/!the api core includes no domain code and nothing of the program around it")

# The same for route files, which may include the api core besides.
set(route_rules
    "server/(accounts|api)!server/(app|${domain})/!a route file includes its own area and what lies below"
    "server/(${areas})!server/(app|records)/!a route file includes its own area and what lies below"
    "server/records!server/app/!a route file includes its own area and what lies below")

# Each record area lies below the areas after it in area_order, for every file of it.
set(above "${area_order}")
foreach(area IN LISTS area_order)
    list(REMOVE_AT above 0)
    if(above)
        list(JOIN above "|" later)
        list(JOIN above ", " names)
        list(APPEND rules "server/${area}!server/(${later})/!${area} lies below ${names}")
        list(APPEND route_rules "server/${area}!server/(${later})/!${area} lies below ${names}")
    endif()
endforeach()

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
     "${SOURCE_DIR}/shared/*.cpp" "${SOURCE_DIR}/shared/*.h" "${SOURCE_DIR}/setup/*.cpp" "${SOURCE_DIR}/setup/*.h")
list(SORT sources)
foreach(source IN LISTS sources)
    set(checked_rules ${rules})
    if(source MATCHES "routes\\.(cpp|h)$")
        set(checked_rules ${route_rules})
    endif()
    file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(rule IN LISTS checked_rules)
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
