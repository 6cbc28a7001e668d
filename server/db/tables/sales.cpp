#include "server/db/tables.h"
#include "server/db/tables/columncodes.h"

using namespace columncodes;

CDatabaseTableTemplate CustomerOrdersTableTemplate()
{
    return MakeIdTable("VL_CustomerOrders", {
                                                {"Name", Text, 200},
                                                {"CustomerID", Text, 200},
                                                {"Status", Text, 20},
                                                {"Notes", Text, 2048},
                                                {"DateShipped", Text, 40},
                                                {"DateAdded", Date, 0},
                                            });
}

CDatabaseTableTemplate CustomerOrderLinesTableTemplate()
{
    return MakeIdTable("VL_CustomerOrderLines", {
                                                    {"OrderID", Text, 200},
                                                    {"ProductID", Text, 200},
                                                    {"Quantity", Text, 20},
                                                    {"UnitPrice", Text, 20},
                                                    {"Notes", Text, 2048},
                                                    {"DateAdded", Date, 0},
                                                    {"Shipped", Text, 20, Null},
                                                    {"VariantID", Text, 200, Null},
                                                    {"Variant", Text, 1000, Null},
                                                });
}

CDatabaseTableTemplate CustomerShipmentsTableTemplate()
{
    return MakeIdTable("VL_CustomerShipments", {
                                                   {"OrderID", Text, 200},
                                                   {"Number", Text, 20},
                                                   {"UserName", Text, 200},
                                                   {"DateAdded", Date, 0},
                                               });
}

CDatabaseTableTemplate CustomerShipmentLinesTableTemplate()
{
    return MakeIdTable("VL_CustomerShipmentLines", {
                                                       {"ShipmentID", Text, 200},
                                                       {"OrderID", Text, 200},
                                                       {"ProductID", Text, 200},
                                                       {"Quantity", Text, 20},
                                                       {"UnitPrice", Text, 20},
                                                       {"DateAdded", Date, 0},
                                                       {"Variant", Text, 1000, Null},
                                                   });
}

CDatabaseTableTemplate CustomerReturnsTableTemplate()
{
    return MakeIdTable("VL_CustomerReturns", {
                                                 {"OrderID", Text, 200},
                                                 {"ShipmentID", Text, 200},
                                                 {"Number", Text, 20},
                                                 {"Reason", Text, 500},
                                                 {"UserName", Text, 200},
                                                 {"DateAdded", Date, 0},
                                             });
}

CDatabaseTableTemplate CustomerReturnLinesTableTemplate()
{
    return MakeIdTable("VL_CustomerReturnLines", {
                                                     {"ReturnID", Text, 200},
                                                     {"OrderID", Text, 200},
                                                     {"ShipmentLineID", Text, 200},
                                                     {"ProductID", Text, 200},
                                                     {"Variant", Text, 1000},
                                                     {"Quantity", Text, 20},
                                                     {"UnitPrice", Text, 20},
                                                     {"Restocked", Text, 1},
                                                     {"LotID", Text, 200},
                                                     {"DateAdded", Date, 0},
                                                 });
}

CDatabaseTableTemplate PurchaseOrdersTableTemplate()
{
    return MakeIdTable("VL_PurchaseOrders", {
                                                {"Name", Text, 200},
                                                {"SupplierID", Text, 200},
                                                {"Status", Text, 20},
                                                {"Notes", Text, 2048},
                                                {"DateOrdered", Text, 40},
                                                {"DateReceived", Text, 40},
                                                {"DateAdded", Date, 0},
                                            });
}

CDatabaseTableTemplate PurchaseOrderLinesTableTemplate()
{
    return MakeIdTable("VL_PurchaseOrderLines", {
                                                    {"OrderID", Text, 200},
                                                    {"PartID", Text, 200},
                                                    {"Quantity", Text, 20},
                                                    {"UnitCost", Text, 20},
                                                    {"Received", Text, 20},
                                                    {"Notes", Text, 2048},
                                                    {"DateAdded", Date, 0},
                                                    {"ProductID", Text, 200, Null},
                                                    {"VariantID", Text, 200, Null},
                                                    {"Variant", Text, 1000, Null},
                                                });
}

CDatabaseTableTemplate PurchaseReceiptsTableTemplate()
{
    return MakeIdTable("VL_PurchaseReceipts", {
                                                  {"OrderID", Text, 200},
                                                  {"UserName", Text, 200},
                                                  {"DateAdded", Date, 0},
                                                  {"UndoneBy", Text, 200, Null},
                                                  {"DateUndone", Text, 40, Null},
                                              });
}

CDatabaseTableTemplate PurchaseReceiptLinesTableTemplate()
{
    return MakeIdTable("VL_PurchaseReceiptLines", {
                                                      {"ReceiptID", Text, 200},
                                                      {"OrderID", Text, 200},
                                                      {"LineID", Text, 200},
                                                      {"LotID", Text, 200},
                                                      {"Kind", Text, 20},
                                                      {"Quantity", Text, 20},
                                                      {"DateAdded", Date, 0},
                                                  });
}
