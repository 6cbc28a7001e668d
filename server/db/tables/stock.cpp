#include "server/db/tables.h"
#include "server/db/tables/columncodes.h"

using namespace columncodes;

CDatabaseTableTemplate PartInventoryTableTemplate()
{
    return MakeTableTemplate("VL_PartInventory", {
                                                     {"InventoryID", KeyText, -1, NotNull, Key},
                                                     {"PartID", Text, 200},
                                                     {"Location1", Text, 200, Null},
                                                     {"Location2", Text, 200, Null},
                                                     {"Location3", Text, 200, Null},
                                                     {"Location4", Text, 200, Null},
                                                     {"Quantity", Text, 50},
                                                     {"Reserved", Text, 50, Null},
                                                     {"UnitCost", Text, 50},
                                                     {"Notes", Text, 2048},
                                                     {"DateAdded", Date, 0},
                                                 });
}

CDatabaseTableTemplate StockMovementsTableTemplate()
{
    return MakeIdTable("VL_StockMovements", {
                                                {"PartID", Text, 200},
                                                {"InventoryID", Text, 200},
                                                {"Kind", Text, 20},
                                                {"QuantityChange", Text, 21},
                                                {"QuantityBefore", Text, 20},
                                                {"QuantityAfter", Text, 20},
                                                {"UnitCost", Text, 20},
                                                {"Location", Text, 820},
                                                {"UserName", Text, 200},
                                                {"Note", Text, 500},
                                                {"DateAdded", Date, 0},
                                            });
}

CDatabaseTableTemplate StockReservationsTableTemplate()
{
    return MakeIdTable("VL_StockReservations", {
                                                   {"InventoryID", Text, 200},
                                                   {"PartID", Text, 200},
                                                   {"Quantity", Text, 20},
                                                   {"OwnerTable", Text, 50},
                                                   {"OwnerID", Text, 200},
                                                   {"Reason", Text, 500},
                                                   {"UserName", Text, 200},
                                                   {"DateAdded", Date, 0},
                                               });
}

CDatabaseTableTemplate ProductInventoryTableTemplate()
{
    return MakeTableTemplate("VL_ProductInventory", {
                                                        {"ID", Text, 200, NotNull, Key},
                                                        {"ProductID", Text, 200},
                                                        {"Location1", Text, 200, Null},
                                                        {"Location2", Text, 200, Null},
                                                        {"Location3", Text, 200, Null},
                                                        {"Location4", Text, 200, Null},
                                                        {"Quantity", Whole, 0},
                                                        {"Reserved", Whole, 0},
                                                        {"UnitCost", Text, 50},
                                                        {"Notes", Text, 2048},
                                                        {"DateAdded", Date, 0},
                                                        {"VariantID", Text, 200, Null},
                                                    });
}

CDatabaseTableTemplate ProductStockMovementsTableTemplate()
{
    return MakeIdTable("VL_ProductStockMovements", {
                                                       {"ProductID", Text, 200},
                                                       {"InventoryID", Text, 200},
                                                       {"Kind", Text, 40},
                                                       {"QuantityChange", Text, 50},
                                                       {"QuantityBefore", Whole, 0},
                                                       {"QuantityAfter", Whole, 0},
                                                       {"UnitCost", Text, 50},
                                                       {"Location", Text, 1000},
                                                       {"UserName", Text, 200},
                                                       {"Note", Text, 500},
                                                       {"DateAdded", Date, 0},
                                                   });
}

CDatabaseTableTemplate ProductReservationsTableTemplate()
{
    return MakeIdTable("VL_ProductReservations", {
                                                     {"InventoryID", Text, 200},
                                                     {"ProductID", Text, 200},
                                                     {"Quantity", Whole, 0},
                                                     {"OwnerTable", Text, 100},
                                                     {"OwnerID", Text, 200},
                                                     {"Reason", Text, 500},
                                                     {"UserName", Text, 200},
                                                     {"DateAdded", Date, 0},
                                                 });
}

CDatabaseTableTemplate ProductMakesTableTemplate()
{
    return MakeTableTemplate("VL_ProductMakes", {
                                                    {"ID", Text, 200, NotNull, Key},
                                                    {"ProductID", Text, 200},
                                                    {"Pieces", Whole, 0},
                                                    {"TakenApart", Whole, 0},
                                                    {"DateAdded", Date, 0},
                                                });
}

CDatabaseTableTemplate ProductMakePartsTableTemplate()
{
    return MakeIdTable("VL_ProductMakeParts", {
                                                  {"LotID", Text, 200},
                                                  {"Position", Whole, 0},
                                                  {"PartID", Text, 200},
                                                  {"PartLotID", Text, 200},
                                                  {"Quantity", Text, 50},
                                                  {"Returned", Text, 50},
                                                  {"UnitCost", Text, 50},
                                                  {"Location1", Text, 200, Null},
                                                  {"Location2", Text, 200, Null},
                                                  {"Location3", Text, 200, Null},
                                                  {"Location4", Text, 200, Null},
                                              });
}
