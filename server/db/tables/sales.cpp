/*
 * Lays out the tables for selling and buying: customer orders with their shipments and returns,
 * and purchase orders with their receipts. Each head table has a line table whose rows name their
 * head by its ID text. Shipment, return and receipt lines carry the OrderID as well, so they can
 * be picked by order without a join through their head.
 */
#include "server/db/tables.h"
#include "server/db/tables/columncodes.h"

using namespace columncodes;

CDatabaseTableTemplate CustomerOrdersTableTemplate()
{
    // DateShipped does not take NULL, so an order that has not shipped must hold some text there,
    // such as an empty one.
    return MakeIdTable("VL_CustomerOrders", {Text("Name"), Text("CustomerID"), Text("Status", 20), Notes(),
                                             Text("DateShipped", 40), DateAdded()});
}

CDatabaseTableTemplate CustomerOrderLinesTableTemplate()
{
    return MakeIdTable("VL_CustomerOrderLines",
                       {Text("OrderID"), Text("ProductID"), Text("Quantity", 20), Text("UnitPrice", 20), NotesAndDate(),
                        Text("Shipped", 20).Null(), Variant().Null()});
}

CDatabaseTableTemplate CustomerShipmentsTableTemplate()
{
    return MakeIdTable("VL_CustomerShipments", {Text("OrderID"), Text("Number", 20), Text("UserName"), DateAdded()});
}

CDatabaseTableTemplate CustomerShipmentLinesTableTemplate()
{
    return MakeIdTable("VL_CustomerShipmentLines",
                       {Text("ShipmentID"), Text("OrderID"), Text("ProductID"), Text("Quantity", 20),
                        Text("UnitPrice", 20), DateAdded(), Text("Variant", VariantText).Null()});
}

CDatabaseTableTemplate CustomerReturnsTableTemplate()
{
    return MakeIdTable("VL_CustomerReturns",
                       {Text("OrderID"), Text("ShipmentID"), Text("Number", 20), ReasonUserAndDate()});
}

CDatabaseTableTemplate CustomerReturnLinesTableTemplate()
{
    // Variant takes no NULL here, though a shipment line's may be NULL, so code that copies it
    // from there has to turn NULL into a text first.
    return MakeIdTable("VL_CustomerReturnLines",
                       {Text("ReturnID"), Text("OrderID"), Text("ShipmentLineID"), Text("ProductID"),
                        Text("Variant", VariantText), Text("Quantity", 20), Text("UnitPrice", 20), Text("Restocked", 1),
                        Text("LotID"), DateAdded()});
}

CDatabaseTableTemplate PurchaseOrdersTableTemplate()
{
    return MakeIdTable("VL_PurchaseOrders", {Text("Name"), Text("SupplierID"), Text("Status", 20), Notes(),
                                             Text("DateOrdered", 40), Text("DateReceived", 40), DateAdded()});
}

CDatabaseTableTemplate PurchaseOrderLinesTableTemplate()
{
    // VersionedTables names this table and VL_PurchaseOrders. If either were renamed here alone,
    // creating its trigger would fail on a new database.
    return MakeIdTable("VL_PurchaseOrderLines",
                       {Text("OrderID"), Text("PartID"), Text("Quantity", 20), Text("UnitCost", 20),
                        Text("Received", 20), NotesAndDate(), Text("ProductID").Null(), Variant().Null()});
}

CDatabaseTableTemplate PurchaseReceiptsTableTemplate()
{
    // Both undo columns may be NULL, so a receipt can be written with just its order, user and
    // date.
    return MakeIdTable("VL_PurchaseReceipts", {Text("OrderID"), Text("UserName"), DateAdded(), Text("UndoneBy").Null(),
                                               Text("DateUndone", 40).Null()});
}

CDatabaseTableTemplate PurchaseReceiptLinesTableTemplate()
{
    return MakeIdTable("VL_PurchaseReceiptLines", {Text("ReceiptID"), Text("OrderID"), Text("LineID"), Text("LotID"),
                                                   Text("Kind", 20), Text("Quantity", 20), DateAdded()});
}
