CREATE TABLE [VL_Vellart_Schema_Version]  ( [TableName] TEXT NOT NULL , [Version] INTEGER NOT NULL , [Description] TEXT NOT NULL , [DateApplied] TEXT NOT NULL  ); 
--
CREATE UNIQUE INDEX [VL_Vellart_Schema_Version_Key] ON [VL_Vellart_Schema_Version] ([TableName], [Version])
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_Categories]  ( [CategoryID] TEXT PRIMARY KEY NOT NULL , [CategoryName] TEXT NOT NULL , [CategoryValue] TEXT NOT NULL , [CategoryDescription] TEXT NOT NULL , [CategoryDateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_ManufacturerPartNumbers]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_Manufacturers]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [URL] TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_Parts]  ( [PartID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [PartNumber] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [CategoryID] TEXT NULL , [Unit] TEXT NULL , [WholeUnits] INTEGER NULL , [ManufacturerID] TEXT NULL , [AverageCost] TEXT NULL , [SplitLots] INTEGER NULL , [ReorderLevel] TEXT NULL , [SupplierID] TEXT NULL , [PackQuantity] TEXT NULL , [PackPrice] TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_Products]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [PartNumber] TEXT NOT NULL , [RetailPrice] TEXT NOT NULL , [VendorPrice] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [StockLevel] TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_Users]  ( [UserName] TEXT PRIMARY KEY NOT NULL , [DisplayName] TEXT NOT NULL , [PasswordHash] TEXT NOT NULL , [Disabled] INTEGER NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_UserGroups]  ( [GroupName] TEXT PRIMARY KEY NOT NULL , [Description] TEXT NOT NULL , [IsAdmin] INTEGER NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_UsersToGroups]  ( [UserName] TEXT NOT NULL , [GroupName] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE UNIQUE INDEX [VL_UsersToGroups_Key] ON [VL_UsersToGroups] ([UserName], [GroupName])
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_UserGroupPermissions]  ( [GroupName] TEXT NOT NULL , [TableName] TEXT NOT NULL , [CanRead] INTEGER NOT NULL , [CanAdd] INTEGER NOT NULL , [CanChange] INTEGER NOT NULL , [CanDelete] INTEGER NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE UNIQUE INDEX [VL_UserGroupPermissions_Key] ON [VL_UserGroupPermissions] ([GroupName], [TableName])
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_Images]  ( [ImageID] TEXT PRIMARY KEY NOT NULL , [OwnerTable] TEXT NOT NULL , [OwnerID] TEXT NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [MimeType] TEXT NOT NULL , [Width] INTEGER NOT NULL , [Height] INTEGER NOT NULL , [ByteCount] INTEGER NOT NULL , [Thumbnail] BLOB NOT NULL , [Data] BLOB NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_Files]  ( [FileID] TEXT PRIMARY KEY NOT NULL , [OwnerTable] TEXT NOT NULL , [OwnerID] TEXT NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [MimeType] TEXT NOT NULL , [ByteCount] INTEGER NOT NULL , [UserName] TEXT NOT NULL , [Data] BLOB NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_StockMovements]  ( [ID] TEXT PRIMARY KEY NOT NULL , [PartID] TEXT NOT NULL , [InventoryID] TEXT NOT NULL , [Kind] TEXT NOT NULL , [QuantityChange] TEXT NOT NULL , [QuantityBefore] TEXT NOT NULL , [QuantityAfter] TEXT NOT NULL , [UnitCost] TEXT NOT NULL , [Location] TEXT NOT NULL , [UserName] TEXT NOT NULL , [Note] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_ProductComponents]  ( [ID] TEXT PRIMARY KEY NOT NULL , [ProductID] TEXT NOT NULL , [ComponentID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [VariantID] TEXT NULL , [Variant] TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_ProductSuppliers]  ( [ID] TEXT PRIMARY KEY NOT NULL , [ProductID] TEXT NOT NULL , [SupplierID] TEXT NOT NULL , [SupplierPartNumber] TEXT NOT NULL , [Price] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_PartSuppliers]  ( [ID] TEXT PRIMARY KEY NOT NULL , [PartID] TEXT NOT NULL , [SupplierID] TEXT NOT NULL , [SupplierPartNumber] TEXT NOT NULL , [PackQuantity] TEXT NOT NULL , [PackPrice] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT P.PartID, P.SupplierID FROM VL_Parts P WHERE P.SupplierID IS NOT NULL AND P.SupplierID <> '' AND NOT EXISTS (SELECT 1 FROM VL_PartSuppliers L WHERE L.PartID = P.PartID AND L.SupplierID = P.SupplierID)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_ProductParts]  ( [ID] TEXT PRIMARY KEY NOT NULL , [ProductID] TEXT NOT NULL , [PartID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_AssemblyTemplateSubstitutes]  ( [ID] TEXT PRIMARY KEY NOT NULL , [TemplateID] TEXT NOT NULL , [PartID] TEXT NOT NULL , [SubstituteID] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_AssemblyTemplates]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [PartID] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [ProductID] TEXT NULL , [VariantID] TEXT NULL , [Variant] TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_AssemblyTemplateParts]  ( [ID] TEXT PRIMARY KEY NOT NULL , [TemplateID] TEXT NOT NULL , [PartID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_Assemblies]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [TemplateID] TEXT NOT NULL , [PartID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [Status] TEXT NOT NULL , [TotalCost] TEXT NOT NULL , [BuiltLotID] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [DateBuilt] TEXT NOT NULL , [JobID] TEXT NULL , [BuiltProductLotID] TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_Jobs]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_AssemblyParts]  ( [ID] TEXT PRIMARY KEY NOT NULL , [AssemblyID] TEXT NOT NULL , [PartID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [Cost] TEXT NOT NULL , [SubstitutesFor] TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_StockReservations]  ( [ID] TEXT PRIMARY KEY NOT NULL , [InventoryID] TEXT NOT NULL , [PartID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [OwnerTable] TEXT NOT NULL , [OwnerID] TEXT NOT NULL , [Reason] TEXT NOT NULL , [UserName] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_AssemblyTemplateOutputs]  ( [ID] TEXT PRIMARY KEY NOT NULL , [TemplateID] TEXT NOT NULL , [PartID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [Material] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_AssemblyOutputs]  ( [ID] TEXT PRIMARY KEY NOT NULL , [AssemblyID] TEXT NOT NULL , [PartID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [Material] TEXT NOT NULL , [LotID] TEXT NOT NULL , [ProductLotID] TEXT NOT NULL , [UnitCost] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT ID, PartID FROM VL_AssemblyTemplates WHERE ID NOT IN (SELECT TemplateID FROM VL_AssemblyTemplateOutputs)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_JobTemplates]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_JobTemplateLines]  ( [ID] TEXT PRIMARY KEY NOT NULL , [JobTemplateID] TEXT NOT NULL , [TemplateID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [AssemblyCount] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_MachineGroups]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_MachineGroupAttributes]  ( [ID] TEXT PRIMARY KEY NOT NULL , [GroupID] TEXT NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_Machines]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [ManufacturerID] TEXT NOT NULL , [Model] TEXT NOT NULL , [SerialNumber] TEXT NOT NULL , [Location] TEXT NOT NULL , [GroupID] TEXT NOT NULL , [Status] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [HourlyRate] TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_MachineAttributes]  ( [ID] TEXT PRIMARY KEY NOT NULL , [MachineID] TEXT NOT NULL , [Name] TEXT NOT NULL , [Value] TEXT NOT NULL , [Description] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [GroupID] TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT [GroupID] FROM [VL_MachineAttributes] WHERE 1 = 0
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_MachineAttributeGroups]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_MachineStatusHistory]  ( [ID] TEXT PRIMARY KEY NOT NULL , [MachineID] TEXT NOT NULL , [Status] TEXT NOT NULL , [PreviousStatus] TEXT NOT NULL , [Reason] TEXT NOT NULL , [UserName] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_AuditLog]  ( [ID] TEXT PRIMARY KEY NOT NULL , [UserName] TEXT NOT NULL , [Address] TEXT NOT NULL , [Action] TEXT NOT NULL , [Subject] TEXT NOT NULL , [Details] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_ProductVariants]  ( [ID] TEXT PRIMARY KEY NOT NULL , [ProductID] TEXT NOT NULL , [Attributes] TEXT NOT NULL , [VariantKey] TEXT NOT NULL , [PartNumber] TEXT NOT NULL , [RetailPrice] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [StockLevel] TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_ProductInventory]  ( [ID] TEXT PRIMARY KEY NOT NULL , [ProductID] TEXT NOT NULL , [Location1] TEXT NULL , [Location2] TEXT NULL , [Location3] TEXT NULL , [Location4] TEXT NULL , [Quantity] INTEGER NOT NULL , [Reserved] INTEGER NOT NULL , [UnitCost] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [VariantID] TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_ProductStockMovements]  ( [ID] TEXT PRIMARY KEY NOT NULL , [ProductID] TEXT NOT NULL , [InventoryID] TEXT NOT NULL , [Kind] TEXT NOT NULL , [QuantityChange] TEXT NOT NULL , [QuantityBefore] INTEGER NOT NULL , [QuantityAfter] INTEGER NOT NULL , [UnitCost] TEXT NOT NULL , [Location] TEXT NOT NULL , [UserName] TEXT NOT NULL , [Note] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_ProductReservations]  ( [ID] TEXT PRIMARY KEY NOT NULL , [InventoryID] TEXT NOT NULL , [ProductID] TEXT NOT NULL , [Quantity] INTEGER NOT NULL , [OwnerTable] TEXT NOT NULL , [OwnerID] TEXT NOT NULL , [Reason] TEXT NOT NULL , [UserName] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_ProductMakes]  ( [ID] TEXT PRIMARY KEY NOT NULL , [ProductID] TEXT NOT NULL , [Pieces] INTEGER NOT NULL , [TakenApart] INTEGER NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_ProductMakeParts]  ( [ID] TEXT PRIMARY KEY NOT NULL , [LotID] TEXT NOT NULL , [Position] INTEGER NOT NULL , [PartID] TEXT NOT NULL , [PartLotID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [Returned] TEXT NOT NULL , [UnitCost] TEXT NOT NULL , [Location1] TEXT NULL , [Location2] TEXT NULL , [Location3] TEXT NULL , [Location4] TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_Schedule]  ( [ID] TEXT PRIMARY KEY NOT NULL , [OwnerTable] TEXT NOT NULL , [OwnerID] TEXT NOT NULL , [MachineID] TEXT NOT NULL , [StartsAt] TEXT NOT NULL , [Hours] TEXT NOT NULL , [UserName] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_JobAttributes]  ( [ID] TEXT PRIMARY KEY NOT NULL , [AssemblyID] TEXT NOT NULL , [Kind] TEXT NOT NULL , [Name] TEXT NOT NULL , [Value] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_MachineRequirements]  ( [ID] TEXT PRIMARY KEY NOT NULL , [OwnerTable] TEXT NOT NULL , [OwnerID] TEXT NOT NULL , [Name] TEXT NOT NULL , [Value] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_TemplateMachines]  ( [ID] TEXT PRIMARY KEY NOT NULL , [TemplateID] TEXT NOT NULL , [MachineModel] TEXT NOT NULL , [SetupHours] TEXT NOT NULL , [RunHours] TEXT NOT NULL , [TeardownHours] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_TemplateWaste]  ( [ID] TEXT PRIMARY KEY NOT NULL , [TemplateID] TEXT NOT NULL , [WasteTypeID] TEXT NOT NULL , [PartID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_WasteTypes]  ( [ID] TEXT PRIMARY KEY NOT NULL , [MachineModel] TEXT NOT NULL , [Name] TEXT NOT NULL , [Unit] TEXT NOT NULL , [Description] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [MachineModels] TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_JobMachines]  ( [ID] TEXT PRIMARY KEY NOT NULL , [OwnerTable] TEXT NOT NULL , [OwnerID] TEXT NOT NULL , [MachineID] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [SetupHours] TEXT NULL , [RunHours] TEXT NULL , [TeardownHours] TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_JobWaste]  ( [ID] TEXT PRIMARY KEY NOT NULL , [OwnerTable] TEXT NOT NULL , [OwnerID] TEXT NOT NULL , [WasteTypeID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [PartID] TEXT NULL , [Cost] TEXT NULL , [Taken] TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_Customers]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [Phone] TEXT NOT NULL , [Email] TEXT NOT NULL , [URL] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_Suppliers]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [Phone] TEXT NOT NULL , [Email] TEXT NOT NULL , [URL] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_CustomerOrders]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [CustomerID] TEXT NOT NULL , [Status] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateShipped] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_CustomerOrderLines]  ( [ID] TEXT PRIMARY KEY NOT NULL , [OrderID] TEXT NOT NULL , [ProductID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [UnitPrice] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [Shipped] TEXT NULL , [VariantID] TEXT NULL , [Variant] TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_CustomerShipments]  ( [ID] TEXT PRIMARY KEY NOT NULL , [OrderID] TEXT NOT NULL , [Number] TEXT NOT NULL , [UserName] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_CustomerShipmentLines]  ( [ID] TEXT PRIMARY KEY NOT NULL , [ShipmentID] TEXT NOT NULL , [OrderID] TEXT NOT NULL , [ProductID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [UnitPrice] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [Variant] TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_CustomerReturns]  ( [ID] TEXT PRIMARY KEY NOT NULL , [OrderID] TEXT NOT NULL , [ShipmentID] TEXT NOT NULL , [Number] TEXT NOT NULL , [Reason] TEXT NOT NULL , [UserName] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_CustomerReturnLines]  ( [ID] TEXT PRIMARY KEY NOT NULL , [ReturnID] TEXT NOT NULL , [OrderID] TEXT NOT NULL , [ShipmentLineID] TEXT NOT NULL , [ProductID] TEXT NOT NULL , [Variant] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [UnitPrice] TEXT NOT NULL , [Restocked] TEXT NOT NULL , [LotID] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_PurchaseReceipts]  ( [ID] TEXT PRIMARY KEY NOT NULL , [OrderID] TEXT NOT NULL , [UserName] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [UndoneBy] TEXT NULL , [DateUndone] TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_PurchaseReceiptLines]  ( [ID] TEXT PRIMARY KEY NOT NULL , [ReceiptID] TEXT NOT NULL , [OrderID] TEXT NOT NULL , [LineID] TEXT NOT NULL , [LotID] TEXT NOT NULL , [Kind] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_PurchaseOrders]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [SupplierID] TEXT NOT NULL , [Status] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateOrdered] TEXT NOT NULL , [DateReceived] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_PurchaseOrderLines]  ( [ID] TEXT PRIMARY KEY NOT NULL , [OrderID] TEXT NOT NULL , [PartID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [UnitCost] TEXT NOT NULL , [Received] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [ProductID] TEXT NULL , [VariantID] TEXT NULL , [Variant] TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT [ProductID] FROM [VL_PurchaseOrderLines] WHERE 1 = 0
--
SELECT [VariantID] FROM [VL_PurchaseOrderLines] WHERE 1 = 0
--
SELECT [Variant] FROM [VL_PurchaseOrderLines] WHERE 1 = 0
--
INSERT INTO VL_Suppliers (ID, Name, Description, Phone, Email, URL, DateAdded) SELECT M.ID, M.Name, M.Description, '', '', COALESCE(M.URL, ''), M.DateAdded FROM VL_Manufacturers M WHERE M.ID IN (SELECT SupplierID FROM VL_PurchaseOrders) AND M.ID NOT IN (SELECT ID FROM VL_Suppliers)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_Addresses]  ( [ID] TEXT PRIMARY KEY NOT NULL , [OwnerTable] TEXT NOT NULL , [OwnerID] TEXT NOT NULL , [Label] TEXT NOT NULL , [Line1] TEXT NOT NULL , [Line2] TEXT NOT NULL , [City] TEXT NOT NULL , [Region] TEXT NOT NULL , [PostalCode] TEXT NOT NULL , [Country] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [FacilityName] TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_Contacts]  ( [ID] TEXT PRIMARY KEY NOT NULL , [OwnerTable] TEXT NOT NULL , [OwnerID] TEXT NOT NULL , [Name] TEXT NOT NULL , [Title] TEXT NOT NULL , [Email] TEXT NOT NULL , [Phone] TEXT NOT NULL , [Mobile] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [Role] TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_PartInventory]  ( [InventoryID] TEXT PRIMARY KEY NOT NULL , [PartID] TEXT NOT NULL , [Location1] TEXT NULL , [Location2] TEXT NULL , [Location3] TEXT NULL , [Location4] TEXT NULL , [Quantity] TEXT NOT NULL , [Reserved] TEXT NULL , [UnitCost] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_Settings]  ( [Name] TEXT PRIMARY KEY NOT NULL , [Value] TEXT NOT NULL , [DateChanged] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_PartAttributeGroups]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_PartAttributes]  ( [ID] TEXT PRIMARY KEY NOT NULL , [PartID] TEXT NOT NULL , [GroupID] TEXT NOT NULL , [Name] TEXT NOT NULL , [Value] TEXT NOT NULL , [Description] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_ProductAttributeGroups]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
CREATE TABLE [VL_ProductAttributes]  ( [ID] TEXT PRIMARY KEY NOT NULL , [ProductID] TEXT NOT NULL , [GroupID] TEXT NOT NULL , [Name] TEXT NOT NULL , [Value] TEXT NOT NULL , [Description] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version ([TableName], [Version], [Description], [DateApplied]) VALUES (?, ?, ?, ?)
--
SELECT COUNT(*) FROM VL_JobMachines WHERE OwnerTable = ?
--
SELECT COUNT(*) FROM VL_JobMachines WHERE OwnerTable = ?
--
SELECT COUNT(*) FROM VL_JobWaste WHERE OwnerTable = ?
--
SELECT COUNT(*) FROM VL_JobWaste WHERE OwnerTable = ?
--
SELECT COUNT(*) FROM VL_Schedule WHERE OwnerTable = ?
--
SELECT COUNT(*) FROM VL_Schedule WHERE OwnerTable = ?
--
SELECT COUNT(*) FROM VL_UserGroupPermissions WHERE TableName = ?
--
SELECT COUNT(*) FROM VL_UserGroupPermissions WHERE TableName = ?
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
DROP TRIGGER IF EXISTS VL_Parts_Search_Insert
--
DROP TRIGGER IF EXISTS VL_Parts_Search_Update
--
DROP TRIGGER IF EXISTS VL_Parts_Search_Delete
--
DROP TRIGGER IF EXISTS VL_Parts_Search_Spread
--
DROP TABLE IF EXISTS VL_Parts_Search
--
DROP TABLE IF EXISTS VL_Parts_SearchText
--
DROP TABLE IF EXISTS VL_Parts_SearchOrder
--
CREATE TABLE VL_Parts_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, PartID TEXT, Name TEXT, Description TEXT, PartNumber TEXT, Sort1, Sort2, Sort3, UNIQUE (Sort1, Sort2, Sort3, RowKey))
--
CREATE TABLE VL_Parts_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_Parts_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_Parts_Search USING fts5(RowKey UNINDEXED, PartID, Name, Description, PartNumber, content='VL_Parts_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TRIGGER VL_Parts_Search_Insert AFTER INSERT ON VL_Parts BEGIN UPDATE VL_Parts_SearchOrder SET Version = random(); INSERT INTO VL_Parts_Search (VL_Parts_Search, rowid, RowKey, PartID, Name, Description, PartNumber) SELECT 'delete', RowID, RowKey, PartID, Name, Description, PartNumber FROM VL_Parts_SearchText WHERE RowKey = new.PartID; DELETE FROM VL_Parts_SearchText WHERE RowKey = new.PartID; UPDATE VL_Parts_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Parts_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, PartID AS Sort3, CAST(PartID AS TEXT) AS RowKey FROM VL_Parts WHERE PartID = new.PartID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Parts_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, PartID AS Sort3, CAST(PartID AS TEXT) AS RowKey FROM VL_Parts WHERE PartID = new.PartID) AS V); UPDATE VL_Parts_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Parts_SearchText)) + 1); INSERT INTO VL_Parts_SearchText (RowID, RowKey, PartID, Name, Description, PartNumber, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Parts_SearchOrder), PartID, VL_CaseFold(PartID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(PartNumber), LOWER(Name), Name, PartID FROM VL_Parts WHERE PartID = new.PartID; UPDATE VL_Parts_SearchOrder SET SpreadKey = new.PartID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Parts_Search (rowid, RowKey, PartID, Name, Description, PartNumber) SELECT RowID, RowKey, PartID, Name, Description, PartNumber FROM VL_Parts_SearchText WHERE RowKey = new.PartID; END
--
CREATE TRIGGER VL_Parts_Search_Update AFTER UPDATE ON VL_Parts BEGIN UPDATE VL_Parts_SearchOrder SET Version = random(); INSERT INTO VL_Parts_Search (VL_Parts_Search, rowid, RowKey, PartID, Name, Description, PartNumber) SELECT 'delete', RowID, RowKey, PartID, Name, Description, PartNumber FROM VL_Parts_SearchText WHERE RowKey = old.PartID; DELETE FROM VL_Parts_SearchText WHERE RowKey = old.PartID; INSERT INTO VL_Parts_Search (VL_Parts_Search, rowid, RowKey, PartID, Name, Description, PartNumber) SELECT 'delete', RowID, RowKey, PartID, Name, Description, PartNumber FROM VL_Parts_SearchText WHERE RowKey = new.PartID; DELETE FROM VL_Parts_SearchText WHERE RowKey = new.PartID; UPDATE VL_Parts_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Parts_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, PartID AS Sort3, CAST(PartID AS TEXT) AS RowKey FROM VL_Parts WHERE PartID = new.PartID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Parts_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, PartID AS Sort3, CAST(PartID AS TEXT) AS RowKey FROM VL_Parts WHERE PartID = new.PartID) AS V); UPDATE VL_Parts_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Parts_SearchText)) + 1); INSERT INTO VL_Parts_SearchText (RowID, RowKey, PartID, Name, Description, PartNumber, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Parts_SearchOrder), PartID, VL_CaseFold(PartID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(PartNumber), LOWER(Name), Name, PartID FROM VL_Parts WHERE PartID = new.PartID; UPDATE VL_Parts_SearchOrder SET SpreadKey = new.PartID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Parts_Search (rowid, RowKey, PartID, Name, Description, PartNumber) SELECT RowID, RowKey, PartID, Name, Description, PartNumber FROM VL_Parts_SearchText WHERE RowKey = new.PartID; END
--
CREATE TRIGGER VL_Parts_Search_Delete AFTER DELETE ON VL_Parts BEGIN UPDATE VL_Parts_SearchOrder SET Version = random(); INSERT INTO VL_Parts_Search (VL_Parts_Search, rowid, RowKey, PartID, Name, Description, PartNumber) SELECT 'delete', RowID, RowKey, PartID, Name, Description, PartNumber FROM VL_Parts_SearchText WHERE RowKey = old.PartID; DELETE FROM VL_Parts_SearchText WHERE RowKey = old.PartID; END
--
INSERT INTO VL_Parts_SearchText (RowID, RowKey, PartID, Name, Description, PartNumber, Sort1, Sort2, Sort3) SELECT ROW_NUMBER() OVER (ORDER BY LOWER(Name), Name, PartID, PartID) * (4611686018427387903 / ((SELECT COUNT(*) FROM VL_Parts) + 1)) - 2305843009213693952, PartID, VL_CaseFold(PartID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(PartNumber), LOWER(Name), Name, PartID FROM VL_Parts
--
INSERT INTO VL_Parts_Search (VL_Parts_Search) VALUES ('rebuild')
--
CREATE TRIGGER VL_Parts_Search_Spread AFTER UPDATE OF SpreadKey ON VL_Parts_SearchOrder WHEN new.SpreadKey IS NOT NULL BEGIN UPDATE VL_Parts_SearchOrder SET InOrder = CASE WHEN (COALESCE((SELECT X.RowID FROM VL_Parts_SearchText X, VL_Parts_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_Parts_SearchText X, VL_Parts_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / ((SELECT COUNT(*) FROM VL_Parts_SearchText WHERE RowID > COALESCE((SELECT X.RowID FROM VL_Parts_SearchText X, VL_Parts_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Parts_SearchText X, VL_Parts_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952)) + 2) >= 2 THEN 2 ELSE 0 END; INSERT INTO VL_Parts_Search (VL_Parts_Search, rowid, RowKey, PartID, Name, Description, PartNumber) SELECT 'delete', RowID, RowKey, PartID, Name, Description, PartNumber FROM VL_Parts_SearchText WHERE (SELECT InOrder FROM VL_Parts_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_Parts_SearchText X, VL_Parts_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Parts_SearchText X, VL_Parts_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_Parts_SearchText SET RowID = RowID - 4611686018427387904 WHERE (SELECT InOrder FROM VL_Parts_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_Parts_SearchText X, VL_Parts_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Parts_SearchText X, VL_Parts_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_Parts_SearchText SET RowID = Spread.NewID FROM (SELECT RowKey AS SpreadKey, COALESCE((SELECT X.RowID FROM VL_Parts_SearchText X, VL_Parts_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) + ROW_NUMBER() OVER (ORDER BY S.Sort1, S.Sort2, S.Sort3, S.RowKey) * ((COALESCE((SELECT X.RowID FROM VL_Parts_SearchText X, VL_Parts_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_Parts_SearchText X, VL_Parts_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / (COUNT(*) OVER () + 1)) AS NewID FROM VL_Parts_SearchText S WHERE (SELECT InOrder FROM VL_Parts_SearchOrder) = 2 AND (S.RowID < -2305843009213693952 OR S.RowKey = new.SpreadKey)) AS Spread WHERE VL_Parts_SearchText.RowKey = Spread.SpreadKey; INSERT INTO VL_Parts_Search (rowid, RowKey, PartID, Name, Description, PartNumber) SELECT RowID, RowKey, PartID, Name, Description, PartNumber FROM VL_Parts_SearchText WHERE (SELECT InOrder FROM VL_Parts_SearchOrder) = 2 AND RowKey <> new.SpreadKey AND RowID > COALESCE((SELECT X.RowID FROM VL_Parts_SearchText X, VL_Parts_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Parts_SearchText X, VL_Parts_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_Parts_SearchOrder SET InOrder = CASE InOrder WHEN 2 THEN 1 ELSE InOrder END, SpreadKey = NULL; END
--
SELECT COUNT(*) FROM VL_Parts
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
DROP TRIGGER IF EXISTS VL_Products_Search_Insert
--
DROP TRIGGER IF EXISTS VL_Products_Search_Update
--
DROP TRIGGER IF EXISTS VL_Products_Search_Delete
--
DROP TRIGGER IF EXISTS VL_Products_Search_Spread
--
DROP TABLE IF EXISTS VL_Products_Search
--
DROP TABLE IF EXISTS VL_Products_SearchText
--
DROP TABLE IF EXISTS VL_Products_SearchOrder
--
CREATE TABLE VL_Products_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, Name TEXT, Description TEXT, PartNumber TEXT, Sort1, Sort2, Sort3, UNIQUE (Sort1, Sort2, Sort3, RowKey))
--
CREATE TABLE VL_Products_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_Products_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_Products_Search USING fts5(RowKey UNINDEXED, ID, Name, Description, PartNumber, content='VL_Products_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TRIGGER VL_Products_Search_Insert AFTER INSERT ON VL_Products BEGIN UPDATE VL_Products_SearchOrder SET Version = random(); INSERT INTO VL_Products_Search (VL_Products_Search, rowid, RowKey, ID, Name, Description, PartNumber) SELECT 'delete', RowID, RowKey, ID, Name, Description, PartNumber FROM VL_Products_SearchText WHERE RowKey = new.ID; DELETE FROM VL_Products_SearchText WHERE RowKey = new.ID; UPDATE VL_Products_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Products_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Products WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Products_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Products WHERE ID = new.ID) AS V); UPDATE VL_Products_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Products_SearchText)) + 1); INSERT INTO VL_Products_SearchText (RowID, RowKey, ID, Name, Description, PartNumber, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Products_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(PartNumber), LOWER(Name), Name, ID FROM VL_Products WHERE ID = new.ID; UPDATE VL_Products_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Products_Search (rowid, RowKey, ID, Name, Description, PartNumber) SELECT RowID, RowKey, ID, Name, Description, PartNumber FROM VL_Products_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_Products_Search_Update AFTER UPDATE ON VL_Products BEGIN UPDATE VL_Products_SearchOrder SET Version = random(); INSERT INTO VL_Products_Search (VL_Products_Search, rowid, RowKey, ID, Name, Description, PartNumber) SELECT 'delete', RowID, RowKey, ID, Name, Description, PartNumber FROM VL_Products_SearchText WHERE RowKey = old.ID; DELETE FROM VL_Products_SearchText WHERE RowKey = old.ID; INSERT INTO VL_Products_Search (VL_Products_Search, rowid, RowKey, ID, Name, Description, PartNumber) SELECT 'delete', RowID, RowKey, ID, Name, Description, PartNumber FROM VL_Products_SearchText WHERE RowKey = new.ID; DELETE FROM VL_Products_SearchText WHERE RowKey = new.ID; UPDATE VL_Products_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Products_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Products WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Products_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Products WHERE ID = new.ID) AS V); UPDATE VL_Products_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Products_SearchText)) + 1); INSERT INTO VL_Products_SearchText (RowID, RowKey, ID, Name, Description, PartNumber, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Products_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(PartNumber), LOWER(Name), Name, ID FROM VL_Products WHERE ID = new.ID; UPDATE VL_Products_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Products_Search (rowid, RowKey, ID, Name, Description, PartNumber) SELECT RowID, RowKey, ID, Name, Description, PartNumber FROM VL_Products_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_Products_Search_Delete AFTER DELETE ON VL_Products BEGIN UPDATE VL_Products_SearchOrder SET Version = random(); INSERT INTO VL_Products_Search (VL_Products_Search, rowid, RowKey, ID, Name, Description, PartNumber) SELECT 'delete', RowID, RowKey, ID, Name, Description, PartNumber FROM VL_Products_SearchText WHERE RowKey = old.ID; DELETE FROM VL_Products_SearchText WHERE RowKey = old.ID; END
--
INSERT INTO VL_Products_SearchText (RowID, RowKey, ID, Name, Description, PartNumber, Sort1, Sort2, Sort3) SELECT ROW_NUMBER() OVER (ORDER BY LOWER(Name), Name, ID, ID) * (4611686018427387903 / ((SELECT COUNT(*) FROM VL_Products) + 1)) - 2305843009213693952, ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(PartNumber), LOWER(Name), Name, ID FROM VL_Products
--
INSERT INTO VL_Products_Search (VL_Products_Search) VALUES ('rebuild')
--
CREATE TRIGGER VL_Products_Search_Spread AFTER UPDATE OF SpreadKey ON VL_Products_SearchOrder WHEN new.SpreadKey IS NOT NULL BEGIN UPDATE VL_Products_SearchOrder SET InOrder = CASE WHEN (COALESCE((SELECT X.RowID FROM VL_Products_SearchText X, VL_Products_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_Products_SearchText X, VL_Products_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / ((SELECT COUNT(*) FROM VL_Products_SearchText WHERE RowID > COALESCE((SELECT X.RowID FROM VL_Products_SearchText X, VL_Products_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Products_SearchText X, VL_Products_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952)) + 2) >= 2 THEN 2 ELSE 0 END; INSERT INTO VL_Products_Search (VL_Products_Search, rowid, RowKey, ID, Name, Description, PartNumber) SELECT 'delete', RowID, RowKey, ID, Name, Description, PartNumber FROM VL_Products_SearchText WHERE (SELECT InOrder FROM VL_Products_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_Products_SearchText X, VL_Products_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Products_SearchText X, VL_Products_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_Products_SearchText SET RowID = RowID - 4611686018427387904 WHERE (SELECT InOrder FROM VL_Products_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_Products_SearchText X, VL_Products_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Products_SearchText X, VL_Products_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_Products_SearchText SET RowID = Spread.NewID FROM (SELECT RowKey AS SpreadKey, COALESCE((SELECT X.RowID FROM VL_Products_SearchText X, VL_Products_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) + ROW_NUMBER() OVER (ORDER BY S.Sort1, S.Sort2, S.Sort3, S.RowKey) * ((COALESCE((SELECT X.RowID FROM VL_Products_SearchText X, VL_Products_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_Products_SearchText X, VL_Products_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / (COUNT(*) OVER () + 1)) AS NewID FROM VL_Products_SearchText S WHERE (SELECT InOrder FROM VL_Products_SearchOrder) = 2 AND (S.RowID < -2305843009213693952 OR S.RowKey = new.SpreadKey)) AS Spread WHERE VL_Products_SearchText.RowKey = Spread.SpreadKey; INSERT INTO VL_Products_Search (rowid, RowKey, ID, Name, Description, PartNumber) SELECT RowID, RowKey, ID, Name, Description, PartNumber FROM VL_Products_SearchText WHERE (SELECT InOrder FROM VL_Products_SearchOrder) = 2 AND RowKey <> new.SpreadKey AND RowID > COALESCE((SELECT X.RowID FROM VL_Products_SearchText X, VL_Products_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Products_SearchText X, VL_Products_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_Products_SearchOrder SET InOrder = CASE InOrder WHEN 2 THEN 1 ELSE InOrder END, SpreadKey = NULL; END
--
SELECT COUNT(*) FROM VL_Products
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
DROP TRIGGER IF EXISTS VL_Categories_Search_Insert
--
DROP TRIGGER IF EXISTS VL_Categories_Search_Update
--
DROP TRIGGER IF EXISTS VL_Categories_Search_Delete
--
DROP TRIGGER IF EXISTS VL_Categories_Search_Spread
--
DROP TABLE IF EXISTS VL_Categories_Search
--
DROP TABLE IF EXISTS VL_Categories_SearchText
--
DROP TABLE IF EXISTS VL_Categories_SearchOrder
--
CREATE TABLE VL_Categories_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, CategoryID TEXT, CategoryName TEXT, CategoryDescription TEXT, Sort1, Sort2, Sort3, UNIQUE (Sort1, Sort2, Sort3, RowKey))
--
CREATE TABLE VL_Categories_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_Categories_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_Categories_Search USING fts5(RowKey UNINDEXED, CategoryID, CategoryName, CategoryDescription, content='VL_Categories_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TRIGGER VL_Categories_Search_Insert AFTER INSERT ON VL_Categories BEGIN UPDATE VL_Categories_SearchOrder SET Version = random(); INSERT INTO VL_Categories_Search (VL_Categories_Search, rowid, RowKey, CategoryID, CategoryName, CategoryDescription) SELECT 'delete', RowID, RowKey, CategoryID, CategoryName, CategoryDescription FROM VL_Categories_SearchText WHERE RowKey = new.CategoryID; DELETE FROM VL_Categories_SearchText WHERE RowKey = new.CategoryID; UPDATE VL_Categories_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Categories_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(CategoryName) AS Sort1, CategoryName AS Sort2, CategoryID AS Sort3, CAST(CategoryID AS TEXT) AS RowKey FROM VL_Categories WHERE CategoryID = new.CategoryID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Categories_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(CategoryName) AS Sort1, CategoryName AS Sort2, CategoryID AS Sort3, CAST(CategoryID AS TEXT) AS RowKey FROM VL_Categories WHERE CategoryID = new.CategoryID) AS V); UPDATE VL_Categories_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Categories_SearchText)) + 1); INSERT INTO VL_Categories_SearchText (RowID, RowKey, CategoryID, CategoryName, CategoryDescription, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Categories_SearchOrder), CategoryID, VL_CaseFold(CategoryID), VL_CaseFold(CategoryName), VL_CaseFold(CategoryDescription), LOWER(CategoryName), CategoryName, CategoryID FROM VL_Categories WHERE CategoryID = new.CategoryID; UPDATE VL_Categories_SearchOrder SET SpreadKey = new.CategoryID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Categories_Search (rowid, RowKey, CategoryID, CategoryName, CategoryDescription) SELECT RowID, RowKey, CategoryID, CategoryName, CategoryDescription FROM VL_Categories_SearchText WHERE RowKey = new.CategoryID; END
--
CREATE TRIGGER VL_Categories_Search_Update AFTER UPDATE ON VL_Categories BEGIN UPDATE VL_Categories_SearchOrder SET Version = random(); INSERT INTO VL_Categories_Search (VL_Categories_Search, rowid, RowKey, CategoryID, CategoryName, CategoryDescription) SELECT 'delete', RowID, RowKey, CategoryID, CategoryName, CategoryDescription FROM VL_Categories_SearchText WHERE RowKey = old.CategoryID; DELETE FROM VL_Categories_SearchText WHERE RowKey = old.CategoryID; INSERT INTO VL_Categories_Search (VL_Categories_Search, rowid, RowKey, CategoryID, CategoryName, CategoryDescription) SELECT 'delete', RowID, RowKey, CategoryID, CategoryName, CategoryDescription FROM VL_Categories_SearchText WHERE RowKey = new.CategoryID; DELETE FROM VL_Categories_SearchText WHERE RowKey = new.CategoryID; UPDATE VL_Categories_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Categories_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(CategoryName) AS Sort1, CategoryName AS Sort2, CategoryID AS Sort3, CAST(CategoryID AS TEXT) AS RowKey FROM VL_Categories WHERE CategoryID = new.CategoryID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Categories_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(CategoryName) AS Sort1, CategoryName AS Sort2, CategoryID AS Sort3, CAST(CategoryID AS TEXT) AS RowKey FROM VL_Categories WHERE CategoryID = new.CategoryID) AS V); UPDATE VL_Categories_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Categories_SearchText)) + 1); INSERT INTO VL_Categories_SearchText (RowID, RowKey, CategoryID, CategoryName, CategoryDescription, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Categories_SearchOrder), CategoryID, VL_CaseFold(CategoryID), VL_CaseFold(CategoryName), VL_CaseFold(CategoryDescription), LOWER(CategoryName), CategoryName, CategoryID FROM VL_Categories WHERE CategoryID = new.CategoryID; UPDATE VL_Categories_SearchOrder SET SpreadKey = new.CategoryID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Categories_Search (rowid, RowKey, CategoryID, CategoryName, CategoryDescription) SELECT RowID, RowKey, CategoryID, CategoryName, CategoryDescription FROM VL_Categories_SearchText WHERE RowKey = new.CategoryID; END
--
CREATE TRIGGER VL_Categories_Search_Delete AFTER DELETE ON VL_Categories BEGIN UPDATE VL_Categories_SearchOrder SET Version = random(); INSERT INTO VL_Categories_Search (VL_Categories_Search, rowid, RowKey, CategoryID, CategoryName, CategoryDescription) SELECT 'delete', RowID, RowKey, CategoryID, CategoryName, CategoryDescription FROM VL_Categories_SearchText WHERE RowKey = old.CategoryID; DELETE FROM VL_Categories_SearchText WHERE RowKey = old.CategoryID; END
--
INSERT INTO VL_Categories_SearchText (RowID, RowKey, CategoryID, CategoryName, CategoryDescription, Sort1, Sort2, Sort3) SELECT ROW_NUMBER() OVER (ORDER BY LOWER(CategoryName), CategoryName, CategoryID, CategoryID) * (4611686018427387903 / ((SELECT COUNT(*) FROM VL_Categories) + 1)) - 2305843009213693952, CategoryID, VL_CaseFold(CategoryID), VL_CaseFold(CategoryName), VL_CaseFold(CategoryDescription), LOWER(CategoryName), CategoryName, CategoryID FROM VL_Categories
--
INSERT INTO VL_Categories_Search (VL_Categories_Search) VALUES ('rebuild')
--
CREATE TRIGGER VL_Categories_Search_Spread AFTER UPDATE OF SpreadKey ON VL_Categories_SearchOrder WHEN new.SpreadKey IS NOT NULL BEGIN UPDATE VL_Categories_SearchOrder SET InOrder = CASE WHEN (COALESCE((SELECT X.RowID FROM VL_Categories_SearchText X, VL_Categories_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_Categories_SearchText X, VL_Categories_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / ((SELECT COUNT(*) FROM VL_Categories_SearchText WHERE RowID > COALESCE((SELECT X.RowID FROM VL_Categories_SearchText X, VL_Categories_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Categories_SearchText X, VL_Categories_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952)) + 2) >= 2 THEN 2 ELSE 0 END; INSERT INTO VL_Categories_Search (VL_Categories_Search, rowid, RowKey, CategoryID, CategoryName, CategoryDescription) SELECT 'delete', RowID, RowKey, CategoryID, CategoryName, CategoryDescription FROM VL_Categories_SearchText WHERE (SELECT InOrder FROM VL_Categories_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_Categories_SearchText X, VL_Categories_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Categories_SearchText X, VL_Categories_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_Categories_SearchText SET RowID = RowID - 4611686018427387904 WHERE (SELECT InOrder FROM VL_Categories_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_Categories_SearchText X, VL_Categories_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Categories_SearchText X, VL_Categories_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_Categories_SearchText SET RowID = Spread.NewID FROM (SELECT RowKey AS SpreadKey, COALESCE((SELECT X.RowID FROM VL_Categories_SearchText X, VL_Categories_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) + ROW_NUMBER() OVER (ORDER BY S.Sort1, S.Sort2, S.Sort3, S.RowKey) * ((COALESCE((SELECT X.RowID FROM VL_Categories_SearchText X, VL_Categories_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_Categories_SearchText X, VL_Categories_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / (COUNT(*) OVER () + 1)) AS NewID FROM VL_Categories_SearchText S WHERE (SELECT InOrder FROM VL_Categories_SearchOrder) = 2 AND (S.RowID < -2305843009213693952 OR S.RowKey = new.SpreadKey)) AS Spread WHERE VL_Categories_SearchText.RowKey = Spread.SpreadKey; INSERT INTO VL_Categories_Search (rowid, RowKey, CategoryID, CategoryName, CategoryDescription) SELECT RowID, RowKey, CategoryID, CategoryName, CategoryDescription FROM VL_Categories_SearchText WHERE (SELECT InOrder FROM VL_Categories_SearchOrder) = 2 AND RowKey <> new.SpreadKey AND RowID > COALESCE((SELECT X.RowID FROM VL_Categories_SearchText X, VL_Categories_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Categories_SearchText X, VL_Categories_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_Categories_SearchOrder SET InOrder = CASE InOrder WHEN 2 THEN 1 ELSE InOrder END, SpreadKey = NULL; END
--
SELECT COUNT(*) FROM VL_Categories
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
DROP TRIGGER IF EXISTS VL_Manufacturers_Search_Insert
--
DROP TRIGGER IF EXISTS VL_Manufacturers_Search_Update
--
DROP TRIGGER IF EXISTS VL_Manufacturers_Search_Delete
--
DROP TRIGGER IF EXISTS VL_Manufacturers_Search_Spread
--
DROP TABLE IF EXISTS VL_Manufacturers_Search
--
DROP TABLE IF EXISTS VL_Manufacturers_SearchText
--
DROP TABLE IF EXISTS VL_Manufacturers_SearchOrder
--
CREATE TABLE VL_Manufacturers_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, Name TEXT, Description TEXT, URL TEXT, Sort1, Sort2, Sort3, UNIQUE (Sort1, Sort2, Sort3, RowKey))
--
CREATE TABLE VL_Manufacturers_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_Manufacturers_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_Manufacturers_Search USING fts5(RowKey UNINDEXED, ID, Name, Description, URL, content='VL_Manufacturers_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TRIGGER VL_Manufacturers_Search_Insert AFTER INSERT ON VL_Manufacturers BEGIN UPDATE VL_Manufacturers_SearchOrder SET Version = random(); INSERT INTO VL_Manufacturers_Search (VL_Manufacturers_Search, rowid, RowKey, ID, Name, Description, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, URL FROM VL_Manufacturers_SearchText WHERE RowKey = new.ID; DELETE FROM VL_Manufacturers_SearchText WHERE RowKey = new.ID; UPDATE VL_Manufacturers_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Manufacturers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Manufacturers WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Manufacturers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Manufacturers WHERE ID = new.ID) AS V); UPDATE VL_Manufacturers_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Manufacturers_SearchText)) + 1); INSERT INTO VL_Manufacturers_SearchText (RowID, RowKey, ID, Name, Description, URL, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Manufacturers_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(URL), LOWER(Name), Name, ID FROM VL_Manufacturers WHERE ID = new.ID; UPDATE VL_Manufacturers_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Manufacturers_Search (rowid, RowKey, ID, Name, Description, URL) SELECT RowID, RowKey, ID, Name, Description, URL FROM VL_Manufacturers_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_Manufacturers_Search_Update AFTER UPDATE ON VL_Manufacturers BEGIN UPDATE VL_Manufacturers_SearchOrder SET Version = random(); INSERT INTO VL_Manufacturers_Search (VL_Manufacturers_Search, rowid, RowKey, ID, Name, Description, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, URL FROM VL_Manufacturers_SearchText WHERE RowKey = old.ID; DELETE FROM VL_Manufacturers_SearchText WHERE RowKey = old.ID; INSERT INTO VL_Manufacturers_Search (VL_Manufacturers_Search, rowid, RowKey, ID, Name, Description, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, URL FROM VL_Manufacturers_SearchText WHERE RowKey = new.ID; DELETE FROM VL_Manufacturers_SearchText WHERE RowKey = new.ID; UPDATE VL_Manufacturers_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Manufacturers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Manufacturers WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Manufacturers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Manufacturers WHERE ID = new.ID) AS V); UPDATE VL_Manufacturers_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Manufacturers_SearchText)) + 1); INSERT INTO VL_Manufacturers_SearchText (RowID, RowKey, ID, Name, Description, URL, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Manufacturers_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(URL), LOWER(Name), Name, ID FROM VL_Manufacturers WHERE ID = new.ID; UPDATE VL_Manufacturers_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Manufacturers_Search (rowid, RowKey, ID, Name, Description, URL) SELECT RowID, RowKey, ID, Name, Description, URL FROM VL_Manufacturers_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_Manufacturers_Search_Delete AFTER DELETE ON VL_Manufacturers BEGIN UPDATE VL_Manufacturers_SearchOrder SET Version = random(); INSERT INTO VL_Manufacturers_Search (VL_Manufacturers_Search, rowid, RowKey, ID, Name, Description, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, URL FROM VL_Manufacturers_SearchText WHERE RowKey = old.ID; DELETE FROM VL_Manufacturers_SearchText WHERE RowKey = old.ID; END
--
INSERT INTO VL_Manufacturers_SearchText (RowID, RowKey, ID, Name, Description, URL, Sort1, Sort2, Sort3) SELECT ROW_NUMBER() OVER (ORDER BY LOWER(Name), Name, ID, ID) * (4611686018427387903 / ((SELECT COUNT(*) FROM VL_Manufacturers) + 1)) - 2305843009213693952, ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(URL), LOWER(Name), Name, ID FROM VL_Manufacturers
--
INSERT INTO VL_Manufacturers_Search (VL_Manufacturers_Search) VALUES ('rebuild')
--
CREATE TRIGGER VL_Manufacturers_Search_Spread AFTER UPDATE OF SpreadKey ON VL_Manufacturers_SearchOrder WHEN new.SpreadKey IS NOT NULL BEGIN UPDATE VL_Manufacturers_SearchOrder SET InOrder = CASE WHEN (COALESCE((SELECT X.RowID FROM VL_Manufacturers_SearchText X, VL_Manufacturers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_Manufacturers_SearchText X, VL_Manufacturers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / ((SELECT COUNT(*) FROM VL_Manufacturers_SearchText WHERE RowID > COALESCE((SELECT X.RowID FROM VL_Manufacturers_SearchText X, VL_Manufacturers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Manufacturers_SearchText X, VL_Manufacturers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952)) + 2) >= 2 THEN 2 ELSE 0 END; INSERT INTO VL_Manufacturers_Search (VL_Manufacturers_Search, rowid, RowKey, ID, Name, Description, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, URL FROM VL_Manufacturers_SearchText WHERE (SELECT InOrder FROM VL_Manufacturers_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_Manufacturers_SearchText X, VL_Manufacturers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Manufacturers_SearchText X, VL_Manufacturers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_Manufacturers_SearchText SET RowID = RowID - 4611686018427387904 WHERE (SELECT InOrder FROM VL_Manufacturers_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_Manufacturers_SearchText X, VL_Manufacturers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Manufacturers_SearchText X, VL_Manufacturers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_Manufacturers_SearchText SET RowID = Spread.NewID FROM (SELECT RowKey AS SpreadKey, COALESCE((SELECT X.RowID FROM VL_Manufacturers_SearchText X, VL_Manufacturers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) + ROW_NUMBER() OVER (ORDER BY S.Sort1, S.Sort2, S.Sort3, S.RowKey) * ((COALESCE((SELECT X.RowID FROM VL_Manufacturers_SearchText X, VL_Manufacturers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_Manufacturers_SearchText X, VL_Manufacturers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / (COUNT(*) OVER () + 1)) AS NewID FROM VL_Manufacturers_SearchText S WHERE (SELECT InOrder FROM VL_Manufacturers_SearchOrder) = 2 AND (S.RowID < -2305843009213693952 OR S.RowKey = new.SpreadKey)) AS Spread WHERE VL_Manufacturers_SearchText.RowKey = Spread.SpreadKey; INSERT INTO VL_Manufacturers_Search (rowid, RowKey, ID, Name, Description, URL) SELECT RowID, RowKey, ID, Name, Description, URL FROM VL_Manufacturers_SearchText WHERE (SELECT InOrder FROM VL_Manufacturers_SearchOrder) = 2 AND RowKey <> new.SpreadKey AND RowID > COALESCE((SELECT X.RowID FROM VL_Manufacturers_SearchText X, VL_Manufacturers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Manufacturers_SearchText X, VL_Manufacturers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_Manufacturers_SearchOrder SET InOrder = CASE InOrder WHEN 2 THEN 1 ELSE InOrder END, SpreadKey = NULL; END
--
SELECT COUNT(*) FROM VL_Manufacturers
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
DROP TRIGGER IF EXISTS VL_ManufacturerPartNumbers_Search_Insert
--
DROP TRIGGER IF EXISTS VL_ManufacturerPartNumbers_Search_Update
--
DROP TRIGGER IF EXISTS VL_ManufacturerPartNumbers_Search_Delete
--
DROP TRIGGER IF EXISTS VL_ManufacturerPartNumbers_Search_Spread
--
DROP TABLE IF EXISTS VL_ManufacturerPartNumbers_Search
--
DROP TABLE IF EXISTS VL_ManufacturerPartNumbers_SearchText
--
DROP TABLE IF EXISTS VL_ManufacturerPartNumbers_SearchOrder
--
CREATE TABLE VL_ManufacturerPartNumbers_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, Name TEXT, Description TEXT, Sort1, Sort2, Sort3, UNIQUE (Sort1, Sort2, Sort3, RowKey))
--
CREATE TABLE VL_ManufacturerPartNumbers_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_ManufacturerPartNumbers_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_ManufacturerPartNumbers_Search USING fts5(RowKey UNINDEXED, ID, Name, Description, content='VL_ManufacturerPartNumbers_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TRIGGER VL_ManufacturerPartNumbers_Search_Insert AFTER INSERT ON VL_ManufacturerPartNumbers BEGIN UPDATE VL_ManufacturerPartNumbers_SearchOrder SET Version = random(); INSERT INTO VL_ManufacturerPartNumbers_Search (VL_ManufacturerPartNumbers_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_ManufacturerPartNumbers_SearchText WHERE RowKey = new.ID; DELETE FROM VL_ManufacturerPartNumbers_SearchText WHERE RowKey = new.ID; UPDATE VL_ManufacturerPartNumbers_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_ManufacturerPartNumbers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_ManufacturerPartNumbers WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_ManufacturerPartNumbers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_ManufacturerPartNumbers WHERE ID = new.ID) AS V); UPDATE VL_ManufacturerPartNumbers_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_ManufacturerPartNumbers_SearchText)) + 1); INSERT INTO VL_ManufacturerPartNumbers_SearchText (RowID, RowKey, ID, Name, Description, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_ManufacturerPartNumbers_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), LOWER(Name), Name, ID FROM VL_ManufacturerPartNumbers WHERE ID = new.ID; UPDATE VL_ManufacturerPartNumbers_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_ManufacturerPartNumbers_Search (rowid, RowKey, ID, Name, Description) SELECT RowID, RowKey, ID, Name, Description FROM VL_ManufacturerPartNumbers_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_ManufacturerPartNumbers_Search_Update AFTER UPDATE ON VL_ManufacturerPartNumbers BEGIN UPDATE VL_ManufacturerPartNumbers_SearchOrder SET Version = random(); INSERT INTO VL_ManufacturerPartNumbers_Search (VL_ManufacturerPartNumbers_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_ManufacturerPartNumbers_SearchText WHERE RowKey = old.ID; DELETE FROM VL_ManufacturerPartNumbers_SearchText WHERE RowKey = old.ID; INSERT INTO VL_ManufacturerPartNumbers_Search (VL_ManufacturerPartNumbers_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_ManufacturerPartNumbers_SearchText WHERE RowKey = new.ID; DELETE FROM VL_ManufacturerPartNumbers_SearchText WHERE RowKey = new.ID; UPDATE VL_ManufacturerPartNumbers_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_ManufacturerPartNumbers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_ManufacturerPartNumbers WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_ManufacturerPartNumbers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_ManufacturerPartNumbers WHERE ID = new.ID) AS V); UPDATE VL_ManufacturerPartNumbers_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_ManufacturerPartNumbers_SearchText)) + 1); INSERT INTO VL_ManufacturerPartNumbers_SearchText (RowID, RowKey, ID, Name, Description, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_ManufacturerPartNumbers_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), LOWER(Name), Name, ID FROM VL_ManufacturerPartNumbers WHERE ID = new.ID; UPDATE VL_ManufacturerPartNumbers_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_ManufacturerPartNumbers_Search (rowid, RowKey, ID, Name, Description) SELECT RowID, RowKey, ID, Name, Description FROM VL_ManufacturerPartNumbers_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_ManufacturerPartNumbers_Search_Delete AFTER DELETE ON VL_ManufacturerPartNumbers BEGIN UPDATE VL_ManufacturerPartNumbers_SearchOrder SET Version = random(); INSERT INTO VL_ManufacturerPartNumbers_Search (VL_ManufacturerPartNumbers_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_ManufacturerPartNumbers_SearchText WHERE RowKey = old.ID; DELETE FROM VL_ManufacturerPartNumbers_SearchText WHERE RowKey = old.ID; END
--
INSERT INTO VL_ManufacturerPartNumbers_SearchText (RowID, RowKey, ID, Name, Description, Sort1, Sort2, Sort3) SELECT ROW_NUMBER() OVER (ORDER BY LOWER(Name), Name, ID, ID) * (4611686018427387903 / ((SELECT COUNT(*) FROM VL_ManufacturerPartNumbers) + 1)) - 2305843009213693952, ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), LOWER(Name), Name, ID FROM VL_ManufacturerPartNumbers
--
INSERT INTO VL_ManufacturerPartNumbers_Search (VL_ManufacturerPartNumbers_Search) VALUES ('rebuild')
--
CREATE TRIGGER VL_ManufacturerPartNumbers_Search_Spread AFTER UPDATE OF SpreadKey ON VL_ManufacturerPartNumbers_SearchOrder WHEN new.SpreadKey IS NOT NULL BEGIN UPDATE VL_ManufacturerPartNumbers_SearchOrder SET InOrder = CASE WHEN (COALESCE((SELECT X.RowID FROM VL_ManufacturerPartNumbers_SearchText X, VL_ManufacturerPartNumbers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_ManufacturerPartNumbers_SearchText X, VL_ManufacturerPartNumbers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / ((SELECT COUNT(*) FROM VL_ManufacturerPartNumbers_SearchText WHERE RowID > COALESCE((SELECT X.RowID FROM VL_ManufacturerPartNumbers_SearchText X, VL_ManufacturerPartNumbers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_ManufacturerPartNumbers_SearchText X, VL_ManufacturerPartNumbers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952)) + 2) >= 2 THEN 2 ELSE 0 END; INSERT INTO VL_ManufacturerPartNumbers_Search (VL_ManufacturerPartNumbers_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_ManufacturerPartNumbers_SearchText WHERE (SELECT InOrder FROM VL_ManufacturerPartNumbers_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_ManufacturerPartNumbers_SearchText X, VL_ManufacturerPartNumbers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_ManufacturerPartNumbers_SearchText X, VL_ManufacturerPartNumbers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_ManufacturerPartNumbers_SearchText SET RowID = RowID - 4611686018427387904 WHERE (SELECT InOrder FROM VL_ManufacturerPartNumbers_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_ManufacturerPartNumbers_SearchText X, VL_ManufacturerPartNumbers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_ManufacturerPartNumbers_SearchText X, VL_ManufacturerPartNumbers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_ManufacturerPartNumbers_SearchText SET RowID = Spread.NewID FROM (SELECT RowKey AS SpreadKey, COALESCE((SELECT X.RowID FROM VL_ManufacturerPartNumbers_SearchText X, VL_ManufacturerPartNumbers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) + ROW_NUMBER() OVER (ORDER BY S.Sort1, S.Sort2, S.Sort3, S.RowKey) * ((COALESCE((SELECT X.RowID FROM VL_ManufacturerPartNumbers_SearchText X, VL_ManufacturerPartNumbers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_ManufacturerPartNumbers_SearchText X, VL_ManufacturerPartNumbers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / (COUNT(*) OVER () + 1)) AS NewID FROM VL_ManufacturerPartNumbers_SearchText S WHERE (SELECT InOrder FROM VL_ManufacturerPartNumbers_SearchOrder) = 2 AND (S.RowID < -2305843009213693952 OR S.RowKey = new.SpreadKey)) AS Spread WHERE VL_ManufacturerPartNumbers_SearchText.RowKey = Spread.SpreadKey; INSERT INTO VL_ManufacturerPartNumbers_Search (rowid, RowKey, ID, Name, Description) SELECT RowID, RowKey, ID, Name, Description FROM VL_ManufacturerPartNumbers_SearchText WHERE (SELECT InOrder FROM VL_ManufacturerPartNumbers_SearchOrder) = 2 AND RowKey <> new.SpreadKey AND RowID > COALESCE((SELECT X.RowID FROM VL_ManufacturerPartNumbers_SearchText X, VL_ManufacturerPartNumbers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_ManufacturerPartNumbers_SearchText X, VL_ManufacturerPartNumbers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_ManufacturerPartNumbers_SearchOrder SET InOrder = CASE InOrder WHEN 2 THEN 1 ELSE InOrder END, SpreadKey = NULL; END
--
SELECT COUNT(*) FROM VL_ManufacturerPartNumbers
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
DROP TRIGGER IF EXISTS VL_PartAttributeGroups_Search_Insert
--
DROP TRIGGER IF EXISTS VL_PartAttributeGroups_Search_Update
--
DROP TRIGGER IF EXISTS VL_PartAttributeGroups_Search_Delete
--
DROP TRIGGER IF EXISTS VL_PartAttributeGroups_Search_Spread
--
DROP TABLE IF EXISTS VL_PartAttributeGroups_Search
--
DROP TABLE IF EXISTS VL_PartAttributeGroups_SearchText
--
DROP TABLE IF EXISTS VL_PartAttributeGroups_SearchOrder
--
CREATE TABLE VL_PartAttributeGroups_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, Name TEXT, Description TEXT, Sort1, Sort2, Sort3, UNIQUE (Sort1, Sort2, Sort3, RowKey))
--
CREATE TABLE VL_PartAttributeGroups_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_PartAttributeGroups_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_PartAttributeGroups_Search USING fts5(RowKey UNINDEXED, ID, Name, Description, content='VL_PartAttributeGroups_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TRIGGER VL_PartAttributeGroups_Search_Insert AFTER INSERT ON VL_PartAttributeGroups BEGIN UPDATE VL_PartAttributeGroups_SearchOrder SET Version = random(); INSERT INTO VL_PartAttributeGroups_Search (VL_PartAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_PartAttributeGroups_SearchText WHERE RowKey = new.ID; DELETE FROM VL_PartAttributeGroups_SearchText WHERE RowKey = new.ID; UPDATE VL_PartAttributeGroups_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_PartAttributeGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_PartAttributeGroups WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_PartAttributeGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_PartAttributeGroups WHERE ID = new.ID) AS V); UPDATE VL_PartAttributeGroups_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_PartAttributeGroups_SearchText)) + 1); INSERT INTO VL_PartAttributeGroups_SearchText (RowID, RowKey, ID, Name, Description, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_PartAttributeGroups_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), LOWER(Name), Name, ID FROM VL_PartAttributeGroups WHERE ID = new.ID; UPDATE VL_PartAttributeGroups_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_PartAttributeGroups_Search (rowid, RowKey, ID, Name, Description) SELECT RowID, RowKey, ID, Name, Description FROM VL_PartAttributeGroups_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_PartAttributeGroups_Search_Update AFTER UPDATE ON VL_PartAttributeGroups BEGIN UPDATE VL_PartAttributeGroups_SearchOrder SET Version = random(); INSERT INTO VL_PartAttributeGroups_Search (VL_PartAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_PartAttributeGroups_SearchText WHERE RowKey = old.ID; DELETE FROM VL_PartAttributeGroups_SearchText WHERE RowKey = old.ID; INSERT INTO VL_PartAttributeGroups_Search (VL_PartAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_PartAttributeGroups_SearchText WHERE RowKey = new.ID; DELETE FROM VL_PartAttributeGroups_SearchText WHERE RowKey = new.ID; UPDATE VL_PartAttributeGroups_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_PartAttributeGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_PartAttributeGroups WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_PartAttributeGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_PartAttributeGroups WHERE ID = new.ID) AS V); UPDATE VL_PartAttributeGroups_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_PartAttributeGroups_SearchText)) + 1); INSERT INTO VL_PartAttributeGroups_SearchText (RowID, RowKey, ID, Name, Description, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_PartAttributeGroups_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), LOWER(Name), Name, ID FROM VL_PartAttributeGroups WHERE ID = new.ID; UPDATE VL_PartAttributeGroups_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_PartAttributeGroups_Search (rowid, RowKey, ID, Name, Description) SELECT RowID, RowKey, ID, Name, Description FROM VL_PartAttributeGroups_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_PartAttributeGroups_Search_Delete AFTER DELETE ON VL_PartAttributeGroups BEGIN UPDATE VL_PartAttributeGroups_SearchOrder SET Version = random(); INSERT INTO VL_PartAttributeGroups_Search (VL_PartAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_PartAttributeGroups_SearchText WHERE RowKey = old.ID; DELETE FROM VL_PartAttributeGroups_SearchText WHERE RowKey = old.ID; END
--
INSERT INTO VL_PartAttributeGroups_SearchText (RowID, RowKey, ID, Name, Description, Sort1, Sort2, Sort3) SELECT ROW_NUMBER() OVER (ORDER BY LOWER(Name), Name, ID, ID) * (4611686018427387903 / ((SELECT COUNT(*) FROM VL_PartAttributeGroups) + 1)) - 2305843009213693952, ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), LOWER(Name), Name, ID FROM VL_PartAttributeGroups
--
INSERT INTO VL_PartAttributeGroups_Search (VL_PartAttributeGroups_Search) VALUES ('rebuild')
--
CREATE TRIGGER VL_PartAttributeGroups_Search_Spread AFTER UPDATE OF SpreadKey ON VL_PartAttributeGroups_SearchOrder WHEN new.SpreadKey IS NOT NULL BEGIN UPDATE VL_PartAttributeGroups_SearchOrder SET InOrder = CASE WHEN (COALESCE((SELECT X.RowID FROM VL_PartAttributeGroups_SearchText X, VL_PartAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_PartAttributeGroups_SearchText X, VL_PartAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / ((SELECT COUNT(*) FROM VL_PartAttributeGroups_SearchText WHERE RowID > COALESCE((SELECT X.RowID FROM VL_PartAttributeGroups_SearchText X, VL_PartAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_PartAttributeGroups_SearchText X, VL_PartAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952)) + 2) >= 2 THEN 2 ELSE 0 END; INSERT INTO VL_PartAttributeGroups_Search (VL_PartAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_PartAttributeGroups_SearchText WHERE (SELECT InOrder FROM VL_PartAttributeGroups_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_PartAttributeGroups_SearchText X, VL_PartAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_PartAttributeGroups_SearchText X, VL_PartAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_PartAttributeGroups_SearchText SET RowID = RowID - 4611686018427387904 WHERE (SELECT InOrder FROM VL_PartAttributeGroups_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_PartAttributeGroups_SearchText X, VL_PartAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_PartAttributeGroups_SearchText X, VL_PartAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_PartAttributeGroups_SearchText SET RowID = Spread.NewID FROM (SELECT RowKey AS SpreadKey, COALESCE((SELECT X.RowID FROM VL_PartAttributeGroups_SearchText X, VL_PartAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) + ROW_NUMBER() OVER (ORDER BY S.Sort1, S.Sort2, S.Sort3, S.RowKey) * ((COALESCE((SELECT X.RowID FROM VL_PartAttributeGroups_SearchText X, VL_PartAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_PartAttributeGroups_SearchText X, VL_PartAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / (COUNT(*) OVER () + 1)) AS NewID FROM VL_PartAttributeGroups_SearchText S WHERE (SELECT InOrder FROM VL_PartAttributeGroups_SearchOrder) = 2 AND (S.RowID < -2305843009213693952 OR S.RowKey = new.SpreadKey)) AS Spread WHERE VL_PartAttributeGroups_SearchText.RowKey = Spread.SpreadKey; INSERT INTO VL_PartAttributeGroups_Search (rowid, RowKey, ID, Name, Description) SELECT RowID, RowKey, ID, Name, Description FROM VL_PartAttributeGroups_SearchText WHERE (SELECT InOrder FROM VL_PartAttributeGroups_SearchOrder) = 2 AND RowKey <> new.SpreadKey AND RowID > COALESCE((SELECT X.RowID FROM VL_PartAttributeGroups_SearchText X, VL_PartAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_PartAttributeGroups_SearchText X, VL_PartAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_PartAttributeGroups_SearchOrder SET InOrder = CASE InOrder WHEN 2 THEN 1 ELSE InOrder END, SpreadKey = NULL; END
--
SELECT COUNT(*) FROM VL_PartAttributeGroups
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
DROP TRIGGER IF EXISTS VL_ProductAttributeGroups_Search_Insert
--
DROP TRIGGER IF EXISTS VL_ProductAttributeGroups_Search_Update
--
DROP TRIGGER IF EXISTS VL_ProductAttributeGroups_Search_Delete
--
DROP TRIGGER IF EXISTS VL_ProductAttributeGroups_Search_Spread
--
DROP TABLE IF EXISTS VL_ProductAttributeGroups_Search
--
DROP TABLE IF EXISTS VL_ProductAttributeGroups_SearchText
--
DROP TABLE IF EXISTS VL_ProductAttributeGroups_SearchOrder
--
CREATE TABLE VL_ProductAttributeGroups_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, Name TEXT, Description TEXT, Sort1, Sort2, Sort3, UNIQUE (Sort1, Sort2, Sort3, RowKey))
--
CREATE TABLE VL_ProductAttributeGroups_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_ProductAttributeGroups_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_ProductAttributeGroups_Search USING fts5(RowKey UNINDEXED, ID, Name, Description, content='VL_ProductAttributeGroups_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TRIGGER VL_ProductAttributeGroups_Search_Insert AFTER INSERT ON VL_ProductAttributeGroups BEGIN UPDATE VL_ProductAttributeGroups_SearchOrder SET Version = random(); INSERT INTO VL_ProductAttributeGroups_Search (VL_ProductAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_ProductAttributeGroups_SearchText WHERE RowKey = new.ID; DELETE FROM VL_ProductAttributeGroups_SearchText WHERE RowKey = new.ID; UPDATE VL_ProductAttributeGroups_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_ProductAttributeGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_ProductAttributeGroups WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_ProductAttributeGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_ProductAttributeGroups WHERE ID = new.ID) AS V); UPDATE VL_ProductAttributeGroups_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_ProductAttributeGroups_SearchText)) + 1); INSERT INTO VL_ProductAttributeGroups_SearchText (RowID, RowKey, ID, Name, Description, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_ProductAttributeGroups_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), LOWER(Name), Name, ID FROM VL_ProductAttributeGroups WHERE ID = new.ID; UPDATE VL_ProductAttributeGroups_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_ProductAttributeGroups_Search (rowid, RowKey, ID, Name, Description) SELECT RowID, RowKey, ID, Name, Description FROM VL_ProductAttributeGroups_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_ProductAttributeGroups_Search_Update AFTER UPDATE ON VL_ProductAttributeGroups BEGIN UPDATE VL_ProductAttributeGroups_SearchOrder SET Version = random(); INSERT INTO VL_ProductAttributeGroups_Search (VL_ProductAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_ProductAttributeGroups_SearchText WHERE RowKey = old.ID; DELETE FROM VL_ProductAttributeGroups_SearchText WHERE RowKey = old.ID; INSERT INTO VL_ProductAttributeGroups_Search (VL_ProductAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_ProductAttributeGroups_SearchText WHERE RowKey = new.ID; DELETE FROM VL_ProductAttributeGroups_SearchText WHERE RowKey = new.ID; UPDATE VL_ProductAttributeGroups_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_ProductAttributeGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_ProductAttributeGroups WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_ProductAttributeGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_ProductAttributeGroups WHERE ID = new.ID) AS V); UPDATE VL_ProductAttributeGroups_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_ProductAttributeGroups_SearchText)) + 1); INSERT INTO VL_ProductAttributeGroups_SearchText (RowID, RowKey, ID, Name, Description, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_ProductAttributeGroups_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), LOWER(Name), Name, ID FROM VL_ProductAttributeGroups WHERE ID = new.ID; UPDATE VL_ProductAttributeGroups_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_ProductAttributeGroups_Search (rowid, RowKey, ID, Name, Description) SELECT RowID, RowKey, ID, Name, Description FROM VL_ProductAttributeGroups_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_ProductAttributeGroups_Search_Delete AFTER DELETE ON VL_ProductAttributeGroups BEGIN UPDATE VL_ProductAttributeGroups_SearchOrder SET Version = random(); INSERT INTO VL_ProductAttributeGroups_Search (VL_ProductAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_ProductAttributeGroups_SearchText WHERE RowKey = old.ID; DELETE FROM VL_ProductAttributeGroups_SearchText WHERE RowKey = old.ID; END
--
INSERT INTO VL_ProductAttributeGroups_SearchText (RowID, RowKey, ID, Name, Description, Sort1, Sort2, Sort3) SELECT ROW_NUMBER() OVER (ORDER BY LOWER(Name), Name, ID, ID) * (4611686018427387903 / ((SELECT COUNT(*) FROM VL_ProductAttributeGroups) + 1)) - 2305843009213693952, ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), LOWER(Name), Name, ID FROM VL_ProductAttributeGroups
--
INSERT INTO VL_ProductAttributeGroups_Search (VL_ProductAttributeGroups_Search) VALUES ('rebuild')
--
CREATE TRIGGER VL_ProductAttributeGroups_Search_Spread AFTER UPDATE OF SpreadKey ON VL_ProductAttributeGroups_SearchOrder WHEN new.SpreadKey IS NOT NULL BEGIN UPDATE VL_ProductAttributeGroups_SearchOrder SET InOrder = CASE WHEN (COALESCE((SELECT X.RowID FROM VL_ProductAttributeGroups_SearchText X, VL_ProductAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_ProductAttributeGroups_SearchText X, VL_ProductAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / ((SELECT COUNT(*) FROM VL_ProductAttributeGroups_SearchText WHERE RowID > COALESCE((SELECT X.RowID FROM VL_ProductAttributeGroups_SearchText X, VL_ProductAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_ProductAttributeGroups_SearchText X, VL_ProductAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952)) + 2) >= 2 THEN 2 ELSE 0 END; INSERT INTO VL_ProductAttributeGroups_Search (VL_ProductAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_ProductAttributeGroups_SearchText WHERE (SELECT InOrder FROM VL_ProductAttributeGroups_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_ProductAttributeGroups_SearchText X, VL_ProductAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_ProductAttributeGroups_SearchText X, VL_ProductAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_ProductAttributeGroups_SearchText SET RowID = RowID - 4611686018427387904 WHERE (SELECT InOrder FROM VL_ProductAttributeGroups_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_ProductAttributeGroups_SearchText X, VL_ProductAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_ProductAttributeGroups_SearchText X, VL_ProductAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_ProductAttributeGroups_SearchText SET RowID = Spread.NewID FROM (SELECT RowKey AS SpreadKey, COALESCE((SELECT X.RowID FROM VL_ProductAttributeGroups_SearchText X, VL_ProductAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) + ROW_NUMBER() OVER (ORDER BY S.Sort1, S.Sort2, S.Sort3, S.RowKey) * ((COALESCE((SELECT X.RowID FROM VL_ProductAttributeGroups_SearchText X, VL_ProductAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_ProductAttributeGroups_SearchText X, VL_ProductAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / (COUNT(*) OVER () + 1)) AS NewID FROM VL_ProductAttributeGroups_SearchText S WHERE (SELECT InOrder FROM VL_ProductAttributeGroups_SearchOrder) = 2 AND (S.RowID < -2305843009213693952 OR S.RowKey = new.SpreadKey)) AS Spread WHERE VL_ProductAttributeGroups_SearchText.RowKey = Spread.SpreadKey; INSERT INTO VL_ProductAttributeGroups_Search (rowid, RowKey, ID, Name, Description) SELECT RowID, RowKey, ID, Name, Description FROM VL_ProductAttributeGroups_SearchText WHERE (SELECT InOrder FROM VL_ProductAttributeGroups_SearchOrder) = 2 AND RowKey <> new.SpreadKey AND RowID > COALESCE((SELECT X.RowID FROM VL_ProductAttributeGroups_SearchText X, VL_ProductAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_ProductAttributeGroups_SearchText X, VL_ProductAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_ProductAttributeGroups_SearchOrder SET InOrder = CASE InOrder WHEN 2 THEN 1 ELSE InOrder END, SpreadKey = NULL; END
--
SELECT COUNT(*) FROM VL_ProductAttributeGroups
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
DROP TRIGGER IF EXISTS VL_MachineAttributeGroups_Search_Insert
--
DROP TRIGGER IF EXISTS VL_MachineAttributeGroups_Search_Update
--
DROP TRIGGER IF EXISTS VL_MachineAttributeGroups_Search_Delete
--
DROP TRIGGER IF EXISTS VL_MachineAttributeGroups_Search_Spread
--
DROP TABLE IF EXISTS VL_MachineAttributeGroups_Search
--
DROP TABLE IF EXISTS VL_MachineAttributeGroups_SearchText
--
DROP TABLE IF EXISTS VL_MachineAttributeGroups_SearchOrder
--
CREATE TABLE VL_MachineAttributeGroups_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, Name TEXT, Description TEXT, Sort1, Sort2, Sort3, UNIQUE (Sort1, Sort2, Sort3, RowKey))
--
CREATE TABLE VL_MachineAttributeGroups_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_MachineAttributeGroups_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_MachineAttributeGroups_Search USING fts5(RowKey UNINDEXED, ID, Name, Description, content='VL_MachineAttributeGroups_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TRIGGER VL_MachineAttributeGroups_Search_Insert AFTER INSERT ON VL_MachineAttributeGroups BEGIN UPDATE VL_MachineAttributeGroups_SearchOrder SET Version = random(); INSERT INTO VL_MachineAttributeGroups_Search (VL_MachineAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_MachineAttributeGroups_SearchText WHERE RowKey = new.ID; DELETE FROM VL_MachineAttributeGroups_SearchText WHERE RowKey = new.ID; UPDATE VL_MachineAttributeGroups_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_MachineAttributeGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_MachineAttributeGroups WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_MachineAttributeGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_MachineAttributeGroups WHERE ID = new.ID) AS V); UPDATE VL_MachineAttributeGroups_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_MachineAttributeGroups_SearchText)) + 1); INSERT INTO VL_MachineAttributeGroups_SearchText (RowID, RowKey, ID, Name, Description, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_MachineAttributeGroups_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), LOWER(Name), Name, ID FROM VL_MachineAttributeGroups WHERE ID = new.ID; UPDATE VL_MachineAttributeGroups_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_MachineAttributeGroups_Search (rowid, RowKey, ID, Name, Description) SELECT RowID, RowKey, ID, Name, Description FROM VL_MachineAttributeGroups_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_MachineAttributeGroups_Search_Update AFTER UPDATE ON VL_MachineAttributeGroups BEGIN UPDATE VL_MachineAttributeGroups_SearchOrder SET Version = random(); INSERT INTO VL_MachineAttributeGroups_Search (VL_MachineAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_MachineAttributeGroups_SearchText WHERE RowKey = old.ID; DELETE FROM VL_MachineAttributeGroups_SearchText WHERE RowKey = old.ID; INSERT INTO VL_MachineAttributeGroups_Search (VL_MachineAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_MachineAttributeGroups_SearchText WHERE RowKey = new.ID; DELETE FROM VL_MachineAttributeGroups_SearchText WHERE RowKey = new.ID; UPDATE VL_MachineAttributeGroups_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_MachineAttributeGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_MachineAttributeGroups WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_MachineAttributeGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_MachineAttributeGroups WHERE ID = new.ID) AS V); UPDATE VL_MachineAttributeGroups_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_MachineAttributeGroups_SearchText)) + 1); INSERT INTO VL_MachineAttributeGroups_SearchText (RowID, RowKey, ID, Name, Description, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_MachineAttributeGroups_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), LOWER(Name), Name, ID FROM VL_MachineAttributeGroups WHERE ID = new.ID; UPDATE VL_MachineAttributeGroups_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_MachineAttributeGroups_Search (rowid, RowKey, ID, Name, Description) SELECT RowID, RowKey, ID, Name, Description FROM VL_MachineAttributeGroups_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_MachineAttributeGroups_Search_Delete AFTER DELETE ON VL_MachineAttributeGroups BEGIN UPDATE VL_MachineAttributeGroups_SearchOrder SET Version = random(); INSERT INTO VL_MachineAttributeGroups_Search (VL_MachineAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_MachineAttributeGroups_SearchText WHERE RowKey = old.ID; DELETE FROM VL_MachineAttributeGroups_SearchText WHERE RowKey = old.ID; END
--
INSERT INTO VL_MachineAttributeGroups_SearchText (RowID, RowKey, ID, Name, Description, Sort1, Sort2, Sort3) SELECT ROW_NUMBER() OVER (ORDER BY LOWER(Name), Name, ID, ID) * (4611686018427387903 / ((SELECT COUNT(*) FROM VL_MachineAttributeGroups) + 1)) - 2305843009213693952, ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), LOWER(Name), Name, ID FROM VL_MachineAttributeGroups
--
INSERT INTO VL_MachineAttributeGroups_Search (VL_MachineAttributeGroups_Search) VALUES ('rebuild')
--
CREATE TRIGGER VL_MachineAttributeGroups_Search_Spread AFTER UPDATE OF SpreadKey ON VL_MachineAttributeGroups_SearchOrder WHEN new.SpreadKey IS NOT NULL BEGIN UPDATE VL_MachineAttributeGroups_SearchOrder SET InOrder = CASE WHEN (COALESCE((SELECT X.RowID FROM VL_MachineAttributeGroups_SearchText X, VL_MachineAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_MachineAttributeGroups_SearchText X, VL_MachineAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / ((SELECT COUNT(*) FROM VL_MachineAttributeGroups_SearchText WHERE RowID > COALESCE((SELECT X.RowID FROM VL_MachineAttributeGroups_SearchText X, VL_MachineAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_MachineAttributeGroups_SearchText X, VL_MachineAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952)) + 2) >= 2 THEN 2 ELSE 0 END; INSERT INTO VL_MachineAttributeGroups_Search (VL_MachineAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_MachineAttributeGroups_SearchText WHERE (SELECT InOrder FROM VL_MachineAttributeGroups_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_MachineAttributeGroups_SearchText X, VL_MachineAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_MachineAttributeGroups_SearchText X, VL_MachineAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_MachineAttributeGroups_SearchText SET RowID = RowID - 4611686018427387904 WHERE (SELECT InOrder FROM VL_MachineAttributeGroups_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_MachineAttributeGroups_SearchText X, VL_MachineAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_MachineAttributeGroups_SearchText X, VL_MachineAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_MachineAttributeGroups_SearchText SET RowID = Spread.NewID FROM (SELECT RowKey AS SpreadKey, COALESCE((SELECT X.RowID FROM VL_MachineAttributeGroups_SearchText X, VL_MachineAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) + ROW_NUMBER() OVER (ORDER BY S.Sort1, S.Sort2, S.Sort3, S.RowKey) * ((COALESCE((SELECT X.RowID FROM VL_MachineAttributeGroups_SearchText X, VL_MachineAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_MachineAttributeGroups_SearchText X, VL_MachineAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / (COUNT(*) OVER () + 1)) AS NewID FROM VL_MachineAttributeGroups_SearchText S WHERE (SELECT InOrder FROM VL_MachineAttributeGroups_SearchOrder) = 2 AND (S.RowID < -2305843009213693952 OR S.RowKey = new.SpreadKey)) AS Spread WHERE VL_MachineAttributeGroups_SearchText.RowKey = Spread.SpreadKey; INSERT INTO VL_MachineAttributeGroups_Search (rowid, RowKey, ID, Name, Description) SELECT RowID, RowKey, ID, Name, Description FROM VL_MachineAttributeGroups_SearchText WHERE (SELECT InOrder FROM VL_MachineAttributeGroups_SearchOrder) = 2 AND RowKey <> new.SpreadKey AND RowID > COALESCE((SELECT X.RowID FROM VL_MachineAttributeGroups_SearchText X, VL_MachineAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_MachineAttributeGroups_SearchText X, VL_MachineAttributeGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_MachineAttributeGroups_SearchOrder SET InOrder = CASE InOrder WHEN 2 THEN 1 ELSE InOrder END, SpreadKey = NULL; END
--
SELECT COUNT(*) FROM VL_MachineAttributeGroups
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
DROP TRIGGER IF EXISTS VL_Customers_Search_Insert
--
DROP TRIGGER IF EXISTS VL_Customers_Search_Update
--
DROP TRIGGER IF EXISTS VL_Customers_Search_Delete
--
DROP TRIGGER IF EXISTS VL_Customers_Search_Spread
--
DROP TABLE IF EXISTS VL_Customers_Search
--
DROP TABLE IF EXISTS VL_Customers_SearchText
--
DROP TABLE IF EXISTS VL_Customers_SearchOrder
--
CREATE TABLE VL_Customers_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, Name TEXT, Description TEXT, Phone TEXT, Email TEXT, URL TEXT, Sort1, Sort2, Sort3, UNIQUE (Sort1, Sort2, Sort3, RowKey))
--
CREATE TABLE VL_Customers_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_Customers_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_Customers_Search USING fts5(RowKey UNINDEXED, ID, Name, Description, Phone, Email, URL, content='VL_Customers_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TRIGGER VL_Customers_Search_Insert AFTER INSERT ON VL_Customers BEGIN UPDATE VL_Customers_SearchOrder SET Version = random(); INSERT INTO VL_Customers_Search (VL_Customers_Search, rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Customers_SearchText WHERE RowKey = new.ID; DELETE FROM VL_Customers_SearchText WHERE RowKey = new.ID; UPDATE VL_Customers_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Customers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Customers WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Customers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Customers WHERE ID = new.ID) AS V); UPDATE VL_Customers_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Customers_SearchText)) + 1); INSERT INTO VL_Customers_SearchText (RowID, RowKey, ID, Name, Description, Phone, Email, URL, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Customers_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(Phone), VL_CaseFold(Email), VL_CaseFold(URL), LOWER(Name), Name, ID FROM VL_Customers WHERE ID = new.ID; UPDATE VL_Customers_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Customers_Search (rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Customers_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_Customers_Search_Update AFTER UPDATE ON VL_Customers BEGIN UPDATE VL_Customers_SearchOrder SET Version = random(); INSERT INTO VL_Customers_Search (VL_Customers_Search, rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Customers_SearchText WHERE RowKey = old.ID; DELETE FROM VL_Customers_SearchText WHERE RowKey = old.ID; INSERT INTO VL_Customers_Search (VL_Customers_Search, rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Customers_SearchText WHERE RowKey = new.ID; DELETE FROM VL_Customers_SearchText WHERE RowKey = new.ID; UPDATE VL_Customers_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Customers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Customers WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Customers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Customers WHERE ID = new.ID) AS V); UPDATE VL_Customers_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Customers_SearchText)) + 1); INSERT INTO VL_Customers_SearchText (RowID, RowKey, ID, Name, Description, Phone, Email, URL, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Customers_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(Phone), VL_CaseFold(Email), VL_CaseFold(URL), LOWER(Name), Name, ID FROM VL_Customers WHERE ID = new.ID; UPDATE VL_Customers_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Customers_Search (rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Customers_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_Customers_Search_Delete AFTER DELETE ON VL_Customers BEGIN UPDATE VL_Customers_SearchOrder SET Version = random(); INSERT INTO VL_Customers_Search (VL_Customers_Search, rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Customers_SearchText WHERE RowKey = old.ID; DELETE FROM VL_Customers_SearchText WHERE RowKey = old.ID; END
--
INSERT INTO VL_Customers_SearchText (RowID, RowKey, ID, Name, Description, Phone, Email, URL, Sort1, Sort2, Sort3) SELECT ROW_NUMBER() OVER (ORDER BY LOWER(Name), Name, ID, ID) * (4611686018427387903 / ((SELECT COUNT(*) FROM VL_Customers) + 1)) - 2305843009213693952, ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(Phone), VL_CaseFold(Email), VL_CaseFold(URL), LOWER(Name), Name, ID FROM VL_Customers
--
INSERT INTO VL_Customers_Search (VL_Customers_Search) VALUES ('rebuild')
--
CREATE TRIGGER VL_Customers_Search_Spread AFTER UPDATE OF SpreadKey ON VL_Customers_SearchOrder WHEN new.SpreadKey IS NOT NULL BEGIN UPDATE VL_Customers_SearchOrder SET InOrder = CASE WHEN (COALESCE((SELECT X.RowID FROM VL_Customers_SearchText X, VL_Customers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_Customers_SearchText X, VL_Customers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / ((SELECT COUNT(*) FROM VL_Customers_SearchText WHERE RowID > COALESCE((SELECT X.RowID FROM VL_Customers_SearchText X, VL_Customers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Customers_SearchText X, VL_Customers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952)) + 2) >= 2 THEN 2 ELSE 0 END; INSERT INTO VL_Customers_Search (VL_Customers_Search, rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Customers_SearchText WHERE (SELECT InOrder FROM VL_Customers_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_Customers_SearchText X, VL_Customers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Customers_SearchText X, VL_Customers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_Customers_SearchText SET RowID = RowID - 4611686018427387904 WHERE (SELECT InOrder FROM VL_Customers_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_Customers_SearchText X, VL_Customers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Customers_SearchText X, VL_Customers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_Customers_SearchText SET RowID = Spread.NewID FROM (SELECT RowKey AS SpreadKey, COALESCE((SELECT X.RowID FROM VL_Customers_SearchText X, VL_Customers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) + ROW_NUMBER() OVER (ORDER BY S.Sort1, S.Sort2, S.Sort3, S.RowKey) * ((COALESCE((SELECT X.RowID FROM VL_Customers_SearchText X, VL_Customers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_Customers_SearchText X, VL_Customers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / (COUNT(*) OVER () + 1)) AS NewID FROM VL_Customers_SearchText S WHERE (SELECT InOrder FROM VL_Customers_SearchOrder) = 2 AND (S.RowID < -2305843009213693952 OR S.RowKey = new.SpreadKey)) AS Spread WHERE VL_Customers_SearchText.RowKey = Spread.SpreadKey; INSERT INTO VL_Customers_Search (rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Customers_SearchText WHERE (SELECT InOrder FROM VL_Customers_SearchOrder) = 2 AND RowKey <> new.SpreadKey AND RowID > COALESCE((SELECT X.RowID FROM VL_Customers_SearchText X, VL_Customers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Customers_SearchText X, VL_Customers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_Customers_SearchOrder SET InOrder = CASE InOrder WHEN 2 THEN 1 ELSE InOrder END, SpreadKey = NULL; END
--
SELECT COUNT(*) FROM VL_Customers
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
DROP TRIGGER IF EXISTS VL_Suppliers_Search_Insert
--
DROP TRIGGER IF EXISTS VL_Suppliers_Search_Update
--
DROP TRIGGER IF EXISTS VL_Suppliers_Search_Delete
--
DROP TRIGGER IF EXISTS VL_Suppliers_Search_Spread
--
DROP TABLE IF EXISTS VL_Suppliers_Search
--
DROP TABLE IF EXISTS VL_Suppliers_SearchText
--
DROP TABLE IF EXISTS VL_Suppliers_SearchOrder
--
CREATE TABLE VL_Suppliers_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, Name TEXT, Description TEXT, Phone TEXT, Email TEXT, URL TEXT, Sort1, Sort2, Sort3, UNIQUE (Sort1, Sort2, Sort3, RowKey))
--
CREATE TABLE VL_Suppliers_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_Suppliers_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_Suppliers_Search USING fts5(RowKey UNINDEXED, ID, Name, Description, Phone, Email, URL, content='VL_Suppliers_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TRIGGER VL_Suppliers_Search_Insert AFTER INSERT ON VL_Suppliers BEGIN UPDATE VL_Suppliers_SearchOrder SET Version = random(); INSERT INTO VL_Suppliers_Search (VL_Suppliers_Search, rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Suppliers_SearchText WHERE RowKey = new.ID; DELETE FROM VL_Suppliers_SearchText WHERE RowKey = new.ID; UPDATE VL_Suppliers_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Suppliers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Suppliers WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Suppliers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Suppliers WHERE ID = new.ID) AS V); UPDATE VL_Suppliers_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Suppliers_SearchText)) + 1); INSERT INTO VL_Suppliers_SearchText (RowID, RowKey, ID, Name, Description, Phone, Email, URL, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Suppliers_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(Phone), VL_CaseFold(Email), VL_CaseFold(URL), LOWER(Name), Name, ID FROM VL_Suppliers WHERE ID = new.ID; UPDATE VL_Suppliers_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Suppliers_Search (rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Suppliers_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_Suppliers_Search_Update AFTER UPDATE ON VL_Suppliers BEGIN UPDATE VL_Suppliers_SearchOrder SET Version = random(); INSERT INTO VL_Suppliers_Search (VL_Suppliers_Search, rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Suppliers_SearchText WHERE RowKey = old.ID; DELETE FROM VL_Suppliers_SearchText WHERE RowKey = old.ID; INSERT INTO VL_Suppliers_Search (VL_Suppliers_Search, rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Suppliers_SearchText WHERE RowKey = new.ID; DELETE FROM VL_Suppliers_SearchText WHERE RowKey = new.ID; UPDATE VL_Suppliers_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Suppliers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Suppliers WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Suppliers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Suppliers WHERE ID = new.ID) AS V); UPDATE VL_Suppliers_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Suppliers_SearchText)) + 1); INSERT INTO VL_Suppliers_SearchText (RowID, RowKey, ID, Name, Description, Phone, Email, URL, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Suppliers_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(Phone), VL_CaseFold(Email), VL_CaseFold(URL), LOWER(Name), Name, ID FROM VL_Suppliers WHERE ID = new.ID; UPDATE VL_Suppliers_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Suppliers_Search (rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Suppliers_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_Suppliers_Search_Delete AFTER DELETE ON VL_Suppliers BEGIN UPDATE VL_Suppliers_SearchOrder SET Version = random(); INSERT INTO VL_Suppliers_Search (VL_Suppliers_Search, rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Suppliers_SearchText WHERE RowKey = old.ID; DELETE FROM VL_Suppliers_SearchText WHERE RowKey = old.ID; END
--
INSERT INTO VL_Suppliers_SearchText (RowID, RowKey, ID, Name, Description, Phone, Email, URL, Sort1, Sort2, Sort3) SELECT ROW_NUMBER() OVER (ORDER BY LOWER(Name), Name, ID, ID) * (4611686018427387903 / ((SELECT COUNT(*) FROM VL_Suppliers) + 1)) - 2305843009213693952, ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(Phone), VL_CaseFold(Email), VL_CaseFold(URL), LOWER(Name), Name, ID FROM VL_Suppliers
--
INSERT INTO VL_Suppliers_Search (VL_Suppliers_Search) VALUES ('rebuild')
--
CREATE TRIGGER VL_Suppliers_Search_Spread AFTER UPDATE OF SpreadKey ON VL_Suppliers_SearchOrder WHEN new.SpreadKey IS NOT NULL BEGIN UPDATE VL_Suppliers_SearchOrder SET InOrder = CASE WHEN (COALESCE((SELECT X.RowID FROM VL_Suppliers_SearchText X, VL_Suppliers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_Suppliers_SearchText X, VL_Suppliers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / ((SELECT COUNT(*) FROM VL_Suppliers_SearchText WHERE RowID > COALESCE((SELECT X.RowID FROM VL_Suppliers_SearchText X, VL_Suppliers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Suppliers_SearchText X, VL_Suppliers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952)) + 2) >= 2 THEN 2 ELSE 0 END; INSERT INTO VL_Suppliers_Search (VL_Suppliers_Search, rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Suppliers_SearchText WHERE (SELECT InOrder FROM VL_Suppliers_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_Suppliers_SearchText X, VL_Suppliers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Suppliers_SearchText X, VL_Suppliers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_Suppliers_SearchText SET RowID = RowID - 4611686018427387904 WHERE (SELECT InOrder FROM VL_Suppliers_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_Suppliers_SearchText X, VL_Suppliers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Suppliers_SearchText X, VL_Suppliers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_Suppliers_SearchText SET RowID = Spread.NewID FROM (SELECT RowKey AS SpreadKey, COALESCE((SELECT X.RowID FROM VL_Suppliers_SearchText X, VL_Suppliers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) + ROW_NUMBER() OVER (ORDER BY S.Sort1, S.Sort2, S.Sort3, S.RowKey) * ((COALESCE((SELECT X.RowID FROM VL_Suppliers_SearchText X, VL_Suppliers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_Suppliers_SearchText X, VL_Suppliers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / (COUNT(*) OVER () + 1)) AS NewID FROM VL_Suppliers_SearchText S WHERE (SELECT InOrder FROM VL_Suppliers_SearchOrder) = 2 AND (S.RowID < -2305843009213693952 OR S.RowKey = new.SpreadKey)) AS Spread WHERE VL_Suppliers_SearchText.RowKey = Spread.SpreadKey; INSERT INTO VL_Suppliers_Search (rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Suppliers_SearchText WHERE (SELECT InOrder FROM VL_Suppliers_SearchOrder) = 2 AND RowKey <> new.SpreadKey AND RowID > COALESCE((SELECT X.RowID FROM VL_Suppliers_SearchText X, VL_Suppliers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Suppliers_SearchText X, VL_Suppliers_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_Suppliers_SearchOrder SET InOrder = CASE InOrder WHEN 2 THEN 1 ELSE InOrder END, SpreadKey = NULL; END
--
SELECT COUNT(*) FROM VL_Suppliers
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
DROP TRIGGER IF EXISTS VL_PartInventory_Search_Insert
--
DROP TRIGGER IF EXISTS VL_PartInventory_Search_Update
--
DROP TRIGGER IF EXISTS VL_PartInventory_Search_Delete
--
DROP TRIGGER IF EXISTS VL_PartInventory_Search_Spread
--
DROP TABLE IF EXISTS VL_PartInventory_Search
--
DROP TABLE IF EXISTS VL_PartInventory_SearchText
--
DROP TABLE IF EXISTS VL_PartInventory_SearchOrder
--
CREATE TABLE VL_PartInventory_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, InventoryID TEXT, PartID TEXT, Location1 TEXT, Location2 TEXT, Location3 TEXT, Location4 TEXT, Notes TEXT)
--
CREATE TABLE VL_PartInventory_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_PartInventory_SearchOrder (InOrder) VALUES (0)
--
CREATE VIRTUAL TABLE VL_PartInventory_Search USING fts5(RowKey UNINDEXED, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes, content='VL_PartInventory_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TRIGGER VL_PartInventory_Search_Insert AFTER INSERT ON VL_PartInventory BEGIN UPDATE VL_PartInventory_SearchOrder SET Version = random(); INSERT INTO VL_PartInventory_Search (VL_PartInventory_Search, rowid, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes) SELECT 'delete', RowID, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM VL_PartInventory_SearchText WHERE RowKey = new.InventoryID; DELETE FROM VL_PartInventory_SearchText WHERE RowKey = new.InventoryID; INSERT INTO VL_PartInventory_SearchText (RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes) SELECT InventoryID, VL_CaseFold(InventoryID), VL_CaseFold(PartID), VL_CaseFold(Location1), VL_CaseFold(Location2), VL_CaseFold(Location3), VL_CaseFold(Location4), VL_CaseFold(Notes) FROM VL_PartInventory WHERE InventoryID = new.InventoryID; INSERT INTO VL_PartInventory_Search (rowid, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes) SELECT RowID, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM VL_PartInventory_SearchText WHERE RowKey = new.InventoryID; END
--
CREATE TRIGGER VL_PartInventory_Search_Update AFTER UPDATE OF InventoryID, PartID, Location1, Location2, Location3, Location4, Notes ON VL_PartInventory BEGIN UPDATE VL_PartInventory_SearchOrder SET Version = random(); INSERT INTO VL_PartInventory_Search (VL_PartInventory_Search, rowid, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes) SELECT 'delete', RowID, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM VL_PartInventory_SearchText WHERE RowKey = old.InventoryID; DELETE FROM VL_PartInventory_SearchText WHERE RowKey = old.InventoryID; INSERT INTO VL_PartInventory_Search (VL_PartInventory_Search, rowid, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes) SELECT 'delete', RowID, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM VL_PartInventory_SearchText WHERE RowKey = new.InventoryID; DELETE FROM VL_PartInventory_SearchText WHERE RowKey = new.InventoryID; INSERT INTO VL_PartInventory_SearchText (RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes) SELECT InventoryID, VL_CaseFold(InventoryID), VL_CaseFold(PartID), VL_CaseFold(Location1), VL_CaseFold(Location2), VL_CaseFold(Location3), VL_CaseFold(Location4), VL_CaseFold(Notes) FROM VL_PartInventory WHERE InventoryID = new.InventoryID; INSERT INTO VL_PartInventory_Search (rowid, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes) SELECT RowID, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM VL_PartInventory_SearchText WHERE RowKey = new.InventoryID; END
--
CREATE TRIGGER VL_PartInventory_Search_Delete AFTER DELETE ON VL_PartInventory BEGIN UPDATE VL_PartInventory_SearchOrder SET Version = random(); INSERT INTO VL_PartInventory_Search (VL_PartInventory_Search, rowid, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes) SELECT 'delete', RowID, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM VL_PartInventory_SearchText WHERE RowKey = old.InventoryID; DELETE FROM VL_PartInventory_SearchText WHERE RowKey = old.InventoryID; END
--
INSERT INTO VL_PartInventory_SearchText (RowID, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes) SELECT NULL, InventoryID, VL_CaseFold(InventoryID), VL_CaseFold(PartID), VL_CaseFold(Location1), VL_CaseFold(Location2), VL_CaseFold(Location3), VL_CaseFold(Location4), VL_CaseFold(Notes) FROM VL_PartInventory
--
INSERT INTO VL_PartInventory_Search (VL_PartInventory_Search) VALUES ('rebuild')
--
SELECT COUNT(*) FROM VL_PartInventory
--
