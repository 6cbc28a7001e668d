CREATE TABLE [VL_Vellart_Schema_Version]  ( [TableName] TEXT NOT NULL , [Version] INTEGER NOT NULL , [Description] TEXT NOT NULL , [DateApplied] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_Vellart_Schema_Version] 
(
[TableName] TEXT NOT NULL ,
[Version] INTEGER NOT NULL ,
[Description] TEXT NOT NULL ,
[DateApplied] TEXT NOT NULL 
);

--
CREATE UNIQUE INDEX [VL_Vellart_Schema_Version_Key] ON [VL_Vellart_Schema_Version] ([TableName], [Version])
--
ALTER TABLE [VL_Vellart_Schema_Version] ADD COLUMN [TableName] TEXT NOT NULL 
--
ALTER TABLE [VL_Vellart_Schema_Version] ADD COLUMN [Version] INTEGER NOT NULL 
--
ALTER TABLE [VL_Vellart_Schema_Version] ADD COLUMN [Description] TEXT NOT NULL 
--
ALTER TABLE [VL_Vellart_Schema_Version] ADD COLUMN [DateApplied] TEXT NOT NULL 
--
CREATE TABLE [VL_Users]  ( [UserName] TEXT PRIMARY KEY NOT NULL , [DisplayName] TEXT NOT NULL , [PasswordHash] TEXT NOT NULL , [Disabled] INTEGER NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_Users] 
(
[UserName] TEXT PRIMARY KEY NOT NULL ,
[DisplayName] TEXT NOT NULL ,
[PasswordHash] TEXT NOT NULL ,
[Disabled] INTEGER NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_Users] ADD COLUMN [UserName] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_Users] ADD COLUMN [DisplayName] TEXT NOT NULL 
--
ALTER TABLE [VL_Users] ADD COLUMN [PasswordHash] TEXT NOT NULL 
--
ALTER TABLE [VL_Users] ADD COLUMN [Disabled] INTEGER NOT NULL 
--
ALTER TABLE [VL_Users] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_UserGroups]  ( [GroupName] TEXT PRIMARY KEY NOT NULL , [Description] TEXT NOT NULL , [IsAdmin] INTEGER NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_UserGroups] 
(
[GroupName] TEXT PRIMARY KEY NOT NULL ,
[Description] TEXT NOT NULL ,
[IsAdmin] INTEGER NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_UserGroups] ADD COLUMN [GroupName] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_UserGroups] ADD COLUMN [Description] TEXT NOT NULL 
--
ALTER TABLE [VL_UserGroups] ADD COLUMN [IsAdmin] INTEGER NOT NULL 
--
ALTER TABLE [VL_UserGroups] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_UsersToGroups]  ( [UserName] TEXT NOT NULL , [GroupName] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_UsersToGroups] 
(
[UserName] TEXT NOT NULL ,
[GroupName] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--
CREATE UNIQUE INDEX [VL_UsersToGroups_Key] ON [VL_UsersToGroups] ([UserName], [GroupName])
--
ALTER TABLE [VL_UsersToGroups] ADD COLUMN [UserName] TEXT NOT NULL 
--
ALTER TABLE [VL_UsersToGroups] ADD COLUMN [GroupName] TEXT NOT NULL 
--
ALTER TABLE [VL_UsersToGroups] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_UserGroupPermissions]  ( [GroupName] TEXT NOT NULL , [TableName] TEXT NOT NULL , [CanRead] INTEGER NOT NULL , [CanAdd] INTEGER NOT NULL , [CanChange] INTEGER NOT NULL , [CanDelete] INTEGER NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_UserGroupPermissions] 
(
[GroupName] TEXT NOT NULL ,
[TableName] TEXT NOT NULL ,
[CanRead] INTEGER NOT NULL ,
[CanAdd] INTEGER NOT NULL ,
[CanChange] INTEGER NOT NULL ,
[CanDelete] INTEGER NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--
CREATE UNIQUE INDEX [VL_UserGroupPermissions_Key] ON [VL_UserGroupPermissions] ([GroupName], [TableName])
--
ALTER TABLE [VL_UserGroupPermissions] ADD COLUMN [GroupName] TEXT NOT NULL 
--
ALTER TABLE [VL_UserGroupPermissions] ADD COLUMN [TableName] TEXT NOT NULL 
--
ALTER TABLE [VL_UserGroupPermissions] ADD COLUMN [CanRead] INTEGER NOT NULL 
--
ALTER TABLE [VL_UserGroupPermissions] ADD COLUMN [CanAdd] INTEGER NOT NULL 
--
ALTER TABLE [VL_UserGroupPermissions] ADD COLUMN [CanChange] INTEGER NOT NULL 
--
ALTER TABLE [VL_UserGroupPermissions] ADD COLUMN [CanDelete] INTEGER NOT NULL 
--
ALTER TABLE [VL_UserGroupPermissions] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_Settings]  ( [Name] TEXT PRIMARY KEY NOT NULL , [Value] TEXT NOT NULL , [DateChanged] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_Settings] 
(
[Name] TEXT PRIMARY KEY NOT NULL ,
[Value] TEXT NOT NULL ,
[DateChanged] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_Settings] ADD COLUMN [Name] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_Settings] ADD COLUMN [Value] TEXT NOT NULL 
--
ALTER TABLE [VL_Settings] ADD COLUMN [DateChanged] TEXT NOT NULL 
--
CREATE TABLE [VL_AuditLog]  ( [ID] TEXT PRIMARY KEY NOT NULL , [UserName] TEXT NOT NULL , [Address] TEXT NOT NULL , [Action] TEXT NOT NULL , [Subject] TEXT NOT NULL , [Details] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_AuditLog] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[UserName] TEXT NOT NULL ,
[Address] TEXT NOT NULL ,
[Action] TEXT NOT NULL ,
[Subject] TEXT NOT NULL ,
[Details] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_AuditLog] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_AuditLog] ADD COLUMN [UserName] TEXT NOT NULL 
--
ALTER TABLE [VL_AuditLog] ADD COLUMN [Address] TEXT NOT NULL 
--
ALTER TABLE [VL_AuditLog] ADD COLUMN [Action] TEXT NOT NULL 
--
ALTER TABLE [VL_AuditLog] ADD COLUMN [Subject] TEXT NOT NULL 
--
ALTER TABLE [VL_AuditLog] ADD COLUMN [Details] TEXT NOT NULL 
--
ALTER TABLE [VL_AuditLog] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_Parts]  ( [PartID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [PartNumber] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [CategoryID] TEXT NULL , [Unit] TEXT NULL , [WholeUnits] INTEGER NULL , [ManufacturerID] TEXT NULL , [AverageCost] TEXT NULL , [SplitLots] INTEGER NULL , [ReorderLevel] TEXT NULL , [SupplierID] TEXT NULL , [PackQuantity] TEXT NULL , [PackPrice] TEXT NULL  ); 
--
CREATE TABLE [VL_Parts] 
(
[PartID] TEXT PRIMARY KEY NOT NULL ,
[Name] TEXT NOT NULL ,
[Description] TEXT NOT NULL ,
[PartNumber] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL ,
[CategoryID] TEXT NULL ,
[Unit] TEXT NULL ,
[WholeUnits] INTEGER NULL ,
[ManufacturerID] TEXT NULL ,
[AverageCost] TEXT NULL ,
[SplitLots] INTEGER NULL ,
[ReorderLevel] TEXT NULL ,
[SupplierID] TEXT NULL ,
[PackQuantity] TEXT NULL ,
[PackPrice] TEXT NULL 
);

--

--
ALTER TABLE [VL_Parts] ADD COLUMN [PartID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_Parts] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_Parts] ADD COLUMN [Description] TEXT NOT NULL 
--
ALTER TABLE [VL_Parts] ADD COLUMN [PartNumber] TEXT NOT NULL 
--
ALTER TABLE [VL_Parts] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
ALTER TABLE [VL_Parts] ADD COLUMN [CategoryID] TEXT NULL 
--
ALTER TABLE [VL_Parts] ADD COLUMN [Unit] TEXT NULL 
--
ALTER TABLE [VL_Parts] ADD COLUMN [WholeUnits] INTEGER NULL 
--
ALTER TABLE [VL_Parts] ADD COLUMN [ManufacturerID] TEXT NULL 
--
ALTER TABLE [VL_Parts] ADD COLUMN [AverageCost] TEXT NULL 
--
ALTER TABLE [VL_Parts] ADD COLUMN [SplitLots] INTEGER NULL 
--
ALTER TABLE [VL_Parts] ADD COLUMN [ReorderLevel] TEXT NULL 
--
ALTER TABLE [VL_Parts] ADD COLUMN [SupplierID] TEXT NULL 
--
ALTER TABLE [VL_Parts] ADD COLUMN [PackQuantity] TEXT NULL 
--
ALTER TABLE [VL_Parts] ADD COLUMN [PackPrice] TEXT NULL 
--
CREATE TABLE [VL_Products]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [PartNumber] TEXT NOT NULL , [RetailPrice] TEXT NOT NULL , [VendorPrice] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [StockLevel] TEXT NULL  ); 
--
CREATE TABLE [VL_Products] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[Name] TEXT NOT NULL ,
[Description] TEXT NOT NULL ,
[PartNumber] TEXT NOT NULL ,
[RetailPrice] TEXT NOT NULL ,
[VendorPrice] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL ,
[StockLevel] TEXT NULL 
);

--

--
ALTER TABLE [VL_Products] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_Products] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_Products] ADD COLUMN [Description] TEXT NOT NULL 
--
ALTER TABLE [VL_Products] ADD COLUMN [PartNumber] TEXT NOT NULL 
--
ALTER TABLE [VL_Products] ADD COLUMN [RetailPrice] TEXT NOT NULL 
--
ALTER TABLE [VL_Products] ADD COLUMN [VendorPrice] TEXT NOT NULL 
--
ALTER TABLE [VL_Products] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
ALTER TABLE [VL_Products] ADD COLUMN [StockLevel] TEXT NULL 
--
CREATE TABLE [VL_Categories]  ( [CategoryID] TEXT PRIMARY KEY NOT NULL , [CategoryName] TEXT NOT NULL , [CategoryValue] TEXT NOT NULL , [CategoryDescription] TEXT NOT NULL , [CategoryDateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_Categories] 
(
[CategoryID] TEXT PRIMARY KEY NOT NULL ,
[CategoryName] TEXT NOT NULL ,
[CategoryValue] TEXT NOT NULL ,
[CategoryDescription] TEXT NOT NULL ,
[CategoryDateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_Categories] ADD COLUMN [CategoryID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_Categories] ADD COLUMN [CategoryName] TEXT NOT NULL 
--
ALTER TABLE [VL_Categories] ADD COLUMN [CategoryValue] TEXT NOT NULL 
--
ALTER TABLE [VL_Categories] ADD COLUMN [CategoryDescription] TEXT NOT NULL 
--
ALTER TABLE [VL_Categories] ADD COLUMN [CategoryDateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_Manufacturers]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [URL] TEXT NULL  ); 
--
CREATE TABLE [VL_Manufacturers] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[Name] TEXT NOT NULL ,
[Description] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL ,
[URL] TEXT NULL 
);

--

--
ALTER TABLE [VL_Manufacturers] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_Manufacturers] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_Manufacturers] ADD COLUMN [Description] TEXT NOT NULL 
--
ALTER TABLE [VL_Manufacturers] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
ALTER TABLE [VL_Manufacturers] ADD COLUMN [URL] TEXT NULL 
--
CREATE TABLE [VL_ManufacturerPartNumbers]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_ManufacturerPartNumbers] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[Name] TEXT NOT NULL ,
[Description] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_ManufacturerPartNumbers] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_ManufacturerPartNumbers] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_ManufacturerPartNumbers] ADD COLUMN [Description] TEXT NOT NULL 
--
ALTER TABLE [VL_ManufacturerPartNumbers] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_Customers]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [Phone] TEXT NOT NULL , [Email] TEXT NOT NULL , [URL] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_Customers] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[Name] TEXT NOT NULL ,
[Description] TEXT NOT NULL ,
[Phone] TEXT NOT NULL ,
[Email] TEXT NOT NULL ,
[URL] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_Customers] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_Customers] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_Customers] ADD COLUMN [Description] TEXT NOT NULL 
--
ALTER TABLE [VL_Customers] ADD COLUMN [Phone] TEXT NOT NULL 
--
ALTER TABLE [VL_Customers] ADD COLUMN [Email] TEXT NOT NULL 
--
ALTER TABLE [VL_Customers] ADD COLUMN [URL] TEXT NOT NULL 
--
ALTER TABLE [VL_Customers] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_Suppliers]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [Phone] TEXT NOT NULL , [Email] TEXT NOT NULL , [URL] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_Suppliers] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[Name] TEXT NOT NULL ,
[Description] TEXT NOT NULL ,
[Phone] TEXT NOT NULL ,
[Email] TEXT NOT NULL ,
[URL] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_Suppliers] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_Suppliers] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_Suppliers] ADD COLUMN [Description] TEXT NOT NULL 
--
ALTER TABLE [VL_Suppliers] ADD COLUMN [Phone] TEXT NOT NULL 
--
ALTER TABLE [VL_Suppliers] ADD COLUMN [Email] TEXT NOT NULL 
--
ALTER TABLE [VL_Suppliers] ADD COLUMN [URL] TEXT NOT NULL 
--
ALTER TABLE [VL_Suppliers] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_Attributes]  ( [ID] TEXT PRIMARY KEY NOT NULL , [OwnerTable] TEXT NULL , [OwnerID] TEXT NULL , [CategoryID] TEXT NULL , [Name] TEXT NOT NULL , [Value] TEXT NOT NULL , [Description] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_Attributes] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[OwnerTable] TEXT NULL ,
[OwnerID] TEXT NULL ,
[CategoryID] TEXT NULL ,
[Name] TEXT NOT NULL ,
[Value] TEXT NOT NULL ,
[Description] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_Attributes] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_Attributes] ADD COLUMN [OwnerTable] TEXT NULL 
--
ALTER TABLE [VL_Attributes] ADD COLUMN [OwnerID] TEXT NULL 
--
ALTER TABLE [VL_Attributes] ADD COLUMN [CategoryID] TEXT NULL 
--
ALTER TABLE [VL_Attributes] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_Attributes] ADD COLUMN [Value] TEXT NOT NULL 
--
ALTER TABLE [VL_Attributes] ADD COLUMN [Description] TEXT NOT NULL 
--
ALTER TABLE [VL_Attributes] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_PartAttributes]  ( [ID] TEXT PRIMARY KEY NOT NULL , [PartID] TEXT NOT NULL , [GroupID] TEXT NOT NULL , [Name] TEXT NOT NULL , [Value] TEXT NOT NULL , [Description] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_PartAttributes] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[PartID] TEXT NOT NULL ,
[GroupID] TEXT NOT NULL ,
[Name] TEXT NOT NULL ,
[Value] TEXT NOT NULL ,
[Description] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_PartAttributes] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_PartAttributes] ADD COLUMN [PartID] TEXT NOT NULL 
--
ALTER TABLE [VL_PartAttributes] ADD COLUMN [GroupID] TEXT NOT NULL 
--
ALTER TABLE [VL_PartAttributes] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_PartAttributes] ADD COLUMN [Value] TEXT NOT NULL 
--
ALTER TABLE [VL_PartAttributes] ADD COLUMN [Description] TEXT NOT NULL 
--
ALTER TABLE [VL_PartAttributes] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_ProductAttributes]  ( [ID] TEXT PRIMARY KEY NOT NULL , [ProductID] TEXT NOT NULL , [GroupID] TEXT NOT NULL , [Name] TEXT NOT NULL , [Value] TEXT NOT NULL , [Description] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_ProductAttributes] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[ProductID] TEXT NOT NULL ,
[GroupID] TEXT NOT NULL ,
[Name] TEXT NOT NULL ,
[Value] TEXT NOT NULL ,
[Description] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_ProductAttributes] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_ProductAttributes] ADD COLUMN [ProductID] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductAttributes] ADD COLUMN [GroupID] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductAttributes] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductAttributes] ADD COLUMN [Value] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductAttributes] ADD COLUMN [Description] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductAttributes] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_PartAttributeGroups]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_PartAttributeGroups] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[Name] TEXT NOT NULL ,
[Description] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_PartAttributeGroups] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_PartAttributeGroups] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_PartAttributeGroups] ADD COLUMN [Description] TEXT NOT NULL 
--
ALTER TABLE [VL_PartAttributeGroups] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_ProductAttributeGroups]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_ProductAttributeGroups] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[Name] TEXT NOT NULL ,
[Description] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_ProductAttributeGroups] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_ProductAttributeGroups] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductAttributeGroups] ADD COLUMN [Description] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductAttributeGroups] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_Addresses]  ( [ID] TEXT PRIMARY KEY NOT NULL , [OwnerTable] TEXT NOT NULL , [OwnerID] TEXT NOT NULL , [Label] TEXT NOT NULL , [Line1] TEXT NOT NULL , [Line2] TEXT NOT NULL , [City] TEXT NOT NULL , [Region] TEXT NOT NULL , [PostalCode] TEXT NOT NULL , [Country] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [FacilityName] TEXT NULL  ); 
--
CREATE TABLE [VL_Addresses] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[OwnerTable] TEXT NOT NULL ,
[OwnerID] TEXT NOT NULL ,
[Label] TEXT NOT NULL ,
[Line1] TEXT NOT NULL ,
[Line2] TEXT NOT NULL ,
[City] TEXT NOT NULL ,
[Region] TEXT NOT NULL ,
[PostalCode] TEXT NOT NULL ,
[Country] TEXT NOT NULL ,
[Notes] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL ,
[FacilityName] TEXT NULL 
);

--

--
ALTER TABLE [VL_Addresses] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_Addresses] ADD COLUMN [OwnerTable] TEXT NOT NULL 
--
ALTER TABLE [VL_Addresses] ADD COLUMN [OwnerID] TEXT NOT NULL 
--
ALTER TABLE [VL_Addresses] ADD COLUMN [Label] TEXT NOT NULL 
--
ALTER TABLE [VL_Addresses] ADD COLUMN [Line1] TEXT NOT NULL 
--
ALTER TABLE [VL_Addresses] ADD COLUMN [Line2] TEXT NOT NULL 
--
ALTER TABLE [VL_Addresses] ADD COLUMN [City] TEXT NOT NULL 
--
ALTER TABLE [VL_Addresses] ADD COLUMN [Region] TEXT NOT NULL 
--
ALTER TABLE [VL_Addresses] ADD COLUMN [PostalCode] TEXT NOT NULL 
--
ALTER TABLE [VL_Addresses] ADD COLUMN [Country] TEXT NOT NULL 
--
ALTER TABLE [VL_Addresses] ADD COLUMN [Notes] TEXT NOT NULL 
--
ALTER TABLE [VL_Addresses] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
ALTER TABLE [VL_Addresses] ADD COLUMN [FacilityName] TEXT NULL 
--
CREATE TABLE [VL_Contacts]  ( [ID] TEXT PRIMARY KEY NOT NULL , [OwnerTable] TEXT NOT NULL , [OwnerID] TEXT NOT NULL , [Name] TEXT NOT NULL , [Title] TEXT NOT NULL , [Email] TEXT NOT NULL , [Phone] TEXT NOT NULL , [Mobile] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [Role] TEXT NULL  ); 
--
CREATE TABLE [VL_Contacts] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[OwnerTable] TEXT NOT NULL ,
[OwnerID] TEXT NOT NULL ,
[Name] TEXT NOT NULL ,
[Title] TEXT NOT NULL ,
[Email] TEXT NOT NULL ,
[Phone] TEXT NOT NULL ,
[Mobile] TEXT NOT NULL ,
[Notes] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL ,
[Role] TEXT NULL 
);

--

--
ALTER TABLE [VL_Contacts] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_Contacts] ADD COLUMN [OwnerTable] TEXT NOT NULL 
--
ALTER TABLE [VL_Contacts] ADD COLUMN [OwnerID] TEXT NOT NULL 
--
ALTER TABLE [VL_Contacts] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_Contacts] ADD COLUMN [Title] TEXT NOT NULL 
--
ALTER TABLE [VL_Contacts] ADD COLUMN [Email] TEXT NOT NULL 
--
ALTER TABLE [VL_Contacts] ADD COLUMN [Phone] TEXT NOT NULL 
--
ALTER TABLE [VL_Contacts] ADD COLUMN [Mobile] TEXT NOT NULL 
--
ALTER TABLE [VL_Contacts] ADD COLUMN [Notes] TEXT NOT NULL 
--
ALTER TABLE [VL_Contacts] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
ALTER TABLE [VL_Contacts] ADD COLUMN [Role] TEXT NULL 
--
CREATE TABLE [VL_Images]  ( [ImageID] TEXT PRIMARY KEY NOT NULL , [OwnerTable] TEXT NOT NULL , [OwnerID] TEXT NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [MimeType] TEXT NOT NULL , [Width] INTEGER NOT NULL , [Height] INTEGER NOT NULL , [ByteCount] INTEGER NOT NULL , [Thumbnail] BLOB NOT NULL , [Data] BLOB NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_Images] 
(
[ImageID] TEXT PRIMARY KEY NOT NULL ,
[OwnerTable] TEXT NOT NULL ,
[OwnerID] TEXT NOT NULL ,
[Name] TEXT NOT NULL ,
[Description] TEXT NOT NULL ,
[MimeType] TEXT NOT NULL ,
[Width] INTEGER NOT NULL ,
[Height] INTEGER NOT NULL ,
[ByteCount] INTEGER NOT NULL ,
[Thumbnail] BLOB NOT NULL ,
[Data] BLOB NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_Images] ADD COLUMN [ImageID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_Images] ADD COLUMN [OwnerTable] TEXT NOT NULL 
--
ALTER TABLE [VL_Images] ADD COLUMN [OwnerID] TEXT NOT NULL 
--
ALTER TABLE [VL_Images] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_Images] ADD COLUMN [Description] TEXT NOT NULL 
--
ALTER TABLE [VL_Images] ADD COLUMN [MimeType] TEXT NOT NULL 
--
ALTER TABLE [VL_Images] ADD COLUMN [Width] INTEGER NOT NULL 
--
ALTER TABLE [VL_Images] ADD COLUMN [Height] INTEGER NOT NULL 
--
ALTER TABLE [VL_Images] ADD COLUMN [ByteCount] INTEGER NOT NULL 
--
ALTER TABLE [VL_Images] ADD COLUMN [Thumbnail] BLOB NOT NULL 
--
ALTER TABLE [VL_Images] ADD COLUMN [Data] BLOB NOT NULL 
--
ALTER TABLE [VL_Images] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_Files]  ( [FileID] TEXT PRIMARY KEY NOT NULL , [OwnerTable] TEXT NOT NULL , [OwnerID] TEXT NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [MimeType] TEXT NOT NULL , [ByteCount] INTEGER NOT NULL , [UserName] TEXT NOT NULL , [Data] BLOB NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_Files] 
(
[FileID] TEXT PRIMARY KEY NOT NULL ,
[OwnerTable] TEXT NOT NULL ,
[OwnerID] TEXT NOT NULL ,
[Name] TEXT NOT NULL ,
[Description] TEXT NOT NULL ,
[MimeType] TEXT NOT NULL ,
[ByteCount] INTEGER NOT NULL ,
[UserName] TEXT NOT NULL ,
[Data] BLOB NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_Files] ADD COLUMN [FileID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_Files] ADD COLUMN [OwnerTable] TEXT NOT NULL 
--
ALTER TABLE [VL_Files] ADD COLUMN [OwnerID] TEXT NOT NULL 
--
ALTER TABLE [VL_Files] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_Files] ADD COLUMN [Description] TEXT NOT NULL 
--
ALTER TABLE [VL_Files] ADD COLUMN [MimeType] TEXT NOT NULL 
--
ALTER TABLE [VL_Files] ADD COLUMN [ByteCount] INTEGER NOT NULL 
--
ALTER TABLE [VL_Files] ADD COLUMN [UserName] TEXT NOT NULL 
--
ALTER TABLE [VL_Files] ADD COLUMN [Data] BLOB NOT NULL 
--
ALTER TABLE [VL_Files] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_ProductParts]  ( [ID] TEXT PRIMARY KEY NOT NULL , [ProductID] TEXT NOT NULL , [PartID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_ProductParts] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[ProductID] TEXT NOT NULL ,
[PartID] TEXT NOT NULL ,
[Quantity] TEXT NOT NULL ,
[Notes] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_ProductParts] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_ProductParts] ADD COLUMN [ProductID] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductParts] ADD COLUMN [PartID] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductParts] ADD COLUMN [Quantity] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductParts] ADD COLUMN [Notes] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductParts] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_ProductComponents]  ( [ID] TEXT PRIMARY KEY NOT NULL , [ProductID] TEXT NOT NULL , [ComponentID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [VariantID] TEXT NULL , [Variant] TEXT NULL  ); 
--
CREATE TABLE [VL_ProductComponents] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[ProductID] TEXT NOT NULL ,
[ComponentID] TEXT NOT NULL ,
[Quantity] TEXT NOT NULL ,
[Notes] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL ,
[VariantID] TEXT NULL ,
[Variant] TEXT NULL 
);

--

--
ALTER TABLE [VL_ProductComponents] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_ProductComponents] ADD COLUMN [ProductID] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductComponents] ADD COLUMN [ComponentID] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductComponents] ADD COLUMN [Quantity] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductComponents] ADD COLUMN [Notes] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductComponents] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductComponents] ADD COLUMN [VariantID] TEXT NULL 
--
ALTER TABLE [VL_ProductComponents] ADD COLUMN [Variant] TEXT NULL 
--
CREATE TABLE [VL_ProductSuppliers]  ( [ID] TEXT PRIMARY KEY NOT NULL , [ProductID] TEXT NOT NULL , [SupplierID] TEXT NOT NULL , [SupplierPartNumber] TEXT NOT NULL , [Price] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_ProductSuppliers] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[ProductID] TEXT NOT NULL ,
[SupplierID] TEXT NOT NULL ,
[SupplierPartNumber] TEXT NOT NULL ,
[Price] TEXT NOT NULL ,
[Notes] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_ProductSuppliers] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_ProductSuppliers] ADD COLUMN [ProductID] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductSuppliers] ADD COLUMN [SupplierID] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductSuppliers] ADD COLUMN [SupplierPartNumber] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductSuppliers] ADD COLUMN [Price] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductSuppliers] ADD COLUMN [Notes] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductSuppliers] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_PartSuppliers]  ( [ID] TEXT PRIMARY KEY NOT NULL , [PartID] TEXT NOT NULL , [SupplierID] TEXT NOT NULL , [SupplierPartNumber] TEXT NOT NULL , [PackQuantity] TEXT NOT NULL , [PackPrice] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_PartSuppliers] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[PartID] TEXT NOT NULL ,
[SupplierID] TEXT NOT NULL ,
[SupplierPartNumber] TEXT NOT NULL ,
[PackQuantity] TEXT NOT NULL ,
[PackPrice] TEXT NOT NULL ,
[Notes] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_PartSuppliers] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_PartSuppliers] ADD COLUMN [PartID] TEXT NOT NULL 
--
ALTER TABLE [VL_PartSuppliers] ADD COLUMN [SupplierID] TEXT NOT NULL 
--
ALTER TABLE [VL_PartSuppliers] ADD COLUMN [SupplierPartNumber] TEXT NOT NULL 
--
ALTER TABLE [VL_PartSuppliers] ADD COLUMN [PackQuantity] TEXT NOT NULL 
--
ALTER TABLE [VL_PartSuppliers] ADD COLUMN [PackPrice] TEXT NOT NULL 
--
ALTER TABLE [VL_PartSuppliers] ADD COLUMN [Notes] TEXT NOT NULL 
--
ALTER TABLE [VL_PartSuppliers] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_ProductVariants]  ( [ID] TEXT PRIMARY KEY NOT NULL , [ProductID] TEXT NOT NULL , [Attributes] TEXT NOT NULL , [VariantKey] TEXT NOT NULL , [PartNumber] TEXT NOT NULL , [RetailPrice] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [StockLevel] TEXT NULL  ); 
--
CREATE TABLE [VL_ProductVariants] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[ProductID] TEXT NOT NULL ,
[Attributes] TEXT NOT NULL ,
[VariantKey] TEXT NOT NULL ,
[PartNumber] TEXT NOT NULL ,
[RetailPrice] TEXT NOT NULL ,
[Notes] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL ,
[StockLevel] TEXT NULL 
);

--

--
ALTER TABLE [VL_ProductVariants] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_ProductVariants] ADD COLUMN [ProductID] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductVariants] ADD COLUMN [Attributes] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductVariants] ADD COLUMN [VariantKey] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductVariants] ADD COLUMN [PartNumber] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductVariants] ADD COLUMN [RetailPrice] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductVariants] ADD COLUMN [Notes] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductVariants] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductVariants] ADD COLUMN [StockLevel] TEXT NULL 
--
CREATE TABLE [VL_PartInventory]  ( [InventoryID] TEXT PRIMARY KEY NOT NULL , [PartID] TEXT NOT NULL , [Location1] TEXT NULL , [Location2] TEXT NULL , [Location3] TEXT NULL , [Location4] TEXT NULL , [Quantity] TEXT NOT NULL , [Reserved] TEXT NULL , [UnitCost] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_PartInventory] 
(
[InventoryID] TEXT PRIMARY KEY NOT NULL ,
[PartID] TEXT NOT NULL ,
[Location1] TEXT NULL ,
[Location2] TEXT NULL ,
[Location3] TEXT NULL ,
[Location4] TEXT NULL ,
[Quantity] TEXT NOT NULL ,
[Reserved] TEXT NULL ,
[UnitCost] TEXT NOT NULL ,
[Notes] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_PartInventory] ADD COLUMN [InventoryID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_PartInventory] ADD COLUMN [PartID] TEXT NOT NULL 
--
ALTER TABLE [VL_PartInventory] ADD COLUMN [Location1] TEXT NULL 
--
ALTER TABLE [VL_PartInventory] ADD COLUMN [Location2] TEXT NULL 
--
ALTER TABLE [VL_PartInventory] ADD COLUMN [Location3] TEXT NULL 
--
ALTER TABLE [VL_PartInventory] ADD COLUMN [Location4] TEXT NULL 
--
ALTER TABLE [VL_PartInventory] ADD COLUMN [Quantity] TEXT NOT NULL 
--
ALTER TABLE [VL_PartInventory] ADD COLUMN [Reserved] TEXT NULL 
--
ALTER TABLE [VL_PartInventory] ADD COLUMN [UnitCost] TEXT NOT NULL 
--
ALTER TABLE [VL_PartInventory] ADD COLUMN [Notes] TEXT NOT NULL 
--
ALTER TABLE [VL_PartInventory] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_StockMovements]  ( [ID] TEXT PRIMARY KEY NOT NULL , [PartID] TEXT NOT NULL , [InventoryID] TEXT NOT NULL , [Kind] TEXT NOT NULL , [QuantityChange] TEXT NOT NULL , [QuantityBefore] TEXT NOT NULL , [QuantityAfter] TEXT NOT NULL , [UnitCost] TEXT NOT NULL , [Location] TEXT NOT NULL , [UserName] TEXT NOT NULL , [Note] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_StockMovements] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[PartID] TEXT NOT NULL ,
[InventoryID] TEXT NOT NULL ,
[Kind] TEXT NOT NULL ,
[QuantityChange] TEXT NOT NULL ,
[QuantityBefore] TEXT NOT NULL ,
[QuantityAfter] TEXT NOT NULL ,
[UnitCost] TEXT NOT NULL ,
[Location] TEXT NOT NULL ,
[UserName] TEXT NOT NULL ,
[Note] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_StockMovements] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_StockMovements] ADD COLUMN [PartID] TEXT NOT NULL 
--
ALTER TABLE [VL_StockMovements] ADD COLUMN [InventoryID] TEXT NOT NULL 
--
ALTER TABLE [VL_StockMovements] ADD COLUMN [Kind] TEXT NOT NULL 
--
ALTER TABLE [VL_StockMovements] ADD COLUMN [QuantityChange] TEXT NOT NULL 
--
ALTER TABLE [VL_StockMovements] ADD COLUMN [QuantityBefore] TEXT NOT NULL 
--
ALTER TABLE [VL_StockMovements] ADD COLUMN [QuantityAfter] TEXT NOT NULL 
--
ALTER TABLE [VL_StockMovements] ADD COLUMN [UnitCost] TEXT NOT NULL 
--
ALTER TABLE [VL_StockMovements] ADD COLUMN [Location] TEXT NOT NULL 
--
ALTER TABLE [VL_StockMovements] ADD COLUMN [UserName] TEXT NOT NULL 
--
ALTER TABLE [VL_StockMovements] ADD COLUMN [Note] TEXT NOT NULL 
--
ALTER TABLE [VL_StockMovements] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_StockReservations]  ( [ID] TEXT PRIMARY KEY NOT NULL , [InventoryID] TEXT NOT NULL , [PartID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [OwnerTable] TEXT NOT NULL , [OwnerID] TEXT NOT NULL , [Reason] TEXT NOT NULL , [UserName] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_StockReservations] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[InventoryID] TEXT NOT NULL ,
[PartID] TEXT NOT NULL ,
[Quantity] TEXT NOT NULL ,
[OwnerTable] TEXT NOT NULL ,
[OwnerID] TEXT NOT NULL ,
[Reason] TEXT NOT NULL ,
[UserName] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_StockReservations] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_StockReservations] ADD COLUMN [InventoryID] TEXT NOT NULL 
--
ALTER TABLE [VL_StockReservations] ADD COLUMN [PartID] TEXT NOT NULL 
--
ALTER TABLE [VL_StockReservations] ADD COLUMN [Quantity] TEXT NOT NULL 
--
ALTER TABLE [VL_StockReservations] ADD COLUMN [OwnerTable] TEXT NOT NULL 
--
ALTER TABLE [VL_StockReservations] ADD COLUMN [OwnerID] TEXT NOT NULL 
--
ALTER TABLE [VL_StockReservations] ADD COLUMN [Reason] TEXT NOT NULL 
--
ALTER TABLE [VL_StockReservations] ADD COLUMN [UserName] TEXT NOT NULL 
--
ALTER TABLE [VL_StockReservations] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_ProductInventory]  ( [ID] TEXT PRIMARY KEY NOT NULL , [ProductID] TEXT NOT NULL , [Location1] TEXT NULL , [Location2] TEXT NULL , [Location3] TEXT NULL , [Location4] TEXT NULL , [Quantity] INTEGER NOT NULL , [Reserved] INTEGER NOT NULL , [UnitCost] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [VariantID] TEXT NULL  ); 
--
CREATE TABLE [VL_ProductInventory] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[ProductID] TEXT NOT NULL ,
[Location1] TEXT NULL ,
[Location2] TEXT NULL ,
[Location3] TEXT NULL ,
[Location4] TEXT NULL ,
[Quantity] INTEGER NOT NULL ,
[Reserved] INTEGER NOT NULL ,
[UnitCost] TEXT NOT NULL ,
[Notes] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL ,
[VariantID] TEXT NULL 
);

--

--
ALTER TABLE [VL_ProductInventory] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_ProductInventory] ADD COLUMN [ProductID] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductInventory] ADD COLUMN [Location1] TEXT NULL 
--
ALTER TABLE [VL_ProductInventory] ADD COLUMN [Location2] TEXT NULL 
--
ALTER TABLE [VL_ProductInventory] ADD COLUMN [Location3] TEXT NULL 
--
ALTER TABLE [VL_ProductInventory] ADD COLUMN [Location4] TEXT NULL 
--
ALTER TABLE [VL_ProductInventory] ADD COLUMN [Quantity] INTEGER NOT NULL 
--
ALTER TABLE [VL_ProductInventory] ADD COLUMN [Reserved] INTEGER NOT NULL 
--
ALTER TABLE [VL_ProductInventory] ADD COLUMN [UnitCost] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductInventory] ADD COLUMN [Notes] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductInventory] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductInventory] ADD COLUMN [VariantID] TEXT NULL 
--
CREATE TABLE [VL_ProductStockMovements]  ( [ID] TEXT PRIMARY KEY NOT NULL , [ProductID] TEXT NOT NULL , [InventoryID] TEXT NOT NULL , [Kind] TEXT NOT NULL , [QuantityChange] TEXT NOT NULL , [QuantityBefore] INTEGER NOT NULL , [QuantityAfter] INTEGER NOT NULL , [UnitCost] TEXT NOT NULL , [Location] TEXT NOT NULL , [UserName] TEXT NOT NULL , [Note] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_ProductStockMovements] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[ProductID] TEXT NOT NULL ,
[InventoryID] TEXT NOT NULL ,
[Kind] TEXT NOT NULL ,
[QuantityChange] TEXT NOT NULL ,
[QuantityBefore] INTEGER NOT NULL ,
[QuantityAfter] INTEGER NOT NULL ,
[UnitCost] TEXT NOT NULL ,
[Location] TEXT NOT NULL ,
[UserName] TEXT NOT NULL ,
[Note] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_ProductStockMovements] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_ProductStockMovements] ADD COLUMN [ProductID] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductStockMovements] ADD COLUMN [InventoryID] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductStockMovements] ADD COLUMN [Kind] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductStockMovements] ADD COLUMN [QuantityChange] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductStockMovements] ADD COLUMN [QuantityBefore] INTEGER NOT NULL 
--
ALTER TABLE [VL_ProductStockMovements] ADD COLUMN [QuantityAfter] INTEGER NOT NULL 
--
ALTER TABLE [VL_ProductStockMovements] ADD COLUMN [UnitCost] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductStockMovements] ADD COLUMN [Location] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductStockMovements] ADD COLUMN [UserName] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductStockMovements] ADD COLUMN [Note] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductStockMovements] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_ProductReservations]  ( [ID] TEXT PRIMARY KEY NOT NULL , [InventoryID] TEXT NOT NULL , [ProductID] TEXT NOT NULL , [Quantity] INTEGER NOT NULL , [OwnerTable] TEXT NOT NULL , [OwnerID] TEXT NOT NULL , [Reason] TEXT NOT NULL , [UserName] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_ProductReservations] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[InventoryID] TEXT NOT NULL ,
[ProductID] TEXT NOT NULL ,
[Quantity] INTEGER NOT NULL ,
[OwnerTable] TEXT NOT NULL ,
[OwnerID] TEXT NOT NULL ,
[Reason] TEXT NOT NULL ,
[UserName] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_ProductReservations] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_ProductReservations] ADD COLUMN [InventoryID] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductReservations] ADD COLUMN [ProductID] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductReservations] ADD COLUMN [Quantity] INTEGER NOT NULL 
--
ALTER TABLE [VL_ProductReservations] ADD COLUMN [OwnerTable] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductReservations] ADD COLUMN [OwnerID] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductReservations] ADD COLUMN [Reason] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductReservations] ADD COLUMN [UserName] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductReservations] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_ProductMakes]  ( [ID] TEXT PRIMARY KEY NOT NULL , [ProductID] TEXT NOT NULL , [Pieces] INTEGER NOT NULL , [TakenApart] INTEGER NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_ProductMakes] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[ProductID] TEXT NOT NULL ,
[Pieces] INTEGER NOT NULL ,
[TakenApart] INTEGER NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_ProductMakes] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_ProductMakes] ADD COLUMN [ProductID] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductMakes] ADD COLUMN [Pieces] INTEGER NOT NULL 
--
ALTER TABLE [VL_ProductMakes] ADD COLUMN [TakenApart] INTEGER NOT NULL 
--
ALTER TABLE [VL_ProductMakes] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_ProductMakeParts]  ( [ID] TEXT PRIMARY KEY NOT NULL , [LotID] TEXT NOT NULL , [Position] INTEGER NOT NULL , [PartID] TEXT NOT NULL , [PartLotID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [Returned] TEXT NOT NULL , [UnitCost] TEXT NOT NULL , [Location1] TEXT NULL , [Location2] TEXT NULL , [Location3] TEXT NULL , [Location4] TEXT NULL  ); 
--
CREATE TABLE [VL_ProductMakeParts] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[LotID] TEXT NOT NULL ,
[Position] INTEGER NOT NULL ,
[PartID] TEXT NOT NULL ,
[PartLotID] TEXT NOT NULL ,
[Quantity] TEXT NOT NULL ,
[Returned] TEXT NOT NULL ,
[UnitCost] TEXT NOT NULL ,
[Location1] TEXT NULL ,
[Location2] TEXT NULL ,
[Location3] TEXT NULL ,
[Location4] TEXT NULL 
);

--

--
ALTER TABLE [VL_ProductMakeParts] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_ProductMakeParts] ADD COLUMN [LotID] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductMakeParts] ADD COLUMN [Position] INTEGER NOT NULL 
--
ALTER TABLE [VL_ProductMakeParts] ADD COLUMN [PartID] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductMakeParts] ADD COLUMN [PartLotID] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductMakeParts] ADD COLUMN [Quantity] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductMakeParts] ADD COLUMN [Returned] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductMakeParts] ADD COLUMN [UnitCost] TEXT NOT NULL 
--
ALTER TABLE [VL_ProductMakeParts] ADD COLUMN [Location1] TEXT NULL 
--
ALTER TABLE [VL_ProductMakeParts] ADD COLUMN [Location2] TEXT NULL 
--
ALTER TABLE [VL_ProductMakeParts] ADD COLUMN [Location3] TEXT NULL 
--
ALTER TABLE [VL_ProductMakeParts] ADD COLUMN [Location4] TEXT NULL 
--
CREATE TABLE [VL_AssemblyTemplates]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [PartID] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [ProductID] TEXT NULL , [VariantID] TEXT NULL , [Variant] TEXT NULL  ); 
--
CREATE TABLE [VL_AssemblyTemplates] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[Name] TEXT NOT NULL ,
[Description] TEXT NOT NULL ,
[PartID] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL ,
[ProductID] TEXT NULL ,
[VariantID] TEXT NULL ,
[Variant] TEXT NULL 
);

--

--
ALTER TABLE [VL_AssemblyTemplates] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_AssemblyTemplates] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyTemplates] ADD COLUMN [Description] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyTemplates] ADD COLUMN [PartID] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyTemplates] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyTemplates] ADD COLUMN [ProductID] TEXT NULL 
--
ALTER TABLE [VL_AssemblyTemplates] ADD COLUMN [VariantID] TEXT NULL 
--
ALTER TABLE [VL_AssemblyTemplates] ADD COLUMN [Variant] TEXT NULL 
--
CREATE TABLE [VL_AssemblyTemplateParts]  ( [ID] TEXT PRIMARY KEY NOT NULL , [TemplateID] TEXT NOT NULL , [PartID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_AssemblyTemplateParts] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[TemplateID] TEXT NOT NULL ,
[PartID] TEXT NOT NULL ,
[Quantity] TEXT NOT NULL ,
[Notes] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_AssemblyTemplateParts] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_AssemblyTemplateParts] ADD COLUMN [TemplateID] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyTemplateParts] ADD COLUMN [PartID] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyTemplateParts] ADD COLUMN [Quantity] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyTemplateParts] ADD COLUMN [Notes] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyTemplateParts] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_AssemblyTemplateOutputs]  ( [ID] TEXT PRIMARY KEY NOT NULL , [TemplateID] TEXT NOT NULL , [PartID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [Material] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_AssemblyTemplateOutputs] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[TemplateID] TEXT NOT NULL ,
[PartID] TEXT NOT NULL ,
[Quantity] TEXT NOT NULL ,
[Material] TEXT NOT NULL ,
[Notes] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_AssemblyTemplateOutputs] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_AssemblyTemplateOutputs] ADD COLUMN [TemplateID] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyTemplateOutputs] ADD COLUMN [PartID] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyTemplateOutputs] ADD COLUMN [Quantity] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyTemplateOutputs] ADD COLUMN [Material] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyTemplateOutputs] ADD COLUMN [Notes] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyTemplateOutputs] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_AssemblyTemplateSubstitutes]  ( [ID] TEXT PRIMARY KEY NOT NULL , [TemplateID] TEXT NOT NULL , [PartID] TEXT NOT NULL , [SubstituteID] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_AssemblyTemplateSubstitutes] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[TemplateID] TEXT NOT NULL ,
[PartID] TEXT NOT NULL ,
[SubstituteID] TEXT NOT NULL ,
[Notes] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_AssemblyTemplateSubstitutes] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_AssemblyTemplateSubstitutes] ADD COLUMN [TemplateID] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyTemplateSubstitutes] ADD COLUMN [PartID] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyTemplateSubstitutes] ADD COLUMN [SubstituteID] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyTemplateSubstitutes] ADD COLUMN [Notes] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyTemplateSubstitutes] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_AssemblyOutputs]  ( [ID] TEXT PRIMARY KEY NOT NULL , [AssemblyID] TEXT NOT NULL , [PartID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [Material] TEXT NOT NULL , [LotID] TEXT NOT NULL , [ProductLotID] TEXT NOT NULL , [UnitCost] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_AssemblyOutputs] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[AssemblyID] TEXT NOT NULL ,
[PartID] TEXT NOT NULL ,
[Quantity] TEXT NOT NULL ,
[Material] TEXT NOT NULL ,
[LotID] TEXT NOT NULL ,
[ProductLotID] TEXT NOT NULL ,
[UnitCost] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_AssemblyOutputs] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_AssemblyOutputs] ADD COLUMN [AssemblyID] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyOutputs] ADD COLUMN [PartID] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyOutputs] ADD COLUMN [Quantity] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyOutputs] ADD COLUMN [Material] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyOutputs] ADD COLUMN [LotID] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyOutputs] ADD COLUMN [ProductLotID] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyOutputs] ADD COLUMN [UnitCost] TEXT NOT NULL 
--
CREATE TABLE [VL_Assemblies]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [TemplateID] TEXT NOT NULL , [PartID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [Status] TEXT NOT NULL , [TotalCost] TEXT NOT NULL , [BuiltLotID] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [DateBuilt] TEXT NOT NULL , [JobID] TEXT NULL , [BuiltProductLotID] TEXT NULL  ); 
--
CREATE TABLE [VL_Assemblies] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[Name] TEXT NOT NULL ,
[TemplateID] TEXT NOT NULL ,
[PartID] TEXT NOT NULL ,
[Quantity] TEXT NOT NULL ,
[Status] TEXT NOT NULL ,
[TotalCost] TEXT NOT NULL ,
[BuiltLotID] TEXT NOT NULL ,
[Notes] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL ,
[DateBuilt] TEXT NOT NULL ,
[JobID] TEXT NULL ,
[BuiltProductLotID] TEXT NULL 
);

--

--
ALTER TABLE [VL_Assemblies] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_Assemblies] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_Assemblies] ADD COLUMN [TemplateID] TEXT NOT NULL 
--
ALTER TABLE [VL_Assemblies] ADD COLUMN [PartID] TEXT NOT NULL 
--
ALTER TABLE [VL_Assemblies] ADD COLUMN [Quantity] TEXT NOT NULL 
--
ALTER TABLE [VL_Assemblies] ADD COLUMN [Status] TEXT NOT NULL 
--
ALTER TABLE [VL_Assemblies] ADD COLUMN [TotalCost] TEXT NOT NULL 
--
ALTER TABLE [VL_Assemblies] ADD COLUMN [BuiltLotID] TEXT NOT NULL 
--
ALTER TABLE [VL_Assemblies] ADD COLUMN [Notes] TEXT NOT NULL 
--
ALTER TABLE [VL_Assemblies] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
ALTER TABLE [VL_Assemblies] ADD COLUMN [DateBuilt] TEXT NOT NULL 
--
ALTER TABLE [VL_Assemblies] ADD COLUMN [JobID] TEXT NULL 
--
ALTER TABLE [VL_Assemblies] ADD COLUMN [BuiltProductLotID] TEXT NULL 
--
CREATE TABLE [VL_AssemblyParts]  ( [ID] TEXT PRIMARY KEY NOT NULL , [AssemblyID] TEXT NOT NULL , [PartID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [Cost] TEXT NOT NULL , [SubstitutesFor] TEXT NULL  ); 
--
CREATE TABLE [VL_AssemblyParts] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[AssemblyID] TEXT NOT NULL ,
[PartID] TEXT NOT NULL ,
[Quantity] TEXT NOT NULL ,
[Cost] TEXT NOT NULL ,
[SubstitutesFor] TEXT NULL 
);

--

--
ALTER TABLE [VL_AssemblyParts] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_AssemblyParts] ADD COLUMN [AssemblyID] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyParts] ADD COLUMN [PartID] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyParts] ADD COLUMN [Quantity] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyParts] ADD COLUMN [Cost] TEXT NOT NULL 
--
ALTER TABLE [VL_AssemblyParts] ADD COLUMN [SubstitutesFor] TEXT NULL 
--
CREATE TABLE [VL_Jobs]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_Jobs] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[Name] TEXT NOT NULL ,
[Notes] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_Jobs] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_Jobs] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_Jobs] ADD COLUMN [Notes] TEXT NOT NULL 
--
ALTER TABLE [VL_Jobs] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_JobTemplates]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_JobTemplates] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[Name] TEXT NOT NULL ,
[Notes] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_JobTemplates] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_JobTemplates] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_JobTemplates] ADD COLUMN [Notes] TEXT NOT NULL 
--
ALTER TABLE [VL_JobTemplates] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_JobTemplateLines]  ( [ID] TEXT PRIMARY KEY NOT NULL , [JobTemplateID] TEXT NOT NULL , [TemplateID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [AssemblyCount] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_JobTemplateLines] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[JobTemplateID] TEXT NOT NULL ,
[TemplateID] TEXT NOT NULL ,
[Quantity] TEXT NOT NULL ,
[AssemblyCount] TEXT NOT NULL ,
[Notes] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_JobTemplateLines] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_JobTemplateLines] ADD COLUMN [JobTemplateID] TEXT NOT NULL 
--
ALTER TABLE [VL_JobTemplateLines] ADD COLUMN [TemplateID] TEXT NOT NULL 
--
ALTER TABLE [VL_JobTemplateLines] ADD COLUMN [Quantity] TEXT NOT NULL 
--
ALTER TABLE [VL_JobTemplateLines] ADD COLUMN [AssemblyCount] TEXT NOT NULL 
--
ALTER TABLE [VL_JobTemplateLines] ADD COLUMN [Notes] TEXT NOT NULL 
--
ALTER TABLE [VL_JobTemplateLines] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_Machines]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [ManufacturerID] TEXT NOT NULL , [Model] TEXT NOT NULL , [SerialNumber] TEXT NOT NULL , [Location] TEXT NOT NULL , [GroupID] TEXT NOT NULL , [Status] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [HourlyRate] TEXT NULL  ); 
--
CREATE TABLE [VL_Machines] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[Name] TEXT NOT NULL ,
[Description] TEXT NOT NULL ,
[ManufacturerID] TEXT NOT NULL ,
[Model] TEXT NOT NULL ,
[SerialNumber] TEXT NOT NULL ,
[Location] TEXT NOT NULL ,
[GroupID] TEXT NOT NULL ,
[Status] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL ,
[HourlyRate] TEXT NULL 
);

--

--
ALTER TABLE [VL_Machines] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_Machines] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_Machines] ADD COLUMN [Description] TEXT NOT NULL 
--
ALTER TABLE [VL_Machines] ADD COLUMN [ManufacturerID] TEXT NOT NULL 
--
ALTER TABLE [VL_Machines] ADD COLUMN [Model] TEXT NOT NULL 
--
ALTER TABLE [VL_Machines] ADD COLUMN [SerialNumber] TEXT NOT NULL 
--
ALTER TABLE [VL_Machines] ADD COLUMN [Location] TEXT NOT NULL 
--
ALTER TABLE [VL_Machines] ADD COLUMN [GroupID] TEXT NOT NULL 
--
ALTER TABLE [VL_Machines] ADD COLUMN [Status] TEXT NOT NULL 
--
ALTER TABLE [VL_Machines] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
ALTER TABLE [VL_Machines] ADD COLUMN [HourlyRate] TEXT NULL 
--
CREATE TABLE [VL_MachineGroups]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_MachineGroups] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[Name] TEXT NOT NULL ,
[Description] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_MachineGroups] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_MachineGroups] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_MachineGroups] ADD COLUMN [Description] TEXT NOT NULL 
--
ALTER TABLE [VL_MachineGroups] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_MachineAttributes]  ( [ID] TEXT PRIMARY KEY NOT NULL , [MachineID] TEXT NOT NULL , [Name] TEXT NOT NULL , [Value] TEXT NOT NULL , [Description] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [GroupID] TEXT NULL  ); 
--
CREATE TABLE [VL_MachineAttributes] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[MachineID] TEXT NOT NULL ,
[Name] TEXT NOT NULL ,
[Value] TEXT NOT NULL ,
[Description] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL ,
[GroupID] TEXT NULL 
);

--

--
ALTER TABLE [VL_MachineAttributes] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_MachineAttributes] ADD COLUMN [MachineID] TEXT NOT NULL 
--
ALTER TABLE [VL_MachineAttributes] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_MachineAttributes] ADD COLUMN [Value] TEXT NOT NULL 
--
ALTER TABLE [VL_MachineAttributes] ADD COLUMN [Description] TEXT NOT NULL 
--
ALTER TABLE [VL_MachineAttributes] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
ALTER TABLE [VL_MachineAttributes] ADD COLUMN [GroupID] TEXT NULL 
--
CREATE TABLE [VL_MachineGroupAttributes]  ( [ID] TEXT PRIMARY KEY NOT NULL , [GroupID] TEXT NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_MachineGroupAttributes] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[GroupID] TEXT NOT NULL ,
[Name] TEXT NOT NULL ,
[Description] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_MachineGroupAttributes] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_MachineGroupAttributes] ADD COLUMN [GroupID] TEXT NOT NULL 
--
ALTER TABLE [VL_MachineGroupAttributes] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_MachineGroupAttributes] ADD COLUMN [Description] TEXT NOT NULL 
--
ALTER TABLE [VL_MachineGroupAttributes] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_MachineAttributeGroups]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Description] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_MachineAttributeGroups] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[Name] TEXT NOT NULL ,
[Description] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_MachineAttributeGroups] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_MachineAttributeGroups] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_MachineAttributeGroups] ADD COLUMN [Description] TEXT NOT NULL 
--
ALTER TABLE [VL_MachineAttributeGroups] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_MachineStatusHistory]  ( [ID] TEXT PRIMARY KEY NOT NULL , [MachineID] TEXT NOT NULL , [Status] TEXT NOT NULL , [PreviousStatus] TEXT NOT NULL , [Reason] TEXT NOT NULL , [UserName] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_MachineStatusHistory] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[MachineID] TEXT NOT NULL ,
[Status] TEXT NOT NULL ,
[PreviousStatus] TEXT NOT NULL ,
[Reason] TEXT NOT NULL ,
[UserName] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_MachineStatusHistory] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_MachineStatusHistory] ADD COLUMN [MachineID] TEXT NOT NULL 
--
ALTER TABLE [VL_MachineStatusHistory] ADD COLUMN [Status] TEXT NOT NULL 
--
ALTER TABLE [VL_MachineStatusHistory] ADD COLUMN [PreviousStatus] TEXT NOT NULL 
--
ALTER TABLE [VL_MachineStatusHistory] ADD COLUMN [Reason] TEXT NOT NULL 
--
ALTER TABLE [VL_MachineStatusHistory] ADD COLUMN [UserName] TEXT NOT NULL 
--
ALTER TABLE [VL_MachineStatusHistory] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_JobMachines]  ( [ID] TEXT PRIMARY KEY NOT NULL , [OwnerTable] TEXT NOT NULL , [OwnerID] TEXT NOT NULL , [MachineID] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [SetupHours] TEXT NULL , [RunHours] TEXT NULL , [TeardownHours] TEXT NULL  ); 
--
CREATE TABLE [VL_JobMachines] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[OwnerTable] TEXT NOT NULL ,
[OwnerID] TEXT NOT NULL ,
[MachineID] TEXT NOT NULL ,
[Notes] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL ,
[SetupHours] TEXT NULL ,
[RunHours] TEXT NULL ,
[TeardownHours] TEXT NULL 
);

--

--
ALTER TABLE [VL_JobMachines] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_JobMachines] ADD COLUMN [OwnerTable] TEXT NOT NULL 
--
ALTER TABLE [VL_JobMachines] ADD COLUMN [OwnerID] TEXT NOT NULL 
--
ALTER TABLE [VL_JobMachines] ADD COLUMN [MachineID] TEXT NOT NULL 
--
ALTER TABLE [VL_JobMachines] ADD COLUMN [Notes] TEXT NOT NULL 
--
ALTER TABLE [VL_JobMachines] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
ALTER TABLE [VL_JobMachines] ADD COLUMN [SetupHours] TEXT NULL 
--
ALTER TABLE [VL_JobMachines] ADD COLUMN [RunHours] TEXT NULL 
--
ALTER TABLE [VL_JobMachines] ADD COLUMN [TeardownHours] TEXT NULL 
--
CREATE TABLE [VL_JobWaste]  ( [ID] TEXT PRIMARY KEY NOT NULL , [OwnerTable] TEXT NOT NULL , [OwnerID] TEXT NOT NULL , [WasteTypeID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [PartID] TEXT NULL , [Cost] TEXT NULL , [Taken] TEXT NULL  ); 
--
CREATE TABLE [VL_JobWaste] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[OwnerTable] TEXT NOT NULL ,
[OwnerID] TEXT NOT NULL ,
[WasteTypeID] TEXT NOT NULL ,
[Quantity] TEXT NOT NULL ,
[Notes] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL ,
[PartID] TEXT NULL ,
[Cost] TEXT NULL ,
[Taken] TEXT NULL 
);

--

--
ALTER TABLE [VL_JobWaste] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_JobWaste] ADD COLUMN [OwnerTable] TEXT NOT NULL 
--
ALTER TABLE [VL_JobWaste] ADD COLUMN [OwnerID] TEXT NOT NULL 
--
ALTER TABLE [VL_JobWaste] ADD COLUMN [WasteTypeID] TEXT NOT NULL 
--
ALTER TABLE [VL_JobWaste] ADD COLUMN [Quantity] TEXT NOT NULL 
--
ALTER TABLE [VL_JobWaste] ADD COLUMN [Notes] TEXT NOT NULL 
--
ALTER TABLE [VL_JobWaste] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
ALTER TABLE [VL_JobWaste] ADD COLUMN [PartID] TEXT NULL 
--
ALTER TABLE [VL_JobWaste] ADD COLUMN [Cost] TEXT NULL 
--
ALTER TABLE [VL_JobWaste] ADD COLUMN [Taken] TEXT NULL 
--
CREATE TABLE [VL_WasteTypes]  ( [ID] TEXT PRIMARY KEY NOT NULL , [MachineModel] TEXT NOT NULL , [Name] TEXT NOT NULL , [Unit] TEXT NOT NULL , [Description] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [MachineModels] TEXT NULL  ); 
--
CREATE TABLE [VL_WasteTypes] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[MachineModel] TEXT NOT NULL ,
[Name] TEXT NOT NULL ,
[Unit] TEXT NOT NULL ,
[Description] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL ,
[MachineModels] TEXT NULL 
);

--

--
ALTER TABLE [VL_WasteTypes] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_WasteTypes] ADD COLUMN [MachineModel] TEXT NOT NULL 
--
ALTER TABLE [VL_WasteTypes] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_WasteTypes] ADD COLUMN [Unit] TEXT NOT NULL 
--
ALTER TABLE [VL_WasteTypes] ADD COLUMN [Description] TEXT NOT NULL 
--
ALTER TABLE [VL_WasteTypes] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
ALTER TABLE [VL_WasteTypes] ADD COLUMN [MachineModels] TEXT NULL 
--
CREATE TABLE [VL_JobAttributes]  ( [ID] TEXT PRIMARY KEY NOT NULL , [AssemblyID] TEXT NOT NULL , [Kind] TEXT NOT NULL , [Name] TEXT NOT NULL , [Value] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_JobAttributes] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[AssemblyID] TEXT NOT NULL ,
[Kind] TEXT NOT NULL ,
[Name] TEXT NOT NULL ,
[Value] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_JobAttributes] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_JobAttributes] ADD COLUMN [AssemblyID] TEXT NOT NULL 
--
ALTER TABLE [VL_JobAttributes] ADD COLUMN [Kind] TEXT NOT NULL 
--
ALTER TABLE [VL_JobAttributes] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_JobAttributes] ADD COLUMN [Value] TEXT NOT NULL 
--
ALTER TABLE [VL_JobAttributes] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_MachineRequirements]  ( [ID] TEXT PRIMARY KEY NOT NULL , [OwnerTable] TEXT NOT NULL , [OwnerID] TEXT NOT NULL , [Name] TEXT NOT NULL , [Value] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_MachineRequirements] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[OwnerTable] TEXT NOT NULL ,
[OwnerID] TEXT NOT NULL ,
[Name] TEXT NOT NULL ,
[Value] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_MachineRequirements] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_MachineRequirements] ADD COLUMN [OwnerTable] TEXT NOT NULL 
--
ALTER TABLE [VL_MachineRequirements] ADD COLUMN [OwnerID] TEXT NOT NULL 
--
ALTER TABLE [VL_MachineRequirements] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_MachineRequirements] ADD COLUMN [Value] TEXT NOT NULL 
--
ALTER TABLE [VL_MachineRequirements] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_TemplateMachines]  ( [ID] TEXT PRIMARY KEY NOT NULL , [TemplateID] TEXT NOT NULL , [MachineModel] TEXT NOT NULL , [SetupHours] TEXT NOT NULL , [RunHours] TEXT NOT NULL , [TeardownHours] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_TemplateMachines] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[TemplateID] TEXT NOT NULL ,
[MachineModel] TEXT NOT NULL ,
[SetupHours] TEXT NOT NULL ,
[RunHours] TEXT NOT NULL ,
[TeardownHours] TEXT NOT NULL ,
[Notes] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_TemplateMachines] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_TemplateMachines] ADD COLUMN [TemplateID] TEXT NOT NULL 
--
ALTER TABLE [VL_TemplateMachines] ADD COLUMN [MachineModel] TEXT NOT NULL 
--
ALTER TABLE [VL_TemplateMachines] ADD COLUMN [SetupHours] TEXT NOT NULL 
--
ALTER TABLE [VL_TemplateMachines] ADD COLUMN [RunHours] TEXT NOT NULL 
--
ALTER TABLE [VL_TemplateMachines] ADD COLUMN [TeardownHours] TEXT NOT NULL 
--
ALTER TABLE [VL_TemplateMachines] ADD COLUMN [Notes] TEXT NOT NULL 
--
ALTER TABLE [VL_TemplateMachines] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_TemplateWaste]  ( [ID] TEXT PRIMARY KEY NOT NULL , [TemplateID] TEXT NOT NULL , [WasteTypeID] TEXT NOT NULL , [PartID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_TemplateWaste] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[TemplateID] TEXT NOT NULL ,
[WasteTypeID] TEXT NOT NULL ,
[PartID] TEXT NOT NULL ,
[Quantity] TEXT NOT NULL ,
[Notes] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_TemplateWaste] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_TemplateWaste] ADD COLUMN [TemplateID] TEXT NOT NULL 
--
ALTER TABLE [VL_TemplateWaste] ADD COLUMN [WasteTypeID] TEXT NOT NULL 
--
ALTER TABLE [VL_TemplateWaste] ADD COLUMN [PartID] TEXT NOT NULL 
--
ALTER TABLE [VL_TemplateWaste] ADD COLUMN [Quantity] TEXT NOT NULL 
--
ALTER TABLE [VL_TemplateWaste] ADD COLUMN [Notes] TEXT NOT NULL 
--
ALTER TABLE [VL_TemplateWaste] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_Schedule]  ( [ID] TEXT PRIMARY KEY NOT NULL , [OwnerTable] TEXT NOT NULL , [OwnerID] TEXT NOT NULL , [MachineID] TEXT NOT NULL , [StartsAt] TEXT NOT NULL , [Hours] TEXT NOT NULL , [UserName] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_Schedule] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[OwnerTable] TEXT NOT NULL ,
[OwnerID] TEXT NOT NULL ,
[MachineID] TEXT NOT NULL ,
[StartsAt] TEXT NOT NULL ,
[Hours] TEXT NOT NULL ,
[UserName] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_Schedule] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_Schedule] ADD COLUMN [OwnerTable] TEXT NOT NULL 
--
ALTER TABLE [VL_Schedule] ADD COLUMN [OwnerID] TEXT NOT NULL 
--
ALTER TABLE [VL_Schedule] ADD COLUMN [MachineID] TEXT NOT NULL 
--
ALTER TABLE [VL_Schedule] ADD COLUMN [StartsAt] TEXT NOT NULL 
--
ALTER TABLE [VL_Schedule] ADD COLUMN [Hours] TEXT NOT NULL 
--
ALTER TABLE [VL_Schedule] ADD COLUMN [UserName] TEXT NOT NULL 
--
ALTER TABLE [VL_Schedule] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_CustomerOrders]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [CustomerID] TEXT NOT NULL , [Status] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateShipped] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_CustomerOrders] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[Name] TEXT NOT NULL ,
[CustomerID] TEXT NOT NULL ,
[Status] TEXT NOT NULL ,
[Notes] TEXT NOT NULL ,
[DateShipped] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_CustomerOrders] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_CustomerOrders] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerOrders] ADD COLUMN [CustomerID] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerOrders] ADD COLUMN [Status] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerOrders] ADD COLUMN [Notes] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerOrders] ADD COLUMN [DateShipped] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerOrders] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_CustomerOrderLines]  ( [ID] TEXT PRIMARY KEY NOT NULL , [OrderID] TEXT NOT NULL , [ProductID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [UnitPrice] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [Shipped] TEXT NULL , [VariantID] TEXT NULL , [Variant] TEXT NULL  ); 
--
CREATE TABLE [VL_CustomerOrderLines] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[OrderID] TEXT NOT NULL ,
[ProductID] TEXT NOT NULL ,
[Quantity] TEXT NOT NULL ,
[UnitPrice] TEXT NOT NULL ,
[Notes] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL ,
[Shipped] TEXT NULL ,
[VariantID] TEXT NULL ,
[Variant] TEXT NULL 
);

--

--
ALTER TABLE [VL_CustomerOrderLines] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_CustomerOrderLines] ADD COLUMN [OrderID] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerOrderLines] ADD COLUMN [ProductID] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerOrderLines] ADD COLUMN [Quantity] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerOrderLines] ADD COLUMN [UnitPrice] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerOrderLines] ADD COLUMN [Notes] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerOrderLines] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerOrderLines] ADD COLUMN [Shipped] TEXT NULL 
--
ALTER TABLE [VL_CustomerOrderLines] ADD COLUMN [VariantID] TEXT NULL 
--
ALTER TABLE [VL_CustomerOrderLines] ADD COLUMN [Variant] TEXT NULL 
--
CREATE TABLE [VL_CustomerShipments]  ( [ID] TEXT PRIMARY KEY NOT NULL , [OrderID] TEXT NOT NULL , [Number] TEXT NOT NULL , [UserName] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_CustomerShipments] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[OrderID] TEXT NOT NULL ,
[Number] TEXT NOT NULL ,
[UserName] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_CustomerShipments] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_CustomerShipments] ADD COLUMN [OrderID] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerShipments] ADD COLUMN [Number] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerShipments] ADD COLUMN [UserName] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerShipments] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_CustomerShipmentLines]  ( [ID] TEXT PRIMARY KEY NOT NULL , [ShipmentID] TEXT NOT NULL , [OrderID] TEXT NOT NULL , [ProductID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [UnitPrice] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [Variant] TEXT NULL  ); 
--
CREATE TABLE [VL_CustomerShipmentLines] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[ShipmentID] TEXT NOT NULL ,
[OrderID] TEXT NOT NULL ,
[ProductID] TEXT NOT NULL ,
[Quantity] TEXT NOT NULL ,
[UnitPrice] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL ,
[Variant] TEXT NULL 
);

--

--
ALTER TABLE [VL_CustomerShipmentLines] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_CustomerShipmentLines] ADD COLUMN [ShipmentID] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerShipmentLines] ADD COLUMN [OrderID] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerShipmentLines] ADD COLUMN [ProductID] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerShipmentLines] ADD COLUMN [Quantity] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerShipmentLines] ADD COLUMN [UnitPrice] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerShipmentLines] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerShipmentLines] ADD COLUMN [Variant] TEXT NULL 
--
CREATE TABLE [VL_CustomerReturns]  ( [ID] TEXT PRIMARY KEY NOT NULL , [OrderID] TEXT NOT NULL , [ShipmentID] TEXT NOT NULL , [Number] TEXT NOT NULL , [Reason] TEXT NOT NULL , [UserName] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_CustomerReturns] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[OrderID] TEXT NOT NULL ,
[ShipmentID] TEXT NOT NULL ,
[Number] TEXT NOT NULL ,
[Reason] TEXT NOT NULL ,
[UserName] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_CustomerReturns] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_CustomerReturns] ADD COLUMN [OrderID] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerReturns] ADD COLUMN [ShipmentID] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerReturns] ADD COLUMN [Number] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerReturns] ADD COLUMN [Reason] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerReturns] ADD COLUMN [UserName] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerReturns] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_CustomerReturnLines]  ( [ID] TEXT PRIMARY KEY NOT NULL , [ReturnID] TEXT NOT NULL , [OrderID] TEXT NOT NULL , [ShipmentLineID] TEXT NOT NULL , [ProductID] TEXT NOT NULL , [Variant] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [UnitPrice] TEXT NOT NULL , [Restocked] TEXT NOT NULL , [LotID] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_CustomerReturnLines] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[ReturnID] TEXT NOT NULL ,
[OrderID] TEXT NOT NULL ,
[ShipmentLineID] TEXT NOT NULL ,
[ProductID] TEXT NOT NULL ,
[Variant] TEXT NOT NULL ,
[Quantity] TEXT NOT NULL ,
[UnitPrice] TEXT NOT NULL ,
[Restocked] TEXT NOT NULL ,
[LotID] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_CustomerReturnLines] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_CustomerReturnLines] ADD COLUMN [ReturnID] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerReturnLines] ADD COLUMN [OrderID] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerReturnLines] ADD COLUMN [ShipmentLineID] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerReturnLines] ADD COLUMN [ProductID] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerReturnLines] ADD COLUMN [Variant] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerReturnLines] ADD COLUMN [Quantity] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerReturnLines] ADD COLUMN [UnitPrice] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerReturnLines] ADD COLUMN [Restocked] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerReturnLines] ADD COLUMN [LotID] TEXT NOT NULL 
--
ALTER TABLE [VL_CustomerReturnLines] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_PurchaseOrders]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [SupplierID] TEXT NOT NULL , [Status] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateOrdered] TEXT NOT NULL , [DateReceived] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_PurchaseOrders] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[Name] TEXT NOT NULL ,
[SupplierID] TEXT NOT NULL ,
[Status] TEXT NOT NULL ,
[Notes] TEXT NOT NULL ,
[DateOrdered] TEXT NOT NULL ,
[DateReceived] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_PurchaseOrders] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_PurchaseOrders] ADD COLUMN [Name] TEXT NOT NULL 
--
ALTER TABLE [VL_PurchaseOrders] ADD COLUMN [SupplierID] TEXT NOT NULL 
--
ALTER TABLE [VL_PurchaseOrders] ADD COLUMN [Status] TEXT NOT NULL 
--
ALTER TABLE [VL_PurchaseOrders] ADD COLUMN [Notes] TEXT NOT NULL 
--
ALTER TABLE [VL_PurchaseOrders] ADD COLUMN [DateOrdered] TEXT NOT NULL 
--
ALTER TABLE [VL_PurchaseOrders] ADD COLUMN [DateReceived] TEXT NOT NULL 
--
ALTER TABLE [VL_PurchaseOrders] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
CREATE TABLE [VL_PurchaseOrderLines]  ( [ID] TEXT PRIMARY KEY NOT NULL , [OrderID] TEXT NOT NULL , [PartID] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [UnitCost] TEXT NOT NULL , [Received] TEXT NOT NULL , [Notes] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [ProductID] TEXT NULL , [VariantID] TEXT NULL , [Variant] TEXT NULL  ); 
--
CREATE TABLE [VL_PurchaseOrderLines] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[OrderID] TEXT NOT NULL ,
[PartID] TEXT NOT NULL ,
[Quantity] TEXT NOT NULL ,
[UnitCost] TEXT NOT NULL ,
[Received] TEXT NOT NULL ,
[Notes] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL ,
[ProductID] TEXT NULL ,
[VariantID] TEXT NULL ,
[Variant] TEXT NULL 
);

--

--
ALTER TABLE [VL_PurchaseOrderLines] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_PurchaseOrderLines] ADD COLUMN [OrderID] TEXT NOT NULL 
--
ALTER TABLE [VL_PurchaseOrderLines] ADD COLUMN [PartID] TEXT NOT NULL 
--
ALTER TABLE [VL_PurchaseOrderLines] ADD COLUMN [Quantity] TEXT NOT NULL 
--
ALTER TABLE [VL_PurchaseOrderLines] ADD COLUMN [UnitCost] TEXT NOT NULL 
--
ALTER TABLE [VL_PurchaseOrderLines] ADD COLUMN [Received] TEXT NOT NULL 
--
ALTER TABLE [VL_PurchaseOrderLines] ADD COLUMN [Notes] TEXT NOT NULL 
--
ALTER TABLE [VL_PurchaseOrderLines] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
ALTER TABLE [VL_PurchaseOrderLines] ADD COLUMN [ProductID] TEXT NULL 
--
ALTER TABLE [VL_PurchaseOrderLines] ADD COLUMN [VariantID] TEXT NULL 
--
ALTER TABLE [VL_PurchaseOrderLines] ADD COLUMN [Variant] TEXT NULL 
--
CREATE TABLE [VL_PurchaseReceipts]  ( [ID] TEXT PRIMARY KEY NOT NULL , [OrderID] TEXT NOT NULL , [UserName] TEXT NOT NULL , [DateAdded] TEXT NOT NULL , [UndoneBy] TEXT NULL , [DateUndone] TEXT NULL  ); 
--
CREATE TABLE [VL_PurchaseReceipts] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[OrderID] TEXT NOT NULL ,
[UserName] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL ,
[UndoneBy] TEXT NULL ,
[DateUndone] TEXT NULL 
);

--

--
ALTER TABLE [VL_PurchaseReceipts] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_PurchaseReceipts] ADD COLUMN [OrderID] TEXT NOT NULL 
--
ALTER TABLE [VL_PurchaseReceipts] ADD COLUMN [UserName] TEXT NOT NULL 
--
ALTER TABLE [VL_PurchaseReceipts] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
ALTER TABLE [VL_PurchaseReceipts] ADD COLUMN [UndoneBy] TEXT NULL 
--
ALTER TABLE [VL_PurchaseReceipts] ADD COLUMN [DateUndone] TEXT NULL 
--
CREATE TABLE [VL_PurchaseReceiptLines]  ( [ID] TEXT PRIMARY KEY NOT NULL , [ReceiptID] TEXT NOT NULL , [OrderID] TEXT NOT NULL , [LineID] TEXT NOT NULL , [LotID] TEXT NOT NULL , [Kind] TEXT NOT NULL , [Quantity] TEXT NOT NULL , [DateAdded] TEXT NOT NULL  ); 
--
CREATE TABLE [VL_PurchaseReceiptLines] 
(
[ID] TEXT PRIMARY KEY NOT NULL ,
[ReceiptID] TEXT NOT NULL ,
[OrderID] TEXT NOT NULL ,
[LineID] TEXT NOT NULL ,
[LotID] TEXT NOT NULL ,
[Kind] TEXT NOT NULL ,
[Quantity] TEXT NOT NULL ,
[DateAdded] TEXT NOT NULL 
);

--

--
ALTER TABLE [VL_PurchaseReceiptLines] ADD COLUMN [ID] TEXT PRIMARY KEY NOT NULL 
--
ALTER TABLE [VL_PurchaseReceiptLines] ADD COLUMN [ReceiptID] TEXT NOT NULL 
--
ALTER TABLE [VL_PurchaseReceiptLines] ADD COLUMN [OrderID] TEXT NOT NULL 
--
ALTER TABLE [VL_PurchaseReceiptLines] ADD COLUMN [LineID] TEXT NOT NULL 
--
ALTER TABLE [VL_PurchaseReceiptLines] ADD COLUMN [LotID] TEXT NOT NULL 
--
ALTER TABLE [VL_PurchaseReceiptLines] ADD COLUMN [Kind] TEXT NOT NULL 
--
ALTER TABLE [VL_PurchaseReceiptLines] ADD COLUMN [Quantity] TEXT NOT NULL 
--
ALTER TABLE [VL_PurchaseReceiptLines] ADD COLUMN [DateAdded] TEXT NOT NULL 
--
