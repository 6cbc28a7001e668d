# Batched compiling (CMake's unity build): CI compiles the server's files several to one
# compiler run, which parses the common headers and instantiates the common templates once a
# batch instead of once a file: far less CPU on a machine without a compiler cache. Off by
# default: a developer rebuilds single files, and a batch would hide a missing include behind
# another file's.
option(VELLART_UNITY "Compile the sources in batches (CI's builds from scratch)" OFF)
# gcc warns of a type whose member's type is a file's own (in an anonymous namespace) unless the
# type is defined in the file it compiles (-Wsubobject-linkage): in a batch that file is the
# batch, so it would warn of every such type of the files it includes, which no other file sees.
if(VELLART_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-subobject-linkage)
endif()

# vellart_unity(TARGET... [BATCH n]): the targets' files in batches of n (eight unless given; 0
# puts all of a target's files in one batch) when VELLART_UNITY is on.
function(vellart_unity)
    cmake_parse_arguments(arg "" "BATCH" "" ${ARGN})
    if(NOT DEFINED arg_BATCH)
        set(arg_BATCH 8)
    endif()
    if(VELLART_UNITY)
        set_target_properties(${arg_UNPARSED_ARGUMENTS} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${arg_BATCH})
    endif()
endfunction()

# Files that compile alone (none now): a file whose private helpers cannot share a batch with
# another file's. A build with VELLART_UNITY on that fails with "redefinition of" or "is
# ambiguous" has two files using one name for their own helpers in a batch: make real copies
# one shared helper; where the two mean different things, name each for what it does (not the
# same name in another case). List a file here only where neither is simple.
set(VELLART_UNITY_ALONE)
if(VELLART_UNITY AND VELLART_UNITY_ALONE)
    list(TRANSFORM VELLART_UNITY_ALONE PREPEND ${CMAKE_SOURCE_DIR}/)
    set_source_files_properties(${VELLART_UNITY_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endif()
