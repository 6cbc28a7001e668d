# Fails when a C++ file in the repository is not laid out as .clang-format says. Run by CTest
# as the "format" test:
#   cmake -DSOURCE_DIR=<repository> -DCLANG_FORMAT=<clang-format> -P cmake/CheckFormat.cmake
# Checks the files git tracks (all of them outside a git checkout); `clang-format -i FILE`
# puts one right.

cmake_minimum_required(VERSION 3.25)

if(NOT CLANG_FORMAT)
    message(FATAL_ERROR "clang-format not found: scripts/install-deps.sh installs it")
endif()

set(patterns "*.cpp" "*.h")
find_package(Git QUIET)
set(files "")
if(GIT_FOUND AND EXISTS "${SOURCE_DIR}/.git")
    execute_process(COMMAND "${GIT_EXECUTABLE}" ls-files -- ${patterns}
        WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
    if(listed EQUAL 0)
        string(REPLACE "\n" ";" files "${listing}")
        list(FILTER files EXCLUDE REGEX "^$")
    endif()
endif()
if(NOT files)
    file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/server/*.cpp" "${SOURCE_DIR}/server/*.h"
         "${SOURCE_DIR}/shared/*.cpp" "${SOURCE_DIR}/shared/*.h" "${SOURCE_DIR}/tests/*.cpp" "${SOURCE_DIR}/tests/*.h"
         "${SOURCE_DIR}/fuzz/*.cpp" "${SOURCE_DIR}/fuzz/*.h" "${SOURCE_DIR}/bench/*.cpp" "${SOURCE_DIR}/bench/*.h")
endif()
list(LENGTH files count)
if(count EQUAL 0)
    message(FATAL_ERROR "no C++ files found under ${SOURCE_DIR}")
endif()

execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${files}
    WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE result ERROR_VARIABLE report)
if(NOT result EQUAL 0)
    string(REGEX MATCHALL "[^\n]*: error: code should be clang-formatted[^\n]*" lines "${report}")
    set(names "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE ":[0-9]+:[0-9]+: error:.*$" "" name "${line}")
        list(APPEND names "${name}")
    endforeach()
    list(REMOVE_DUPLICATES names)
    list(JOIN names "\n  " text)
    message(FATAL_ERROR "Not laid out as .clang-format says (clang-format -i FILE puts each right):\n  ${text}")
endif()
message(STATUS "Format: ${count} files as .clang-format lays them out")
