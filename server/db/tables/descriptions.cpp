#include "server/db/tabledescription.h"
#include "server/db/tables/columncodes.h"

#include <QtGlobal>

namespace {

// A table as the builder declares it, with nothing more.
CDBTableDescription Plain(CDatabaseTableTemplate (*columns)())
{
    return {columns(), QString(), {}};
}

// A table that a record type reads by its fields alone.
CDBTableDescription WithFields(CDatabaseTableTemplate (*columns)(), const QList<CDBFieldSpec> &fields)
{
    CDBTableDescription table = Plain(columns);
    table.Fields = fields;
    return table;
}

// A table with the references of its columns.
CDBTableDescription Referring(CDBTableDescription table, const QList<CDBReference> &references)
{
    table.References = references;
    return table;
}

// A main record table: its list order and searched columns.
CDBTableDescription Searched(CDatabaseTableTemplate (*columns)(), const char *order, const QStringList &searched,
                             const QList<CDBReference> &references = {}, const QList<CDBFieldSpec> &fields = {})
{
    CDBTableDescription table{columns(), QString::fromLatin1(order), searched};
    table.References = references;
    table.Fields = fields;
    return table;
}

// An owned record table: its owner's list order and owner.
CDBTableDescription Owned(CDatabaseTableTemplate (*columns)(), const char *order, const CDBOwnerColumns &owner,
                          const QList<CDBReference> &references = {}, const QList<CDBFieldSpec> &fields = {})
{
    CDBTableDescription table{columns(), QString::fromLatin1(order), {}};
    table.Owner = owner;
    table.References = references;
    table.Fields = fields;
    return table;
}

// A column that names a record of the collection, and what its rows come to when that record
// is deleted. Off checkedOnWrite, the type's own rule looks the record up (with more to do).
CDBReference Names(const char *column, const char *collection, CDBOnDelete onDelete, bool checkedOnWrite = false)
{
    CDBReference reference{QString::fromLatin1(column), QString::fromLatin1(collection), checkedOnWrite};
    reference.OnDelete = onDelete;
    return reference;
}

// A reference whose rows may let go of the record (the column then holds ''); table, when
// given, is where the collection's records are kept.
CDBReference Detachable(const char *column, const char *collection, CDBOnDelete onDelete, bool checkedOnWrite = true,
                        const char *table = nullptr)
{
    CDBReference reference = Names(column, collection, onDelete, checkedOnWrite);
    reference.Detachable = true;
    reference.Table = QString::fromLatin1(table);
    return reference;
}

// The owner of rows kept for an assembly or a customer order, or put down for an assembly or
// a job, by their OwnerTable and OwnerID columns.
CDBOwnerColumns OwnedBy(const QStringList &tables, const char *refusal)
{
    return {tables, QStringLiteral("OwnerTable"), QStringLiteral("OwnerID"), QString::fromUtf8(refusal)};
}

CDBFieldSpec IdField()
{
    return FieldText("id", "ID").PrimaryKey().Name("ID", ColumnWidth);
}

CDBFieldSpec DateAddedField()
{
    return FieldText("dateAdded", "DateAdded").SetByServer();
}

// The ID of an owned row: the server makes one for an add that sends none.
CDBFieldSpec OwnedIdField()
{
    return IdField().MadeByServerIfEmpty();
}

// The collection of a row's owner, which the type's owner check refuses empty.
CDBFieldSpec OwnerTableField(const char *column)
{
    return FieldText(QStringLiteral("ownerTable"), QString::fromLatin1(column)).NeededByRule();
}

// The JSON side of the owned tables: the ID, the owner (stored, or read as the single owner
// collection), then the table's own fields, then the date added.
QList<CDBFieldSpec> OwnedFields(const CDBFieldSpec &owner, const CDBFieldSpec &ownerId, const QList<CDBFieldSpec> &own)
{
    return QList<CDBFieldSpec>{OwnedIdField(), owner, ownerId} + own + QList<CDBFieldSpec>{DateAddedField()};
}

// Of a type whose rows name their owner collection in OwnerTable.
QList<CDBFieldSpec> OwnedByAnyFields(const QList<CDBFieldSpec> &own)
{
    return OwnedFields(OwnerTableField("OwnerTable").InsertOnly(),
                       FieldText(QStringLiteral("ownerId"), QStringLiteral("OwnerID"))
                           .InsertOnly()
                           .Name(QStringLiteral("Owner ID"), ColumnWidth),
                       own);
}

// Of a type of a single owner collection, whose ID the row keeps in idColumn.
QList<CDBFieldSpec> OwnedByOneFields(const char *collection, const char *idColumn, const char *idLabel,
                                     const QList<CDBFieldSpec> &own)
{
    return OwnedFields(OwnerTableField("").ReadsAs(QString::fromLatin1(collection)),
                       FieldText(QStringLiteral("ownerId"), QString::fromLatin1(idColumn))
                           .InsertOnly()
                           .Name(QString::fromLatin1(idLabel), ColumnWidth),
                       own);
}

// The JSON side of the main catalogue tables.
CDBFieldSpec Named(const char *column = "Name")
{
    return FieldText("name", column).Required("Name", ColumnWidth);
}

CDBFieldSpec Described(const char *column = "Description")
{
    return FieldText("description", column).MaxLength("Description", ColumnWidth);
}

QList<CDBFieldSpec> PartFields()
{
    return {
        FieldText("partId", "PartID").PrimaryKey().Name("Part ID", ColumnWidth),
        Named(),
        Described(),
        FieldText("partNumber", "PartNumber").MaxLength("Part number", ColumnWidth),
        FieldText("categoryId", "CategoryID").MaxLength("Category ID", ColumnWidth),
        FieldText("manufacturerId", "ManufacturerID").MaxLength("Manufacturer ID", ColumnWidth),
        FieldText("unit", "Unit").MaxLength("Unit", ColumnWidth),
        FieldFlag("wholeUnits", "WholeUnits", true),
        FieldFlag("splitLots", "SplitLots", true),
        // The production code keeps it from the part's lots; a new part starts without one.
        FieldText("averageCost", "AverageCost").KeptElsewhere(),
        FieldText("reorderLevel", "ReorderLevel").Trimmed(),
        FieldText("supplierId", "SupplierID"),
        FieldText("packQuantity", "PackQuantity").TrimmedAlways(),
        FieldText("packPrice", "PackPrice").TrimmedAlways(),
        DateAddedField(),
    };
}

QList<CDBFieldSpec> ProductFields()
{
    return {
        IdField(),
        Named(),
        Described(),
        FieldText("partNumber", "PartNumber").MaxLength("Part number", ColumnWidth),
        // Prices are checked as they stand: a blank around one is refused, not trimmed away.
        FieldText("retailPrice", "RetailPrice"),
        FieldText("vendorPrice", "VendorPrice"),
        FieldText("stockLevel", "StockLevel").Trimmed(),
        DateAddedField(),
    };
}

QList<CDBFieldSpec> CategoryFields()
{
    return {
        FieldText("categoryId", "CategoryID").PrimaryKey().Name("Category ID", ColumnWidth),
        FieldText("categoryName", "CategoryName").Required("Name", ColumnWidth),
        FieldText("categoryDescription", "CategoryDescription").MaxLength("Description", ColumnWidth),
        FieldText("categoryDateAdded", "CategoryDateAdded").SetByServer(),
        FieldBlank("CategoryValue"),
    };
}

QList<CDBFieldSpec> ManufacturerFields()
{
    return {IdField(), Named(), Described(), FieldText("url", "URL").MaxLength("URL", ColumnWidth), DateAddedField()};
}

// Manufacturer part numbers and the attribute-group kinds.
QList<CDBFieldSpec> NamedEntryFields()
{
    return {IdField(), Named(), Described(), DateAddedField()};
}

// Customers and suppliers.
QList<CDBFieldSpec> PartnerFields()
{
    return {
        IdField(),
        Named(),
        Described(),
        FieldText("phone", "Phone").MaxLength("Phone", ColumnWidth),
        FieldText("email", "Email").MaxLength("E-mail", ColumnWidth),
        FieldText("url", "URL").MaxLength("URL", ColumnWidth),
        DateAddedField(),
    };
}

// The attributes of one owner collection, whose ID the row keeps in idColumn.
QList<CDBFieldSpec> AttributeFields(const char *collection, const char *idColumn)
{
    return OwnedByOneFields(collection, idColumn, "Owner ID",
                            {
                                // Checked last, by the type's own rule.
                                FieldText("groupId", "GroupID"),
                                Named(),
                                FieldText("value", "Value").MaxLength("Value", ColumnWidth),
                                Described(),
                            });
}

// Pictures and files: their ID, owner, name and description, then the content's figures.
QList<CDBFieldSpec> MediaFields(const char *idKey, const char *idColumn, const char *idLabel,
                                const QList<CDBFieldSpec> &own)
{
    return QList<CDBFieldSpec>{FieldText(idKey, idColumn).PrimaryKey().Name(idLabel, ColumnWidth),
                               OwnerTableField("OwnerTable").InsertOnly(),
                               FieldText("ownerId", "OwnerID").InsertOnly().Name("Owner ID", ColumnWidth)}
           + own;
}

QList<CDBFieldSpec> ImageFields()
{
    return MediaFields("imageId", "ImageID", "Image ID",
                       {
                           Named(),
                           Described(),
                           FieldText("mimeType", "MimeType").InsertOnly().NeededByRule(),
                           // Read from JSON by a rule of their own; the byte count is the content's size.
                           FieldNumber("width", "Width").InsertOnly(),
                           FieldNumber("height", "Height").InsertOnly(),
                           FieldNumber("byteCount", "ByteCount").InsertOnly(),
                           DateAddedField(),
                           FieldBytes("Thumbnail").InsertOnly(),
                           FieldBytes("Data").InsertOnly().OnlyOnRequest(),
                       });
}

QList<CDBFieldSpec> FileFields()
{
    return MediaFields("fileId", "FileID", "File ID",
                       {
                           // The file-name rules run by the type's own rule, before the description.
                           FieldText("name", "Name").NeededByRule(),
                           Described(),
                           FieldText("mimeType", "MimeType").InsertOnly(),
                           FieldNumber("byteCount", "ByteCount").InsertOnly(),
                           // Set by the server from the caller, never from the JSON.
                           FieldText("userName", "UserName").InsertOnly().Without(DBFieldUse::JsonIn),
                           DateAddedField(),
                           FieldBytes("Data").InsertOnly().OnlyOnRequest(),
                       });
}

// The JSON side of the stock tables.
QList<CDBFieldSpec> PartLotFields()
{
    // The column order is fixed (Reserved last); the lot reads its JSON and checks its values
    // in orders of its own, and gives the tests of its quantity and unit cost.
    return {
        FieldText("id", "InventoryID").PrimaryKey().Name("ID", ColumnWidth).MadeByServerIfEmpty(),
        FieldText("partId", "PartID").InsertOnly().Name("Part", ColumnWidth),
        FieldText("location1", "Location1").MaxLength("Location 1", ColumnWidth),
        FieldText("location2", "Location2").MaxLength("Location 2", ColumnWidth),
        FieldText("location3", "Location3").MaxLength("Location 3", ColumnWidth),
        FieldText("location4", "Location4").MaxLength("Location 4", ColumnWidth),
        FieldText("quantity", "Quantity").TestedAbove("Quantity").NeededByRule(),
        FieldText("unitCost", "UnitCost").TestedAbove("Unit cost"),
        FieldText("notes", "Notes").MaxLength("Notes", ColumnWidth),
        // The add route writes the time it stores the lot.
        FieldText("dateAdded", "DateAdded").SetByServer(),
        FieldText("reserved", "Reserved").Without(DBFieldUse::JsonIn | DBFieldUse::Update),
    };
}

QList<CDBFieldSpec> ProductLotFields()
{
    // The lot column list: VariantID comes last. The lot gives its checks' tests and order. A
    // body's texts are read whatever they hold, trimmed but for the notes; the server makes
    // the ID and the date, and a change never moves a lot to another product.
    const auto bodyText = [](const char *key, const char *column) {
        return FieldText(key, column).Loosely().Trimmed();
    };
    return {
        FieldText("id", "ID").PrimaryKey().Without(DBFieldUse::JsonIn).MadeByServerIfEmpty(),
        // The add looks the product up: none, or an empty ID, is refused.
        bodyText("productId", "ProductID").InsertOnly().NeededByRule(),
        bodyText("location1", "Location1").TestedAbove("Location 1"),
        bodyText("location2", "Location2").TestedAbove("Location 2"),
        bodyText("location3", "Location3").TestedAbove("Location 3"),
        bodyText("location4", "Location4").TestedAbove("Location 4"),
        FieldNumber("quantity", "Quantity")
            .ReadFromJson()
            .Refusing("The quantity must be a whole number: products are counted.")
            .TestedAbove("Quantity"),
        FieldNumber("reserved", "Reserved"),
        bodyText("unitCost", "UnitCost").TestedAbove("Unit cost"),
        FieldText("notes", "Notes").Loosely().TestedAbove("Notes"),
        FieldText("dateAdded", "DateAdded").Without(DBFieldUse::JsonIn),
        bodyText("variantId", "VariantID"),
        FieldText("variant", QString()).Without(DBFieldUse::JsonIn),
    };
}

// The history rows of part and product stock; a product's counts are whole numbers.
QList<CDBFieldSpec> MovementFields(const char *ownerKey, const char *ownerColumn, bool wholeCounts)
{
    const auto count = [wholeCounts](const char *key, const char *column) {
        return wholeCounts ? FieldNumber(key, column) : FieldText(key, column);
    };
    return {
        FieldText("id", "ID").PrimaryKey(),
        FieldText(ownerKey, ownerColumn),
        FieldText("inventoryId", "InventoryID"),
        FieldText("kind", "Kind"),
        FieldText("change", "QuantityChange"),
        count("quantityBefore", "QuantityBefore"),
        count("quantityAfter", "QuantityAfter"),
        FieldText("unitCost", "UnitCost"),
        FieldText("location", "Location"),
        FieldText("userName", "UserName"),
        FieldText("note", "Note"),
        FieldText("dateAdded", "DateAdded"),
    };
}

// Never in JSON: the reservation routes write their own answers.
QList<CDBFieldSpec> ReservationFields()
{
    QList<CDBFieldSpec> fields;
    for (const char *column :
         {"ID", "InventoryID", "PartID", "Quantity", "OwnerTable", "OwnerID", "Reason", "UserName", "DateAdded"})
        fields.append(FieldText(QString(), column));
    fields.first() = fields.first().PrimaryKey();
    return fields;
}

CDBFieldSpec NotesField()
{
    return FieldText(QStringLiteral("notes"), QStringLiteral("Notes")).MaxLength(QStringLiteral("Notes"), ColumnWidth);
}

QList<CDBFieldSpec> AddressFields()
{
    return OwnedByAnyFields({
        FieldText("label", "Label").MaxLength("Label", ColumnWidth),
        // Added to the table later: NULL in rows from before, which read as empty.
        FieldText("facilityName", "FacilityName").MaxLength("Facility name", ColumnWidth),
        FieldText("line1", "Line1").MaxLength("Address line 1", ColumnWidth),
        FieldText("line2", "Line2").MaxLength("Address line 2", ColumnWidth),
        FieldText("city", "City").MaxLength("City", ColumnWidth),
        FieldText("region", "Region").MaxLength("State / region", ColumnWidth),
        FieldText("postalCode", "PostalCode").MaxLength("Postal code", ColumnWidth),
        FieldText("country", "Country").MaxLength("Country", ColumnWidth),
        NotesField(),
    });
}

QList<CDBFieldSpec> ContactFields()
{
    return OwnedByAnyFields({
        // A contact's rule refuses it empty, after the owner.
        FieldText("name", "Name").MaxLength("Name", ColumnWidth).NeededByRule(),
        FieldText("title", "Title").MaxLength("Title", ColumnWidth),
        // Added to the table later: NULL in rows from before, which read as empty.
        FieldText("role", "Role").MaxLength("Role", ColumnWidth),
        FieldText("email", "Email").MaxLength("E-mail", ColumnWidth),
        FieldText("phone", "Phone").MaxLength("Phone", ColumnWidth),
        FieldText("mobile", "Mobile").MaxLength("Mobile", ColumnWidth),
        NotesField(),
    });
}

QList<CDBFieldSpec> ProductPartFields()
{
    return OwnedByOneFields("products", "ProductID", "Owner ID",
                            {
                                FieldText("partId", "PartID").InsertOnly().Name("Part", ColumnWidth),
                                // Checked by the type's own rule, before the notes.
                                FieldText("quantity", "Quantity").Trimmed().NeededByRule(),
                                NotesField(),
                            });
}

QList<CDBFieldSpec> PartSupplierFields()
{
    return OwnedByOneFields(
        "parts", "PartID", "Part",
        {
            FieldText("supplierId", "SupplierID").InsertOnly().Name("Supplier", ColumnWidth),
            FieldText("supplierPartNumber", "SupplierPartNumber").MaxLength("Supplier's part number", ColumnWidth),
            // The pack's checks run first, by the type's own rule, on the trimmed texts.
            FieldText("packQuantity", "PackQuantity").TrimmedAlways(),
            FieldText("packPrice", "PackPrice").TrimmedAlways(),
            NotesField(),
        });
}

QList<CDBFieldSpec> ProductSupplierFields()
{
    return OwnedByOneFields(
        "products", "ProductID", "Owner ID",
        {
            FieldText("supplierId", "SupplierID").InsertOnly().Name("Supplier", ColumnWidth),
            FieldText("supplierPartNumber", "SupplierPartNumber").Trimmed().MaxLength("Supplier's number", ColumnWidth),
            FieldText("price", "Price").Trimmed().Amount("Price"),
            NotesField(),
        });
}

QList<CDBFieldSpec> ComponentFields()
{
    return OwnedByOneFields("products", "ProductID", "Owner ID",
                            {
                                FieldText("componentId", "ComponentID").InsertOnly().Name("Product", ColumnWidth),
                                // Added to the table later: NULL in rows from before, which read as empty.
                                FieldText("variantId", "VariantID").InsertOnly(),
                                FieldText("variant", "Variant").InsertOnly().Trimmed(),
                                // Checked by the type's own rule, before the notes.
                                FieldText("quantity", "Quantity").Trimmed().NeededByRule(),
                                NotesField(),
                            });
}

QList<CDBFieldSpec> VariantFields()
{
    return OwnedByOneFields(
        "products", "ProductID", "Owner ID",
        {
            // Read by the type's own rule; the stock level and the parse run first.
            FieldText("attributes", "Attributes").MaxLength("Attributes", ColumnWidth).NeededByRule(),
            FieldComputed("VariantKey"),
            FieldText("partNumber", "PartNumber").Trimmed().MaxLength("Part number", ColumnWidth),
            FieldText("retailPrice", "RetailPrice").Trimmed().Amount("Retail price"),
            FieldText("stockLevel", "StockLevel").Trimmed(),
            NotesField(),
        });
}

// The JSON side of the machine tables.
QList<CDBFieldSpec> MachineFields()
{
    return {
        IdField(),
        Named(),
        Described(),
        FieldText("manufacturerId", "ManufacturerID").MaxLength("Manufacturer", ColumnWidth),
        FieldText("model", "Model").MaxLength("Model", ColumnWidth),
        FieldText("serialNumber", "SerialNumber").MaxLength("Serial number", ColumnWidth),
        FieldText("location", "Location").MaxLength("Location", ColumnWidth),
        FieldText("hourlyRate", "HourlyRate").Amount("Hourly rate"),
        FieldText("machineGroupId", "GroupID").MaxLength("Machine group", ColumnWidth),
        // Only the status change writes it after the insert, which stores the first word.
        FieldText("status", "Status").MaxLength("Status", ColumnWidth).SetByServer(),
        DateAddedField(),
    };
}

// A machine's attribute: its group comes from the group table by a join and from JSON by name.
QList<CDBFieldSpec> MachineAttributeFields()
{
    return OwnedFields(OwnerTableField("").ReadsAs(QStringLiteral("machines")),
                       FieldText("ownerId", "MachineID").InsertOnly().Name("Owner ID", ColumnWidth),
                       {
                           Named().Trimmed(),
                           FieldText("value", "Value").MaxLength("Value", ColumnWidth),
                           Described(),
                       })
           + QList<CDBFieldSpec>{
               FieldText("groupId", "GroupID").Trimmed(),
               // No column here: the group's name, as wide as the groups' own.
               FieldText("group", QString()).MaxLength("Group", columncodes::ShortText),
           };
}

QList<CDBFieldSpec> MachineGroupAttributeFields()
{
    return OwnedByOneFields("machineGroups", "GroupID", "Owner ID", {Named().Trimmed(), Described()});
}

// What a part or an assembly template asks of the machine that makes it; the type words its
// own checks.
QList<CDBFieldSpec> MachineRequirementFields()
{
    return OwnedByAnyFields({
        FieldText("name", "Name").Trimmed().NeededByRule(),
        FieldText("value", "Value").Trimmed(),
    });
}

QList<CDBFieldSpec> TemplateMachineFields()
{
    return OwnedByOneFields(TableKey::AssemblyTemplates.latin1(), "TemplateID", "Owner ID",
                            {
                                // The model stays what it was made with; the hours are checked by the
                                // type's own rule.
                                FieldText("machineModel", "MachineModel").TrimmedAlways().InsertOnly().NeededByRule(),
                                FieldText("setupHours", "SetupHours").Trimmed(),
                                FieldText("runHours", "RunHours").Trimmed(),
                                FieldText("teardownHours", "TeardownHours").Trimmed(),
                                NotesField(),
                            });
}

QList<CDBFieldSpec> TemplateWasteFields()
{
    return OwnedByOneFields(TableKey::AssemblyTemplates.latin1(), "TemplateID", "Owner ID",
                            {
                                FieldText("wasteTypeId", "WasteTypeID").InsertOnly().NeededByRule(),
                                FieldText("partId", "PartID").InsertOnly(),
                                FieldText("quantity", "Quantity").Trimmed().NeededByRule(),
                                NotesField(),
                            });
}

// Both kinds of an assembly's attributes; the kind is a column of the rows that no JSON names,
// and "from" is filled only when a job's attributes are collated.
QList<CDBFieldSpec> JobAttributeFields()
{
    return OwnedByOneFields(TableKey::Assemblies.latin1(), "AssemblyID", "Owner ID",
                            {
                                FieldText("name", "Name").TrimmedAlways().NeededByRule(),
                                FieldText("value", "Value").TrimmedAlways(),
                                FieldText("from", QString()).Without(DBFieldUse::JsonIn),
                            });
}

// Waste types: both model columns are worked out from the record's list of models whenever
// it is written (the first model, and all of them one a line), and read back into it.
QList<CDBFieldSpec> WasteTypeFields()
{
    return {
        IdField(),
        FieldText(QString(), QStringLiteral("MachineModel")),
        Named(),
        FieldText("unit", "Unit").MaxLength("Unit", ColumnWidth),
        Described(),
        DateAddedField(),
        FieldText(QString(), QStringLiteral("MachineModels")),
    };
}

// Customer orders: the sales engines alone write the status and the shipping date, so an
// update never touches them; the customer has a sentence of its own, given by the type.
QList<CDBFieldSpec> CustomerOrderFields()
{
    return {
        IdField(),
        FieldText("name", "Name").Required("Order", ColumnWidth),
        FieldText("customerId", "CustomerID").Needed().TestedAbove("Customer"),
        FieldText("status", "Status").MaxLength("Status", ColumnWidth).SetByServer(),
        NotesField(),
        FieldText("dateShipped", "DateShipped").MaxLength("Date shipped", ColumnWidth).SetByServer(),
        DateAddedField(),
    };
}

// The lines of an order: the product and variant are fixed when the line is added, and the
// shipped count is the shipping engine's alone. The quantity and the unit price are checked
// by the type's own rules.
QList<CDBFieldSpec> CustomerOrderLineFields()
{
    return OwnedByOneFields("customerOrders", "OrderID", "Owner ID",
                            {
                                FieldText("productId", "ProductID").InsertOnly().Name("Product", ColumnWidth),
                                FieldText("quantity", "Quantity").Trimmed().NeededByRule(),
                                FieldText("unitPrice", "UnitPrice").Trimmed(),
                                NotesField(),
                                FieldText("shipped", "Shipped").Without(DBFieldUse::JsonIn | DBFieldUse::Update),
                                FieldText("variantId", "VariantID").InsertOnly(),
                                FieldText("variant", "Variant").InsertOnly(),
                            });
}

// Purchase orders: the purchasing engines alone write the status and the two dates; the
// supplier has a sentence of its own, given by the type.
QList<CDBFieldSpec> PurchaseOrderFields()
{
    return {
        IdField(),
        FieldText("name", "Name").Required("Order", ColumnWidth),
        FieldText("supplierId", "SupplierID").Needed().TestedAbove("Supplier"),
        FieldText("status", "Status").MaxLength("Status", ColumnWidth).SetByServer(),
        NotesField(),
        FieldText("dateOrdered", "DateOrdered").MaxLength("Date ordered", ColumnWidth).SetByServer(),
        FieldText("dateReceived", "DateReceived").MaxLength("Date received", ColumnWidth).SetByServer(),
        DateAddedField(),
    };
}

// The lines of a purchase order as part lines: the part is fixed when the line is added and
// what came in is the engines' alone. A product line's columns have no key here: the product
// lines are a record type of their own over the same rows.
QList<CDBFieldSpec> PurchaseOrderLineFields()
{
    return OwnedByOneFields("purchaseOrders", "OrderID", "Owner ID",
                            {
                                FieldText("partId", "PartID").InsertOnly().Name("Part", ColumnWidth),
                                FieldText("quantity", "Quantity").Trimmed().NeededByRule(),
                                FieldText("unitCost", "UnitCost").Trimmed(),
                                FieldText("received", "Received").Without(DBFieldUse::JsonIn | DBFieldUse::Update),
                                NotesField(),
                                FieldText(QString(), "ProductID").InsertOnly(),
                                FieldText(QString(), "VariantID").InsertOnly(),
                                FieldText(QString(), "Variant").InsertOnly(),
                            });
}

// The machines and the waste put down for an assembly (or, in older data, a job). The
// owner, machine and waste type never change; a change writes the values only.
CDBFieldSpec JobOwnerTable()
{
    return OwnerTableField("OwnerTable").InsertOnly();
}

CDBFieldSpec JobOwnerId()
{
    return FieldText("ownerId", "OwnerID").InsertOnly().Name("Owner ID", ColumnWidth);
}

// Hours are read trimmed and checked by the type's own rule.
CDBFieldSpec HoursField(const char *key, const char *column, const char *label)
{
    return FieldText(key, column).Trimmed().TestedAbove(QString::fromLatin1(label));
}

QList<CDBFieldSpec> JobMachineFields()
{
    return {
        OwnedIdField(),
        JobOwnerTable(),
        JobOwnerId(),
        FieldText("machineId", "MachineID").InsertOnly().Name("Machine", ColumnWidth),
        NotesField(),
        DateAddedField(),
        HoursField("setupHours", "SetupHours", "Setup time"),
        HoursField("runHours", "RunHours", "Run time"),
        HoursField("teardownHours", "TeardownHours", "Teardown time"),
    };
}

QList<CDBFieldSpec> JobWasteFields()
{
    return {
        OwnedIdField(),
        JobOwnerTable(),
        JobOwnerId(),
        FieldText("wasteTypeId", "WasteTypeID").InsertOnly().Name("Waste type", ColumnWidth),
        // Checked by the type's own rule, before the notes.
        FieldText("quantity", "Quantity").Trimmed().TestedAbove("Quantity").NeededByRule(),
        NotesField(),
        DateAddedField(),
        FieldText("partId", "PartID").InsertOnly().MaxLength("Material", ColumnWidth),
        // Set when the entry is settled with the material's stock, never by a change.
        FieldText("cost", "Cost").InsertOnly(),
        FieldText(QString(), QStringLiteral("Taken")).InsertOnly(),
    };
}

// The JSON side of the production tables.
QList<CDBFieldSpec> AssemblyTemplateFields()
{
    // Column order. JSON is read in an order of its own, and the flag of product stock,
    // which has no column, by the record itself. The part is fixed when the row is made; a
    // missing one has a sentence of its own, checked before its name rules.
    return {
        IdField(),
        Named(),
        Described(),
        FieldText("partId", "PartID")
            .InsertOnly()
            .Needed("Choose the part the template makes.")
            .Name("Part", ColumnWidth),
        DateAddedField(),
        FieldText("productId", "ProductID"),
        FieldText("variantId", "VariantID"),
        FieldText("variant", "Variant"),
    };
}

// Jobs and job templates.
QList<CDBFieldSpec> JobFields()
{
    return {IdField(), Named(), NotesField(), DateAddedField()};
}

// The lines of a job template: the assembly template is fixed when the line is added; the
// quantity and the count have sentences of their own, checked by the type.
QList<CDBFieldSpec> JobTemplateLineFields()
{
    return OwnedByOneFields(
        "jobTemplates", "JobTemplateID", "Owner ID",
        {
            FieldText("templateId", "TemplateID").InsertOnly().Name("Assembly template", ColumnWidth),
            FieldText("quantity", "Quantity").TrimmedAlways().NeededByRule(),
            FieldText("count", "AssemblyCount").TrimmedAlways(),
            NotesField(),
        });
}

// Assemblies: the data access inserts them planned, without costs, lots or a build date; an
// update writes the name, the notes and the job only. The rest is the production engine's.
QList<CDBFieldSpec> AssemblyFields()
{
    return {
        IdField(),
        Named(),
        // A missing template has a sentence of its own, checked before its name rules.
        FieldText("templateId", "TemplateID")
            .InsertOnly()
            .Needed("Choose the template the assembly is made by.")
            .Name("Template", ColumnWidth),
        // The template's part, which planning writes.
        FieldText("partId", "PartID").SetByServer(),
        // Checked by the type's own rule; planning writes a changed one while it may.
        FieldText("quantity", "Quantity").UpdatedByRule().Trimmed().Needed().TestedAbove("Quantity"),
        FieldText("status", "Status").SetByServer(),
        FieldText("totalCost", "TotalCost").SetByServer(),
        FieldText("builtLotId", "BuiltLotID").SetByServer(),
        NotesField(),
        DateAddedField(),
        FieldText("dateBuilt", "DateBuilt").SetByServer(),
        FieldText("jobId", "JobID").MaxLength("Job", ColumnWidth),
        FieldText("builtProductLotId", "BuiltProductLotID").InsertOnly().Without(DBFieldUse::JsonIn),
    };
}

// The owned rows of a template: made parts, substitutes and part lines.
QList<CDBFieldSpec> TemplateOutputFields()
{
    return OwnedByOneFields(TableKey::AssemblyTemplates.latin1(), "TemplateID", "Owner ID",
                            {
                                FieldText("partId", "PartID").InsertOnly().Name("Part", ColumnWidth),
                                // Checked by the type's own rule.
                                FieldText("quantity", "Quantity").TrimmedAlways().NeededByRule(),
                                FieldText("material", "Material").TrimmedAlways(),
                                NotesField(),
                            });
}

QList<CDBFieldSpec> TemplateSubstituteFields()
{
    return OwnedByOneFields(TableKey::AssemblyTemplates.latin1(), "TemplateID", "Owner ID",
                            {
                                FieldText("partId", "PartID").InsertOnly().Name("Part", ColumnWidth),
                                FieldText("substituteId", "SubstituteID").InsertOnly().Name("Substitute", ColumnWidth),
                                NotesField(),
                            });
}

QList<CDBFieldSpec> TemplatePartFields()
{
    return OwnedByOneFields(TableKey::AssemblyTemplates.latin1(), "TemplateID", "Owner ID",
                            {
                                FieldText("partId", "PartID").InsertOnly().Name("Part", ColumnWidth),
                                // Checked by the type's own rule, before the notes.
                                FieldText("quantity", "Quantity").Trimmed().NeededByRule(),
                                NotesField(),
                            });
}

// The owner of a template's rows, by their TemplateID column.
CDBOwnerColumns OfTemplate(const char *refusal)
{
    return {{TableKey::AssemblyTemplates}, QString(), QStringLiteral("TemplateID"), QString::fromUtf8(refusal)};
}

// A main production table found by its own texts and by the name of the part it makes,
// through the parts' own index (see the part lots below).
CDBTableDescription MakingPart(CDatabaseTableTemplate (*columns)(), const char *table, const QStringList &searched,
                               const QList<CDBReference> &references, const QList<CDBFieldSpec> &fields)
{
    CDBTableDescription made = Searched(columns, "LOWER(Name), Name, ID", searched, references, fields);
    made.Related = {
        {QStringLiteral("(SELECT P.Name FROM VL_Parts P WHERE P.PartID = %1.PartID)").arg(QString::fromLatin1(table)),
         QStringLiteral("PartID"), QStringLiteral("VL_Parts"), QStringLiteral("Name")}};
    made.IndexKeepsOrder = false;
    return made;
}

// The owner of a type that only products own, by its ProductID column.
CDBOwnerColumns OfProduct(const char *refusal)
{
    return {{QStringLiteral("products")}, QString(), QStringLiteral("ProductID"), QString::fromUtf8(refusal)};
}

// The catalogue. The searched tables stand in the order their search indexes are built.
QList<CDBTableDescription> CatalogueDescriptions()
{
    const QStringList namedEntry = {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Description")};
    const QStringList partner = {QStringLiteral("ID"),    QStringLiteral("Name"),  QStringLiteral("Description"),
                                 QStringLiteral("Phone"), QStringLiteral("Email"), QStringLiteral("URL")};
    const CDBOwnerColumns ofPartners{{QStringLiteral("manufacturers"), QStringLiteral("customers"),
                                      QStringLiteral("suppliers")},
                                     QStringLiteral("OwnerTable"),
                                     QStringLiteral("OwnerID"),
                                     QString()};

    return {
        Searched(PartsTableTemplate, "LOWER(Name), Name, PartID",
                 {QStringLiteral("PartID"), QStringLiteral("Name"), QStringLiteral("Description"),
                  QStringLiteral("PartNumber")},
                 {Detachable("CategoryID", "categories", CDBOnDelete::Detach),
                  Detachable("ManufacturerID", "manufacturers", CDBOnDelete::Detach),
                  // The part's own rule looks it up and keeps the part's list of suppliers.
                  Names("SupplierID", "suppliers", CDBOnDelete::ChooseAgain)},
                 PartFields()),
        Searched(ProductsTableTemplate, "LOWER(Name), Name, ID",
                 {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Description"),
                  QStringLiteral("PartNumber")},
                 {}, ProductFields()),
        Searched(CategoriesTableTemplate, "LOWER(CategoryName), CategoryName, CategoryID",
                 {QStringLiteral("CategoryID"), QStringLiteral("CategoryName"), QStringLiteral("CategoryDescription")},
                 {}, CategoryFields()),
        Searched(ManufacturersTableTemplate, "LOWER(Name), Name, ID",
                 {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Description"), QStringLiteral("URL")},
                 {}, ManufacturerFields()),
        Searched(ManufacturerPartNumbersTableTemplate, "LOWER(Name), Name, ID", namedEntry, {}, NamedEntryFields()),
        Searched(PartAttributeGroupsTableTemplate, "LOWER(Name), Name, ID", namedEntry, {}, NamedEntryFields()),
        Searched(ProductAttributeGroupsTableTemplate, "LOWER(Name), Name, ID", namedEntry, {}, NamedEntryFields()),
        Searched(MachineAttributeGroupsTableTemplate, "LOWER(Name), Name, ID", namedEntry, {}, NamedEntryFields()),
        Searched(CustomersTableTemplate, "LOWER(Name), Name, ID", partner, {}, PartnerFields()),
        Searched(SuppliersTableTemplate, "LOWER(Name), Name, ID", partner, {}, PartnerFields()),
        // Only the build reads the legacy table, to move its rows.
        Plain(AttributesTableTemplate),
        Owned(PartAttributesTableTemplate, "LOWER(Name), Name, ID",
              {{QStringLiteral("parts")},
               QString(),
               QStringLiteral("PartID"),
               QStringLiteral("An attribute belongs to a part or a product (ownerTable: \"parts\" or \"products\").")},
              {Detachable("GroupID", "partAttributeGroups", CDBOnDelete::Detach, false, "VL_PartAttributeGroups")},
              AttributeFields("parts", "PartID")),
        Owned(ProductAttributesTableTemplate, "LOWER(Name), Name, ID",
              {{QStringLiteral("products")},
               QString(),
               QStringLiteral("ProductID"),
               QStringLiteral("An attribute belongs to a part or a product (ownerTable: \"parts\" or \"products\").")},
              {Detachable("GroupID", "productAttributeGroups", CDBOnDelete::Detach, false, "VL_ProductAttributeGroups")},
              AttributeFields("products", "ProductID")),
        Owned(AddressesTableTemplate, "LOWER(Label), LOWER(FacilityName), LOWER(City), LOWER(Line1), ID",
              {ofPartners.Tables, ofPartners.TableColumn, ofPartners.IdColumn,
               QStringLiteral("An address belongs to a manufacturer, a customer or a supplier (ownerTable: "
                              "\"manufacturers\", \"customers\" or \"suppliers\").")},
              {}, AddressFields()),
        Owned(ContactsTableTemplate, "LOWER(Name), Name, ID",
              {ofPartners.Tables, ofPartners.TableColumn, ofPartners.IdColumn,
               QStringLiteral("A contact belongs to a manufacturer, a customer or a supplier (ownerTable: "
                              "\"manufacturers\", \"customers\" or \"suppliers\").")},
              {}, ContactFields()),
        [] {
            CDBTableDescription images =
                Owned(ImagesTableTemplate, "DateAdded, ImageID",
                      {{QStringLiteral("parts"), QStringLiteral("products"), QStringLiteral("productVariants"),
                        TableKey::AssemblyTemplates},
                       QStringLiteral("OwnerTable"),
                       QStringLiteral("OwnerID"),
                       QStringLiteral(
                           "An image belongs to a part, a product, a variant of a product or an assembly template "
                           "(ownerTable \"parts\", \"products\", \"productVariants\" or \"assemblyTemplates\").")},
                      {}, ImageFields());
            // An assembly shows the picture of its template.
            images.IconOwners = {{QStringLiteral("parts")},
                                 {QStringLiteral("products")},
                                 {TableKey::AssemblyTemplates},
                                 {TableKey::Assemblies,
                                  QStringLiteral("VL_Assemblies"),
                                  {QStringLiteral("TemplateID"), TableKey::AssemblyTemplates}}};
            return images;
        }(),
        Owned(FilesTableTemplate, "LOWER(Name), Name, FileID",
              {{QStringLiteral("parts"), QStringLiteral("products"), QStringLiteral("customers"),
                QStringLiteral("manufacturers")},
               QStringLiteral("OwnerTable"),
               QStringLiteral("OwnerID"),
               QStringLiteral("A file belongs to a part, a product, a customer or a manufacturer (ownerTable "
                              "\"parts\", \"products\", \"customers\" or \"manufacturers\").")},
              {}, FileFields()),
        Owned(ProductPartsTableTemplate,
              "LOWER((SELECT P.Name FROM VL_Parts P WHERE P.PartID = VL_ProductParts.PartID)), LOWER(PartID), ID",
              OfProduct("A part list belongs to a product (ownerTable: \"products\")."),
              {Names("PartID", "parts", CDBOnDelete::Delete)}, ProductPartFields()),
        Owned(ProductComponentsTableTemplate,
              "LOWER((SELECT P.Name FROM VL_Products P WHERE P.ID = VL_ProductComponents.ComponentID)), "
              "LOWER(ComponentID), ID",
              OfProduct("A list of products belongs to a product (ownerTable: \"products\")."),
              {Names("ComponentID", "products", CDBOnDelete::Delete),
               // A variant goes only with its product, whose lines go by ComponentID.
               Names("VariantID", "productVariants", CDBOnDelete::Delete)},
              ComponentFields()),
        Owned(ProductSuppliersTableTemplate,
              "LOWER((SELECT S.Name FROM VL_Suppliers S WHERE S.ID = VL_ProductSuppliers.SupplierID)), "
              "LOWER(SupplierID), ID",
              OfProduct("A list of suppliers belongs to a product (ownerTable: \"products\")."),
              {Names("SupplierID", "suppliers", CDBOnDelete::Delete)}, ProductSupplierFields()),
        Owned(PartSuppliersTableTemplate,
              "LOWER(COALESCE((SELECT S.Name FROM VL_Suppliers S WHERE S.ID = VL_PartSuppliers.SupplierID), "
              "SupplierID)), COALESCE((SELECT S.Name FROM VL_Suppliers S WHERE S.ID = VL_PartSuppliers.SupplierID), "
              "SupplierID), ID",
              {{QStringLiteral("parts")},
               QString(),
               QStringLiteral("PartID"),
               QStringLiteral("A supplier of this kind belongs to a part.")},
              {Names("SupplierID", "suppliers", CDBOnDelete::Delete)}, PartSupplierFields()),
        Owned(ProductVariantsTableTemplate, "LOWER(Attributes), Attributes, ID",
              OfProduct("A variant belongs to a product (ownerTable: \"products\")."), {}, VariantFields()),
    };
}

// Stock: the lots of parts and products, their movements and reservations, and what was made.
QList<CDBTableDescription> StockDescriptions()
{
    return {
        // A lot is found by its part's name too, through the parts' own index: a copy of
        // the name here would go stale when the part is renamed. Its index keeps no order:
        // matches through the part's name come from the other index, so a page always sorts them.
        [] {
            CDBTableDescription lots =
                Searched(PartInventoryTableTemplate,
                         "LOWER(PartID), LOWER(Location1), LOWER(Location2), LOWER(Location3), LOWER(Location4), "
                         "DateAdded, InventoryID",
                         {QStringLiteral("InventoryID"), QStringLiteral("PartID"), QStringLiteral("Location1"),
                          QStringLiteral("Location2"), QStringLiteral("Location3"), QStringLiteral("Location4"),
                          QStringLiteral("Notes")},
                         {Names("PartID", "parts", CDBOnDelete::Delete)}, PartLotFields());
            lots.Related = {{QStringLiteral("(SELECT P.Name FROM VL_Parts P WHERE P.PartID = VL_PartInventory.PartID)"),
                             QStringLiteral("PartID"), QStringLiteral("VL_Parts"), QStringLiteral("Name")}};
            lots.IndexKeepsOrder = false;
            return lots;
        }(),
        Referring(WithFields(StockMovementsTableTemplate, MovementFields("partId", "PartID", false)),
                  {Names("PartID", "parts", CDBOnDelete::Delete)}),
        [] {
            CDBTableDescription reservations =
                Referring(WithFields(StockReservationsTableTemplate, ReservationFields()),
                          {Names("PartID", "parts", CDBOnDelete::Delete)});
            reservations.Owner = OwnedBy({TableKey::Assemblies, QStringLiteral("customerOrders")},
                                         "Parts are reserved for an assembly or a customer order.");
            return reservations;
        }(),
        Referring(WithFields(ProductInventoryTableTemplate, ProductLotFields()),
                  {Names("ProductID", "products", CDBOnDelete::Delete)}),
        Referring(WithFields(ProductStockMovementsTableTemplate, MovementFields("productId", "ProductID", true)),
                  {Names("ProductID", "products", CDBOnDelete::Delete)}),
        [] {
            CDBTableDescription reservations = Referring(Plain(ProductReservationsTableTemplate),
                                                         {Names("ProductID", "products", CDBOnDelete::Delete)});
            reservations.Owner =
                OwnedBy({QStringLiteral("customerOrders")}, "Products are reserved for a customer order.");
            return reservations;
        }(),
        Referring(Plain(ProductMakesTableTemplate), {Names("ProductID", "products", CDBOnDelete::Delete)}),
        // What a make took stays its record.
        Referring(Plain(ProductMakePartsTableTemplate), {Names("PartID", "parts", CDBOnDelete::Keep)}),
    };
}

// Accounts, settings and schema versions.
QList<CDBTableDescription> AccountDescriptions()
{
    return {
        Plain(SchemaVersionTableTemplate),
        Plain(UsersTableTemplate),
        Plain(UserGroupsTableTemplate),
        Plain(UsersToGroupsTableTemplate),
        Plain(UserGroupPermissionsTableTemplate),
        Plain(SettingsTableTemplate),
        Plain(AuditLogTableTemplate),
    };
}

// Production. Their own rules look up the records the columns name.
QList<CDBTableDescription> ProductionDescriptions()
{
    return {
        MakingPart(AssemblyTemplatesTableTemplate, "VL_AssemblyTemplates",
                   {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Description"),
                    QStringLiteral("PartID")},
                   // A template that makes a product beside its part stays when the product goes.
                   {Names("PartID", "parts", CDBOnDelete::Delete), Names("ProductID", "products", CDBOnDelete::Keep),
                    Names("VariantID", "productVariants", CDBOnDelete::Keep)},
                   AssemblyTemplateFields()),
        Owned(AssemblyTemplatePartsTableTemplate,
              "LOWER((SELECT P.Name FROM VL_Parts P WHERE P.PartID = VL_AssemblyTemplateParts.PartID)), "
              "LOWER(PartID), ID",
              OfTemplate("A list of parts to assemble belongs to an assembly template (ownerTable: "
                         "\"assemblyTemplates\")."),
              {Names("PartID", "parts", CDBOnDelete::Delete)}, TemplatePartFields()),
        // A template's list puts its main part first: the data access orders it with a join.
        Owned(AssemblyTemplateOutputsTableTemplate, "PartID, ID",
              OfTemplate("A made part belongs to an assembly template (ownerTable: \"assemblyTemplates\")."),
              {Names("PartID", "parts", CDBOnDelete::Delete)}, TemplateOutputFields()),
        // Listed by the data access with the parts' names joined.
        Owned(AssemblyTemplateSubstitutesTableTemplate, "PartID, SubstituteID, ID",
              OfTemplate("A substitute belongs to an assembly template (ownerTable: \"assemblyTemplates\")."),
              {Names("PartID", "parts", CDBOnDelete::Delete), Names("SubstituteID", "parts", CDBOnDelete::Delete)},
              TemplateSubstituteFields()),
        // What a built assembly made stays, whatever becomes of the part.
        Referring(Plain(AssemblyOutputsTableTemplate),
                  {Names("AssemblyID", TableKey::Assemblies.latin1(), CDBOnDelete::Delete),
                   Names("PartID", "parts", CDBOnDelete::Keep)}),
        MakingPart(AssembliesTableTemplate, "VL_Assemblies",
                   {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Status"), QStringLiteral("Notes")},
                   // Assemblies outlive their template; built ones outlive their part too.
                   {Names("TemplateID", TableKey::AssemblyTemplates.latin1(), CDBOnDelete::Keep),
                    Names("PartID", "parts", CDBOnDelete::DeleteOpen),
                    Names("JobID", TableKey::Jobs.latin1(), CDBOnDelete::Detach)},
                   AssemblyFields()),
        Referring(Plain(AssemblyPartsTableTemplate),
                  {Names("AssemblyID", TableKey::Assemblies.latin1(), CDBOnDelete::Delete),
                   Names("PartID", "parts", CDBOnDelete::DeleteOpen)}),
        Searched(JobsTableTemplate, "LOWER(Name), Name, ID",
                 {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Notes")}, {}, JobFields()),
        Searched(JobTemplatesTableTemplate, "LOWER(Name), Name, ID",
                 {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Notes")}, {}, JobFields()),
        // A job template's list goes by the names of its assembly templates: the data access
        // orders it with a join.
        Owned(
            JobTemplateLinesTableTemplate, "TemplateID, ID",
            {{QStringLiteral("jobTemplates")},
             QString(),
             QStringLiteral("JobTemplateID"),
             QStringLiteral("An assembly of a job template belongs to a job template (ownerTable: \"jobTemplates\").")},
            {Names("TemplateID", TableKey::AssemblyTemplates.latin1(), CDBOnDelete::Delete)}, JobTemplateLineFields()),
    };
}

// Machines, machine time, waste and the schedule.
QList<CDBTableDescription> MachineDescriptions()
{
    const QStringList namedEntry = {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Description")};
    // The owners of machine time and waste, in this order.
    const QStringList jobOwners = {TableKey::Assemblies, TableKey::Jobs};

    return {
        Searched(MachinesTableTemplate, "LOWER(Name), Name, ID",
                 {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Description"), QStringLiteral("Model"),
                  QStringLiteral("SerialNumber"), QStringLiteral("Location"), QStringLiteral("Status")},
                 {Names("ManufacturerID", "manufacturers", CDBOnDelete::Detach, true),
                  Names("GroupID", "machineGroups", CDBOnDelete::Detach, true)},
                 MachineFields()),
        Searched(MachineGroupsTableTemplate, "LOWER(Name), Name, ID", namedEntry, {}, NamedEntryFields()),
        // Read with the name of its group, in an order of the groups' names (by the type's own
        // statements); the group is the type's own rule to look up or make.
        Owned(MachineAttributesTableTemplate, "LOWER(Name), Name, ID",
              {{QStringLiteral("machines")},
               QString(),
               QStringLiteral("MachineID"),
               QStringLiteral("A machine attribute belongs to a machine (ownerTable: \"machines\").")},
              {Detachable("GroupID", "machineAttributeGroups", CDBOnDelete::Detach, false)}, MachineAttributeFields()),
        Owned(MachineGroupAttributesTableTemplate, "LOWER(Name), Name, ID",
              {{QStringLiteral("machineGroups")},
               QString(),
               QStringLiteral("GroupID"),
               QStringLiteral("A group attribute belongs to a machine group (ownerTable: \"machineGroups\").")},
              {}, MachineGroupAttributeFields()),
        // Written by the status change alone, read newest first.
        Referring(WithFields(MachineStatusHistoryTableTemplate,
                             {FieldText("id", "ID").PrimaryKey(), FieldText("machineId", "MachineID"),
                              FieldText("status", "Status"), FieldText("previousStatus", "PreviousStatus"),
                              FieldText("reason", "Reason"), FieldText("userName", "UserName"), DateAddedField()}),
                  {Names("MachineID", "machines", CDBOnDelete::Delete)}),
        // A machine's name (or its ID once it is gone) sorts an owner's list; a waste type's likewise.
        // New rows are put down for assemblies; those of jobs are earlier data. The owned-record
        // rules look the machine, waste type and material up, with more to say than a missing
        // record.
        Owned(JobMachinesTableTemplate,
              "LOWER(COALESCE((SELECT M.Name FROM VL_Machines M WHERE M.ID = VL_JobMachines.MachineID), "
              "MachineID)), DateAdded, ID",
              {jobOwners, QStringLiteral("OwnerTable"), QStringLiteral("OwnerID"),
               QStringLiteral("A machine is put down for an assembly or a job (ownerTable: \"assemblies\" or "
                              "\"jobs\").")},
              {Names("MachineID", "machines", CDBOnDelete::Delete)}, JobMachineFields()),
        Owned(JobWasteTableTemplate,
              "LOWER(COALESCE((SELECT T.Name FROM VL_WasteTypes T WHERE T.ID = VL_JobWaste.WasteTypeID), "
              "WasteTypeID)), DateAdded, ID",
              {jobOwners, QStringLiteral("OwnerTable"), QStringLiteral("OwnerID"),
               QStringLiteral("Waste is put down for an assembly or a job (ownerTable: \"assemblies\" or "
                              "\"jobs\").")},
              // What was taken for waste stays taken; the entry keeps no material.
              {Names("WasteTypeID", "wasteTypes", CDBOnDelete::Delete), Names("PartID", "parts", CDBOnDelete::Detach)},
              JobWasteFields()),
        // Grouped by machine model: types of any machine (no model) come first.
        Searched(WasteTypesTableTemplate, "LOWER(MachineModel), LOWER(Name), Name, ID",
                 {QStringLiteral("ID"), QStringLiteral("MachineModel"), QStringLiteral("MachineModels"),
                  QStringLiteral("Name"), QStringLiteral("Unit"), QStringLiteral("Description")},
                 {}, WasteTypeFields()),
        Owned(JobAttributesTableTemplate, "LOWER(Name), Name, ID",
              {{TableKey::Assemblies, TableKey::Jobs},
               QString(),
               QStringLiteral("AssemblyID"),
               QStringLiteral("An attribute filter belongs to an assembly (ownerTable: \"assemblies\").")},
              {}, JobAttributeFields()),
        Owned(MachineRequirementsTableTemplate, "LOWER(Name), Name, ID",
              {{QStringLiteral("parts"), TableKey::AssemblyTemplates},
               QStringLiteral("OwnerTable"),
               QStringLiteral("OwnerID"),
               QStringLiteral("A required machine attribute belongs to a part or an assembly template (ownerTable: "
                              "\"parts\" or \"assemblyTemplates\").")},
              {}, MachineRequirementFields()),
        Owned(TemplateMachinesTableTemplate, "LOWER(MachineModel), MachineModel, ID",
              {{TableKey::AssemblyTemplates},
               QString(),
               QStringLiteral("TemplateID"),
               QStringLiteral("A machine model is put down for an assembly template (ownerTable: "
                              "\"assemblyTemplates\").")},
              {}, TemplateMachineFields()),
        Owned(TemplateWasteTableTemplate, "DateAdded, ID",
              {{TableKey::AssemblyTemplates},
               QString(),
               QStringLiteral("TemplateID"),
               QStringLiteral("Expected waste is put down for an assembly template (ownerTable: "
                              "\"assemblyTemplates\").")},
              {Names("WasteTypeID", "wasteTypes", CDBOnDelete::Delete), Names("PartID", "parts", CDBOnDelete::Detach)},
              TemplateWasteFields()),
        // Read in start order by the schedule's own statements.
        [&jobOwners] {
            CDBTableDescription schedule =
                Referring(WithFields(ScheduleTableTemplate,
                                     {IdField(), FieldText("ownerTable", "OwnerTable"), FieldText("ownerId", "OwnerID"),
                                      FieldText("machineId", "MachineID"), FieldText("startsAt", "StartsAt"),
                                      FieldText("hours", "Hours"), FieldText("userName", "UserName"),
                                      DateAddedField()}),
                          {Names("MachineID", "machines", CDBOnDelete::Delete)});
            schedule.Owner = OwnedBy(jobOwners, "An assembly or a job is scheduled on a machine.");
            return schedule;
        }(),
    };
}

// Sales and purchasing.
QList<CDBTableDescription> SalesDescriptions()
{
    return {
        // Newest first. The search index keeps no order: the list's first term runs backwards.
        [] {
            CDBTableDescription orders =
                Searched(CustomerOrdersTableTemplate, "DateAdded DESC, LOWER(Name), ID",
                         {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Status"),
                          QStringLiteral("Notes")},
                         {Detachable("CustomerID", "customers", CDBOnDelete::Detach, false)}, CustomerOrderFields());
            orders.IndexKeepsOrder = false;
            return orders;
        }(),
        Owned(CustomerOrderLinesTableTemplate, "DateAdded, ID",
              {{QStringLiteral("customerOrders")},
               QString(),
               QStringLiteral("OrderID"),
               QStringLiteral("An order line belongs to a customer order (ownerTable: \"customerOrders\").")},
              // The lines of shipped orders stay, as the record of what was sold.
              {Names("ProductID", "products", CDBOnDelete::DeleteOpen),
               Names("VariantID", "productVariants", CDBOnDelete::DeleteOpen)},
              CustomerOrderLineFields()),
        // What was shipped and returned stays, naming the product; the rows go with their order.
        Referring(Plain(CustomerShipmentsTableTemplate), {Names("OrderID", "customerOrders", CDBOnDelete::Delete)}),
        Referring(Plain(CustomerShipmentLinesTableTemplate), {Names("OrderID", "customerOrders", CDBOnDelete::Delete),
                                                              Names("ProductID", "products", CDBOnDelete::Keep)}),
        Referring(Plain(CustomerReturnsTableTemplate), {Names("OrderID", "customerOrders", CDBOnDelete::Delete)}),
        Referring(Plain(CustomerReturnLinesTableTemplate), {Names("OrderID", "customerOrders", CDBOnDelete::Delete),
                                                            Names("ProductID", "products", CDBOnDelete::Keep)}),
        [] {
            CDBTableDescription orders =
                Searched(PurchaseOrdersTableTemplate, "DateAdded DESC, LOWER(Name), ID",
                         {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Status"),
                          QStringLiteral("Notes")},
                         {Detachable("SupplierID", "suppliers", CDBOnDelete::Detach, false)}, PurchaseOrderFields());
            orders.IndexKeepsOrder = false;
            return orders;
        }(),
        Owned(PurchaseOrderLinesTableTemplate, "DateAdded, ID",
              {{QStringLiteral("purchaseOrders")},
               QString(),
               QStringLiteral("OrderID"),
               QStringLiteral("An order line belongs to a purchase order (ownerTable: \"purchaseOrders\").")},
              // The lines of received and closed orders stay: their receipts name them.
              {Names("PartID", "parts", CDBOnDelete::DeleteOpen),
               Names("ProductID", "products", CDBOnDelete::DeleteOpen),
               Names("VariantID", "productVariants", CDBOnDelete::DeleteOpen)},
              PurchaseOrderLineFields()),
        Referring(Plain(PurchaseReceiptsTableTemplate), {Names("OrderID", "purchaseOrders", CDBOnDelete::Delete)}),
        Referring(Plain(PurchaseReceiptLinesTableTemplate), {Names("OrderID", "purchaseOrders", CDBOnDelete::Delete)}),
    };
}

// The fields whose limit is their column's width take it from the table's columns. A field so
// declared without a column of a width is a fault of the description: the program stops.
void TakeColumnWidths(CDBTableDescription &table)
{
    for (CDBFieldSpec &field : table.Fields) {
        if (field.Limit != ColumnWidth)
            continue;
        const CDatabaseTableColumn *column = table.Table.FindColumn(field.Column);
        if (!column || column->Size <= 0)
            qFatal("%s: the limit of the field %s is its column's width, but the column has none",
                   qPrintable(table.Name()), qPrintable(field.Column));
        field.Limit = column->Size;
    }
}

// Every table, searched ones in the order their search indexes are built.
QList<CDBTableDescription> MakeDescriptions()
{
    QList<CDBTableDescription> tables = CatalogueDescriptions() + StockDescriptions() + AccountDescriptions()
                                        + ProductionDescriptions() + MachineDescriptions() + SalesDescriptions();
    for (CDBTableDescription &table : tables)
        TakeColumnWidths(table);
    return tables;
}

} // namespace

QString CDBTableDescription::KeyColumn() const
{
    for (const CDatabaseTableColumn &column : Table.Columns) {
        if (column.KeyPosition == 0)
            return column.Name;
    }
    return QString();
}

QStringList CDBTableDescription::SearchedExpressions() const
{
    QStringList expressions = SearchColumns;
    for (const CDatabaseRelatedSearchColumn &related : Related)
        expressions.append(related.Expression);
    return expressions;
}

const CDBReference *CDBTableDescription::FindReference(const QString &column) const
{
    for (const CDBReference &reference : References) {
        if (reference.Column == column)
            return &reference;
    }
    return nullptr;
}

QString CDBTableDescription::DetachStatement(const QString &column) const
{
    const CDBReference *reference = FindReference(column);
    if (!reference || !reference->Detachable)
        qFatal("%s: the column %s lets go of nothing", qPrintable(Name()), qPrintable(column));
    return QStringLiteral("UPDATE %1 SET %2 = '' WHERE %2 = ?").arg(Name(), column);
}

QStringList CDBTableDescription::IconCollections() const
{
    QStringList collections;
    for (const CDBIconOwner &owner : IconOwners)
        collections.append(owner.Collection);
    return collections;
}

const CDBTableDescription *CDBTableUnion::TableOf(const QString &ownerTable) const
{
    for (const QString &table : Tables) {
        const CDBTableDescription &description = DescribedTable(table);
        if (description.Owner.Accepts(ownerTable))
            return &description;
    }
    return nullptr;
}

const QList<CDBTableDescription> &TableDescriptions()
{
    static const QList<CDBTableDescription> tables = MakeDescriptions();
    return tables;
}

const CDBTableDescription *FindTableDescription(const QString &table)
{
    for (const CDBTableDescription &description : TableDescriptions()) {
        if (description.Name() == table)
            return &description;
    }
    return nullptr;
}

const CDBTableDescription &DescribedTable(const QString &table)
{
    const CDBTableDescription *description = FindTableDescription(table);
    if (!description)
        qFatal("no description of table %s", qPrintable(table));
    return *description;
}

namespace {

// The union's owner, from its tables' descriptions.
CDBTableUnion Union(const char *name, const QStringList &tables)
{
    CDBTableUnion table{QString::fromLatin1(name), tables, {}};
    for (const QString &member : tables) {
        const CDBOwnerColumns &owner = DescribedTable(member).Owner;
        table.Owner.Tables += owner.Tables;
        if (table.Owner.IdColumn.isEmpty()) {
            table.Owner.IdColumn = owner.IdColumn;
            table.Owner.Refusal = owner.Refusal;
        }
    }
    return table;
}

} // namespace

const CDBTableUnion &DescribedUnion(const QString &name)
{
    // Attributes are found by their ID alone, in whichever table holds them.
    static const QList<CDBTableUnion> unions = {
        Union("attributes", {QStringLiteral("VL_PartAttributes"), QStringLiteral("VL_ProductAttributes")}),
    };
    for (const CDBTableUnion &table : unions) {
        if (table.Name == name)
            return table;
    }
    qFatal("no union of tables named %s", qPrintable(name));
    return unions.first();
}
