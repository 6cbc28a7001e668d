/*
 * Lays out the stock tables for parts and for products, each side with its inventory, movements
 * and reservations, plus the makes of products and the parts that went into them. Part quantities
 * are declared Text, while product inventory and reservations use Whole, so code for one side does
 * not fit the other unchanged.
 */
#include "server/db/tables.h"
#include "server/db/tables/columncodes.h"

using namespace columncodes;

CDatabaseTableTemplate PartInventoryTableTemplate()
{
    // VersionedColumnSets names InventoryID, PartID, Quantity, Reserved, Location1 to Location4,
    // Notes and DateAdded of this table for its triggers, so a column renamed here must be renamed
    // there.
    return MakeTableTemplate("VL_PartInventory",
                             {TextKey("InventoryID"), Text("PartID"), Locations(), Text("Quantity", 50),
                              Text("Reserved", 50).Null(), Text("UnitCost", 50), NotesAndDate()});
}

CDatabaseTableTemplate StockMovementsTableTemplate()
{
    // QuantityChange is one character wider than the quantities around it: taking out all of a
    // 20-character quantity gives a change of 21 characters, minus sign included.
    return MakeIdTable("VL_StockMovements",
                       {Text("PartID"), Text("InventoryID"), Text("Kind", 20), Text("QuantityChange", 21),
                        Text("QuantityBefore", 20), Text("QuantityAfter", 20), Text("UnitCost", 20),
                        Text("Location", 820), Text("UserName"), Text("Note", 500), DateAdded()});
}

CDatabaseTableTemplate StockReservationsTableTemplate()
{
    return MakeIdTable("VL_StockReservations",
                       {Text("InventoryID"), Text("PartID"), Text("Quantity", 20), Owner(50), ReasonUserAndDate()});
}

CDatabaseTableTemplate ProductInventoryTableTemplate()
{
    // MakeIdTable would put a second ID column in front of this one, so a table that declares its
    // own key goes through MakeTableTemplate.
    return MakeTableTemplate("VL_ProductInventory",
                             {Text("ID").Key(), Text("ProductID"), Locations(), Whole("Quantity"), Whole("Reserved"),
                              Text("UnitCost", 50), NotesAndDate(), Text("VariantID").Null()});
}

CDatabaseTableTemplate ProductStockMovementsTableTemplate()
{
    return MakeIdTable("VL_ProductStockMovements",
                       {Text("ProductID"), Text("InventoryID"), Text("Kind", 40), Text("QuantityChange", 50),
                        Whole("QuantityBefore"), Whole("QuantityAfter"), Text("UnitCost", 50), Text("Location", 1000),
                        Text("UserName"), Text("Note", 500), DateAdded()});
}

CDatabaseTableTemplate ProductReservationsTableTemplate()
{
    return MakeIdTable("VL_ProductReservations",
                       {Text("InventoryID"), Text("ProductID"), Whole("Quantity"), Owner(100), ReasonUserAndDate()});
}

CDatabaseTableTemplate ProductMakesTableTemplate()
{
    return MakeTableTemplate("VL_ProductMakes",
                             {Text("ID").Key(), Text("ProductID"), Whole("Pieces"), Whole("TakenApart"), DateAdded()});
}

CDatabaseTableTemplate ProductMakePartsTableTemplate()
{
    return MakeIdTable("VL_ProductMakeParts",
                       {Text("LotID"), Whole("Position"), Text("PartID"), Text("PartLotID"), Text("Quantity", 50),
                        Text("Returned", 50), Text("UnitCost", 50), Locations()});
}
