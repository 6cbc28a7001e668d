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
SELECT name FROM sqlite_master WHERE type = 'table' AND (name = ? OR name LIKE '%!_SearchGone' ESCAPE '!')
--
SELECT CASE WHEN COUNT(*) = 2 THEN 1 ELSE 0 END FROM sqlite_master WHERE type = 'table' AND name IN (?, ?)
--
DROP TRIGGER IF EXISTS VL_Parts_NameGrams_Insert
--
DROP TRIGGER IF EXISTS VL_Parts_NameGrams_Update
--
DROP TRIGGER IF EXISTS VL_Parts_NameGrams_Delete
--
DROP TABLE IF EXISTS VL_Parts_NameGrams
--
DROP TABLE IF EXISTS VL_Parts_NameOthers
--
CREATE TABLE VL_Parts_NameGrams (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL) WITHOUT ROWID
--
CREATE TABLE VL_Parts_NameOthers (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
INSERT INTO VL_Parts_NameOthers (RowKey) SELECT PartID FROM VL_Parts AS S WHERE (COALESCE(length(CAST(S.PartID AS BLOB)) <> length(S.PartID), 0) OR COALESCE(length(CAST(S.Name AS BLOB)) <> length(S.Name), 0) OR COALESCE(length(CAST(S.PartNumber AS BLOB)) <> length(S.PartNumber), 0))
--
SELECT PartID, Name, PartNumber FROM VL_Parts AS S WHERE NOT (COALESCE(length(CAST(S.PartID AS BLOB)) <> length(S.PartID), 0) OR COALESCE(length(CAST(S.Name AS BLOB)) <> length(S.Name), 0) OR COALESCE(length(CAST(S.PartNumber AS BLOB)) <> length(S.PartNumber), 0))
--
CREATE TRIGGER VL_Parts_NameGrams_Insert AFTER INSERT ON VL_Parts BEGIN INSERT INTO VL_Parts_NameGrams (Gram, Rows) SELECT value, 1 FROM (SELECT value FROM json_each(VL_SearchPieces(LOWER(new.PartID), LOWER(new.Name), LOWER(new.PartNumber)))) WHERE NOT (COALESCE(length(CAST(new.PartID AS BLOB)) <> length(new.PartID), 0) OR COALESCE(length(CAST(new.Name AS BLOB)) <> length(new.Name), 0) OR COALESCE(length(CAST(new.PartNumber AS BLOB)) <> length(new.PartNumber), 0)) ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; INSERT INTO VL_Parts_NameOthers (RowKey) SELECT new.PartID WHERE (COALESCE(length(CAST(new.PartID AS BLOB)) <> length(new.PartID), 0) OR COALESCE(length(CAST(new.Name AS BLOB)) <> length(new.Name), 0) OR COALESCE(length(CAST(new.PartNumber AS BLOB)) <> length(new.PartNumber), 0)); END
--
CREATE TRIGGER VL_Parts_NameGrams_Update AFTER UPDATE OF PartID, Name, PartNumber ON VL_Parts WHEN old.PartID IS NOT new.PartID OR old.Name IS NOT new.Name OR old.PartNumber IS NOT new.PartNumber BEGIN UPDATE VL_Parts_NameGrams SET Rows = Rows - 1 WHERE NOT (COALESCE(length(CAST(old.PartID AS BLOB)) <> length(old.PartID), 0) OR COALESCE(length(CAST(old.Name AS BLOB)) <> length(old.Name), 0) OR COALESCE(length(CAST(old.PartNumber AS BLOB)) <> length(old.PartNumber), 0)) AND Gram IN (SELECT value FROM json_each(VL_SearchPieces(LOWER(old.PartID), LOWER(old.Name), LOWER(old.PartNumber)))); DELETE FROM VL_Parts_NameOthers WHERE RowKey = old.PartID; INSERT INTO VL_Parts_NameGrams (Gram, Rows) SELECT value, 1 FROM (SELECT value FROM json_each(VL_SearchPieces(LOWER(new.PartID), LOWER(new.Name), LOWER(new.PartNumber)))) WHERE NOT (COALESCE(length(CAST(new.PartID AS BLOB)) <> length(new.PartID), 0) OR COALESCE(length(CAST(new.Name AS BLOB)) <> length(new.Name), 0) OR COALESCE(length(CAST(new.PartNumber AS BLOB)) <> length(new.PartNumber), 0)) ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; INSERT INTO VL_Parts_NameOthers (RowKey) SELECT new.PartID WHERE (COALESCE(length(CAST(new.PartID AS BLOB)) <> length(new.PartID), 0) OR COALESCE(length(CAST(new.Name AS BLOB)) <> length(new.Name), 0) OR COALESCE(length(CAST(new.PartNumber AS BLOB)) <> length(new.PartNumber), 0)); END
--
CREATE TRIGGER VL_Parts_NameGrams_Delete AFTER DELETE ON VL_Parts BEGIN UPDATE VL_Parts_NameGrams SET Rows = Rows - 1 WHERE NOT (COALESCE(length(CAST(old.PartID AS BLOB)) <> length(old.PartID), 0) OR COALESCE(length(CAST(old.Name AS BLOB)) <> length(old.Name), 0) OR COALESCE(length(CAST(old.PartNumber AS BLOB)) <> length(old.PartNumber), 0)) AND Gram IN (SELECT value FROM json_each(VL_SearchPieces(LOWER(old.PartID), LOWER(old.Name), LOWER(old.PartNumber)))); DELETE FROM VL_Parts_NameOthers WHERE RowKey = old.PartID; END
--
SELECT COUNT(*) FROM VL_Parts
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
DROP TRIGGER IF EXISTS VL_Parts_Search_Insert
--
DROP TRIGGER IF EXISTS VL_Parts_Search_Update
--
DROP TRIGGER IF EXISTS VL_Parts_Search_Held
--
DROP TRIGGER IF EXISTS VL_Parts_Search_Delete
--
DROP TRIGGER IF EXISTS VL_Parts_Search_Gone
--
DROP TRIGGER IF EXISTS VL_Parts_Search_Spread
--
DROP TABLE IF EXISTS VL_Parts_Search
--
DROP TABLE IF EXISTS VL_Parts_SearchText
--
DROP TABLE IF EXISTS VL_Parts_SearchOrder
--
DROP TABLE IF EXISTS VL_Parts_SearchHeld
--
DROP TABLE IF EXISTS VL_Parts_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
DELETE FROM VL_SearchPiecesGone WHERE Counts = 'VL_Parts_SearchGrams'
--
DROP TABLE IF EXISTS VL_Parts_SearchGrams
--
DROP TABLE IF EXISTS VL_Parts_SearchBlocks
--
DROP TABLE IF EXISTS VL_Parts_SearchBlockGrams
--
DROP TABLE IF EXISTS VL_Parts_SearchRows
--
DROP TABLE IF EXISTS VL_Parts_SearchMasks
--
DROP TRIGGER IF EXISTS VL_Parts_SearchGrams_RowInsert
--
DROP TRIGGER IF EXISTS VL_Parts_SearchGrams_RowUpdate
--
DROP TRIGGER IF EXISTS VL_Parts_SearchGrams_RowDelete
--
DROP TRIGGER IF EXISTS VL_Parts_SearchGrams_RowGone
--
CREATE TABLE VL_Parts_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, PartID TEXT, Name TEXT, Description TEXT, PartNumber TEXT, Sort1, Sort2, Sort3, UNIQUE (Sort1, Sort2, Sort3, RowKey))
--
CREATE TABLE VL_Parts_SearchGrams (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL) WITHOUT ROWID
--
CREATE TRIGGER VL_Parts_SearchGrams_Insert AFTER INSERT ON VL_Parts_SearchText BEGIN INSERT INTO VL_Parts_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.PartID, new.Name, new.Description, new.PartNumber)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_Parts_SearchGrams_Update AFTER UPDATE OF PartID, Name, Description, PartNumber ON VL_Parts_SearchText BEGIN UPDATE VL_Parts_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.PartID, old.Name, old.Description, old.PartNumber)) AS P); INSERT INTO VL_Parts_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.PartID, new.Name, new.Description, new.PartNumber)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_Parts_SearchGrams_Delete AFTER DELETE ON VL_Parts_SearchText WHEN VL_SearchDeletesHeld() <> 2 BEGIN UPDATE VL_Parts_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.PartID, old.Name, old.Description, old.PartNumber)) AS P); END
--
CREATE TABLE VL_Parts_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_Parts_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_Parts_Search USING fts5(RowKey UNINDEXED, PartID, Name, Description, PartNumber, content='VL_Parts_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TABLE IF NOT EXISTS VL_Parts_SearchGone (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
CREATE TRIGGER VL_Parts_Search_Insert AFTER INSERT ON VL_Parts BEGIN UPDATE VL_Parts_SearchOrder SET Version = random(); DELETE FROM VL_Parts_SearchGone WHERE RowKey = new.PartID; INSERT INTO VL_Parts_Search (VL_Parts_Search, rowid, RowKey, PartID, Name, Description, PartNumber) SELECT 'delete', RowID, RowKey, PartID, Name, Description, PartNumber FROM VL_Parts_SearchText WHERE RowKey = new.PartID; DELETE FROM VL_Parts_SearchText WHERE RowKey = new.PartID; UPDATE VL_Parts_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Parts_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, PartID AS Sort3, CAST(PartID AS TEXT) AS RowKey FROM VL_Parts WHERE PartID = new.PartID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Parts_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, PartID AS Sort3, CAST(PartID AS TEXT) AS RowKey FROM VL_Parts WHERE PartID = new.PartID) AS V); UPDATE VL_Parts_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Parts_SearchText)) + 1); INSERT INTO VL_Parts_SearchText (RowID, RowKey, PartID, Name, Description, PartNumber, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Parts_SearchOrder), PartID, VL_CaseFold(PartID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(PartNumber), LOWER(Name), Name, PartID FROM VL_Parts WHERE PartID = new.PartID; UPDATE VL_Parts_SearchOrder SET SpreadKey = new.PartID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Parts_Search (rowid, RowKey, PartID, Name, Description, PartNumber) SELECT RowID, RowKey, PartID, Name, Description, PartNumber FROM VL_Parts_SearchText WHERE RowKey = new.PartID; END
--
CREATE TRIGGER VL_Parts_Search_Update AFTER UPDATE OF PartID, Name, Description, PartNumber ON VL_Parts WHEN (old.PartID IS NOT new.PartID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description OR old.PartNumber IS NOT new.PartNumber) AND NOT (VL_WordIndexHeld() AND old.PartID IS new.PartID AND old.Name IS new.Name) BEGIN UPDATE VL_Parts_SearchOrder SET Version = random(); DELETE FROM VL_Parts_SearchGone WHERE RowKey IN (old.PartID, new.PartID); INSERT INTO VL_Parts_Search (VL_Parts_Search, rowid, RowKey, PartID, Name, Description, PartNumber) SELECT 'delete', RowID, RowKey, PartID, Name, Description, PartNumber FROM VL_Parts_SearchText WHERE RowKey = old.PartID; DELETE FROM VL_Parts_SearchText WHERE RowKey = old.PartID; INSERT INTO VL_Parts_Search (VL_Parts_Search, rowid, RowKey, PartID, Name, Description, PartNumber) SELECT 'delete', RowID, RowKey, PartID, Name, Description, PartNumber FROM VL_Parts_SearchText WHERE RowKey = new.PartID; DELETE FROM VL_Parts_SearchText WHERE RowKey = new.PartID; UPDATE VL_Parts_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Parts_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, PartID AS Sort3, CAST(PartID AS TEXT) AS RowKey FROM VL_Parts WHERE PartID = new.PartID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Parts_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, PartID AS Sort3, CAST(PartID AS TEXT) AS RowKey FROM VL_Parts WHERE PartID = new.PartID) AS V); UPDATE VL_Parts_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Parts_SearchText)) + 1); INSERT INTO VL_Parts_SearchText (RowID, RowKey, PartID, Name, Description, PartNumber, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Parts_SearchOrder), PartID, VL_CaseFold(PartID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(PartNumber), LOWER(Name), Name, PartID FROM VL_Parts WHERE PartID = new.PartID; UPDATE VL_Parts_SearchOrder SET SpreadKey = new.PartID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Parts_Search (rowid, RowKey, PartID, Name, Description, PartNumber) SELECT RowID, RowKey, PartID, Name, Description, PartNumber FROM VL_Parts_SearchText WHERE RowKey = new.PartID; END
--
CREATE TABLE IF NOT EXISTS VL_Parts_SearchHeld (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TRIGGER VL_Parts_Search_Held AFTER UPDATE OF PartID, Name, Description, PartNumber ON VL_Parts WHEN (old.PartID IS NOT new.PartID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description OR old.PartNumber IS NOT new.PartNumber) AND VL_WordIndexHeld() AND old.PartID IS new.PartID AND old.Name IS new.Name BEGIN INSERT OR IGNORE INTO VL_Parts_SearchHeld (RowKey) VALUES (new.PartID); END
--
CREATE TRIGGER VL_Parts_Search_Delete AFTER DELETE ON VL_Parts WHEN NOT VL_SearchDeletesHeld() BEGIN UPDATE VL_Parts_SearchOrder SET Version = random(); INSERT INTO VL_Parts_Search (VL_Parts_Search, rowid, RowKey, PartID, Name, Description, PartNumber) SELECT 'delete', RowID, RowKey, PartID, Name, Description, PartNumber FROM VL_Parts_SearchText WHERE RowKey = old.PartID; DELETE FROM VL_Parts_SearchText WHERE RowKey = old.PartID; END
--
CREATE TRIGGER VL_Parts_Search_Gone AFTER DELETE ON VL_Parts WHEN VL_SearchDeletesHeld() BEGIN UPDATE VL_Parts_SearchOrder SET Version = random(); INSERT OR IGNORE INTO VL_Parts_SearchGone (RowKey) VALUES (old.PartID); END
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
DROP TRIGGER IF EXISTS VL_Products_Search_Held
--
DROP TRIGGER IF EXISTS VL_Products_Search_Delete
--
DROP TRIGGER IF EXISTS VL_Products_Search_Gone
--
DROP TRIGGER IF EXISTS VL_Products_Search_Spread
--
DROP TABLE IF EXISTS VL_Products_Search
--
DROP TABLE IF EXISTS VL_Products_SearchText
--
DROP TABLE IF EXISTS VL_Products_SearchOrder
--
DROP TABLE IF EXISTS VL_Products_SearchHeld
--
DROP TABLE IF EXISTS VL_Products_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
DELETE FROM VL_SearchPiecesGone WHERE Counts = 'VL_Products_SearchGrams'
--
DROP TABLE IF EXISTS VL_Products_SearchGrams
--
DROP TABLE IF EXISTS VL_Products_SearchBlocks
--
DROP TABLE IF EXISTS VL_Products_SearchBlockGrams
--
DROP TABLE IF EXISTS VL_Products_SearchRows
--
DROP TABLE IF EXISTS VL_Products_SearchMasks
--
DROP TRIGGER IF EXISTS VL_Products_SearchGrams_RowInsert
--
DROP TRIGGER IF EXISTS VL_Products_SearchGrams_RowUpdate
--
DROP TRIGGER IF EXISTS VL_Products_SearchGrams_RowDelete
--
DROP TRIGGER IF EXISTS VL_Products_SearchGrams_RowGone
--
CREATE TABLE VL_Products_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, Name TEXT, Description TEXT, PartNumber TEXT, Sort1, Sort2, Sort3, UNIQUE (Sort1, Sort2, Sort3, RowKey))
--
CREATE TABLE VL_Products_SearchGrams (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL) WITHOUT ROWID
--
CREATE TRIGGER VL_Products_SearchGrams_Insert AFTER INSERT ON VL_Products_SearchText BEGIN INSERT INTO VL_Products_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Description, new.PartNumber)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_Products_SearchGrams_Update AFTER UPDATE OF ID, Name, Description, PartNumber ON VL_Products_SearchText BEGIN UPDATE VL_Products_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Description, old.PartNumber)) AS P); INSERT INTO VL_Products_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Description, new.PartNumber)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_Products_SearchGrams_Delete AFTER DELETE ON VL_Products_SearchText WHEN VL_SearchDeletesHeld() <> 2 BEGIN UPDATE VL_Products_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Description, old.PartNumber)) AS P); END
--
CREATE TABLE VL_Products_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_Products_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_Products_Search USING fts5(RowKey UNINDEXED, ID, Name, Description, PartNumber, content='VL_Products_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TABLE IF NOT EXISTS VL_Products_SearchGone (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
CREATE TRIGGER VL_Products_Search_Insert AFTER INSERT ON VL_Products BEGIN UPDATE VL_Products_SearchOrder SET Version = random(); DELETE FROM VL_Products_SearchGone WHERE RowKey = new.ID; INSERT INTO VL_Products_Search (VL_Products_Search, rowid, RowKey, ID, Name, Description, PartNumber) SELECT 'delete', RowID, RowKey, ID, Name, Description, PartNumber FROM VL_Products_SearchText WHERE RowKey = new.ID; DELETE FROM VL_Products_SearchText WHERE RowKey = new.ID; UPDATE VL_Products_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Products_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Products WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Products_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Products WHERE ID = new.ID) AS V); UPDATE VL_Products_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Products_SearchText)) + 1); INSERT INTO VL_Products_SearchText (RowID, RowKey, ID, Name, Description, PartNumber, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Products_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(PartNumber), LOWER(Name), Name, ID FROM VL_Products WHERE ID = new.ID; UPDATE VL_Products_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Products_Search (rowid, RowKey, ID, Name, Description, PartNumber) SELECT RowID, RowKey, ID, Name, Description, PartNumber FROM VL_Products_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_Products_Search_Update AFTER UPDATE OF ID, Name, Description, PartNumber ON VL_Products WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description OR old.PartNumber IS NOT new.PartNumber) AND NOT (VL_WordIndexHeld() AND old.ID IS new.ID AND old.Name IS new.Name) BEGIN UPDATE VL_Products_SearchOrder SET Version = random(); DELETE FROM VL_Products_SearchGone WHERE RowKey IN (old.ID, new.ID); INSERT INTO VL_Products_Search (VL_Products_Search, rowid, RowKey, ID, Name, Description, PartNumber) SELECT 'delete', RowID, RowKey, ID, Name, Description, PartNumber FROM VL_Products_SearchText WHERE RowKey = old.ID; DELETE FROM VL_Products_SearchText WHERE RowKey = old.ID; INSERT INTO VL_Products_Search (VL_Products_Search, rowid, RowKey, ID, Name, Description, PartNumber) SELECT 'delete', RowID, RowKey, ID, Name, Description, PartNumber FROM VL_Products_SearchText WHERE RowKey = new.ID; DELETE FROM VL_Products_SearchText WHERE RowKey = new.ID; UPDATE VL_Products_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Products_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Products WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Products_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Products WHERE ID = new.ID) AS V); UPDATE VL_Products_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Products_SearchText)) + 1); INSERT INTO VL_Products_SearchText (RowID, RowKey, ID, Name, Description, PartNumber, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Products_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(PartNumber), LOWER(Name), Name, ID FROM VL_Products WHERE ID = new.ID; UPDATE VL_Products_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Products_Search (rowid, RowKey, ID, Name, Description, PartNumber) SELECT RowID, RowKey, ID, Name, Description, PartNumber FROM VL_Products_SearchText WHERE RowKey = new.ID; END
--
CREATE TABLE IF NOT EXISTS VL_Products_SearchHeld (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TRIGGER VL_Products_Search_Held AFTER UPDATE OF ID, Name, Description, PartNumber ON VL_Products WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description OR old.PartNumber IS NOT new.PartNumber) AND VL_WordIndexHeld() AND old.ID IS new.ID AND old.Name IS new.Name BEGIN INSERT OR IGNORE INTO VL_Products_SearchHeld (RowKey) VALUES (new.ID); END
--
CREATE TRIGGER VL_Products_Search_Delete AFTER DELETE ON VL_Products WHEN NOT VL_SearchDeletesHeld() BEGIN UPDATE VL_Products_SearchOrder SET Version = random(); INSERT INTO VL_Products_Search (VL_Products_Search, rowid, RowKey, ID, Name, Description, PartNumber) SELECT 'delete', RowID, RowKey, ID, Name, Description, PartNumber FROM VL_Products_SearchText WHERE RowKey = old.ID; DELETE FROM VL_Products_SearchText WHERE RowKey = old.ID; END
--
CREATE TRIGGER VL_Products_Search_Gone AFTER DELETE ON VL_Products WHEN VL_SearchDeletesHeld() BEGIN UPDATE VL_Products_SearchOrder SET Version = random(); INSERT OR IGNORE INTO VL_Products_SearchGone (RowKey) VALUES (old.ID); END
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
DROP TRIGGER IF EXISTS VL_Categories_Search_Held
--
DROP TRIGGER IF EXISTS VL_Categories_Search_Delete
--
DROP TRIGGER IF EXISTS VL_Categories_Search_Gone
--
DROP TRIGGER IF EXISTS VL_Categories_Search_Spread
--
DROP TABLE IF EXISTS VL_Categories_Search
--
DROP TABLE IF EXISTS VL_Categories_SearchText
--
DROP TABLE IF EXISTS VL_Categories_SearchOrder
--
DROP TABLE IF EXISTS VL_Categories_SearchHeld
--
DROP TABLE IF EXISTS VL_Categories_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
DELETE FROM VL_SearchPiecesGone WHERE Counts = 'VL_Categories_SearchGrams'
--
DROP TABLE IF EXISTS VL_Categories_SearchGrams
--
DROP TABLE IF EXISTS VL_Categories_SearchBlocks
--
DROP TABLE IF EXISTS VL_Categories_SearchBlockGrams
--
DROP TABLE IF EXISTS VL_Categories_SearchRows
--
DROP TABLE IF EXISTS VL_Categories_SearchMasks
--
DROP TRIGGER IF EXISTS VL_Categories_SearchGrams_RowInsert
--
DROP TRIGGER IF EXISTS VL_Categories_SearchGrams_RowUpdate
--
DROP TRIGGER IF EXISTS VL_Categories_SearchGrams_RowDelete
--
DROP TRIGGER IF EXISTS VL_Categories_SearchGrams_RowGone
--
CREATE TABLE VL_Categories_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, CategoryID TEXT, CategoryName TEXT, CategoryDescription TEXT, Sort1, Sort2, Sort3, UNIQUE (Sort1, Sort2, Sort3, RowKey))
--
CREATE TABLE VL_Categories_SearchGrams (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL) WITHOUT ROWID
--
CREATE TRIGGER VL_Categories_SearchGrams_Insert AFTER INSERT ON VL_Categories_SearchText BEGIN INSERT INTO VL_Categories_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.CategoryID, new.CategoryName, new.CategoryDescription)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_Categories_SearchGrams_Update AFTER UPDATE OF CategoryID, CategoryName, CategoryDescription ON VL_Categories_SearchText BEGIN UPDATE VL_Categories_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.CategoryID, old.CategoryName, old.CategoryDescription)) AS P); INSERT INTO VL_Categories_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.CategoryID, new.CategoryName, new.CategoryDescription)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_Categories_SearchGrams_Delete AFTER DELETE ON VL_Categories_SearchText WHEN VL_SearchDeletesHeld() <> 2 BEGIN UPDATE VL_Categories_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.CategoryID, old.CategoryName, old.CategoryDescription)) AS P); END
--
CREATE TABLE VL_Categories_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_Categories_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_Categories_Search USING fts5(RowKey UNINDEXED, CategoryID, CategoryName, CategoryDescription, content='VL_Categories_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TABLE IF NOT EXISTS VL_Categories_SearchGone (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
CREATE TRIGGER VL_Categories_Search_Insert AFTER INSERT ON VL_Categories BEGIN UPDATE VL_Categories_SearchOrder SET Version = random(); DELETE FROM VL_Categories_SearchGone WHERE RowKey = new.CategoryID; INSERT INTO VL_Categories_Search (VL_Categories_Search, rowid, RowKey, CategoryID, CategoryName, CategoryDescription) SELECT 'delete', RowID, RowKey, CategoryID, CategoryName, CategoryDescription FROM VL_Categories_SearchText WHERE RowKey = new.CategoryID; DELETE FROM VL_Categories_SearchText WHERE RowKey = new.CategoryID; UPDATE VL_Categories_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Categories_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(CategoryName) AS Sort1, CategoryName AS Sort2, CategoryID AS Sort3, CAST(CategoryID AS TEXT) AS RowKey FROM VL_Categories WHERE CategoryID = new.CategoryID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Categories_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(CategoryName) AS Sort1, CategoryName AS Sort2, CategoryID AS Sort3, CAST(CategoryID AS TEXT) AS RowKey FROM VL_Categories WHERE CategoryID = new.CategoryID) AS V); UPDATE VL_Categories_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Categories_SearchText)) + 1); INSERT INTO VL_Categories_SearchText (RowID, RowKey, CategoryID, CategoryName, CategoryDescription, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Categories_SearchOrder), CategoryID, VL_CaseFold(CategoryID), VL_CaseFold(CategoryName), VL_CaseFold(CategoryDescription), LOWER(CategoryName), CategoryName, CategoryID FROM VL_Categories WHERE CategoryID = new.CategoryID; UPDATE VL_Categories_SearchOrder SET SpreadKey = new.CategoryID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Categories_Search (rowid, RowKey, CategoryID, CategoryName, CategoryDescription) SELECT RowID, RowKey, CategoryID, CategoryName, CategoryDescription FROM VL_Categories_SearchText WHERE RowKey = new.CategoryID; END
--
CREATE TRIGGER VL_Categories_Search_Update AFTER UPDATE OF CategoryID, CategoryName, CategoryDescription ON VL_Categories WHEN (old.CategoryID IS NOT new.CategoryID OR old.CategoryName IS NOT new.CategoryName OR old.CategoryDescription IS NOT new.CategoryDescription) AND NOT (VL_WordIndexHeld() AND old.CategoryID IS new.CategoryID AND old.CategoryName IS new.CategoryName) BEGIN UPDATE VL_Categories_SearchOrder SET Version = random(); DELETE FROM VL_Categories_SearchGone WHERE RowKey IN (old.CategoryID, new.CategoryID); INSERT INTO VL_Categories_Search (VL_Categories_Search, rowid, RowKey, CategoryID, CategoryName, CategoryDescription) SELECT 'delete', RowID, RowKey, CategoryID, CategoryName, CategoryDescription FROM VL_Categories_SearchText WHERE RowKey = old.CategoryID; DELETE FROM VL_Categories_SearchText WHERE RowKey = old.CategoryID; INSERT INTO VL_Categories_Search (VL_Categories_Search, rowid, RowKey, CategoryID, CategoryName, CategoryDescription) SELECT 'delete', RowID, RowKey, CategoryID, CategoryName, CategoryDescription FROM VL_Categories_SearchText WHERE RowKey = new.CategoryID; DELETE FROM VL_Categories_SearchText WHERE RowKey = new.CategoryID; UPDATE VL_Categories_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Categories_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(CategoryName) AS Sort1, CategoryName AS Sort2, CategoryID AS Sort3, CAST(CategoryID AS TEXT) AS RowKey FROM VL_Categories WHERE CategoryID = new.CategoryID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Categories_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(CategoryName) AS Sort1, CategoryName AS Sort2, CategoryID AS Sort3, CAST(CategoryID AS TEXT) AS RowKey FROM VL_Categories WHERE CategoryID = new.CategoryID) AS V); UPDATE VL_Categories_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Categories_SearchText)) + 1); INSERT INTO VL_Categories_SearchText (RowID, RowKey, CategoryID, CategoryName, CategoryDescription, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Categories_SearchOrder), CategoryID, VL_CaseFold(CategoryID), VL_CaseFold(CategoryName), VL_CaseFold(CategoryDescription), LOWER(CategoryName), CategoryName, CategoryID FROM VL_Categories WHERE CategoryID = new.CategoryID; UPDATE VL_Categories_SearchOrder SET SpreadKey = new.CategoryID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Categories_Search (rowid, RowKey, CategoryID, CategoryName, CategoryDescription) SELECT RowID, RowKey, CategoryID, CategoryName, CategoryDescription FROM VL_Categories_SearchText WHERE RowKey = new.CategoryID; END
--
CREATE TABLE IF NOT EXISTS VL_Categories_SearchHeld (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TRIGGER VL_Categories_Search_Held AFTER UPDATE OF CategoryID, CategoryName, CategoryDescription ON VL_Categories WHEN (old.CategoryID IS NOT new.CategoryID OR old.CategoryName IS NOT new.CategoryName OR old.CategoryDescription IS NOT new.CategoryDescription) AND VL_WordIndexHeld() AND old.CategoryID IS new.CategoryID AND old.CategoryName IS new.CategoryName BEGIN INSERT OR IGNORE INTO VL_Categories_SearchHeld (RowKey) VALUES (new.CategoryID); END
--
CREATE TRIGGER VL_Categories_Search_Delete AFTER DELETE ON VL_Categories WHEN NOT VL_SearchDeletesHeld() BEGIN UPDATE VL_Categories_SearchOrder SET Version = random(); INSERT INTO VL_Categories_Search (VL_Categories_Search, rowid, RowKey, CategoryID, CategoryName, CategoryDescription) SELECT 'delete', RowID, RowKey, CategoryID, CategoryName, CategoryDescription FROM VL_Categories_SearchText WHERE RowKey = old.CategoryID; DELETE FROM VL_Categories_SearchText WHERE RowKey = old.CategoryID; END
--
CREATE TRIGGER VL_Categories_Search_Gone AFTER DELETE ON VL_Categories WHEN VL_SearchDeletesHeld() BEGIN UPDATE VL_Categories_SearchOrder SET Version = random(); INSERT OR IGNORE INTO VL_Categories_SearchGone (RowKey) VALUES (old.CategoryID); END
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
DROP TRIGGER IF EXISTS VL_Manufacturers_Search_Held
--
DROP TRIGGER IF EXISTS VL_Manufacturers_Search_Delete
--
DROP TRIGGER IF EXISTS VL_Manufacturers_Search_Gone
--
DROP TRIGGER IF EXISTS VL_Manufacturers_Search_Spread
--
DROP TABLE IF EXISTS VL_Manufacturers_Search
--
DROP TABLE IF EXISTS VL_Manufacturers_SearchText
--
DROP TABLE IF EXISTS VL_Manufacturers_SearchOrder
--
DROP TABLE IF EXISTS VL_Manufacturers_SearchHeld
--
DROP TABLE IF EXISTS VL_Manufacturers_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
DELETE FROM VL_SearchPiecesGone WHERE Counts = 'VL_Manufacturers_SearchGrams'
--
DROP TABLE IF EXISTS VL_Manufacturers_SearchGrams
--
DROP TABLE IF EXISTS VL_Manufacturers_SearchBlocks
--
DROP TABLE IF EXISTS VL_Manufacturers_SearchBlockGrams
--
DROP TABLE IF EXISTS VL_Manufacturers_SearchRows
--
DROP TABLE IF EXISTS VL_Manufacturers_SearchMasks
--
DROP TRIGGER IF EXISTS VL_Manufacturers_SearchGrams_RowInsert
--
DROP TRIGGER IF EXISTS VL_Manufacturers_SearchGrams_RowUpdate
--
DROP TRIGGER IF EXISTS VL_Manufacturers_SearchGrams_RowDelete
--
DROP TRIGGER IF EXISTS VL_Manufacturers_SearchGrams_RowGone
--
CREATE TABLE VL_Manufacturers_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, Name TEXT, Description TEXT, URL TEXT, Sort1, Sort2, Sort3, UNIQUE (Sort1, Sort2, Sort3, RowKey))
--
CREATE TABLE VL_Manufacturers_SearchGrams (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL) WITHOUT ROWID
--
CREATE TRIGGER VL_Manufacturers_SearchGrams_Insert AFTER INSERT ON VL_Manufacturers_SearchText BEGIN INSERT INTO VL_Manufacturers_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Description, new.URL)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_Manufacturers_SearchGrams_Update AFTER UPDATE OF ID, Name, Description, URL ON VL_Manufacturers_SearchText BEGIN UPDATE VL_Manufacturers_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Description, old.URL)) AS P); INSERT INTO VL_Manufacturers_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Description, new.URL)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_Manufacturers_SearchGrams_Delete AFTER DELETE ON VL_Manufacturers_SearchText WHEN VL_SearchDeletesHeld() <> 2 BEGIN UPDATE VL_Manufacturers_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Description, old.URL)) AS P); END
--
CREATE TABLE VL_Manufacturers_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_Manufacturers_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_Manufacturers_Search USING fts5(RowKey UNINDEXED, ID, Name, Description, URL, content='VL_Manufacturers_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TABLE IF NOT EXISTS VL_Manufacturers_SearchGone (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
CREATE TRIGGER VL_Manufacturers_Search_Insert AFTER INSERT ON VL_Manufacturers BEGIN UPDATE VL_Manufacturers_SearchOrder SET Version = random(); DELETE FROM VL_Manufacturers_SearchGone WHERE RowKey = new.ID; INSERT INTO VL_Manufacturers_Search (VL_Manufacturers_Search, rowid, RowKey, ID, Name, Description, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, URL FROM VL_Manufacturers_SearchText WHERE RowKey = new.ID; DELETE FROM VL_Manufacturers_SearchText WHERE RowKey = new.ID; UPDATE VL_Manufacturers_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Manufacturers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Manufacturers WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Manufacturers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Manufacturers WHERE ID = new.ID) AS V); UPDATE VL_Manufacturers_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Manufacturers_SearchText)) + 1); INSERT INTO VL_Manufacturers_SearchText (RowID, RowKey, ID, Name, Description, URL, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Manufacturers_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(URL), LOWER(Name), Name, ID FROM VL_Manufacturers WHERE ID = new.ID; UPDATE VL_Manufacturers_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Manufacturers_Search (rowid, RowKey, ID, Name, Description, URL) SELECT RowID, RowKey, ID, Name, Description, URL FROM VL_Manufacturers_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_Manufacturers_Search_Update AFTER UPDATE OF ID, Name, Description, URL ON VL_Manufacturers WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description OR old.URL IS NOT new.URL) AND NOT (VL_WordIndexHeld() AND old.ID IS new.ID AND old.Name IS new.Name) BEGIN UPDATE VL_Manufacturers_SearchOrder SET Version = random(); DELETE FROM VL_Manufacturers_SearchGone WHERE RowKey IN (old.ID, new.ID); INSERT INTO VL_Manufacturers_Search (VL_Manufacturers_Search, rowid, RowKey, ID, Name, Description, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, URL FROM VL_Manufacturers_SearchText WHERE RowKey = old.ID; DELETE FROM VL_Manufacturers_SearchText WHERE RowKey = old.ID; INSERT INTO VL_Manufacturers_Search (VL_Manufacturers_Search, rowid, RowKey, ID, Name, Description, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, URL FROM VL_Manufacturers_SearchText WHERE RowKey = new.ID; DELETE FROM VL_Manufacturers_SearchText WHERE RowKey = new.ID; UPDATE VL_Manufacturers_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Manufacturers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Manufacturers WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Manufacturers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Manufacturers WHERE ID = new.ID) AS V); UPDATE VL_Manufacturers_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Manufacturers_SearchText)) + 1); INSERT INTO VL_Manufacturers_SearchText (RowID, RowKey, ID, Name, Description, URL, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Manufacturers_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(URL), LOWER(Name), Name, ID FROM VL_Manufacturers WHERE ID = new.ID; UPDATE VL_Manufacturers_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Manufacturers_Search (rowid, RowKey, ID, Name, Description, URL) SELECT RowID, RowKey, ID, Name, Description, URL FROM VL_Manufacturers_SearchText WHERE RowKey = new.ID; END
--
CREATE TABLE IF NOT EXISTS VL_Manufacturers_SearchHeld (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TRIGGER VL_Manufacturers_Search_Held AFTER UPDATE OF ID, Name, Description, URL ON VL_Manufacturers WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description OR old.URL IS NOT new.URL) AND VL_WordIndexHeld() AND old.ID IS new.ID AND old.Name IS new.Name BEGIN INSERT OR IGNORE INTO VL_Manufacturers_SearchHeld (RowKey) VALUES (new.ID); END
--
CREATE TRIGGER VL_Manufacturers_Search_Delete AFTER DELETE ON VL_Manufacturers WHEN NOT VL_SearchDeletesHeld() BEGIN UPDATE VL_Manufacturers_SearchOrder SET Version = random(); INSERT INTO VL_Manufacturers_Search (VL_Manufacturers_Search, rowid, RowKey, ID, Name, Description, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, URL FROM VL_Manufacturers_SearchText WHERE RowKey = old.ID; DELETE FROM VL_Manufacturers_SearchText WHERE RowKey = old.ID; END
--
CREATE TRIGGER VL_Manufacturers_Search_Gone AFTER DELETE ON VL_Manufacturers WHEN VL_SearchDeletesHeld() BEGIN UPDATE VL_Manufacturers_SearchOrder SET Version = random(); INSERT OR IGNORE INTO VL_Manufacturers_SearchGone (RowKey) VALUES (old.ID); END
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
DROP TRIGGER IF EXISTS VL_ManufacturerPartNumbers_Search_Held
--
DROP TRIGGER IF EXISTS VL_ManufacturerPartNumbers_Search_Delete
--
DROP TRIGGER IF EXISTS VL_ManufacturerPartNumbers_Search_Gone
--
DROP TRIGGER IF EXISTS VL_ManufacturerPartNumbers_Search_Spread
--
DROP TABLE IF EXISTS VL_ManufacturerPartNumbers_Search
--
DROP TABLE IF EXISTS VL_ManufacturerPartNumbers_SearchText
--
DROP TABLE IF EXISTS VL_ManufacturerPartNumbers_SearchOrder
--
DROP TABLE IF EXISTS VL_ManufacturerPartNumbers_SearchHeld
--
DROP TABLE IF EXISTS VL_ManufacturerPartNumbers_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
DELETE FROM VL_SearchPiecesGone WHERE Counts = 'VL_ManufacturerPartNumbers_SearchGrams'
--
DROP TABLE IF EXISTS VL_ManufacturerPartNumbers_SearchGrams
--
DROP TABLE IF EXISTS VL_ManufacturerPartNumbers_SearchBlocks
--
DROP TABLE IF EXISTS VL_ManufacturerPartNumbers_SearchBlockGrams
--
DROP TABLE IF EXISTS VL_ManufacturerPartNumbers_SearchRows
--
DROP TABLE IF EXISTS VL_ManufacturerPartNumbers_SearchMasks
--
DROP TRIGGER IF EXISTS VL_ManufacturerPartNumbers_SearchGrams_RowInsert
--
DROP TRIGGER IF EXISTS VL_ManufacturerPartNumbers_SearchGrams_RowUpdate
--
DROP TRIGGER IF EXISTS VL_ManufacturerPartNumbers_SearchGrams_RowDelete
--
DROP TRIGGER IF EXISTS VL_ManufacturerPartNumbers_SearchGrams_RowGone
--
CREATE TABLE VL_ManufacturerPartNumbers_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, Name TEXT, Description TEXT, Sort1, Sort2, Sort3, UNIQUE (Sort1, Sort2, Sort3, RowKey))
--
CREATE TABLE VL_ManufacturerPartNumbers_SearchGrams (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL) WITHOUT ROWID
--
CREATE TRIGGER VL_ManufacturerPartNumbers_SearchGrams_Insert AFTER INSERT ON VL_ManufacturerPartNumbers_SearchText BEGIN INSERT INTO VL_ManufacturerPartNumbers_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Description)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_ManufacturerPartNumbers_SearchGrams_Update AFTER UPDATE OF ID, Name, Description ON VL_ManufacturerPartNumbers_SearchText BEGIN UPDATE VL_ManufacturerPartNumbers_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Description)) AS P); INSERT INTO VL_ManufacturerPartNumbers_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Description)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_ManufacturerPartNumbers_SearchGrams_Delete AFTER DELETE ON VL_ManufacturerPartNumbers_SearchText WHEN VL_SearchDeletesHeld() <> 2 BEGIN UPDATE VL_ManufacturerPartNumbers_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Description)) AS P); END
--
CREATE TABLE VL_ManufacturerPartNumbers_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_ManufacturerPartNumbers_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_ManufacturerPartNumbers_Search USING fts5(RowKey UNINDEXED, ID, Name, Description, content='VL_ManufacturerPartNumbers_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TABLE IF NOT EXISTS VL_ManufacturerPartNumbers_SearchGone (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
CREATE TRIGGER VL_ManufacturerPartNumbers_Search_Insert AFTER INSERT ON VL_ManufacturerPartNumbers BEGIN UPDATE VL_ManufacturerPartNumbers_SearchOrder SET Version = random(); DELETE FROM VL_ManufacturerPartNumbers_SearchGone WHERE RowKey = new.ID; INSERT INTO VL_ManufacturerPartNumbers_Search (VL_ManufacturerPartNumbers_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_ManufacturerPartNumbers_SearchText WHERE RowKey = new.ID; DELETE FROM VL_ManufacturerPartNumbers_SearchText WHERE RowKey = new.ID; UPDATE VL_ManufacturerPartNumbers_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_ManufacturerPartNumbers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_ManufacturerPartNumbers WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_ManufacturerPartNumbers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_ManufacturerPartNumbers WHERE ID = new.ID) AS V); UPDATE VL_ManufacturerPartNumbers_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_ManufacturerPartNumbers_SearchText)) + 1); INSERT INTO VL_ManufacturerPartNumbers_SearchText (RowID, RowKey, ID, Name, Description, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_ManufacturerPartNumbers_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), LOWER(Name), Name, ID FROM VL_ManufacturerPartNumbers WHERE ID = new.ID; UPDATE VL_ManufacturerPartNumbers_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_ManufacturerPartNumbers_Search (rowid, RowKey, ID, Name, Description) SELECT RowID, RowKey, ID, Name, Description FROM VL_ManufacturerPartNumbers_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_ManufacturerPartNumbers_Search_Update AFTER UPDATE OF ID, Name, Description ON VL_ManufacturerPartNumbers WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description) AND NOT (VL_WordIndexHeld() AND old.ID IS new.ID AND old.Name IS new.Name) BEGIN UPDATE VL_ManufacturerPartNumbers_SearchOrder SET Version = random(); DELETE FROM VL_ManufacturerPartNumbers_SearchGone WHERE RowKey IN (old.ID, new.ID); INSERT INTO VL_ManufacturerPartNumbers_Search (VL_ManufacturerPartNumbers_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_ManufacturerPartNumbers_SearchText WHERE RowKey = old.ID; DELETE FROM VL_ManufacturerPartNumbers_SearchText WHERE RowKey = old.ID; INSERT INTO VL_ManufacturerPartNumbers_Search (VL_ManufacturerPartNumbers_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_ManufacturerPartNumbers_SearchText WHERE RowKey = new.ID; DELETE FROM VL_ManufacturerPartNumbers_SearchText WHERE RowKey = new.ID; UPDATE VL_ManufacturerPartNumbers_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_ManufacturerPartNumbers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_ManufacturerPartNumbers WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_ManufacturerPartNumbers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_ManufacturerPartNumbers WHERE ID = new.ID) AS V); UPDATE VL_ManufacturerPartNumbers_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_ManufacturerPartNumbers_SearchText)) + 1); INSERT INTO VL_ManufacturerPartNumbers_SearchText (RowID, RowKey, ID, Name, Description, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_ManufacturerPartNumbers_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), LOWER(Name), Name, ID FROM VL_ManufacturerPartNumbers WHERE ID = new.ID; UPDATE VL_ManufacturerPartNumbers_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_ManufacturerPartNumbers_Search (rowid, RowKey, ID, Name, Description) SELECT RowID, RowKey, ID, Name, Description FROM VL_ManufacturerPartNumbers_SearchText WHERE RowKey = new.ID; END
--
CREATE TABLE IF NOT EXISTS VL_ManufacturerPartNumbers_SearchHeld (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TRIGGER VL_ManufacturerPartNumbers_Search_Held AFTER UPDATE OF ID, Name, Description ON VL_ManufacturerPartNumbers WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description) AND VL_WordIndexHeld() AND old.ID IS new.ID AND old.Name IS new.Name BEGIN INSERT OR IGNORE INTO VL_ManufacturerPartNumbers_SearchHeld (RowKey) VALUES (new.ID); END
--
CREATE TRIGGER VL_ManufacturerPartNumbers_Search_Delete AFTER DELETE ON VL_ManufacturerPartNumbers WHEN NOT VL_SearchDeletesHeld() BEGIN UPDATE VL_ManufacturerPartNumbers_SearchOrder SET Version = random(); INSERT INTO VL_ManufacturerPartNumbers_Search (VL_ManufacturerPartNumbers_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_ManufacturerPartNumbers_SearchText WHERE RowKey = old.ID; DELETE FROM VL_ManufacturerPartNumbers_SearchText WHERE RowKey = old.ID; END
--
CREATE TRIGGER VL_ManufacturerPartNumbers_Search_Gone AFTER DELETE ON VL_ManufacturerPartNumbers WHEN VL_SearchDeletesHeld() BEGIN UPDATE VL_ManufacturerPartNumbers_SearchOrder SET Version = random(); INSERT OR IGNORE INTO VL_ManufacturerPartNumbers_SearchGone (RowKey) VALUES (old.ID); END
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
DROP TRIGGER IF EXISTS VL_PartAttributeGroups_Search_Held
--
DROP TRIGGER IF EXISTS VL_PartAttributeGroups_Search_Delete
--
DROP TRIGGER IF EXISTS VL_PartAttributeGroups_Search_Gone
--
DROP TRIGGER IF EXISTS VL_PartAttributeGroups_Search_Spread
--
DROP TABLE IF EXISTS VL_PartAttributeGroups_Search
--
DROP TABLE IF EXISTS VL_PartAttributeGroups_SearchText
--
DROP TABLE IF EXISTS VL_PartAttributeGroups_SearchOrder
--
DROP TABLE IF EXISTS VL_PartAttributeGroups_SearchHeld
--
DROP TABLE IF EXISTS VL_PartAttributeGroups_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
DELETE FROM VL_SearchPiecesGone WHERE Counts = 'VL_PartAttributeGroups_SearchGrams'
--
DROP TABLE IF EXISTS VL_PartAttributeGroups_SearchGrams
--
DROP TABLE IF EXISTS VL_PartAttributeGroups_SearchBlocks
--
DROP TABLE IF EXISTS VL_PartAttributeGroups_SearchBlockGrams
--
DROP TABLE IF EXISTS VL_PartAttributeGroups_SearchRows
--
DROP TABLE IF EXISTS VL_PartAttributeGroups_SearchMasks
--
DROP TRIGGER IF EXISTS VL_PartAttributeGroups_SearchGrams_RowInsert
--
DROP TRIGGER IF EXISTS VL_PartAttributeGroups_SearchGrams_RowUpdate
--
DROP TRIGGER IF EXISTS VL_PartAttributeGroups_SearchGrams_RowDelete
--
DROP TRIGGER IF EXISTS VL_PartAttributeGroups_SearchGrams_RowGone
--
CREATE TABLE VL_PartAttributeGroups_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, Name TEXT, Description TEXT, Sort1, Sort2, Sort3, UNIQUE (Sort1, Sort2, Sort3, RowKey))
--
CREATE TABLE VL_PartAttributeGroups_SearchGrams (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL) WITHOUT ROWID
--
CREATE TRIGGER VL_PartAttributeGroups_SearchGrams_Insert AFTER INSERT ON VL_PartAttributeGroups_SearchText BEGIN INSERT INTO VL_PartAttributeGroups_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Description)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_PartAttributeGroups_SearchGrams_Update AFTER UPDATE OF ID, Name, Description ON VL_PartAttributeGroups_SearchText BEGIN UPDATE VL_PartAttributeGroups_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Description)) AS P); INSERT INTO VL_PartAttributeGroups_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Description)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_PartAttributeGroups_SearchGrams_Delete AFTER DELETE ON VL_PartAttributeGroups_SearchText WHEN VL_SearchDeletesHeld() <> 2 BEGIN UPDATE VL_PartAttributeGroups_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Description)) AS P); END
--
CREATE TABLE VL_PartAttributeGroups_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_PartAttributeGroups_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_PartAttributeGroups_Search USING fts5(RowKey UNINDEXED, ID, Name, Description, content='VL_PartAttributeGroups_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TABLE IF NOT EXISTS VL_PartAttributeGroups_SearchGone (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
CREATE TRIGGER VL_PartAttributeGroups_Search_Insert AFTER INSERT ON VL_PartAttributeGroups BEGIN UPDATE VL_PartAttributeGroups_SearchOrder SET Version = random(); DELETE FROM VL_PartAttributeGroups_SearchGone WHERE RowKey = new.ID; INSERT INTO VL_PartAttributeGroups_Search (VL_PartAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_PartAttributeGroups_SearchText WHERE RowKey = new.ID; DELETE FROM VL_PartAttributeGroups_SearchText WHERE RowKey = new.ID; UPDATE VL_PartAttributeGroups_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_PartAttributeGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_PartAttributeGroups WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_PartAttributeGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_PartAttributeGroups WHERE ID = new.ID) AS V); UPDATE VL_PartAttributeGroups_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_PartAttributeGroups_SearchText)) + 1); INSERT INTO VL_PartAttributeGroups_SearchText (RowID, RowKey, ID, Name, Description, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_PartAttributeGroups_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), LOWER(Name), Name, ID FROM VL_PartAttributeGroups WHERE ID = new.ID; UPDATE VL_PartAttributeGroups_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_PartAttributeGroups_Search (rowid, RowKey, ID, Name, Description) SELECT RowID, RowKey, ID, Name, Description FROM VL_PartAttributeGroups_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_PartAttributeGroups_Search_Update AFTER UPDATE OF ID, Name, Description ON VL_PartAttributeGroups WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description) AND NOT (VL_WordIndexHeld() AND old.ID IS new.ID AND old.Name IS new.Name) BEGIN UPDATE VL_PartAttributeGroups_SearchOrder SET Version = random(); DELETE FROM VL_PartAttributeGroups_SearchGone WHERE RowKey IN (old.ID, new.ID); INSERT INTO VL_PartAttributeGroups_Search (VL_PartAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_PartAttributeGroups_SearchText WHERE RowKey = old.ID; DELETE FROM VL_PartAttributeGroups_SearchText WHERE RowKey = old.ID; INSERT INTO VL_PartAttributeGroups_Search (VL_PartAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_PartAttributeGroups_SearchText WHERE RowKey = new.ID; DELETE FROM VL_PartAttributeGroups_SearchText WHERE RowKey = new.ID; UPDATE VL_PartAttributeGroups_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_PartAttributeGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_PartAttributeGroups WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_PartAttributeGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_PartAttributeGroups WHERE ID = new.ID) AS V); UPDATE VL_PartAttributeGroups_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_PartAttributeGroups_SearchText)) + 1); INSERT INTO VL_PartAttributeGroups_SearchText (RowID, RowKey, ID, Name, Description, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_PartAttributeGroups_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), LOWER(Name), Name, ID FROM VL_PartAttributeGroups WHERE ID = new.ID; UPDATE VL_PartAttributeGroups_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_PartAttributeGroups_Search (rowid, RowKey, ID, Name, Description) SELECT RowID, RowKey, ID, Name, Description FROM VL_PartAttributeGroups_SearchText WHERE RowKey = new.ID; END
--
CREATE TABLE IF NOT EXISTS VL_PartAttributeGroups_SearchHeld (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TRIGGER VL_PartAttributeGroups_Search_Held AFTER UPDATE OF ID, Name, Description ON VL_PartAttributeGroups WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description) AND VL_WordIndexHeld() AND old.ID IS new.ID AND old.Name IS new.Name BEGIN INSERT OR IGNORE INTO VL_PartAttributeGroups_SearchHeld (RowKey) VALUES (new.ID); END
--
CREATE TRIGGER VL_PartAttributeGroups_Search_Delete AFTER DELETE ON VL_PartAttributeGroups WHEN NOT VL_SearchDeletesHeld() BEGIN UPDATE VL_PartAttributeGroups_SearchOrder SET Version = random(); INSERT INTO VL_PartAttributeGroups_Search (VL_PartAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_PartAttributeGroups_SearchText WHERE RowKey = old.ID; DELETE FROM VL_PartAttributeGroups_SearchText WHERE RowKey = old.ID; END
--
CREATE TRIGGER VL_PartAttributeGroups_Search_Gone AFTER DELETE ON VL_PartAttributeGroups WHEN VL_SearchDeletesHeld() BEGIN UPDATE VL_PartAttributeGroups_SearchOrder SET Version = random(); INSERT OR IGNORE INTO VL_PartAttributeGroups_SearchGone (RowKey) VALUES (old.ID); END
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
DROP TRIGGER IF EXISTS VL_ProductAttributeGroups_Search_Held
--
DROP TRIGGER IF EXISTS VL_ProductAttributeGroups_Search_Delete
--
DROP TRIGGER IF EXISTS VL_ProductAttributeGroups_Search_Gone
--
DROP TRIGGER IF EXISTS VL_ProductAttributeGroups_Search_Spread
--
DROP TABLE IF EXISTS VL_ProductAttributeGroups_Search
--
DROP TABLE IF EXISTS VL_ProductAttributeGroups_SearchText
--
DROP TABLE IF EXISTS VL_ProductAttributeGroups_SearchOrder
--
DROP TABLE IF EXISTS VL_ProductAttributeGroups_SearchHeld
--
DROP TABLE IF EXISTS VL_ProductAttributeGroups_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
DELETE FROM VL_SearchPiecesGone WHERE Counts = 'VL_ProductAttributeGroups_SearchGrams'
--
DROP TABLE IF EXISTS VL_ProductAttributeGroups_SearchGrams
--
DROP TABLE IF EXISTS VL_ProductAttributeGroups_SearchBlocks
--
DROP TABLE IF EXISTS VL_ProductAttributeGroups_SearchBlockGrams
--
DROP TABLE IF EXISTS VL_ProductAttributeGroups_SearchRows
--
DROP TABLE IF EXISTS VL_ProductAttributeGroups_SearchMasks
--
DROP TRIGGER IF EXISTS VL_ProductAttributeGroups_SearchGrams_RowInsert
--
DROP TRIGGER IF EXISTS VL_ProductAttributeGroups_SearchGrams_RowUpdate
--
DROP TRIGGER IF EXISTS VL_ProductAttributeGroups_SearchGrams_RowDelete
--
DROP TRIGGER IF EXISTS VL_ProductAttributeGroups_SearchGrams_RowGone
--
CREATE TABLE VL_ProductAttributeGroups_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, Name TEXT, Description TEXT, Sort1, Sort2, Sort3, UNIQUE (Sort1, Sort2, Sort3, RowKey))
--
CREATE TABLE VL_ProductAttributeGroups_SearchGrams (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL) WITHOUT ROWID
--
CREATE TRIGGER VL_ProductAttributeGroups_SearchGrams_Insert AFTER INSERT ON VL_ProductAttributeGroups_SearchText BEGIN INSERT INTO VL_ProductAttributeGroups_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Description)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_ProductAttributeGroups_SearchGrams_Update AFTER UPDATE OF ID, Name, Description ON VL_ProductAttributeGroups_SearchText BEGIN UPDATE VL_ProductAttributeGroups_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Description)) AS P); INSERT INTO VL_ProductAttributeGroups_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Description)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_ProductAttributeGroups_SearchGrams_Delete AFTER DELETE ON VL_ProductAttributeGroups_SearchText WHEN VL_SearchDeletesHeld() <> 2 BEGIN UPDATE VL_ProductAttributeGroups_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Description)) AS P); END
--
CREATE TABLE VL_ProductAttributeGroups_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_ProductAttributeGroups_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_ProductAttributeGroups_Search USING fts5(RowKey UNINDEXED, ID, Name, Description, content='VL_ProductAttributeGroups_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TABLE IF NOT EXISTS VL_ProductAttributeGroups_SearchGone (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
CREATE TRIGGER VL_ProductAttributeGroups_Search_Insert AFTER INSERT ON VL_ProductAttributeGroups BEGIN UPDATE VL_ProductAttributeGroups_SearchOrder SET Version = random(); DELETE FROM VL_ProductAttributeGroups_SearchGone WHERE RowKey = new.ID; INSERT INTO VL_ProductAttributeGroups_Search (VL_ProductAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_ProductAttributeGroups_SearchText WHERE RowKey = new.ID; DELETE FROM VL_ProductAttributeGroups_SearchText WHERE RowKey = new.ID; UPDATE VL_ProductAttributeGroups_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_ProductAttributeGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_ProductAttributeGroups WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_ProductAttributeGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_ProductAttributeGroups WHERE ID = new.ID) AS V); UPDATE VL_ProductAttributeGroups_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_ProductAttributeGroups_SearchText)) + 1); INSERT INTO VL_ProductAttributeGroups_SearchText (RowID, RowKey, ID, Name, Description, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_ProductAttributeGroups_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), LOWER(Name), Name, ID FROM VL_ProductAttributeGroups WHERE ID = new.ID; UPDATE VL_ProductAttributeGroups_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_ProductAttributeGroups_Search (rowid, RowKey, ID, Name, Description) SELECT RowID, RowKey, ID, Name, Description FROM VL_ProductAttributeGroups_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_ProductAttributeGroups_Search_Update AFTER UPDATE OF ID, Name, Description ON VL_ProductAttributeGroups WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description) AND NOT (VL_WordIndexHeld() AND old.ID IS new.ID AND old.Name IS new.Name) BEGIN UPDATE VL_ProductAttributeGroups_SearchOrder SET Version = random(); DELETE FROM VL_ProductAttributeGroups_SearchGone WHERE RowKey IN (old.ID, new.ID); INSERT INTO VL_ProductAttributeGroups_Search (VL_ProductAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_ProductAttributeGroups_SearchText WHERE RowKey = old.ID; DELETE FROM VL_ProductAttributeGroups_SearchText WHERE RowKey = old.ID; INSERT INTO VL_ProductAttributeGroups_Search (VL_ProductAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_ProductAttributeGroups_SearchText WHERE RowKey = new.ID; DELETE FROM VL_ProductAttributeGroups_SearchText WHERE RowKey = new.ID; UPDATE VL_ProductAttributeGroups_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_ProductAttributeGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_ProductAttributeGroups WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_ProductAttributeGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_ProductAttributeGroups WHERE ID = new.ID) AS V); UPDATE VL_ProductAttributeGroups_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_ProductAttributeGroups_SearchText)) + 1); INSERT INTO VL_ProductAttributeGroups_SearchText (RowID, RowKey, ID, Name, Description, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_ProductAttributeGroups_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), LOWER(Name), Name, ID FROM VL_ProductAttributeGroups WHERE ID = new.ID; UPDATE VL_ProductAttributeGroups_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_ProductAttributeGroups_Search (rowid, RowKey, ID, Name, Description) SELECT RowID, RowKey, ID, Name, Description FROM VL_ProductAttributeGroups_SearchText WHERE RowKey = new.ID; END
--
CREATE TABLE IF NOT EXISTS VL_ProductAttributeGroups_SearchHeld (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TRIGGER VL_ProductAttributeGroups_Search_Held AFTER UPDATE OF ID, Name, Description ON VL_ProductAttributeGroups WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description) AND VL_WordIndexHeld() AND old.ID IS new.ID AND old.Name IS new.Name BEGIN INSERT OR IGNORE INTO VL_ProductAttributeGroups_SearchHeld (RowKey) VALUES (new.ID); END
--
CREATE TRIGGER VL_ProductAttributeGroups_Search_Delete AFTER DELETE ON VL_ProductAttributeGroups WHEN NOT VL_SearchDeletesHeld() BEGIN UPDATE VL_ProductAttributeGroups_SearchOrder SET Version = random(); INSERT INTO VL_ProductAttributeGroups_Search (VL_ProductAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_ProductAttributeGroups_SearchText WHERE RowKey = old.ID; DELETE FROM VL_ProductAttributeGroups_SearchText WHERE RowKey = old.ID; END
--
CREATE TRIGGER VL_ProductAttributeGroups_Search_Gone AFTER DELETE ON VL_ProductAttributeGroups WHEN VL_SearchDeletesHeld() BEGIN UPDATE VL_ProductAttributeGroups_SearchOrder SET Version = random(); INSERT OR IGNORE INTO VL_ProductAttributeGroups_SearchGone (RowKey) VALUES (old.ID); END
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
DROP TRIGGER IF EXISTS VL_MachineAttributeGroups_Search_Held
--
DROP TRIGGER IF EXISTS VL_MachineAttributeGroups_Search_Delete
--
DROP TRIGGER IF EXISTS VL_MachineAttributeGroups_Search_Gone
--
DROP TRIGGER IF EXISTS VL_MachineAttributeGroups_Search_Spread
--
DROP TABLE IF EXISTS VL_MachineAttributeGroups_Search
--
DROP TABLE IF EXISTS VL_MachineAttributeGroups_SearchText
--
DROP TABLE IF EXISTS VL_MachineAttributeGroups_SearchOrder
--
DROP TABLE IF EXISTS VL_MachineAttributeGroups_SearchHeld
--
DROP TABLE IF EXISTS VL_MachineAttributeGroups_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
DELETE FROM VL_SearchPiecesGone WHERE Counts = 'VL_MachineAttributeGroups_SearchGrams'
--
DROP TABLE IF EXISTS VL_MachineAttributeGroups_SearchGrams
--
DROP TABLE IF EXISTS VL_MachineAttributeGroups_SearchBlocks
--
DROP TABLE IF EXISTS VL_MachineAttributeGroups_SearchBlockGrams
--
DROP TABLE IF EXISTS VL_MachineAttributeGroups_SearchRows
--
DROP TABLE IF EXISTS VL_MachineAttributeGroups_SearchMasks
--
DROP TRIGGER IF EXISTS VL_MachineAttributeGroups_SearchGrams_RowInsert
--
DROP TRIGGER IF EXISTS VL_MachineAttributeGroups_SearchGrams_RowUpdate
--
DROP TRIGGER IF EXISTS VL_MachineAttributeGroups_SearchGrams_RowDelete
--
DROP TRIGGER IF EXISTS VL_MachineAttributeGroups_SearchGrams_RowGone
--
CREATE TABLE VL_MachineAttributeGroups_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, Name TEXT, Description TEXT, Sort1, Sort2, Sort3, UNIQUE (Sort1, Sort2, Sort3, RowKey))
--
CREATE TABLE VL_MachineAttributeGroups_SearchGrams (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL) WITHOUT ROWID
--
CREATE TRIGGER VL_MachineAttributeGroups_SearchGrams_Insert AFTER INSERT ON VL_MachineAttributeGroups_SearchText BEGIN INSERT INTO VL_MachineAttributeGroups_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Description)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_MachineAttributeGroups_SearchGrams_Update AFTER UPDATE OF ID, Name, Description ON VL_MachineAttributeGroups_SearchText BEGIN UPDATE VL_MachineAttributeGroups_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Description)) AS P); INSERT INTO VL_MachineAttributeGroups_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Description)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_MachineAttributeGroups_SearchGrams_Delete AFTER DELETE ON VL_MachineAttributeGroups_SearchText WHEN VL_SearchDeletesHeld() <> 2 BEGIN UPDATE VL_MachineAttributeGroups_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Description)) AS P); END
--
CREATE TABLE VL_MachineAttributeGroups_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_MachineAttributeGroups_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_MachineAttributeGroups_Search USING fts5(RowKey UNINDEXED, ID, Name, Description, content='VL_MachineAttributeGroups_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TABLE IF NOT EXISTS VL_MachineAttributeGroups_SearchGone (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
CREATE TRIGGER VL_MachineAttributeGroups_Search_Insert AFTER INSERT ON VL_MachineAttributeGroups BEGIN UPDATE VL_MachineAttributeGroups_SearchOrder SET Version = random(); DELETE FROM VL_MachineAttributeGroups_SearchGone WHERE RowKey = new.ID; INSERT INTO VL_MachineAttributeGroups_Search (VL_MachineAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_MachineAttributeGroups_SearchText WHERE RowKey = new.ID; DELETE FROM VL_MachineAttributeGroups_SearchText WHERE RowKey = new.ID; UPDATE VL_MachineAttributeGroups_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_MachineAttributeGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_MachineAttributeGroups WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_MachineAttributeGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_MachineAttributeGroups WHERE ID = new.ID) AS V); UPDATE VL_MachineAttributeGroups_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_MachineAttributeGroups_SearchText)) + 1); INSERT INTO VL_MachineAttributeGroups_SearchText (RowID, RowKey, ID, Name, Description, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_MachineAttributeGroups_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), LOWER(Name), Name, ID FROM VL_MachineAttributeGroups WHERE ID = new.ID; UPDATE VL_MachineAttributeGroups_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_MachineAttributeGroups_Search (rowid, RowKey, ID, Name, Description) SELECT RowID, RowKey, ID, Name, Description FROM VL_MachineAttributeGroups_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_MachineAttributeGroups_Search_Update AFTER UPDATE OF ID, Name, Description ON VL_MachineAttributeGroups WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description) AND NOT (VL_WordIndexHeld() AND old.ID IS new.ID AND old.Name IS new.Name) BEGIN UPDATE VL_MachineAttributeGroups_SearchOrder SET Version = random(); DELETE FROM VL_MachineAttributeGroups_SearchGone WHERE RowKey IN (old.ID, new.ID); INSERT INTO VL_MachineAttributeGroups_Search (VL_MachineAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_MachineAttributeGroups_SearchText WHERE RowKey = old.ID; DELETE FROM VL_MachineAttributeGroups_SearchText WHERE RowKey = old.ID; INSERT INTO VL_MachineAttributeGroups_Search (VL_MachineAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_MachineAttributeGroups_SearchText WHERE RowKey = new.ID; DELETE FROM VL_MachineAttributeGroups_SearchText WHERE RowKey = new.ID; UPDATE VL_MachineAttributeGroups_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_MachineAttributeGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_MachineAttributeGroups WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_MachineAttributeGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_MachineAttributeGroups WHERE ID = new.ID) AS V); UPDATE VL_MachineAttributeGroups_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_MachineAttributeGroups_SearchText)) + 1); INSERT INTO VL_MachineAttributeGroups_SearchText (RowID, RowKey, ID, Name, Description, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_MachineAttributeGroups_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), LOWER(Name), Name, ID FROM VL_MachineAttributeGroups WHERE ID = new.ID; UPDATE VL_MachineAttributeGroups_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_MachineAttributeGroups_Search (rowid, RowKey, ID, Name, Description) SELECT RowID, RowKey, ID, Name, Description FROM VL_MachineAttributeGroups_SearchText WHERE RowKey = new.ID; END
--
CREATE TABLE IF NOT EXISTS VL_MachineAttributeGroups_SearchHeld (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TRIGGER VL_MachineAttributeGroups_Search_Held AFTER UPDATE OF ID, Name, Description ON VL_MachineAttributeGroups WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description) AND VL_WordIndexHeld() AND old.ID IS new.ID AND old.Name IS new.Name BEGIN INSERT OR IGNORE INTO VL_MachineAttributeGroups_SearchHeld (RowKey) VALUES (new.ID); END
--
CREATE TRIGGER VL_MachineAttributeGroups_Search_Delete AFTER DELETE ON VL_MachineAttributeGroups WHEN NOT VL_SearchDeletesHeld() BEGIN UPDATE VL_MachineAttributeGroups_SearchOrder SET Version = random(); INSERT INTO VL_MachineAttributeGroups_Search (VL_MachineAttributeGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_MachineAttributeGroups_SearchText WHERE RowKey = old.ID; DELETE FROM VL_MachineAttributeGroups_SearchText WHERE RowKey = old.ID; END
--
CREATE TRIGGER VL_MachineAttributeGroups_Search_Gone AFTER DELETE ON VL_MachineAttributeGroups WHEN VL_SearchDeletesHeld() BEGIN UPDATE VL_MachineAttributeGroups_SearchOrder SET Version = random(); INSERT OR IGNORE INTO VL_MachineAttributeGroups_SearchGone (RowKey) VALUES (old.ID); END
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
DROP TRIGGER IF EXISTS VL_Customers_Search_Held
--
DROP TRIGGER IF EXISTS VL_Customers_Search_Delete
--
DROP TRIGGER IF EXISTS VL_Customers_Search_Gone
--
DROP TRIGGER IF EXISTS VL_Customers_Search_Spread
--
DROP TABLE IF EXISTS VL_Customers_Search
--
DROP TABLE IF EXISTS VL_Customers_SearchText
--
DROP TABLE IF EXISTS VL_Customers_SearchOrder
--
DROP TABLE IF EXISTS VL_Customers_SearchHeld
--
DROP TABLE IF EXISTS VL_Customers_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
DELETE FROM VL_SearchPiecesGone WHERE Counts = 'VL_Customers_SearchGrams'
--
DROP TABLE IF EXISTS VL_Customers_SearchGrams
--
DROP TABLE IF EXISTS VL_Customers_SearchBlocks
--
DROP TABLE IF EXISTS VL_Customers_SearchBlockGrams
--
DROP TABLE IF EXISTS VL_Customers_SearchRows
--
DROP TABLE IF EXISTS VL_Customers_SearchMasks
--
DROP TRIGGER IF EXISTS VL_Customers_SearchGrams_RowInsert
--
DROP TRIGGER IF EXISTS VL_Customers_SearchGrams_RowUpdate
--
DROP TRIGGER IF EXISTS VL_Customers_SearchGrams_RowDelete
--
DROP TRIGGER IF EXISTS VL_Customers_SearchGrams_RowGone
--
CREATE TABLE VL_Customers_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, Name TEXT, Description TEXT, Phone TEXT, Email TEXT, URL TEXT, Sort1, Sort2, Sort3, UNIQUE (Sort1, Sort2, Sort3, RowKey))
--
CREATE TABLE VL_Customers_SearchGrams (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL) WITHOUT ROWID
--
CREATE TRIGGER VL_Customers_SearchGrams_Insert AFTER INSERT ON VL_Customers_SearchText BEGIN INSERT INTO VL_Customers_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Description, new.Phone, new.Email, new.URL)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_Customers_SearchGrams_Update AFTER UPDATE OF ID, Name, Description, Phone, Email, URL ON VL_Customers_SearchText BEGIN UPDATE VL_Customers_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Description, old.Phone, old.Email, old.URL)) AS P); INSERT INTO VL_Customers_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Description, new.Phone, new.Email, new.URL)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_Customers_SearchGrams_Delete AFTER DELETE ON VL_Customers_SearchText WHEN VL_SearchDeletesHeld() <> 2 BEGIN UPDATE VL_Customers_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Description, old.Phone, old.Email, old.URL)) AS P); END
--
CREATE TABLE VL_Customers_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_Customers_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_Customers_Search USING fts5(RowKey UNINDEXED, ID, Name, Description, Phone, Email, URL, content='VL_Customers_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TABLE IF NOT EXISTS VL_Customers_SearchGone (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
CREATE TRIGGER VL_Customers_Search_Insert AFTER INSERT ON VL_Customers BEGIN UPDATE VL_Customers_SearchOrder SET Version = random(); DELETE FROM VL_Customers_SearchGone WHERE RowKey = new.ID; INSERT INTO VL_Customers_Search (VL_Customers_Search, rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Customers_SearchText WHERE RowKey = new.ID; DELETE FROM VL_Customers_SearchText WHERE RowKey = new.ID; UPDATE VL_Customers_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Customers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Customers WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Customers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Customers WHERE ID = new.ID) AS V); UPDATE VL_Customers_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Customers_SearchText)) + 1); INSERT INTO VL_Customers_SearchText (RowID, RowKey, ID, Name, Description, Phone, Email, URL, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Customers_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(Phone), VL_CaseFold(Email), VL_CaseFold(URL), LOWER(Name), Name, ID FROM VL_Customers WHERE ID = new.ID; UPDATE VL_Customers_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Customers_Search (rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Customers_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_Customers_Search_Update AFTER UPDATE OF ID, Name, Description, Phone, Email, URL ON VL_Customers WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description OR old.Phone IS NOT new.Phone OR old.Email IS NOT new.Email OR old.URL IS NOT new.URL) AND NOT (VL_WordIndexHeld() AND old.ID IS new.ID AND old.Name IS new.Name) BEGIN UPDATE VL_Customers_SearchOrder SET Version = random(); DELETE FROM VL_Customers_SearchGone WHERE RowKey IN (old.ID, new.ID); INSERT INTO VL_Customers_Search (VL_Customers_Search, rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Customers_SearchText WHERE RowKey = old.ID; DELETE FROM VL_Customers_SearchText WHERE RowKey = old.ID; INSERT INTO VL_Customers_Search (VL_Customers_Search, rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Customers_SearchText WHERE RowKey = new.ID; DELETE FROM VL_Customers_SearchText WHERE RowKey = new.ID; UPDATE VL_Customers_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Customers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Customers WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Customers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Customers WHERE ID = new.ID) AS V); UPDATE VL_Customers_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Customers_SearchText)) + 1); INSERT INTO VL_Customers_SearchText (RowID, RowKey, ID, Name, Description, Phone, Email, URL, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Customers_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(Phone), VL_CaseFold(Email), VL_CaseFold(URL), LOWER(Name), Name, ID FROM VL_Customers WHERE ID = new.ID; UPDATE VL_Customers_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Customers_Search (rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Customers_SearchText WHERE RowKey = new.ID; END
--
CREATE TABLE IF NOT EXISTS VL_Customers_SearchHeld (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TRIGGER VL_Customers_Search_Held AFTER UPDATE OF ID, Name, Description, Phone, Email, URL ON VL_Customers WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description OR old.Phone IS NOT new.Phone OR old.Email IS NOT new.Email OR old.URL IS NOT new.URL) AND VL_WordIndexHeld() AND old.ID IS new.ID AND old.Name IS new.Name BEGIN INSERT OR IGNORE INTO VL_Customers_SearchHeld (RowKey) VALUES (new.ID); END
--
CREATE TRIGGER VL_Customers_Search_Delete AFTER DELETE ON VL_Customers WHEN NOT VL_SearchDeletesHeld() BEGIN UPDATE VL_Customers_SearchOrder SET Version = random(); INSERT INTO VL_Customers_Search (VL_Customers_Search, rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Customers_SearchText WHERE RowKey = old.ID; DELETE FROM VL_Customers_SearchText WHERE RowKey = old.ID; END
--
CREATE TRIGGER VL_Customers_Search_Gone AFTER DELETE ON VL_Customers WHEN VL_SearchDeletesHeld() BEGIN UPDATE VL_Customers_SearchOrder SET Version = random(); INSERT OR IGNORE INTO VL_Customers_SearchGone (RowKey) VALUES (old.ID); END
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
DROP TRIGGER IF EXISTS VL_Suppliers_Search_Held
--
DROP TRIGGER IF EXISTS VL_Suppliers_Search_Delete
--
DROP TRIGGER IF EXISTS VL_Suppliers_Search_Gone
--
DROP TRIGGER IF EXISTS VL_Suppliers_Search_Spread
--
DROP TABLE IF EXISTS VL_Suppliers_Search
--
DROP TABLE IF EXISTS VL_Suppliers_SearchText
--
DROP TABLE IF EXISTS VL_Suppliers_SearchOrder
--
DROP TABLE IF EXISTS VL_Suppliers_SearchHeld
--
DROP TABLE IF EXISTS VL_Suppliers_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
DELETE FROM VL_SearchPiecesGone WHERE Counts = 'VL_Suppliers_SearchGrams'
--
DROP TABLE IF EXISTS VL_Suppliers_SearchGrams
--
DROP TABLE IF EXISTS VL_Suppliers_SearchBlocks
--
DROP TABLE IF EXISTS VL_Suppliers_SearchBlockGrams
--
DROP TABLE IF EXISTS VL_Suppliers_SearchRows
--
DROP TABLE IF EXISTS VL_Suppliers_SearchMasks
--
DROP TRIGGER IF EXISTS VL_Suppliers_SearchGrams_RowInsert
--
DROP TRIGGER IF EXISTS VL_Suppliers_SearchGrams_RowUpdate
--
DROP TRIGGER IF EXISTS VL_Suppliers_SearchGrams_RowDelete
--
DROP TRIGGER IF EXISTS VL_Suppliers_SearchGrams_RowGone
--
CREATE TABLE VL_Suppliers_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, Name TEXT, Description TEXT, Phone TEXT, Email TEXT, URL TEXT, Sort1, Sort2, Sort3, UNIQUE (Sort1, Sort2, Sort3, RowKey))
--
CREATE TABLE VL_Suppliers_SearchGrams (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL) WITHOUT ROWID
--
CREATE TRIGGER VL_Suppliers_SearchGrams_Insert AFTER INSERT ON VL_Suppliers_SearchText BEGIN INSERT INTO VL_Suppliers_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Description, new.Phone, new.Email, new.URL)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_Suppliers_SearchGrams_Update AFTER UPDATE OF ID, Name, Description, Phone, Email, URL ON VL_Suppliers_SearchText BEGIN UPDATE VL_Suppliers_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Description, old.Phone, old.Email, old.URL)) AS P); INSERT INTO VL_Suppliers_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Description, new.Phone, new.Email, new.URL)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_Suppliers_SearchGrams_Delete AFTER DELETE ON VL_Suppliers_SearchText WHEN VL_SearchDeletesHeld() <> 2 BEGIN UPDATE VL_Suppliers_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Description, old.Phone, old.Email, old.URL)) AS P); END
--
CREATE TABLE VL_Suppliers_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_Suppliers_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_Suppliers_Search USING fts5(RowKey UNINDEXED, ID, Name, Description, Phone, Email, URL, content='VL_Suppliers_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TABLE IF NOT EXISTS VL_Suppliers_SearchGone (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
CREATE TRIGGER VL_Suppliers_Search_Insert AFTER INSERT ON VL_Suppliers BEGIN UPDATE VL_Suppliers_SearchOrder SET Version = random(); DELETE FROM VL_Suppliers_SearchGone WHERE RowKey = new.ID; INSERT INTO VL_Suppliers_Search (VL_Suppliers_Search, rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Suppliers_SearchText WHERE RowKey = new.ID; DELETE FROM VL_Suppliers_SearchText WHERE RowKey = new.ID; UPDATE VL_Suppliers_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Suppliers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Suppliers WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Suppliers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Suppliers WHERE ID = new.ID) AS V); UPDATE VL_Suppliers_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Suppliers_SearchText)) + 1); INSERT INTO VL_Suppliers_SearchText (RowID, RowKey, ID, Name, Description, Phone, Email, URL, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Suppliers_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(Phone), VL_CaseFold(Email), VL_CaseFold(URL), LOWER(Name), Name, ID FROM VL_Suppliers WHERE ID = new.ID; UPDATE VL_Suppliers_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Suppliers_Search (rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Suppliers_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_Suppliers_Search_Update AFTER UPDATE OF ID, Name, Description, Phone, Email, URL ON VL_Suppliers WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description OR old.Phone IS NOT new.Phone OR old.Email IS NOT new.Email OR old.URL IS NOT new.URL) AND NOT (VL_WordIndexHeld() AND old.ID IS new.ID AND old.Name IS new.Name) BEGIN UPDATE VL_Suppliers_SearchOrder SET Version = random(); DELETE FROM VL_Suppliers_SearchGone WHERE RowKey IN (old.ID, new.ID); INSERT INTO VL_Suppliers_Search (VL_Suppliers_Search, rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Suppliers_SearchText WHERE RowKey = old.ID; DELETE FROM VL_Suppliers_SearchText WHERE RowKey = old.ID; INSERT INTO VL_Suppliers_Search (VL_Suppliers_Search, rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Suppliers_SearchText WHERE RowKey = new.ID; DELETE FROM VL_Suppliers_SearchText WHERE RowKey = new.ID; UPDATE VL_Suppliers_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Suppliers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Suppliers WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Suppliers_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Suppliers WHERE ID = new.ID) AS V); UPDATE VL_Suppliers_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Suppliers_SearchText)) + 1); INSERT INTO VL_Suppliers_SearchText (RowID, RowKey, ID, Name, Description, Phone, Email, URL, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Suppliers_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(Phone), VL_CaseFold(Email), VL_CaseFold(URL), LOWER(Name), Name, ID FROM VL_Suppliers WHERE ID = new.ID; UPDATE VL_Suppliers_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Suppliers_Search (rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Suppliers_SearchText WHERE RowKey = new.ID; END
--
CREATE TABLE IF NOT EXISTS VL_Suppliers_SearchHeld (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TRIGGER VL_Suppliers_Search_Held AFTER UPDATE OF ID, Name, Description, Phone, Email, URL ON VL_Suppliers WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description OR old.Phone IS NOT new.Phone OR old.Email IS NOT new.Email OR old.URL IS NOT new.URL) AND VL_WordIndexHeld() AND old.ID IS new.ID AND old.Name IS new.Name BEGIN INSERT OR IGNORE INTO VL_Suppliers_SearchHeld (RowKey) VALUES (new.ID); END
--
CREATE TRIGGER VL_Suppliers_Search_Delete AFTER DELETE ON VL_Suppliers WHEN NOT VL_SearchDeletesHeld() BEGIN UPDATE VL_Suppliers_SearchOrder SET Version = random(); INSERT INTO VL_Suppliers_Search (VL_Suppliers_Search, rowid, RowKey, ID, Name, Description, Phone, Email, URL) SELECT 'delete', RowID, RowKey, ID, Name, Description, Phone, Email, URL FROM VL_Suppliers_SearchText WHERE RowKey = old.ID; DELETE FROM VL_Suppliers_SearchText WHERE RowKey = old.ID; END
--
CREATE TRIGGER VL_Suppliers_Search_Gone AFTER DELETE ON VL_Suppliers WHEN VL_SearchDeletesHeld() BEGIN UPDATE VL_Suppliers_SearchOrder SET Version = random(); INSERT OR IGNORE INTO VL_Suppliers_SearchGone (RowKey) VALUES (old.ID); END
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
DROP TRIGGER IF EXISTS VL_PartInventory_Search_Held
--
DROP TRIGGER IF EXISTS VL_PartInventory_Search_Delete
--
DROP TRIGGER IF EXISTS VL_PartInventory_Search_Gone
--
DROP TRIGGER IF EXISTS VL_PartInventory_Search_Spread
--
DROP TABLE IF EXISTS VL_PartInventory_Search
--
DROP TABLE IF EXISTS VL_PartInventory_SearchText
--
DROP TABLE IF EXISTS VL_PartInventory_SearchOrder
--
DROP TABLE IF EXISTS VL_PartInventory_SearchHeld
--
DROP TABLE IF EXISTS VL_PartInventory_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
DELETE FROM VL_SearchPiecesGone WHERE Counts = 'VL_PartInventory_SearchGrams'
--
DROP TABLE IF EXISTS VL_PartInventory_SearchGrams
--
DROP TABLE IF EXISTS VL_PartInventory_SearchBlocks
--
DROP TABLE IF EXISTS VL_PartInventory_SearchBlockGrams
--
DROP TABLE IF EXISTS VL_PartInventory_SearchRows
--
DROP TABLE IF EXISTS VL_PartInventory_SearchMasks
--
DROP TRIGGER IF EXISTS VL_PartInventory_SearchGrams_RowInsert
--
DROP TRIGGER IF EXISTS VL_PartInventory_SearchGrams_Related1Insert
--
DROP TRIGGER IF EXISTS VL_PartInventory_SearchGrams_RowUpdate
--
DROP TRIGGER IF EXISTS VL_PartInventory_SearchGrams_Related1Update
--
DROP TRIGGER IF EXISTS VL_PartInventory_SearchGrams_RowDelete
--
DROP TRIGGER IF EXISTS VL_PartInventory_SearchGrams_Related1Delete
--
DROP TRIGGER IF EXISTS VL_PartInventory_SearchGrams_RowGone
--
DROP TRIGGER IF EXISTS VL_PartInventory_SearchGrams_RowAdded
--
DROP TABLE IF EXISTS VL_PartInventory_SearchAdded
--
CREATE TABLE VL_PartInventory_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, InventoryID TEXT, PartID TEXT, Location1 TEXT, Location2 TEXT, Location3 TEXT, Location4 TEXT, Notes TEXT)
--
CREATE TABLE VL_PartInventory_SearchGrams (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL, First) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_PartInventory_SearchBlocks (FromLead PRIMARY KEY) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_PartInventory_SearchBlockGrams (Gram TEXT NOT NULL, Block NOT NULL, PRIMARY KEY (Gram, Block)) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_PartInventory_SearchAdded (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TRIGGER VL_PartInventory_SearchGrams_RowInsert AFTER INSERT ON VL_PartInventory WHEN NOT VL_SearchInsertsHeld() BEGIN INSERT INTO VL_PartInventory_SearchGrams (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) THEN MIN(Lead) END FROM (SELECT new.InventoryID AS PieceRow, P.value AS Gram, (SELECT LOWER(PartID) FROM VL_PartInventory WHERE InventoryID = new.InventoryID) AS Lead FROM json_each(VL_SearchPieces(VL_CaseFold(new.InventoryID), VL_CaseFold(new.PartID), VL_CaseFold(new.Location1), VL_CaseFold(new.Location2), VL_CaseFold(new.Location3), VL_CaseFold(new.Location4), VL_CaseFold(new.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID)))) AS P) WHERE Gram <> '' GROUP BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + excluded.Rows, First = CASE WHEN First IS NULL OR excluded.First IS NULL THEN NULL WHEN excluded.First < First THEN excluded.First ELSE First END; INSERT OR IGNORE INTO VL_PartInventory_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, COALESCE((SELECT MAX(FromLead) FROM VL_PartInventory_SearchBlocks WHERE FromLead <= Lead), '') FROM (SELECT new.InventoryID AS PieceRow, P.value AS Gram, (SELECT LOWER(PartID) FROM VL_PartInventory WHERE InventoryID = new.InventoryID) AS Lead FROM json_each(VL_SearchPieces(VL_CaseFold(new.InventoryID), VL_CaseFold(new.PartID), VL_CaseFold(new.Location1), VL_CaseFold(new.Location2), VL_CaseFold(new.Location3), VL_CaseFold(new.Location4), VL_CaseFold(new.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID)))) AS P) WHERE Gram <> '' AND Lead IS NOT NULL; INSERT OR REPLACE INTO VL_PartInventory_SearchRows (RowKey, Lead, Text, Mask) SELECT new.InventoryID, (SELECT LOWER(PartID) FROM VL_PartInventory WHERE InventoryID = new.InventoryID), VL_SearchText(VL_CaseFold(new.InventoryID), VL_CaseFold(new.PartID), VL_CaseFold(new.Location1), VL_CaseFold(new.Location2), VL_CaseFold(new.Location3), VL_CaseFold(new.Location4), VL_CaseFold(new.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID))), VL_SearchMask(VL_SearchText(VL_CaseFold(new.InventoryID), VL_CaseFold(new.PartID), VL_CaseFold(new.Location1), VL_CaseFold(new.Location2), VL_CaseFold(new.Location3), VL_CaseFold(new.Location4), VL_CaseFold(new.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID)))) WHERE (SELECT LOWER(PartID) FROM VL_PartInventory WHERE InventoryID = new.InventoryID) IS NOT NULL; END
--
CREATE TRIGGER VL_PartInventory_SearchGrams_RowAdded AFTER INSERT ON VL_PartInventory WHEN VL_SearchInsertsHeld() BEGIN INSERT OR IGNORE INTO VL_PartInventory_SearchAdded (RowKey) VALUES (new.InventoryID); END
--
CREATE TRIGGER VL_PartInventory_SearchGrams_RowUpdate AFTER UPDATE OF InventoryID, PartID, Location1, Location2, Location3, Location4, Notes ON VL_PartInventory WHEN old.InventoryID IS NOT new.InventoryID OR old.PartID IS NOT new.PartID OR old.Location1 IS NOT new.Location1 OR old.Location2 IS NOT new.Location2 OR old.Location3 IS NOT new.Location3 OR old.Location4 IS NOT new.Location4 OR old.Notes IS NOT new.Notes BEGIN UPDATE VL_PartInventory_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT value FROM json_each(VL_SearchPiecesMoved(-1, VL_CaseFold(old.InventoryID), VL_CaseFold(old.PartID), VL_CaseFold(old.Location1), VL_CaseFold(old.Location2), VL_CaseFold(old.Location3), VL_CaseFold(old.Location4), VL_CaseFold(old.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = old.PartID)), VL_CaseFold(new.InventoryID), VL_CaseFold(new.PartID), VL_CaseFold(new.Location1), VL_CaseFold(new.Location2), VL_CaseFold(new.Location3), VL_CaseFold(new.Location4), VL_CaseFold(new.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID))))); INSERT INTO VL_PartInventory_SearchGrams (Gram, Rows, First) SELECT value, 1, (SELECT LOWER(PartID) FROM VL_PartInventory WHERE InventoryID = new.InventoryID) FROM json_each(VL_SearchPiecesMoved(1, VL_CaseFold(old.InventoryID), VL_CaseFold(old.PartID), VL_CaseFold(old.Location1), VL_CaseFold(old.Location2), VL_CaseFold(old.Location3), VL_CaseFold(old.Location4), VL_CaseFold(old.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = old.PartID)), VL_CaseFold(new.InventoryID), VL_CaseFold(new.PartID), VL_CaseFold(new.Location1), VL_CaseFold(new.Location2), VL_CaseFold(new.Location3), VL_CaseFold(new.Location4), VL_CaseFold(new.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID)))) WHERE true ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + excluded.Rows, First = CASE WHEN First IS NULL OR excluded.First IS NULL THEN NULL WHEN excluded.First < First THEN excluded.First ELSE First END; INSERT INTO VL_PartInventory_SearchGrams (Gram, Rows, First) SELECT value, 0, (SELECT LOWER(PartID) FROM VL_PartInventory WHERE InventoryID = new.InventoryID) FROM json_each(CASE WHEN (SELECT LOWER(PartID) FROM VL_PartInventory WHERE InventoryID = new.InventoryID) IS NOT (SELECT Lead FROM VL_PartInventory_SearchRows WHERE RowKey = old.InventoryID) THEN VL_SearchPieces(VL_CaseFold(new.InventoryID), VL_CaseFold(new.PartID), VL_CaseFold(new.Location1), VL_CaseFold(new.Location2), VL_CaseFold(new.Location3), VL_CaseFold(new.Location4), VL_CaseFold(new.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID))) END) WHERE true ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + excluded.Rows, First = CASE WHEN First IS NULL OR excluded.First IS NULL THEN NULL WHEN excluded.First < First THEN excluded.First ELSE First END; INSERT OR IGNORE INTO VL_PartInventory_SearchBlockGrams (Gram, Block) SELECT P.value, COALESCE((SELECT MAX(FromLead) FROM VL_PartInventory_SearchBlocks WHERE FromLead <= L.Lead), '') FROM (SELECT (SELECT LOWER(PartID) FROM VL_PartInventory WHERE InventoryID = new.InventoryID) AS Lead) AS L, json_each(VL_SearchPiecesMoved(1, VL_CaseFold(old.InventoryID), VL_CaseFold(old.PartID), VL_CaseFold(old.Location1), VL_CaseFold(old.Location2), VL_CaseFold(old.Location3), VL_CaseFold(old.Location4), VL_CaseFold(old.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = old.PartID)), VL_CaseFold(new.InventoryID), VL_CaseFold(new.PartID), VL_CaseFold(new.Location1), VL_CaseFold(new.Location2), VL_CaseFold(new.Location3), VL_CaseFold(new.Location4), VL_CaseFold(new.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID)))) AS P WHERE L.Lead IS NOT NULL; INSERT OR IGNORE INTO VL_PartInventory_SearchBlockGrams (Gram, Block) SELECT P.value, COALESCE((SELECT MAX(FromLead) FROM VL_PartInventory_SearchBlocks WHERE FromLead <= L.Lead), '') FROM (SELECT (SELECT LOWER(PartID) FROM VL_PartInventory WHERE InventoryID = new.InventoryID) AS Lead) AS L, json_each(CASE WHEN (SELECT LOWER(PartID) FROM VL_PartInventory WHERE InventoryID = new.InventoryID) IS NOT (SELECT Lead FROM VL_PartInventory_SearchRows WHERE RowKey = old.InventoryID) THEN VL_SearchPieces(VL_CaseFold(new.InventoryID), VL_CaseFold(new.PartID), VL_CaseFold(new.Location1), VL_CaseFold(new.Location2), VL_CaseFold(new.Location3), VL_CaseFold(new.Location4), VL_CaseFold(new.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID))) END) AS P WHERE L.Lead IS NOT NULL; DELETE FROM VL_PartInventory_SearchRows WHERE RowKey = old.InventoryID; INSERT OR REPLACE INTO VL_PartInventory_SearchRows (RowKey, Lead, Text, Mask) SELECT new.InventoryID, (SELECT LOWER(PartID) FROM VL_PartInventory WHERE InventoryID = new.InventoryID), VL_SearchText(VL_CaseFold(new.InventoryID), VL_CaseFold(new.PartID), VL_CaseFold(new.Location1), VL_CaseFold(new.Location2), VL_CaseFold(new.Location3), VL_CaseFold(new.Location4), VL_CaseFold(new.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID))), VL_SearchMask(VL_SearchText(VL_CaseFold(new.InventoryID), VL_CaseFold(new.PartID), VL_CaseFold(new.Location1), VL_CaseFold(new.Location2), VL_CaseFold(new.Location3), VL_CaseFold(new.Location4), VL_CaseFold(new.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID)))) WHERE (SELECT LOWER(PartID) FROM VL_PartInventory WHERE InventoryID = new.InventoryID) IS NOT NULL; END
--
CREATE TRIGGER VL_PartInventory_SearchGrams_RowDelete AFTER DELETE ON VL_PartInventory WHEN NOT VL_SearchDeletesHeld() BEGIN UPDATE VL_PartInventory_SearchGrams SET Rows = Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT old.InventoryID AS PieceRow, P.value AS Gram FROM json_each(VL_SearchPieces(VL_CaseFold(old.InventoryID), VL_CaseFold(old.PartID), VL_CaseFold(old.Location1), VL_CaseFold(old.Location2), VL_CaseFold(old.Location3), VL_CaseFold(old.Location4), VL_CaseFold(old.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = old.PartID)))) AS P) GROUP BY Gram) AS C WHERE VL_PartInventory_SearchGrams.Gram = C.Gram; DELETE FROM VL_PartInventory_SearchRows WHERE RowKey = old.InventoryID; END
--
CREATE TRIGGER VL_PartInventory_SearchGrams_RowGone AFTER DELETE ON VL_PartInventory WHEN VL_SearchDeletesHeld() BEGIN INSERT INTO VL_SearchPiecesGone (Counts, Pieces) VALUES ('VL_PartInventory_SearchGrams', VL_SearchPieces(VL_CaseFold(old.InventoryID), VL_CaseFold(old.PartID), VL_CaseFold(old.Location1), VL_CaseFold(old.Location2), VL_CaseFold(old.Location3), VL_CaseFold(old.Location4), VL_CaseFold(old.Notes), (SELECT G.Name FROM VL_Parts_SearchText G WHERE G.RowKey = old.PartID))); DELETE FROM VL_PartInventory_SearchRows WHERE RowKey = old.InventoryID; END
--
CREATE TABLE VL_PartInventory_SearchRows (Lead NOT NULL, RowKey NOT NULL, Mask INTEGER NOT NULL, Text TEXT NOT NULL, PRIMARY KEY (Lead, RowKey), UNIQUE (RowKey), UNIQUE (Lead, Mask, RowKey)) WITHOUT ROWID
--
INSERT OR REPLACE INTO VL_PartInventory_SearchRows (RowKey, Lead, Text, Mask) SELECT L.InventoryID, LOWER(PartID), VL_SearchText(VL_CaseFold(L.InventoryID), VL_CaseFold(L.PartID), VL_CaseFold(L.Location1), VL_CaseFold(L.Location2), VL_CaseFold(L.Location3), VL_CaseFold(L.Location4), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID))), VL_SearchMask(VL_SearchText(VL_CaseFold(L.InventoryID), VL_CaseFold(L.PartID), VL_CaseFold(L.Location1), VL_CaseFold(L.Location2), VL_CaseFold(L.Location3), VL_CaseFold(L.Location4), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) FROM VL_PartInventory L WHERE LOWER(PartID) IS NOT NULL
--
DROP TRIGGER IF EXISTS VL_PartInventory_SearchMasks_Replaced
--
DROP TRIGGER IF EXISTS VL_PartInventory_SearchMasks_Added
--
DROP TRIGGER IF EXISTS VL_PartInventory_SearchMasks_Changed
--
DROP TRIGGER IF EXISTS VL_PartInventory_SearchMasks_Removed
--
DROP TABLE IF EXISTS VL_PartInventory_SearchMasks
--
CREATE TABLE VL_PartInventory_SearchMasks (Mask INTEGER PRIMARY KEY, Rows INTEGER NOT NULL)
--
INSERT INTO VL_PartInventory_SearchMasks (Mask, Rows) SELECT Mask, COUNT(*) FROM VL_PartInventory_SearchRows GROUP BY Mask
--
CREATE TRIGGER VL_PartInventory_SearchMasks_Replaced BEFORE INSERT ON VL_PartInventory_SearchRows BEGIN UPDATE VL_PartInventory_SearchMasks SET Rows = Rows - 1 WHERE Mask = (SELECT Mask FROM VL_PartInventory_SearchRows WHERE RowKey = new.RowKey); DELETE FROM VL_PartInventory_SearchMasks WHERE Mask = (SELECT Mask FROM VL_PartInventory_SearchRows WHERE RowKey = new.RowKey) AND Rows <= 0; END
--
CREATE TRIGGER VL_PartInventory_SearchMasks_Added AFTER INSERT ON VL_PartInventory_SearchRows BEGIN INSERT INTO VL_PartInventory_SearchMasks (Mask, Rows) VALUES (new.Mask, 1) ON CONFLICT (Mask) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_PartInventory_SearchMasks_Changed AFTER UPDATE OF Mask ON VL_PartInventory_SearchRows BEGIN UPDATE VL_PartInventory_SearchMasks SET Rows = Rows - 1 WHERE Mask = old.Mask; DELETE FROM VL_PartInventory_SearchMasks WHERE Mask = old.Mask AND Rows <= 0; INSERT INTO VL_PartInventory_SearchMasks (Mask, Rows) VALUES (new.Mask, 1) ON CONFLICT (Mask) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_PartInventory_SearchMasks_Removed AFTER DELETE ON VL_PartInventory_SearchRows BEGIN UPDATE VL_PartInventory_SearchMasks SET Rows = Rows - 1 WHERE Mask = old.Mask; DELETE FROM VL_PartInventory_SearchMasks WHERE Mask = old.Mask AND Rows <= 0; END
--
CREATE TRIGGER VL_PartInventory_SearchGrams_Related1Insert AFTER INSERT ON VL_Parts WHEN EXISTS (SELECT 1 FROM VL_PartInventory L WHERE L.PartID = new.PartID) BEGIN UPDATE VL_PartInventory_SearchGrams SET Rows = Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT L.InventoryID AS PieceRow, P.value AS Gram FROM VL_PartInventory L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.InventoryID), VL_CaseFold(L.PartID), VL_CaseFold(L.Location1), VL_CaseFold(L.Location2), VL_CaseFold(L.Location3), VL_CaseFold(L.Location4), VL_CaseFold(L.Notes), NULL)) AS P WHERE L.PartID = new.PartID) GROUP BY Gram) AS C WHERE VL_PartInventory_SearchGrams.Gram = C.Gram; INSERT INTO VL_PartInventory_SearchGrams (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) THEN MIN(Lead) END FROM (SELECT L.InventoryID AS PieceRow, P.value AS Gram, LOWER(PartID) AS Lead FROM VL_PartInventory L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.InventoryID), VL_CaseFold(L.PartID), VL_CaseFold(L.Location1), VL_CaseFold(L.Location2), VL_CaseFold(L.Location3), VL_CaseFold(L.Location4), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) AS P WHERE L.PartID = new.PartID) WHERE Gram <> '' GROUP BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + excluded.Rows, First = CASE WHEN First IS NULL OR excluded.First IS NULL THEN NULL WHEN excluded.First < First THEN excluded.First ELSE First END; INSERT OR IGNORE INTO VL_PartInventory_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, COALESCE((SELECT MAX(FromLead) FROM VL_PartInventory_SearchBlocks WHERE FromLead <= Lead), '') FROM (SELECT L.InventoryID AS PieceRow, P.value AS Gram, LOWER(PartID) AS Lead FROM VL_PartInventory L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.InventoryID), VL_CaseFold(L.PartID), VL_CaseFold(L.Location1), VL_CaseFold(L.Location2), VL_CaseFold(L.Location3), VL_CaseFold(L.Location4), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) AS P WHERE L.PartID = new.PartID) WHERE Gram <> '' AND Lead IS NOT NULL; INSERT OR REPLACE INTO VL_PartInventory_SearchRows (RowKey, Lead, Text, Mask) SELECT L.InventoryID, LOWER(PartID), VL_SearchText(VL_CaseFold(L.InventoryID), VL_CaseFold(L.PartID), VL_CaseFold(L.Location1), VL_CaseFold(L.Location2), VL_CaseFold(L.Location3), VL_CaseFold(L.Location4), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID))), VL_SearchMask(VL_SearchText(VL_CaseFold(L.InventoryID), VL_CaseFold(L.PartID), VL_CaseFold(L.Location1), VL_CaseFold(L.Location2), VL_CaseFold(L.Location3), VL_CaseFold(L.Location4), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) FROM VL_PartInventory L WHERE L.PartID = new.PartID AND LOWER(PartID) IS NOT NULL; END
--
CREATE TRIGGER VL_PartInventory_SearchGrams_Related1Update AFTER UPDATE OF PartID, Name ON VL_Parts WHEN (old.PartID IS NOT new.PartID OR VL_CaseFold(old.Name) IS NOT VL_CaseFold(new.Name)) AND (EXISTS (SELECT 1 FROM VL_PartInventory L WHERE L.PartID = old.PartID) OR EXISTS (SELECT 1 FROM VL_PartInventory L WHERE L.PartID = new.PartID)) BEGIN UPDATE VL_PartInventory_SearchGrams SET Rows = Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT L.InventoryID AS PieceRow, P.value AS Gram FROM VL_PartInventory L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.InventoryID), VL_CaseFold(L.PartID), VL_CaseFold(L.Location1), VL_CaseFold(L.Location2), VL_CaseFold(L.Location3), VL_CaseFold(L.Location4), VL_CaseFold(L.Notes), VL_CaseFold(old.Name))) AS P WHERE L.PartID = old.PartID) GROUP BY Gram) AS C WHERE VL_PartInventory_SearchGrams.Gram = C.Gram; INSERT INTO VL_PartInventory_SearchGrams (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) THEN MIN(Lead) END FROM (SELECT L.InventoryID AS PieceRow, P.value AS Gram, LOWER(PartID) AS Lead FROM VL_PartInventory L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.InventoryID), VL_CaseFold(L.PartID), VL_CaseFold(L.Location1), VL_CaseFold(L.Location2), VL_CaseFold(L.Location3), VL_CaseFold(L.Location4), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) AS P WHERE L.PartID = old.PartID) WHERE Gram <> '' GROUP BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + excluded.Rows, First = CASE WHEN First IS NULL OR excluded.First IS NULL THEN NULL WHEN excluded.First < First THEN excluded.First ELSE First END; INSERT OR IGNORE INTO VL_PartInventory_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, COALESCE((SELECT MAX(FromLead) FROM VL_PartInventory_SearchBlocks WHERE FromLead <= Lead), '') FROM (SELECT L.InventoryID AS PieceRow, P.value AS Gram, LOWER(PartID) AS Lead FROM VL_PartInventory L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.InventoryID), VL_CaseFold(L.PartID), VL_CaseFold(L.Location1), VL_CaseFold(L.Location2), VL_CaseFold(L.Location3), VL_CaseFold(L.Location4), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) AS P WHERE L.PartID = old.PartID) WHERE Gram <> '' AND Lead IS NOT NULL; INSERT OR REPLACE INTO VL_PartInventory_SearchRows (RowKey, Lead, Text, Mask) SELECT L.InventoryID, LOWER(PartID), VL_SearchText(VL_CaseFold(L.InventoryID), VL_CaseFold(L.PartID), VL_CaseFold(L.Location1), VL_CaseFold(L.Location2), VL_CaseFold(L.Location3), VL_CaseFold(L.Location4), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID))), VL_SearchMask(VL_SearchText(VL_CaseFold(L.InventoryID), VL_CaseFold(L.PartID), VL_CaseFold(L.Location1), VL_CaseFold(L.Location2), VL_CaseFold(L.Location3), VL_CaseFold(L.Location4), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) FROM VL_PartInventory L WHERE L.PartID = old.PartID AND LOWER(PartID) IS NOT NULL; UPDATE VL_PartInventory_SearchGrams SET Rows = Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT L.InventoryID AS PieceRow, P.value AS Gram FROM VL_PartInventory L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.InventoryID), VL_CaseFold(L.PartID), VL_CaseFold(L.Location1), VL_CaseFold(L.Location2), VL_CaseFold(L.Location3), VL_CaseFold(L.Location4), VL_CaseFold(L.Notes), NULL)) AS P WHERE L.PartID = new.PartID AND old.PartID IS NOT new.PartID) GROUP BY Gram) AS C WHERE VL_PartInventory_SearchGrams.Gram = C.Gram; INSERT INTO VL_PartInventory_SearchGrams (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) THEN MIN(Lead) END FROM (SELECT L.InventoryID AS PieceRow, P.value AS Gram, LOWER(PartID) AS Lead FROM VL_PartInventory L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.InventoryID), VL_CaseFold(L.PartID), VL_CaseFold(L.Location1), VL_CaseFold(L.Location2), VL_CaseFold(L.Location3), VL_CaseFold(L.Location4), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) AS P WHERE L.PartID = new.PartID AND old.PartID IS NOT new.PartID) WHERE Gram <> '' GROUP BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + excluded.Rows, First = CASE WHEN First IS NULL OR excluded.First IS NULL THEN NULL WHEN excluded.First < First THEN excluded.First ELSE First END; INSERT OR IGNORE INTO VL_PartInventory_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, COALESCE((SELECT MAX(FromLead) FROM VL_PartInventory_SearchBlocks WHERE FromLead <= Lead), '') FROM (SELECT L.InventoryID AS PieceRow, P.value AS Gram, LOWER(PartID) AS Lead FROM VL_PartInventory L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.InventoryID), VL_CaseFold(L.PartID), VL_CaseFold(L.Location1), VL_CaseFold(L.Location2), VL_CaseFold(L.Location3), VL_CaseFold(L.Location4), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) AS P WHERE L.PartID = new.PartID AND old.PartID IS NOT new.PartID) WHERE Gram <> '' AND Lead IS NOT NULL; INSERT OR REPLACE INTO VL_PartInventory_SearchRows (RowKey, Lead, Text, Mask) SELECT L.InventoryID, LOWER(PartID), VL_SearchText(VL_CaseFold(L.InventoryID), VL_CaseFold(L.PartID), VL_CaseFold(L.Location1), VL_CaseFold(L.Location2), VL_CaseFold(L.Location3), VL_CaseFold(L.Location4), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID))), VL_SearchMask(VL_SearchText(VL_CaseFold(L.InventoryID), VL_CaseFold(L.PartID), VL_CaseFold(L.Location1), VL_CaseFold(L.Location2), VL_CaseFold(L.Location3), VL_CaseFold(L.Location4), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) FROM VL_PartInventory L WHERE L.PartID = new.PartID AND old.PartID IS NOT new.PartID AND LOWER(PartID) IS NOT NULL; END
--
CREATE TRIGGER VL_PartInventory_SearchGrams_Related1Delete AFTER DELETE ON VL_Parts WHEN NOT VL_SearchDeletesHeld() AND EXISTS (SELECT 1 FROM VL_PartInventory L WHERE L.PartID = old.PartID) BEGIN UPDATE VL_PartInventory_SearchGrams SET Rows = Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT L.InventoryID AS PieceRow, P.value AS Gram FROM VL_PartInventory L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.InventoryID), VL_CaseFold(L.PartID), VL_CaseFold(L.Location1), VL_CaseFold(L.Location2), VL_CaseFold(L.Location3), VL_CaseFold(L.Location4), VL_CaseFold(L.Notes), VL_CaseFold(old.Name))) AS P WHERE L.PartID = old.PartID) GROUP BY Gram) AS C WHERE VL_PartInventory_SearchGrams.Gram = C.Gram; INSERT INTO VL_PartInventory_SearchGrams (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) THEN MIN(Lead) END FROM (SELECT L.InventoryID AS PieceRow, P.value AS Gram, LOWER(PartID) AS Lead FROM VL_PartInventory L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.InventoryID), VL_CaseFold(L.PartID), VL_CaseFold(L.Location1), VL_CaseFold(L.Location2), VL_CaseFold(L.Location3), VL_CaseFold(L.Location4), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) AS P WHERE L.PartID = old.PartID) WHERE Gram <> '' GROUP BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + excluded.Rows, First = CASE WHEN First IS NULL OR excluded.First IS NULL THEN NULL WHEN excluded.First < First THEN excluded.First ELSE First END; INSERT OR IGNORE INTO VL_PartInventory_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, COALESCE((SELECT MAX(FromLead) FROM VL_PartInventory_SearchBlocks WHERE FromLead <= Lead), '') FROM (SELECT L.InventoryID AS PieceRow, P.value AS Gram, LOWER(PartID) AS Lead FROM VL_PartInventory L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.InventoryID), VL_CaseFold(L.PartID), VL_CaseFold(L.Location1), VL_CaseFold(L.Location2), VL_CaseFold(L.Location3), VL_CaseFold(L.Location4), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) AS P WHERE L.PartID = old.PartID) WHERE Gram <> '' AND Lead IS NOT NULL; INSERT OR REPLACE INTO VL_PartInventory_SearchRows (RowKey, Lead, Text, Mask) SELECT L.InventoryID, LOWER(PartID), VL_SearchText(VL_CaseFold(L.InventoryID), VL_CaseFold(L.PartID), VL_CaseFold(L.Location1), VL_CaseFold(L.Location2), VL_CaseFold(L.Location3), VL_CaseFold(L.Location4), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID))), VL_SearchMask(VL_SearchText(VL_CaseFold(L.InventoryID), VL_CaseFold(L.PartID), VL_CaseFold(L.Location1), VL_CaseFold(L.Location2), VL_CaseFold(L.Location3), VL_CaseFold(L.Location4), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) FROM VL_PartInventory L WHERE L.PartID = old.PartID AND LOWER(PartID) IS NOT NULL; END
--
CREATE TABLE VL_PartInventory_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_PartInventory_SearchOrder (InOrder) VALUES (0)
--
CREATE VIRTUAL TABLE VL_PartInventory_Search USING fts5(RowKey UNINDEXED, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes, content='VL_PartInventory_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TABLE IF NOT EXISTS VL_PartInventory_SearchGone (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
CREATE TRIGGER VL_PartInventory_Search_Insert AFTER INSERT ON VL_PartInventory BEGIN UPDATE VL_PartInventory_SearchOrder SET Version = random(); DELETE FROM VL_PartInventory_SearchGone WHERE RowKey = new.InventoryID; INSERT INTO VL_PartInventory_Search (VL_PartInventory_Search, rowid, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes) SELECT 'delete', RowID, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM VL_PartInventory_SearchText WHERE RowKey = new.InventoryID; DELETE FROM VL_PartInventory_SearchText WHERE RowKey = new.InventoryID; INSERT INTO VL_PartInventory_SearchText (RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes) SELECT InventoryID, VL_CaseFold(InventoryID), VL_CaseFold(PartID), VL_CaseFold(Location1), VL_CaseFold(Location2), VL_CaseFold(Location3), VL_CaseFold(Location4), VL_CaseFold(Notes) FROM VL_PartInventory WHERE InventoryID = new.InventoryID; INSERT INTO VL_PartInventory_Search (rowid, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes) SELECT RowID, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM VL_PartInventory_SearchText WHERE RowKey = new.InventoryID; END
--
CREATE TRIGGER VL_PartInventory_Search_Update AFTER UPDATE OF InventoryID, PartID, Location1, Location2, Location3, Location4, Notes ON VL_PartInventory WHEN (old.InventoryID IS NOT new.InventoryID OR old.PartID IS NOT new.PartID OR old.Location1 IS NOT new.Location1 OR old.Location2 IS NOT new.Location2 OR old.Location3 IS NOT new.Location3 OR old.Location4 IS NOT new.Location4 OR old.Notes IS NOT new.Notes) AND NOT (VL_WordIndexHeld() AND old.InventoryID IS new.InventoryID) BEGIN UPDATE VL_PartInventory_SearchOrder SET Version = random(); DELETE FROM VL_PartInventory_SearchGone WHERE RowKey IN (old.InventoryID, new.InventoryID); INSERT INTO VL_PartInventory_Search (VL_PartInventory_Search, rowid, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes) SELECT 'delete', RowID, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM VL_PartInventory_SearchText WHERE RowKey = old.InventoryID; DELETE FROM VL_PartInventory_SearchText WHERE RowKey = old.InventoryID; INSERT INTO VL_PartInventory_Search (VL_PartInventory_Search, rowid, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes) SELECT 'delete', RowID, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM VL_PartInventory_SearchText WHERE RowKey = new.InventoryID; DELETE FROM VL_PartInventory_SearchText WHERE RowKey = new.InventoryID; INSERT INTO VL_PartInventory_SearchText (RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes) SELECT InventoryID, VL_CaseFold(InventoryID), VL_CaseFold(PartID), VL_CaseFold(Location1), VL_CaseFold(Location2), VL_CaseFold(Location3), VL_CaseFold(Location4), VL_CaseFold(Notes) FROM VL_PartInventory WHERE InventoryID = new.InventoryID; INSERT INTO VL_PartInventory_Search (rowid, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes) SELECT RowID, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM VL_PartInventory_SearchText WHERE RowKey = new.InventoryID; END
--
CREATE TABLE IF NOT EXISTS VL_PartInventory_SearchHeld (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TRIGGER VL_PartInventory_Search_Held AFTER UPDATE OF InventoryID, PartID, Location1, Location2, Location3, Location4, Notes ON VL_PartInventory WHEN (old.InventoryID IS NOT new.InventoryID OR old.PartID IS NOT new.PartID OR old.Location1 IS NOT new.Location1 OR old.Location2 IS NOT new.Location2 OR old.Location3 IS NOT new.Location3 OR old.Location4 IS NOT new.Location4 OR old.Notes IS NOT new.Notes) AND VL_WordIndexHeld() AND old.InventoryID IS new.InventoryID BEGIN INSERT OR IGNORE INTO VL_PartInventory_SearchHeld (RowKey) VALUES (new.InventoryID); END
--
CREATE TRIGGER VL_PartInventory_Search_Delete AFTER DELETE ON VL_PartInventory WHEN NOT VL_SearchDeletesHeld() BEGIN UPDATE VL_PartInventory_SearchOrder SET Version = random(); INSERT INTO VL_PartInventory_Search (VL_PartInventory_Search, rowid, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes) SELECT 'delete', RowID, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM VL_PartInventory_SearchText WHERE RowKey = old.InventoryID; DELETE FROM VL_PartInventory_SearchText WHERE RowKey = old.InventoryID; END
--
CREATE TRIGGER VL_PartInventory_Search_Gone AFTER DELETE ON VL_PartInventory WHEN VL_SearchDeletesHeld() BEGIN UPDATE VL_PartInventory_SearchOrder SET Version = random(); INSERT OR IGNORE INTO VL_PartInventory_SearchGone (RowKey) VALUES (old.InventoryID); END
--
INSERT INTO VL_PartInventory_SearchText (RowID, RowKey, InventoryID, PartID, Location1, Location2, Location3, Location4, Notes) SELECT NULL, InventoryID, VL_CaseFold(InventoryID), VL_CaseFold(PartID), VL_CaseFold(Location1), VL_CaseFold(Location2), VL_CaseFold(Location3), VL_CaseFold(Location4), VL_CaseFold(Notes) FROM VL_PartInventory
--
INSERT INTO VL_PartInventory_Search (VL_PartInventory_Search) VALUES ('rebuild')
--
SELECT LOWER(PartID) FROM VL_PartInventory WHERE LOWER(PartID) IS NOT NULL ORDER BY LOWER(PartID)
--
SELECT VL_CaseFold(L.InventoryID), VL_CaseFold(L.PartID), VL_CaseFold(L.Location1), VL_CaseFold(L.Location2), VL_CaseFold(L.Location3), VL_CaseFold(L.Location4), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)), LOWER(PartID) FROM VL_PartInventory L
--
INSERT INTO VL_PartInventory_SearchGrams (Gram, Rows, First) SELECT key, json_extract(value, '$[0]'), json_extract(value, '$[1]') FROM json_each(?)
--
INSERT INTO VL_PartInventory_SearchBlocks (FromLead) SELECT value FROM json_each(?)
--
INSERT INTO VL_PartInventory_SearchBlockGrams (Gram, Block) SELECT json_extract(value, '$[0]'), json_extract(value, '$[1]') FROM json_each(?)
--
SELECT COUNT(*) FROM VL_PartInventory
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_Search_Insert
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_Search_Update
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_Search_Held
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_Search_Delete
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_Search_Gone
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_Search_Spread
--
DROP TABLE IF EXISTS VL_AssemblyTemplates_Search
--
DROP TABLE IF EXISTS VL_AssemblyTemplates_SearchText
--
DROP TABLE IF EXISTS VL_AssemblyTemplates_SearchOrder
--
DROP TABLE IF EXISTS VL_AssemblyTemplates_SearchHeld
--
DROP TABLE IF EXISTS VL_AssemblyTemplates_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
DELETE FROM VL_SearchPiecesGone WHERE Counts = 'VL_AssemblyTemplates_SearchGrams'
--
DROP TABLE IF EXISTS VL_AssemblyTemplates_SearchGrams
--
DROP TABLE IF EXISTS VL_AssemblyTemplates_SearchBlocks
--
DROP TABLE IF EXISTS VL_AssemblyTemplates_SearchBlockGrams
--
DROP TABLE IF EXISTS VL_AssemblyTemplates_SearchRows
--
DROP TABLE IF EXISTS VL_AssemblyTemplates_SearchMasks
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_SearchGrams_RowInsert
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_SearchGrams_Related1Insert
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_SearchGrams_RowUpdate
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_SearchGrams_Related1Update
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_SearchGrams_RowDelete
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_SearchGrams_Related1Delete
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_SearchGrams_RowGone
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_SearchGrams_RowAdded
--
DROP TABLE IF EXISTS VL_AssemblyTemplates_SearchAdded
--
CREATE TABLE VL_AssemblyTemplates_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, Name TEXT, Description TEXT, PartID TEXT)
--
CREATE TABLE VL_AssemblyTemplates_SearchGrams (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL, First) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_AssemblyTemplates_SearchBlocks (FromLead PRIMARY KEY) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_AssemblyTemplates_SearchBlockGrams (Gram TEXT NOT NULL, Block NOT NULL, PRIMARY KEY (Gram, Block)) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_AssemblyTemplates_SearchAdded (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TRIGGER VL_AssemblyTemplates_SearchGrams_RowInsert AFTER INSERT ON VL_AssemblyTemplates WHEN NOT VL_SearchInsertsHeld() BEGIN INSERT INTO VL_AssemblyTemplates_SearchGrams (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) THEN MIN(Lead) END FROM (SELECT new.ID AS PieceRow, P.value AS Gram, (SELECT LOWER(Name) FROM VL_AssemblyTemplates WHERE ID = new.ID) AS Lead FROM json_each(VL_SearchPieces(VL_CaseFold(new.ID), VL_CaseFold(new.Name), VL_CaseFold(new.Description), VL_CaseFold(new.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID)))) AS P) WHERE Gram <> '' GROUP BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + excluded.Rows, First = CASE WHEN First IS NULL OR excluded.First IS NULL THEN NULL WHEN excluded.First < First THEN excluded.First ELSE First END; INSERT OR IGNORE INTO VL_AssemblyTemplates_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, COALESCE((SELECT MAX(FromLead) FROM VL_AssemblyTemplates_SearchBlocks WHERE FromLead <= Lead), '') FROM (SELECT new.ID AS PieceRow, P.value AS Gram, (SELECT LOWER(Name) FROM VL_AssemblyTemplates WHERE ID = new.ID) AS Lead FROM json_each(VL_SearchPieces(VL_CaseFold(new.ID), VL_CaseFold(new.Name), VL_CaseFold(new.Description), VL_CaseFold(new.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID)))) AS P) WHERE Gram <> '' AND Lead IS NOT NULL; INSERT OR REPLACE INTO VL_AssemblyTemplates_SearchRows (RowKey, Lead, Text, Mask) SELECT new.ID, (SELECT LOWER(Name) FROM VL_AssemblyTemplates WHERE ID = new.ID), VL_SearchText(VL_CaseFold(new.ID), VL_CaseFold(new.Name), VL_CaseFold(new.Description), VL_CaseFold(new.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID))), VL_SearchMask(VL_SearchText(VL_CaseFold(new.ID), VL_CaseFold(new.Name), VL_CaseFold(new.Description), VL_CaseFold(new.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID)))) WHERE (SELECT LOWER(Name) FROM VL_AssemblyTemplates WHERE ID = new.ID) IS NOT NULL; END
--
CREATE TRIGGER VL_AssemblyTemplates_SearchGrams_RowAdded AFTER INSERT ON VL_AssemblyTemplates WHEN VL_SearchInsertsHeld() BEGIN INSERT OR IGNORE INTO VL_AssemblyTemplates_SearchAdded (RowKey) VALUES (new.ID); END
--
CREATE TRIGGER VL_AssemblyTemplates_SearchGrams_RowUpdate AFTER UPDATE OF ID, Name, Description, PartID ON VL_AssemblyTemplates WHEN old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description OR old.PartID IS NOT new.PartID BEGIN UPDATE VL_AssemblyTemplates_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT value FROM json_each(VL_SearchPiecesMoved(-1, VL_CaseFold(old.ID), VL_CaseFold(old.Name), VL_CaseFold(old.Description), VL_CaseFold(old.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = old.PartID)), VL_CaseFold(new.ID), VL_CaseFold(new.Name), VL_CaseFold(new.Description), VL_CaseFold(new.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID))))); INSERT INTO VL_AssemblyTemplates_SearchGrams (Gram, Rows, First) SELECT value, 1, (SELECT LOWER(Name) FROM VL_AssemblyTemplates WHERE ID = new.ID) FROM json_each(VL_SearchPiecesMoved(1, VL_CaseFold(old.ID), VL_CaseFold(old.Name), VL_CaseFold(old.Description), VL_CaseFold(old.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = old.PartID)), VL_CaseFold(new.ID), VL_CaseFold(new.Name), VL_CaseFold(new.Description), VL_CaseFold(new.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID)))) WHERE true ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + excluded.Rows, First = CASE WHEN First IS NULL OR excluded.First IS NULL THEN NULL WHEN excluded.First < First THEN excluded.First ELSE First END; INSERT INTO VL_AssemblyTemplates_SearchGrams (Gram, Rows, First) SELECT value, 0, (SELECT LOWER(Name) FROM VL_AssemblyTemplates WHERE ID = new.ID) FROM json_each(CASE WHEN (SELECT LOWER(Name) FROM VL_AssemblyTemplates WHERE ID = new.ID) IS NOT (SELECT Lead FROM VL_AssemblyTemplates_SearchRows WHERE RowKey = old.ID) THEN VL_SearchPieces(VL_CaseFold(new.ID), VL_CaseFold(new.Name), VL_CaseFold(new.Description), VL_CaseFold(new.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID))) END) WHERE true ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + excluded.Rows, First = CASE WHEN First IS NULL OR excluded.First IS NULL THEN NULL WHEN excluded.First < First THEN excluded.First ELSE First END; INSERT OR IGNORE INTO VL_AssemblyTemplates_SearchBlockGrams (Gram, Block) SELECT P.value, COALESCE((SELECT MAX(FromLead) FROM VL_AssemblyTemplates_SearchBlocks WHERE FromLead <= L.Lead), '') FROM (SELECT (SELECT LOWER(Name) FROM VL_AssemblyTemplates WHERE ID = new.ID) AS Lead) AS L, json_each(VL_SearchPiecesMoved(1, VL_CaseFold(old.ID), VL_CaseFold(old.Name), VL_CaseFold(old.Description), VL_CaseFold(old.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = old.PartID)), VL_CaseFold(new.ID), VL_CaseFold(new.Name), VL_CaseFold(new.Description), VL_CaseFold(new.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID)))) AS P WHERE L.Lead IS NOT NULL; INSERT OR IGNORE INTO VL_AssemblyTemplates_SearchBlockGrams (Gram, Block) SELECT P.value, COALESCE((SELECT MAX(FromLead) FROM VL_AssemblyTemplates_SearchBlocks WHERE FromLead <= L.Lead), '') FROM (SELECT (SELECT LOWER(Name) FROM VL_AssemblyTemplates WHERE ID = new.ID) AS Lead) AS L, json_each(CASE WHEN (SELECT LOWER(Name) FROM VL_AssemblyTemplates WHERE ID = new.ID) IS NOT (SELECT Lead FROM VL_AssemblyTemplates_SearchRows WHERE RowKey = old.ID) THEN VL_SearchPieces(VL_CaseFold(new.ID), VL_CaseFold(new.Name), VL_CaseFold(new.Description), VL_CaseFold(new.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID))) END) AS P WHERE L.Lead IS NOT NULL; DELETE FROM VL_AssemblyTemplates_SearchRows WHERE RowKey = old.ID; INSERT OR REPLACE INTO VL_AssemblyTemplates_SearchRows (RowKey, Lead, Text, Mask) SELECT new.ID, (SELECT LOWER(Name) FROM VL_AssemblyTemplates WHERE ID = new.ID), VL_SearchText(VL_CaseFold(new.ID), VL_CaseFold(new.Name), VL_CaseFold(new.Description), VL_CaseFold(new.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID))), VL_SearchMask(VL_SearchText(VL_CaseFold(new.ID), VL_CaseFold(new.Name), VL_CaseFold(new.Description), VL_CaseFold(new.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID)))) WHERE (SELECT LOWER(Name) FROM VL_AssemblyTemplates WHERE ID = new.ID) IS NOT NULL; END
--
CREATE TRIGGER VL_AssemblyTemplates_SearchGrams_RowDelete AFTER DELETE ON VL_AssemblyTemplates WHEN NOT VL_SearchDeletesHeld() BEGIN UPDATE VL_AssemblyTemplates_SearchGrams SET Rows = Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT old.ID AS PieceRow, P.value AS Gram FROM json_each(VL_SearchPieces(VL_CaseFold(old.ID), VL_CaseFold(old.Name), VL_CaseFold(old.Description), VL_CaseFold(old.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = old.PartID)))) AS P) GROUP BY Gram) AS C WHERE VL_AssemblyTemplates_SearchGrams.Gram = C.Gram; DELETE FROM VL_AssemblyTemplates_SearchRows WHERE RowKey = old.ID; END
--
CREATE TRIGGER VL_AssemblyTemplates_SearchGrams_RowGone AFTER DELETE ON VL_AssemblyTemplates WHEN VL_SearchDeletesHeld() BEGIN INSERT INTO VL_SearchPiecesGone (Counts, Pieces) VALUES ('VL_AssemblyTemplates_SearchGrams', VL_SearchPieces(VL_CaseFold(old.ID), VL_CaseFold(old.Name), VL_CaseFold(old.Description), VL_CaseFold(old.PartID), (SELECT G.Name FROM VL_Parts_SearchText G WHERE G.RowKey = old.PartID))); DELETE FROM VL_AssemblyTemplates_SearchRows WHERE RowKey = old.ID; END
--
CREATE TABLE VL_AssemblyTemplates_SearchRows (Lead NOT NULL, RowKey NOT NULL, Mask INTEGER NOT NULL, Text TEXT NOT NULL, PRIMARY KEY (Lead, RowKey), UNIQUE (RowKey), UNIQUE (Lead, Mask, RowKey)) WITHOUT ROWID
--
INSERT OR REPLACE INTO VL_AssemblyTemplates_SearchRows (RowKey, Lead, Text, Mask) SELECT L.ID, LOWER(Name), VL_SearchText(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Description), VL_CaseFold(L.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID))), VL_SearchMask(VL_SearchText(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Description), VL_CaseFold(L.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) FROM VL_AssemblyTemplates L WHERE LOWER(Name) IS NOT NULL
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_SearchMasks_Replaced
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_SearchMasks_Added
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_SearchMasks_Changed
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_SearchMasks_Removed
--
DROP TABLE IF EXISTS VL_AssemblyTemplates_SearchMasks
--
CREATE TABLE VL_AssemblyTemplates_SearchMasks (Mask INTEGER PRIMARY KEY, Rows INTEGER NOT NULL)
--
INSERT INTO VL_AssemblyTemplates_SearchMasks (Mask, Rows) SELECT Mask, COUNT(*) FROM VL_AssemblyTemplates_SearchRows GROUP BY Mask
--
CREATE TRIGGER VL_AssemblyTemplates_SearchMasks_Replaced BEFORE INSERT ON VL_AssemblyTemplates_SearchRows BEGIN UPDATE VL_AssemblyTemplates_SearchMasks SET Rows = Rows - 1 WHERE Mask = (SELECT Mask FROM VL_AssemblyTemplates_SearchRows WHERE RowKey = new.RowKey); DELETE FROM VL_AssemblyTemplates_SearchMasks WHERE Mask = (SELECT Mask FROM VL_AssemblyTemplates_SearchRows WHERE RowKey = new.RowKey) AND Rows <= 0; END
--
CREATE TRIGGER VL_AssemblyTemplates_SearchMasks_Added AFTER INSERT ON VL_AssemblyTemplates_SearchRows BEGIN INSERT INTO VL_AssemblyTemplates_SearchMasks (Mask, Rows) VALUES (new.Mask, 1) ON CONFLICT (Mask) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_AssemblyTemplates_SearchMasks_Changed AFTER UPDATE OF Mask ON VL_AssemblyTemplates_SearchRows BEGIN UPDATE VL_AssemblyTemplates_SearchMasks SET Rows = Rows - 1 WHERE Mask = old.Mask; DELETE FROM VL_AssemblyTemplates_SearchMasks WHERE Mask = old.Mask AND Rows <= 0; INSERT INTO VL_AssemblyTemplates_SearchMasks (Mask, Rows) VALUES (new.Mask, 1) ON CONFLICT (Mask) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_AssemblyTemplates_SearchMasks_Removed AFTER DELETE ON VL_AssemblyTemplates_SearchRows BEGIN UPDATE VL_AssemblyTemplates_SearchMasks SET Rows = Rows - 1 WHERE Mask = old.Mask; DELETE FROM VL_AssemblyTemplates_SearchMasks WHERE Mask = old.Mask AND Rows <= 0; END
--
CREATE TRIGGER VL_AssemblyTemplates_SearchGrams_Related1Insert AFTER INSERT ON VL_Parts WHEN EXISTS (SELECT 1 FROM VL_AssemblyTemplates L WHERE L.PartID = new.PartID) BEGIN UPDATE VL_AssemblyTemplates_SearchGrams SET Rows = Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT L.ID AS PieceRow, P.value AS Gram FROM VL_AssemblyTemplates L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Description), VL_CaseFold(L.PartID), NULL)) AS P WHERE L.PartID = new.PartID) GROUP BY Gram) AS C WHERE VL_AssemblyTemplates_SearchGrams.Gram = C.Gram; INSERT INTO VL_AssemblyTemplates_SearchGrams (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) THEN MIN(Lead) END FROM (SELECT L.ID AS PieceRow, P.value AS Gram, LOWER(Name) AS Lead FROM VL_AssemblyTemplates L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Description), VL_CaseFold(L.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) AS P WHERE L.PartID = new.PartID) WHERE Gram <> '' GROUP BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + excluded.Rows, First = CASE WHEN First IS NULL OR excluded.First IS NULL THEN NULL WHEN excluded.First < First THEN excluded.First ELSE First END; INSERT OR IGNORE INTO VL_AssemblyTemplates_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, COALESCE((SELECT MAX(FromLead) FROM VL_AssemblyTemplates_SearchBlocks WHERE FromLead <= Lead), '') FROM (SELECT L.ID AS PieceRow, P.value AS Gram, LOWER(Name) AS Lead FROM VL_AssemblyTemplates L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Description), VL_CaseFold(L.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) AS P WHERE L.PartID = new.PartID) WHERE Gram <> '' AND Lead IS NOT NULL; INSERT OR REPLACE INTO VL_AssemblyTemplates_SearchRows (RowKey, Lead, Text, Mask) SELECT L.ID, LOWER(Name), VL_SearchText(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Description), VL_CaseFold(L.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID))), VL_SearchMask(VL_SearchText(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Description), VL_CaseFold(L.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) FROM VL_AssemblyTemplates L WHERE L.PartID = new.PartID AND LOWER(Name) IS NOT NULL; END
--
CREATE TRIGGER VL_AssemblyTemplates_SearchGrams_Related1Update AFTER UPDATE OF PartID, Name ON VL_Parts WHEN (old.PartID IS NOT new.PartID OR VL_CaseFold(old.Name) IS NOT VL_CaseFold(new.Name)) AND (EXISTS (SELECT 1 FROM VL_AssemblyTemplates L WHERE L.PartID = old.PartID) OR EXISTS (SELECT 1 FROM VL_AssemblyTemplates L WHERE L.PartID = new.PartID)) BEGIN UPDATE VL_AssemblyTemplates_SearchGrams SET Rows = Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT L.ID AS PieceRow, P.value AS Gram FROM VL_AssemblyTemplates L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Description), VL_CaseFold(L.PartID), VL_CaseFold(old.Name))) AS P WHERE L.PartID = old.PartID) GROUP BY Gram) AS C WHERE VL_AssemblyTemplates_SearchGrams.Gram = C.Gram; INSERT INTO VL_AssemblyTemplates_SearchGrams (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) THEN MIN(Lead) END FROM (SELECT L.ID AS PieceRow, P.value AS Gram, LOWER(Name) AS Lead FROM VL_AssemblyTemplates L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Description), VL_CaseFold(L.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) AS P WHERE L.PartID = old.PartID) WHERE Gram <> '' GROUP BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + excluded.Rows, First = CASE WHEN First IS NULL OR excluded.First IS NULL THEN NULL WHEN excluded.First < First THEN excluded.First ELSE First END; INSERT OR IGNORE INTO VL_AssemblyTemplates_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, COALESCE((SELECT MAX(FromLead) FROM VL_AssemblyTemplates_SearchBlocks WHERE FromLead <= Lead), '') FROM (SELECT L.ID AS PieceRow, P.value AS Gram, LOWER(Name) AS Lead FROM VL_AssemblyTemplates L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Description), VL_CaseFold(L.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) AS P WHERE L.PartID = old.PartID) WHERE Gram <> '' AND Lead IS NOT NULL; INSERT OR REPLACE INTO VL_AssemblyTemplates_SearchRows (RowKey, Lead, Text, Mask) SELECT L.ID, LOWER(Name), VL_SearchText(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Description), VL_CaseFold(L.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID))), VL_SearchMask(VL_SearchText(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Description), VL_CaseFold(L.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) FROM VL_AssemblyTemplates L WHERE L.PartID = old.PartID AND LOWER(Name) IS NOT NULL; UPDATE VL_AssemblyTemplates_SearchGrams SET Rows = Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT L.ID AS PieceRow, P.value AS Gram FROM VL_AssemblyTemplates L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Description), VL_CaseFold(L.PartID), NULL)) AS P WHERE L.PartID = new.PartID AND old.PartID IS NOT new.PartID) GROUP BY Gram) AS C WHERE VL_AssemblyTemplates_SearchGrams.Gram = C.Gram; INSERT INTO VL_AssemblyTemplates_SearchGrams (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) THEN MIN(Lead) END FROM (SELECT L.ID AS PieceRow, P.value AS Gram, LOWER(Name) AS Lead FROM VL_AssemblyTemplates L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Description), VL_CaseFold(L.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) AS P WHERE L.PartID = new.PartID AND old.PartID IS NOT new.PartID) WHERE Gram <> '' GROUP BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + excluded.Rows, First = CASE WHEN First IS NULL OR excluded.First IS NULL THEN NULL WHEN excluded.First < First THEN excluded.First ELSE First END; INSERT OR IGNORE INTO VL_AssemblyTemplates_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, COALESCE((SELECT MAX(FromLead) FROM VL_AssemblyTemplates_SearchBlocks WHERE FromLead <= Lead), '') FROM (SELECT L.ID AS PieceRow, P.value AS Gram, LOWER(Name) AS Lead FROM VL_AssemblyTemplates L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Description), VL_CaseFold(L.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) AS P WHERE L.PartID = new.PartID AND old.PartID IS NOT new.PartID) WHERE Gram <> '' AND Lead IS NOT NULL; INSERT OR REPLACE INTO VL_AssemblyTemplates_SearchRows (RowKey, Lead, Text, Mask) SELECT L.ID, LOWER(Name), VL_SearchText(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Description), VL_CaseFold(L.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID))), VL_SearchMask(VL_SearchText(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Description), VL_CaseFold(L.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) FROM VL_AssemblyTemplates L WHERE L.PartID = new.PartID AND old.PartID IS NOT new.PartID AND LOWER(Name) IS NOT NULL; END
--
CREATE TRIGGER VL_AssemblyTemplates_SearchGrams_Related1Delete AFTER DELETE ON VL_Parts WHEN NOT VL_SearchDeletesHeld() AND EXISTS (SELECT 1 FROM VL_AssemblyTemplates L WHERE L.PartID = old.PartID) BEGIN UPDATE VL_AssemblyTemplates_SearchGrams SET Rows = Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT L.ID AS PieceRow, P.value AS Gram FROM VL_AssemblyTemplates L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Description), VL_CaseFold(L.PartID), VL_CaseFold(old.Name))) AS P WHERE L.PartID = old.PartID) GROUP BY Gram) AS C WHERE VL_AssemblyTemplates_SearchGrams.Gram = C.Gram; INSERT INTO VL_AssemblyTemplates_SearchGrams (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) THEN MIN(Lead) END FROM (SELECT L.ID AS PieceRow, P.value AS Gram, LOWER(Name) AS Lead FROM VL_AssemblyTemplates L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Description), VL_CaseFold(L.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) AS P WHERE L.PartID = old.PartID) WHERE Gram <> '' GROUP BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + excluded.Rows, First = CASE WHEN First IS NULL OR excluded.First IS NULL THEN NULL WHEN excluded.First < First THEN excluded.First ELSE First END; INSERT OR IGNORE INTO VL_AssemblyTemplates_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, COALESCE((SELECT MAX(FromLead) FROM VL_AssemblyTemplates_SearchBlocks WHERE FromLead <= Lead), '') FROM (SELECT L.ID AS PieceRow, P.value AS Gram, LOWER(Name) AS Lead FROM VL_AssemblyTemplates L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Description), VL_CaseFold(L.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) AS P WHERE L.PartID = old.PartID) WHERE Gram <> '' AND Lead IS NOT NULL; INSERT OR REPLACE INTO VL_AssemblyTemplates_SearchRows (RowKey, Lead, Text, Mask) SELECT L.ID, LOWER(Name), VL_SearchText(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Description), VL_CaseFold(L.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID))), VL_SearchMask(VL_SearchText(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Description), VL_CaseFold(L.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) FROM VL_AssemblyTemplates L WHERE L.PartID = old.PartID AND LOWER(Name) IS NOT NULL; END
--
CREATE TABLE VL_AssemblyTemplates_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_AssemblyTemplates_SearchOrder (InOrder) VALUES (0)
--
CREATE VIRTUAL TABLE VL_AssemblyTemplates_Search USING fts5(RowKey UNINDEXED, ID, Name, Description, PartID, content='VL_AssemblyTemplates_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TABLE IF NOT EXISTS VL_AssemblyTemplates_SearchGone (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
CREATE TRIGGER VL_AssemblyTemplates_Search_Insert AFTER INSERT ON VL_AssemblyTemplates BEGIN UPDATE VL_AssemblyTemplates_SearchOrder SET Version = random(); DELETE FROM VL_AssemblyTemplates_SearchGone WHERE RowKey = new.ID; INSERT INTO VL_AssemblyTemplates_Search (VL_AssemblyTemplates_Search, rowid, RowKey, ID, Name, Description, PartID) SELECT 'delete', RowID, RowKey, ID, Name, Description, PartID FROM VL_AssemblyTemplates_SearchText WHERE RowKey = new.ID; DELETE FROM VL_AssemblyTemplates_SearchText WHERE RowKey = new.ID; INSERT INTO VL_AssemblyTemplates_SearchText (RowKey, ID, Name, Description, PartID) SELECT ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(PartID) FROM VL_AssemblyTemplates WHERE ID = new.ID; INSERT INTO VL_AssemblyTemplates_Search (rowid, RowKey, ID, Name, Description, PartID) SELECT RowID, RowKey, ID, Name, Description, PartID FROM VL_AssemblyTemplates_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_AssemblyTemplates_Search_Update AFTER UPDATE OF ID, Name, Description, PartID ON VL_AssemblyTemplates WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description OR old.PartID IS NOT new.PartID) AND NOT (VL_WordIndexHeld() AND old.ID IS new.ID) BEGIN UPDATE VL_AssemblyTemplates_SearchOrder SET Version = random(); DELETE FROM VL_AssemblyTemplates_SearchGone WHERE RowKey IN (old.ID, new.ID); INSERT INTO VL_AssemblyTemplates_Search (VL_AssemblyTemplates_Search, rowid, RowKey, ID, Name, Description, PartID) SELECT 'delete', RowID, RowKey, ID, Name, Description, PartID FROM VL_AssemblyTemplates_SearchText WHERE RowKey = old.ID; DELETE FROM VL_AssemblyTemplates_SearchText WHERE RowKey = old.ID; INSERT INTO VL_AssemblyTemplates_Search (VL_AssemblyTemplates_Search, rowid, RowKey, ID, Name, Description, PartID) SELECT 'delete', RowID, RowKey, ID, Name, Description, PartID FROM VL_AssemblyTemplates_SearchText WHERE RowKey = new.ID; DELETE FROM VL_AssemblyTemplates_SearchText WHERE RowKey = new.ID; INSERT INTO VL_AssemblyTemplates_SearchText (RowKey, ID, Name, Description, PartID) SELECT ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(PartID) FROM VL_AssemblyTemplates WHERE ID = new.ID; INSERT INTO VL_AssemblyTemplates_Search (rowid, RowKey, ID, Name, Description, PartID) SELECT RowID, RowKey, ID, Name, Description, PartID FROM VL_AssemblyTemplates_SearchText WHERE RowKey = new.ID; END
--
CREATE TABLE IF NOT EXISTS VL_AssemblyTemplates_SearchHeld (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TRIGGER VL_AssemblyTemplates_Search_Held AFTER UPDATE OF ID, Name, Description, PartID ON VL_AssemblyTemplates WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description OR old.PartID IS NOT new.PartID) AND VL_WordIndexHeld() AND old.ID IS new.ID BEGIN INSERT OR IGNORE INTO VL_AssemblyTemplates_SearchHeld (RowKey) VALUES (new.ID); END
--
CREATE TRIGGER VL_AssemblyTemplates_Search_Delete AFTER DELETE ON VL_AssemblyTemplates WHEN NOT VL_SearchDeletesHeld() BEGIN UPDATE VL_AssemblyTemplates_SearchOrder SET Version = random(); INSERT INTO VL_AssemblyTemplates_Search (VL_AssemblyTemplates_Search, rowid, RowKey, ID, Name, Description, PartID) SELECT 'delete', RowID, RowKey, ID, Name, Description, PartID FROM VL_AssemblyTemplates_SearchText WHERE RowKey = old.ID; DELETE FROM VL_AssemblyTemplates_SearchText WHERE RowKey = old.ID; END
--
CREATE TRIGGER VL_AssemblyTemplates_Search_Gone AFTER DELETE ON VL_AssemblyTemplates WHEN VL_SearchDeletesHeld() BEGIN UPDATE VL_AssemblyTemplates_SearchOrder SET Version = random(); INSERT OR IGNORE INTO VL_AssemblyTemplates_SearchGone (RowKey) VALUES (old.ID); END
--
INSERT INTO VL_AssemblyTemplates_SearchText (RowID, RowKey, ID, Name, Description, PartID) SELECT NULL, ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(PartID) FROM VL_AssemblyTemplates
--
INSERT INTO VL_AssemblyTemplates_Search (VL_AssemblyTemplates_Search) VALUES ('rebuild')
--
SELECT LOWER(Name) FROM VL_AssemblyTemplates WHERE LOWER(Name) IS NOT NULL ORDER BY LOWER(Name)
--
SELECT VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Description), VL_CaseFold(L.PartID), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)), LOWER(Name) FROM VL_AssemblyTemplates L
--
INSERT INTO VL_AssemblyTemplates_SearchGrams (Gram, Rows, First) SELECT key, json_extract(value, '$[0]'), json_extract(value, '$[1]') FROM json_each(?)
--
INSERT INTO VL_AssemblyTemplates_SearchBlocks (FromLead) SELECT value FROM json_each(?)
--
INSERT INTO VL_AssemblyTemplates_SearchBlockGrams (Gram, Block) SELECT json_extract(value, '$[0]'), json_extract(value, '$[1]') FROM json_each(?)
--
SELECT COUNT(*) FROM VL_AssemblyTemplates
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
DROP TRIGGER IF EXISTS VL_Assemblies_Search_Insert
--
DROP TRIGGER IF EXISTS VL_Assemblies_Search_Update
--
DROP TRIGGER IF EXISTS VL_Assemblies_Search_Held
--
DROP TRIGGER IF EXISTS VL_Assemblies_Search_Delete
--
DROP TRIGGER IF EXISTS VL_Assemblies_Search_Gone
--
DROP TRIGGER IF EXISTS VL_Assemblies_Search_Spread
--
DROP TABLE IF EXISTS VL_Assemblies_Search
--
DROP TABLE IF EXISTS VL_Assemblies_SearchText
--
DROP TABLE IF EXISTS VL_Assemblies_SearchOrder
--
DROP TABLE IF EXISTS VL_Assemblies_SearchHeld
--
DROP TABLE IF EXISTS VL_Assemblies_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
DELETE FROM VL_SearchPiecesGone WHERE Counts = 'VL_Assemblies_SearchGrams'
--
DROP TABLE IF EXISTS VL_Assemblies_SearchGrams
--
DROP TABLE IF EXISTS VL_Assemblies_SearchBlocks
--
DROP TABLE IF EXISTS VL_Assemblies_SearchBlockGrams
--
DROP TABLE IF EXISTS VL_Assemblies_SearchRows
--
DROP TABLE IF EXISTS VL_Assemblies_SearchMasks
--
DROP TRIGGER IF EXISTS VL_Assemblies_SearchGrams_RowInsert
--
DROP TRIGGER IF EXISTS VL_Assemblies_SearchGrams_Related1Insert
--
DROP TRIGGER IF EXISTS VL_Assemblies_SearchGrams_RowUpdate
--
DROP TRIGGER IF EXISTS VL_Assemblies_SearchGrams_Related1Update
--
DROP TRIGGER IF EXISTS VL_Assemblies_SearchGrams_RowDelete
--
DROP TRIGGER IF EXISTS VL_Assemblies_SearchGrams_Related1Delete
--
DROP TRIGGER IF EXISTS VL_Assemblies_SearchGrams_RowGone
--
DROP TRIGGER IF EXISTS VL_Assemblies_SearchGrams_RowAdded
--
DROP TABLE IF EXISTS VL_Assemblies_SearchAdded
--
CREATE TABLE VL_Assemblies_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, Name TEXT, Status TEXT, Notes TEXT)
--
CREATE TABLE VL_Assemblies_SearchGrams (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL, First) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_Assemblies_SearchBlocks (FromLead PRIMARY KEY) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_Assemblies_SearchBlockGrams (Gram TEXT NOT NULL, Block NOT NULL, PRIMARY KEY (Gram, Block)) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_Assemblies_SearchAdded (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TRIGGER VL_Assemblies_SearchGrams_RowInsert AFTER INSERT ON VL_Assemblies WHEN NOT VL_SearchInsertsHeld() BEGIN INSERT INTO VL_Assemblies_SearchGrams (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) THEN MIN(Lead) END FROM (SELECT new.ID AS PieceRow, P.value AS Gram, (SELECT LOWER(Name) FROM VL_Assemblies WHERE ID = new.ID) AS Lead FROM json_each(VL_SearchPieces(VL_CaseFold(new.ID), VL_CaseFold(new.Name), VL_CaseFold(new.Status), VL_CaseFold(new.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID)))) AS P) WHERE Gram <> '' GROUP BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + excluded.Rows, First = CASE WHEN First IS NULL OR excluded.First IS NULL THEN NULL WHEN excluded.First < First THEN excluded.First ELSE First END; INSERT OR IGNORE INTO VL_Assemblies_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, COALESCE((SELECT MAX(FromLead) FROM VL_Assemblies_SearchBlocks WHERE FromLead <= Lead), '') FROM (SELECT new.ID AS PieceRow, P.value AS Gram, (SELECT LOWER(Name) FROM VL_Assemblies WHERE ID = new.ID) AS Lead FROM json_each(VL_SearchPieces(VL_CaseFold(new.ID), VL_CaseFold(new.Name), VL_CaseFold(new.Status), VL_CaseFold(new.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID)))) AS P) WHERE Gram <> '' AND Lead IS NOT NULL; INSERT OR REPLACE INTO VL_Assemblies_SearchRows (RowKey, Lead, Text, Mask) SELECT new.ID, (SELECT LOWER(Name) FROM VL_Assemblies WHERE ID = new.ID), VL_SearchText(VL_CaseFold(new.ID), VL_CaseFold(new.Name), VL_CaseFold(new.Status), VL_CaseFold(new.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID))), VL_SearchMask(VL_SearchText(VL_CaseFold(new.ID), VL_CaseFold(new.Name), VL_CaseFold(new.Status), VL_CaseFold(new.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID)))) WHERE (SELECT LOWER(Name) FROM VL_Assemblies WHERE ID = new.ID) IS NOT NULL; END
--
CREATE TRIGGER VL_Assemblies_SearchGrams_RowAdded AFTER INSERT ON VL_Assemblies WHEN VL_SearchInsertsHeld() BEGIN INSERT OR IGNORE INTO VL_Assemblies_SearchAdded (RowKey) VALUES (new.ID); END
--
CREATE TRIGGER VL_Assemblies_SearchGrams_RowUpdate AFTER UPDATE OF ID, Name, Status, Notes, PartID ON VL_Assemblies WHEN old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Status IS NOT new.Status OR old.Notes IS NOT new.Notes OR old.PartID IS NOT new.PartID BEGIN UPDATE VL_Assemblies_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT value FROM json_each(VL_SearchPiecesMoved(-1, VL_CaseFold(old.ID), VL_CaseFold(old.Name), VL_CaseFold(old.Status), VL_CaseFold(old.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = old.PartID)), VL_CaseFold(new.ID), VL_CaseFold(new.Name), VL_CaseFold(new.Status), VL_CaseFold(new.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID))))); INSERT INTO VL_Assemblies_SearchGrams (Gram, Rows, First) SELECT value, 1, (SELECT LOWER(Name) FROM VL_Assemblies WHERE ID = new.ID) FROM json_each(VL_SearchPiecesMoved(1, VL_CaseFold(old.ID), VL_CaseFold(old.Name), VL_CaseFold(old.Status), VL_CaseFold(old.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = old.PartID)), VL_CaseFold(new.ID), VL_CaseFold(new.Name), VL_CaseFold(new.Status), VL_CaseFold(new.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID)))) WHERE true ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + excluded.Rows, First = CASE WHEN First IS NULL OR excluded.First IS NULL THEN NULL WHEN excluded.First < First THEN excluded.First ELSE First END; INSERT INTO VL_Assemblies_SearchGrams (Gram, Rows, First) SELECT value, 0, (SELECT LOWER(Name) FROM VL_Assemblies WHERE ID = new.ID) FROM json_each(CASE WHEN (SELECT LOWER(Name) FROM VL_Assemblies WHERE ID = new.ID) IS NOT (SELECT Lead FROM VL_Assemblies_SearchRows WHERE RowKey = old.ID) THEN VL_SearchPieces(VL_CaseFold(new.ID), VL_CaseFold(new.Name), VL_CaseFold(new.Status), VL_CaseFold(new.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID))) END) WHERE true ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + excluded.Rows, First = CASE WHEN First IS NULL OR excluded.First IS NULL THEN NULL WHEN excluded.First < First THEN excluded.First ELSE First END; INSERT OR IGNORE INTO VL_Assemblies_SearchBlockGrams (Gram, Block) SELECT P.value, COALESCE((SELECT MAX(FromLead) FROM VL_Assemblies_SearchBlocks WHERE FromLead <= L.Lead), '') FROM (SELECT (SELECT LOWER(Name) FROM VL_Assemblies WHERE ID = new.ID) AS Lead) AS L, json_each(VL_SearchPiecesMoved(1, VL_CaseFold(old.ID), VL_CaseFold(old.Name), VL_CaseFold(old.Status), VL_CaseFold(old.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = old.PartID)), VL_CaseFold(new.ID), VL_CaseFold(new.Name), VL_CaseFold(new.Status), VL_CaseFold(new.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID)))) AS P WHERE L.Lead IS NOT NULL; INSERT OR IGNORE INTO VL_Assemblies_SearchBlockGrams (Gram, Block) SELECT P.value, COALESCE((SELECT MAX(FromLead) FROM VL_Assemblies_SearchBlocks WHERE FromLead <= L.Lead), '') FROM (SELECT (SELECT LOWER(Name) FROM VL_Assemblies WHERE ID = new.ID) AS Lead) AS L, json_each(CASE WHEN (SELECT LOWER(Name) FROM VL_Assemblies WHERE ID = new.ID) IS NOT (SELECT Lead FROM VL_Assemblies_SearchRows WHERE RowKey = old.ID) THEN VL_SearchPieces(VL_CaseFold(new.ID), VL_CaseFold(new.Name), VL_CaseFold(new.Status), VL_CaseFold(new.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID))) END) AS P WHERE L.Lead IS NOT NULL; DELETE FROM VL_Assemblies_SearchRows WHERE RowKey = old.ID; INSERT OR REPLACE INTO VL_Assemblies_SearchRows (RowKey, Lead, Text, Mask) SELECT new.ID, (SELECT LOWER(Name) FROM VL_Assemblies WHERE ID = new.ID), VL_SearchText(VL_CaseFold(new.ID), VL_CaseFold(new.Name), VL_CaseFold(new.Status), VL_CaseFold(new.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID))), VL_SearchMask(VL_SearchText(VL_CaseFold(new.ID), VL_CaseFold(new.Name), VL_CaseFold(new.Status), VL_CaseFold(new.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = new.PartID)))) WHERE (SELECT LOWER(Name) FROM VL_Assemblies WHERE ID = new.ID) IS NOT NULL; END
--
CREATE TRIGGER VL_Assemblies_SearchGrams_RowDelete AFTER DELETE ON VL_Assemblies WHEN NOT VL_SearchDeletesHeld() BEGIN UPDATE VL_Assemblies_SearchGrams SET Rows = Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT old.ID AS PieceRow, P.value AS Gram FROM json_each(VL_SearchPieces(VL_CaseFold(old.ID), VL_CaseFold(old.Name), VL_CaseFold(old.Status), VL_CaseFold(old.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = old.PartID)))) AS P) GROUP BY Gram) AS C WHERE VL_Assemblies_SearchGrams.Gram = C.Gram; DELETE FROM VL_Assemblies_SearchRows WHERE RowKey = old.ID; END
--
CREATE TRIGGER VL_Assemblies_SearchGrams_RowGone AFTER DELETE ON VL_Assemblies WHEN VL_SearchDeletesHeld() BEGIN INSERT INTO VL_SearchPiecesGone (Counts, Pieces) VALUES ('VL_Assemblies_SearchGrams', VL_SearchPieces(VL_CaseFold(old.ID), VL_CaseFold(old.Name), VL_CaseFold(old.Status), VL_CaseFold(old.Notes), (SELECT G.Name FROM VL_Parts_SearchText G WHERE G.RowKey = old.PartID))); DELETE FROM VL_Assemblies_SearchRows WHERE RowKey = old.ID; END
--
CREATE TABLE VL_Assemblies_SearchRows (Lead NOT NULL, RowKey NOT NULL, Mask INTEGER NOT NULL, Text TEXT NOT NULL, PRIMARY KEY (Lead, RowKey), UNIQUE (RowKey), UNIQUE (Lead, Mask, RowKey)) WITHOUT ROWID
--
INSERT OR REPLACE INTO VL_Assemblies_SearchRows (RowKey, Lead, Text, Mask) SELECT L.ID, LOWER(Name), VL_SearchText(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Status), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID))), VL_SearchMask(VL_SearchText(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Status), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) FROM VL_Assemblies L WHERE LOWER(Name) IS NOT NULL
--
DROP TRIGGER IF EXISTS VL_Assemblies_SearchMasks_Replaced
--
DROP TRIGGER IF EXISTS VL_Assemblies_SearchMasks_Added
--
DROP TRIGGER IF EXISTS VL_Assemblies_SearchMasks_Changed
--
DROP TRIGGER IF EXISTS VL_Assemblies_SearchMasks_Removed
--
DROP TABLE IF EXISTS VL_Assemblies_SearchMasks
--
CREATE TABLE VL_Assemblies_SearchMasks (Mask INTEGER PRIMARY KEY, Rows INTEGER NOT NULL)
--
INSERT INTO VL_Assemblies_SearchMasks (Mask, Rows) SELECT Mask, COUNT(*) FROM VL_Assemblies_SearchRows GROUP BY Mask
--
CREATE TRIGGER VL_Assemblies_SearchMasks_Replaced BEFORE INSERT ON VL_Assemblies_SearchRows BEGIN UPDATE VL_Assemblies_SearchMasks SET Rows = Rows - 1 WHERE Mask = (SELECT Mask FROM VL_Assemblies_SearchRows WHERE RowKey = new.RowKey); DELETE FROM VL_Assemblies_SearchMasks WHERE Mask = (SELECT Mask FROM VL_Assemblies_SearchRows WHERE RowKey = new.RowKey) AND Rows <= 0; END
--
CREATE TRIGGER VL_Assemblies_SearchMasks_Added AFTER INSERT ON VL_Assemblies_SearchRows BEGIN INSERT INTO VL_Assemblies_SearchMasks (Mask, Rows) VALUES (new.Mask, 1) ON CONFLICT (Mask) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_Assemblies_SearchMasks_Changed AFTER UPDATE OF Mask ON VL_Assemblies_SearchRows BEGIN UPDATE VL_Assemblies_SearchMasks SET Rows = Rows - 1 WHERE Mask = old.Mask; DELETE FROM VL_Assemblies_SearchMasks WHERE Mask = old.Mask AND Rows <= 0; INSERT INTO VL_Assemblies_SearchMasks (Mask, Rows) VALUES (new.Mask, 1) ON CONFLICT (Mask) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_Assemblies_SearchMasks_Removed AFTER DELETE ON VL_Assemblies_SearchRows BEGIN UPDATE VL_Assemblies_SearchMasks SET Rows = Rows - 1 WHERE Mask = old.Mask; DELETE FROM VL_Assemblies_SearchMasks WHERE Mask = old.Mask AND Rows <= 0; END
--
CREATE TRIGGER VL_Assemblies_SearchGrams_Related1Insert AFTER INSERT ON VL_Parts WHEN EXISTS (SELECT 1 FROM VL_Assemblies L WHERE L.PartID = new.PartID) BEGIN UPDATE VL_Assemblies_SearchGrams SET Rows = Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT L.ID AS PieceRow, P.value AS Gram FROM VL_Assemblies L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Status), VL_CaseFold(L.Notes), NULL)) AS P WHERE L.PartID = new.PartID) GROUP BY Gram) AS C WHERE VL_Assemblies_SearchGrams.Gram = C.Gram; INSERT INTO VL_Assemblies_SearchGrams (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) THEN MIN(Lead) END FROM (SELECT L.ID AS PieceRow, P.value AS Gram, LOWER(Name) AS Lead FROM VL_Assemblies L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Status), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) AS P WHERE L.PartID = new.PartID) WHERE Gram <> '' GROUP BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + excluded.Rows, First = CASE WHEN First IS NULL OR excluded.First IS NULL THEN NULL WHEN excluded.First < First THEN excluded.First ELSE First END; INSERT OR IGNORE INTO VL_Assemblies_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, COALESCE((SELECT MAX(FromLead) FROM VL_Assemblies_SearchBlocks WHERE FromLead <= Lead), '') FROM (SELECT L.ID AS PieceRow, P.value AS Gram, LOWER(Name) AS Lead FROM VL_Assemblies L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Status), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) AS P WHERE L.PartID = new.PartID) WHERE Gram <> '' AND Lead IS NOT NULL; INSERT OR REPLACE INTO VL_Assemblies_SearchRows (RowKey, Lead, Text, Mask) SELECT L.ID, LOWER(Name), VL_SearchText(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Status), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID))), VL_SearchMask(VL_SearchText(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Status), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) FROM VL_Assemblies L WHERE L.PartID = new.PartID AND LOWER(Name) IS NOT NULL; END
--
CREATE TRIGGER VL_Assemblies_SearchGrams_Related1Update AFTER UPDATE OF PartID, Name ON VL_Parts WHEN (old.PartID IS NOT new.PartID OR VL_CaseFold(old.Name) IS NOT VL_CaseFold(new.Name)) AND (EXISTS (SELECT 1 FROM VL_Assemblies L WHERE L.PartID = old.PartID) OR EXISTS (SELECT 1 FROM VL_Assemblies L WHERE L.PartID = new.PartID)) BEGIN UPDATE VL_Assemblies_SearchGrams SET Rows = Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT L.ID AS PieceRow, P.value AS Gram FROM VL_Assemblies L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Status), VL_CaseFold(L.Notes), VL_CaseFold(old.Name))) AS P WHERE L.PartID = old.PartID) GROUP BY Gram) AS C WHERE VL_Assemblies_SearchGrams.Gram = C.Gram; INSERT INTO VL_Assemblies_SearchGrams (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) THEN MIN(Lead) END FROM (SELECT L.ID AS PieceRow, P.value AS Gram, LOWER(Name) AS Lead FROM VL_Assemblies L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Status), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) AS P WHERE L.PartID = old.PartID) WHERE Gram <> '' GROUP BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + excluded.Rows, First = CASE WHEN First IS NULL OR excluded.First IS NULL THEN NULL WHEN excluded.First < First THEN excluded.First ELSE First END; INSERT OR IGNORE INTO VL_Assemblies_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, COALESCE((SELECT MAX(FromLead) FROM VL_Assemblies_SearchBlocks WHERE FromLead <= Lead), '') FROM (SELECT L.ID AS PieceRow, P.value AS Gram, LOWER(Name) AS Lead FROM VL_Assemblies L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Status), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) AS P WHERE L.PartID = old.PartID) WHERE Gram <> '' AND Lead IS NOT NULL; INSERT OR REPLACE INTO VL_Assemblies_SearchRows (RowKey, Lead, Text, Mask) SELECT L.ID, LOWER(Name), VL_SearchText(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Status), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID))), VL_SearchMask(VL_SearchText(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Status), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) FROM VL_Assemblies L WHERE L.PartID = old.PartID AND LOWER(Name) IS NOT NULL; UPDATE VL_Assemblies_SearchGrams SET Rows = Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT L.ID AS PieceRow, P.value AS Gram FROM VL_Assemblies L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Status), VL_CaseFold(L.Notes), NULL)) AS P WHERE L.PartID = new.PartID AND old.PartID IS NOT new.PartID) GROUP BY Gram) AS C WHERE VL_Assemblies_SearchGrams.Gram = C.Gram; INSERT INTO VL_Assemblies_SearchGrams (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) THEN MIN(Lead) END FROM (SELECT L.ID AS PieceRow, P.value AS Gram, LOWER(Name) AS Lead FROM VL_Assemblies L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Status), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) AS P WHERE L.PartID = new.PartID AND old.PartID IS NOT new.PartID) WHERE Gram <> '' GROUP BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + excluded.Rows, First = CASE WHEN First IS NULL OR excluded.First IS NULL THEN NULL WHEN excluded.First < First THEN excluded.First ELSE First END; INSERT OR IGNORE INTO VL_Assemblies_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, COALESCE((SELECT MAX(FromLead) FROM VL_Assemblies_SearchBlocks WHERE FromLead <= Lead), '') FROM (SELECT L.ID AS PieceRow, P.value AS Gram, LOWER(Name) AS Lead FROM VL_Assemblies L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Status), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) AS P WHERE L.PartID = new.PartID AND old.PartID IS NOT new.PartID) WHERE Gram <> '' AND Lead IS NOT NULL; INSERT OR REPLACE INTO VL_Assemblies_SearchRows (RowKey, Lead, Text, Mask) SELECT L.ID, LOWER(Name), VL_SearchText(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Status), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID))), VL_SearchMask(VL_SearchText(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Status), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) FROM VL_Assemblies L WHERE L.PartID = new.PartID AND old.PartID IS NOT new.PartID AND LOWER(Name) IS NOT NULL; END
--
CREATE TRIGGER VL_Assemblies_SearchGrams_Related1Delete AFTER DELETE ON VL_Parts WHEN NOT VL_SearchDeletesHeld() AND EXISTS (SELECT 1 FROM VL_Assemblies L WHERE L.PartID = old.PartID) BEGIN UPDATE VL_Assemblies_SearchGrams SET Rows = Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT L.ID AS PieceRow, P.value AS Gram FROM VL_Assemblies L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Status), VL_CaseFold(L.Notes), VL_CaseFold(old.Name))) AS P WHERE L.PartID = old.PartID) GROUP BY Gram) AS C WHERE VL_Assemblies_SearchGrams.Gram = C.Gram; INSERT INTO VL_Assemblies_SearchGrams (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) THEN MIN(Lead) END FROM (SELECT L.ID AS PieceRow, P.value AS Gram, LOWER(Name) AS Lead FROM VL_Assemblies L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Status), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) AS P WHERE L.PartID = old.PartID) WHERE Gram <> '' GROUP BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + excluded.Rows, First = CASE WHEN First IS NULL OR excluded.First IS NULL THEN NULL WHEN excluded.First < First THEN excluded.First ELSE First END; INSERT OR IGNORE INTO VL_Assemblies_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, COALESCE((SELECT MAX(FromLead) FROM VL_Assemblies_SearchBlocks WHERE FromLead <= Lead), '') FROM (SELECT L.ID AS PieceRow, P.value AS Gram, LOWER(Name) AS Lead FROM VL_Assemblies L CROSS JOIN json_each(VL_SearchPieces(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Status), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) AS P WHERE L.PartID = old.PartID) WHERE Gram <> '' AND Lead IS NOT NULL; INSERT OR REPLACE INTO VL_Assemblies_SearchRows (RowKey, Lead, Text, Mask) SELECT L.ID, LOWER(Name), VL_SearchText(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Status), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID))), VL_SearchMask(VL_SearchText(VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Status), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)))) FROM VL_Assemblies L WHERE L.PartID = old.PartID AND LOWER(Name) IS NOT NULL; END
--
CREATE TABLE VL_Assemblies_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_Assemblies_SearchOrder (InOrder) VALUES (0)
--
CREATE VIRTUAL TABLE VL_Assemblies_Search USING fts5(RowKey UNINDEXED, ID, Name, Status, Notes, content='VL_Assemblies_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TABLE IF NOT EXISTS VL_Assemblies_SearchGone (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
CREATE TRIGGER VL_Assemblies_Search_Insert AFTER INSERT ON VL_Assemblies BEGIN UPDATE VL_Assemblies_SearchOrder SET Version = random(); DELETE FROM VL_Assemblies_SearchGone WHERE RowKey = new.ID; INSERT INTO VL_Assemblies_Search (VL_Assemblies_Search, rowid, RowKey, ID, Name, Status, Notes) SELECT 'delete', RowID, RowKey, ID, Name, Status, Notes FROM VL_Assemblies_SearchText WHERE RowKey = new.ID; DELETE FROM VL_Assemblies_SearchText WHERE RowKey = new.ID; INSERT INTO VL_Assemblies_SearchText (RowKey, ID, Name, Status, Notes) SELECT ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Status), VL_CaseFold(Notes) FROM VL_Assemblies WHERE ID = new.ID; INSERT INTO VL_Assemblies_Search (rowid, RowKey, ID, Name, Status, Notes) SELECT RowID, RowKey, ID, Name, Status, Notes FROM VL_Assemblies_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_Assemblies_Search_Update AFTER UPDATE OF ID, Name, Status, Notes ON VL_Assemblies WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Status IS NOT new.Status OR old.Notes IS NOT new.Notes) AND NOT (VL_WordIndexHeld() AND old.ID IS new.ID) BEGIN UPDATE VL_Assemblies_SearchOrder SET Version = random(); DELETE FROM VL_Assemblies_SearchGone WHERE RowKey IN (old.ID, new.ID); INSERT INTO VL_Assemblies_Search (VL_Assemblies_Search, rowid, RowKey, ID, Name, Status, Notes) SELECT 'delete', RowID, RowKey, ID, Name, Status, Notes FROM VL_Assemblies_SearchText WHERE RowKey = old.ID; DELETE FROM VL_Assemblies_SearchText WHERE RowKey = old.ID; INSERT INTO VL_Assemblies_Search (VL_Assemblies_Search, rowid, RowKey, ID, Name, Status, Notes) SELECT 'delete', RowID, RowKey, ID, Name, Status, Notes FROM VL_Assemblies_SearchText WHERE RowKey = new.ID; DELETE FROM VL_Assemblies_SearchText WHERE RowKey = new.ID; INSERT INTO VL_Assemblies_SearchText (RowKey, ID, Name, Status, Notes) SELECT ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Status), VL_CaseFold(Notes) FROM VL_Assemblies WHERE ID = new.ID; INSERT INTO VL_Assemblies_Search (rowid, RowKey, ID, Name, Status, Notes) SELECT RowID, RowKey, ID, Name, Status, Notes FROM VL_Assemblies_SearchText WHERE RowKey = new.ID; END
--
CREATE TABLE IF NOT EXISTS VL_Assemblies_SearchHeld (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TRIGGER VL_Assemblies_Search_Held AFTER UPDATE OF ID, Name, Status, Notes ON VL_Assemblies WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Status IS NOT new.Status OR old.Notes IS NOT new.Notes) AND VL_WordIndexHeld() AND old.ID IS new.ID BEGIN INSERT OR IGNORE INTO VL_Assemblies_SearchHeld (RowKey) VALUES (new.ID); END
--
CREATE TRIGGER VL_Assemblies_Search_Delete AFTER DELETE ON VL_Assemblies WHEN NOT VL_SearchDeletesHeld() BEGIN UPDATE VL_Assemblies_SearchOrder SET Version = random(); INSERT INTO VL_Assemblies_Search (VL_Assemblies_Search, rowid, RowKey, ID, Name, Status, Notes) SELECT 'delete', RowID, RowKey, ID, Name, Status, Notes FROM VL_Assemblies_SearchText WHERE RowKey = old.ID; DELETE FROM VL_Assemblies_SearchText WHERE RowKey = old.ID; END
--
CREATE TRIGGER VL_Assemblies_Search_Gone AFTER DELETE ON VL_Assemblies WHEN VL_SearchDeletesHeld() BEGIN UPDATE VL_Assemblies_SearchOrder SET Version = random(); INSERT OR IGNORE INTO VL_Assemblies_SearchGone (RowKey) VALUES (old.ID); END
--
INSERT INTO VL_Assemblies_SearchText (RowID, RowKey, ID, Name, Status, Notes) SELECT NULL, ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Status), VL_CaseFold(Notes) FROM VL_Assemblies
--
INSERT INTO VL_Assemblies_Search (VL_Assemblies_Search) VALUES ('rebuild')
--
SELECT LOWER(Name) FROM VL_Assemblies WHERE LOWER(Name) IS NOT NULL ORDER BY LOWER(Name)
--
SELECT VL_CaseFold(L.ID), VL_CaseFold(L.Name), VL_CaseFold(L.Status), VL_CaseFold(L.Notes), VL_CaseFold((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID)), LOWER(Name) FROM VL_Assemblies L
--
INSERT INTO VL_Assemblies_SearchGrams (Gram, Rows, First) SELECT key, json_extract(value, '$[0]'), json_extract(value, '$[1]') FROM json_each(?)
--
INSERT INTO VL_Assemblies_SearchBlocks (FromLead) SELECT value FROM json_each(?)
--
INSERT INTO VL_Assemblies_SearchBlockGrams (Gram, Block) SELECT json_extract(value, '$[0]'), json_extract(value, '$[1]') FROM json_each(?)
--
SELECT COUNT(*) FROM VL_Assemblies
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
DROP TRIGGER IF EXISTS VL_Jobs_Search_Insert
--
DROP TRIGGER IF EXISTS VL_Jobs_Search_Update
--
DROP TRIGGER IF EXISTS VL_Jobs_Search_Held
--
DROP TRIGGER IF EXISTS VL_Jobs_Search_Delete
--
DROP TRIGGER IF EXISTS VL_Jobs_Search_Gone
--
DROP TRIGGER IF EXISTS VL_Jobs_Search_Spread
--
DROP TABLE IF EXISTS VL_Jobs_Search
--
DROP TABLE IF EXISTS VL_Jobs_SearchText
--
DROP TABLE IF EXISTS VL_Jobs_SearchOrder
--
DROP TABLE IF EXISTS VL_Jobs_SearchHeld
--
DROP TABLE IF EXISTS VL_Jobs_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
DELETE FROM VL_SearchPiecesGone WHERE Counts = 'VL_Jobs_SearchGrams'
--
DROP TABLE IF EXISTS VL_Jobs_SearchGrams
--
DROP TABLE IF EXISTS VL_Jobs_SearchBlocks
--
DROP TABLE IF EXISTS VL_Jobs_SearchBlockGrams
--
DROP TABLE IF EXISTS VL_Jobs_SearchRows
--
DROP TABLE IF EXISTS VL_Jobs_SearchMasks
--
DROP TRIGGER IF EXISTS VL_Jobs_SearchGrams_RowInsert
--
DROP TRIGGER IF EXISTS VL_Jobs_SearchGrams_RowUpdate
--
DROP TRIGGER IF EXISTS VL_Jobs_SearchGrams_RowDelete
--
DROP TRIGGER IF EXISTS VL_Jobs_SearchGrams_RowGone
--
CREATE TABLE VL_Jobs_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, Name TEXT, Notes TEXT, Sort1, Sort2, Sort3, UNIQUE (Sort1, Sort2, Sort3, RowKey))
--
CREATE TABLE VL_Jobs_SearchGrams (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL) WITHOUT ROWID
--
CREATE TRIGGER VL_Jobs_SearchGrams_Insert AFTER INSERT ON VL_Jobs_SearchText BEGIN INSERT INTO VL_Jobs_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Notes)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_Jobs_SearchGrams_Update AFTER UPDATE OF ID, Name, Notes ON VL_Jobs_SearchText BEGIN UPDATE VL_Jobs_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Notes)) AS P); INSERT INTO VL_Jobs_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Notes)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_Jobs_SearchGrams_Delete AFTER DELETE ON VL_Jobs_SearchText WHEN VL_SearchDeletesHeld() <> 2 BEGIN UPDATE VL_Jobs_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Notes)) AS P); END
--
CREATE TABLE VL_Jobs_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_Jobs_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_Jobs_Search USING fts5(RowKey UNINDEXED, ID, Name, Notes, content='VL_Jobs_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TABLE IF NOT EXISTS VL_Jobs_SearchGone (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
CREATE TRIGGER VL_Jobs_Search_Insert AFTER INSERT ON VL_Jobs BEGIN UPDATE VL_Jobs_SearchOrder SET Version = random(); DELETE FROM VL_Jobs_SearchGone WHERE RowKey = new.ID; INSERT INTO VL_Jobs_Search (VL_Jobs_Search, rowid, RowKey, ID, Name, Notes) SELECT 'delete', RowID, RowKey, ID, Name, Notes FROM VL_Jobs_SearchText WHERE RowKey = new.ID; DELETE FROM VL_Jobs_SearchText WHERE RowKey = new.ID; UPDATE VL_Jobs_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Jobs_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Jobs WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Jobs_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Jobs WHERE ID = new.ID) AS V); UPDATE VL_Jobs_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Jobs_SearchText)) + 1); INSERT INTO VL_Jobs_SearchText (RowID, RowKey, ID, Name, Notes, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Jobs_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Notes), LOWER(Name), Name, ID FROM VL_Jobs WHERE ID = new.ID; UPDATE VL_Jobs_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Jobs_Search (rowid, RowKey, ID, Name, Notes) SELECT RowID, RowKey, ID, Name, Notes FROM VL_Jobs_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_Jobs_Search_Update AFTER UPDATE OF ID, Name, Notes ON VL_Jobs WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Notes IS NOT new.Notes) AND NOT (VL_WordIndexHeld() AND old.ID IS new.ID AND old.Name IS new.Name) BEGIN UPDATE VL_Jobs_SearchOrder SET Version = random(); DELETE FROM VL_Jobs_SearchGone WHERE RowKey IN (old.ID, new.ID); INSERT INTO VL_Jobs_Search (VL_Jobs_Search, rowid, RowKey, ID, Name, Notes) SELECT 'delete', RowID, RowKey, ID, Name, Notes FROM VL_Jobs_SearchText WHERE RowKey = old.ID; DELETE FROM VL_Jobs_SearchText WHERE RowKey = old.ID; INSERT INTO VL_Jobs_Search (VL_Jobs_Search, rowid, RowKey, ID, Name, Notes) SELECT 'delete', RowID, RowKey, ID, Name, Notes FROM VL_Jobs_SearchText WHERE RowKey = new.ID; DELETE FROM VL_Jobs_SearchText WHERE RowKey = new.ID; UPDATE VL_Jobs_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Jobs_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Jobs WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Jobs_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Jobs WHERE ID = new.ID) AS V); UPDATE VL_Jobs_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Jobs_SearchText)) + 1); INSERT INTO VL_Jobs_SearchText (RowID, RowKey, ID, Name, Notes, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Jobs_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Notes), LOWER(Name), Name, ID FROM VL_Jobs WHERE ID = new.ID; UPDATE VL_Jobs_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Jobs_Search (rowid, RowKey, ID, Name, Notes) SELECT RowID, RowKey, ID, Name, Notes FROM VL_Jobs_SearchText WHERE RowKey = new.ID; END
--
CREATE TABLE IF NOT EXISTS VL_Jobs_SearchHeld (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TRIGGER VL_Jobs_Search_Held AFTER UPDATE OF ID, Name, Notes ON VL_Jobs WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Notes IS NOT new.Notes) AND VL_WordIndexHeld() AND old.ID IS new.ID AND old.Name IS new.Name BEGIN INSERT OR IGNORE INTO VL_Jobs_SearchHeld (RowKey) VALUES (new.ID); END
--
CREATE TRIGGER VL_Jobs_Search_Delete AFTER DELETE ON VL_Jobs WHEN NOT VL_SearchDeletesHeld() BEGIN UPDATE VL_Jobs_SearchOrder SET Version = random(); INSERT INTO VL_Jobs_Search (VL_Jobs_Search, rowid, RowKey, ID, Name, Notes) SELECT 'delete', RowID, RowKey, ID, Name, Notes FROM VL_Jobs_SearchText WHERE RowKey = old.ID; DELETE FROM VL_Jobs_SearchText WHERE RowKey = old.ID; END
--
CREATE TRIGGER VL_Jobs_Search_Gone AFTER DELETE ON VL_Jobs WHEN VL_SearchDeletesHeld() BEGIN UPDATE VL_Jobs_SearchOrder SET Version = random(); INSERT OR IGNORE INTO VL_Jobs_SearchGone (RowKey) VALUES (old.ID); END
--
INSERT INTO VL_Jobs_SearchText (RowID, RowKey, ID, Name, Notes, Sort1, Sort2, Sort3) SELECT ROW_NUMBER() OVER (ORDER BY LOWER(Name), Name, ID, ID) * (4611686018427387903 / ((SELECT COUNT(*) FROM VL_Jobs) + 1)) - 2305843009213693952, ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Notes), LOWER(Name), Name, ID FROM VL_Jobs
--
INSERT INTO VL_Jobs_Search (VL_Jobs_Search) VALUES ('rebuild')
--
CREATE TRIGGER VL_Jobs_Search_Spread AFTER UPDATE OF SpreadKey ON VL_Jobs_SearchOrder WHEN new.SpreadKey IS NOT NULL BEGIN UPDATE VL_Jobs_SearchOrder SET InOrder = CASE WHEN (COALESCE((SELECT X.RowID FROM VL_Jobs_SearchText X, VL_Jobs_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_Jobs_SearchText X, VL_Jobs_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / ((SELECT COUNT(*) FROM VL_Jobs_SearchText WHERE RowID > COALESCE((SELECT X.RowID FROM VL_Jobs_SearchText X, VL_Jobs_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Jobs_SearchText X, VL_Jobs_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952)) + 2) >= 2 THEN 2 ELSE 0 END; INSERT INTO VL_Jobs_Search (VL_Jobs_Search, rowid, RowKey, ID, Name, Notes) SELECT 'delete', RowID, RowKey, ID, Name, Notes FROM VL_Jobs_SearchText WHERE (SELECT InOrder FROM VL_Jobs_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_Jobs_SearchText X, VL_Jobs_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Jobs_SearchText X, VL_Jobs_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_Jobs_SearchText SET RowID = RowID - 4611686018427387904 WHERE (SELECT InOrder FROM VL_Jobs_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_Jobs_SearchText X, VL_Jobs_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Jobs_SearchText X, VL_Jobs_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_Jobs_SearchText SET RowID = Spread.NewID FROM (SELECT RowKey AS SpreadKey, COALESCE((SELECT X.RowID FROM VL_Jobs_SearchText X, VL_Jobs_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) + ROW_NUMBER() OVER (ORDER BY S.Sort1, S.Sort2, S.Sort3, S.RowKey) * ((COALESCE((SELECT X.RowID FROM VL_Jobs_SearchText X, VL_Jobs_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_Jobs_SearchText X, VL_Jobs_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / (COUNT(*) OVER () + 1)) AS NewID FROM VL_Jobs_SearchText S WHERE (SELECT InOrder FROM VL_Jobs_SearchOrder) = 2 AND (S.RowID < -2305843009213693952 OR S.RowKey = new.SpreadKey)) AS Spread WHERE VL_Jobs_SearchText.RowKey = Spread.SpreadKey; INSERT INTO VL_Jobs_Search (rowid, RowKey, ID, Name, Notes) SELECT RowID, RowKey, ID, Name, Notes FROM VL_Jobs_SearchText WHERE (SELECT InOrder FROM VL_Jobs_SearchOrder) = 2 AND RowKey <> new.SpreadKey AND RowID > COALESCE((SELECT X.RowID FROM VL_Jobs_SearchText X, VL_Jobs_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Jobs_SearchText X, VL_Jobs_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_Jobs_SearchOrder SET InOrder = CASE InOrder WHEN 2 THEN 1 ELSE InOrder END, SpreadKey = NULL; END
--
SELECT COUNT(*) FROM VL_Jobs
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
DROP TRIGGER IF EXISTS VL_JobTemplates_Search_Insert
--
DROP TRIGGER IF EXISTS VL_JobTemplates_Search_Update
--
DROP TRIGGER IF EXISTS VL_JobTemplates_Search_Held
--
DROP TRIGGER IF EXISTS VL_JobTemplates_Search_Delete
--
DROP TRIGGER IF EXISTS VL_JobTemplates_Search_Gone
--
DROP TRIGGER IF EXISTS VL_JobTemplates_Search_Spread
--
DROP TABLE IF EXISTS VL_JobTemplates_Search
--
DROP TABLE IF EXISTS VL_JobTemplates_SearchText
--
DROP TABLE IF EXISTS VL_JobTemplates_SearchOrder
--
DROP TABLE IF EXISTS VL_JobTemplates_SearchHeld
--
DROP TABLE IF EXISTS VL_JobTemplates_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
DELETE FROM VL_SearchPiecesGone WHERE Counts = 'VL_JobTemplates_SearchGrams'
--
DROP TABLE IF EXISTS VL_JobTemplates_SearchGrams
--
DROP TABLE IF EXISTS VL_JobTemplates_SearchBlocks
--
DROP TABLE IF EXISTS VL_JobTemplates_SearchBlockGrams
--
DROP TABLE IF EXISTS VL_JobTemplates_SearchRows
--
DROP TABLE IF EXISTS VL_JobTemplates_SearchMasks
--
DROP TRIGGER IF EXISTS VL_JobTemplates_SearchGrams_RowInsert
--
DROP TRIGGER IF EXISTS VL_JobTemplates_SearchGrams_RowUpdate
--
DROP TRIGGER IF EXISTS VL_JobTemplates_SearchGrams_RowDelete
--
DROP TRIGGER IF EXISTS VL_JobTemplates_SearchGrams_RowGone
--
CREATE TABLE VL_JobTemplates_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, Name TEXT, Notes TEXT, Sort1, Sort2, Sort3, UNIQUE (Sort1, Sort2, Sort3, RowKey))
--
CREATE TABLE VL_JobTemplates_SearchGrams (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL) WITHOUT ROWID
--
CREATE TRIGGER VL_JobTemplates_SearchGrams_Insert AFTER INSERT ON VL_JobTemplates_SearchText BEGIN INSERT INTO VL_JobTemplates_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Notes)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_JobTemplates_SearchGrams_Update AFTER UPDATE OF ID, Name, Notes ON VL_JobTemplates_SearchText BEGIN UPDATE VL_JobTemplates_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Notes)) AS P); INSERT INTO VL_JobTemplates_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Notes)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_JobTemplates_SearchGrams_Delete AFTER DELETE ON VL_JobTemplates_SearchText WHEN VL_SearchDeletesHeld() <> 2 BEGIN UPDATE VL_JobTemplates_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Notes)) AS P); END
--
CREATE TABLE VL_JobTemplates_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_JobTemplates_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_JobTemplates_Search USING fts5(RowKey UNINDEXED, ID, Name, Notes, content='VL_JobTemplates_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TABLE IF NOT EXISTS VL_JobTemplates_SearchGone (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
CREATE TRIGGER VL_JobTemplates_Search_Insert AFTER INSERT ON VL_JobTemplates BEGIN UPDATE VL_JobTemplates_SearchOrder SET Version = random(); DELETE FROM VL_JobTemplates_SearchGone WHERE RowKey = new.ID; INSERT INTO VL_JobTemplates_Search (VL_JobTemplates_Search, rowid, RowKey, ID, Name, Notes) SELECT 'delete', RowID, RowKey, ID, Name, Notes FROM VL_JobTemplates_SearchText WHERE RowKey = new.ID; DELETE FROM VL_JobTemplates_SearchText WHERE RowKey = new.ID; UPDATE VL_JobTemplates_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_JobTemplates_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_JobTemplates WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_JobTemplates_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_JobTemplates WHERE ID = new.ID) AS V); UPDATE VL_JobTemplates_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_JobTemplates_SearchText)) + 1); INSERT INTO VL_JobTemplates_SearchText (RowID, RowKey, ID, Name, Notes, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_JobTemplates_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Notes), LOWER(Name), Name, ID FROM VL_JobTemplates WHERE ID = new.ID; UPDATE VL_JobTemplates_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_JobTemplates_Search (rowid, RowKey, ID, Name, Notes) SELECT RowID, RowKey, ID, Name, Notes FROM VL_JobTemplates_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_JobTemplates_Search_Update AFTER UPDATE OF ID, Name, Notes ON VL_JobTemplates WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Notes IS NOT new.Notes) AND NOT (VL_WordIndexHeld() AND old.ID IS new.ID AND old.Name IS new.Name) BEGIN UPDATE VL_JobTemplates_SearchOrder SET Version = random(); DELETE FROM VL_JobTemplates_SearchGone WHERE RowKey IN (old.ID, new.ID); INSERT INTO VL_JobTemplates_Search (VL_JobTemplates_Search, rowid, RowKey, ID, Name, Notes) SELECT 'delete', RowID, RowKey, ID, Name, Notes FROM VL_JobTemplates_SearchText WHERE RowKey = old.ID; DELETE FROM VL_JobTemplates_SearchText WHERE RowKey = old.ID; INSERT INTO VL_JobTemplates_Search (VL_JobTemplates_Search, rowid, RowKey, ID, Name, Notes) SELECT 'delete', RowID, RowKey, ID, Name, Notes FROM VL_JobTemplates_SearchText WHERE RowKey = new.ID; DELETE FROM VL_JobTemplates_SearchText WHERE RowKey = new.ID; UPDATE VL_JobTemplates_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_JobTemplates_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_JobTemplates WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_JobTemplates_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_JobTemplates WHERE ID = new.ID) AS V); UPDATE VL_JobTemplates_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_JobTemplates_SearchText)) + 1); INSERT INTO VL_JobTemplates_SearchText (RowID, RowKey, ID, Name, Notes, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_JobTemplates_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Notes), LOWER(Name), Name, ID FROM VL_JobTemplates WHERE ID = new.ID; UPDATE VL_JobTemplates_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_JobTemplates_Search (rowid, RowKey, ID, Name, Notes) SELECT RowID, RowKey, ID, Name, Notes FROM VL_JobTemplates_SearchText WHERE RowKey = new.ID; END
--
CREATE TABLE IF NOT EXISTS VL_JobTemplates_SearchHeld (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TRIGGER VL_JobTemplates_Search_Held AFTER UPDATE OF ID, Name, Notes ON VL_JobTemplates WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Notes IS NOT new.Notes) AND VL_WordIndexHeld() AND old.ID IS new.ID AND old.Name IS new.Name BEGIN INSERT OR IGNORE INTO VL_JobTemplates_SearchHeld (RowKey) VALUES (new.ID); END
--
CREATE TRIGGER VL_JobTemplates_Search_Delete AFTER DELETE ON VL_JobTemplates WHEN NOT VL_SearchDeletesHeld() BEGIN UPDATE VL_JobTemplates_SearchOrder SET Version = random(); INSERT INTO VL_JobTemplates_Search (VL_JobTemplates_Search, rowid, RowKey, ID, Name, Notes) SELECT 'delete', RowID, RowKey, ID, Name, Notes FROM VL_JobTemplates_SearchText WHERE RowKey = old.ID; DELETE FROM VL_JobTemplates_SearchText WHERE RowKey = old.ID; END
--
CREATE TRIGGER VL_JobTemplates_Search_Gone AFTER DELETE ON VL_JobTemplates WHEN VL_SearchDeletesHeld() BEGIN UPDATE VL_JobTemplates_SearchOrder SET Version = random(); INSERT OR IGNORE INTO VL_JobTemplates_SearchGone (RowKey) VALUES (old.ID); END
--
INSERT INTO VL_JobTemplates_SearchText (RowID, RowKey, ID, Name, Notes, Sort1, Sort2, Sort3) SELECT ROW_NUMBER() OVER (ORDER BY LOWER(Name), Name, ID, ID) * (4611686018427387903 / ((SELECT COUNT(*) FROM VL_JobTemplates) + 1)) - 2305843009213693952, ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Notes), LOWER(Name), Name, ID FROM VL_JobTemplates
--
INSERT INTO VL_JobTemplates_Search (VL_JobTemplates_Search) VALUES ('rebuild')
--
CREATE TRIGGER VL_JobTemplates_Search_Spread AFTER UPDATE OF SpreadKey ON VL_JobTemplates_SearchOrder WHEN new.SpreadKey IS NOT NULL BEGIN UPDATE VL_JobTemplates_SearchOrder SET InOrder = CASE WHEN (COALESCE((SELECT X.RowID FROM VL_JobTemplates_SearchText X, VL_JobTemplates_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_JobTemplates_SearchText X, VL_JobTemplates_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / ((SELECT COUNT(*) FROM VL_JobTemplates_SearchText WHERE RowID > COALESCE((SELECT X.RowID FROM VL_JobTemplates_SearchText X, VL_JobTemplates_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_JobTemplates_SearchText X, VL_JobTemplates_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952)) + 2) >= 2 THEN 2 ELSE 0 END; INSERT INTO VL_JobTemplates_Search (VL_JobTemplates_Search, rowid, RowKey, ID, Name, Notes) SELECT 'delete', RowID, RowKey, ID, Name, Notes FROM VL_JobTemplates_SearchText WHERE (SELECT InOrder FROM VL_JobTemplates_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_JobTemplates_SearchText X, VL_JobTemplates_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_JobTemplates_SearchText X, VL_JobTemplates_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_JobTemplates_SearchText SET RowID = RowID - 4611686018427387904 WHERE (SELECT InOrder FROM VL_JobTemplates_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_JobTemplates_SearchText X, VL_JobTemplates_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_JobTemplates_SearchText X, VL_JobTemplates_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_JobTemplates_SearchText SET RowID = Spread.NewID FROM (SELECT RowKey AS SpreadKey, COALESCE((SELECT X.RowID FROM VL_JobTemplates_SearchText X, VL_JobTemplates_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) + ROW_NUMBER() OVER (ORDER BY S.Sort1, S.Sort2, S.Sort3, S.RowKey) * ((COALESCE((SELECT X.RowID FROM VL_JobTemplates_SearchText X, VL_JobTemplates_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_JobTemplates_SearchText X, VL_JobTemplates_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / (COUNT(*) OVER () + 1)) AS NewID FROM VL_JobTemplates_SearchText S WHERE (SELECT InOrder FROM VL_JobTemplates_SearchOrder) = 2 AND (S.RowID < -2305843009213693952 OR S.RowKey = new.SpreadKey)) AS Spread WHERE VL_JobTemplates_SearchText.RowKey = Spread.SpreadKey; INSERT INTO VL_JobTemplates_Search (rowid, RowKey, ID, Name, Notes) SELECT RowID, RowKey, ID, Name, Notes FROM VL_JobTemplates_SearchText WHERE (SELECT InOrder FROM VL_JobTemplates_SearchOrder) = 2 AND RowKey <> new.SpreadKey AND RowID > COALESCE((SELECT X.RowID FROM VL_JobTemplates_SearchText X, VL_JobTemplates_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_JobTemplates_SearchText X, VL_JobTemplates_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_JobTemplates_SearchOrder SET InOrder = CASE InOrder WHEN 2 THEN 1 ELSE InOrder END, SpreadKey = NULL; END
--
SELECT COUNT(*) FROM VL_JobTemplates
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
DROP TRIGGER IF EXISTS VL_Machines_Search_Insert
--
DROP TRIGGER IF EXISTS VL_Machines_Search_Update
--
DROP TRIGGER IF EXISTS VL_Machines_Search_Held
--
DROP TRIGGER IF EXISTS VL_Machines_Search_Delete
--
DROP TRIGGER IF EXISTS VL_Machines_Search_Gone
--
DROP TRIGGER IF EXISTS VL_Machines_Search_Spread
--
DROP TABLE IF EXISTS VL_Machines_Search
--
DROP TABLE IF EXISTS VL_Machines_SearchText
--
DROP TABLE IF EXISTS VL_Machines_SearchOrder
--
DROP TABLE IF EXISTS VL_Machines_SearchHeld
--
DROP TABLE IF EXISTS VL_Machines_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
DELETE FROM VL_SearchPiecesGone WHERE Counts = 'VL_Machines_SearchGrams'
--
DROP TABLE IF EXISTS VL_Machines_SearchGrams
--
DROP TABLE IF EXISTS VL_Machines_SearchBlocks
--
DROP TABLE IF EXISTS VL_Machines_SearchBlockGrams
--
DROP TABLE IF EXISTS VL_Machines_SearchRows
--
DROP TABLE IF EXISTS VL_Machines_SearchMasks
--
DROP TRIGGER IF EXISTS VL_Machines_SearchGrams_RowInsert
--
DROP TRIGGER IF EXISTS VL_Machines_SearchGrams_RowUpdate
--
DROP TRIGGER IF EXISTS VL_Machines_SearchGrams_RowDelete
--
DROP TRIGGER IF EXISTS VL_Machines_SearchGrams_RowGone
--
CREATE TABLE VL_Machines_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, Name TEXT, Description TEXT, Model TEXT, SerialNumber TEXT, Location TEXT, Status TEXT, Sort1, Sort2, Sort3, UNIQUE (Sort1, Sort2, Sort3, RowKey))
--
CREATE TABLE VL_Machines_SearchGrams (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL) WITHOUT ROWID
--
CREATE TRIGGER VL_Machines_SearchGrams_Insert AFTER INSERT ON VL_Machines_SearchText BEGIN INSERT INTO VL_Machines_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Description, new.Model, new.SerialNumber, new.Location, new.Status)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_Machines_SearchGrams_Update AFTER UPDATE OF ID, Name, Description, Model, SerialNumber, Location, Status ON VL_Machines_SearchText BEGIN UPDATE VL_Machines_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Description, old.Model, old.SerialNumber, old.Location, old.Status)) AS P); INSERT INTO VL_Machines_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Description, new.Model, new.SerialNumber, new.Location, new.Status)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_Machines_SearchGrams_Delete AFTER DELETE ON VL_Machines_SearchText WHEN VL_SearchDeletesHeld() <> 2 BEGIN UPDATE VL_Machines_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Description, old.Model, old.SerialNumber, old.Location, old.Status)) AS P); END
--
CREATE TABLE VL_Machines_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_Machines_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_Machines_Search USING fts5(RowKey UNINDEXED, ID, Name, Description, Model, SerialNumber, Location, Status, content='VL_Machines_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TABLE IF NOT EXISTS VL_Machines_SearchGone (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
CREATE TRIGGER VL_Machines_Search_Insert AFTER INSERT ON VL_Machines BEGIN UPDATE VL_Machines_SearchOrder SET Version = random(); DELETE FROM VL_Machines_SearchGone WHERE RowKey = new.ID; INSERT INTO VL_Machines_Search (VL_Machines_Search, rowid, RowKey, ID, Name, Description, Model, SerialNumber, Location, Status) SELECT 'delete', RowID, RowKey, ID, Name, Description, Model, SerialNumber, Location, Status FROM VL_Machines_SearchText WHERE RowKey = new.ID; DELETE FROM VL_Machines_SearchText WHERE RowKey = new.ID; UPDATE VL_Machines_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Machines_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Machines WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Machines_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Machines WHERE ID = new.ID) AS V); UPDATE VL_Machines_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Machines_SearchText)) + 1); INSERT INTO VL_Machines_SearchText (RowID, RowKey, ID, Name, Description, Model, SerialNumber, Location, Status, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Machines_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(Model), VL_CaseFold(SerialNumber), VL_CaseFold(Location), VL_CaseFold(Status), LOWER(Name), Name, ID FROM VL_Machines WHERE ID = new.ID; UPDATE VL_Machines_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Machines_Search (rowid, RowKey, ID, Name, Description, Model, SerialNumber, Location, Status) SELECT RowID, RowKey, ID, Name, Description, Model, SerialNumber, Location, Status FROM VL_Machines_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_Machines_Search_Update AFTER UPDATE OF ID, Name, Description, Model, SerialNumber, Location, Status ON VL_Machines WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description OR old.Model IS NOT new.Model OR old.SerialNumber IS NOT new.SerialNumber OR old.Location IS NOT new.Location OR old.Status IS NOT new.Status) AND NOT (VL_WordIndexHeld() AND old.ID IS new.ID AND old.Name IS new.Name) BEGIN UPDATE VL_Machines_SearchOrder SET Version = random(); DELETE FROM VL_Machines_SearchGone WHERE RowKey IN (old.ID, new.ID); INSERT INTO VL_Machines_Search (VL_Machines_Search, rowid, RowKey, ID, Name, Description, Model, SerialNumber, Location, Status) SELECT 'delete', RowID, RowKey, ID, Name, Description, Model, SerialNumber, Location, Status FROM VL_Machines_SearchText WHERE RowKey = old.ID; DELETE FROM VL_Machines_SearchText WHERE RowKey = old.ID; INSERT INTO VL_Machines_Search (VL_Machines_Search, rowid, RowKey, ID, Name, Description, Model, SerialNumber, Location, Status) SELECT 'delete', RowID, RowKey, ID, Name, Description, Model, SerialNumber, Location, Status FROM VL_Machines_SearchText WHERE RowKey = new.ID; DELETE FROM VL_Machines_SearchText WHERE RowKey = new.ID; UPDATE VL_Machines_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_Machines_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Machines WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_Machines_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_Machines WHERE ID = new.ID) AS V); UPDATE VL_Machines_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_Machines_SearchText)) + 1); INSERT INTO VL_Machines_SearchText (RowID, RowKey, ID, Name, Description, Model, SerialNumber, Location, Status, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_Machines_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(Model), VL_CaseFold(SerialNumber), VL_CaseFold(Location), VL_CaseFold(Status), LOWER(Name), Name, ID FROM VL_Machines WHERE ID = new.ID; UPDATE VL_Machines_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_Machines_Search (rowid, RowKey, ID, Name, Description, Model, SerialNumber, Location, Status) SELECT RowID, RowKey, ID, Name, Description, Model, SerialNumber, Location, Status FROM VL_Machines_SearchText WHERE RowKey = new.ID; END
--
CREATE TABLE IF NOT EXISTS VL_Machines_SearchHeld (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TRIGGER VL_Machines_Search_Held AFTER UPDATE OF ID, Name, Description, Model, SerialNumber, Location, Status ON VL_Machines WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description OR old.Model IS NOT new.Model OR old.SerialNumber IS NOT new.SerialNumber OR old.Location IS NOT new.Location OR old.Status IS NOT new.Status) AND VL_WordIndexHeld() AND old.ID IS new.ID AND old.Name IS new.Name BEGIN INSERT OR IGNORE INTO VL_Machines_SearchHeld (RowKey) VALUES (new.ID); END
--
CREATE TRIGGER VL_Machines_Search_Delete AFTER DELETE ON VL_Machines WHEN NOT VL_SearchDeletesHeld() BEGIN UPDATE VL_Machines_SearchOrder SET Version = random(); INSERT INTO VL_Machines_Search (VL_Machines_Search, rowid, RowKey, ID, Name, Description, Model, SerialNumber, Location, Status) SELECT 'delete', RowID, RowKey, ID, Name, Description, Model, SerialNumber, Location, Status FROM VL_Machines_SearchText WHERE RowKey = old.ID; DELETE FROM VL_Machines_SearchText WHERE RowKey = old.ID; END
--
CREATE TRIGGER VL_Machines_Search_Gone AFTER DELETE ON VL_Machines WHEN VL_SearchDeletesHeld() BEGIN UPDATE VL_Machines_SearchOrder SET Version = random(); INSERT OR IGNORE INTO VL_Machines_SearchGone (RowKey) VALUES (old.ID); END
--
INSERT INTO VL_Machines_SearchText (RowID, RowKey, ID, Name, Description, Model, SerialNumber, Location, Status, Sort1, Sort2, Sort3) SELECT ROW_NUMBER() OVER (ORDER BY LOWER(Name), Name, ID, ID) * (4611686018427387903 / ((SELECT COUNT(*) FROM VL_Machines) + 1)) - 2305843009213693952, ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), VL_CaseFold(Model), VL_CaseFold(SerialNumber), VL_CaseFold(Location), VL_CaseFold(Status), LOWER(Name), Name, ID FROM VL_Machines
--
INSERT INTO VL_Machines_Search (VL_Machines_Search) VALUES ('rebuild')
--
CREATE TRIGGER VL_Machines_Search_Spread AFTER UPDATE OF SpreadKey ON VL_Machines_SearchOrder WHEN new.SpreadKey IS NOT NULL BEGIN UPDATE VL_Machines_SearchOrder SET InOrder = CASE WHEN (COALESCE((SELECT X.RowID FROM VL_Machines_SearchText X, VL_Machines_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_Machines_SearchText X, VL_Machines_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / ((SELECT COUNT(*) FROM VL_Machines_SearchText WHERE RowID > COALESCE((SELECT X.RowID FROM VL_Machines_SearchText X, VL_Machines_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Machines_SearchText X, VL_Machines_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952)) + 2) >= 2 THEN 2 ELSE 0 END; INSERT INTO VL_Machines_Search (VL_Machines_Search, rowid, RowKey, ID, Name, Description, Model, SerialNumber, Location, Status) SELECT 'delete', RowID, RowKey, ID, Name, Description, Model, SerialNumber, Location, Status FROM VL_Machines_SearchText WHERE (SELECT InOrder FROM VL_Machines_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_Machines_SearchText X, VL_Machines_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Machines_SearchText X, VL_Machines_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_Machines_SearchText SET RowID = RowID - 4611686018427387904 WHERE (SELECT InOrder FROM VL_Machines_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_Machines_SearchText X, VL_Machines_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Machines_SearchText X, VL_Machines_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_Machines_SearchText SET RowID = Spread.NewID FROM (SELECT RowKey AS SpreadKey, COALESCE((SELECT X.RowID FROM VL_Machines_SearchText X, VL_Machines_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) + ROW_NUMBER() OVER (ORDER BY S.Sort1, S.Sort2, S.Sort3, S.RowKey) * ((COALESCE((SELECT X.RowID FROM VL_Machines_SearchText X, VL_Machines_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_Machines_SearchText X, VL_Machines_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / (COUNT(*) OVER () + 1)) AS NewID FROM VL_Machines_SearchText S WHERE (SELECT InOrder FROM VL_Machines_SearchOrder) = 2 AND (S.RowID < -2305843009213693952 OR S.RowKey = new.SpreadKey)) AS Spread WHERE VL_Machines_SearchText.RowKey = Spread.SpreadKey; INSERT INTO VL_Machines_Search (rowid, RowKey, ID, Name, Description, Model, SerialNumber, Location, Status) SELECT RowID, RowKey, ID, Name, Description, Model, SerialNumber, Location, Status FROM VL_Machines_SearchText WHERE (SELECT InOrder FROM VL_Machines_SearchOrder) = 2 AND RowKey <> new.SpreadKey AND RowID > COALESCE((SELECT X.RowID FROM VL_Machines_SearchText X, VL_Machines_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_Machines_SearchText X, VL_Machines_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_Machines_SearchOrder SET InOrder = CASE InOrder WHEN 2 THEN 1 ELSE InOrder END, SpreadKey = NULL; END
--
SELECT COUNT(*) FROM VL_Machines
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
DROP TRIGGER IF EXISTS VL_MachineGroups_Search_Insert
--
DROP TRIGGER IF EXISTS VL_MachineGroups_Search_Update
--
DROP TRIGGER IF EXISTS VL_MachineGroups_Search_Held
--
DROP TRIGGER IF EXISTS VL_MachineGroups_Search_Delete
--
DROP TRIGGER IF EXISTS VL_MachineGroups_Search_Gone
--
DROP TRIGGER IF EXISTS VL_MachineGroups_Search_Spread
--
DROP TABLE IF EXISTS VL_MachineGroups_Search
--
DROP TABLE IF EXISTS VL_MachineGroups_SearchText
--
DROP TABLE IF EXISTS VL_MachineGroups_SearchOrder
--
DROP TABLE IF EXISTS VL_MachineGroups_SearchHeld
--
DROP TABLE IF EXISTS VL_MachineGroups_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
DELETE FROM VL_SearchPiecesGone WHERE Counts = 'VL_MachineGroups_SearchGrams'
--
DROP TABLE IF EXISTS VL_MachineGroups_SearchGrams
--
DROP TABLE IF EXISTS VL_MachineGroups_SearchBlocks
--
DROP TABLE IF EXISTS VL_MachineGroups_SearchBlockGrams
--
DROP TABLE IF EXISTS VL_MachineGroups_SearchRows
--
DROP TABLE IF EXISTS VL_MachineGroups_SearchMasks
--
DROP TRIGGER IF EXISTS VL_MachineGroups_SearchGrams_RowInsert
--
DROP TRIGGER IF EXISTS VL_MachineGroups_SearchGrams_RowUpdate
--
DROP TRIGGER IF EXISTS VL_MachineGroups_SearchGrams_RowDelete
--
DROP TRIGGER IF EXISTS VL_MachineGroups_SearchGrams_RowGone
--
CREATE TABLE VL_MachineGroups_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, Name TEXT, Description TEXT, Sort1, Sort2, Sort3, UNIQUE (Sort1, Sort2, Sort3, RowKey))
--
CREATE TABLE VL_MachineGroups_SearchGrams (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL) WITHOUT ROWID
--
CREATE TRIGGER VL_MachineGroups_SearchGrams_Insert AFTER INSERT ON VL_MachineGroups_SearchText BEGIN INSERT INTO VL_MachineGroups_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Description)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_MachineGroups_SearchGrams_Update AFTER UPDATE OF ID, Name, Description ON VL_MachineGroups_SearchText BEGIN UPDATE VL_MachineGroups_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Description)) AS P); INSERT INTO VL_MachineGroups_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Description)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_MachineGroups_SearchGrams_Delete AFTER DELETE ON VL_MachineGroups_SearchText WHEN VL_SearchDeletesHeld() <> 2 BEGIN UPDATE VL_MachineGroups_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Description)) AS P); END
--
CREATE TABLE VL_MachineGroups_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_MachineGroups_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_MachineGroups_Search USING fts5(RowKey UNINDEXED, ID, Name, Description, content='VL_MachineGroups_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TABLE IF NOT EXISTS VL_MachineGroups_SearchGone (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
CREATE TRIGGER VL_MachineGroups_Search_Insert AFTER INSERT ON VL_MachineGroups BEGIN UPDATE VL_MachineGroups_SearchOrder SET Version = random(); DELETE FROM VL_MachineGroups_SearchGone WHERE RowKey = new.ID; INSERT INTO VL_MachineGroups_Search (VL_MachineGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_MachineGroups_SearchText WHERE RowKey = new.ID; DELETE FROM VL_MachineGroups_SearchText WHERE RowKey = new.ID; UPDATE VL_MachineGroups_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_MachineGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_MachineGroups WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_MachineGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_MachineGroups WHERE ID = new.ID) AS V); UPDATE VL_MachineGroups_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_MachineGroups_SearchText)) + 1); INSERT INTO VL_MachineGroups_SearchText (RowID, RowKey, ID, Name, Description, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_MachineGroups_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), LOWER(Name), Name, ID FROM VL_MachineGroups WHERE ID = new.ID; UPDATE VL_MachineGroups_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_MachineGroups_Search (rowid, RowKey, ID, Name, Description) SELECT RowID, RowKey, ID, Name, Description FROM VL_MachineGroups_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_MachineGroups_Search_Update AFTER UPDATE OF ID, Name, Description ON VL_MachineGroups WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description) AND NOT (VL_WordIndexHeld() AND old.ID IS new.ID AND old.Name IS new.Name) BEGIN UPDATE VL_MachineGroups_SearchOrder SET Version = random(); DELETE FROM VL_MachineGroups_SearchGone WHERE RowKey IN (old.ID, new.ID); INSERT INTO VL_MachineGroups_Search (VL_MachineGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_MachineGroups_SearchText WHERE RowKey = old.ID; DELETE FROM VL_MachineGroups_SearchText WHERE RowKey = old.ID; INSERT INTO VL_MachineGroups_Search (VL_MachineGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_MachineGroups_SearchText WHERE RowKey = new.ID; DELETE FROM VL_MachineGroups_SearchText WHERE RowKey = new.ID; UPDATE VL_MachineGroups_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_MachineGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_MachineGroups WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_MachineGroups_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1) FROM (SELECT LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3, CAST(ID AS TEXT) AS RowKey FROM VL_MachineGroups WHERE ID = new.ID) AS V); UPDATE VL_MachineGroups_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_MachineGroups_SearchText)) + 1); INSERT INTO VL_MachineGroups_SearchText (RowID, RowKey, ID, Name, Description, Sort1, Sort2, Sort3) SELECT (SELECT Placement FROM VL_MachineGroups_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), LOWER(Name), Name, ID FROM VL_MachineGroups WHERE ID = new.ID; UPDATE VL_MachineGroups_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_MachineGroups_Search (rowid, RowKey, ID, Name, Description) SELECT RowID, RowKey, ID, Name, Description FROM VL_MachineGroups_SearchText WHERE RowKey = new.ID; END
--
CREATE TABLE IF NOT EXISTS VL_MachineGroups_SearchHeld (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TRIGGER VL_MachineGroups_Search_Held AFTER UPDATE OF ID, Name, Description ON VL_MachineGroups WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description) AND VL_WordIndexHeld() AND old.ID IS new.ID AND old.Name IS new.Name BEGIN INSERT OR IGNORE INTO VL_MachineGroups_SearchHeld (RowKey) VALUES (new.ID); END
--
CREATE TRIGGER VL_MachineGroups_Search_Delete AFTER DELETE ON VL_MachineGroups WHEN NOT VL_SearchDeletesHeld() BEGIN UPDATE VL_MachineGroups_SearchOrder SET Version = random(); INSERT INTO VL_MachineGroups_Search (VL_MachineGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_MachineGroups_SearchText WHERE RowKey = old.ID; DELETE FROM VL_MachineGroups_SearchText WHERE RowKey = old.ID; END
--
CREATE TRIGGER VL_MachineGroups_Search_Gone AFTER DELETE ON VL_MachineGroups WHEN VL_SearchDeletesHeld() BEGIN UPDATE VL_MachineGroups_SearchOrder SET Version = random(); INSERT OR IGNORE INTO VL_MachineGroups_SearchGone (RowKey) VALUES (old.ID); END
--
INSERT INTO VL_MachineGroups_SearchText (RowID, RowKey, ID, Name, Description, Sort1, Sort2, Sort3) SELECT ROW_NUMBER() OVER (ORDER BY LOWER(Name), Name, ID, ID) * (4611686018427387903 / ((SELECT COUNT(*) FROM VL_MachineGroups) + 1)) - 2305843009213693952, ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Description), LOWER(Name), Name, ID FROM VL_MachineGroups
--
INSERT INTO VL_MachineGroups_Search (VL_MachineGroups_Search) VALUES ('rebuild')
--
CREATE TRIGGER VL_MachineGroups_Search_Spread AFTER UPDATE OF SpreadKey ON VL_MachineGroups_SearchOrder WHEN new.SpreadKey IS NOT NULL BEGIN UPDATE VL_MachineGroups_SearchOrder SET InOrder = CASE WHEN (COALESCE((SELECT X.RowID FROM VL_MachineGroups_SearchText X, VL_MachineGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_MachineGroups_SearchText X, VL_MachineGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / ((SELECT COUNT(*) FROM VL_MachineGroups_SearchText WHERE RowID > COALESCE((SELECT X.RowID FROM VL_MachineGroups_SearchText X, VL_MachineGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_MachineGroups_SearchText X, VL_MachineGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952)) + 2) >= 2 THEN 2 ELSE 0 END; INSERT INTO VL_MachineGroups_Search (VL_MachineGroups_Search, rowid, RowKey, ID, Name, Description) SELECT 'delete', RowID, RowKey, ID, Name, Description FROM VL_MachineGroups_SearchText WHERE (SELECT InOrder FROM VL_MachineGroups_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_MachineGroups_SearchText X, VL_MachineGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_MachineGroups_SearchText X, VL_MachineGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_MachineGroups_SearchText SET RowID = RowID - 4611686018427387904 WHERE (SELECT InOrder FROM VL_MachineGroups_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_MachineGroups_SearchText X, VL_MachineGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_MachineGroups_SearchText X, VL_MachineGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_MachineGroups_SearchText SET RowID = Spread.NewID FROM (SELECT RowKey AS SpreadKey, COALESCE((SELECT X.RowID FROM VL_MachineGroups_SearchText X, VL_MachineGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) + ROW_NUMBER() OVER (ORDER BY S.Sort1, S.Sort2, S.Sort3, S.RowKey) * ((COALESCE((SELECT X.RowID FROM VL_MachineGroups_SearchText X, VL_MachineGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_MachineGroups_SearchText X, VL_MachineGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / (COUNT(*) OVER () + 1)) AS NewID FROM VL_MachineGroups_SearchText S WHERE (SELECT InOrder FROM VL_MachineGroups_SearchOrder) = 2 AND (S.RowID < -2305843009213693952 OR S.RowKey = new.SpreadKey)) AS Spread WHERE VL_MachineGroups_SearchText.RowKey = Spread.SpreadKey; INSERT INTO VL_MachineGroups_Search (rowid, RowKey, ID, Name, Description) SELECT RowID, RowKey, ID, Name, Description FROM VL_MachineGroups_SearchText WHERE (SELECT InOrder FROM VL_MachineGroups_SearchOrder) = 2 AND RowKey <> new.SpreadKey AND RowID > COALESCE((SELECT X.RowID FROM VL_MachineGroups_SearchText X, VL_MachineGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_MachineGroups_SearchText X, VL_MachineGroups_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_MachineGroups_SearchOrder SET InOrder = CASE InOrder WHEN 2 THEN 1 ELSE InOrder END, SpreadKey = NULL; END
--
SELECT COUNT(*) FROM VL_MachineGroups
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
DROP TRIGGER IF EXISTS VL_WasteTypes_Search_Insert
--
DROP TRIGGER IF EXISTS VL_WasteTypes_Search_Update
--
DROP TRIGGER IF EXISTS VL_WasteTypes_Search_Held
--
DROP TRIGGER IF EXISTS VL_WasteTypes_Search_Delete
--
DROP TRIGGER IF EXISTS VL_WasteTypes_Search_Gone
--
DROP TRIGGER IF EXISTS VL_WasteTypes_Search_Spread
--
DROP TABLE IF EXISTS VL_WasteTypes_Search
--
DROP TABLE IF EXISTS VL_WasteTypes_SearchText
--
DROP TABLE IF EXISTS VL_WasteTypes_SearchOrder
--
DROP TABLE IF EXISTS VL_WasteTypes_SearchHeld
--
DROP TABLE IF EXISTS VL_WasteTypes_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
DELETE FROM VL_SearchPiecesGone WHERE Counts = 'VL_WasteTypes_SearchGrams'
--
DROP TABLE IF EXISTS VL_WasteTypes_SearchGrams
--
DROP TABLE IF EXISTS VL_WasteTypes_SearchBlocks
--
DROP TABLE IF EXISTS VL_WasteTypes_SearchBlockGrams
--
DROP TABLE IF EXISTS VL_WasteTypes_SearchRows
--
DROP TABLE IF EXISTS VL_WasteTypes_SearchMasks
--
DROP TRIGGER IF EXISTS VL_WasteTypes_SearchGrams_RowInsert
--
DROP TRIGGER IF EXISTS VL_WasteTypes_SearchGrams_RowUpdate
--
DROP TRIGGER IF EXISTS VL_WasteTypes_SearchGrams_RowDelete
--
DROP TRIGGER IF EXISTS VL_WasteTypes_SearchGrams_RowGone
--
CREATE TABLE VL_WasteTypes_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, MachineModel TEXT, MachineModels TEXT, Name TEXT, Unit TEXT, Description TEXT, Sort1, Sort2, Sort3, Sort4, UNIQUE (Sort1, Sort2, Sort3, Sort4, RowKey))
--
CREATE TABLE VL_WasteTypes_SearchGrams (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL) WITHOUT ROWID
--
CREATE TRIGGER VL_WasteTypes_SearchGrams_Insert AFTER INSERT ON VL_WasteTypes_SearchText BEGIN INSERT INTO VL_WasteTypes_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.MachineModel, new.MachineModels, new.Name, new.Unit, new.Description)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_WasteTypes_SearchGrams_Update AFTER UPDATE OF ID, MachineModel, MachineModels, Name, Unit, Description ON VL_WasteTypes_SearchText BEGIN UPDATE VL_WasteTypes_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.MachineModel, old.MachineModels, old.Name, old.Unit, old.Description)) AS P); INSERT INTO VL_WasteTypes_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.MachineModel, new.MachineModels, new.Name, new.Unit, new.Description)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_WasteTypes_SearchGrams_Delete AFTER DELETE ON VL_WasteTypes_SearchText WHEN VL_SearchDeletesHeld() <> 2 BEGIN UPDATE VL_WasteTypes_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.MachineModel, old.MachineModels, old.Name, old.Unit, old.Description)) AS P); END
--
CREATE TABLE VL_WasteTypes_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_WasteTypes_SearchOrder (InOrder) VALUES (1)
--
CREATE VIRTUAL TABLE VL_WasteTypes_Search USING fts5(RowKey UNINDEXED, ID, MachineModel, MachineModels, Name, Unit, Description, content='VL_WasteTypes_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TABLE IF NOT EXISTS VL_WasteTypes_SearchGone (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
CREATE TRIGGER VL_WasteTypes_Search_Insert AFTER INSERT ON VL_WasteTypes BEGIN UPDATE VL_WasteTypes_SearchOrder SET Version = random(); DELETE FROM VL_WasteTypes_SearchGone WHERE RowKey = new.ID; INSERT INTO VL_WasteTypes_Search (VL_WasteTypes_Search, rowid, RowKey, ID, MachineModel, MachineModels, Name, Unit, Description) SELECT 'delete', RowID, RowKey, ID, MachineModel, MachineModels, Name, Unit, Description FROM VL_WasteTypes_SearchText WHERE RowKey = new.ID; DELETE FROM VL_WasteTypes_SearchText WHERE RowKey = new.ID; UPDATE VL_WasteTypes_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_WasteTypes_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.Sort4, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.Sort4 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(MachineModel) AS Sort1, LOWER(Name) AS Sort2, Name AS Sort3, ID AS Sort4, CAST(ID AS TEXT) AS RowKey FROM VL_WasteTypes WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_WasteTypes_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.Sort4, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey LIMIT 1) FROM (SELECT LOWER(MachineModel) AS Sort1, LOWER(Name) AS Sort2, Name AS Sort3, ID AS Sort4, CAST(ID AS TEXT) AS RowKey FROM VL_WasteTypes WHERE ID = new.ID) AS V); UPDATE VL_WasteTypes_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_WasteTypes_SearchText)) + 1); INSERT INTO VL_WasteTypes_SearchText (RowID, RowKey, ID, MachineModel, MachineModels, Name, Unit, Description, Sort1, Sort2, Sort3, Sort4) SELECT (SELECT Placement FROM VL_WasteTypes_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(MachineModel), VL_CaseFold(MachineModels), VL_CaseFold(Name), VL_CaseFold(Unit), VL_CaseFold(Description), LOWER(MachineModel), LOWER(Name), Name, ID FROM VL_WasteTypes WHERE ID = new.ID; UPDATE VL_WasteTypes_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_WasteTypes_Search (rowid, RowKey, ID, MachineModel, MachineModels, Name, Unit, Description) SELECT RowID, RowKey, ID, MachineModel, MachineModels, Name, Unit, Description FROM VL_WasteTypes_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_WasteTypes_Search_Update AFTER UPDATE OF ID, MachineModel, MachineModels, Name, Unit, Description ON VL_WasteTypes WHEN (old.ID IS NOT new.ID OR old.MachineModel IS NOT new.MachineModel OR old.MachineModels IS NOT new.MachineModels OR old.Name IS NOT new.Name OR old.Unit IS NOT new.Unit OR old.Description IS NOT new.Description) AND NOT (VL_WordIndexHeld() AND old.ID IS new.ID AND old.MachineModel IS new.MachineModel AND old.Name IS new.Name) BEGIN UPDATE VL_WasteTypes_SearchOrder SET Version = random(); DELETE FROM VL_WasteTypes_SearchGone WHERE RowKey IN (old.ID, new.ID); INSERT INTO VL_WasteTypes_Search (VL_WasteTypes_Search, rowid, RowKey, ID, MachineModel, MachineModels, Name, Unit, Description) SELECT 'delete', RowID, RowKey, ID, MachineModel, MachineModels, Name, Unit, Description FROM VL_WasteTypes_SearchText WHERE RowKey = old.ID; DELETE FROM VL_WasteTypes_SearchText WHERE RowKey = old.ID; INSERT INTO VL_WasteTypes_Search (VL_WasteTypes_Search, rowid, RowKey, ID, MachineModel, MachineModels, Name, Unit, Description) SELECT 'delete', RowID, RowKey, ID, MachineModel, MachineModels, Name, Unit, Description FROM VL_WasteTypes_SearchText WHERE RowKey = new.ID; DELETE FROM VL_WasteTypes_SearchText WHERE RowKey = new.ID; UPDATE VL_WasteTypes_SearchOrder SET PlaceBefore = (SELECT (SELECT X.RowID FROM VL_WasteTypes_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey) < (V.Sort1, V.Sort2, V.Sort3, V.Sort4, V.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.Sort4 DESC, X.RowKey DESC LIMIT 1) FROM (SELECT LOWER(MachineModel) AS Sort1, LOWER(Name) AS Sort2, Name AS Sort3, ID AS Sort4, CAST(ID AS TEXT) AS RowKey FROM VL_WasteTypes WHERE ID = new.ID) AS V), PlaceAfter = (SELECT (SELECT X.RowID FROM VL_WasteTypes_SearchText X WHERE (X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey) > (V.Sort1, V.Sort2, V.Sort3, V.Sort4, V.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey LIMIT 1) FROM (SELECT LOWER(MachineModel) AS Sort1, LOWER(Name) AS Sort2, Name AS Sort3, ID AS Sort4, CAST(ID AS TEXT) AS RowKey FROM VL_WasteTypes WHERE ID = new.ID) AS V); UPDATE VL_WasteTypes_SearchOrder SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > 1099511627776 - 2305843009213693952 THEN PlaceAfter - 1099511627776 END) WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < 2305843009213693952 - 1099511627776 THEN PlaceBefore + 1099511627776 END) WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, MAX(2305843009213693952, (SELECT COALESCE(MAX(RowID), 0) FROM VL_WasteTypes_SearchText)) + 1); INSERT INTO VL_WasteTypes_SearchText (RowID, RowKey, ID, MachineModel, MachineModels, Name, Unit, Description, Sort1, Sort2, Sort3, Sort4) SELECT (SELECT Placement FROM VL_WasteTypes_SearchOrder), ID, VL_CaseFold(ID), VL_CaseFold(MachineModel), VL_CaseFold(MachineModels), VL_CaseFold(Name), VL_CaseFold(Unit), VL_CaseFold(Description), LOWER(MachineModel), LOWER(Name), Name, ID FROM VL_WasteTypes WHERE ID = new.ID; UPDATE VL_WasteTypes_SearchOrder SET SpreadKey = new.ID WHERE InOrder = 1 AND Placement > 2305843009213693952; INSERT INTO VL_WasteTypes_Search (rowid, RowKey, ID, MachineModel, MachineModels, Name, Unit, Description) SELECT RowID, RowKey, ID, MachineModel, MachineModels, Name, Unit, Description FROM VL_WasteTypes_SearchText WHERE RowKey = new.ID; END
--
CREATE TABLE IF NOT EXISTS VL_WasteTypes_SearchHeld (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TRIGGER VL_WasteTypes_Search_Held AFTER UPDATE OF ID, MachineModel, MachineModels, Name, Unit, Description ON VL_WasteTypes WHEN (old.ID IS NOT new.ID OR old.MachineModel IS NOT new.MachineModel OR old.MachineModels IS NOT new.MachineModels OR old.Name IS NOT new.Name OR old.Unit IS NOT new.Unit OR old.Description IS NOT new.Description) AND VL_WordIndexHeld() AND old.ID IS new.ID AND old.MachineModel IS new.MachineModel AND old.Name IS new.Name BEGIN INSERT OR IGNORE INTO VL_WasteTypes_SearchHeld (RowKey) VALUES (new.ID); END
--
CREATE TRIGGER VL_WasteTypes_Search_Delete AFTER DELETE ON VL_WasteTypes WHEN NOT VL_SearchDeletesHeld() BEGIN UPDATE VL_WasteTypes_SearchOrder SET Version = random(); INSERT INTO VL_WasteTypes_Search (VL_WasteTypes_Search, rowid, RowKey, ID, MachineModel, MachineModels, Name, Unit, Description) SELECT 'delete', RowID, RowKey, ID, MachineModel, MachineModels, Name, Unit, Description FROM VL_WasteTypes_SearchText WHERE RowKey = old.ID; DELETE FROM VL_WasteTypes_SearchText WHERE RowKey = old.ID; END
--
CREATE TRIGGER VL_WasteTypes_Search_Gone AFTER DELETE ON VL_WasteTypes WHEN VL_SearchDeletesHeld() BEGIN UPDATE VL_WasteTypes_SearchOrder SET Version = random(); INSERT OR IGNORE INTO VL_WasteTypes_SearchGone (RowKey) VALUES (old.ID); END
--
INSERT INTO VL_WasteTypes_SearchText (RowID, RowKey, ID, MachineModel, MachineModels, Name, Unit, Description, Sort1, Sort2, Sort3, Sort4) SELECT ROW_NUMBER() OVER (ORDER BY LOWER(MachineModel), LOWER(Name), Name, ID, ID) * (4611686018427387903 / ((SELECT COUNT(*) FROM VL_WasteTypes) + 1)) - 2305843009213693952, ID, VL_CaseFold(ID), VL_CaseFold(MachineModel), VL_CaseFold(MachineModels), VL_CaseFold(Name), VL_CaseFold(Unit), VL_CaseFold(Description), LOWER(MachineModel), LOWER(Name), Name, ID FROM VL_WasteTypes
--
INSERT INTO VL_WasteTypes_Search (VL_WasteTypes_Search) VALUES ('rebuild')
--
CREATE TRIGGER VL_WasteTypes_Search_Spread AFTER UPDATE OF SpreadKey ON VL_WasteTypes_SearchOrder WHEN new.SpreadKey IS NOT NULL BEGIN UPDATE VL_WasteTypes_SearchOrder SET InOrder = CASE WHEN (COALESCE((SELECT X.RowID FROM VL_WasteTypes_SearchText X, VL_WasteTypes_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.Sort4, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_WasteTypes_SearchText X, VL_WasteTypes_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.Sort4, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.Sort4 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / ((SELECT COUNT(*) FROM VL_WasteTypes_SearchText WHERE RowID > COALESCE((SELECT X.RowID FROM VL_WasteTypes_SearchText X, VL_WasteTypes_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.Sort4, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.Sort4 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_WasteTypes_SearchText X, VL_WasteTypes_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.Sort4, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952)) + 2) >= 2 THEN 2 ELSE 0 END; INSERT INTO VL_WasteTypes_Search (VL_WasteTypes_Search, rowid, RowKey, ID, MachineModel, MachineModels, Name, Unit, Description) SELECT 'delete', RowID, RowKey, ID, MachineModel, MachineModels, Name, Unit, Description FROM VL_WasteTypes_SearchText WHERE (SELECT InOrder FROM VL_WasteTypes_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_WasteTypes_SearchText X, VL_WasteTypes_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.Sort4, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.Sort4 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_WasteTypes_SearchText X, VL_WasteTypes_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.Sort4, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_WasteTypes_SearchText SET RowID = RowID - 4611686018427387904 WHERE (SELECT InOrder FROM VL_WasteTypes_SearchOrder) = 2 AND RowID > COALESCE((SELECT X.RowID FROM VL_WasteTypes_SearchText X, VL_WasteTypes_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.Sort4, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.Sort4 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_WasteTypes_SearchText X, VL_WasteTypes_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.Sort4, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_WasteTypes_SearchText SET RowID = Spread.NewID FROM (SELECT RowKey AS SpreadKey, COALESCE((SELECT X.RowID FROM VL_WasteTypes_SearchText X, VL_WasteTypes_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.Sort4, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.Sort4 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) + ROW_NUMBER() OVER (ORDER BY S.Sort1, S.Sort2, S.Sort3, S.Sort4, S.RowKey) * ((COALESCE((SELECT X.RowID FROM VL_WasteTypes_SearchText X, VL_WasteTypes_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.Sort4, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952) - COALESCE((SELECT X.RowID FROM VL_WasteTypes_SearchText X, VL_WasteTypes_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.Sort4, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.Sort4 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952)) / (COUNT(*) OVER () + 1)) AS NewID FROM VL_WasteTypes_SearchText S WHERE (SELECT InOrder FROM VL_WasteTypes_SearchOrder) = 2 AND (S.RowID < -2305843009213693952 OR S.RowKey = new.SpreadKey)) AS Spread WHERE VL_WasteTypes_SearchText.RowKey = Spread.SpreadKey; INSERT INTO VL_WasteTypes_Search (rowid, RowKey, ID, MachineModel, MachineModels, Name, Unit, Description) SELECT RowID, RowKey, ID, MachineModel, MachineModels, Name, Unit, Description FROM VL_WasteTypes_SearchText WHERE (SELECT InOrder FROM VL_WasteTypes_SearchOrder) = 2 AND RowKey <> new.SpreadKey AND RowID > COALESCE((SELECT X.RowID FROM VL_WasteTypes_SearchText X, VL_WasteTypes_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey) < (T.Sort1, T.Sort2, T.Sort3, T.Sort4, T.RowKey) ORDER BY X.Sort1 DESC, X.Sort2 DESC, X.Sort3 DESC, X.Sort4 DESC, X.RowKey DESC LIMIT 1 OFFSET 256), -2305843009213693952) AND RowID < COALESCE((SELECT X.RowID FROM VL_WasteTypes_SearchText X, VL_WasteTypes_SearchText T WHERE T.RowKey = new.SpreadKey AND (X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey) > (T.Sort1, T.Sort2, T.Sort3, T.Sort4, T.RowKey) ORDER BY X.Sort1, X.Sort2, X.Sort3, X.Sort4, X.RowKey LIMIT 1 OFFSET 256), 2305843009213693952); UPDATE VL_WasteTypes_SearchOrder SET InOrder = CASE InOrder WHEN 2 THEN 1 ELSE InOrder END, SpreadKey = NULL; END
--
SELECT COUNT(*) FROM VL_WasteTypes
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
DROP TRIGGER IF EXISTS VL_CustomerOrders_Search_Insert
--
DROP TRIGGER IF EXISTS VL_CustomerOrders_Search_Update
--
DROP TRIGGER IF EXISTS VL_CustomerOrders_Search_Held
--
DROP TRIGGER IF EXISTS VL_CustomerOrders_Search_Delete
--
DROP TRIGGER IF EXISTS VL_CustomerOrders_Search_Gone
--
DROP TRIGGER IF EXISTS VL_CustomerOrders_Search_Spread
--
DROP TABLE IF EXISTS VL_CustomerOrders_Search
--
DROP TABLE IF EXISTS VL_CustomerOrders_SearchText
--
DROP TABLE IF EXISTS VL_CustomerOrders_SearchOrder
--
DROP TABLE IF EXISTS VL_CustomerOrders_SearchHeld
--
DROP TABLE IF EXISTS VL_CustomerOrders_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
DELETE FROM VL_SearchPiecesGone WHERE Counts = 'VL_CustomerOrders_SearchGrams'
--
DROP TABLE IF EXISTS VL_CustomerOrders_SearchGrams
--
DROP TABLE IF EXISTS VL_CustomerOrders_SearchBlocks
--
DROP TABLE IF EXISTS VL_CustomerOrders_SearchBlockGrams
--
DROP TABLE IF EXISTS VL_CustomerOrders_SearchRows
--
DROP TABLE IF EXISTS VL_CustomerOrders_SearchMasks
--
DROP TRIGGER IF EXISTS VL_CustomerOrders_SearchGrams_RowInsert
--
DROP TRIGGER IF EXISTS VL_CustomerOrders_SearchGrams_RowUpdate
--
DROP TRIGGER IF EXISTS VL_CustomerOrders_SearchGrams_RowDelete
--
DROP TRIGGER IF EXISTS VL_CustomerOrders_SearchGrams_RowGone
--
CREATE TABLE VL_CustomerOrders_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, Name TEXT, Status TEXT, Notes TEXT)
--
CREATE TABLE VL_CustomerOrders_SearchGrams (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL) WITHOUT ROWID
--
CREATE TRIGGER VL_CustomerOrders_SearchGrams_Insert AFTER INSERT ON VL_CustomerOrders_SearchText BEGIN INSERT INTO VL_CustomerOrders_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Status, new.Notes)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_CustomerOrders_SearchGrams_Update AFTER UPDATE OF ID, Name, Status, Notes ON VL_CustomerOrders_SearchText BEGIN UPDATE VL_CustomerOrders_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Status, old.Notes)) AS P); INSERT INTO VL_CustomerOrders_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Status, new.Notes)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_CustomerOrders_SearchGrams_Delete AFTER DELETE ON VL_CustomerOrders_SearchText WHEN VL_SearchDeletesHeld() <> 2 BEGIN UPDATE VL_CustomerOrders_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Status, old.Notes)) AS P); END
--
CREATE TABLE VL_CustomerOrders_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_CustomerOrders_SearchOrder (InOrder) VALUES (0)
--
CREATE VIRTUAL TABLE VL_CustomerOrders_Search USING fts5(RowKey UNINDEXED, ID, Name, Status, Notes, content='VL_CustomerOrders_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TABLE IF NOT EXISTS VL_CustomerOrders_SearchGone (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
CREATE TRIGGER VL_CustomerOrders_Search_Insert AFTER INSERT ON VL_CustomerOrders BEGIN UPDATE VL_CustomerOrders_SearchOrder SET Version = random(); DELETE FROM VL_CustomerOrders_SearchGone WHERE RowKey = new.ID; INSERT INTO VL_CustomerOrders_Search (VL_CustomerOrders_Search, rowid, RowKey, ID, Name, Status, Notes) SELECT 'delete', RowID, RowKey, ID, Name, Status, Notes FROM VL_CustomerOrders_SearchText WHERE RowKey = new.ID; DELETE FROM VL_CustomerOrders_SearchText WHERE RowKey = new.ID; INSERT INTO VL_CustomerOrders_SearchText (RowKey, ID, Name, Status, Notes) SELECT ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Status), VL_CaseFold(Notes) FROM VL_CustomerOrders WHERE ID = new.ID; INSERT INTO VL_CustomerOrders_Search (rowid, RowKey, ID, Name, Status, Notes) SELECT RowID, RowKey, ID, Name, Status, Notes FROM VL_CustomerOrders_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_CustomerOrders_Search_Update AFTER UPDATE OF ID, Name, Status, Notes ON VL_CustomerOrders WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Status IS NOT new.Status OR old.Notes IS NOT new.Notes) AND NOT (VL_WordIndexHeld() AND old.ID IS new.ID) BEGIN UPDATE VL_CustomerOrders_SearchOrder SET Version = random(); DELETE FROM VL_CustomerOrders_SearchGone WHERE RowKey IN (old.ID, new.ID); INSERT INTO VL_CustomerOrders_Search (VL_CustomerOrders_Search, rowid, RowKey, ID, Name, Status, Notes) SELECT 'delete', RowID, RowKey, ID, Name, Status, Notes FROM VL_CustomerOrders_SearchText WHERE RowKey = old.ID; DELETE FROM VL_CustomerOrders_SearchText WHERE RowKey = old.ID; INSERT INTO VL_CustomerOrders_Search (VL_CustomerOrders_Search, rowid, RowKey, ID, Name, Status, Notes) SELECT 'delete', RowID, RowKey, ID, Name, Status, Notes FROM VL_CustomerOrders_SearchText WHERE RowKey = new.ID; DELETE FROM VL_CustomerOrders_SearchText WHERE RowKey = new.ID; INSERT INTO VL_CustomerOrders_SearchText (RowKey, ID, Name, Status, Notes) SELECT ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Status), VL_CaseFold(Notes) FROM VL_CustomerOrders WHERE ID = new.ID; INSERT INTO VL_CustomerOrders_Search (rowid, RowKey, ID, Name, Status, Notes) SELECT RowID, RowKey, ID, Name, Status, Notes FROM VL_CustomerOrders_SearchText WHERE RowKey = new.ID; END
--
CREATE TABLE IF NOT EXISTS VL_CustomerOrders_SearchHeld (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TRIGGER VL_CustomerOrders_Search_Held AFTER UPDATE OF ID, Name, Status, Notes ON VL_CustomerOrders WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Status IS NOT new.Status OR old.Notes IS NOT new.Notes) AND VL_WordIndexHeld() AND old.ID IS new.ID BEGIN INSERT OR IGNORE INTO VL_CustomerOrders_SearchHeld (RowKey) VALUES (new.ID); END
--
CREATE TRIGGER VL_CustomerOrders_Search_Delete AFTER DELETE ON VL_CustomerOrders WHEN NOT VL_SearchDeletesHeld() BEGIN UPDATE VL_CustomerOrders_SearchOrder SET Version = random(); INSERT INTO VL_CustomerOrders_Search (VL_CustomerOrders_Search, rowid, RowKey, ID, Name, Status, Notes) SELECT 'delete', RowID, RowKey, ID, Name, Status, Notes FROM VL_CustomerOrders_SearchText WHERE RowKey = old.ID; DELETE FROM VL_CustomerOrders_SearchText WHERE RowKey = old.ID; END
--
CREATE TRIGGER VL_CustomerOrders_Search_Gone AFTER DELETE ON VL_CustomerOrders WHEN VL_SearchDeletesHeld() BEGIN UPDATE VL_CustomerOrders_SearchOrder SET Version = random(); INSERT OR IGNORE INTO VL_CustomerOrders_SearchGone (RowKey) VALUES (old.ID); END
--
INSERT INTO VL_CustomerOrders_SearchText (RowID, RowKey, ID, Name, Status, Notes) SELECT NULL, ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Status), VL_CaseFold(Notes) FROM VL_CustomerOrders
--
INSERT INTO VL_CustomerOrders_Search (VL_CustomerOrders_Search) VALUES ('rebuild')
--
SELECT COUNT(*) FROM VL_CustomerOrders
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
DROP TRIGGER IF EXISTS VL_PurchaseOrders_Search_Insert
--
DROP TRIGGER IF EXISTS VL_PurchaseOrders_Search_Update
--
DROP TRIGGER IF EXISTS VL_PurchaseOrders_Search_Held
--
DROP TRIGGER IF EXISTS VL_PurchaseOrders_Search_Delete
--
DROP TRIGGER IF EXISTS VL_PurchaseOrders_Search_Gone
--
DROP TRIGGER IF EXISTS VL_PurchaseOrders_Search_Spread
--
DROP TABLE IF EXISTS VL_PurchaseOrders_Search
--
DROP TABLE IF EXISTS VL_PurchaseOrders_SearchText
--
DROP TABLE IF EXISTS VL_PurchaseOrders_SearchOrder
--
DROP TABLE IF EXISTS VL_PurchaseOrders_SearchHeld
--
DROP TABLE IF EXISTS VL_PurchaseOrders_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
DELETE FROM VL_SearchPiecesGone WHERE Counts = 'VL_PurchaseOrders_SearchGrams'
--
DROP TABLE IF EXISTS VL_PurchaseOrders_SearchGrams
--
DROP TABLE IF EXISTS VL_PurchaseOrders_SearchBlocks
--
DROP TABLE IF EXISTS VL_PurchaseOrders_SearchBlockGrams
--
DROP TABLE IF EXISTS VL_PurchaseOrders_SearchRows
--
DROP TABLE IF EXISTS VL_PurchaseOrders_SearchMasks
--
DROP TRIGGER IF EXISTS VL_PurchaseOrders_SearchGrams_RowInsert
--
DROP TRIGGER IF EXISTS VL_PurchaseOrders_SearchGrams_RowUpdate
--
DROP TRIGGER IF EXISTS VL_PurchaseOrders_SearchGrams_RowDelete
--
DROP TRIGGER IF EXISTS VL_PurchaseOrders_SearchGrams_RowGone
--
CREATE TABLE VL_PurchaseOrders_SearchText (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, ID TEXT, Name TEXT, Status TEXT, Notes TEXT)
--
CREATE TABLE VL_PurchaseOrders_SearchGrams (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL) WITHOUT ROWID
--
CREATE TRIGGER VL_PurchaseOrders_SearchGrams_Insert AFTER INSERT ON VL_PurchaseOrders_SearchText BEGIN INSERT INTO VL_PurchaseOrders_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Status, new.Notes)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_PurchaseOrders_SearchGrams_Update AFTER UPDATE OF ID, Name, Status, Notes ON VL_PurchaseOrders_SearchText BEGIN UPDATE VL_PurchaseOrders_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Status, old.Notes)) AS P); INSERT INTO VL_PurchaseOrders_SearchGrams (Gram, Rows) SELECT Gram, 1 FROM (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(new.ID, new.Name, new.Status, new.Notes)) AS P) WHERE Gram <> '' ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; END
--
CREATE TRIGGER VL_PurchaseOrders_SearchGrams_Delete AFTER DELETE ON VL_PurchaseOrders_SearchText WHEN VL_SearchDeletesHeld() <> 2 BEGIN UPDATE VL_PurchaseOrders_SearchGrams SET Rows = Rows - 1 WHERE Gram IN (SELECT P.value AS Gram FROM json_each(VL_SearchPieces(old.ID, old.Name, old.Status, old.Notes)) AS P); END
--
CREATE TABLE VL_PurchaseOrders_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))
--
INSERT INTO VL_PurchaseOrders_SearchOrder (InOrder) VALUES (0)
--
CREATE VIRTUAL TABLE VL_PurchaseOrders_Search USING fts5(RowKey UNINDEXED, ID, Name, Status, Notes, content='VL_PurchaseOrders_SearchText', content_rowid='RowID', tokenize='trigram case_sensitive 1')
--
CREATE TABLE IF NOT EXISTS VL_PurchaseOrders_SearchGone (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
CREATE TRIGGER VL_PurchaseOrders_Search_Insert AFTER INSERT ON VL_PurchaseOrders BEGIN UPDATE VL_PurchaseOrders_SearchOrder SET Version = random(); DELETE FROM VL_PurchaseOrders_SearchGone WHERE RowKey = new.ID; INSERT INTO VL_PurchaseOrders_Search (VL_PurchaseOrders_Search, rowid, RowKey, ID, Name, Status, Notes) SELECT 'delete', RowID, RowKey, ID, Name, Status, Notes FROM VL_PurchaseOrders_SearchText WHERE RowKey = new.ID; DELETE FROM VL_PurchaseOrders_SearchText WHERE RowKey = new.ID; INSERT INTO VL_PurchaseOrders_SearchText (RowKey, ID, Name, Status, Notes) SELECT ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Status), VL_CaseFold(Notes) FROM VL_PurchaseOrders WHERE ID = new.ID; INSERT INTO VL_PurchaseOrders_Search (rowid, RowKey, ID, Name, Status, Notes) SELECT RowID, RowKey, ID, Name, Status, Notes FROM VL_PurchaseOrders_SearchText WHERE RowKey = new.ID; END
--
CREATE TRIGGER VL_PurchaseOrders_Search_Update AFTER UPDATE OF ID, Name, Status, Notes ON VL_PurchaseOrders WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Status IS NOT new.Status OR old.Notes IS NOT new.Notes) AND NOT (VL_WordIndexHeld() AND old.ID IS new.ID) BEGIN UPDATE VL_PurchaseOrders_SearchOrder SET Version = random(); DELETE FROM VL_PurchaseOrders_SearchGone WHERE RowKey IN (old.ID, new.ID); INSERT INTO VL_PurchaseOrders_Search (VL_PurchaseOrders_Search, rowid, RowKey, ID, Name, Status, Notes) SELECT 'delete', RowID, RowKey, ID, Name, Status, Notes FROM VL_PurchaseOrders_SearchText WHERE RowKey = old.ID; DELETE FROM VL_PurchaseOrders_SearchText WHERE RowKey = old.ID; INSERT INTO VL_PurchaseOrders_Search (VL_PurchaseOrders_Search, rowid, RowKey, ID, Name, Status, Notes) SELECT 'delete', RowID, RowKey, ID, Name, Status, Notes FROM VL_PurchaseOrders_SearchText WHERE RowKey = new.ID; DELETE FROM VL_PurchaseOrders_SearchText WHERE RowKey = new.ID; INSERT INTO VL_PurchaseOrders_SearchText (RowKey, ID, Name, Status, Notes) SELECT ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Status), VL_CaseFold(Notes) FROM VL_PurchaseOrders WHERE ID = new.ID; INSERT INTO VL_PurchaseOrders_Search (rowid, RowKey, ID, Name, Status, Notes) SELECT RowID, RowKey, ID, Name, Status, Notes FROM VL_PurchaseOrders_SearchText WHERE RowKey = new.ID; END
--
CREATE TABLE IF NOT EXISTS VL_PurchaseOrders_SearchHeld (RowKey TEXT PRIMARY KEY) WITHOUT ROWID
--
CREATE TRIGGER VL_PurchaseOrders_Search_Held AFTER UPDATE OF ID, Name, Status, Notes ON VL_PurchaseOrders WHEN (old.ID IS NOT new.ID OR old.Name IS NOT new.Name OR old.Status IS NOT new.Status OR old.Notes IS NOT new.Notes) AND VL_WordIndexHeld() AND old.ID IS new.ID BEGIN INSERT OR IGNORE INTO VL_PurchaseOrders_SearchHeld (RowKey) VALUES (new.ID); END
--
CREATE TRIGGER VL_PurchaseOrders_Search_Delete AFTER DELETE ON VL_PurchaseOrders WHEN NOT VL_SearchDeletesHeld() BEGIN UPDATE VL_PurchaseOrders_SearchOrder SET Version = random(); INSERT INTO VL_PurchaseOrders_Search (VL_PurchaseOrders_Search, rowid, RowKey, ID, Name, Status, Notes) SELECT 'delete', RowID, RowKey, ID, Name, Status, Notes FROM VL_PurchaseOrders_SearchText WHERE RowKey = old.ID; DELETE FROM VL_PurchaseOrders_SearchText WHERE RowKey = old.ID; END
--
CREATE TRIGGER VL_PurchaseOrders_Search_Gone AFTER DELETE ON VL_PurchaseOrders WHEN VL_SearchDeletesHeld() BEGIN UPDATE VL_PurchaseOrders_SearchOrder SET Version = random(); INSERT OR IGNORE INTO VL_PurchaseOrders_SearchGone (RowKey) VALUES (old.ID); END
--
INSERT INTO VL_PurchaseOrders_SearchText (RowID, RowKey, ID, Name, Status, Notes) SELECT NULL, ID, VL_CaseFold(ID), VL_CaseFold(Name), VL_CaseFold(Status), VL_CaseFold(Notes) FROM VL_PurchaseOrders
--
INSERT INTO VL_PurchaseOrders_Search (VL_PurchaseOrders_Search) VALUES ('rebuild')
--
SELECT COUNT(*) FROM VL_PurchaseOrders
--
CREATE TABLE IF NOT EXISTS VL_TableVersions (TableName TEXT PRIMARY KEY, Version INTEGER NOT NULL)
--
INSERT OR IGNORE INTO VL_TableVersions (TableName, Version) VALUES ('VL_Parts', random())
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_Parts_INSERT AFTER INSERT ON VL_Parts BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_Parts'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_Parts_UPDATE AFTER UPDATE ON VL_Parts BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_Parts'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_Parts_DELETE AFTER DELETE ON VL_Parts BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_Parts'; END
--
INSERT OR IGNORE INTO VL_TableVersions (TableName, Version) VALUES ('VL_PartInventory', random())
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_PartInventory_INSERT AFTER INSERT ON VL_PartInventory BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_PartInventory'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_PartInventory_UPDATE AFTER UPDATE ON VL_PartInventory BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_PartInventory'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_PartInventory_DELETE AFTER DELETE ON VL_PartInventory BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_PartInventory'; END
--
INSERT OR IGNORE INTO VL_TableVersions (TableName, Version) VALUES ('VL_Products', random())
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_Products_INSERT AFTER INSERT ON VL_Products BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_Products'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_Products_UPDATE AFTER UPDATE ON VL_Products BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_Products'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_Products_DELETE AFTER DELETE ON VL_Products BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_Products'; END
--
INSERT OR IGNORE INTO VL_TableVersions (TableName, Version) VALUES ('VL_ProductVariants', random())
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_ProductVariants_INSERT AFTER INSERT ON VL_ProductVariants BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_ProductVariants'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_ProductVariants_UPDATE AFTER UPDATE ON VL_ProductVariants BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_ProductVariants'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_ProductVariants_DELETE AFTER DELETE ON VL_ProductVariants BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_ProductVariants'; END
--
INSERT OR IGNORE INTO VL_TableVersions (TableName, Version) VALUES ('VL_ProductInventory', random())
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_ProductInventory_INSERT AFTER INSERT ON VL_ProductInventory BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_ProductInventory'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_ProductInventory_UPDATE AFTER UPDATE ON VL_ProductInventory BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_ProductInventory'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_ProductInventory_DELETE AFTER DELETE ON VL_ProductInventory BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_ProductInventory'; END
--
INSERT OR IGNORE INTO VL_TableVersions (TableName, Version) VALUES ('VL_ProductParts', random())
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_ProductParts_INSERT AFTER INSERT ON VL_ProductParts BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_ProductParts'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_ProductParts_UPDATE AFTER UPDATE ON VL_ProductParts BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_ProductParts'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_ProductParts_DELETE AFTER DELETE ON VL_ProductParts BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_ProductParts'; END
--
INSERT OR IGNORE INTO VL_TableVersions (TableName, Version) VALUES ('VL_ProductComponents', random())
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_ProductComponents_INSERT AFTER INSERT ON VL_ProductComponents BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_ProductComponents'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_ProductComponents_UPDATE AFTER UPDATE ON VL_ProductComponents BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_ProductComponents'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_ProductComponents_DELETE AFTER DELETE ON VL_ProductComponents BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_ProductComponents'; END
--
INSERT OR IGNORE INTO VL_TableVersions (TableName, Version) VALUES ('VL_Assemblies', random())
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_Assemblies_INSERT AFTER INSERT ON VL_Assemblies BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_Assemblies'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_Assemblies_UPDATE AFTER UPDATE ON VL_Assemblies BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_Assemblies'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_Assemblies_DELETE AFTER DELETE ON VL_Assemblies BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_Assemblies'; END
--
INSERT OR IGNORE INTO VL_TableVersions (TableName, Version) VALUES ('VL_AssemblyTemplates', random())
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_AssemblyTemplates_INSERT AFTER INSERT ON VL_AssemblyTemplates BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_AssemblyTemplates'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_AssemblyTemplates_UPDATE AFTER UPDATE ON VL_AssemblyTemplates BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_AssemblyTemplates'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_AssemblyTemplates_DELETE AFTER DELETE ON VL_AssemblyTemplates BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_AssemblyTemplates'; END
--
INSERT OR IGNORE INTO VL_TableVersions (TableName, Version) VALUES ('VL_AssemblyTemplateOutputs', random())
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_AssemblyTemplateOutputs_INSERT AFTER INSERT ON VL_AssemblyTemplateOutputs BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_AssemblyTemplateOutputs'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_AssemblyTemplateOutputs_UPDATE AFTER UPDATE ON VL_AssemblyTemplateOutputs BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_AssemblyTemplateOutputs'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_AssemblyTemplateOutputs_DELETE AFTER DELETE ON VL_AssemblyTemplateOutputs BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_AssemblyTemplateOutputs'; END
--
INSERT OR IGNORE INTO VL_TableVersions (TableName, Version) VALUES ('VL_PurchaseOrders', random())
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_PurchaseOrders_INSERT AFTER INSERT ON VL_PurchaseOrders BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_PurchaseOrders'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_PurchaseOrders_UPDATE AFTER UPDATE ON VL_PurchaseOrders BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_PurchaseOrders'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_PurchaseOrders_DELETE AFTER DELETE ON VL_PurchaseOrders BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_PurchaseOrders'; END
--
INSERT OR IGNORE INTO VL_TableVersions (TableName, Version) VALUES ('VL_PurchaseOrderLines', random())
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_PurchaseOrderLines_INSERT AFTER INSERT ON VL_PurchaseOrderLines BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_PurchaseOrderLines'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_PurchaseOrderLines_UPDATE AFTER UPDATE ON VL_PurchaseOrderLines BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_PurchaseOrderLines'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_PurchaseOrderLines_DELETE AFTER DELETE ON VL_PurchaseOrderLines BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_PurchaseOrderLines'; END
--
INSERT OR IGNORE INTO VL_TableVersions (TableName, Version) VALUES ('VL_Suppliers', random())
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_Suppliers_INSERT AFTER INSERT ON VL_Suppliers BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_Suppliers'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_Suppliers_UPDATE AFTER UPDATE ON VL_Suppliers BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_Suppliers'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_Suppliers_DELETE AFTER DELETE ON VL_Suppliers BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_Suppliers'; END
--
INSERT OR IGNORE INTO VL_TableVersions (TableName, Version) VALUES ('VL_PartSuppliers', random())
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_PartSuppliers_INSERT AFTER INSERT ON VL_PartSuppliers BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_PartSuppliers'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_PartSuppliers_UPDATE AFTER UPDATE ON VL_PartSuppliers BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_PartSuppliers'; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_PartSuppliers_DELETE AFTER DELETE ON VL_PartSuppliers BEGIN UPDATE VL_TableVersions SET Version = random() WHERE TableName = 'VL_PartSuppliers'; END
--
CREATE TABLE IF NOT EXISTS VL_TableChangeLog (Step INTEGER PRIMARY KEY, TableName TEXT NOT NULL, FromVersion INTEGER, ToVersion INTEGER, RowKey TEXT, OldRow TEXT)
--
INSERT OR IGNORE INTO VL_TableVersions (TableName, Version) VALUES ('VL_Parts_Names', random())
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_Parts_Names_INSERT
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_Parts_Names_DELETE
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_Parts_Names_UPDATE
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_Parts_Names_Added
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_Parts_Names_Removed
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_Parts_Names_Changed
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_Parts_Names_RowAdded AFTER INSERT ON VL_Parts BEGIN INSERT INTO VL_TableChangeLog (TableName, FromVersion, ToVersion, RowKey, OldRow) SELECT 'VL_Parts_Names', Version, random(), new.PartID, NULL FROM VL_TableVersions WHERE TableName = 'VL_Parts_Names'; UPDATE VL_TableVersions SET Version = (SELECT ToVersion FROM VL_TableChangeLog WHERE Step = last_insert_rowid()) WHERE TableName = 'VL_Parts_Names'; DELETE FROM VL_TableChangeLog WHERE Step <= last_insert_rowid() - 192; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_Parts_Names_RowRemoved AFTER DELETE ON VL_Parts BEGIN INSERT INTO VL_TableChangeLog (TableName, FromVersion, ToVersion, RowKey, OldRow) SELECT 'VL_Parts_Names', Version, random(), old.PartID, json_array(old.PartID, old.Name, old.PartNumber, old.Unit, old.WholeUnits) FROM VL_TableVersions WHERE TableName = 'VL_Parts_Names'; UPDATE VL_TableVersions SET Version = (SELECT ToVersion FROM VL_TableChangeLog WHERE Step = last_insert_rowid()) WHERE TableName = 'VL_Parts_Names'; DELETE FROM VL_TableChangeLog WHERE Step <= last_insert_rowid() - 192; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_Parts_Names_RowChanged AFTER UPDATE OF PartID, Name, PartNumber, Unit, WholeUnits ON VL_Parts WHEN old.PartID IS NOT new.PartID OR old.Name IS NOT new.Name OR old.PartNumber IS NOT new.PartNumber OR old.Unit IS NOT new.Unit OR old.WholeUnits IS NOT new.WholeUnits BEGIN INSERT INTO VL_TableChangeLog (TableName, FromVersion, ToVersion, RowKey, OldRow) SELECT 'VL_Parts_Names', Version, random(), new.PartID, json_array(old.PartID, old.Name, old.PartNumber, old.Unit, old.WholeUnits) FROM VL_TableVersions WHERE TableName = 'VL_Parts_Names'; UPDATE VL_TableVersions SET Version = (SELECT ToVersion FROM VL_TableChangeLog WHERE Step = last_insert_rowid()) WHERE TableName = 'VL_Parts_Names'; DELETE FROM VL_TableChangeLog WHERE Step <= last_insert_rowid() - 192; END
--
INSERT OR IGNORE INTO VL_TableVersions (TableName, Version) VALUES ('VL_PartInventory_Stock', random())
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_PartInventory_Stock_INSERT
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_PartInventory_Stock_DELETE
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_PartInventory_Stock_UPDATE
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_PartInventory_Stock_Added
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_PartInventory_Stock_Removed
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_PartInventory_Stock_Changed
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_PartInventory_Stock_RowAdded AFTER INSERT ON VL_PartInventory BEGIN INSERT INTO VL_TableChangeLog (TableName, FromVersion, ToVersion, RowKey, OldRow) SELECT 'VL_PartInventory_Stock', Version, random(), new.InventoryID, NULL FROM VL_TableVersions WHERE TableName = 'VL_PartInventory_Stock'; UPDATE VL_TableVersions SET Version = (SELECT ToVersion FROM VL_TableChangeLog WHERE Step = last_insert_rowid()) WHERE TableName = 'VL_PartInventory_Stock'; DELETE FROM VL_TableChangeLog WHERE Step <= last_insert_rowid() - 192; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_PartInventory_Stock_RowRemoved AFTER DELETE ON VL_PartInventory BEGIN INSERT INTO VL_TableChangeLog (TableName, FromVersion, ToVersion, RowKey, OldRow) SELECT 'VL_PartInventory_Stock', Version, random(), old.InventoryID, json_array(old.InventoryID, old.PartID, old.Quantity, old.Reserved) FROM VL_TableVersions WHERE TableName = 'VL_PartInventory_Stock'; UPDATE VL_TableVersions SET Version = (SELECT ToVersion FROM VL_TableChangeLog WHERE Step = last_insert_rowid()) WHERE TableName = 'VL_PartInventory_Stock'; DELETE FROM VL_TableChangeLog WHERE Step <= last_insert_rowid() - 192; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_PartInventory_Stock_RowChanged AFTER UPDATE OF InventoryID, PartID, Quantity, Reserved ON VL_PartInventory WHEN old.InventoryID IS NOT new.InventoryID OR old.PartID IS NOT new.PartID OR old.Quantity IS NOT new.Quantity OR old.Reserved IS NOT new.Reserved BEGIN INSERT INTO VL_TableChangeLog (TableName, FromVersion, ToVersion, RowKey, OldRow) SELECT 'VL_PartInventory_Stock', Version, random(), new.InventoryID, json_array(old.InventoryID, old.PartID, old.Quantity, old.Reserved) FROM VL_TableVersions WHERE TableName = 'VL_PartInventory_Stock'; UPDATE VL_TableVersions SET Version = (SELECT ToVersion FROM VL_TableChangeLog WHERE Step = last_insert_rowid()) WHERE TableName = 'VL_PartInventory_Stock'; DELETE FROM VL_TableChangeLog WHERE Step <= last_insert_rowid() - 192; END
--
INSERT OR IGNORE INTO VL_TableVersions (TableName, Version) VALUES ('VL_PartInventory_Texts', random())
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_PartInventory_Texts_INSERT
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_PartInventory_Texts_DELETE
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_PartInventory_Texts_UPDATE
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_PartInventory_Texts_Added
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_PartInventory_Texts_Removed
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_PartInventory_Texts_Changed
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_PartInventory_Texts_RowAdded AFTER INSERT ON VL_PartInventory BEGIN INSERT INTO VL_TableChangeLog (TableName, FromVersion, ToVersion, RowKey, OldRow) SELECT 'VL_PartInventory_Texts', Version, random(), new.InventoryID, NULL FROM VL_TableVersions WHERE TableName = 'VL_PartInventory_Texts'; UPDATE VL_TableVersions SET Version = (SELECT ToVersion FROM VL_TableChangeLog WHERE Step = last_insert_rowid()) WHERE TableName = 'VL_PartInventory_Texts'; DELETE FROM VL_TableChangeLog WHERE Step <= last_insert_rowid() - 192; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_PartInventory_Texts_RowRemoved AFTER DELETE ON VL_PartInventory BEGIN INSERT INTO VL_TableChangeLog (TableName, FromVersion, ToVersion, RowKey, OldRow) SELECT 'VL_PartInventory_Texts', Version, random(), old.InventoryID, json_array(old.InventoryID, old.PartID, old.Location1, old.Location2, old.Location3, old.Location4, old.Notes, old.DateAdded) FROM VL_TableVersions WHERE TableName = 'VL_PartInventory_Texts'; UPDATE VL_TableVersions SET Version = (SELECT ToVersion FROM VL_TableChangeLog WHERE Step = last_insert_rowid()) WHERE TableName = 'VL_PartInventory_Texts'; DELETE FROM VL_TableChangeLog WHERE Step <= last_insert_rowid() - 192; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_PartInventory_Texts_RowChanged AFTER UPDATE OF InventoryID, PartID, Location1, Location2, Location3, Location4, Notes, DateAdded ON VL_PartInventory WHEN old.InventoryID IS NOT new.InventoryID OR old.PartID IS NOT new.PartID OR old.Location1 IS NOT new.Location1 OR old.Location2 IS NOT new.Location2 OR old.Location3 IS NOT new.Location3 OR old.Location4 IS NOT new.Location4 OR old.Notes IS NOT new.Notes OR old.DateAdded IS NOT new.DateAdded BEGIN INSERT INTO VL_TableChangeLog (TableName, FromVersion, ToVersion, RowKey, OldRow) SELECT 'VL_PartInventory_Texts', Version, random(), new.InventoryID, json_array(old.InventoryID, old.PartID, old.Location1, old.Location2, old.Location3, old.Location4, old.Notes, old.DateAdded) FROM VL_TableVersions WHERE TableName = 'VL_PartInventory_Texts'; UPDATE VL_TableVersions SET Version = (SELECT ToVersion FROM VL_TableChangeLog WHERE Step = last_insert_rowid()) WHERE TableName = 'VL_PartInventory_Texts'; DELETE FROM VL_TableChangeLog WHERE Step <= last_insert_rowid() - 192; END
--
INSERT OR IGNORE INTO VL_TableVersions (TableName, Version) VALUES ('VL_Parts_Texts', random())
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_Parts_Texts_INSERT
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_Parts_Texts_DELETE
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_Parts_Texts_UPDATE
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_Parts_Texts_Added
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_Parts_Texts_Removed
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_Parts_Texts_Changed
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_Parts_Texts_RowAdded AFTER INSERT ON VL_Parts BEGIN INSERT INTO VL_TableChangeLog (TableName, FromVersion, ToVersion, RowKey, OldRow) SELECT 'VL_Parts_Texts', Version, random(), new.PartID, NULL FROM VL_TableVersions WHERE TableName = 'VL_Parts_Texts'; UPDATE VL_TableVersions SET Version = (SELECT ToVersion FROM VL_TableChangeLog WHERE Step = last_insert_rowid()) WHERE TableName = 'VL_Parts_Texts'; DELETE FROM VL_TableChangeLog WHERE Step <= last_insert_rowid() - 192; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_Parts_Texts_RowRemoved AFTER DELETE ON VL_Parts BEGIN INSERT INTO VL_TableChangeLog (TableName, FromVersion, ToVersion, RowKey, OldRow) SELECT 'VL_Parts_Texts', Version, random(), old.PartID, json_array(old.PartID, old.Name, old.Description, old.PartNumber) FROM VL_TableVersions WHERE TableName = 'VL_Parts_Texts'; UPDATE VL_TableVersions SET Version = (SELECT ToVersion FROM VL_TableChangeLog WHERE Step = last_insert_rowid()) WHERE TableName = 'VL_Parts_Texts'; DELETE FROM VL_TableChangeLog WHERE Step <= last_insert_rowid() - 192; END
--
CREATE TRIGGER IF NOT EXISTS VL_TableVersions_VL_Parts_Texts_RowChanged AFTER UPDATE OF PartID, Name, Description, PartNumber ON VL_Parts WHEN old.PartID IS NOT new.PartID OR old.Name IS NOT new.Name OR old.Description IS NOT new.Description OR old.PartNumber IS NOT new.PartNumber BEGIN INSERT INTO VL_TableChangeLog (TableName, FromVersion, ToVersion, RowKey, OldRow) SELECT 'VL_Parts_Texts', Version, random(), new.PartID, json_array(old.PartID, old.Name, old.Description, old.PartNumber) FROM VL_TableVersions WHERE TableName = 'VL_Parts_Texts'; UPDATE VL_TableVersions SET Version = (SELECT ToVersion FROM VL_TableChangeLog WHERE Step = last_insert_rowid()) WHERE TableName = 'VL_Parts_Texts'; DELETE FROM VL_TableChangeLog WHERE Step <= last_insert_rowid() - 192; END
--
DROP TABLE IF EXISTS VL_TableChanges
--
