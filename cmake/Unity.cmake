# Batched compiling (CMake's unity build): CI compiles the server's files several to one
# compiler run, which parses the common headers and instantiates the common templates once a
# batch instead of once a file: far less CPU on a machine without a compiler cache. Off by
# default: a developer rebuilds single files, and a batch would hide a missing include behind
# another file's.
option(VELLART_UNITY "Compile the sources in batches (CI's builds from scratch)" OFF)

# vellart_unity(TARGET...): the targets' files in batches of eight when VELLART_UNITY is on.
function(vellart_unity)
    if(VELLART_UNITY)
        set_target_properties(${ARGN} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    endif()
endfunction()

# Files that compile alone: each has helpers in its anonymous namespace whose names another
# file's helpers also use, which clash when both share a batch. A build with VELLART_UNITY on
# that fails with "redefinition of" or "is ambiguous" names a new one for this list (better:
# one shared helper instead of the copies, or a name of the file's own).
set(VELLART_UNITY_ALONE
    server/accounts/userrights.cpp
    server/api/fixedroutes.cpp
    server/app/platform_linux.cpp
    server/catalogue/attributeroutes.cpp
    server/catalogue/fileroutes.cpp
    server/catalogue/image.cpp
    server/catalogue/imageroutes.cpp
    server/catalogue/productrules.cpp
    server/catalogue/productvariant.cpp
    server/catalogue/productvariantbulk.cpp
    server/db/schemadatamoves.cpp
    server/db/tables/machines.cpp
    server/db/tables/production.cpp
    server/db/tables/sales.cpp
    server/db/tables/stock.cpp
    server/machines/jobrowviews.cpp
    server/machines/machinerules.cpp
    server/machines/requirementchecks.cpp
    server/machines/schedule.cpp
    server/machines/scheduleroutes.cpp
    server/production/assembly.cpp
    server/production/assemblylots.cpp
    server/production/assemblyneeds.cpp
    server/production/assemblyoutput.cpp
    server/production/assemblyreserve.cpp
    server/production/assemblyroutes.cpp
    server/production/assemblytemplate.cpp
    server/production/build.cpp
    server/production/clone.cpp
    server/production/costing.cpp
    server/production/jobbuild.cpp
    server/production/jobcosts.cpp
    server/production/jobreserve.cpp
    server/production/jobtemplate.cpp
    server/production/requirement.cpp
    server/production/substitution.cpp
    server/production/templatepart.cpp
    server/production/templaterules.cpp
    server/production/wasteentries.cpp
    server/records/decorations.cpp
    server/records/deleteconsequences.cpp
    server/records/ownedhooks.cpp
    server/records/ownedroutes.cpp
    server/records/recordroutes.cpp
    server/records/recordrules.cpp
    server/sales/onorder.cpp
    server/sales/orderneeds.cpp
    server/sales/orderroutes.cpp
    server/sales/ordershipping.cpp
    server/sales/ordersummary.cpp
    server/sales/purchaseorder.cpp
    server/sales/purchasereceive.cpp
    server/sales/purchaseroutes.cpp
    server/sales/purchasesummary.cpp
    server/sales/purchaseworkflow.cpp
    server/sales/reorderlist.cpp
    server/sales/returnshipment.cpp
    server/sales/shippingroutes.cpp
    server/stock/countroutes.cpp
    server/stock/inventoryroutes.cpp
    server/stock/making.cpp
    server/stock/makingroutes.cpp
    server/stock/partlot.cpp
    server/stock/productlotaccess.cpp
    server/stock/productlots.cpp
    server/stock/productreservations.cpp
    server/stock/productstockroutes.cpp
    server/stock/promotion.cpp
    server/stock/stockcounts.cpp
    server/stock/stocklevels.cpp
)
if(VELLART_UNITY)
    list(TRANSFORM VELLART_UNITY_ALONE PREPEND ${CMAKE_SOURCE_DIR}/)
    set_source_files_properties(${VELLART_UNITY_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endif()
