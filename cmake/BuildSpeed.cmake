# Precompiled headers: the Qt and standard headers most of our files include are parsed once
# per target instead of once per file. VELLART_PCH=OFF builds without them (clang-tidy, or to
# find a file that compiles only because the precompiled header included something for it).
option(VELLART_PCH "Precompile the common Qt, standard and GoogleTest headers" ON)

set(VELLART_PCH_HEADERS
    <algorithm> <functional> <limits> <memory> <optional> <utility> <vector>
    <QByteArray> <QDateTime> <QDir> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject>
    <QJsonValue> <QList> <QLoggingCategory> <QMap> <QObject> <QSet> <QString> <QStringList> <QUrl>
    <QUrlQuery> <QUuid> <QVariant>)

if(VELLART_PCH)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # Without the time stamp in the header's image, ccache can reuse what the image built.
        add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
    endif()
    if(CCACHE_PROGRAM)
        # ccache caches files built with a precompiled header only when told that the image
        # carries no macros or times it cannot see.
        set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros
            ${CCACHE_PROGRAM})
    endif()
endif()

# vellart_precompile(TARGET [REUSE_FROM other] [HEADERS ...]): the common headers, plus any given.
function(vellart_precompile target)
    if(NOT VELLART_PCH)
        return()
    endif()
    cmake_parse_arguments(arg "" "REUSE_FROM" "HEADERS" ${ARGN})
    if(arg_REUSE_FROM)
        target_precompile_headers(${target} REUSE_FROM ${arg_REUSE_FROM})
        # The fuzzer's coverage instrumentation, where the header's own target has it.
        target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:${arg_REUSE_FROM},VELLART_COVERAGE_OPTIONS>)
    else()
        target_precompile_headers(${target} PRIVATE ${VELLART_PCH_HEADERS} ${arg_HEADERS})
    endif()
endfunction()
