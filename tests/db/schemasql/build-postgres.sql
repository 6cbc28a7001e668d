CREATE TABLE VL_Vellart_Schema_Version  ( TableName TEXT NOT NULL , Version BIGINT NOT NULL , Description TEXT NOT NULL , DateApplied TEXT NOT NULL  ); 
--
CREATE UNIQUE INDEX VL_Vellart_Schema_Version_Key ON VL_Vellart_Schema_Version (TableName, Version)
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_Categories  ( CategoryID TEXT PRIMARY KEY NOT NULL , CategoryName TEXT NOT NULL , CategoryValue TEXT NOT NULL , CategoryDescription TEXT NOT NULL , CategoryDateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_ManufacturerPartNumbers  ( ID TEXT PRIMARY KEY NOT NULL , Name TEXT NOT NULL , Description TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_Manufacturers  ( ID TEXT PRIMARY KEY NOT NULL , Name TEXT NOT NULL , Description TEXT NOT NULL , DateAdded TEXT NOT NULL , URL TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_Parts  ( PartID TEXT PRIMARY KEY NOT NULL , Name TEXT NOT NULL , Description TEXT NOT NULL , PartNumber TEXT NOT NULL , DateAdded TEXT NOT NULL , CategoryID TEXT NULL , Unit TEXT NULL , WholeUnits BIGINT NULL , ManufacturerID TEXT NULL , AverageCost TEXT NULL , SplitLots BIGINT NULL , ReorderLevel TEXT NULL , SupplierID TEXT NULL , PackQuantity TEXT NULL , PackPrice TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_Products  ( ID TEXT PRIMARY KEY NOT NULL , Name TEXT NOT NULL , Description TEXT NOT NULL , PartNumber TEXT NOT NULL , RetailPrice TEXT NOT NULL , VendorPrice TEXT NOT NULL , DateAdded TEXT NOT NULL , StockLevel TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_Users  ( UserName TEXT PRIMARY KEY NOT NULL , DisplayName TEXT NOT NULL , PasswordHash TEXT NOT NULL , Disabled BIGINT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_UserGroups  ( GroupName TEXT PRIMARY KEY NOT NULL , Description TEXT NOT NULL , IsAdmin BIGINT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_UsersToGroups  ( UserName TEXT NOT NULL , GroupName TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
CREATE UNIQUE INDEX VL_UsersToGroups_Key ON VL_UsersToGroups (UserName, GroupName)
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_UserGroupPermissions  ( GroupName TEXT NOT NULL , TableName TEXT NOT NULL , CanRead BIGINT NOT NULL , CanAdd BIGINT NOT NULL , CanChange BIGINT NOT NULL , CanDelete BIGINT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
CREATE UNIQUE INDEX VL_UserGroupPermissions_Key ON VL_UserGroupPermissions (GroupName, TableName)
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_Images  ( ImageID TEXT PRIMARY KEY NOT NULL , OwnerTable TEXT NOT NULL , OwnerID TEXT NOT NULL , Name TEXT NOT NULL , Description TEXT NOT NULL , MimeType TEXT NOT NULL , Width BIGINT NOT NULL , Height BIGINT NOT NULL , ByteCount BIGINT NOT NULL , Thumbnail BYTEA NOT NULL , Data BYTEA NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_Files  ( FileID TEXT PRIMARY KEY NOT NULL , OwnerTable TEXT NOT NULL , OwnerID TEXT NOT NULL , Name TEXT NOT NULL , Description TEXT NOT NULL , MimeType TEXT NOT NULL , ByteCount BIGINT NOT NULL , UserName TEXT NOT NULL , Data BYTEA NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_StockMovements  ( ID TEXT PRIMARY KEY NOT NULL , PartID TEXT NOT NULL , InventoryID TEXT NOT NULL , Kind TEXT NOT NULL , QuantityChange TEXT NOT NULL , QuantityBefore TEXT NOT NULL , QuantityAfter TEXT NOT NULL , UnitCost TEXT NOT NULL , Location TEXT NOT NULL , UserName TEXT NOT NULL , Note TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_ProductComponents  ( ID TEXT PRIMARY KEY NOT NULL , ProductID TEXT NOT NULL , ComponentID TEXT NOT NULL , Quantity TEXT NOT NULL , Notes TEXT NOT NULL , DateAdded TEXT NOT NULL , VariantID TEXT NULL , Variant TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_ProductSuppliers  ( ID TEXT PRIMARY KEY NOT NULL , ProductID TEXT NOT NULL , SupplierID TEXT NOT NULL , SupplierPartNumber TEXT NOT NULL , Price TEXT NOT NULL , Notes TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_PartSuppliers  ( ID TEXT PRIMARY KEY NOT NULL , PartID TEXT NOT NULL , SupplierID TEXT NOT NULL , SupplierPartNumber TEXT NOT NULL , PackQuantity TEXT NOT NULL , PackPrice TEXT NOT NULL , Notes TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT P.PartID, P.SupplierID FROM VL_Parts P WHERE P.SupplierID IS NOT NULL AND P.SupplierID <> '' AND NOT EXISTS (SELECT 1 FROM VL_PartSuppliers L WHERE L.PartID = P.PartID AND L.SupplierID = P.SupplierID)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_ProductParts  ( ID TEXT PRIMARY KEY NOT NULL , ProductID TEXT NOT NULL , PartID TEXT NOT NULL , Quantity TEXT NOT NULL , Notes TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_AssemblyTemplateSubstitutes  ( ID TEXT PRIMARY KEY NOT NULL , TemplateID TEXT NOT NULL , PartID TEXT NOT NULL , SubstituteID TEXT NOT NULL , Notes TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_AssemblyTemplates  ( ID TEXT PRIMARY KEY NOT NULL , Name TEXT NOT NULL , Description TEXT NOT NULL , PartID TEXT NOT NULL , DateAdded TEXT NOT NULL , ProductID TEXT NULL , VariantID TEXT NULL , Variant TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_AssemblyTemplateParts  ( ID TEXT PRIMARY KEY NOT NULL , TemplateID TEXT NOT NULL , PartID TEXT NOT NULL , Quantity TEXT NOT NULL , Notes TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_Assemblies  ( ID TEXT PRIMARY KEY NOT NULL , Name TEXT NOT NULL , TemplateID TEXT NOT NULL , PartID TEXT NOT NULL , Quantity TEXT NOT NULL , Status TEXT NOT NULL , TotalCost TEXT NOT NULL , BuiltLotID TEXT NOT NULL , Notes TEXT NOT NULL , DateAdded TEXT NOT NULL , DateBuilt TEXT NOT NULL , JobID TEXT NULL , BuiltProductLotID TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_Jobs  ( ID TEXT PRIMARY KEY NOT NULL , Name TEXT NOT NULL , Notes TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_AssemblyParts  ( ID TEXT PRIMARY KEY NOT NULL , AssemblyID TEXT NOT NULL , PartID TEXT NOT NULL , Quantity TEXT NOT NULL , Cost TEXT NOT NULL , SubstitutesFor TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_StockReservations  ( ID TEXT PRIMARY KEY NOT NULL , InventoryID TEXT NOT NULL , PartID TEXT NOT NULL , Quantity TEXT NOT NULL , OwnerTable TEXT NOT NULL , OwnerID TEXT NOT NULL , Reason TEXT NOT NULL , UserName TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_AssemblyTemplateOutputs  ( ID TEXT PRIMARY KEY NOT NULL , TemplateID TEXT NOT NULL , PartID TEXT NOT NULL , Quantity TEXT NOT NULL , Material TEXT NOT NULL , Notes TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_AssemblyOutputs  ( ID TEXT PRIMARY KEY NOT NULL , AssemblyID TEXT NOT NULL , PartID TEXT NOT NULL , Quantity TEXT NOT NULL , Material TEXT NOT NULL , LotID TEXT NOT NULL , ProductLotID TEXT NOT NULL , UnitCost TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT ID, PartID FROM VL_AssemblyTemplates WHERE ID NOT IN (SELECT TemplateID FROM VL_AssemblyTemplateOutputs)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_JobTemplates  ( ID TEXT PRIMARY KEY NOT NULL , Name TEXT NOT NULL , Notes TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_JobTemplateLines  ( ID TEXT PRIMARY KEY NOT NULL , JobTemplateID TEXT NOT NULL , TemplateID TEXT NOT NULL , Quantity TEXT NOT NULL , AssemblyCount TEXT NOT NULL , Notes TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_MachineGroups  ( ID TEXT PRIMARY KEY NOT NULL , Name TEXT NOT NULL , Description TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_MachineGroupAttributes  ( ID TEXT PRIMARY KEY NOT NULL , GroupID TEXT NOT NULL , Name TEXT NOT NULL , Description TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_Machines  ( ID TEXT PRIMARY KEY NOT NULL , Name TEXT NOT NULL , Description TEXT NOT NULL , ManufacturerID TEXT NOT NULL , Model TEXT NOT NULL , SerialNumber TEXT NOT NULL , Location TEXT NOT NULL , GroupID TEXT NOT NULL , Status TEXT NOT NULL , DateAdded TEXT NOT NULL , HourlyRate TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_MachineAttributes  ( ID TEXT PRIMARY KEY NOT NULL , MachineID TEXT NOT NULL , Name TEXT NOT NULL , Value TEXT NOT NULL , Description TEXT NOT NULL , DateAdded TEXT NOT NULL , GroupID TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT GroupID FROM VL_MachineAttributes WHERE 1 = 0
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_MachineAttributeGroups  ( ID TEXT PRIMARY KEY NOT NULL , Name TEXT NOT NULL , Description TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_MachineStatusHistory  ( ID TEXT PRIMARY KEY NOT NULL , MachineID TEXT NOT NULL , Status TEXT NOT NULL , PreviousStatus TEXT NOT NULL , Reason TEXT NOT NULL , UserName TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_AuditLog  ( ID TEXT PRIMARY KEY NOT NULL , UserName TEXT NOT NULL , Address TEXT NOT NULL , Action TEXT NOT NULL , Subject TEXT NOT NULL , Details TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_ProductVariants  ( ID TEXT PRIMARY KEY NOT NULL , ProductID TEXT NOT NULL , Attributes TEXT NOT NULL , VariantKey TEXT NOT NULL , PartNumber TEXT NOT NULL , RetailPrice TEXT NOT NULL , Notes TEXT NOT NULL , DateAdded TEXT NOT NULL , StockLevel TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_ProductInventory  ( ID TEXT PRIMARY KEY NOT NULL , ProductID TEXT NOT NULL , Location1 TEXT NULL , Location2 TEXT NULL , Location3 TEXT NULL , Location4 TEXT NULL , Quantity BIGINT NOT NULL , Reserved BIGINT NOT NULL , UnitCost TEXT NOT NULL , Notes TEXT NOT NULL , DateAdded TEXT NOT NULL , VariantID TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_ProductStockMovements  ( ID TEXT PRIMARY KEY NOT NULL , ProductID TEXT NOT NULL , InventoryID TEXT NOT NULL , Kind TEXT NOT NULL , QuantityChange TEXT NOT NULL , QuantityBefore BIGINT NOT NULL , QuantityAfter BIGINT NOT NULL , UnitCost TEXT NOT NULL , Location TEXT NOT NULL , UserName TEXT NOT NULL , Note TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_ProductReservations  ( ID TEXT PRIMARY KEY NOT NULL , InventoryID TEXT NOT NULL , ProductID TEXT NOT NULL , Quantity BIGINT NOT NULL , OwnerTable TEXT NOT NULL , OwnerID TEXT NOT NULL , Reason TEXT NOT NULL , UserName TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_ProductMakes  ( ID TEXT PRIMARY KEY NOT NULL , ProductID TEXT NOT NULL , Pieces BIGINT NOT NULL , TakenApart BIGINT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_ProductMakeParts  ( ID TEXT PRIMARY KEY NOT NULL , LotID TEXT NOT NULL , Position BIGINT NOT NULL , PartID TEXT NOT NULL , PartLotID TEXT NOT NULL , Quantity TEXT NOT NULL , Returned TEXT NOT NULL , UnitCost TEXT NOT NULL , Location1 TEXT NULL , Location2 TEXT NULL , Location3 TEXT NULL , Location4 TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_Schedule  ( ID TEXT PRIMARY KEY NOT NULL , OwnerTable TEXT NOT NULL , OwnerID TEXT NOT NULL , MachineID TEXT NOT NULL , StartsAt TEXT NOT NULL , Hours TEXT NOT NULL , UserName TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_JobAttributes  ( ID TEXT PRIMARY KEY NOT NULL , AssemblyID TEXT NOT NULL , Kind TEXT NOT NULL , Name TEXT NOT NULL , Value TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_MachineRequirements  ( ID TEXT PRIMARY KEY NOT NULL , OwnerTable TEXT NOT NULL , OwnerID TEXT NOT NULL , Name TEXT NOT NULL , Value TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_TemplateMachines  ( ID TEXT PRIMARY KEY NOT NULL , TemplateID TEXT NOT NULL , MachineModel TEXT NOT NULL , SetupHours TEXT NOT NULL , RunHours TEXT NOT NULL , TeardownHours TEXT NOT NULL , Notes TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_TemplateWaste  ( ID TEXT PRIMARY KEY NOT NULL , TemplateID TEXT NOT NULL , WasteTypeID TEXT NOT NULL , PartID TEXT NOT NULL , Quantity TEXT NOT NULL , Notes TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_WasteTypes  ( ID TEXT PRIMARY KEY NOT NULL , MachineModel TEXT NOT NULL , Name TEXT NOT NULL , Unit TEXT NOT NULL , Description TEXT NOT NULL , DateAdded TEXT NOT NULL , MachineModels TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_JobMachines  ( ID TEXT PRIMARY KEY NOT NULL , OwnerTable TEXT NOT NULL , OwnerID TEXT NOT NULL , MachineID TEXT NOT NULL , Notes TEXT NOT NULL , DateAdded TEXT NOT NULL , SetupHours TEXT NULL , RunHours TEXT NULL , TeardownHours TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_JobWaste  ( ID TEXT PRIMARY KEY NOT NULL , OwnerTable TEXT NOT NULL , OwnerID TEXT NOT NULL , WasteTypeID TEXT NOT NULL , Quantity TEXT NOT NULL , Notes TEXT NOT NULL , DateAdded TEXT NOT NULL , PartID TEXT NULL , Cost TEXT NULL , Taken TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_Customers  ( ID TEXT PRIMARY KEY NOT NULL , Name TEXT NOT NULL , Description TEXT NOT NULL , Phone TEXT NOT NULL , Email TEXT NOT NULL , URL TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_Suppliers  ( ID TEXT PRIMARY KEY NOT NULL , Name TEXT NOT NULL , Description TEXT NOT NULL , Phone TEXT NOT NULL , Email TEXT NOT NULL , URL TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_CustomerOrders  ( ID TEXT PRIMARY KEY NOT NULL , Name TEXT NOT NULL , CustomerID TEXT NOT NULL , Status TEXT NOT NULL , Notes TEXT NOT NULL , DateShipped TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_CustomerOrderLines  ( ID TEXT PRIMARY KEY NOT NULL , OrderID TEXT NOT NULL , ProductID TEXT NOT NULL , Quantity TEXT NOT NULL , UnitPrice TEXT NOT NULL , Notes TEXT NOT NULL , DateAdded TEXT NOT NULL , Shipped TEXT NULL , VariantID TEXT NULL , Variant TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_CustomerShipments  ( ID TEXT PRIMARY KEY NOT NULL , OrderID TEXT NOT NULL , Number TEXT NOT NULL , UserName TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_CustomerShipmentLines  ( ID TEXT PRIMARY KEY NOT NULL , ShipmentID TEXT NOT NULL , OrderID TEXT NOT NULL , ProductID TEXT NOT NULL , Quantity TEXT NOT NULL , UnitPrice TEXT NOT NULL , DateAdded TEXT NOT NULL , Variant TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_CustomerReturns  ( ID TEXT PRIMARY KEY NOT NULL , OrderID TEXT NOT NULL , ShipmentID TEXT NOT NULL , Number TEXT NOT NULL , Reason TEXT NOT NULL , UserName TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_CustomerReturnLines  ( ID TEXT PRIMARY KEY NOT NULL , ReturnID TEXT NOT NULL , OrderID TEXT NOT NULL , ShipmentLineID TEXT NOT NULL , ProductID TEXT NOT NULL , Variant TEXT NOT NULL , Quantity TEXT NOT NULL , UnitPrice TEXT NOT NULL , Restocked TEXT NOT NULL , LotID TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_PurchaseReceipts  ( ID TEXT PRIMARY KEY NOT NULL , OrderID TEXT NOT NULL , UserName TEXT NOT NULL , DateAdded TEXT NOT NULL , UndoneBy TEXT NULL , DateUndone TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_PurchaseReceiptLines  ( ID TEXT PRIMARY KEY NOT NULL , ReceiptID TEXT NOT NULL , OrderID TEXT NOT NULL , LineID TEXT NOT NULL , LotID TEXT NOT NULL , Kind TEXT NOT NULL , Quantity TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_PurchaseOrders  ( ID TEXT PRIMARY KEY NOT NULL , Name TEXT NOT NULL , SupplierID TEXT NOT NULL , Status TEXT NOT NULL , Notes TEXT NOT NULL , DateOrdered TEXT NOT NULL , DateReceived TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_PurchaseOrderLines  ( ID TEXT PRIMARY KEY NOT NULL , OrderID TEXT NOT NULL , PartID TEXT NOT NULL , Quantity TEXT NOT NULL , UnitCost TEXT NOT NULL , Received TEXT NOT NULL , Notes TEXT NOT NULL , DateAdded TEXT NOT NULL , ProductID TEXT NULL , VariantID TEXT NULL , Variant TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT ProductID FROM VL_PurchaseOrderLines WHERE 1 = 0
--
SELECT VariantID FROM VL_PurchaseOrderLines WHERE 1 = 0
--
SELECT Variant FROM VL_PurchaseOrderLines WHERE 1 = 0
--
INSERT INTO VL_Suppliers (ID, Name, Description, Phone, Email, URL, DateAdded) SELECT M.ID, M.Name, M.Description, '', '', COALESCE(M.URL, ''), M.DateAdded FROM VL_Manufacturers M WHERE M.ID IN (SELECT SupplierID FROM VL_PurchaseOrders) AND M.ID NOT IN (SELECT ID FROM VL_Suppliers)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_Addresses  ( ID TEXT PRIMARY KEY NOT NULL , OwnerTable TEXT NOT NULL , OwnerID TEXT NOT NULL , Label TEXT NOT NULL , Line1 TEXT NOT NULL , Line2 TEXT NOT NULL , City TEXT NOT NULL , Region TEXT NOT NULL , PostalCode TEXT NOT NULL , Country TEXT NOT NULL , Notes TEXT NOT NULL , DateAdded TEXT NOT NULL , FacilityName TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_Contacts  ( ID TEXT PRIMARY KEY NOT NULL , OwnerTable TEXT NOT NULL , OwnerID TEXT NOT NULL , Name TEXT NOT NULL , Title TEXT NOT NULL , Email TEXT NOT NULL , Phone TEXT NOT NULL , Mobile TEXT NOT NULL , Notes TEXT NOT NULL , DateAdded TEXT NOT NULL , Role TEXT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_PartInventory  ( InventoryID TEXT PRIMARY KEY NOT NULL , PartID TEXT NOT NULL , Location1 TEXT NULL , Location2 TEXT NULL , Location3 TEXT NULL , Location4 TEXT NULL , Quantity TEXT NOT NULL , Reserved TEXT NULL , UnitCost TEXT NOT NULL , Notes TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_Settings  ( Name TEXT PRIMARY KEY NOT NULL , Value TEXT NOT NULL , DateChanged TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_PartAttributeGroups  ( ID TEXT PRIMARY KEY NOT NULL , Name TEXT NOT NULL , Description TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_PartAttributes  ( ID TEXT PRIMARY KEY NOT NULL , PartID TEXT NOT NULL , GroupID TEXT NOT NULL , Name TEXT NOT NULL , Value TEXT NOT NULL , Description TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_ProductAttributeGroups  ( ID TEXT PRIMARY KEY NOT NULL , Name TEXT NOT NULL , Description TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
CREATE TABLE VL_ProductAttributes  ( ID TEXT PRIMARY KEY NOT NULL , ProductID TEXT NOT NULL , GroupID TEXT NOT NULL , Name TEXT NOT NULL , Value TEXT NOT NULL , Description TEXT NOT NULL , DateAdded TEXT NOT NULL  ); 
--
INSERT INTO VL_Vellart_Schema_Version (TableName, Version, Description, DateApplied) VALUES (?, ?, ?, ?)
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
SELECT relname FROM pg_class WHERE relkind = 'r' AND relnamespace = to_regnamespace(current_schema())::oid AND (relname IN (?, ?) OR relname LIKE '%!_searchgone' ESCAPE '!')
--
SELECT CASE WHEN to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL THEN 1 ELSE 0 END
--
SET LOCAL client_min_messages = warning
--
DROP TRIGGER IF EXISTS VL_Parts_NameGrams_Insert ON VL_Parts
--
DROP FUNCTION IF EXISTS VL_Parts_NameGrams_Insert()
--
DROP TRIGGER IF EXISTS VL_Parts_NameGrams_Update ON VL_Parts
--
DROP FUNCTION IF EXISTS VL_Parts_NameGrams_Update()
--
DROP TRIGGER IF EXISTS VL_Parts_NameGrams_Delete ON VL_Parts
--
DROP FUNCTION IF EXISTS VL_Parts_NameGrams_Delete()
--
DROP TABLE IF EXISTS VL_Parts_NameGrams
--
DROP TABLE IF EXISTS VL_Parts_NameOthers
--
CREATE TABLE VL_Parts_NameGrams (Gram TEXT PRIMARY KEY, Rows BIGINT NOT NULL)
--
CREATE TABLE VL_Parts_NameOthers (RowKey TEXT PRIMARY KEY)
--
INSERT INTO VL_Parts_NameOthers (RowKey) SELECT PartID FROM VL_Parts AS S WHERE (COALESCE(octet_length(PartID) <> char_length(PartID), FALSE) OR COALESCE(octet_length(Name) <> char_length(Name), FALSE) OR COALESCE(octet_length(PartNumber) <> char_length(PartNumber), FALSE))
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (QueueID BIGINT GENERATED ALWAYS AS IDENTITY, Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
DELETE FROM VL_SearchPiecesGone WHERE Counts = 'VL_Parts_NameGrams'
--
SELECT PartID, Name, PartNumber FROM VL_Parts AS S WHERE NOT (COALESCE(octet_length(PartID) <> char_length(PartID), FALSE) OR COALESCE(octet_length(Name) <> char_length(Name), FALSE) OR COALESCE(octet_length(PartNumber) <> char_length(PartNumber), FALSE))
--
CREATE FUNCTION VL_Parts_NameGrams_Insert() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN INSERT INTO VL_Parts_NameGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT PartID AS RowKey, CONCAT_WS(' ', LOWER(PartID), LOWER(Name), LOWER(PartNumber)) AS SearchText FROM SearchNew AS S WHERE NOT (COALESCE(octet_length(PartID) <> char_length(PartID), FALSE) OR COALESCE(octet_length(Name) <> char_length(Name), FALSE) OR COALESCE(octet_length(PartNumber) <> char_length(PartNumber), FALSE))) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_Parts_NameGrams.Rows + EXCLUDED.Rows; INSERT INTO VL_Parts_NameOthers (RowKey) SELECT PartID FROM SearchNew AS S WHERE (COALESCE(octet_length(PartID) <> char_length(PartID), FALSE) OR COALESCE(octet_length(Name) <> char_length(Name), FALSE) OR COALESCE(octet_length(PartNumber) <> char_length(PartNumber), FALSE)); RETURN NULL; END$$
--
CREATE TRIGGER VL_Parts_NameGrams_Insert AFTER INSERT ON VL_Parts REFERENCING NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_Parts_NameGrams_Insert()
--
CREATE FUNCTION VL_Parts_NameGrams_Update() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF NOT EXISTS (SELECT PartID, Name, PartNumber FROM SearchOld EXCEPT ALL SELECT PartID, Name, PartNumber FROM SearchNew) THEN RETURN NULL; END IF; INSERT INTO VL_Parts_NameGrams (Gram, Rows) SELECT Gram, CAST(SUM(N) AS BIGINT) FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM ((SELECT PartID AS RowKey, CONCAT_WS(' ', LOWER(PartID), LOWER(Name), LOWER(PartNumber)) AS SearchText FROM (SELECT PartID, Name, PartNumber FROM SearchNew EXCEPT ALL SELECT PartID, Name, PartNumber FROM SearchOld) AS S WHERE NOT (COALESCE(octet_length(PartID) <> char_length(PartID), FALSE) OR COALESCE(octet_length(Name) <> char_length(Name), FALSE) OR COALESCE(octet_length(PartNumber) <> char_length(PartNumber), FALSE)))) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram UNION ALL SELECT O.Gram, -O.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM ((SELECT PartID AS RowKey, CONCAT_WS(' ', LOWER(PartID), LOWER(Name), LOWER(PartNumber)) AS SearchText FROM (SELECT PartID, Name, PartNumber FROM SearchOld EXCEPT ALL SELECT PartID, Name, PartNumber FROM SearchNew) AS S WHERE NOT (COALESCE(octet_length(PartID) <> char_length(PartID), FALSE) OR COALESCE(octet_length(Name) <> char_length(Name), FALSE) OR COALESCE(octet_length(PartNumber) <> char_length(PartNumber), FALSE)))) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS O) AS D GROUP BY Gram HAVING SUM(N) <> 0 ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_Parts_NameGrams.Rows + EXCLUDED.Rows; DELETE FROM VL_Parts_NameOthers WHERE RowKey IN (SELECT PartID FROM (SELECT PartID, Name, PartNumber FROM SearchOld EXCEPT ALL SELECT PartID, Name, PartNumber FROM SearchNew) AS S); INSERT INTO VL_Parts_NameOthers (RowKey) SELECT PartID FROM (SELECT PartID, Name, PartNumber FROM SearchNew EXCEPT ALL SELECT PartID, Name, PartNumber FROM SearchOld) AS S WHERE (COALESCE(octet_length(PartID) <> char_length(PartID), FALSE) OR COALESCE(octet_length(Name) <> char_length(Name), FALSE) OR COALESCE(octet_length(PartNumber) <> char_length(PartNumber), FALSE)); RETURN NULL; END$$
--
CREATE TRIGGER VL_Parts_NameGrams_Update AFTER UPDATE ON VL_Parts REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_Parts_NameGrams_Update()
--
CREATE FUNCTION VL_Parts_NameGrams_Delete() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF current_setting('vellart.hold_search_deletes', true) = '1' THEN INSERT INTO VL_SearchPiecesGone (Counts, Pieces) SELECT 'VL_Parts_NameGrams', Q.SearchText FROM ((SELECT PartID AS RowKey, CONCAT_WS(' ', LOWER(PartID), LOWER(Name), LOWER(PartNumber)) AS SearchText FROM SearchOld AS S WHERE NOT (COALESCE(octet_length(PartID) <> char_length(PartID), FALSE) OR COALESCE(octet_length(Name) <> char_length(Name), FALSE) OR COALESCE(octet_length(PartNumber) <> char_length(PartNumber), FALSE)))) AS Q; DELETE FROM VL_Parts_NameOthers WHERE RowKey IN (SELECT PartID FROM SearchOld AS S); ELSE UPDATE VL_Parts_NameGrams SET Rows = VL_Parts_NameGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT PartID AS RowKey, CONCAT_WS(' ', LOWER(PartID), LOWER(Name), LOWER(PartNumber)) AS SearchText FROM SearchOld AS S WHERE NOT (COALESCE(octet_length(PartID) <> char_length(PartID), FALSE) OR COALESCE(octet_length(Name) <> char_length(Name), FALSE) OR COALESCE(octet_length(PartNumber) <> char_length(PartNumber), FALSE))) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Parts_NameGrams.Gram = C.Gram; DELETE FROM VL_Parts_NameOthers WHERE RowKey IN (SELECT PartID FROM SearchOld AS S); END IF; RETURN NULL; END$$
--
CREATE TRIGGER VL_Parts_NameGrams_Delete AFTER DELETE ON VL_Parts REFERENCING OLD TABLE AS SearchOld FOR EACH STATEMENT EXECUTE FUNCTION VL_Parts_NameGrams_Delete()
--
SELECT COUNT(*) FROM VL_Parts
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SELECT COUNT(*) FROM pg_extension WHERE extname = 'pg_trgm'
--
CREATE EXTENSION IF NOT EXISTS pg_trgm
--
SET LOCAL client_min_messages = warning
--
CREATE INDEX IF NOT EXISTS VL_Parts_Search_PartID ON VL_Parts USING gin (LOWER(PartID) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Parts_Search_Name ON VL_Parts USING gin (LOWER(Name) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Parts_Search_Description ON VL_Parts USING gin (LOWER(Description) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Parts_Search_PartNumber ON VL_Parts USING gin (LOWER(PartNumber) gin_trgm_ops)
--
DROP TABLE IF EXISTS VL_Parts_SearchText
--
DROP TABLE IF EXISTS VL_Parts_SearchOrder
--
DROP TABLE IF EXISTS VL_Parts_SearchGrams
--
CREATE TABLE VL_Parts_SearchGrams (Gram TEXT PRIMARY KEY, Rows BIGINT NOT NULL)
--
CREATE TABLE VL_Parts_SearchText AS SELECT PartID AS RowKey, CONCAT_WS(' ', LOWER(PartID), LOWER(Name), LOWER(Description), LOWER(PartNumber)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, PartID AS Sort3 FROM VL_Parts WITH NO DATA
--
ALTER TABLE VL_Parts_SearchText ADD PRIMARY KEY (RowKey)
--
CREATE TABLE VL_Parts_SearchOrder (Version BIGINT NOT NULL, ChangedIn BIGINT)
--
INSERT INTO VL_Parts_SearchOrder (Version) VALUES (CAST(random() * 9007199254740991 AS BIGINT))
--
DROP TABLE IF EXISTS VL_Parts_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_Parts_SearchGone (RowKey TEXT PRIMARY KEY)
--
DROP TRIGGER IF EXISTS VL_Parts_Search_Insert ON VL_Parts
--
DROP FUNCTION IF EXISTS VL_Parts_SearchKeep_Insert()
--
CREATE FUNCTION VL_Parts_SearchKeep_Insert() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_Parts_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_Parts_SearchGone) THEN WITH Gone AS (DELETE FROM VL_Parts_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_Parts_SearchGone WHERE RowKey IN (SELECT PartID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_Parts_SearchGrams SET Rows = VL_Parts_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Parts_SearchGrams.Gram = C.Gram; DELETE FROM VL_Parts_SearchGone WHERE RowKey IN (SELECT PartID FROM SearchNew); END IF; WITH Added AS (INSERT INTO VL_Parts_SearchText SELECT PartID AS RowKey, CONCAT_WS(' ', LOWER(PartID), LOWER(Name), LOWER(Description), LOWER(PartNumber)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, PartID AS Sort3 FROM SearchNew AS VL_Parts RETURNING RowKey, SearchText) INSERT INTO VL_Parts_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Added AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_Parts_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_Parts_Search_Insert AFTER INSERT ON VL_Parts REFERENCING NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_Parts_SearchKeep_Insert()
--
DROP TRIGGER IF EXISTS VL_Parts_Search_Update ON VL_Parts
--
DROP FUNCTION IF EXISTS VL_Parts_SearchKeep_Update()
--
CREATE FUNCTION VL_Parts_SearchKeep_Update() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF NOT EXISTS (SELECT PartID, Name, Description, PartNumber FROM SearchOld EXCEPT ALL SELECT PartID, Name, Description, PartNumber FROM SearchNew) AND NOT EXISTS (SELECT PartID, Name, Description, PartNumber FROM SearchNew EXCEPT ALL SELECT PartID, Name, Description, PartNumber FROM SearchOld) THEN RETURN NULL; END IF; UPDATE VL_Parts_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_Parts_SearchGone) THEN WITH Gone AS (DELETE FROM VL_Parts_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_Parts_SearchGone WHERE RowKey IN (SELECT PartID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_Parts_SearchGrams SET Rows = VL_Parts_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Parts_SearchGrams.Gram = C.Gram; DELETE FROM VL_Parts_SearchGone WHERE RowKey IN (SELECT PartID FROM SearchNew); END IF; DELETE FROM VL_Parts_SearchText WHERE RowKey IN (SELECT L.PartID FROM SearchOld AS L WHERE L.PartID IN (SELECT PartID FROM (SELECT PartID, Name, Description, PartNumber FROM SearchOld EXCEPT SELECT PartID, Name, Description, PartNumber FROM SearchNew) AS E)); INSERT INTO VL_Parts_SearchText SELECT PartID AS RowKey, CONCAT_WS(' ', LOWER(PartID), LOWER(Name), LOWER(Description), LOWER(PartNumber)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, PartID AS Sort3 FROM SearchNew AS VL_Parts WHERE VL_Parts.PartID IN (SELECT PartID FROM (SELECT PartID, Name, Description, PartNumber FROM SearchNew EXCEPT SELECT PartID, Name, Description, PartNumber FROM SearchOld) AS E); INSERT INTO VL_Parts_SearchGrams (Gram, Rows) SELECT Gram, CAST(SUM(N) AS BIGINT) FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT PartID AS RowKey, CONCAT_WS(' ', LOWER(PartID), LOWER(Name), LOWER(Description), LOWER(PartNumber)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, PartID AS Sort3 FROM SearchNew AS VL_Parts WHERE VL_Parts.PartID IN (SELECT PartID FROM (SELECT PartID, Name, Description, PartNumber FROM SearchNew EXCEPT SELECT PartID, Name, Description, PartNumber FROM SearchOld) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram UNION ALL SELECT O.Gram, -O.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT PartID AS RowKey, CONCAT_WS(' ', LOWER(PartID), LOWER(Name), LOWER(Description), LOWER(PartNumber)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, PartID AS Sort3 FROM SearchOld AS VL_Parts WHERE VL_Parts.PartID IN (SELECT PartID FROM (SELECT PartID, Name, Description, PartNumber FROM SearchOld EXCEPT SELECT PartID, Name, Description, PartNumber FROM SearchNew) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS O) AS D GROUP BY Gram HAVING SUM(N) <> 0 ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_Parts_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_Parts_Search_Update AFTER UPDATE ON VL_Parts REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_Parts_SearchKeep_Update()
--
DROP TRIGGER IF EXISTS VL_Parts_Search_Delete ON VL_Parts
--
DROP FUNCTION IF EXISTS VL_Parts_SearchKeep_Delete()
--
CREATE FUNCTION VL_Parts_SearchKeep_Delete() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_Parts_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF current_setting('vellart.hold_search_deletes', true) = '1' THEN INSERT INTO VL_Parts_SearchGone (RowKey) SELECT PartID FROM SearchOld ORDER BY 1 ON CONFLICT DO NOTHING; ELSE WITH Gone AS (DELETE FROM VL_Parts_SearchText WHERE RowKey IN (SELECT L.PartID FROM SearchOld AS L) RETURNING RowKey, SearchText) UPDATE VL_Parts_SearchGrams SET Rows = VL_Parts_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Parts_SearchGrams.Gram = C.Gram; END IF; RETURN NULL; END$$
--
CREATE TRIGGER VL_Parts_Search_Delete AFTER DELETE ON VL_Parts REFERENCING OLD TABLE AS SearchOld FOR EACH STATEMENT EXECUTE FUNCTION VL_Parts_SearchKeep_Delete()
--
INSERT INTO VL_Parts_SearchText SELECT PartID AS RowKey, CONCAT_WS(' ', LOWER(PartID), LOWER(Name), LOWER(Description), LOWER(PartNumber)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, PartID AS Sort3 FROM VL_Parts
--
INSERT INTO VL_Parts_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM VL_Parts_SearchText AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram
--
CREATE INDEX VL_Parts_SearchText_Trigrams ON VL_Parts_SearchText USING gin (SearchText gin_trgm_ops)
--
ANALYZE VL_Parts_SearchText
--
SELECT COUNT(*) FROM VL_Parts
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SET LOCAL client_min_messages = warning
--
CREATE INDEX IF NOT EXISTS VL_Products_Search_ID ON VL_Products USING gin (LOWER(ID) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Products_Search_Name ON VL_Products USING gin (LOWER(Name) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Products_Search_Description ON VL_Products USING gin (LOWER(Description) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Products_Search_PartNumber ON VL_Products USING gin (LOWER(PartNumber) gin_trgm_ops)
--
DROP TABLE IF EXISTS VL_Products_SearchText
--
DROP TABLE IF EXISTS VL_Products_SearchOrder
--
DROP TABLE IF EXISTS VL_Products_SearchGrams
--
CREATE TABLE VL_Products_SearchGrams (Gram TEXT PRIMARY KEY, Rows BIGINT NOT NULL)
--
CREATE TABLE VL_Products_SearchText AS SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(PartNumber)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM VL_Products WITH NO DATA
--
ALTER TABLE VL_Products_SearchText ADD PRIMARY KEY (RowKey)
--
CREATE TABLE VL_Products_SearchOrder (Version BIGINT NOT NULL, ChangedIn BIGINT)
--
INSERT INTO VL_Products_SearchOrder (Version) VALUES (CAST(random() * 9007199254740991 AS BIGINT))
--
DROP TABLE IF EXISTS VL_Products_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_Products_SearchGone (RowKey TEXT PRIMARY KEY)
--
DROP TRIGGER IF EXISTS VL_Products_Search_Insert ON VL_Products
--
DROP FUNCTION IF EXISTS VL_Products_SearchKeep_Insert()
--
CREATE FUNCTION VL_Products_SearchKeep_Insert() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_Products_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_Products_SearchGone) THEN WITH Gone AS (DELETE FROM VL_Products_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_Products_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_Products_SearchGrams SET Rows = VL_Products_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Products_SearchGrams.Gram = C.Gram; DELETE FROM VL_Products_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; WITH Added AS (INSERT INTO VL_Products_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(PartNumber)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_Products RETURNING RowKey, SearchText) INSERT INTO VL_Products_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Added AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_Products_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_Products_Search_Insert AFTER INSERT ON VL_Products REFERENCING NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_Products_SearchKeep_Insert()
--
DROP TRIGGER IF EXISTS VL_Products_Search_Update ON VL_Products
--
DROP FUNCTION IF EXISTS VL_Products_SearchKeep_Update()
--
CREATE FUNCTION VL_Products_SearchKeep_Update() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF NOT EXISTS (SELECT ID, Name, Description, PartNumber FROM SearchOld EXCEPT ALL SELECT ID, Name, Description, PartNumber FROM SearchNew) AND NOT EXISTS (SELECT ID, Name, Description, PartNumber FROM SearchNew EXCEPT ALL SELECT ID, Name, Description, PartNumber FROM SearchOld) THEN RETURN NULL; END IF; UPDATE VL_Products_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_Products_SearchGone) THEN WITH Gone AS (DELETE FROM VL_Products_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_Products_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_Products_SearchGrams SET Rows = VL_Products_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Products_SearchGrams.Gram = C.Gram; DELETE FROM VL_Products_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; DELETE FROM VL_Products_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, Name, Description, PartNumber FROM SearchOld EXCEPT SELECT ID, Name, Description, PartNumber FROM SearchNew) AS E)); INSERT INTO VL_Products_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(PartNumber)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_Products WHERE VL_Products.ID IN (SELECT ID FROM (SELECT ID, Name, Description, PartNumber FROM SearchNew EXCEPT SELECT ID, Name, Description, PartNumber FROM SearchOld) AS E); INSERT INTO VL_Products_SearchGrams (Gram, Rows) SELECT Gram, CAST(SUM(N) AS BIGINT) FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(PartNumber)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_Products WHERE VL_Products.ID IN (SELECT ID FROM (SELECT ID, Name, Description, PartNumber FROM SearchNew EXCEPT SELECT ID, Name, Description, PartNumber FROM SearchOld) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram UNION ALL SELECT O.Gram, -O.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(PartNumber)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchOld AS VL_Products WHERE VL_Products.ID IN (SELECT ID FROM (SELECT ID, Name, Description, PartNumber FROM SearchOld EXCEPT SELECT ID, Name, Description, PartNumber FROM SearchNew) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS O) AS D GROUP BY Gram HAVING SUM(N) <> 0 ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_Products_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_Products_Search_Update AFTER UPDATE ON VL_Products REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_Products_SearchKeep_Update()
--
DROP TRIGGER IF EXISTS VL_Products_Search_Delete ON VL_Products
--
DROP FUNCTION IF EXISTS VL_Products_SearchKeep_Delete()
--
CREATE FUNCTION VL_Products_SearchKeep_Delete() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_Products_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF current_setting('vellart.hold_search_deletes', true) = '1' THEN INSERT INTO VL_Products_SearchGone (RowKey) SELECT ID FROM SearchOld ORDER BY 1 ON CONFLICT DO NOTHING; ELSE WITH Gone AS (DELETE FROM VL_Products_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L) RETURNING RowKey, SearchText) UPDATE VL_Products_SearchGrams SET Rows = VL_Products_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Products_SearchGrams.Gram = C.Gram; END IF; RETURN NULL; END$$
--
CREATE TRIGGER VL_Products_Search_Delete AFTER DELETE ON VL_Products REFERENCING OLD TABLE AS SearchOld FOR EACH STATEMENT EXECUTE FUNCTION VL_Products_SearchKeep_Delete()
--
INSERT INTO VL_Products_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(PartNumber)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM VL_Products
--
INSERT INTO VL_Products_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM VL_Products_SearchText AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram
--
CREATE INDEX VL_Products_SearchText_Trigrams ON VL_Products_SearchText USING gin (SearchText gin_trgm_ops)
--
ANALYZE VL_Products_SearchText
--
SELECT COUNT(*) FROM VL_Products
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SET LOCAL client_min_messages = warning
--
CREATE INDEX IF NOT EXISTS VL_Categories_Search_CategoryID ON VL_Categories USING gin (LOWER(CategoryID) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Categories_Search_CategoryName ON VL_Categories USING gin (LOWER(CategoryName) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Categories_Search_CategoryDescription ON VL_Categories USING gin (LOWER(CategoryDescription) gin_trgm_ops)
--
DROP TABLE IF EXISTS VL_Categories_SearchText
--
DROP TABLE IF EXISTS VL_Categories_SearchOrder
--
DROP TABLE IF EXISTS VL_Categories_SearchGrams
--
CREATE TABLE VL_Categories_SearchGrams (Gram TEXT PRIMARY KEY, Rows BIGINT NOT NULL)
--
CREATE TABLE VL_Categories_SearchText AS SELECT CategoryID AS RowKey, CONCAT_WS(' ', LOWER(CategoryID), LOWER(CategoryName), LOWER(CategoryDescription)) AS SearchText, LOWER(CategoryName) AS Sort1, CategoryName AS Sort2, CategoryID AS Sort3 FROM VL_Categories WITH NO DATA
--
ALTER TABLE VL_Categories_SearchText ADD PRIMARY KEY (RowKey)
--
CREATE TABLE VL_Categories_SearchOrder (Version BIGINT NOT NULL, ChangedIn BIGINT)
--
INSERT INTO VL_Categories_SearchOrder (Version) VALUES (CAST(random() * 9007199254740991 AS BIGINT))
--
DROP TABLE IF EXISTS VL_Categories_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_Categories_SearchGone (RowKey TEXT PRIMARY KEY)
--
DROP TRIGGER IF EXISTS VL_Categories_Search_Insert ON VL_Categories
--
DROP FUNCTION IF EXISTS VL_Categories_SearchKeep_Insert()
--
CREATE FUNCTION VL_Categories_SearchKeep_Insert() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_Categories_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_Categories_SearchGone) THEN WITH Gone AS (DELETE FROM VL_Categories_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_Categories_SearchGone WHERE RowKey IN (SELECT CategoryID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_Categories_SearchGrams SET Rows = VL_Categories_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Categories_SearchGrams.Gram = C.Gram; DELETE FROM VL_Categories_SearchGone WHERE RowKey IN (SELECT CategoryID FROM SearchNew); END IF; WITH Added AS (INSERT INTO VL_Categories_SearchText SELECT CategoryID AS RowKey, CONCAT_WS(' ', LOWER(CategoryID), LOWER(CategoryName), LOWER(CategoryDescription)) AS SearchText, LOWER(CategoryName) AS Sort1, CategoryName AS Sort2, CategoryID AS Sort3 FROM SearchNew AS VL_Categories RETURNING RowKey, SearchText) INSERT INTO VL_Categories_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Added AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_Categories_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_Categories_Search_Insert AFTER INSERT ON VL_Categories REFERENCING NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_Categories_SearchKeep_Insert()
--
DROP TRIGGER IF EXISTS VL_Categories_Search_Update ON VL_Categories
--
DROP FUNCTION IF EXISTS VL_Categories_SearchKeep_Update()
--
CREATE FUNCTION VL_Categories_SearchKeep_Update() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF NOT EXISTS (SELECT CategoryID, CategoryName, CategoryDescription FROM SearchOld EXCEPT ALL SELECT CategoryID, CategoryName, CategoryDescription FROM SearchNew) AND NOT EXISTS (SELECT CategoryID, CategoryName, CategoryDescription FROM SearchNew EXCEPT ALL SELECT CategoryID, CategoryName, CategoryDescription FROM SearchOld) THEN RETURN NULL; END IF; UPDATE VL_Categories_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_Categories_SearchGone) THEN WITH Gone AS (DELETE FROM VL_Categories_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_Categories_SearchGone WHERE RowKey IN (SELECT CategoryID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_Categories_SearchGrams SET Rows = VL_Categories_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Categories_SearchGrams.Gram = C.Gram; DELETE FROM VL_Categories_SearchGone WHERE RowKey IN (SELECT CategoryID FROM SearchNew); END IF; DELETE FROM VL_Categories_SearchText WHERE RowKey IN (SELECT L.CategoryID FROM SearchOld AS L WHERE L.CategoryID IN (SELECT CategoryID FROM (SELECT CategoryID, CategoryName, CategoryDescription FROM SearchOld EXCEPT SELECT CategoryID, CategoryName, CategoryDescription FROM SearchNew) AS E)); INSERT INTO VL_Categories_SearchText SELECT CategoryID AS RowKey, CONCAT_WS(' ', LOWER(CategoryID), LOWER(CategoryName), LOWER(CategoryDescription)) AS SearchText, LOWER(CategoryName) AS Sort1, CategoryName AS Sort2, CategoryID AS Sort3 FROM SearchNew AS VL_Categories WHERE VL_Categories.CategoryID IN (SELECT CategoryID FROM (SELECT CategoryID, CategoryName, CategoryDescription FROM SearchNew EXCEPT SELECT CategoryID, CategoryName, CategoryDescription FROM SearchOld) AS E); INSERT INTO VL_Categories_SearchGrams (Gram, Rows) SELECT Gram, CAST(SUM(N) AS BIGINT) FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT CategoryID AS RowKey, CONCAT_WS(' ', LOWER(CategoryID), LOWER(CategoryName), LOWER(CategoryDescription)) AS SearchText, LOWER(CategoryName) AS Sort1, CategoryName AS Sort2, CategoryID AS Sort3 FROM SearchNew AS VL_Categories WHERE VL_Categories.CategoryID IN (SELECT CategoryID FROM (SELECT CategoryID, CategoryName, CategoryDescription FROM SearchNew EXCEPT SELECT CategoryID, CategoryName, CategoryDescription FROM SearchOld) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram UNION ALL SELECT O.Gram, -O.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT CategoryID AS RowKey, CONCAT_WS(' ', LOWER(CategoryID), LOWER(CategoryName), LOWER(CategoryDescription)) AS SearchText, LOWER(CategoryName) AS Sort1, CategoryName AS Sort2, CategoryID AS Sort3 FROM SearchOld AS VL_Categories WHERE VL_Categories.CategoryID IN (SELECT CategoryID FROM (SELECT CategoryID, CategoryName, CategoryDescription FROM SearchOld EXCEPT SELECT CategoryID, CategoryName, CategoryDescription FROM SearchNew) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS O) AS D GROUP BY Gram HAVING SUM(N) <> 0 ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_Categories_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_Categories_Search_Update AFTER UPDATE ON VL_Categories REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_Categories_SearchKeep_Update()
--
DROP TRIGGER IF EXISTS VL_Categories_Search_Delete ON VL_Categories
--
DROP FUNCTION IF EXISTS VL_Categories_SearchKeep_Delete()
--
CREATE FUNCTION VL_Categories_SearchKeep_Delete() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_Categories_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF current_setting('vellart.hold_search_deletes', true) = '1' THEN INSERT INTO VL_Categories_SearchGone (RowKey) SELECT CategoryID FROM SearchOld ORDER BY 1 ON CONFLICT DO NOTHING; ELSE WITH Gone AS (DELETE FROM VL_Categories_SearchText WHERE RowKey IN (SELECT L.CategoryID FROM SearchOld AS L) RETURNING RowKey, SearchText) UPDATE VL_Categories_SearchGrams SET Rows = VL_Categories_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Categories_SearchGrams.Gram = C.Gram; END IF; RETURN NULL; END$$
--
CREATE TRIGGER VL_Categories_Search_Delete AFTER DELETE ON VL_Categories REFERENCING OLD TABLE AS SearchOld FOR EACH STATEMENT EXECUTE FUNCTION VL_Categories_SearchKeep_Delete()
--
INSERT INTO VL_Categories_SearchText SELECT CategoryID AS RowKey, CONCAT_WS(' ', LOWER(CategoryID), LOWER(CategoryName), LOWER(CategoryDescription)) AS SearchText, LOWER(CategoryName) AS Sort1, CategoryName AS Sort2, CategoryID AS Sort3 FROM VL_Categories
--
INSERT INTO VL_Categories_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM VL_Categories_SearchText AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram
--
CREATE INDEX VL_Categories_SearchText_Trigrams ON VL_Categories_SearchText USING gin (SearchText gin_trgm_ops)
--
ANALYZE VL_Categories_SearchText
--
SELECT COUNT(*) FROM VL_Categories
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SET LOCAL client_min_messages = warning
--
CREATE INDEX IF NOT EXISTS VL_Manufacturers_Search_ID ON VL_Manufacturers USING gin (LOWER(ID) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Manufacturers_Search_Name ON VL_Manufacturers USING gin (LOWER(Name) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Manufacturers_Search_Description ON VL_Manufacturers USING gin (LOWER(Description) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Manufacturers_Search_URL ON VL_Manufacturers USING gin (LOWER(URL) gin_trgm_ops)
--
DROP TABLE IF EXISTS VL_Manufacturers_SearchText
--
DROP TABLE IF EXISTS VL_Manufacturers_SearchOrder
--
DROP TABLE IF EXISTS VL_Manufacturers_SearchGrams
--
CREATE TABLE VL_Manufacturers_SearchGrams (Gram TEXT PRIMARY KEY, Rows BIGINT NOT NULL)
--
CREATE TABLE VL_Manufacturers_SearchText AS SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(URL)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM VL_Manufacturers WITH NO DATA
--
ALTER TABLE VL_Manufacturers_SearchText ADD PRIMARY KEY (RowKey)
--
CREATE TABLE VL_Manufacturers_SearchOrder (Version BIGINT NOT NULL, ChangedIn BIGINT)
--
INSERT INTO VL_Manufacturers_SearchOrder (Version) VALUES (CAST(random() * 9007199254740991 AS BIGINT))
--
DROP TABLE IF EXISTS VL_Manufacturers_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_Manufacturers_SearchGone (RowKey TEXT PRIMARY KEY)
--
DROP TRIGGER IF EXISTS VL_Manufacturers_Search_Insert ON VL_Manufacturers
--
DROP FUNCTION IF EXISTS VL_Manufacturers_SearchKeep_Insert()
--
CREATE FUNCTION VL_Manufacturers_SearchKeep_Insert() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_Manufacturers_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_Manufacturers_SearchGone) THEN WITH Gone AS (DELETE FROM VL_Manufacturers_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_Manufacturers_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_Manufacturers_SearchGrams SET Rows = VL_Manufacturers_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Manufacturers_SearchGrams.Gram = C.Gram; DELETE FROM VL_Manufacturers_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; WITH Added AS (INSERT INTO VL_Manufacturers_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(URL)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_Manufacturers RETURNING RowKey, SearchText) INSERT INTO VL_Manufacturers_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Added AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_Manufacturers_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_Manufacturers_Search_Insert AFTER INSERT ON VL_Manufacturers REFERENCING NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_Manufacturers_SearchKeep_Insert()
--
DROP TRIGGER IF EXISTS VL_Manufacturers_Search_Update ON VL_Manufacturers
--
DROP FUNCTION IF EXISTS VL_Manufacturers_SearchKeep_Update()
--
CREATE FUNCTION VL_Manufacturers_SearchKeep_Update() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF NOT EXISTS (SELECT ID, Name, Description, URL FROM SearchOld EXCEPT ALL SELECT ID, Name, Description, URL FROM SearchNew) AND NOT EXISTS (SELECT ID, Name, Description, URL FROM SearchNew EXCEPT ALL SELECT ID, Name, Description, URL FROM SearchOld) THEN RETURN NULL; END IF; UPDATE VL_Manufacturers_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_Manufacturers_SearchGone) THEN WITH Gone AS (DELETE FROM VL_Manufacturers_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_Manufacturers_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_Manufacturers_SearchGrams SET Rows = VL_Manufacturers_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Manufacturers_SearchGrams.Gram = C.Gram; DELETE FROM VL_Manufacturers_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; DELETE FROM VL_Manufacturers_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, Name, Description, URL FROM SearchOld EXCEPT SELECT ID, Name, Description, URL FROM SearchNew) AS E)); INSERT INTO VL_Manufacturers_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(URL)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_Manufacturers WHERE VL_Manufacturers.ID IN (SELECT ID FROM (SELECT ID, Name, Description, URL FROM SearchNew EXCEPT SELECT ID, Name, Description, URL FROM SearchOld) AS E); INSERT INTO VL_Manufacturers_SearchGrams (Gram, Rows) SELECT Gram, CAST(SUM(N) AS BIGINT) FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(URL)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_Manufacturers WHERE VL_Manufacturers.ID IN (SELECT ID FROM (SELECT ID, Name, Description, URL FROM SearchNew EXCEPT SELECT ID, Name, Description, URL FROM SearchOld) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram UNION ALL SELECT O.Gram, -O.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(URL)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchOld AS VL_Manufacturers WHERE VL_Manufacturers.ID IN (SELECT ID FROM (SELECT ID, Name, Description, URL FROM SearchOld EXCEPT SELECT ID, Name, Description, URL FROM SearchNew) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS O) AS D GROUP BY Gram HAVING SUM(N) <> 0 ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_Manufacturers_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_Manufacturers_Search_Update AFTER UPDATE ON VL_Manufacturers REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_Manufacturers_SearchKeep_Update()
--
DROP TRIGGER IF EXISTS VL_Manufacturers_Search_Delete ON VL_Manufacturers
--
DROP FUNCTION IF EXISTS VL_Manufacturers_SearchKeep_Delete()
--
CREATE FUNCTION VL_Manufacturers_SearchKeep_Delete() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_Manufacturers_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF current_setting('vellart.hold_search_deletes', true) = '1' THEN INSERT INTO VL_Manufacturers_SearchGone (RowKey) SELECT ID FROM SearchOld ORDER BY 1 ON CONFLICT DO NOTHING; ELSE WITH Gone AS (DELETE FROM VL_Manufacturers_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L) RETURNING RowKey, SearchText) UPDATE VL_Manufacturers_SearchGrams SET Rows = VL_Manufacturers_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Manufacturers_SearchGrams.Gram = C.Gram; END IF; RETURN NULL; END$$
--
CREATE TRIGGER VL_Manufacturers_Search_Delete AFTER DELETE ON VL_Manufacturers REFERENCING OLD TABLE AS SearchOld FOR EACH STATEMENT EXECUTE FUNCTION VL_Manufacturers_SearchKeep_Delete()
--
INSERT INTO VL_Manufacturers_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(URL)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM VL_Manufacturers
--
INSERT INTO VL_Manufacturers_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM VL_Manufacturers_SearchText AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram
--
CREATE INDEX VL_Manufacturers_SearchText_Trigrams ON VL_Manufacturers_SearchText USING gin (SearchText gin_trgm_ops)
--
ANALYZE VL_Manufacturers_SearchText
--
SELECT COUNT(*) FROM VL_Manufacturers
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SET LOCAL client_min_messages = warning
--
CREATE INDEX IF NOT EXISTS VL_ManufacturerPartNumbers_Search_ID ON VL_ManufacturerPartNumbers USING gin (LOWER(ID) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_ManufacturerPartNumbers_Search_Name ON VL_ManufacturerPartNumbers USING gin (LOWER(Name) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_ManufacturerPartNumbers_Search_Description ON VL_ManufacturerPartNumbers USING gin (LOWER(Description) gin_trgm_ops)
--
DROP TABLE IF EXISTS VL_ManufacturerPartNumbers_SearchText
--
DROP TABLE IF EXISTS VL_ManufacturerPartNumbers_SearchOrder
--
DROP TABLE IF EXISTS VL_ManufacturerPartNumbers_SearchGrams
--
CREATE TABLE VL_ManufacturerPartNumbers_SearchGrams (Gram TEXT PRIMARY KEY, Rows BIGINT NOT NULL)
--
CREATE TABLE VL_ManufacturerPartNumbers_SearchText AS SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM VL_ManufacturerPartNumbers WITH NO DATA
--
ALTER TABLE VL_ManufacturerPartNumbers_SearchText ADD PRIMARY KEY (RowKey)
--
CREATE TABLE VL_ManufacturerPartNumbers_SearchOrder (Version BIGINT NOT NULL, ChangedIn BIGINT)
--
INSERT INTO VL_ManufacturerPartNumbers_SearchOrder (Version) VALUES (CAST(random() * 9007199254740991 AS BIGINT))
--
DROP TABLE IF EXISTS VL_ManufacturerPartNumbers_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_ManufacturerPartNumbers_SearchGone (RowKey TEXT PRIMARY KEY)
--
DROP TRIGGER IF EXISTS VL_ManufacturerPartNumbers_Search_Insert ON VL_ManufacturerPartNumbers
--
DROP FUNCTION IF EXISTS VL_ManufacturerPartNumbers_SearchKeep_Insert()
--
CREATE FUNCTION VL_ManufacturerPartNumbers_SearchKeep_Insert() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_ManufacturerPartNumbers_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_ManufacturerPartNumbers_SearchGone) THEN WITH Gone AS (DELETE FROM VL_ManufacturerPartNumbers_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_ManufacturerPartNumbers_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_ManufacturerPartNumbers_SearchGrams SET Rows = VL_ManufacturerPartNumbers_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_ManufacturerPartNumbers_SearchGrams.Gram = C.Gram; DELETE FROM VL_ManufacturerPartNumbers_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; WITH Added AS (INSERT INTO VL_ManufacturerPartNumbers_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_ManufacturerPartNumbers RETURNING RowKey, SearchText) INSERT INTO VL_ManufacturerPartNumbers_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Added AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_ManufacturerPartNumbers_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_ManufacturerPartNumbers_Search_Insert AFTER INSERT ON VL_ManufacturerPartNumbers REFERENCING NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_ManufacturerPartNumbers_SearchKeep_Insert()
--
DROP TRIGGER IF EXISTS VL_ManufacturerPartNumbers_Search_Update ON VL_ManufacturerPartNumbers
--
DROP FUNCTION IF EXISTS VL_ManufacturerPartNumbers_SearchKeep_Update()
--
CREATE FUNCTION VL_ManufacturerPartNumbers_SearchKeep_Update() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF NOT EXISTS (SELECT ID, Name, Description FROM SearchOld EXCEPT ALL SELECT ID, Name, Description FROM SearchNew) AND NOT EXISTS (SELECT ID, Name, Description FROM SearchNew EXCEPT ALL SELECT ID, Name, Description FROM SearchOld) THEN RETURN NULL; END IF; UPDATE VL_ManufacturerPartNumbers_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_ManufacturerPartNumbers_SearchGone) THEN WITH Gone AS (DELETE FROM VL_ManufacturerPartNumbers_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_ManufacturerPartNumbers_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_ManufacturerPartNumbers_SearchGrams SET Rows = VL_ManufacturerPartNumbers_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_ManufacturerPartNumbers_SearchGrams.Gram = C.Gram; DELETE FROM VL_ManufacturerPartNumbers_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; DELETE FROM VL_ManufacturerPartNumbers_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, Name, Description FROM SearchOld EXCEPT SELECT ID, Name, Description FROM SearchNew) AS E)); INSERT INTO VL_ManufacturerPartNumbers_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_ManufacturerPartNumbers WHERE VL_ManufacturerPartNumbers.ID IN (SELECT ID FROM (SELECT ID, Name, Description FROM SearchNew EXCEPT SELECT ID, Name, Description FROM SearchOld) AS E); INSERT INTO VL_ManufacturerPartNumbers_SearchGrams (Gram, Rows) SELECT Gram, CAST(SUM(N) AS BIGINT) FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_ManufacturerPartNumbers WHERE VL_ManufacturerPartNumbers.ID IN (SELECT ID FROM (SELECT ID, Name, Description FROM SearchNew EXCEPT SELECT ID, Name, Description FROM SearchOld) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram UNION ALL SELECT O.Gram, -O.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchOld AS VL_ManufacturerPartNumbers WHERE VL_ManufacturerPartNumbers.ID IN (SELECT ID FROM (SELECT ID, Name, Description FROM SearchOld EXCEPT SELECT ID, Name, Description FROM SearchNew) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS O) AS D GROUP BY Gram HAVING SUM(N) <> 0 ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_ManufacturerPartNumbers_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_ManufacturerPartNumbers_Search_Update AFTER UPDATE ON VL_ManufacturerPartNumbers REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_ManufacturerPartNumbers_SearchKeep_Update()
--
DROP TRIGGER IF EXISTS VL_ManufacturerPartNumbers_Search_Delete ON VL_ManufacturerPartNumbers
--
DROP FUNCTION IF EXISTS VL_ManufacturerPartNumbers_SearchKeep_Delete()
--
CREATE FUNCTION VL_ManufacturerPartNumbers_SearchKeep_Delete() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_ManufacturerPartNumbers_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF current_setting('vellart.hold_search_deletes', true) = '1' THEN INSERT INTO VL_ManufacturerPartNumbers_SearchGone (RowKey) SELECT ID FROM SearchOld ORDER BY 1 ON CONFLICT DO NOTHING; ELSE WITH Gone AS (DELETE FROM VL_ManufacturerPartNumbers_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L) RETURNING RowKey, SearchText) UPDATE VL_ManufacturerPartNumbers_SearchGrams SET Rows = VL_ManufacturerPartNumbers_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_ManufacturerPartNumbers_SearchGrams.Gram = C.Gram; END IF; RETURN NULL; END$$
--
CREATE TRIGGER VL_ManufacturerPartNumbers_Search_Delete AFTER DELETE ON VL_ManufacturerPartNumbers REFERENCING OLD TABLE AS SearchOld FOR EACH STATEMENT EXECUTE FUNCTION VL_ManufacturerPartNumbers_SearchKeep_Delete()
--
INSERT INTO VL_ManufacturerPartNumbers_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM VL_ManufacturerPartNumbers
--
INSERT INTO VL_ManufacturerPartNumbers_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM VL_ManufacturerPartNumbers_SearchText AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram
--
CREATE INDEX VL_ManufacturerPartNumbers_SearchText_Trigrams ON VL_ManufacturerPartNumbers_SearchText USING gin (SearchText gin_trgm_ops)
--
ANALYZE VL_ManufacturerPartNumbers_SearchText
--
SELECT COUNT(*) FROM VL_ManufacturerPartNumbers
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SET LOCAL client_min_messages = warning
--
CREATE INDEX IF NOT EXISTS VL_PartAttributeGroups_Search_ID ON VL_PartAttributeGroups USING gin (LOWER(ID) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_PartAttributeGroups_Search_Name ON VL_PartAttributeGroups USING gin (LOWER(Name) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_PartAttributeGroups_Search_Description ON VL_PartAttributeGroups USING gin (LOWER(Description) gin_trgm_ops)
--
DROP TABLE IF EXISTS VL_PartAttributeGroups_SearchText
--
DROP TABLE IF EXISTS VL_PartAttributeGroups_SearchOrder
--
DROP TABLE IF EXISTS VL_PartAttributeGroups_SearchGrams
--
CREATE TABLE VL_PartAttributeGroups_SearchGrams (Gram TEXT PRIMARY KEY, Rows BIGINT NOT NULL)
--
CREATE TABLE VL_PartAttributeGroups_SearchText AS SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM VL_PartAttributeGroups WITH NO DATA
--
ALTER TABLE VL_PartAttributeGroups_SearchText ADD PRIMARY KEY (RowKey)
--
CREATE TABLE VL_PartAttributeGroups_SearchOrder (Version BIGINT NOT NULL, ChangedIn BIGINT)
--
INSERT INTO VL_PartAttributeGroups_SearchOrder (Version) VALUES (CAST(random() * 9007199254740991 AS BIGINT))
--
DROP TABLE IF EXISTS VL_PartAttributeGroups_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_PartAttributeGroups_SearchGone (RowKey TEXT PRIMARY KEY)
--
DROP TRIGGER IF EXISTS VL_PartAttributeGroups_Search_Insert ON VL_PartAttributeGroups
--
DROP FUNCTION IF EXISTS VL_PartAttributeGroups_SearchKeep_Insert()
--
CREATE FUNCTION VL_PartAttributeGroups_SearchKeep_Insert() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_PartAttributeGroups_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_PartAttributeGroups_SearchGone) THEN WITH Gone AS (DELETE FROM VL_PartAttributeGroups_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_PartAttributeGroups_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_PartAttributeGroups_SearchGrams SET Rows = VL_PartAttributeGroups_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_PartAttributeGroups_SearchGrams.Gram = C.Gram; DELETE FROM VL_PartAttributeGroups_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; WITH Added AS (INSERT INTO VL_PartAttributeGroups_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_PartAttributeGroups RETURNING RowKey, SearchText) INSERT INTO VL_PartAttributeGroups_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Added AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_PartAttributeGroups_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_PartAttributeGroups_Search_Insert AFTER INSERT ON VL_PartAttributeGroups REFERENCING NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_PartAttributeGroups_SearchKeep_Insert()
--
DROP TRIGGER IF EXISTS VL_PartAttributeGroups_Search_Update ON VL_PartAttributeGroups
--
DROP FUNCTION IF EXISTS VL_PartAttributeGroups_SearchKeep_Update()
--
CREATE FUNCTION VL_PartAttributeGroups_SearchKeep_Update() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF NOT EXISTS (SELECT ID, Name, Description FROM SearchOld EXCEPT ALL SELECT ID, Name, Description FROM SearchNew) AND NOT EXISTS (SELECT ID, Name, Description FROM SearchNew EXCEPT ALL SELECT ID, Name, Description FROM SearchOld) THEN RETURN NULL; END IF; UPDATE VL_PartAttributeGroups_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_PartAttributeGroups_SearchGone) THEN WITH Gone AS (DELETE FROM VL_PartAttributeGroups_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_PartAttributeGroups_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_PartAttributeGroups_SearchGrams SET Rows = VL_PartAttributeGroups_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_PartAttributeGroups_SearchGrams.Gram = C.Gram; DELETE FROM VL_PartAttributeGroups_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; DELETE FROM VL_PartAttributeGroups_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, Name, Description FROM SearchOld EXCEPT SELECT ID, Name, Description FROM SearchNew) AS E)); INSERT INTO VL_PartAttributeGroups_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_PartAttributeGroups WHERE VL_PartAttributeGroups.ID IN (SELECT ID FROM (SELECT ID, Name, Description FROM SearchNew EXCEPT SELECT ID, Name, Description FROM SearchOld) AS E); INSERT INTO VL_PartAttributeGroups_SearchGrams (Gram, Rows) SELECT Gram, CAST(SUM(N) AS BIGINT) FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_PartAttributeGroups WHERE VL_PartAttributeGroups.ID IN (SELECT ID FROM (SELECT ID, Name, Description FROM SearchNew EXCEPT SELECT ID, Name, Description FROM SearchOld) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram UNION ALL SELECT O.Gram, -O.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchOld AS VL_PartAttributeGroups WHERE VL_PartAttributeGroups.ID IN (SELECT ID FROM (SELECT ID, Name, Description FROM SearchOld EXCEPT SELECT ID, Name, Description FROM SearchNew) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS O) AS D GROUP BY Gram HAVING SUM(N) <> 0 ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_PartAttributeGroups_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_PartAttributeGroups_Search_Update AFTER UPDATE ON VL_PartAttributeGroups REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_PartAttributeGroups_SearchKeep_Update()
--
DROP TRIGGER IF EXISTS VL_PartAttributeGroups_Search_Delete ON VL_PartAttributeGroups
--
DROP FUNCTION IF EXISTS VL_PartAttributeGroups_SearchKeep_Delete()
--
CREATE FUNCTION VL_PartAttributeGroups_SearchKeep_Delete() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_PartAttributeGroups_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF current_setting('vellart.hold_search_deletes', true) = '1' THEN INSERT INTO VL_PartAttributeGroups_SearchGone (RowKey) SELECT ID FROM SearchOld ORDER BY 1 ON CONFLICT DO NOTHING; ELSE WITH Gone AS (DELETE FROM VL_PartAttributeGroups_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L) RETURNING RowKey, SearchText) UPDATE VL_PartAttributeGroups_SearchGrams SET Rows = VL_PartAttributeGroups_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_PartAttributeGroups_SearchGrams.Gram = C.Gram; END IF; RETURN NULL; END$$
--
CREATE TRIGGER VL_PartAttributeGroups_Search_Delete AFTER DELETE ON VL_PartAttributeGroups REFERENCING OLD TABLE AS SearchOld FOR EACH STATEMENT EXECUTE FUNCTION VL_PartAttributeGroups_SearchKeep_Delete()
--
INSERT INTO VL_PartAttributeGroups_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM VL_PartAttributeGroups
--
INSERT INTO VL_PartAttributeGroups_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM VL_PartAttributeGroups_SearchText AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram
--
CREATE INDEX VL_PartAttributeGroups_SearchText_Trigrams ON VL_PartAttributeGroups_SearchText USING gin (SearchText gin_trgm_ops)
--
ANALYZE VL_PartAttributeGroups_SearchText
--
SELECT COUNT(*) FROM VL_PartAttributeGroups
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SET LOCAL client_min_messages = warning
--
CREATE INDEX IF NOT EXISTS VL_ProductAttributeGroups_Search_ID ON VL_ProductAttributeGroups USING gin (LOWER(ID) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_ProductAttributeGroups_Search_Name ON VL_ProductAttributeGroups USING gin (LOWER(Name) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_ProductAttributeGroups_Search_Description ON VL_ProductAttributeGroups USING gin (LOWER(Description) gin_trgm_ops)
--
DROP TABLE IF EXISTS VL_ProductAttributeGroups_SearchText
--
DROP TABLE IF EXISTS VL_ProductAttributeGroups_SearchOrder
--
DROP TABLE IF EXISTS VL_ProductAttributeGroups_SearchGrams
--
CREATE TABLE VL_ProductAttributeGroups_SearchGrams (Gram TEXT PRIMARY KEY, Rows BIGINT NOT NULL)
--
CREATE TABLE VL_ProductAttributeGroups_SearchText AS SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM VL_ProductAttributeGroups WITH NO DATA
--
ALTER TABLE VL_ProductAttributeGroups_SearchText ADD PRIMARY KEY (RowKey)
--
CREATE TABLE VL_ProductAttributeGroups_SearchOrder (Version BIGINT NOT NULL, ChangedIn BIGINT)
--
INSERT INTO VL_ProductAttributeGroups_SearchOrder (Version) VALUES (CAST(random() * 9007199254740991 AS BIGINT))
--
DROP TABLE IF EXISTS VL_ProductAttributeGroups_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_ProductAttributeGroups_SearchGone (RowKey TEXT PRIMARY KEY)
--
DROP TRIGGER IF EXISTS VL_ProductAttributeGroups_Search_Insert ON VL_ProductAttributeGroups
--
DROP FUNCTION IF EXISTS VL_ProductAttributeGroups_SearchKeep_Insert()
--
CREATE FUNCTION VL_ProductAttributeGroups_SearchKeep_Insert() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_ProductAttributeGroups_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_ProductAttributeGroups_SearchGone) THEN WITH Gone AS (DELETE FROM VL_ProductAttributeGroups_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_ProductAttributeGroups_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_ProductAttributeGroups_SearchGrams SET Rows = VL_ProductAttributeGroups_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_ProductAttributeGroups_SearchGrams.Gram = C.Gram; DELETE FROM VL_ProductAttributeGroups_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; WITH Added AS (INSERT INTO VL_ProductAttributeGroups_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_ProductAttributeGroups RETURNING RowKey, SearchText) INSERT INTO VL_ProductAttributeGroups_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Added AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_ProductAttributeGroups_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_ProductAttributeGroups_Search_Insert AFTER INSERT ON VL_ProductAttributeGroups REFERENCING NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_ProductAttributeGroups_SearchKeep_Insert()
--
DROP TRIGGER IF EXISTS VL_ProductAttributeGroups_Search_Update ON VL_ProductAttributeGroups
--
DROP FUNCTION IF EXISTS VL_ProductAttributeGroups_SearchKeep_Update()
--
CREATE FUNCTION VL_ProductAttributeGroups_SearchKeep_Update() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF NOT EXISTS (SELECT ID, Name, Description FROM SearchOld EXCEPT ALL SELECT ID, Name, Description FROM SearchNew) AND NOT EXISTS (SELECT ID, Name, Description FROM SearchNew EXCEPT ALL SELECT ID, Name, Description FROM SearchOld) THEN RETURN NULL; END IF; UPDATE VL_ProductAttributeGroups_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_ProductAttributeGroups_SearchGone) THEN WITH Gone AS (DELETE FROM VL_ProductAttributeGroups_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_ProductAttributeGroups_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_ProductAttributeGroups_SearchGrams SET Rows = VL_ProductAttributeGroups_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_ProductAttributeGroups_SearchGrams.Gram = C.Gram; DELETE FROM VL_ProductAttributeGroups_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; DELETE FROM VL_ProductAttributeGroups_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, Name, Description FROM SearchOld EXCEPT SELECT ID, Name, Description FROM SearchNew) AS E)); INSERT INTO VL_ProductAttributeGroups_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_ProductAttributeGroups WHERE VL_ProductAttributeGroups.ID IN (SELECT ID FROM (SELECT ID, Name, Description FROM SearchNew EXCEPT SELECT ID, Name, Description FROM SearchOld) AS E); INSERT INTO VL_ProductAttributeGroups_SearchGrams (Gram, Rows) SELECT Gram, CAST(SUM(N) AS BIGINT) FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_ProductAttributeGroups WHERE VL_ProductAttributeGroups.ID IN (SELECT ID FROM (SELECT ID, Name, Description FROM SearchNew EXCEPT SELECT ID, Name, Description FROM SearchOld) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram UNION ALL SELECT O.Gram, -O.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchOld AS VL_ProductAttributeGroups WHERE VL_ProductAttributeGroups.ID IN (SELECT ID FROM (SELECT ID, Name, Description FROM SearchOld EXCEPT SELECT ID, Name, Description FROM SearchNew) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS O) AS D GROUP BY Gram HAVING SUM(N) <> 0 ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_ProductAttributeGroups_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_ProductAttributeGroups_Search_Update AFTER UPDATE ON VL_ProductAttributeGroups REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_ProductAttributeGroups_SearchKeep_Update()
--
DROP TRIGGER IF EXISTS VL_ProductAttributeGroups_Search_Delete ON VL_ProductAttributeGroups
--
DROP FUNCTION IF EXISTS VL_ProductAttributeGroups_SearchKeep_Delete()
--
CREATE FUNCTION VL_ProductAttributeGroups_SearchKeep_Delete() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_ProductAttributeGroups_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF current_setting('vellart.hold_search_deletes', true) = '1' THEN INSERT INTO VL_ProductAttributeGroups_SearchGone (RowKey) SELECT ID FROM SearchOld ORDER BY 1 ON CONFLICT DO NOTHING; ELSE WITH Gone AS (DELETE FROM VL_ProductAttributeGroups_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L) RETURNING RowKey, SearchText) UPDATE VL_ProductAttributeGroups_SearchGrams SET Rows = VL_ProductAttributeGroups_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_ProductAttributeGroups_SearchGrams.Gram = C.Gram; END IF; RETURN NULL; END$$
--
CREATE TRIGGER VL_ProductAttributeGroups_Search_Delete AFTER DELETE ON VL_ProductAttributeGroups REFERENCING OLD TABLE AS SearchOld FOR EACH STATEMENT EXECUTE FUNCTION VL_ProductAttributeGroups_SearchKeep_Delete()
--
INSERT INTO VL_ProductAttributeGroups_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM VL_ProductAttributeGroups
--
INSERT INTO VL_ProductAttributeGroups_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM VL_ProductAttributeGroups_SearchText AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram
--
CREATE INDEX VL_ProductAttributeGroups_SearchText_Trigrams ON VL_ProductAttributeGroups_SearchText USING gin (SearchText gin_trgm_ops)
--
ANALYZE VL_ProductAttributeGroups_SearchText
--
SELECT COUNT(*) FROM VL_ProductAttributeGroups
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SET LOCAL client_min_messages = warning
--
CREATE INDEX IF NOT EXISTS VL_MachineAttributeGroups_Search_ID ON VL_MachineAttributeGroups USING gin (LOWER(ID) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_MachineAttributeGroups_Search_Name ON VL_MachineAttributeGroups USING gin (LOWER(Name) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_MachineAttributeGroups_Search_Description ON VL_MachineAttributeGroups USING gin (LOWER(Description) gin_trgm_ops)
--
DROP TABLE IF EXISTS VL_MachineAttributeGroups_SearchText
--
DROP TABLE IF EXISTS VL_MachineAttributeGroups_SearchOrder
--
DROP TABLE IF EXISTS VL_MachineAttributeGroups_SearchGrams
--
CREATE TABLE VL_MachineAttributeGroups_SearchGrams (Gram TEXT PRIMARY KEY, Rows BIGINT NOT NULL)
--
CREATE TABLE VL_MachineAttributeGroups_SearchText AS SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM VL_MachineAttributeGroups WITH NO DATA
--
ALTER TABLE VL_MachineAttributeGroups_SearchText ADD PRIMARY KEY (RowKey)
--
CREATE TABLE VL_MachineAttributeGroups_SearchOrder (Version BIGINT NOT NULL, ChangedIn BIGINT)
--
INSERT INTO VL_MachineAttributeGroups_SearchOrder (Version) VALUES (CAST(random() * 9007199254740991 AS BIGINT))
--
DROP TABLE IF EXISTS VL_MachineAttributeGroups_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_MachineAttributeGroups_SearchGone (RowKey TEXT PRIMARY KEY)
--
DROP TRIGGER IF EXISTS VL_MachineAttributeGroups_Search_Insert ON VL_MachineAttributeGroups
--
DROP FUNCTION IF EXISTS VL_MachineAttributeGroups_SearchKeep_Insert()
--
CREATE FUNCTION VL_MachineAttributeGroups_SearchKeep_Insert() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_MachineAttributeGroups_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_MachineAttributeGroups_SearchGone) THEN WITH Gone AS (DELETE FROM VL_MachineAttributeGroups_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_MachineAttributeGroups_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_MachineAttributeGroups_SearchGrams SET Rows = VL_MachineAttributeGroups_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_MachineAttributeGroups_SearchGrams.Gram = C.Gram; DELETE FROM VL_MachineAttributeGroups_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; WITH Added AS (INSERT INTO VL_MachineAttributeGroups_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_MachineAttributeGroups RETURNING RowKey, SearchText) INSERT INTO VL_MachineAttributeGroups_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Added AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_MachineAttributeGroups_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_MachineAttributeGroups_Search_Insert AFTER INSERT ON VL_MachineAttributeGroups REFERENCING NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_MachineAttributeGroups_SearchKeep_Insert()
--
DROP TRIGGER IF EXISTS VL_MachineAttributeGroups_Search_Update ON VL_MachineAttributeGroups
--
DROP FUNCTION IF EXISTS VL_MachineAttributeGroups_SearchKeep_Update()
--
CREATE FUNCTION VL_MachineAttributeGroups_SearchKeep_Update() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF NOT EXISTS (SELECT ID, Name, Description FROM SearchOld EXCEPT ALL SELECT ID, Name, Description FROM SearchNew) AND NOT EXISTS (SELECT ID, Name, Description FROM SearchNew EXCEPT ALL SELECT ID, Name, Description FROM SearchOld) THEN RETURN NULL; END IF; UPDATE VL_MachineAttributeGroups_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_MachineAttributeGroups_SearchGone) THEN WITH Gone AS (DELETE FROM VL_MachineAttributeGroups_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_MachineAttributeGroups_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_MachineAttributeGroups_SearchGrams SET Rows = VL_MachineAttributeGroups_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_MachineAttributeGroups_SearchGrams.Gram = C.Gram; DELETE FROM VL_MachineAttributeGroups_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; DELETE FROM VL_MachineAttributeGroups_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, Name, Description FROM SearchOld EXCEPT SELECT ID, Name, Description FROM SearchNew) AS E)); INSERT INTO VL_MachineAttributeGroups_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_MachineAttributeGroups WHERE VL_MachineAttributeGroups.ID IN (SELECT ID FROM (SELECT ID, Name, Description FROM SearchNew EXCEPT SELECT ID, Name, Description FROM SearchOld) AS E); INSERT INTO VL_MachineAttributeGroups_SearchGrams (Gram, Rows) SELECT Gram, CAST(SUM(N) AS BIGINT) FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_MachineAttributeGroups WHERE VL_MachineAttributeGroups.ID IN (SELECT ID FROM (SELECT ID, Name, Description FROM SearchNew EXCEPT SELECT ID, Name, Description FROM SearchOld) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram UNION ALL SELECT O.Gram, -O.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchOld AS VL_MachineAttributeGroups WHERE VL_MachineAttributeGroups.ID IN (SELECT ID FROM (SELECT ID, Name, Description FROM SearchOld EXCEPT SELECT ID, Name, Description FROM SearchNew) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS O) AS D GROUP BY Gram HAVING SUM(N) <> 0 ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_MachineAttributeGroups_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_MachineAttributeGroups_Search_Update AFTER UPDATE ON VL_MachineAttributeGroups REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_MachineAttributeGroups_SearchKeep_Update()
--
DROP TRIGGER IF EXISTS VL_MachineAttributeGroups_Search_Delete ON VL_MachineAttributeGroups
--
DROP FUNCTION IF EXISTS VL_MachineAttributeGroups_SearchKeep_Delete()
--
CREATE FUNCTION VL_MachineAttributeGroups_SearchKeep_Delete() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_MachineAttributeGroups_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF current_setting('vellart.hold_search_deletes', true) = '1' THEN INSERT INTO VL_MachineAttributeGroups_SearchGone (RowKey) SELECT ID FROM SearchOld ORDER BY 1 ON CONFLICT DO NOTHING; ELSE WITH Gone AS (DELETE FROM VL_MachineAttributeGroups_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L) RETURNING RowKey, SearchText) UPDATE VL_MachineAttributeGroups_SearchGrams SET Rows = VL_MachineAttributeGroups_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_MachineAttributeGroups_SearchGrams.Gram = C.Gram; END IF; RETURN NULL; END$$
--
CREATE TRIGGER VL_MachineAttributeGroups_Search_Delete AFTER DELETE ON VL_MachineAttributeGroups REFERENCING OLD TABLE AS SearchOld FOR EACH STATEMENT EXECUTE FUNCTION VL_MachineAttributeGroups_SearchKeep_Delete()
--
INSERT INTO VL_MachineAttributeGroups_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM VL_MachineAttributeGroups
--
INSERT INTO VL_MachineAttributeGroups_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM VL_MachineAttributeGroups_SearchText AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram
--
CREATE INDEX VL_MachineAttributeGroups_SearchText_Trigrams ON VL_MachineAttributeGroups_SearchText USING gin (SearchText gin_trgm_ops)
--
ANALYZE VL_MachineAttributeGroups_SearchText
--
SELECT COUNT(*) FROM VL_MachineAttributeGroups
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SET LOCAL client_min_messages = warning
--
CREATE INDEX IF NOT EXISTS VL_Customers_Search_ID ON VL_Customers USING gin (LOWER(ID) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Customers_Search_Name ON VL_Customers USING gin (LOWER(Name) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Customers_Search_Description ON VL_Customers USING gin (LOWER(Description) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Customers_Search_Phone ON VL_Customers USING gin (LOWER(Phone) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Customers_Search_Email ON VL_Customers USING gin (LOWER(Email) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Customers_Search_URL ON VL_Customers USING gin (LOWER(URL) gin_trgm_ops)
--
DROP TABLE IF EXISTS VL_Customers_SearchText
--
DROP TABLE IF EXISTS VL_Customers_SearchOrder
--
DROP TABLE IF EXISTS VL_Customers_SearchGrams
--
CREATE TABLE VL_Customers_SearchGrams (Gram TEXT PRIMARY KEY, Rows BIGINT NOT NULL)
--
CREATE TABLE VL_Customers_SearchText AS SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(Phone), LOWER(Email), LOWER(URL)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM VL_Customers WITH NO DATA
--
ALTER TABLE VL_Customers_SearchText ADD PRIMARY KEY (RowKey)
--
CREATE TABLE VL_Customers_SearchOrder (Version BIGINT NOT NULL, ChangedIn BIGINT)
--
INSERT INTO VL_Customers_SearchOrder (Version) VALUES (CAST(random() * 9007199254740991 AS BIGINT))
--
DROP TABLE IF EXISTS VL_Customers_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_Customers_SearchGone (RowKey TEXT PRIMARY KEY)
--
DROP TRIGGER IF EXISTS VL_Customers_Search_Insert ON VL_Customers
--
DROP FUNCTION IF EXISTS VL_Customers_SearchKeep_Insert()
--
CREATE FUNCTION VL_Customers_SearchKeep_Insert() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_Customers_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_Customers_SearchGone) THEN WITH Gone AS (DELETE FROM VL_Customers_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_Customers_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_Customers_SearchGrams SET Rows = VL_Customers_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Customers_SearchGrams.Gram = C.Gram; DELETE FROM VL_Customers_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; WITH Added AS (INSERT INTO VL_Customers_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(Phone), LOWER(Email), LOWER(URL)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_Customers RETURNING RowKey, SearchText) INSERT INTO VL_Customers_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Added AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_Customers_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_Customers_Search_Insert AFTER INSERT ON VL_Customers REFERENCING NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_Customers_SearchKeep_Insert()
--
DROP TRIGGER IF EXISTS VL_Customers_Search_Update ON VL_Customers
--
DROP FUNCTION IF EXISTS VL_Customers_SearchKeep_Update()
--
CREATE FUNCTION VL_Customers_SearchKeep_Update() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF NOT EXISTS (SELECT ID, Name, Description, Phone, Email, URL FROM SearchOld EXCEPT ALL SELECT ID, Name, Description, Phone, Email, URL FROM SearchNew) AND NOT EXISTS (SELECT ID, Name, Description, Phone, Email, URL FROM SearchNew EXCEPT ALL SELECT ID, Name, Description, Phone, Email, URL FROM SearchOld) THEN RETURN NULL; END IF; UPDATE VL_Customers_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_Customers_SearchGone) THEN WITH Gone AS (DELETE FROM VL_Customers_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_Customers_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_Customers_SearchGrams SET Rows = VL_Customers_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Customers_SearchGrams.Gram = C.Gram; DELETE FROM VL_Customers_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; DELETE FROM VL_Customers_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, Name, Description, Phone, Email, URL FROM SearchOld EXCEPT SELECT ID, Name, Description, Phone, Email, URL FROM SearchNew) AS E)); INSERT INTO VL_Customers_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(Phone), LOWER(Email), LOWER(URL)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_Customers WHERE VL_Customers.ID IN (SELECT ID FROM (SELECT ID, Name, Description, Phone, Email, URL FROM SearchNew EXCEPT SELECT ID, Name, Description, Phone, Email, URL FROM SearchOld) AS E); INSERT INTO VL_Customers_SearchGrams (Gram, Rows) SELECT Gram, CAST(SUM(N) AS BIGINT) FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(Phone), LOWER(Email), LOWER(URL)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_Customers WHERE VL_Customers.ID IN (SELECT ID FROM (SELECT ID, Name, Description, Phone, Email, URL FROM SearchNew EXCEPT SELECT ID, Name, Description, Phone, Email, URL FROM SearchOld) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram UNION ALL SELECT O.Gram, -O.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(Phone), LOWER(Email), LOWER(URL)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchOld AS VL_Customers WHERE VL_Customers.ID IN (SELECT ID FROM (SELECT ID, Name, Description, Phone, Email, URL FROM SearchOld EXCEPT SELECT ID, Name, Description, Phone, Email, URL FROM SearchNew) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS O) AS D GROUP BY Gram HAVING SUM(N) <> 0 ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_Customers_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_Customers_Search_Update AFTER UPDATE ON VL_Customers REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_Customers_SearchKeep_Update()
--
DROP TRIGGER IF EXISTS VL_Customers_Search_Delete ON VL_Customers
--
DROP FUNCTION IF EXISTS VL_Customers_SearchKeep_Delete()
--
CREATE FUNCTION VL_Customers_SearchKeep_Delete() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_Customers_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF current_setting('vellart.hold_search_deletes', true) = '1' THEN INSERT INTO VL_Customers_SearchGone (RowKey) SELECT ID FROM SearchOld ORDER BY 1 ON CONFLICT DO NOTHING; ELSE WITH Gone AS (DELETE FROM VL_Customers_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L) RETURNING RowKey, SearchText) UPDATE VL_Customers_SearchGrams SET Rows = VL_Customers_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Customers_SearchGrams.Gram = C.Gram; END IF; RETURN NULL; END$$
--
CREATE TRIGGER VL_Customers_Search_Delete AFTER DELETE ON VL_Customers REFERENCING OLD TABLE AS SearchOld FOR EACH STATEMENT EXECUTE FUNCTION VL_Customers_SearchKeep_Delete()
--
INSERT INTO VL_Customers_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(Phone), LOWER(Email), LOWER(URL)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM VL_Customers
--
INSERT INTO VL_Customers_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM VL_Customers_SearchText AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram
--
CREATE INDEX VL_Customers_SearchText_Trigrams ON VL_Customers_SearchText USING gin (SearchText gin_trgm_ops)
--
ANALYZE VL_Customers_SearchText
--
SELECT COUNT(*) FROM VL_Customers
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SET LOCAL client_min_messages = warning
--
CREATE INDEX IF NOT EXISTS VL_Suppliers_Search_ID ON VL_Suppliers USING gin (LOWER(ID) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Suppliers_Search_Name ON VL_Suppliers USING gin (LOWER(Name) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Suppliers_Search_Description ON VL_Suppliers USING gin (LOWER(Description) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Suppliers_Search_Phone ON VL_Suppliers USING gin (LOWER(Phone) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Suppliers_Search_Email ON VL_Suppliers USING gin (LOWER(Email) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Suppliers_Search_URL ON VL_Suppliers USING gin (LOWER(URL) gin_trgm_ops)
--
DROP TABLE IF EXISTS VL_Suppliers_SearchText
--
DROP TABLE IF EXISTS VL_Suppliers_SearchOrder
--
DROP TABLE IF EXISTS VL_Suppliers_SearchGrams
--
CREATE TABLE VL_Suppliers_SearchGrams (Gram TEXT PRIMARY KEY, Rows BIGINT NOT NULL)
--
CREATE TABLE VL_Suppliers_SearchText AS SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(Phone), LOWER(Email), LOWER(URL)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM VL_Suppliers WITH NO DATA
--
ALTER TABLE VL_Suppliers_SearchText ADD PRIMARY KEY (RowKey)
--
CREATE TABLE VL_Suppliers_SearchOrder (Version BIGINT NOT NULL, ChangedIn BIGINT)
--
INSERT INTO VL_Suppliers_SearchOrder (Version) VALUES (CAST(random() * 9007199254740991 AS BIGINT))
--
DROP TABLE IF EXISTS VL_Suppliers_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_Suppliers_SearchGone (RowKey TEXT PRIMARY KEY)
--
DROP TRIGGER IF EXISTS VL_Suppliers_Search_Insert ON VL_Suppliers
--
DROP FUNCTION IF EXISTS VL_Suppliers_SearchKeep_Insert()
--
CREATE FUNCTION VL_Suppliers_SearchKeep_Insert() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_Suppliers_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_Suppliers_SearchGone) THEN WITH Gone AS (DELETE FROM VL_Suppliers_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_Suppliers_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_Suppliers_SearchGrams SET Rows = VL_Suppliers_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Suppliers_SearchGrams.Gram = C.Gram; DELETE FROM VL_Suppliers_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; WITH Added AS (INSERT INTO VL_Suppliers_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(Phone), LOWER(Email), LOWER(URL)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_Suppliers RETURNING RowKey, SearchText) INSERT INTO VL_Suppliers_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Added AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_Suppliers_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_Suppliers_Search_Insert AFTER INSERT ON VL_Suppliers REFERENCING NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_Suppliers_SearchKeep_Insert()
--
DROP TRIGGER IF EXISTS VL_Suppliers_Search_Update ON VL_Suppliers
--
DROP FUNCTION IF EXISTS VL_Suppliers_SearchKeep_Update()
--
CREATE FUNCTION VL_Suppliers_SearchKeep_Update() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF NOT EXISTS (SELECT ID, Name, Description, Phone, Email, URL FROM SearchOld EXCEPT ALL SELECT ID, Name, Description, Phone, Email, URL FROM SearchNew) AND NOT EXISTS (SELECT ID, Name, Description, Phone, Email, URL FROM SearchNew EXCEPT ALL SELECT ID, Name, Description, Phone, Email, URL FROM SearchOld) THEN RETURN NULL; END IF; UPDATE VL_Suppliers_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_Suppliers_SearchGone) THEN WITH Gone AS (DELETE FROM VL_Suppliers_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_Suppliers_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_Suppliers_SearchGrams SET Rows = VL_Suppliers_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Suppliers_SearchGrams.Gram = C.Gram; DELETE FROM VL_Suppliers_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; DELETE FROM VL_Suppliers_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, Name, Description, Phone, Email, URL FROM SearchOld EXCEPT SELECT ID, Name, Description, Phone, Email, URL FROM SearchNew) AS E)); INSERT INTO VL_Suppliers_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(Phone), LOWER(Email), LOWER(URL)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_Suppliers WHERE VL_Suppliers.ID IN (SELECT ID FROM (SELECT ID, Name, Description, Phone, Email, URL FROM SearchNew EXCEPT SELECT ID, Name, Description, Phone, Email, URL FROM SearchOld) AS E); INSERT INTO VL_Suppliers_SearchGrams (Gram, Rows) SELECT Gram, CAST(SUM(N) AS BIGINT) FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(Phone), LOWER(Email), LOWER(URL)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_Suppliers WHERE VL_Suppliers.ID IN (SELECT ID FROM (SELECT ID, Name, Description, Phone, Email, URL FROM SearchNew EXCEPT SELECT ID, Name, Description, Phone, Email, URL FROM SearchOld) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram UNION ALL SELECT O.Gram, -O.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(Phone), LOWER(Email), LOWER(URL)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchOld AS VL_Suppliers WHERE VL_Suppliers.ID IN (SELECT ID FROM (SELECT ID, Name, Description, Phone, Email, URL FROM SearchOld EXCEPT SELECT ID, Name, Description, Phone, Email, URL FROM SearchNew) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS O) AS D GROUP BY Gram HAVING SUM(N) <> 0 ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_Suppliers_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_Suppliers_Search_Update AFTER UPDATE ON VL_Suppliers REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_Suppliers_SearchKeep_Update()
--
DROP TRIGGER IF EXISTS VL_Suppliers_Search_Delete ON VL_Suppliers
--
DROP FUNCTION IF EXISTS VL_Suppliers_SearchKeep_Delete()
--
CREATE FUNCTION VL_Suppliers_SearchKeep_Delete() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_Suppliers_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF current_setting('vellart.hold_search_deletes', true) = '1' THEN INSERT INTO VL_Suppliers_SearchGone (RowKey) SELECT ID FROM SearchOld ORDER BY 1 ON CONFLICT DO NOTHING; ELSE WITH Gone AS (DELETE FROM VL_Suppliers_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L) RETURNING RowKey, SearchText) UPDATE VL_Suppliers_SearchGrams SET Rows = VL_Suppliers_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Suppliers_SearchGrams.Gram = C.Gram; END IF; RETURN NULL; END$$
--
CREATE TRIGGER VL_Suppliers_Search_Delete AFTER DELETE ON VL_Suppliers REFERENCING OLD TABLE AS SearchOld FOR EACH STATEMENT EXECUTE FUNCTION VL_Suppliers_SearchKeep_Delete()
--
INSERT INTO VL_Suppliers_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(Phone), LOWER(Email), LOWER(URL)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM VL_Suppliers
--
INSERT INTO VL_Suppliers_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM VL_Suppliers_SearchText AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram
--
CREATE INDEX VL_Suppliers_SearchText_Trigrams ON VL_Suppliers_SearchText USING gin (SearchText gin_trgm_ops)
--
ANALYZE VL_Suppliers_SearchText
--
SELECT COUNT(*) FROM VL_Suppliers
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SET LOCAL client_min_messages = warning
--
CREATE INDEX IF NOT EXISTS VL_PartInventory_Search_InventoryID ON VL_PartInventory USING gin (LOWER(InventoryID) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_PartInventory_Search_PartID ON VL_PartInventory USING gin (LOWER(PartID) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_PartInventory_Search_Location1 ON VL_PartInventory USING gin (LOWER(Location1) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_PartInventory_Search_Location2 ON VL_PartInventory USING gin (LOWER(Location2) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_PartInventory_Search_Location3 ON VL_PartInventory USING gin (LOWER(Location3) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_PartInventory_Search_Location4 ON VL_PartInventory USING gin (LOWER(Location4) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_PartInventory_Search_Notes ON VL_PartInventory USING gin (LOWER(Notes) gin_trgm_ops)
--
DROP TABLE IF EXISTS VL_PartInventory_SearchOrder
--
CREATE TABLE VL_PartInventory_SearchOrder (Version BIGINT NOT NULL, ChangedIn BIGINT)
--
INSERT INTO VL_PartInventory_SearchOrder (Version) VALUES (CAST(random() * 9007199254740991 AS BIGINT))
--
DROP TRIGGER IF EXISTS VL_PartInventory_Search_Insert ON VL_PartInventory
--
DROP FUNCTION IF EXISTS VL_PartInventory_SearchKeep_Insert()
--
CREATE FUNCTION VL_PartInventory_SearchKeep_Insert() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_PartInventory_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); RETURN NULL; END$$
--
CREATE TRIGGER VL_PartInventory_Search_Insert AFTER INSERT ON VL_PartInventory FOR EACH STATEMENT EXECUTE FUNCTION VL_PartInventory_SearchKeep_Insert()
--
DROP TRIGGER IF EXISTS VL_PartInventory_Search_Update ON VL_PartInventory
--
DROP FUNCTION IF EXISTS VL_PartInventory_SearchKeep_Update()
--
CREATE FUNCTION VL_PartInventory_SearchKeep_Update() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF NOT EXISTS (SELECT InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM SearchOld EXCEPT ALL SELECT InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM SearchNew) AND NOT EXISTS (SELECT InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM SearchNew EXCEPT ALL SELECT InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM SearchOld) THEN RETURN NULL; END IF; UPDATE VL_PartInventory_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); RETURN NULL; END$$
--
CREATE TRIGGER VL_PartInventory_Search_Update AFTER UPDATE ON VL_PartInventory REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_PartInventory_SearchKeep_Update()
--
DROP TRIGGER IF EXISTS VL_PartInventory_Search_Delete ON VL_PartInventory
--
DROP FUNCTION IF EXISTS VL_PartInventory_SearchKeep_Delete()
--
CREATE FUNCTION VL_PartInventory_SearchKeep_Delete() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_PartInventory_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); RETURN NULL; END$$
--
CREATE TRIGGER VL_PartInventory_Search_Delete AFTER DELETE ON VL_PartInventory FOR EACH STATEMENT EXECUTE FUNCTION VL_PartInventory_SearchKeep_Delete()
--
DROP TABLE IF EXISTS VL_PartInventory_SearchGrams
--
CREATE TABLE VL_PartInventory_SearchGrams (Gram TEXT PRIMARY KEY, Rows BIGINT NOT NULL, First TEXT)
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (QueueID BIGINT GENERATED ALWAYS AS IDENTITY, Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
DELETE FROM VL_SearchPiecesGone WHERE Counts = 'VL_PartInventory_SearchGrams'
--
CREATE TABLE IF NOT EXISTS VL_SearchRelatedGone (Counts TEXT NOT NULL, RowKey TEXT NOT NULL, Value TEXT, PRIMARY KEY (Counts, RowKey))
--
DELETE FROM VL_SearchRelatedGone WHERE Counts = 'VL_PartInventory_SearchGrams_Related1'
--
DROP TABLE IF EXISTS VL_PartInventory_SearchBlocks
--
DROP TABLE IF EXISTS VL_PartInventory_SearchBlockGrams
--
CREATE TABLE VL_PartInventory_SearchBlocks (FromLead TEXT PRIMARY KEY)
--
CREATE TABLE VL_PartInventory_SearchBlockGrams (Gram TEXT NOT NULL, Block TEXT NOT NULL, PRIMARY KEY (Gram, Block))
--
INSERT INTO VL_PartInventory_SearchBlocks (FromLead) SELECT DISTINCT Lead FROM (SELECT LOWER(PartID) AS Lead, ROW_NUMBER() OVER (ORDER BY LOWER(PartID)) AS N FROM VL_PartInventory WHERE LOWER(PartID) IS NOT NULL) AS B WHERE N % 1024 = 1
--
CREATE OR REPLACE FUNCTION VL_SearchMask(text) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT (CASE WHEN strpos($1, chr(97)) > 0 THEN CAST(1 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(98)) > 0 THEN CAST(2 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(99)) > 0 THEN CAST(4 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(100)) > 0 THEN CAST(8 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(101)) > 0 THEN CAST(16 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(102)) > 0 THEN CAST(32 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(103)) > 0 THEN CAST(64 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(104)) > 0 THEN CAST(128 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(105)) > 0 THEN CAST(256 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(106)) > 0 THEN CAST(512 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(107)) > 0 THEN CAST(1024 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(108)) > 0 THEN CAST(2048 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(109)) > 0 THEN CAST(4096 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(110)) > 0 THEN CAST(8192 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(111)) > 0 THEN CAST(16384 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(112)) > 0 THEN CAST(32768 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(113)) > 0 THEN CAST(65536 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(114)) > 0 THEN CAST(131072 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(115)) > 0 THEN CAST(262144 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(116)) > 0 THEN CAST(524288 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(117)) > 0 THEN CAST(1048576 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(118)) > 0 THEN CAST(2097152 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(119)) > 0 THEN CAST(4194304 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(120)) > 0 THEN CAST(8388608 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(121)) > 0 THEN CAST(16777216 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(122)) > 0 THEN CAST(33554432 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(48)) > 0 THEN CAST(67108864 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(49)) > 0 THEN CAST(134217728 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(50)) > 0 THEN CAST(268435456 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(51)) > 0 THEN CAST(536870912 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(52)) > 0 THEN CAST(1073741824 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(53)) > 0 THEN CAST(2147483648 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(54)) > 0 THEN CAST(4294967296 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(55)) > 0 THEN CAST(8589934592 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(56)) > 0 THEN CAST(17179869184 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(57)) > 0 THEN CAST(34359738368 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(45)) > 0 THEN CAST(68719476736 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(46)) > 0 THEN CAST(137438953472 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(47)) > 0 THEN CAST(274877906944 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(95)) > 0 THEN CAST(549755813888 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(35)) > 0 THEN CAST(1099511627776 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(44)) > 0 THEN CAST(2199023255552 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(43)) > 0 THEN CAST(4398046511104 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(58)) > 0 THEN CAST(8796093022208 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(40)) > 0 THEN CAST(17592186044416 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(41)) > 0 THEN CAST(35184372088832 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(42)) > 0 THEN CAST(70368744177664 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(38)) > 0 THEN CAST(140737488355328 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(39)) > 0 THEN CAST(281474976710656 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(34)) > 0 THEN CAST(562949953421312 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(61)) > 0 THEN CAST(1125899906842624 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(37)) > 0 THEN CAST(2251799813685248 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(64)) > 0 THEN CAST(4503599627370496 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(33)) > 0 THEN CAST(9007199254740992 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(91)) > 0 THEN CAST(18014398509481984 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(93)) > 0 THEN CAST(36028797018963968 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(59)) > 0 THEN CAST(72057594037927936 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(60)) > 0 THEN CAST(144115188075855872 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(62)) > 0 THEN CAST(288230376151711744 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(63)) > 0 THEN CAST(576460752303423488 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(36)) > 0 THEN CAST(1152921504606846976 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(126)) > 0 THEN CAST(2305843009213693952 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(94)) > 0 THEN CAST(4611686018427387904 AS bigint) ELSE 0 END)$$
--
DROP TABLE IF EXISTS VL_PartInventory_SearchRows
--
CREATE TABLE VL_PartInventory_SearchRows (RowKey TEXT PRIMARY KEY, Lead TEXT NOT NULL, Text TEXT NOT NULL, Mask BIGINT NOT NULL)
--
DROP TRIGGER IF EXISTS VL_PartInventory_SearchGrams_RowInsert ON VL_PartInventory
--
DROP FUNCTION IF EXISTS VL_PartInventory_SearchGrams_RowInsert()
--
CREATE FUNCTION VL_PartInventory_SearchGrams_RowInsert() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF (SELECT COUNT(*) FROM SearchNew) > 64 THEN EXECUTE $planned$WITH SearchRowsNow AS MATERIALIZED (SELECT L.InventoryID AS RowKey, CONCAT_WS(' ', LOWER(L.InventoryID), LOWER(L.PartID), LOWER(L.Location1), LOWER(L.Location2), LOWER(L.Location3), LOWER(L.Location4), LOWER(L.Notes), LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_PartInventory_SearchGrams_Related1' AND Q.RowKey = L.PartID)))) AS SearchText, LOWER(PartID) AS Lead FROM SearchNew AS L), Pieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_PartInventory_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Counted AS (INSERT INTO VL_PartInventory_SearchGrams (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) THEN MIN(Lead) END FROM Pieces GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_PartInventory_SearchGrams.Rows + EXCLUDED.Rows, First = CASE WHEN VL_PartInventory_SearchGrams.First IS NULL OR EXCLUDED.First IS NULL THEN NULL WHEN EXCLUDED.First < VL_PartInventory_SearchGrams.First THEN EXCLUDED.First ELSE VL_PartInventory_SearchGrams.First END), Kept AS (INSERT INTO VL_PartInventory_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_PartInventory_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Pieces WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING$planned$; ELSE WITH SearchRowsNow AS MATERIALIZED (SELECT L.InventoryID AS RowKey, CONCAT_WS(' ', LOWER(L.InventoryID), LOWER(L.PartID), LOWER(L.Location1), LOWER(L.Location2), LOWER(L.Location3), LOWER(L.Location4), LOWER(L.Notes), LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_PartInventory_SearchGrams_Related1' AND Q.RowKey = L.PartID)))) AS SearchText, LOWER(PartID) AS Lead FROM SearchNew AS L), Pieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_PartInventory_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Counted AS (INSERT INTO VL_PartInventory_SearchGrams (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) THEN MIN(Lead) END FROM Pieces GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_PartInventory_SearchGrams.Rows + EXCLUDED.Rows, First = CASE WHEN VL_PartInventory_SearchGrams.First IS NULL OR EXCLUDED.First IS NULL THEN NULL WHEN EXCLUDED.First < VL_PartInventory_SearchGrams.First THEN EXCLUDED.First ELSE VL_PartInventory_SearchGrams.First END), Kept AS (INSERT INTO VL_PartInventory_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_PartInventory_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Pieces WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING; END IF; RETURN NULL; END$$
--
CREATE TRIGGER VL_PartInventory_SearchGrams_RowInsert AFTER INSERT ON VL_PartInventory REFERENCING NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_PartInventory_SearchGrams_RowInsert()
--
DROP TRIGGER IF EXISTS VL_PartInventory_SearchGrams_RowUpdate ON VL_PartInventory
--
DROP FUNCTION IF EXISTS VL_PartInventory_SearchGrams_RowUpdate()
--
CREATE FUNCTION VL_PartInventory_SearchGrams_RowUpdate() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF NOT EXISTS (SELECT InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM SearchOld EXCEPT ALL SELECT InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM SearchNew) AND NOT EXISTS (SELECT InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM SearchNew EXCEPT ALL SELECT InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM SearchOld) THEN RETURN NULL; END IF; IF (SELECT COUNT(*) FROM SearchNew) > 64 THEN EXECUTE $planned$DELETE FROM VL_PartInventory_SearchRows WHERE RowKey IN (SELECT L.InventoryID FROM SearchOld AS L WHERE L.InventoryID IN (SELECT InventoryID FROM (SELECT InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM SearchOld EXCEPT SELECT InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM SearchNew) AS E))$planned$; EXECUTE $planned$WITH SearchRowsNow AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5, X.Part6, X.Part7, X.Part8) AS SearchText FROM (SELECT L.InventoryID AS RowKey, LOWER(PartID) AS Lead, LOWER(L.InventoryID) AS Part1, LOWER(L.PartID) AS Part2, LOWER(L.Location1) AS Part3, LOWER(L.Location2) AS Part4, LOWER(L.Location3) AS Part5, LOWER(L.Location4) AS Part6, LOWER(L.Notes) AS Part7, LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_PartInventory_SearchGrams_Related1' AND Q.RowKey = L.PartID))) AS Part8 FROM SearchNew AS L WHERE L.InventoryID IN (SELECT InventoryID FROM (SELECT InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM SearchNew EXCEPT SELECT InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM SearchOld) AS E) OFFSET 0) AS X), OldRows AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5, X.Part6, X.Part7, X.Part8) AS SearchText FROM (SELECT L.InventoryID AS RowKey, LOWER(PartID) AS Lead, LOWER(L.InventoryID) AS Part1, LOWER(L.PartID) AS Part2, LOWER(L.Location1) AS Part3, LOWER(L.Location2) AS Part4, LOWER(L.Location3) AS Part5, LOWER(L.Location4) AS Part6, LOWER(L.Notes) AS Part7, LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_PartInventory_SearchGrams_Related1' AND Q.RowKey = L.PartID))) AS Part8 FROM SearchOld AS L WHERE L.InventoryID IN (SELECT InventoryID FROM (SELECT InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM SearchOld EXCEPT SELECT InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM SearchNew) AS E) OFFSET 0) AS X), Pairs AS MATERIALIZED (SELECT N.RowKey, N.Lead, COALESCE((SELECT MAX(B.FromLead) FROM VL_PartInventory_SearchBlocks AS B WHERE B.FromLead <= N.Lead), '') AS Block, N.SearchText AS NewText, O.SearchText AS OldText, N.Part1 AS New1, O.Part1 AS Old1, N.Part2 AS New2, O.Part2 AS Old2, N.Part3 AS New3, O.Part3 AS Old3, N.Part4 AS New4, O.Part4 AS Old4, N.Part5 AS New5, O.Part5 AS Old5, N.Part6 AS New6, O.Part6 AS Old6, N.Part7 AS New7, O.Part7 AS Old7, N.Part8 AS New8, O.Part8 AS Old8 FROM SearchRowsNow AS N JOIN OldRows AS O ON O.RowKey = N.RowKey WHERE O.Lead IS NOT DISTINCT FROM N.Lead AND (O.Part1 IS NULL) = (N.Part1 IS NULL) AND (O.Part2 IS NULL) = (N.Part2 IS NULL) AND (O.Part3 IS NULL) = (N.Part3 IS NULL) AND (O.Part4 IS NULL) = (N.Part4 IS NULL) AND (O.Part5 IS NULL) = (N.Part5 IS NULL) AND (O.Part6 IS NULL) = (N.Part6 IS NULL) AND (O.Part7 IS NULL) = (N.Part7 IS NULL) AND (O.Part8 IS NULL) = (N.Part8 IS NULL)), Changes AS MATERIALIZED (SELECT P.RowKey, P.Lead, P.Block, P.NewText, P.OldText, V.I, V.OldValue, V.NewValue, COUNT(*) OVER (PARTITION BY P.RowKey) AS Parts FROM Pairs AS P, LATERAL (VALUES (1, P.Old1, P.New1), (2, P.Old2, P.New2), (3, P.Old3, P.New3), (4, P.Old4, P.New4), (5, P.Old5, P.New5), (6, P.Old6, P.New6), (7, P.Old7, P.New7), (8, P.Old8, P.New8)) AS V(I, OldValue, NewValue) WHERE V.OldValue IS DISTINCT FROM V.NewValue), Candidates AS MATERIALIZED (SELECT DISTINCT D.I, D.OldValue, D.NewValue, P.Gram FROM (SELECT DISTINCT I, OldValue, NewValue FROM Changes) AS D, LATERAL (VALUES (' ' || D.OldValue || ' '), (' ' || D.NewValue || ' ')) AS R(SearchText), unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), PairMoves AS MATERIALIZED (SELECT  H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts = 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0) UNION ALL SELECT DISTINCT H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts > 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0)), NewPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_PartInventory_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), OldPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_PartInventory_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM OldRows AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Gained AS MATERIALIZED (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE Fresh UNION ALL (SELECT * FROM NewPieces EXCEPT SELECT * FROM OldPieces)), Lost AS (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE NOT Fresh UNION ALL (SELECT * FROM OldPieces EXCEPT SELECT * FROM NewPieces)), Moved AS MATERIALIZED (SELECT Gram, SUM(D) AS D, BOOL_OR(Fresh) AS Fresh, CASE WHEN COUNT(Lead) FILTER (WHERE Fresh) = COUNT(*) FILTER (WHERE Fresh) THEN MIN(Lead) FILTER (WHERE Fresh) END AS First FROM (SELECT Gram, 1 AS D, TRUE AS Fresh, Lead FROM Gained UNION ALL SELECT Gram, -1, FALSE, NULL FROM Lost) AS C GROUP BY Gram), Updated AS (UPDATE VL_PartInventory_SearchGrams AS G SET Rows = G.Rows + M.D, First = CASE WHEN NOT M.Fresh THEN G.First WHEN G.First IS NULL OR M.First IS NULL THEN NULL WHEN M.First < G.First THEN M.First ELSE G.First END FROM Moved AS M WHERE G.Gram = M.Gram AND (M.D <> 0 OR (M.Fresh AND G.First IS NOT NULL AND (M.First IS NULL OR M.First < G.First)))), Inserted AS (INSERT INTO VL_PartInventory_SearchGrams (Gram, Rows, First) SELECT M.Gram, M.D, M.First FROM Moved AS M WHERE M.Fresh AND NOT EXISTS (SELECT 1 FROM VL_PartInventory_SearchGrams AS G WHERE G.Gram = M.Gram) ORDER BY M.Gram), Kept AS (INSERT INTO VL_PartInventory_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_PartInventory_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Gained WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING$planned$; ELSE DELETE FROM VL_PartInventory_SearchRows WHERE RowKey IN (SELECT L.InventoryID FROM SearchOld AS L WHERE L.InventoryID IN (SELECT InventoryID FROM (SELECT InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM SearchOld EXCEPT SELECT InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM SearchNew) AS E)); WITH SearchRowsNow AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5, X.Part6, X.Part7, X.Part8) AS SearchText FROM (SELECT L.InventoryID AS RowKey, LOWER(PartID) AS Lead, LOWER(L.InventoryID) AS Part1, LOWER(L.PartID) AS Part2, LOWER(L.Location1) AS Part3, LOWER(L.Location2) AS Part4, LOWER(L.Location3) AS Part5, LOWER(L.Location4) AS Part6, LOWER(L.Notes) AS Part7, LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_PartInventory_SearchGrams_Related1' AND Q.RowKey = L.PartID))) AS Part8 FROM SearchNew AS L WHERE L.InventoryID IN (SELECT InventoryID FROM (SELECT InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM SearchNew EXCEPT SELECT InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM SearchOld) AS E) OFFSET 0) AS X), OldRows AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5, X.Part6, X.Part7, X.Part8) AS SearchText FROM (SELECT L.InventoryID AS RowKey, LOWER(PartID) AS Lead, LOWER(L.InventoryID) AS Part1, LOWER(L.PartID) AS Part2, LOWER(L.Location1) AS Part3, LOWER(L.Location2) AS Part4, LOWER(L.Location3) AS Part5, LOWER(L.Location4) AS Part6, LOWER(L.Notes) AS Part7, LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_PartInventory_SearchGrams_Related1' AND Q.RowKey = L.PartID))) AS Part8 FROM SearchOld AS L WHERE L.InventoryID IN (SELECT InventoryID FROM (SELECT InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM SearchOld EXCEPT SELECT InventoryID, PartID, Location1, Location2, Location3, Location4, Notes FROM SearchNew) AS E) OFFSET 0) AS X), Pairs AS MATERIALIZED (SELECT N.RowKey, N.Lead, COALESCE((SELECT MAX(B.FromLead) FROM VL_PartInventory_SearchBlocks AS B WHERE B.FromLead <= N.Lead), '') AS Block, N.SearchText AS NewText, O.SearchText AS OldText, N.Part1 AS New1, O.Part1 AS Old1, N.Part2 AS New2, O.Part2 AS Old2, N.Part3 AS New3, O.Part3 AS Old3, N.Part4 AS New4, O.Part4 AS Old4, N.Part5 AS New5, O.Part5 AS Old5, N.Part6 AS New6, O.Part6 AS Old6, N.Part7 AS New7, O.Part7 AS Old7, N.Part8 AS New8, O.Part8 AS Old8 FROM SearchRowsNow AS N JOIN OldRows AS O ON O.RowKey = N.RowKey WHERE O.Lead IS NOT DISTINCT FROM N.Lead AND (O.Part1 IS NULL) = (N.Part1 IS NULL) AND (O.Part2 IS NULL) = (N.Part2 IS NULL) AND (O.Part3 IS NULL) = (N.Part3 IS NULL) AND (O.Part4 IS NULL) = (N.Part4 IS NULL) AND (O.Part5 IS NULL) = (N.Part5 IS NULL) AND (O.Part6 IS NULL) = (N.Part6 IS NULL) AND (O.Part7 IS NULL) = (N.Part7 IS NULL) AND (O.Part8 IS NULL) = (N.Part8 IS NULL)), Changes AS MATERIALIZED (SELECT P.RowKey, P.Lead, P.Block, P.NewText, P.OldText, V.I, V.OldValue, V.NewValue, COUNT(*) OVER (PARTITION BY P.RowKey) AS Parts FROM Pairs AS P, LATERAL (VALUES (1, P.Old1, P.New1), (2, P.Old2, P.New2), (3, P.Old3, P.New3), (4, P.Old4, P.New4), (5, P.Old5, P.New5), (6, P.Old6, P.New6), (7, P.Old7, P.New7), (8, P.Old8, P.New8)) AS V(I, OldValue, NewValue) WHERE V.OldValue IS DISTINCT FROM V.NewValue), Candidates AS MATERIALIZED (SELECT DISTINCT D.I, D.OldValue, D.NewValue, P.Gram FROM (SELECT DISTINCT I, OldValue, NewValue FROM Changes) AS D, LATERAL (VALUES (' ' || D.OldValue || ' '), (' ' || D.NewValue || ' ')) AS R(SearchText), unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), PairMoves AS MATERIALIZED (SELECT  H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts = 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0) UNION ALL SELECT DISTINCT H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts > 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0)), NewPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_PartInventory_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), OldPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_PartInventory_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM OldRows AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Gained AS MATERIALIZED (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE Fresh UNION ALL (SELECT * FROM NewPieces EXCEPT SELECT * FROM OldPieces)), Lost AS (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE NOT Fresh UNION ALL (SELECT * FROM OldPieces EXCEPT SELECT * FROM NewPieces)), Moved AS MATERIALIZED (SELECT Gram, SUM(D) AS D, BOOL_OR(Fresh) AS Fresh, CASE WHEN COUNT(Lead) FILTER (WHERE Fresh) = COUNT(*) FILTER (WHERE Fresh) THEN MIN(Lead) FILTER (WHERE Fresh) END AS First FROM (SELECT Gram, 1 AS D, TRUE AS Fresh, Lead FROM Gained UNION ALL SELECT Gram, -1, FALSE, NULL FROM Lost) AS C GROUP BY Gram), Updated AS (UPDATE VL_PartInventory_SearchGrams AS G SET Rows = G.Rows + M.D, First = CASE WHEN NOT M.Fresh THEN G.First WHEN G.First IS NULL OR M.First IS NULL THEN NULL WHEN M.First < G.First THEN M.First ELSE G.First END FROM Moved AS M WHERE G.Gram = M.Gram AND (M.D <> 0 OR (M.Fresh AND G.First IS NOT NULL AND (M.First IS NULL OR M.First < G.First)))), Inserted AS (INSERT INTO VL_PartInventory_SearchGrams (Gram, Rows, First) SELECT M.Gram, M.D, M.First FROM Moved AS M WHERE M.Fresh AND NOT EXISTS (SELECT 1 FROM VL_PartInventory_SearchGrams AS G WHERE G.Gram = M.Gram) ORDER BY M.Gram), Kept AS (INSERT INTO VL_PartInventory_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_PartInventory_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Gained WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING; END IF; RETURN NULL; END$$
--
CREATE TRIGGER VL_PartInventory_SearchGrams_RowUpdate AFTER UPDATE ON VL_PartInventory REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_PartInventory_SearchGrams_RowUpdate()
--
DROP TRIGGER IF EXISTS VL_PartInventory_SearchGrams_RowDelete ON VL_PartInventory
--
DROP FUNCTION IF EXISTS VL_PartInventory_SearchGrams_RowDelete()
--
CREATE FUNCTION VL_PartInventory_SearchGrams_RowDelete() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF current_setting('vellart.hold_search_deletes', true) = '1' THEN INSERT INTO VL_SearchPiecesGone (Counts, Pieces) SELECT 'VL_PartInventory_SearchGrams', Q.SearchText FROM (SELECT L.InventoryID AS RowKey, CONCAT_WS(' ', LOWER(L.InventoryID), LOWER(L.PartID), LOWER(L.Location1), LOWER(L.Location2), LOWER(L.Location3), LOWER(L.Location4), LOWER(L.Notes), LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_PartInventory_SearchGrams_Related1' AND Q.RowKey = L.PartID)))) AS SearchText FROM SearchOld AS L) AS Q; ELSE UPDATE VL_PartInventory_SearchGrams SET Rows = VL_PartInventory_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT L.InventoryID AS RowKey, CONCAT_WS(' ', LOWER(L.InventoryID), LOWER(L.PartID), LOWER(L.Location1), LOWER(L.Location2), LOWER(L.Location3), LOWER(L.Location4), LOWER(L.Notes), LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_PartInventory_SearchGrams_Related1' AND Q.RowKey = L.PartID)))) AS SearchText FROM SearchOld AS L) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_PartInventory_SearchGrams.Gram = C.Gram; END IF; DELETE FROM VL_PartInventory_SearchRows WHERE RowKey IN (SELECT L.InventoryID FROM SearchOld AS L); RETURN NULL; END$$
--
CREATE TRIGGER VL_PartInventory_SearchGrams_RowDelete AFTER DELETE ON VL_PartInventory REFERENCING OLD TABLE AS SearchOld FOR EACH STATEMENT EXECUTE FUNCTION VL_PartInventory_SearchGrams_RowDelete()
--
DROP TRIGGER IF EXISTS VL_PartInventory_SearchGrams_Related1Insert ON VL_Parts
--
DROP FUNCTION IF EXISTS VL_PartInventory_SearchGrams_Related1Insert()
--
CREATE FUNCTION VL_PartInventory_SearchGrams_Related1Insert() RETURNS trigger LANGUAGE plpgsql SET jit = off SET plan_cache_mode = force_generic_plan AS $$DECLARE NamedKeys text[]; NamingKeys text[]; BEGIN IF EXISTS (SELECT 1 FROM VL_SearchRelatedGone WHERE Counts = 'VL_PartInventory_SearchGrams_Related1') THEN WITH SearchRowsNow AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5, X.Part6, X.Part7, X.Part8) AS SearchText FROM (SELECT L.InventoryID AS RowKey, LOWER(PartID) AS Lead, LOWER(L.InventoryID) AS Part1, LOWER(L.PartID) AS Part2, LOWER(L.Location1) AS Part3, LOWER(L.Location2) AS Part4, LOWER(L.Location3) AS Part5, LOWER(L.Location4) AS Part6, LOWER(L.Notes) AS Part7, LOWER(NULL) AS Part8 FROM VL_PartInventory AS L WHERE L.PartID IN (SELECT RowKey FROM VL_SearchRelatedGone WHERE Counts = 'VL_PartInventory_SearchGrams_Related1') OFFSET 0) AS X), OldRows AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5, X.Part6, X.Part7, X.Part8) AS SearchText FROM (SELECT L.InventoryID AS RowKey, LOWER(PartID) AS Lead, LOWER(L.InventoryID) AS Part1, LOWER(L.PartID) AS Part2, LOWER(L.Location1) AS Part3, LOWER(L.Location2) AS Part4, LOWER(L.Location3) AS Part5, LOWER(L.Location4) AS Part6, LOWER(L.Notes) AS Part7, LOWER((SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_PartInventory_SearchGrams_Related1' AND Q.RowKey = L.PartID)) AS Part8 FROM VL_PartInventory AS L WHERE L.PartID IN (SELECT RowKey FROM VL_SearchRelatedGone WHERE Counts = 'VL_PartInventory_SearchGrams_Related1') OFFSET 0) AS X), Pairs AS MATERIALIZED (SELECT N.RowKey, N.Lead, COALESCE((SELECT MAX(B.FromLead) FROM VL_PartInventory_SearchBlocks AS B WHERE B.FromLead <= N.Lead), '') AS Block, N.SearchText AS NewText, O.SearchText AS OldText, N.Part1 AS New1, O.Part1 AS Old1, N.Part2 AS New2, O.Part2 AS Old2, N.Part3 AS New3, O.Part3 AS Old3, N.Part4 AS New4, O.Part4 AS Old4, N.Part5 AS New5, O.Part5 AS Old5, N.Part6 AS New6, O.Part6 AS Old6, N.Part7 AS New7, O.Part7 AS Old7, N.Part8 AS New8, O.Part8 AS Old8 FROM SearchRowsNow AS N JOIN OldRows AS O ON O.RowKey = N.RowKey WHERE O.Lead IS NOT DISTINCT FROM N.Lead AND (O.Part1 IS NULL) = (N.Part1 IS NULL) AND (O.Part2 IS NULL) = (N.Part2 IS NULL) AND (O.Part3 IS NULL) = (N.Part3 IS NULL) AND (O.Part4 IS NULL) = (N.Part4 IS NULL) AND (O.Part5 IS NULL) = (N.Part5 IS NULL) AND (O.Part6 IS NULL) = (N.Part6 IS NULL) AND (O.Part7 IS NULL) = (N.Part7 IS NULL) AND (O.Part8 IS NULL) = (N.Part8 IS NULL)), Changes AS MATERIALIZED (SELECT P.RowKey, P.Lead, P.Block, P.NewText, P.OldText, V.I, V.OldValue, V.NewValue, COUNT(*) OVER (PARTITION BY P.RowKey) AS Parts FROM Pairs AS P, LATERAL (VALUES (1, P.Old1, P.New1), (2, P.Old2, P.New2), (3, P.Old3, P.New3), (4, P.Old4, P.New4), (5, P.Old5, P.New5), (6, P.Old6, P.New6), (7, P.Old7, P.New7), (8, P.Old8, P.New8)) AS V(I, OldValue, NewValue) WHERE V.OldValue IS DISTINCT FROM V.NewValue), Candidates AS MATERIALIZED (SELECT DISTINCT D.I, D.OldValue, D.NewValue, P.Gram FROM (SELECT DISTINCT I, OldValue, NewValue FROM Changes) AS D, LATERAL (VALUES (' ' || D.OldValue || ' '), (' ' || D.NewValue || ' ')) AS R(SearchText), unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), PairMoves AS MATERIALIZED (SELECT  H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts = 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0) UNION ALL SELECT DISTINCT H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts > 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0)), NewPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_PartInventory_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), OldPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_PartInventory_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM OldRows AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Gained AS MATERIALIZED (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE Fresh UNION ALL (SELECT * FROM NewPieces EXCEPT SELECT * FROM OldPieces)), Lost AS (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE NOT Fresh UNION ALL (SELECT * FROM OldPieces EXCEPT SELECT * FROM NewPieces)), Moved AS MATERIALIZED (SELECT Gram, SUM(D) AS D, BOOL_OR(Fresh) AS Fresh, CASE WHEN COUNT(Lead) FILTER (WHERE Fresh) = COUNT(*) FILTER (WHERE Fresh) THEN MIN(Lead) FILTER (WHERE Fresh) END AS First FROM (SELECT Gram, 1 AS D, TRUE AS Fresh, Lead FROM Gained UNION ALL SELECT Gram, -1, FALSE, NULL FROM Lost) AS C GROUP BY Gram), Updated AS (UPDATE VL_PartInventory_SearchGrams AS G SET Rows = G.Rows + M.D, First = CASE WHEN NOT M.Fresh THEN G.First WHEN G.First IS NULL OR M.First IS NULL THEN NULL WHEN M.First < G.First THEN M.First ELSE G.First END FROM Moved AS M WHERE G.Gram = M.Gram AND (M.D <> 0 OR (M.Fresh AND G.First IS NOT NULL AND (M.First IS NULL OR M.First < G.First)))), Inserted AS (INSERT INTO VL_PartInventory_SearchGrams (Gram, Rows, First) SELECT M.Gram, M.D, M.First FROM Moved AS M WHERE M.Fresh AND NOT EXISTS (SELECT 1 FROM VL_PartInventory_SearchGrams AS G WHERE G.Gram = M.Gram) ORDER BY M.Gram), Kept AS (INSERT INTO VL_PartInventory_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_PartInventory_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Gained WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING; DELETE FROM VL_SearchRelatedGone WHERE Counts = 'VL_PartInventory_SearchGrams_Related1'; END IF; NamedKeys := ARRAY(SELECT PartID FROM SearchNew); EXECUTE 'SELECT ARRAY(SELECT L.InventoryID FROM VL_PartInventory AS L WHERE L.PartID = ANY ($1))' INTO NamingKeys USING NamedKeys; IF cardinality(NamingKeys) = 0 THEN RETURN NULL; END IF; WITH SearchRowsNow AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5, X.Part6, X.Part7, X.Part8) AS SearchText FROM (SELECT L.InventoryID AS RowKey, LOWER(PartID) AS Lead, LOWER(L.InventoryID) AS Part1, LOWER(L.PartID) AS Part2, LOWER(L.Location1) AS Part3, LOWER(L.Location2) AS Part4, LOWER(L.Location3) AS Part5, LOWER(L.Location4) AS Part6, LOWER(L.Notes) AS Part7, LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_PartInventory_SearchGrams_Related1' AND Q.RowKey = L.PartID))) AS Part8 FROM VL_PartInventory AS L WHERE L.InventoryID = ANY (NamingKeys) OFFSET 0) AS X), OldRows AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5, X.Part6, X.Part7, X.Part8) AS SearchText FROM (SELECT L.InventoryID AS RowKey, LOWER(PartID) AS Lead, LOWER(L.InventoryID) AS Part1, LOWER(L.PartID) AS Part2, LOWER(L.Location1) AS Part3, LOWER(L.Location2) AS Part4, LOWER(L.Location3) AS Part5, LOWER(L.Location4) AS Part6, LOWER(L.Notes) AS Part7, LOWER(CASE WHEN FALSE THEN NULL WHEN L.PartID IN (SELECT PartID FROM SearchNew) THEN NULL ELSE (SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID) END) AS Part8 FROM VL_PartInventory AS L WHERE L.InventoryID = ANY (NamingKeys) OFFSET 0) AS X), Pairs AS MATERIALIZED (SELECT N.RowKey, N.Lead, COALESCE((SELECT MAX(B.FromLead) FROM VL_PartInventory_SearchBlocks AS B WHERE B.FromLead <= N.Lead), '') AS Block, N.SearchText AS NewText, O.SearchText AS OldText, N.Part1 AS New1, O.Part1 AS Old1, N.Part2 AS New2, O.Part2 AS Old2, N.Part3 AS New3, O.Part3 AS Old3, N.Part4 AS New4, O.Part4 AS Old4, N.Part5 AS New5, O.Part5 AS Old5, N.Part6 AS New6, O.Part6 AS Old6, N.Part7 AS New7, O.Part7 AS Old7, N.Part8 AS New8, O.Part8 AS Old8 FROM SearchRowsNow AS N JOIN OldRows AS O ON O.RowKey = N.RowKey WHERE O.Lead IS NOT DISTINCT FROM N.Lead AND (O.Part1 IS NULL) = (N.Part1 IS NULL) AND (O.Part2 IS NULL) = (N.Part2 IS NULL) AND (O.Part3 IS NULL) = (N.Part3 IS NULL) AND (O.Part4 IS NULL) = (N.Part4 IS NULL) AND (O.Part5 IS NULL) = (N.Part5 IS NULL) AND (O.Part6 IS NULL) = (N.Part6 IS NULL) AND (O.Part7 IS NULL) = (N.Part7 IS NULL) AND (O.Part8 IS NULL) = (N.Part8 IS NULL)), Changes AS MATERIALIZED (SELECT P.RowKey, P.Lead, P.Block, P.NewText, P.OldText, V.I, V.OldValue, V.NewValue, COUNT(*) OVER (PARTITION BY P.RowKey) AS Parts FROM Pairs AS P, LATERAL (VALUES (1, P.Old1, P.New1), (2, P.Old2, P.New2), (3, P.Old3, P.New3), (4, P.Old4, P.New4), (5, P.Old5, P.New5), (6, P.Old6, P.New6), (7, P.Old7, P.New7), (8, P.Old8, P.New8)) AS V(I, OldValue, NewValue) WHERE V.OldValue IS DISTINCT FROM V.NewValue), Candidates AS MATERIALIZED (SELECT DISTINCT D.I, D.OldValue, D.NewValue, P.Gram FROM (SELECT DISTINCT I, OldValue, NewValue FROM Changes) AS D, LATERAL (VALUES (' ' || D.OldValue || ' '), (' ' || D.NewValue || ' ')) AS R(SearchText), unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), PairMoves AS MATERIALIZED (SELECT  H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts = 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0) UNION ALL SELECT DISTINCT H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts > 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0)), NewPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_PartInventory_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), OldPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_PartInventory_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM OldRows AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Gained AS MATERIALIZED (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE Fresh UNION ALL (SELECT * FROM NewPieces EXCEPT SELECT * FROM OldPieces)), Lost AS (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE NOT Fresh UNION ALL (SELECT * FROM OldPieces EXCEPT SELECT * FROM NewPieces)), Moved AS MATERIALIZED (SELECT Gram, SUM(D) AS D, BOOL_OR(Fresh) AS Fresh, CASE WHEN COUNT(Lead) FILTER (WHERE Fresh) = COUNT(*) FILTER (WHERE Fresh) THEN MIN(Lead) FILTER (WHERE Fresh) END AS First FROM (SELECT Gram, 1 AS D, TRUE AS Fresh, Lead FROM Gained UNION ALL SELECT Gram, -1, FALSE, NULL FROM Lost) AS C GROUP BY Gram), Updated AS (UPDATE VL_PartInventory_SearchGrams AS G SET Rows = G.Rows + M.D, First = CASE WHEN NOT M.Fresh THEN G.First WHEN G.First IS NULL OR M.First IS NULL THEN NULL WHEN M.First < G.First THEN M.First ELSE G.First END FROM Moved AS M WHERE G.Gram = M.Gram AND (M.D <> 0 OR (M.Fresh AND G.First IS NOT NULL AND (M.First IS NULL OR M.First < G.First)))), Inserted AS (INSERT INTO VL_PartInventory_SearchGrams (Gram, Rows, First) SELECT M.Gram, M.D, M.First FROM Moved AS M WHERE M.Fresh AND NOT EXISTS (SELECT 1 FROM VL_PartInventory_SearchGrams AS G WHERE G.Gram = M.Gram) ORDER BY M.Gram), Kept AS (INSERT INTO VL_PartInventory_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_PartInventory_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Gained WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING; RETURN NULL; END$$
--
CREATE TRIGGER VL_PartInventory_SearchGrams_Related1Insert AFTER INSERT ON VL_Parts REFERENCING NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_PartInventory_SearchGrams_Related1Insert()
--
DROP TRIGGER IF EXISTS VL_PartInventory_SearchGrams_Related1Update ON VL_Parts
--
DROP FUNCTION IF EXISTS VL_PartInventory_SearchGrams_Related1Update()
--
CREATE FUNCTION VL_PartInventory_SearchGrams_Related1Update() RETURNS trigger LANGUAGE plpgsql SET jit = off SET plan_cache_mode = force_generic_plan AS $$DECLARE NamedKeys text[]; NamingKeys text[]; BEGIN IF NOT EXISTS (SELECT PartID, Name FROM SearchOld EXCEPT ALL SELECT PartID, Name FROM SearchNew) AND NOT EXISTS (SELECT PartID, Name FROM SearchNew EXCEPT ALL SELECT PartID, Name FROM SearchOld) THEN RETURN NULL; END IF; IF EXISTS (SELECT 1 FROM VL_SearchRelatedGone WHERE Counts = 'VL_PartInventory_SearchGrams_Related1') THEN WITH SearchRowsNow AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5, X.Part6, X.Part7, X.Part8) AS SearchText FROM (SELECT L.InventoryID AS RowKey, LOWER(PartID) AS Lead, LOWER(L.InventoryID) AS Part1, LOWER(L.PartID) AS Part2, LOWER(L.Location1) AS Part3, LOWER(L.Location2) AS Part4, LOWER(L.Location3) AS Part5, LOWER(L.Location4) AS Part6, LOWER(L.Notes) AS Part7, LOWER(NULL) AS Part8 FROM VL_PartInventory AS L WHERE L.PartID IN (SELECT RowKey FROM VL_SearchRelatedGone WHERE Counts = 'VL_PartInventory_SearchGrams_Related1') OFFSET 0) AS X), OldRows AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5, X.Part6, X.Part7, X.Part8) AS SearchText FROM (SELECT L.InventoryID AS RowKey, LOWER(PartID) AS Lead, LOWER(L.InventoryID) AS Part1, LOWER(L.PartID) AS Part2, LOWER(L.Location1) AS Part3, LOWER(L.Location2) AS Part4, LOWER(L.Location3) AS Part5, LOWER(L.Location4) AS Part6, LOWER(L.Notes) AS Part7, LOWER((SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_PartInventory_SearchGrams_Related1' AND Q.RowKey = L.PartID)) AS Part8 FROM VL_PartInventory AS L WHERE L.PartID IN (SELECT RowKey FROM VL_SearchRelatedGone WHERE Counts = 'VL_PartInventory_SearchGrams_Related1') OFFSET 0) AS X), Pairs AS MATERIALIZED (SELECT N.RowKey, N.Lead, COALESCE((SELECT MAX(B.FromLead) FROM VL_PartInventory_SearchBlocks AS B WHERE B.FromLead <= N.Lead), '') AS Block, N.SearchText AS NewText, O.SearchText AS OldText, N.Part1 AS New1, O.Part1 AS Old1, N.Part2 AS New2, O.Part2 AS Old2, N.Part3 AS New3, O.Part3 AS Old3, N.Part4 AS New4, O.Part4 AS Old4, N.Part5 AS New5, O.Part5 AS Old5, N.Part6 AS New6, O.Part6 AS Old6, N.Part7 AS New7, O.Part7 AS Old7, N.Part8 AS New8, O.Part8 AS Old8 FROM SearchRowsNow AS N JOIN OldRows AS O ON O.RowKey = N.RowKey WHERE O.Lead IS NOT DISTINCT FROM N.Lead AND (O.Part1 IS NULL) = (N.Part1 IS NULL) AND (O.Part2 IS NULL) = (N.Part2 IS NULL) AND (O.Part3 IS NULL) = (N.Part3 IS NULL) AND (O.Part4 IS NULL) = (N.Part4 IS NULL) AND (O.Part5 IS NULL) = (N.Part5 IS NULL) AND (O.Part6 IS NULL) = (N.Part6 IS NULL) AND (O.Part7 IS NULL) = (N.Part7 IS NULL) AND (O.Part8 IS NULL) = (N.Part8 IS NULL)), Changes AS MATERIALIZED (SELECT P.RowKey, P.Lead, P.Block, P.NewText, P.OldText, V.I, V.OldValue, V.NewValue, COUNT(*) OVER (PARTITION BY P.RowKey) AS Parts FROM Pairs AS P, LATERAL (VALUES (1, P.Old1, P.New1), (2, P.Old2, P.New2), (3, P.Old3, P.New3), (4, P.Old4, P.New4), (5, P.Old5, P.New5), (6, P.Old6, P.New6), (7, P.Old7, P.New7), (8, P.Old8, P.New8)) AS V(I, OldValue, NewValue) WHERE V.OldValue IS DISTINCT FROM V.NewValue), Candidates AS MATERIALIZED (SELECT DISTINCT D.I, D.OldValue, D.NewValue, P.Gram FROM (SELECT DISTINCT I, OldValue, NewValue FROM Changes) AS D, LATERAL (VALUES (' ' || D.OldValue || ' '), (' ' || D.NewValue || ' ')) AS R(SearchText), unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), PairMoves AS MATERIALIZED (SELECT  H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts = 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0) UNION ALL SELECT DISTINCT H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts > 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0)), NewPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_PartInventory_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), OldPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_PartInventory_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM OldRows AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Gained AS MATERIALIZED (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE Fresh UNION ALL (SELECT * FROM NewPieces EXCEPT SELECT * FROM OldPieces)), Lost AS (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE NOT Fresh UNION ALL (SELECT * FROM OldPieces EXCEPT SELECT * FROM NewPieces)), Moved AS MATERIALIZED (SELECT Gram, SUM(D) AS D, BOOL_OR(Fresh) AS Fresh, CASE WHEN COUNT(Lead) FILTER (WHERE Fresh) = COUNT(*) FILTER (WHERE Fresh) THEN MIN(Lead) FILTER (WHERE Fresh) END AS First FROM (SELECT Gram, 1 AS D, TRUE AS Fresh, Lead FROM Gained UNION ALL SELECT Gram, -1, FALSE, NULL FROM Lost) AS C GROUP BY Gram), Updated AS (UPDATE VL_PartInventory_SearchGrams AS G SET Rows = G.Rows + M.D, First = CASE WHEN NOT M.Fresh THEN G.First WHEN G.First IS NULL OR M.First IS NULL THEN NULL WHEN M.First < G.First THEN M.First ELSE G.First END FROM Moved AS M WHERE G.Gram = M.Gram AND (M.D <> 0 OR (M.Fresh AND G.First IS NOT NULL AND (M.First IS NULL OR M.First < G.First)))), Inserted AS (INSERT INTO VL_PartInventory_SearchGrams (Gram, Rows, First) SELECT M.Gram, M.D, M.First FROM Moved AS M WHERE M.Fresh AND NOT EXISTS (SELECT 1 FROM VL_PartInventory_SearchGrams AS G WHERE G.Gram = M.Gram) ORDER BY M.Gram), Kept AS (INSERT INTO VL_PartInventory_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_PartInventory_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Gained WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING; DELETE FROM VL_SearchRelatedGone WHERE Counts = 'VL_PartInventory_SearchGrams_Related1'; END IF; NamedKeys := ARRAY(SELECT S.PartID FROM SearchOld AS S WHERE NOT EXISTS (SELECT 1 FROM SearchNew AS X WHERE (X.PartID, X.Name) IS NOT DISTINCT FROM (S.PartID, S.Name)) UNION SELECT S.PartID FROM SearchNew AS S WHERE NOT EXISTS (SELECT 1 FROM SearchOld AS X WHERE (X.PartID, X.Name) IS NOT DISTINCT FROM (S.PartID, S.Name))); EXECUTE 'SELECT ARRAY(SELECT L.InventoryID FROM VL_PartInventory AS L WHERE L.PartID = ANY ($1))' INTO NamingKeys USING NamedKeys; IF cardinality(NamingKeys) = 0 THEN RETURN NULL; END IF; WITH SearchRowsNow AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5, X.Part6, X.Part7, X.Part8) AS SearchText FROM (SELECT L.InventoryID AS RowKey, LOWER(PartID) AS Lead, LOWER(L.InventoryID) AS Part1, LOWER(L.PartID) AS Part2, LOWER(L.Location1) AS Part3, LOWER(L.Location2) AS Part4, LOWER(L.Location3) AS Part5, LOWER(L.Location4) AS Part6, LOWER(L.Notes) AS Part7, LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_PartInventory_SearchGrams_Related1' AND Q.RowKey = L.PartID))) AS Part8 FROM VL_PartInventory AS L WHERE L.InventoryID = ANY (NamingKeys) OFFSET 0) AS X), OldRows AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5, X.Part6, X.Part7, X.Part8) AS SearchText FROM (SELECT L.InventoryID AS RowKey, LOWER(PartID) AS Lead, LOWER(L.InventoryID) AS Part1, LOWER(L.PartID) AS Part2, LOWER(L.Location1) AS Part3, LOWER(L.Location2) AS Part4, LOWER(L.Location3) AS Part5, LOWER(L.Location4) AS Part6, LOWER(L.Notes) AS Part7, LOWER(CASE WHEN L.PartID IN (SELECT PartID FROM SearchOld) THEN (SELECT O.Name FROM SearchOld O WHERE O.PartID = L.PartID) WHEN L.PartID IN (SELECT PartID FROM SearchNew) THEN NULL ELSE (SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID) END) AS Part8 FROM VL_PartInventory AS L WHERE L.InventoryID = ANY (NamingKeys) OFFSET 0) AS X), Pairs AS MATERIALIZED (SELECT N.RowKey, N.Lead, COALESCE((SELECT MAX(B.FromLead) FROM VL_PartInventory_SearchBlocks AS B WHERE B.FromLead <= N.Lead), '') AS Block, N.SearchText AS NewText, O.SearchText AS OldText, N.Part1 AS New1, O.Part1 AS Old1, N.Part2 AS New2, O.Part2 AS Old2, N.Part3 AS New3, O.Part3 AS Old3, N.Part4 AS New4, O.Part4 AS Old4, N.Part5 AS New5, O.Part5 AS Old5, N.Part6 AS New6, O.Part6 AS Old6, N.Part7 AS New7, O.Part7 AS Old7, N.Part8 AS New8, O.Part8 AS Old8 FROM SearchRowsNow AS N JOIN OldRows AS O ON O.RowKey = N.RowKey WHERE O.Lead IS NOT DISTINCT FROM N.Lead AND (O.Part1 IS NULL) = (N.Part1 IS NULL) AND (O.Part2 IS NULL) = (N.Part2 IS NULL) AND (O.Part3 IS NULL) = (N.Part3 IS NULL) AND (O.Part4 IS NULL) = (N.Part4 IS NULL) AND (O.Part5 IS NULL) = (N.Part5 IS NULL) AND (O.Part6 IS NULL) = (N.Part6 IS NULL) AND (O.Part7 IS NULL) = (N.Part7 IS NULL) AND (O.Part8 IS NULL) = (N.Part8 IS NULL)), Changes AS MATERIALIZED (SELECT P.RowKey, P.Lead, P.Block, P.NewText, P.OldText, V.I, V.OldValue, V.NewValue, COUNT(*) OVER (PARTITION BY P.RowKey) AS Parts FROM Pairs AS P, LATERAL (VALUES (1, P.Old1, P.New1), (2, P.Old2, P.New2), (3, P.Old3, P.New3), (4, P.Old4, P.New4), (5, P.Old5, P.New5), (6, P.Old6, P.New6), (7, P.Old7, P.New7), (8, P.Old8, P.New8)) AS V(I, OldValue, NewValue) WHERE V.OldValue IS DISTINCT FROM V.NewValue), Candidates AS MATERIALIZED (SELECT DISTINCT D.I, D.OldValue, D.NewValue, P.Gram FROM (SELECT DISTINCT I, OldValue, NewValue FROM Changes) AS D, LATERAL (VALUES (' ' || D.OldValue || ' '), (' ' || D.NewValue || ' ')) AS R(SearchText), unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), PairMoves AS MATERIALIZED (SELECT  H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts = 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0) UNION ALL SELECT DISTINCT H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts > 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0)), NewPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_PartInventory_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), OldPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_PartInventory_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM OldRows AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Gained AS MATERIALIZED (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE Fresh UNION ALL (SELECT * FROM NewPieces EXCEPT SELECT * FROM OldPieces)), Lost AS (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE NOT Fresh UNION ALL (SELECT * FROM OldPieces EXCEPT SELECT * FROM NewPieces)), Moved AS MATERIALIZED (SELECT Gram, SUM(D) AS D, BOOL_OR(Fresh) AS Fresh, CASE WHEN COUNT(Lead) FILTER (WHERE Fresh) = COUNT(*) FILTER (WHERE Fresh) THEN MIN(Lead) FILTER (WHERE Fresh) END AS First FROM (SELECT Gram, 1 AS D, TRUE AS Fresh, Lead FROM Gained UNION ALL SELECT Gram, -1, FALSE, NULL FROM Lost) AS C GROUP BY Gram), Updated AS (UPDATE VL_PartInventory_SearchGrams AS G SET Rows = G.Rows + M.D, First = CASE WHEN NOT M.Fresh THEN G.First WHEN G.First IS NULL OR M.First IS NULL THEN NULL WHEN M.First < G.First THEN M.First ELSE G.First END FROM Moved AS M WHERE G.Gram = M.Gram AND (M.D <> 0 OR (M.Fresh AND G.First IS NOT NULL AND (M.First IS NULL OR M.First < G.First)))), Inserted AS (INSERT INTO VL_PartInventory_SearchGrams (Gram, Rows, First) SELECT M.Gram, M.D, M.First FROM Moved AS M WHERE M.Fresh AND NOT EXISTS (SELECT 1 FROM VL_PartInventory_SearchGrams AS G WHERE G.Gram = M.Gram) ORDER BY M.Gram), Kept AS (INSERT INTO VL_PartInventory_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_PartInventory_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Gained WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING; RETURN NULL; END$$
--
CREATE TRIGGER VL_PartInventory_SearchGrams_Related1Update AFTER UPDATE ON VL_Parts REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_PartInventory_SearchGrams_Related1Update()
--
DROP TRIGGER IF EXISTS VL_PartInventory_SearchGrams_Related1Delete ON VL_Parts
--
DROP FUNCTION IF EXISTS VL_PartInventory_SearchGrams_Related1Delete()
--
CREATE FUNCTION VL_PartInventory_SearchGrams_Related1Delete() RETURNS trigger LANGUAGE plpgsql SET jit = off SET plan_cache_mode = force_generic_plan AS $$DECLARE NamedKeys text[]; NamingKeys text[]; BEGIN IF current_setting('vellart.hold_search_deletes', true) = '1' THEN INSERT INTO VL_SearchRelatedGone (Counts, RowKey, Value) SELECT 'VL_PartInventory_SearchGrams_Related1', PartID, Name FROM SearchOld ORDER BY 2 ON CONFLICT DO NOTHING; RETURN NULL; END IF; NamedKeys := ARRAY(SELECT PartID FROM SearchOld); EXECUTE 'SELECT ARRAY(SELECT L.InventoryID FROM VL_PartInventory AS L WHERE L.PartID = ANY ($1))' INTO NamingKeys USING NamedKeys; IF cardinality(NamingKeys) = 0 THEN RETURN NULL; END IF; WITH SearchRowsNow AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5, X.Part6, X.Part7, X.Part8) AS SearchText FROM (SELECT L.InventoryID AS RowKey, LOWER(PartID) AS Lead, LOWER(L.InventoryID) AS Part1, LOWER(L.PartID) AS Part2, LOWER(L.Location1) AS Part3, LOWER(L.Location2) AS Part4, LOWER(L.Location3) AS Part5, LOWER(L.Location4) AS Part6, LOWER(L.Notes) AS Part7, LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_PartInventory_SearchGrams_Related1' AND Q.RowKey = L.PartID))) AS Part8 FROM VL_PartInventory AS L WHERE L.InventoryID = ANY (NamingKeys) OFFSET 0) AS X), OldRows AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5, X.Part6, X.Part7, X.Part8) AS SearchText FROM (SELECT L.InventoryID AS RowKey, LOWER(PartID) AS Lead, LOWER(L.InventoryID) AS Part1, LOWER(L.PartID) AS Part2, LOWER(L.Location1) AS Part3, LOWER(L.Location2) AS Part4, LOWER(L.Location3) AS Part5, LOWER(L.Location4) AS Part6, LOWER(L.Notes) AS Part7, LOWER(CASE WHEN L.PartID IN (SELECT PartID FROM SearchOld) THEN (SELECT O.Name FROM SearchOld O WHERE O.PartID = L.PartID) WHEN FALSE THEN NULL ELSE (SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID) END) AS Part8 FROM VL_PartInventory AS L WHERE L.InventoryID = ANY (NamingKeys) OFFSET 0) AS X), Pairs AS MATERIALIZED (SELECT N.RowKey, N.Lead, COALESCE((SELECT MAX(B.FromLead) FROM VL_PartInventory_SearchBlocks AS B WHERE B.FromLead <= N.Lead), '') AS Block, N.SearchText AS NewText, O.SearchText AS OldText, N.Part1 AS New1, O.Part1 AS Old1, N.Part2 AS New2, O.Part2 AS Old2, N.Part3 AS New3, O.Part3 AS Old3, N.Part4 AS New4, O.Part4 AS Old4, N.Part5 AS New5, O.Part5 AS Old5, N.Part6 AS New6, O.Part6 AS Old6, N.Part7 AS New7, O.Part7 AS Old7, N.Part8 AS New8, O.Part8 AS Old8 FROM SearchRowsNow AS N JOIN OldRows AS O ON O.RowKey = N.RowKey WHERE O.Lead IS NOT DISTINCT FROM N.Lead AND (O.Part1 IS NULL) = (N.Part1 IS NULL) AND (O.Part2 IS NULL) = (N.Part2 IS NULL) AND (O.Part3 IS NULL) = (N.Part3 IS NULL) AND (O.Part4 IS NULL) = (N.Part4 IS NULL) AND (O.Part5 IS NULL) = (N.Part5 IS NULL) AND (O.Part6 IS NULL) = (N.Part6 IS NULL) AND (O.Part7 IS NULL) = (N.Part7 IS NULL) AND (O.Part8 IS NULL) = (N.Part8 IS NULL)), Changes AS MATERIALIZED (SELECT P.RowKey, P.Lead, P.Block, P.NewText, P.OldText, V.I, V.OldValue, V.NewValue, COUNT(*) OVER (PARTITION BY P.RowKey) AS Parts FROM Pairs AS P, LATERAL (VALUES (1, P.Old1, P.New1), (2, P.Old2, P.New2), (3, P.Old3, P.New3), (4, P.Old4, P.New4), (5, P.Old5, P.New5), (6, P.Old6, P.New6), (7, P.Old7, P.New7), (8, P.Old8, P.New8)) AS V(I, OldValue, NewValue) WHERE V.OldValue IS DISTINCT FROM V.NewValue), Candidates AS MATERIALIZED (SELECT DISTINCT D.I, D.OldValue, D.NewValue, P.Gram FROM (SELECT DISTINCT I, OldValue, NewValue FROM Changes) AS D, LATERAL (VALUES (' ' || D.OldValue || ' '), (' ' || D.NewValue || ' ')) AS R(SearchText), unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), PairMoves AS MATERIALIZED (SELECT  H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts = 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0) UNION ALL SELECT DISTINCT H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts > 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0)), NewPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_PartInventory_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), OldPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_PartInventory_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM OldRows AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Gained AS MATERIALIZED (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE Fresh UNION ALL (SELECT * FROM NewPieces EXCEPT SELECT * FROM OldPieces)), Lost AS (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE NOT Fresh UNION ALL (SELECT * FROM OldPieces EXCEPT SELECT * FROM NewPieces)), Moved AS MATERIALIZED (SELECT Gram, SUM(D) AS D, BOOL_OR(Fresh) AS Fresh, CASE WHEN COUNT(Lead) FILTER (WHERE Fresh) = COUNT(*) FILTER (WHERE Fresh) THEN MIN(Lead) FILTER (WHERE Fresh) END AS First FROM (SELECT Gram, 1 AS D, TRUE AS Fresh, Lead FROM Gained UNION ALL SELECT Gram, -1, FALSE, NULL FROM Lost) AS C GROUP BY Gram), Updated AS (UPDATE VL_PartInventory_SearchGrams AS G SET Rows = G.Rows + M.D, First = CASE WHEN NOT M.Fresh THEN G.First WHEN G.First IS NULL OR M.First IS NULL THEN NULL WHEN M.First < G.First THEN M.First ELSE G.First END FROM Moved AS M WHERE G.Gram = M.Gram AND (M.D <> 0 OR (M.Fresh AND G.First IS NOT NULL AND (M.First IS NULL OR M.First < G.First)))), Inserted AS (INSERT INTO VL_PartInventory_SearchGrams (Gram, Rows, First) SELECT M.Gram, M.D, M.First FROM Moved AS M WHERE M.Fresh AND NOT EXISTS (SELECT 1 FROM VL_PartInventory_SearchGrams AS G WHERE G.Gram = M.Gram) ORDER BY M.Gram), Kept AS (INSERT INTO VL_PartInventory_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_PartInventory_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Gained WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING; RETURN NULL; END$$
--
CREATE TRIGGER VL_PartInventory_SearchGrams_Related1Delete AFTER DELETE ON VL_Parts REFERENCING OLD TABLE AS SearchOld FOR EACH STATEMENT EXECUTE FUNCTION VL_PartInventory_SearchGrams_Related1Delete()
--
WITH SearchRowsNow AS MATERIALIZED (SELECT L.InventoryID AS RowKey, CONCAT_WS(' ', LOWER(L.InventoryID), LOWER(L.PartID), LOWER(L.Location1), LOWER(L.Location2), LOWER(L.Location3), LOWER(L.Location4), LOWER(L.Notes), LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_PartInventory_SearchGrams_Related1' AND Q.RowKey = L.PartID)))) AS SearchText, LOWER(PartID) AS Lead FROM VL_PartInventory AS L), Pieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_PartInventory_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Counted AS (INSERT INTO VL_PartInventory_SearchGrams (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) THEN MIN(Lead) END FROM Pieces GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_PartInventory_SearchGrams.Rows + EXCLUDED.Rows, First = CASE WHEN VL_PartInventory_SearchGrams.First IS NULL OR EXCLUDED.First IS NULL THEN NULL WHEN EXCLUDED.First < VL_PartInventory_SearchGrams.First THEN EXCLUDED.First ELSE VL_PartInventory_SearchGrams.First END), Kept AS (INSERT INTO VL_PartInventory_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_PartInventory_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Pieces WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING
--
CREATE INDEX VL_PartInventory_SearchRows_Lead ON VL_PartInventory_SearchRows (Lead, Mask)
--
ANALYZE VL_PartInventory_SearchRows
--
SELECT COUNT(*) FROM VL_PartInventory
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SET LOCAL client_min_messages = warning
--
CREATE INDEX IF NOT EXISTS VL_AssemblyTemplates_Search_ID ON VL_AssemblyTemplates USING gin (LOWER(ID) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_AssemblyTemplates_Search_Name ON VL_AssemblyTemplates USING gin (LOWER(Name) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_AssemblyTemplates_Search_Description ON VL_AssemblyTemplates USING gin (LOWER(Description) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_AssemblyTemplates_Search_PartID ON VL_AssemblyTemplates USING gin (LOWER(PartID) gin_trgm_ops)
--
DROP TABLE IF EXISTS VL_AssemblyTemplates_SearchOrder
--
CREATE TABLE VL_AssemblyTemplates_SearchOrder (Version BIGINT NOT NULL, ChangedIn BIGINT)
--
INSERT INTO VL_AssemblyTemplates_SearchOrder (Version) VALUES (CAST(random() * 9007199254740991 AS BIGINT))
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_Search_Insert ON VL_AssemblyTemplates
--
DROP FUNCTION IF EXISTS VL_AssemblyTemplates_SearchKeep_Insert()
--
CREATE FUNCTION VL_AssemblyTemplates_SearchKeep_Insert() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_AssemblyTemplates_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); RETURN NULL; END$$
--
CREATE TRIGGER VL_AssemblyTemplates_Search_Insert AFTER INSERT ON VL_AssemblyTemplates FOR EACH STATEMENT EXECUTE FUNCTION VL_AssemblyTemplates_SearchKeep_Insert()
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_Search_Update ON VL_AssemblyTemplates
--
DROP FUNCTION IF EXISTS VL_AssemblyTemplates_SearchKeep_Update()
--
CREATE FUNCTION VL_AssemblyTemplates_SearchKeep_Update() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF NOT EXISTS (SELECT ID, Name, Description, PartID FROM SearchOld EXCEPT ALL SELECT ID, Name, Description, PartID FROM SearchNew) AND NOT EXISTS (SELECT ID, Name, Description, PartID FROM SearchNew EXCEPT ALL SELECT ID, Name, Description, PartID FROM SearchOld) THEN RETURN NULL; END IF; UPDATE VL_AssemblyTemplates_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); RETURN NULL; END$$
--
CREATE TRIGGER VL_AssemblyTemplates_Search_Update AFTER UPDATE ON VL_AssemblyTemplates REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_AssemblyTemplates_SearchKeep_Update()
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_Search_Delete ON VL_AssemblyTemplates
--
DROP FUNCTION IF EXISTS VL_AssemblyTemplates_SearchKeep_Delete()
--
CREATE FUNCTION VL_AssemblyTemplates_SearchKeep_Delete() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_AssemblyTemplates_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); RETURN NULL; END$$
--
CREATE TRIGGER VL_AssemblyTemplates_Search_Delete AFTER DELETE ON VL_AssemblyTemplates FOR EACH STATEMENT EXECUTE FUNCTION VL_AssemblyTemplates_SearchKeep_Delete()
--
DROP TABLE IF EXISTS VL_AssemblyTemplates_SearchGrams
--
CREATE TABLE VL_AssemblyTemplates_SearchGrams (Gram TEXT PRIMARY KEY, Rows BIGINT NOT NULL, First TEXT)
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (QueueID BIGINT GENERATED ALWAYS AS IDENTITY, Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
DELETE FROM VL_SearchPiecesGone WHERE Counts = 'VL_AssemblyTemplates_SearchGrams'
--
CREATE TABLE IF NOT EXISTS VL_SearchRelatedGone (Counts TEXT NOT NULL, RowKey TEXT NOT NULL, Value TEXT, PRIMARY KEY (Counts, RowKey))
--
DELETE FROM VL_SearchRelatedGone WHERE Counts = 'VL_AssemblyTemplates_SearchGrams_Related1'
--
DROP TABLE IF EXISTS VL_AssemblyTemplates_SearchBlocks
--
DROP TABLE IF EXISTS VL_AssemblyTemplates_SearchBlockGrams
--
CREATE TABLE VL_AssemblyTemplates_SearchBlocks (FromLead TEXT PRIMARY KEY)
--
CREATE TABLE VL_AssemblyTemplates_SearchBlockGrams (Gram TEXT NOT NULL, Block TEXT NOT NULL, PRIMARY KEY (Gram, Block))
--
INSERT INTO VL_AssemblyTemplates_SearchBlocks (FromLead) SELECT DISTINCT Lead FROM (SELECT LOWER(Name) AS Lead, ROW_NUMBER() OVER (ORDER BY LOWER(Name)) AS N FROM VL_AssemblyTemplates WHERE LOWER(Name) IS NOT NULL) AS B WHERE N % 1024 = 1
--
CREATE OR REPLACE FUNCTION VL_SearchMask(text) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT (CASE WHEN strpos($1, chr(97)) > 0 THEN CAST(1 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(98)) > 0 THEN CAST(2 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(99)) > 0 THEN CAST(4 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(100)) > 0 THEN CAST(8 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(101)) > 0 THEN CAST(16 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(102)) > 0 THEN CAST(32 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(103)) > 0 THEN CAST(64 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(104)) > 0 THEN CAST(128 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(105)) > 0 THEN CAST(256 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(106)) > 0 THEN CAST(512 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(107)) > 0 THEN CAST(1024 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(108)) > 0 THEN CAST(2048 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(109)) > 0 THEN CAST(4096 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(110)) > 0 THEN CAST(8192 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(111)) > 0 THEN CAST(16384 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(112)) > 0 THEN CAST(32768 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(113)) > 0 THEN CAST(65536 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(114)) > 0 THEN CAST(131072 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(115)) > 0 THEN CAST(262144 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(116)) > 0 THEN CAST(524288 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(117)) > 0 THEN CAST(1048576 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(118)) > 0 THEN CAST(2097152 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(119)) > 0 THEN CAST(4194304 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(120)) > 0 THEN CAST(8388608 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(121)) > 0 THEN CAST(16777216 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(122)) > 0 THEN CAST(33554432 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(48)) > 0 THEN CAST(67108864 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(49)) > 0 THEN CAST(134217728 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(50)) > 0 THEN CAST(268435456 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(51)) > 0 THEN CAST(536870912 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(52)) > 0 THEN CAST(1073741824 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(53)) > 0 THEN CAST(2147483648 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(54)) > 0 THEN CAST(4294967296 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(55)) > 0 THEN CAST(8589934592 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(56)) > 0 THEN CAST(17179869184 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(57)) > 0 THEN CAST(34359738368 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(45)) > 0 THEN CAST(68719476736 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(46)) > 0 THEN CAST(137438953472 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(47)) > 0 THEN CAST(274877906944 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(95)) > 0 THEN CAST(549755813888 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(35)) > 0 THEN CAST(1099511627776 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(44)) > 0 THEN CAST(2199023255552 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(43)) > 0 THEN CAST(4398046511104 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(58)) > 0 THEN CAST(8796093022208 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(40)) > 0 THEN CAST(17592186044416 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(41)) > 0 THEN CAST(35184372088832 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(42)) > 0 THEN CAST(70368744177664 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(38)) > 0 THEN CAST(140737488355328 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(39)) > 0 THEN CAST(281474976710656 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(34)) > 0 THEN CAST(562949953421312 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(61)) > 0 THEN CAST(1125899906842624 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(37)) > 0 THEN CAST(2251799813685248 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(64)) > 0 THEN CAST(4503599627370496 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(33)) > 0 THEN CAST(9007199254740992 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(91)) > 0 THEN CAST(18014398509481984 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(93)) > 0 THEN CAST(36028797018963968 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(59)) > 0 THEN CAST(72057594037927936 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(60)) > 0 THEN CAST(144115188075855872 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(62)) > 0 THEN CAST(288230376151711744 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(63)) > 0 THEN CAST(576460752303423488 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(36)) > 0 THEN CAST(1152921504606846976 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(126)) > 0 THEN CAST(2305843009213693952 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(94)) > 0 THEN CAST(4611686018427387904 AS bigint) ELSE 0 END)$$
--
DROP TABLE IF EXISTS VL_AssemblyTemplates_SearchRows
--
CREATE TABLE VL_AssemblyTemplates_SearchRows (RowKey TEXT PRIMARY KEY, Lead TEXT NOT NULL, Text TEXT NOT NULL, Mask BIGINT NOT NULL)
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_SearchGrams_RowInsert ON VL_AssemblyTemplates
--
DROP FUNCTION IF EXISTS VL_AssemblyTemplates_SearchGrams_RowInsert()
--
CREATE FUNCTION VL_AssemblyTemplates_SearchGrams_RowInsert() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF (SELECT COUNT(*) FROM SearchNew) > 64 THEN EXECUTE $planned$WITH SearchRowsNow AS MATERIALIZED (SELECT L.ID AS RowKey, CONCAT_WS(' ', LOWER(L.ID), LOWER(L.Name), LOWER(L.Description), LOWER(L.PartID), LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_AssemblyTemplates_SearchGrams_Related1' AND Q.RowKey = L.PartID)))) AS SearchText, LOWER(Name) AS Lead FROM SearchNew AS L), Pieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_AssemblyTemplates_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Counted AS (INSERT INTO VL_AssemblyTemplates_SearchGrams (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) THEN MIN(Lead) END FROM Pieces GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_AssemblyTemplates_SearchGrams.Rows + EXCLUDED.Rows, First = CASE WHEN VL_AssemblyTemplates_SearchGrams.First IS NULL OR EXCLUDED.First IS NULL THEN NULL WHEN EXCLUDED.First < VL_AssemblyTemplates_SearchGrams.First THEN EXCLUDED.First ELSE VL_AssemblyTemplates_SearchGrams.First END), Kept AS (INSERT INTO VL_AssemblyTemplates_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_AssemblyTemplates_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Pieces WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING$planned$; ELSE WITH SearchRowsNow AS MATERIALIZED (SELECT L.ID AS RowKey, CONCAT_WS(' ', LOWER(L.ID), LOWER(L.Name), LOWER(L.Description), LOWER(L.PartID), LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_AssemblyTemplates_SearchGrams_Related1' AND Q.RowKey = L.PartID)))) AS SearchText, LOWER(Name) AS Lead FROM SearchNew AS L), Pieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_AssemblyTemplates_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Counted AS (INSERT INTO VL_AssemblyTemplates_SearchGrams (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) THEN MIN(Lead) END FROM Pieces GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_AssemblyTemplates_SearchGrams.Rows + EXCLUDED.Rows, First = CASE WHEN VL_AssemblyTemplates_SearchGrams.First IS NULL OR EXCLUDED.First IS NULL THEN NULL WHEN EXCLUDED.First < VL_AssemblyTemplates_SearchGrams.First THEN EXCLUDED.First ELSE VL_AssemblyTemplates_SearchGrams.First END), Kept AS (INSERT INTO VL_AssemblyTemplates_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_AssemblyTemplates_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Pieces WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING; END IF; RETURN NULL; END$$
--
CREATE TRIGGER VL_AssemblyTemplates_SearchGrams_RowInsert AFTER INSERT ON VL_AssemblyTemplates REFERENCING NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_AssemblyTemplates_SearchGrams_RowInsert()
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_SearchGrams_RowUpdate ON VL_AssemblyTemplates
--
DROP FUNCTION IF EXISTS VL_AssemblyTemplates_SearchGrams_RowUpdate()
--
CREATE FUNCTION VL_AssemblyTemplates_SearchGrams_RowUpdate() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF NOT EXISTS (SELECT ID, Name, Description, PartID FROM SearchOld EXCEPT ALL SELECT ID, Name, Description, PartID FROM SearchNew) AND NOT EXISTS (SELECT ID, Name, Description, PartID FROM SearchNew EXCEPT ALL SELECT ID, Name, Description, PartID FROM SearchOld) THEN RETURN NULL; END IF; IF (SELECT COUNT(*) FROM SearchNew) > 64 THEN EXECUTE $planned$DELETE FROM VL_AssemblyTemplates_SearchRows WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, Name, Description, PartID FROM SearchOld EXCEPT SELECT ID, Name, Description, PartID FROM SearchNew) AS E))$planned$; EXECUTE $planned$WITH SearchRowsNow AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Description) AS Part3, LOWER(L.PartID) AS Part4, LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_AssemblyTemplates_SearchGrams_Related1' AND Q.RowKey = L.PartID))) AS Part5 FROM SearchNew AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, Name, Description, PartID FROM SearchNew EXCEPT SELECT ID, Name, Description, PartID FROM SearchOld) AS E) OFFSET 0) AS X), OldRows AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Description) AS Part3, LOWER(L.PartID) AS Part4, LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_AssemblyTemplates_SearchGrams_Related1' AND Q.RowKey = L.PartID))) AS Part5 FROM SearchOld AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, Name, Description, PartID FROM SearchOld EXCEPT SELECT ID, Name, Description, PartID FROM SearchNew) AS E) OFFSET 0) AS X), Pairs AS MATERIALIZED (SELECT N.RowKey, N.Lead, COALESCE((SELECT MAX(B.FromLead) FROM VL_AssemblyTemplates_SearchBlocks AS B WHERE B.FromLead <= N.Lead), '') AS Block, N.SearchText AS NewText, O.SearchText AS OldText, N.Part1 AS New1, O.Part1 AS Old1, N.Part2 AS New2, O.Part2 AS Old2, N.Part3 AS New3, O.Part3 AS Old3, N.Part4 AS New4, O.Part4 AS Old4, N.Part5 AS New5, O.Part5 AS Old5 FROM SearchRowsNow AS N JOIN OldRows AS O ON O.RowKey = N.RowKey WHERE O.Lead IS NOT DISTINCT FROM N.Lead AND (O.Part1 IS NULL) = (N.Part1 IS NULL) AND (O.Part2 IS NULL) = (N.Part2 IS NULL) AND (O.Part3 IS NULL) = (N.Part3 IS NULL) AND (O.Part4 IS NULL) = (N.Part4 IS NULL) AND (O.Part5 IS NULL) = (N.Part5 IS NULL)), Changes AS MATERIALIZED (SELECT P.RowKey, P.Lead, P.Block, P.NewText, P.OldText, V.I, V.OldValue, V.NewValue, COUNT(*) OVER (PARTITION BY P.RowKey) AS Parts FROM Pairs AS P, LATERAL (VALUES (1, P.Old1, P.New1), (2, P.Old2, P.New2), (3, P.Old3, P.New3), (4, P.Old4, P.New4), (5, P.Old5, P.New5)) AS V(I, OldValue, NewValue) WHERE V.OldValue IS DISTINCT FROM V.NewValue), Candidates AS MATERIALIZED (SELECT DISTINCT D.I, D.OldValue, D.NewValue, P.Gram FROM (SELECT DISTINCT I, OldValue, NewValue FROM Changes) AS D, LATERAL (VALUES (' ' || D.OldValue || ' '), (' ' || D.NewValue || ' ')) AS R(SearchText), unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), PairMoves AS MATERIALIZED (SELECT  H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts = 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0) UNION ALL SELECT DISTINCT H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts > 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0)), NewPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_AssemblyTemplates_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), OldPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_AssemblyTemplates_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM OldRows AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Gained AS MATERIALIZED (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE Fresh UNION ALL (SELECT * FROM NewPieces EXCEPT SELECT * FROM OldPieces)), Lost AS (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE NOT Fresh UNION ALL (SELECT * FROM OldPieces EXCEPT SELECT * FROM NewPieces)), Moved AS MATERIALIZED (SELECT Gram, SUM(D) AS D, BOOL_OR(Fresh) AS Fresh, CASE WHEN COUNT(Lead) FILTER (WHERE Fresh) = COUNT(*) FILTER (WHERE Fresh) THEN MIN(Lead) FILTER (WHERE Fresh) END AS First FROM (SELECT Gram, 1 AS D, TRUE AS Fresh, Lead FROM Gained UNION ALL SELECT Gram, -1, FALSE, NULL FROM Lost) AS C GROUP BY Gram), Updated AS (UPDATE VL_AssemblyTemplates_SearchGrams AS G SET Rows = G.Rows + M.D, First = CASE WHEN NOT M.Fresh THEN G.First WHEN G.First IS NULL OR M.First IS NULL THEN NULL WHEN M.First < G.First THEN M.First ELSE G.First END FROM Moved AS M WHERE G.Gram = M.Gram AND (M.D <> 0 OR (M.Fresh AND G.First IS NOT NULL AND (M.First IS NULL OR M.First < G.First)))), Inserted AS (INSERT INTO VL_AssemblyTemplates_SearchGrams (Gram, Rows, First) SELECT M.Gram, M.D, M.First FROM Moved AS M WHERE M.Fresh AND NOT EXISTS (SELECT 1 FROM VL_AssemblyTemplates_SearchGrams AS G WHERE G.Gram = M.Gram) ORDER BY M.Gram), Kept AS (INSERT INTO VL_AssemblyTemplates_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_AssemblyTemplates_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Gained WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING$planned$; ELSE DELETE FROM VL_AssemblyTemplates_SearchRows WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, Name, Description, PartID FROM SearchOld EXCEPT SELECT ID, Name, Description, PartID FROM SearchNew) AS E)); WITH SearchRowsNow AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Description) AS Part3, LOWER(L.PartID) AS Part4, LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_AssemblyTemplates_SearchGrams_Related1' AND Q.RowKey = L.PartID))) AS Part5 FROM SearchNew AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, Name, Description, PartID FROM SearchNew EXCEPT SELECT ID, Name, Description, PartID FROM SearchOld) AS E) OFFSET 0) AS X), OldRows AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Description) AS Part3, LOWER(L.PartID) AS Part4, LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_AssemblyTemplates_SearchGrams_Related1' AND Q.RowKey = L.PartID))) AS Part5 FROM SearchOld AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, Name, Description, PartID FROM SearchOld EXCEPT SELECT ID, Name, Description, PartID FROM SearchNew) AS E) OFFSET 0) AS X), Pairs AS MATERIALIZED (SELECT N.RowKey, N.Lead, COALESCE((SELECT MAX(B.FromLead) FROM VL_AssemblyTemplates_SearchBlocks AS B WHERE B.FromLead <= N.Lead), '') AS Block, N.SearchText AS NewText, O.SearchText AS OldText, N.Part1 AS New1, O.Part1 AS Old1, N.Part2 AS New2, O.Part2 AS Old2, N.Part3 AS New3, O.Part3 AS Old3, N.Part4 AS New4, O.Part4 AS Old4, N.Part5 AS New5, O.Part5 AS Old5 FROM SearchRowsNow AS N JOIN OldRows AS O ON O.RowKey = N.RowKey WHERE O.Lead IS NOT DISTINCT FROM N.Lead AND (O.Part1 IS NULL) = (N.Part1 IS NULL) AND (O.Part2 IS NULL) = (N.Part2 IS NULL) AND (O.Part3 IS NULL) = (N.Part3 IS NULL) AND (O.Part4 IS NULL) = (N.Part4 IS NULL) AND (O.Part5 IS NULL) = (N.Part5 IS NULL)), Changes AS MATERIALIZED (SELECT P.RowKey, P.Lead, P.Block, P.NewText, P.OldText, V.I, V.OldValue, V.NewValue, COUNT(*) OVER (PARTITION BY P.RowKey) AS Parts FROM Pairs AS P, LATERAL (VALUES (1, P.Old1, P.New1), (2, P.Old2, P.New2), (3, P.Old3, P.New3), (4, P.Old4, P.New4), (5, P.Old5, P.New5)) AS V(I, OldValue, NewValue) WHERE V.OldValue IS DISTINCT FROM V.NewValue), Candidates AS MATERIALIZED (SELECT DISTINCT D.I, D.OldValue, D.NewValue, P.Gram FROM (SELECT DISTINCT I, OldValue, NewValue FROM Changes) AS D, LATERAL (VALUES (' ' || D.OldValue || ' '), (' ' || D.NewValue || ' ')) AS R(SearchText), unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), PairMoves AS MATERIALIZED (SELECT  H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts = 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0) UNION ALL SELECT DISTINCT H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts > 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0)), NewPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_AssemblyTemplates_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), OldPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_AssemblyTemplates_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM OldRows AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Gained AS MATERIALIZED (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE Fresh UNION ALL (SELECT * FROM NewPieces EXCEPT SELECT * FROM OldPieces)), Lost AS (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE NOT Fresh UNION ALL (SELECT * FROM OldPieces EXCEPT SELECT * FROM NewPieces)), Moved AS MATERIALIZED (SELECT Gram, SUM(D) AS D, BOOL_OR(Fresh) AS Fresh, CASE WHEN COUNT(Lead) FILTER (WHERE Fresh) = COUNT(*) FILTER (WHERE Fresh) THEN MIN(Lead) FILTER (WHERE Fresh) END AS First FROM (SELECT Gram, 1 AS D, TRUE AS Fresh, Lead FROM Gained UNION ALL SELECT Gram, -1, FALSE, NULL FROM Lost) AS C GROUP BY Gram), Updated AS (UPDATE VL_AssemblyTemplates_SearchGrams AS G SET Rows = G.Rows + M.D, First = CASE WHEN NOT M.Fresh THEN G.First WHEN G.First IS NULL OR M.First IS NULL THEN NULL WHEN M.First < G.First THEN M.First ELSE G.First END FROM Moved AS M WHERE G.Gram = M.Gram AND (M.D <> 0 OR (M.Fresh AND G.First IS NOT NULL AND (M.First IS NULL OR M.First < G.First)))), Inserted AS (INSERT INTO VL_AssemblyTemplates_SearchGrams (Gram, Rows, First) SELECT M.Gram, M.D, M.First FROM Moved AS M WHERE M.Fresh AND NOT EXISTS (SELECT 1 FROM VL_AssemblyTemplates_SearchGrams AS G WHERE G.Gram = M.Gram) ORDER BY M.Gram), Kept AS (INSERT INTO VL_AssemblyTemplates_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_AssemblyTemplates_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Gained WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING; END IF; RETURN NULL; END$$
--
CREATE TRIGGER VL_AssemblyTemplates_SearchGrams_RowUpdate AFTER UPDATE ON VL_AssemblyTemplates REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_AssemblyTemplates_SearchGrams_RowUpdate()
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_SearchGrams_RowDelete ON VL_AssemblyTemplates
--
DROP FUNCTION IF EXISTS VL_AssemblyTemplates_SearchGrams_RowDelete()
--
CREATE FUNCTION VL_AssemblyTemplates_SearchGrams_RowDelete() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF current_setting('vellart.hold_search_deletes', true) = '1' THEN INSERT INTO VL_SearchPiecesGone (Counts, Pieces) SELECT 'VL_AssemblyTemplates_SearchGrams', Q.SearchText FROM (SELECT L.ID AS RowKey, CONCAT_WS(' ', LOWER(L.ID), LOWER(L.Name), LOWER(L.Description), LOWER(L.PartID), LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_AssemblyTemplates_SearchGrams_Related1' AND Q.RowKey = L.PartID)))) AS SearchText FROM SearchOld AS L) AS Q; ELSE UPDATE VL_AssemblyTemplates_SearchGrams SET Rows = VL_AssemblyTemplates_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT L.ID AS RowKey, CONCAT_WS(' ', LOWER(L.ID), LOWER(L.Name), LOWER(L.Description), LOWER(L.PartID), LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_AssemblyTemplates_SearchGrams_Related1' AND Q.RowKey = L.PartID)))) AS SearchText FROM SearchOld AS L) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_AssemblyTemplates_SearchGrams.Gram = C.Gram; END IF; DELETE FROM VL_AssemblyTemplates_SearchRows WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L); RETURN NULL; END$$
--
CREATE TRIGGER VL_AssemblyTemplates_SearchGrams_RowDelete AFTER DELETE ON VL_AssemblyTemplates REFERENCING OLD TABLE AS SearchOld FOR EACH STATEMENT EXECUTE FUNCTION VL_AssemblyTemplates_SearchGrams_RowDelete()
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_SearchGrams_Related1Insert ON VL_Parts
--
DROP FUNCTION IF EXISTS VL_AssemblyTemplates_SearchGrams_Related1Insert()
--
CREATE FUNCTION VL_AssemblyTemplates_SearchGrams_Related1Insert() RETURNS trigger LANGUAGE plpgsql SET jit = off SET plan_cache_mode = force_generic_plan AS $$DECLARE NamedKeys text[]; NamingKeys text[]; BEGIN IF EXISTS (SELECT 1 FROM VL_SearchRelatedGone WHERE Counts = 'VL_AssemblyTemplates_SearchGrams_Related1') THEN WITH SearchRowsNow AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Description) AS Part3, LOWER(L.PartID) AS Part4, LOWER(NULL) AS Part5 FROM VL_AssemblyTemplates AS L WHERE L.PartID IN (SELECT RowKey FROM VL_SearchRelatedGone WHERE Counts = 'VL_AssemblyTemplates_SearchGrams_Related1') OFFSET 0) AS X), OldRows AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Description) AS Part3, LOWER(L.PartID) AS Part4, LOWER((SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_AssemblyTemplates_SearchGrams_Related1' AND Q.RowKey = L.PartID)) AS Part5 FROM VL_AssemblyTemplates AS L WHERE L.PartID IN (SELECT RowKey FROM VL_SearchRelatedGone WHERE Counts = 'VL_AssemblyTemplates_SearchGrams_Related1') OFFSET 0) AS X), Pairs AS MATERIALIZED (SELECT N.RowKey, N.Lead, COALESCE((SELECT MAX(B.FromLead) FROM VL_AssemblyTemplates_SearchBlocks AS B WHERE B.FromLead <= N.Lead), '') AS Block, N.SearchText AS NewText, O.SearchText AS OldText, N.Part1 AS New1, O.Part1 AS Old1, N.Part2 AS New2, O.Part2 AS Old2, N.Part3 AS New3, O.Part3 AS Old3, N.Part4 AS New4, O.Part4 AS Old4, N.Part5 AS New5, O.Part5 AS Old5 FROM SearchRowsNow AS N JOIN OldRows AS O ON O.RowKey = N.RowKey WHERE O.Lead IS NOT DISTINCT FROM N.Lead AND (O.Part1 IS NULL) = (N.Part1 IS NULL) AND (O.Part2 IS NULL) = (N.Part2 IS NULL) AND (O.Part3 IS NULL) = (N.Part3 IS NULL) AND (O.Part4 IS NULL) = (N.Part4 IS NULL) AND (O.Part5 IS NULL) = (N.Part5 IS NULL)), Changes AS MATERIALIZED (SELECT P.RowKey, P.Lead, P.Block, P.NewText, P.OldText, V.I, V.OldValue, V.NewValue, COUNT(*) OVER (PARTITION BY P.RowKey) AS Parts FROM Pairs AS P, LATERAL (VALUES (1, P.Old1, P.New1), (2, P.Old2, P.New2), (3, P.Old3, P.New3), (4, P.Old4, P.New4), (5, P.Old5, P.New5)) AS V(I, OldValue, NewValue) WHERE V.OldValue IS DISTINCT FROM V.NewValue), Candidates AS MATERIALIZED (SELECT DISTINCT D.I, D.OldValue, D.NewValue, P.Gram FROM (SELECT DISTINCT I, OldValue, NewValue FROM Changes) AS D, LATERAL (VALUES (' ' || D.OldValue || ' '), (' ' || D.NewValue || ' ')) AS R(SearchText), unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), PairMoves AS MATERIALIZED (SELECT  H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts = 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0) UNION ALL SELECT DISTINCT H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts > 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0)), NewPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_AssemblyTemplates_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), OldPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_AssemblyTemplates_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM OldRows AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Gained AS MATERIALIZED (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE Fresh UNION ALL (SELECT * FROM NewPieces EXCEPT SELECT * FROM OldPieces)), Lost AS (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE NOT Fresh UNION ALL (SELECT * FROM OldPieces EXCEPT SELECT * FROM NewPieces)), Moved AS MATERIALIZED (SELECT Gram, SUM(D) AS D, BOOL_OR(Fresh) AS Fresh, CASE WHEN COUNT(Lead) FILTER (WHERE Fresh) = COUNT(*) FILTER (WHERE Fresh) THEN MIN(Lead) FILTER (WHERE Fresh) END AS First FROM (SELECT Gram, 1 AS D, TRUE AS Fresh, Lead FROM Gained UNION ALL SELECT Gram, -1, FALSE, NULL FROM Lost) AS C GROUP BY Gram), Updated AS (UPDATE VL_AssemblyTemplates_SearchGrams AS G SET Rows = G.Rows + M.D, First = CASE WHEN NOT M.Fresh THEN G.First WHEN G.First IS NULL OR M.First IS NULL THEN NULL WHEN M.First < G.First THEN M.First ELSE G.First END FROM Moved AS M WHERE G.Gram = M.Gram AND (M.D <> 0 OR (M.Fresh AND G.First IS NOT NULL AND (M.First IS NULL OR M.First < G.First)))), Inserted AS (INSERT INTO VL_AssemblyTemplates_SearchGrams (Gram, Rows, First) SELECT M.Gram, M.D, M.First FROM Moved AS M WHERE M.Fresh AND NOT EXISTS (SELECT 1 FROM VL_AssemblyTemplates_SearchGrams AS G WHERE G.Gram = M.Gram) ORDER BY M.Gram), Kept AS (INSERT INTO VL_AssemblyTemplates_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_AssemblyTemplates_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Gained WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING; DELETE FROM VL_SearchRelatedGone WHERE Counts = 'VL_AssemblyTemplates_SearchGrams_Related1'; END IF; NamedKeys := ARRAY(SELECT PartID FROM SearchNew); EXECUTE 'SELECT ARRAY(SELECT L.ID FROM VL_AssemblyTemplates AS L WHERE L.PartID = ANY ($1))' INTO NamingKeys USING NamedKeys; IF cardinality(NamingKeys) = 0 THEN RETURN NULL; END IF; WITH SearchRowsNow AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Description) AS Part3, LOWER(L.PartID) AS Part4, LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_AssemblyTemplates_SearchGrams_Related1' AND Q.RowKey = L.PartID))) AS Part5 FROM VL_AssemblyTemplates AS L WHERE L.ID = ANY (NamingKeys) OFFSET 0) AS X), OldRows AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Description) AS Part3, LOWER(L.PartID) AS Part4, LOWER(CASE WHEN FALSE THEN NULL WHEN L.PartID IN (SELECT PartID FROM SearchNew) THEN NULL ELSE (SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID) END) AS Part5 FROM VL_AssemblyTemplates AS L WHERE L.ID = ANY (NamingKeys) OFFSET 0) AS X), Pairs AS MATERIALIZED (SELECT N.RowKey, N.Lead, COALESCE((SELECT MAX(B.FromLead) FROM VL_AssemblyTemplates_SearchBlocks AS B WHERE B.FromLead <= N.Lead), '') AS Block, N.SearchText AS NewText, O.SearchText AS OldText, N.Part1 AS New1, O.Part1 AS Old1, N.Part2 AS New2, O.Part2 AS Old2, N.Part3 AS New3, O.Part3 AS Old3, N.Part4 AS New4, O.Part4 AS Old4, N.Part5 AS New5, O.Part5 AS Old5 FROM SearchRowsNow AS N JOIN OldRows AS O ON O.RowKey = N.RowKey WHERE O.Lead IS NOT DISTINCT FROM N.Lead AND (O.Part1 IS NULL) = (N.Part1 IS NULL) AND (O.Part2 IS NULL) = (N.Part2 IS NULL) AND (O.Part3 IS NULL) = (N.Part3 IS NULL) AND (O.Part4 IS NULL) = (N.Part4 IS NULL) AND (O.Part5 IS NULL) = (N.Part5 IS NULL)), Changes AS MATERIALIZED (SELECT P.RowKey, P.Lead, P.Block, P.NewText, P.OldText, V.I, V.OldValue, V.NewValue, COUNT(*) OVER (PARTITION BY P.RowKey) AS Parts FROM Pairs AS P, LATERAL (VALUES (1, P.Old1, P.New1), (2, P.Old2, P.New2), (3, P.Old3, P.New3), (4, P.Old4, P.New4), (5, P.Old5, P.New5)) AS V(I, OldValue, NewValue) WHERE V.OldValue IS DISTINCT FROM V.NewValue), Candidates AS MATERIALIZED (SELECT DISTINCT D.I, D.OldValue, D.NewValue, P.Gram FROM (SELECT DISTINCT I, OldValue, NewValue FROM Changes) AS D, LATERAL (VALUES (' ' || D.OldValue || ' '), (' ' || D.NewValue || ' ')) AS R(SearchText), unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), PairMoves AS MATERIALIZED (SELECT  H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts = 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0) UNION ALL SELECT DISTINCT H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts > 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0)), NewPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_AssemblyTemplates_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), OldPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_AssemblyTemplates_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM OldRows AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Gained AS MATERIALIZED (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE Fresh UNION ALL (SELECT * FROM NewPieces EXCEPT SELECT * FROM OldPieces)), Lost AS (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE NOT Fresh UNION ALL (SELECT * FROM OldPieces EXCEPT SELECT * FROM NewPieces)), Moved AS MATERIALIZED (SELECT Gram, SUM(D) AS D, BOOL_OR(Fresh) AS Fresh, CASE WHEN COUNT(Lead) FILTER (WHERE Fresh) = COUNT(*) FILTER (WHERE Fresh) THEN MIN(Lead) FILTER (WHERE Fresh) END AS First FROM (SELECT Gram, 1 AS D, TRUE AS Fresh, Lead FROM Gained UNION ALL SELECT Gram, -1, FALSE, NULL FROM Lost) AS C GROUP BY Gram), Updated AS (UPDATE VL_AssemblyTemplates_SearchGrams AS G SET Rows = G.Rows + M.D, First = CASE WHEN NOT M.Fresh THEN G.First WHEN G.First IS NULL OR M.First IS NULL THEN NULL WHEN M.First < G.First THEN M.First ELSE G.First END FROM Moved AS M WHERE G.Gram = M.Gram AND (M.D <> 0 OR (M.Fresh AND G.First IS NOT NULL AND (M.First IS NULL OR M.First < G.First)))), Inserted AS (INSERT INTO VL_AssemblyTemplates_SearchGrams (Gram, Rows, First) SELECT M.Gram, M.D, M.First FROM Moved AS M WHERE M.Fresh AND NOT EXISTS (SELECT 1 FROM VL_AssemblyTemplates_SearchGrams AS G WHERE G.Gram = M.Gram) ORDER BY M.Gram), Kept AS (INSERT INTO VL_AssemblyTemplates_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_AssemblyTemplates_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Gained WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING; RETURN NULL; END$$
--
CREATE TRIGGER VL_AssemblyTemplates_SearchGrams_Related1Insert AFTER INSERT ON VL_Parts REFERENCING NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_AssemblyTemplates_SearchGrams_Related1Insert()
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_SearchGrams_Related1Update ON VL_Parts
--
DROP FUNCTION IF EXISTS VL_AssemblyTemplates_SearchGrams_Related1Update()
--
CREATE FUNCTION VL_AssemblyTemplates_SearchGrams_Related1Update() RETURNS trigger LANGUAGE plpgsql SET jit = off SET plan_cache_mode = force_generic_plan AS $$DECLARE NamedKeys text[]; NamingKeys text[]; BEGIN IF NOT EXISTS (SELECT PartID, Name FROM SearchOld EXCEPT ALL SELECT PartID, Name FROM SearchNew) AND NOT EXISTS (SELECT PartID, Name FROM SearchNew EXCEPT ALL SELECT PartID, Name FROM SearchOld) THEN RETURN NULL; END IF; IF EXISTS (SELECT 1 FROM VL_SearchRelatedGone WHERE Counts = 'VL_AssemblyTemplates_SearchGrams_Related1') THEN WITH SearchRowsNow AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Description) AS Part3, LOWER(L.PartID) AS Part4, LOWER(NULL) AS Part5 FROM VL_AssemblyTemplates AS L WHERE L.PartID IN (SELECT RowKey FROM VL_SearchRelatedGone WHERE Counts = 'VL_AssemblyTemplates_SearchGrams_Related1') OFFSET 0) AS X), OldRows AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Description) AS Part3, LOWER(L.PartID) AS Part4, LOWER((SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_AssemblyTemplates_SearchGrams_Related1' AND Q.RowKey = L.PartID)) AS Part5 FROM VL_AssemblyTemplates AS L WHERE L.PartID IN (SELECT RowKey FROM VL_SearchRelatedGone WHERE Counts = 'VL_AssemblyTemplates_SearchGrams_Related1') OFFSET 0) AS X), Pairs AS MATERIALIZED (SELECT N.RowKey, N.Lead, COALESCE((SELECT MAX(B.FromLead) FROM VL_AssemblyTemplates_SearchBlocks AS B WHERE B.FromLead <= N.Lead), '') AS Block, N.SearchText AS NewText, O.SearchText AS OldText, N.Part1 AS New1, O.Part1 AS Old1, N.Part2 AS New2, O.Part2 AS Old2, N.Part3 AS New3, O.Part3 AS Old3, N.Part4 AS New4, O.Part4 AS Old4, N.Part5 AS New5, O.Part5 AS Old5 FROM SearchRowsNow AS N JOIN OldRows AS O ON O.RowKey = N.RowKey WHERE O.Lead IS NOT DISTINCT FROM N.Lead AND (O.Part1 IS NULL) = (N.Part1 IS NULL) AND (O.Part2 IS NULL) = (N.Part2 IS NULL) AND (O.Part3 IS NULL) = (N.Part3 IS NULL) AND (O.Part4 IS NULL) = (N.Part4 IS NULL) AND (O.Part5 IS NULL) = (N.Part5 IS NULL)), Changes AS MATERIALIZED (SELECT P.RowKey, P.Lead, P.Block, P.NewText, P.OldText, V.I, V.OldValue, V.NewValue, COUNT(*) OVER (PARTITION BY P.RowKey) AS Parts FROM Pairs AS P, LATERAL (VALUES (1, P.Old1, P.New1), (2, P.Old2, P.New2), (3, P.Old3, P.New3), (4, P.Old4, P.New4), (5, P.Old5, P.New5)) AS V(I, OldValue, NewValue) WHERE V.OldValue IS DISTINCT FROM V.NewValue), Candidates AS MATERIALIZED (SELECT DISTINCT D.I, D.OldValue, D.NewValue, P.Gram FROM (SELECT DISTINCT I, OldValue, NewValue FROM Changes) AS D, LATERAL (VALUES (' ' || D.OldValue || ' '), (' ' || D.NewValue || ' ')) AS R(SearchText), unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), PairMoves AS MATERIALIZED (SELECT  H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts = 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0) UNION ALL SELECT DISTINCT H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts > 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0)), NewPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_AssemblyTemplates_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), OldPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_AssemblyTemplates_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM OldRows AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Gained AS MATERIALIZED (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE Fresh UNION ALL (SELECT * FROM NewPieces EXCEPT SELECT * FROM OldPieces)), Lost AS (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE NOT Fresh UNION ALL (SELECT * FROM OldPieces EXCEPT SELECT * FROM NewPieces)), Moved AS MATERIALIZED (SELECT Gram, SUM(D) AS D, BOOL_OR(Fresh) AS Fresh, CASE WHEN COUNT(Lead) FILTER (WHERE Fresh) = COUNT(*) FILTER (WHERE Fresh) THEN MIN(Lead) FILTER (WHERE Fresh) END AS First FROM (SELECT Gram, 1 AS D, TRUE AS Fresh, Lead FROM Gained UNION ALL SELECT Gram, -1, FALSE, NULL FROM Lost) AS C GROUP BY Gram), Updated AS (UPDATE VL_AssemblyTemplates_SearchGrams AS G SET Rows = G.Rows + M.D, First = CASE WHEN NOT M.Fresh THEN G.First WHEN G.First IS NULL OR M.First IS NULL THEN NULL WHEN M.First < G.First THEN M.First ELSE G.First END FROM Moved AS M WHERE G.Gram = M.Gram AND (M.D <> 0 OR (M.Fresh AND G.First IS NOT NULL AND (M.First IS NULL OR M.First < G.First)))), Inserted AS (INSERT INTO VL_AssemblyTemplates_SearchGrams (Gram, Rows, First) SELECT M.Gram, M.D, M.First FROM Moved AS M WHERE M.Fresh AND NOT EXISTS (SELECT 1 FROM VL_AssemblyTemplates_SearchGrams AS G WHERE G.Gram = M.Gram) ORDER BY M.Gram), Kept AS (INSERT INTO VL_AssemblyTemplates_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_AssemblyTemplates_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Gained WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING; DELETE FROM VL_SearchRelatedGone WHERE Counts = 'VL_AssemblyTemplates_SearchGrams_Related1'; END IF; NamedKeys := ARRAY(SELECT S.PartID FROM SearchOld AS S WHERE NOT EXISTS (SELECT 1 FROM SearchNew AS X WHERE (X.PartID, X.Name) IS NOT DISTINCT FROM (S.PartID, S.Name)) UNION SELECT S.PartID FROM SearchNew AS S WHERE NOT EXISTS (SELECT 1 FROM SearchOld AS X WHERE (X.PartID, X.Name) IS NOT DISTINCT FROM (S.PartID, S.Name))); EXECUTE 'SELECT ARRAY(SELECT L.ID FROM VL_AssemblyTemplates AS L WHERE L.PartID = ANY ($1))' INTO NamingKeys USING NamedKeys; IF cardinality(NamingKeys) = 0 THEN RETURN NULL; END IF; WITH SearchRowsNow AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Description) AS Part3, LOWER(L.PartID) AS Part4, LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_AssemblyTemplates_SearchGrams_Related1' AND Q.RowKey = L.PartID))) AS Part5 FROM VL_AssemblyTemplates AS L WHERE L.ID = ANY (NamingKeys) OFFSET 0) AS X), OldRows AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Description) AS Part3, LOWER(L.PartID) AS Part4, LOWER(CASE WHEN L.PartID IN (SELECT PartID FROM SearchOld) THEN (SELECT O.Name FROM SearchOld O WHERE O.PartID = L.PartID) WHEN L.PartID IN (SELECT PartID FROM SearchNew) THEN NULL ELSE (SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID) END) AS Part5 FROM VL_AssemblyTemplates AS L WHERE L.ID = ANY (NamingKeys) OFFSET 0) AS X), Pairs AS MATERIALIZED (SELECT N.RowKey, N.Lead, COALESCE((SELECT MAX(B.FromLead) FROM VL_AssemblyTemplates_SearchBlocks AS B WHERE B.FromLead <= N.Lead), '') AS Block, N.SearchText AS NewText, O.SearchText AS OldText, N.Part1 AS New1, O.Part1 AS Old1, N.Part2 AS New2, O.Part2 AS Old2, N.Part3 AS New3, O.Part3 AS Old3, N.Part4 AS New4, O.Part4 AS Old4, N.Part5 AS New5, O.Part5 AS Old5 FROM SearchRowsNow AS N JOIN OldRows AS O ON O.RowKey = N.RowKey WHERE O.Lead IS NOT DISTINCT FROM N.Lead AND (O.Part1 IS NULL) = (N.Part1 IS NULL) AND (O.Part2 IS NULL) = (N.Part2 IS NULL) AND (O.Part3 IS NULL) = (N.Part3 IS NULL) AND (O.Part4 IS NULL) = (N.Part4 IS NULL) AND (O.Part5 IS NULL) = (N.Part5 IS NULL)), Changes AS MATERIALIZED (SELECT P.RowKey, P.Lead, P.Block, P.NewText, P.OldText, V.I, V.OldValue, V.NewValue, COUNT(*) OVER (PARTITION BY P.RowKey) AS Parts FROM Pairs AS P, LATERAL (VALUES (1, P.Old1, P.New1), (2, P.Old2, P.New2), (3, P.Old3, P.New3), (4, P.Old4, P.New4), (5, P.Old5, P.New5)) AS V(I, OldValue, NewValue) WHERE V.OldValue IS DISTINCT FROM V.NewValue), Candidates AS MATERIALIZED (SELECT DISTINCT D.I, D.OldValue, D.NewValue, P.Gram FROM (SELECT DISTINCT I, OldValue, NewValue FROM Changes) AS D, LATERAL (VALUES (' ' || D.OldValue || ' '), (' ' || D.NewValue || ' ')) AS R(SearchText), unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), PairMoves AS MATERIALIZED (SELECT  H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts = 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0) UNION ALL SELECT DISTINCT H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts > 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0)), NewPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_AssemblyTemplates_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), OldPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_AssemblyTemplates_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM OldRows AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Gained AS MATERIALIZED (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE Fresh UNION ALL (SELECT * FROM NewPieces EXCEPT SELECT * FROM OldPieces)), Lost AS (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE NOT Fresh UNION ALL (SELECT * FROM OldPieces EXCEPT SELECT * FROM NewPieces)), Moved AS MATERIALIZED (SELECT Gram, SUM(D) AS D, BOOL_OR(Fresh) AS Fresh, CASE WHEN COUNT(Lead) FILTER (WHERE Fresh) = COUNT(*) FILTER (WHERE Fresh) THEN MIN(Lead) FILTER (WHERE Fresh) END AS First FROM (SELECT Gram, 1 AS D, TRUE AS Fresh, Lead FROM Gained UNION ALL SELECT Gram, -1, FALSE, NULL FROM Lost) AS C GROUP BY Gram), Updated AS (UPDATE VL_AssemblyTemplates_SearchGrams AS G SET Rows = G.Rows + M.D, First = CASE WHEN NOT M.Fresh THEN G.First WHEN G.First IS NULL OR M.First IS NULL THEN NULL WHEN M.First < G.First THEN M.First ELSE G.First END FROM Moved AS M WHERE G.Gram = M.Gram AND (M.D <> 0 OR (M.Fresh AND G.First IS NOT NULL AND (M.First IS NULL OR M.First < G.First)))), Inserted AS (INSERT INTO VL_AssemblyTemplates_SearchGrams (Gram, Rows, First) SELECT M.Gram, M.D, M.First FROM Moved AS M WHERE M.Fresh AND NOT EXISTS (SELECT 1 FROM VL_AssemblyTemplates_SearchGrams AS G WHERE G.Gram = M.Gram) ORDER BY M.Gram), Kept AS (INSERT INTO VL_AssemblyTemplates_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_AssemblyTemplates_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Gained WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING; RETURN NULL; END$$
--
CREATE TRIGGER VL_AssemblyTemplates_SearchGrams_Related1Update AFTER UPDATE ON VL_Parts REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_AssemblyTemplates_SearchGrams_Related1Update()
--
DROP TRIGGER IF EXISTS VL_AssemblyTemplates_SearchGrams_Related1Delete ON VL_Parts
--
DROP FUNCTION IF EXISTS VL_AssemblyTemplates_SearchGrams_Related1Delete()
--
CREATE FUNCTION VL_AssemblyTemplates_SearchGrams_Related1Delete() RETURNS trigger LANGUAGE plpgsql SET jit = off SET plan_cache_mode = force_generic_plan AS $$DECLARE NamedKeys text[]; NamingKeys text[]; BEGIN IF current_setting('vellart.hold_search_deletes', true) = '1' THEN INSERT INTO VL_SearchRelatedGone (Counts, RowKey, Value) SELECT 'VL_AssemblyTemplates_SearchGrams_Related1', PartID, Name FROM SearchOld ORDER BY 2 ON CONFLICT DO NOTHING; RETURN NULL; END IF; NamedKeys := ARRAY(SELECT PartID FROM SearchOld); EXECUTE 'SELECT ARRAY(SELECT L.ID FROM VL_AssemblyTemplates AS L WHERE L.PartID = ANY ($1))' INTO NamingKeys USING NamedKeys; IF cardinality(NamingKeys) = 0 THEN RETURN NULL; END IF; WITH SearchRowsNow AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Description) AS Part3, LOWER(L.PartID) AS Part4, LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_AssemblyTemplates_SearchGrams_Related1' AND Q.RowKey = L.PartID))) AS Part5 FROM VL_AssemblyTemplates AS L WHERE L.ID = ANY (NamingKeys) OFFSET 0) AS X), OldRows AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Description) AS Part3, LOWER(L.PartID) AS Part4, LOWER(CASE WHEN L.PartID IN (SELECT PartID FROM SearchOld) THEN (SELECT O.Name FROM SearchOld O WHERE O.PartID = L.PartID) WHEN FALSE THEN NULL ELSE (SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID) END) AS Part5 FROM VL_AssemblyTemplates AS L WHERE L.ID = ANY (NamingKeys) OFFSET 0) AS X), Pairs AS MATERIALIZED (SELECT N.RowKey, N.Lead, COALESCE((SELECT MAX(B.FromLead) FROM VL_AssemblyTemplates_SearchBlocks AS B WHERE B.FromLead <= N.Lead), '') AS Block, N.SearchText AS NewText, O.SearchText AS OldText, N.Part1 AS New1, O.Part1 AS Old1, N.Part2 AS New2, O.Part2 AS Old2, N.Part3 AS New3, O.Part3 AS Old3, N.Part4 AS New4, O.Part4 AS Old4, N.Part5 AS New5, O.Part5 AS Old5 FROM SearchRowsNow AS N JOIN OldRows AS O ON O.RowKey = N.RowKey WHERE O.Lead IS NOT DISTINCT FROM N.Lead AND (O.Part1 IS NULL) = (N.Part1 IS NULL) AND (O.Part2 IS NULL) = (N.Part2 IS NULL) AND (O.Part3 IS NULL) = (N.Part3 IS NULL) AND (O.Part4 IS NULL) = (N.Part4 IS NULL) AND (O.Part5 IS NULL) = (N.Part5 IS NULL)), Changes AS MATERIALIZED (SELECT P.RowKey, P.Lead, P.Block, P.NewText, P.OldText, V.I, V.OldValue, V.NewValue, COUNT(*) OVER (PARTITION BY P.RowKey) AS Parts FROM Pairs AS P, LATERAL (VALUES (1, P.Old1, P.New1), (2, P.Old2, P.New2), (3, P.Old3, P.New3), (4, P.Old4, P.New4), (5, P.Old5, P.New5)) AS V(I, OldValue, NewValue) WHERE V.OldValue IS DISTINCT FROM V.NewValue), Candidates AS MATERIALIZED (SELECT DISTINCT D.I, D.OldValue, D.NewValue, P.Gram FROM (SELECT DISTINCT I, OldValue, NewValue FROM Changes) AS D, LATERAL (VALUES (' ' || D.OldValue || ' '), (' ' || D.NewValue || ' ')) AS R(SearchText), unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), PairMoves AS MATERIALIZED (SELECT  H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts = 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0) UNION ALL SELECT DISTINCT H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts > 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0)), NewPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_AssemblyTemplates_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), OldPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_AssemblyTemplates_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM OldRows AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Gained AS MATERIALIZED (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE Fresh UNION ALL (SELECT * FROM NewPieces EXCEPT SELECT * FROM OldPieces)), Lost AS (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE NOT Fresh UNION ALL (SELECT * FROM OldPieces EXCEPT SELECT * FROM NewPieces)), Moved AS MATERIALIZED (SELECT Gram, SUM(D) AS D, BOOL_OR(Fresh) AS Fresh, CASE WHEN COUNT(Lead) FILTER (WHERE Fresh) = COUNT(*) FILTER (WHERE Fresh) THEN MIN(Lead) FILTER (WHERE Fresh) END AS First FROM (SELECT Gram, 1 AS D, TRUE AS Fresh, Lead FROM Gained UNION ALL SELECT Gram, -1, FALSE, NULL FROM Lost) AS C GROUP BY Gram), Updated AS (UPDATE VL_AssemblyTemplates_SearchGrams AS G SET Rows = G.Rows + M.D, First = CASE WHEN NOT M.Fresh THEN G.First WHEN G.First IS NULL OR M.First IS NULL THEN NULL WHEN M.First < G.First THEN M.First ELSE G.First END FROM Moved AS M WHERE G.Gram = M.Gram AND (M.D <> 0 OR (M.Fresh AND G.First IS NOT NULL AND (M.First IS NULL OR M.First < G.First)))), Inserted AS (INSERT INTO VL_AssemblyTemplates_SearchGrams (Gram, Rows, First) SELECT M.Gram, M.D, M.First FROM Moved AS M WHERE M.Fresh AND NOT EXISTS (SELECT 1 FROM VL_AssemblyTemplates_SearchGrams AS G WHERE G.Gram = M.Gram) ORDER BY M.Gram), Kept AS (INSERT INTO VL_AssemblyTemplates_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_AssemblyTemplates_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Gained WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING; RETURN NULL; END$$
--
CREATE TRIGGER VL_AssemblyTemplates_SearchGrams_Related1Delete AFTER DELETE ON VL_Parts REFERENCING OLD TABLE AS SearchOld FOR EACH STATEMENT EXECUTE FUNCTION VL_AssemblyTemplates_SearchGrams_Related1Delete()
--
WITH SearchRowsNow AS MATERIALIZED (SELECT L.ID AS RowKey, CONCAT_WS(' ', LOWER(L.ID), LOWER(L.Name), LOWER(L.Description), LOWER(L.PartID), LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_AssemblyTemplates_SearchGrams_Related1' AND Q.RowKey = L.PartID)))) AS SearchText, LOWER(Name) AS Lead FROM VL_AssemblyTemplates AS L), Pieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_AssemblyTemplates_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Counted AS (INSERT INTO VL_AssemblyTemplates_SearchGrams (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) THEN MIN(Lead) END FROM Pieces GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_AssemblyTemplates_SearchGrams.Rows + EXCLUDED.Rows, First = CASE WHEN VL_AssemblyTemplates_SearchGrams.First IS NULL OR EXCLUDED.First IS NULL THEN NULL WHEN EXCLUDED.First < VL_AssemblyTemplates_SearchGrams.First THEN EXCLUDED.First ELSE VL_AssemblyTemplates_SearchGrams.First END), Kept AS (INSERT INTO VL_AssemblyTemplates_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_AssemblyTemplates_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Pieces WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING
--
CREATE INDEX VL_AssemblyTemplates_SearchRows_Lead ON VL_AssemblyTemplates_SearchRows (Lead, Mask)
--
ANALYZE VL_AssemblyTemplates_SearchRows
--
SELECT COUNT(*) FROM VL_AssemblyTemplates
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SET LOCAL client_min_messages = warning
--
CREATE INDEX IF NOT EXISTS VL_Assemblies_Search_ID ON VL_Assemblies USING gin (LOWER(ID) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Assemblies_Search_Name ON VL_Assemblies USING gin (LOWER(Name) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Assemblies_Search_Status ON VL_Assemblies USING gin (LOWER(Status) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Assemblies_Search_Notes ON VL_Assemblies USING gin (LOWER(Notes) gin_trgm_ops)
--
DROP TABLE IF EXISTS VL_Assemblies_SearchOrder
--
CREATE TABLE VL_Assemblies_SearchOrder (Version BIGINT NOT NULL, ChangedIn BIGINT)
--
INSERT INTO VL_Assemblies_SearchOrder (Version) VALUES (CAST(random() * 9007199254740991 AS BIGINT))
--
DROP TRIGGER IF EXISTS VL_Assemblies_Search_Insert ON VL_Assemblies
--
DROP FUNCTION IF EXISTS VL_Assemblies_SearchKeep_Insert()
--
CREATE FUNCTION VL_Assemblies_SearchKeep_Insert() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_Assemblies_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); RETURN NULL; END$$
--
CREATE TRIGGER VL_Assemblies_Search_Insert AFTER INSERT ON VL_Assemblies FOR EACH STATEMENT EXECUTE FUNCTION VL_Assemblies_SearchKeep_Insert()
--
DROP TRIGGER IF EXISTS VL_Assemblies_Search_Update ON VL_Assemblies
--
DROP FUNCTION IF EXISTS VL_Assemblies_SearchKeep_Update()
--
CREATE FUNCTION VL_Assemblies_SearchKeep_Update() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF NOT EXISTS (SELECT ID, Name, Status, Notes FROM SearchOld EXCEPT ALL SELECT ID, Name, Status, Notes FROM SearchNew) AND NOT EXISTS (SELECT ID, Name, Status, Notes FROM SearchNew EXCEPT ALL SELECT ID, Name, Status, Notes FROM SearchOld) THEN RETURN NULL; END IF; UPDATE VL_Assemblies_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); RETURN NULL; END$$
--
CREATE TRIGGER VL_Assemblies_Search_Update AFTER UPDATE ON VL_Assemblies REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_Assemblies_SearchKeep_Update()
--
DROP TRIGGER IF EXISTS VL_Assemblies_Search_Delete ON VL_Assemblies
--
DROP FUNCTION IF EXISTS VL_Assemblies_SearchKeep_Delete()
--
CREATE FUNCTION VL_Assemblies_SearchKeep_Delete() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_Assemblies_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); RETURN NULL; END$$
--
CREATE TRIGGER VL_Assemblies_Search_Delete AFTER DELETE ON VL_Assemblies FOR EACH STATEMENT EXECUTE FUNCTION VL_Assemblies_SearchKeep_Delete()
--
DROP TABLE IF EXISTS VL_Assemblies_SearchGrams
--
CREATE TABLE VL_Assemblies_SearchGrams (Gram TEXT PRIMARY KEY, Rows BIGINT NOT NULL, First TEXT)
--
CREATE TABLE IF NOT EXISTS VL_SearchPiecesGone (QueueID BIGINT GENERATED ALWAYS AS IDENTITY, Counts TEXT NOT NULL, Pieces TEXT NOT NULL)
--
DELETE FROM VL_SearchPiecesGone WHERE Counts = 'VL_Assemblies_SearchGrams'
--
CREATE TABLE IF NOT EXISTS VL_SearchRelatedGone (Counts TEXT NOT NULL, RowKey TEXT NOT NULL, Value TEXT, PRIMARY KEY (Counts, RowKey))
--
DELETE FROM VL_SearchRelatedGone WHERE Counts = 'VL_Assemblies_SearchGrams_Related1'
--
DROP TABLE IF EXISTS VL_Assemblies_SearchBlocks
--
DROP TABLE IF EXISTS VL_Assemblies_SearchBlockGrams
--
CREATE TABLE VL_Assemblies_SearchBlocks (FromLead TEXT PRIMARY KEY)
--
CREATE TABLE VL_Assemblies_SearchBlockGrams (Gram TEXT NOT NULL, Block TEXT NOT NULL, PRIMARY KEY (Gram, Block))
--
INSERT INTO VL_Assemblies_SearchBlocks (FromLead) SELECT DISTINCT Lead FROM (SELECT LOWER(Name) AS Lead, ROW_NUMBER() OVER (ORDER BY LOWER(Name)) AS N FROM VL_Assemblies WHERE LOWER(Name) IS NOT NULL) AS B WHERE N % 1024 = 1
--
CREATE OR REPLACE FUNCTION VL_SearchMask(text) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT (CASE WHEN strpos($1, chr(97)) > 0 THEN CAST(1 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(98)) > 0 THEN CAST(2 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(99)) > 0 THEN CAST(4 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(100)) > 0 THEN CAST(8 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(101)) > 0 THEN CAST(16 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(102)) > 0 THEN CAST(32 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(103)) > 0 THEN CAST(64 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(104)) > 0 THEN CAST(128 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(105)) > 0 THEN CAST(256 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(106)) > 0 THEN CAST(512 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(107)) > 0 THEN CAST(1024 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(108)) > 0 THEN CAST(2048 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(109)) > 0 THEN CAST(4096 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(110)) > 0 THEN CAST(8192 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(111)) > 0 THEN CAST(16384 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(112)) > 0 THEN CAST(32768 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(113)) > 0 THEN CAST(65536 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(114)) > 0 THEN CAST(131072 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(115)) > 0 THEN CAST(262144 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(116)) > 0 THEN CAST(524288 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(117)) > 0 THEN CAST(1048576 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(118)) > 0 THEN CAST(2097152 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(119)) > 0 THEN CAST(4194304 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(120)) > 0 THEN CAST(8388608 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(121)) > 0 THEN CAST(16777216 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(122)) > 0 THEN CAST(33554432 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(48)) > 0 THEN CAST(67108864 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(49)) > 0 THEN CAST(134217728 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(50)) > 0 THEN CAST(268435456 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(51)) > 0 THEN CAST(536870912 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(52)) > 0 THEN CAST(1073741824 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(53)) > 0 THEN CAST(2147483648 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(54)) > 0 THEN CAST(4294967296 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(55)) > 0 THEN CAST(8589934592 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(56)) > 0 THEN CAST(17179869184 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(57)) > 0 THEN CAST(34359738368 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(45)) > 0 THEN CAST(68719476736 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(46)) > 0 THEN CAST(137438953472 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(47)) > 0 THEN CAST(274877906944 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(95)) > 0 THEN CAST(549755813888 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(35)) > 0 THEN CAST(1099511627776 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(44)) > 0 THEN CAST(2199023255552 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(43)) > 0 THEN CAST(4398046511104 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(58)) > 0 THEN CAST(8796093022208 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(40)) > 0 THEN CAST(17592186044416 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(41)) > 0 THEN CAST(35184372088832 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(42)) > 0 THEN CAST(70368744177664 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(38)) > 0 THEN CAST(140737488355328 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(39)) > 0 THEN CAST(281474976710656 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(34)) > 0 THEN CAST(562949953421312 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(61)) > 0 THEN CAST(1125899906842624 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(37)) > 0 THEN CAST(2251799813685248 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(64)) > 0 THEN CAST(4503599627370496 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(33)) > 0 THEN CAST(9007199254740992 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(91)) > 0 THEN CAST(18014398509481984 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(93)) > 0 THEN CAST(36028797018963968 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(59)) > 0 THEN CAST(72057594037927936 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(60)) > 0 THEN CAST(144115188075855872 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(62)) > 0 THEN CAST(288230376151711744 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(63)) > 0 THEN CAST(576460752303423488 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(36)) > 0 THEN CAST(1152921504606846976 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(126)) > 0 THEN CAST(2305843009213693952 AS bigint) ELSE 0 END) | (CASE WHEN strpos($1, chr(94)) > 0 THEN CAST(4611686018427387904 AS bigint) ELSE 0 END)$$
--
DROP TABLE IF EXISTS VL_Assemblies_SearchRows
--
CREATE TABLE VL_Assemblies_SearchRows (RowKey TEXT PRIMARY KEY, Lead TEXT NOT NULL, Text TEXT NOT NULL, Mask BIGINT NOT NULL)
--
DROP TRIGGER IF EXISTS VL_Assemblies_SearchGrams_RowInsert ON VL_Assemblies
--
DROP FUNCTION IF EXISTS VL_Assemblies_SearchGrams_RowInsert()
--
CREATE FUNCTION VL_Assemblies_SearchGrams_RowInsert() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF (SELECT COUNT(*) FROM SearchNew) > 64 THEN EXECUTE $planned$WITH SearchRowsNow AS MATERIALIZED (SELECT L.ID AS RowKey, CONCAT_WS(' ', LOWER(L.ID), LOWER(L.Name), LOWER(L.Status), LOWER(L.Notes), LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_Assemblies_SearchGrams_Related1' AND Q.RowKey = L.PartID)))) AS SearchText, LOWER(Name) AS Lead FROM SearchNew AS L), Pieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Counted AS (INSERT INTO VL_Assemblies_SearchGrams (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) THEN MIN(Lead) END FROM Pieces GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_Assemblies_SearchGrams.Rows + EXCLUDED.Rows, First = CASE WHEN VL_Assemblies_SearchGrams.First IS NULL OR EXCLUDED.First IS NULL THEN NULL WHEN EXCLUDED.First < VL_Assemblies_SearchGrams.First THEN EXCLUDED.First ELSE VL_Assemblies_SearchGrams.First END), Kept AS (INSERT INTO VL_Assemblies_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_Assemblies_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Pieces WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING$planned$; ELSE WITH SearchRowsNow AS MATERIALIZED (SELECT L.ID AS RowKey, CONCAT_WS(' ', LOWER(L.ID), LOWER(L.Name), LOWER(L.Status), LOWER(L.Notes), LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_Assemblies_SearchGrams_Related1' AND Q.RowKey = L.PartID)))) AS SearchText, LOWER(Name) AS Lead FROM SearchNew AS L), Pieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Counted AS (INSERT INTO VL_Assemblies_SearchGrams (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) THEN MIN(Lead) END FROM Pieces GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_Assemblies_SearchGrams.Rows + EXCLUDED.Rows, First = CASE WHEN VL_Assemblies_SearchGrams.First IS NULL OR EXCLUDED.First IS NULL THEN NULL WHEN EXCLUDED.First < VL_Assemblies_SearchGrams.First THEN EXCLUDED.First ELSE VL_Assemblies_SearchGrams.First END), Kept AS (INSERT INTO VL_Assemblies_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_Assemblies_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Pieces WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING; END IF; RETURN NULL; END$$
--
CREATE TRIGGER VL_Assemblies_SearchGrams_RowInsert AFTER INSERT ON VL_Assemblies REFERENCING NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_Assemblies_SearchGrams_RowInsert()
--
DROP TRIGGER IF EXISTS VL_Assemblies_SearchGrams_RowUpdate ON VL_Assemblies
--
DROP FUNCTION IF EXISTS VL_Assemblies_SearchGrams_RowUpdate()
--
CREATE FUNCTION VL_Assemblies_SearchGrams_RowUpdate() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF NOT EXISTS (SELECT ID, Name, Status, Notes, PartID FROM SearchOld EXCEPT ALL SELECT ID, Name, Status, Notes, PartID FROM SearchNew) AND NOT EXISTS (SELECT ID, Name, Status, Notes, PartID FROM SearchNew EXCEPT ALL SELECT ID, Name, Status, Notes, PartID FROM SearchOld) THEN RETURN NULL; END IF; IF (SELECT COUNT(*) FROM SearchNew) > 64 THEN EXECUTE $planned$DELETE FROM VL_Assemblies_SearchRows WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, Name, Status, Notes, PartID FROM SearchOld EXCEPT SELECT ID, Name, Status, Notes, PartID FROM SearchNew) AS E))$planned$; EXECUTE $planned$WITH SearchRowsNow AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Status) AS Part3, LOWER(L.Notes) AS Part4, LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_Assemblies_SearchGrams_Related1' AND Q.RowKey = L.PartID))) AS Part5 FROM SearchNew AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, Name, Status, Notes, PartID FROM SearchNew EXCEPT SELECT ID, Name, Status, Notes, PartID FROM SearchOld) AS E) OFFSET 0) AS X), OldRows AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Status) AS Part3, LOWER(L.Notes) AS Part4, LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_Assemblies_SearchGrams_Related1' AND Q.RowKey = L.PartID))) AS Part5 FROM SearchOld AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, Name, Status, Notes, PartID FROM SearchOld EXCEPT SELECT ID, Name, Status, Notes, PartID FROM SearchNew) AS E) OFFSET 0) AS X), Pairs AS MATERIALIZED (SELECT N.RowKey, N.Lead, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks AS B WHERE B.FromLead <= N.Lead), '') AS Block, N.SearchText AS NewText, O.SearchText AS OldText, N.Part1 AS New1, O.Part1 AS Old1, N.Part2 AS New2, O.Part2 AS Old2, N.Part3 AS New3, O.Part3 AS Old3, N.Part4 AS New4, O.Part4 AS Old4, N.Part5 AS New5, O.Part5 AS Old5 FROM SearchRowsNow AS N JOIN OldRows AS O ON O.RowKey = N.RowKey WHERE O.Lead IS NOT DISTINCT FROM N.Lead AND (O.Part1 IS NULL) = (N.Part1 IS NULL) AND (O.Part2 IS NULL) = (N.Part2 IS NULL) AND (O.Part3 IS NULL) = (N.Part3 IS NULL) AND (O.Part4 IS NULL) = (N.Part4 IS NULL) AND (O.Part5 IS NULL) = (N.Part5 IS NULL)), Changes AS MATERIALIZED (SELECT P.RowKey, P.Lead, P.Block, P.NewText, P.OldText, V.I, V.OldValue, V.NewValue, COUNT(*) OVER (PARTITION BY P.RowKey) AS Parts FROM Pairs AS P, LATERAL (VALUES (1, P.Old1, P.New1), (2, P.Old2, P.New2), (3, P.Old3, P.New3), (4, P.Old4, P.New4), (5, P.Old5, P.New5)) AS V(I, OldValue, NewValue) WHERE V.OldValue IS DISTINCT FROM V.NewValue), Candidates AS MATERIALIZED (SELECT DISTINCT D.I, D.OldValue, D.NewValue, P.Gram FROM (SELECT DISTINCT I, OldValue, NewValue FROM Changes) AS D, LATERAL (VALUES (' ' || D.OldValue || ' '), (' ' || D.NewValue || ' ')) AS R(SearchText), unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), PairMoves AS MATERIALIZED (SELECT  H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts = 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0) UNION ALL SELECT DISTINCT H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts > 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0)), NewPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), OldPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM OldRows AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Gained AS MATERIALIZED (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE Fresh UNION ALL (SELECT * FROM NewPieces EXCEPT SELECT * FROM OldPieces)), Lost AS (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE NOT Fresh UNION ALL (SELECT * FROM OldPieces EXCEPT SELECT * FROM NewPieces)), Moved AS MATERIALIZED (SELECT Gram, SUM(D) AS D, BOOL_OR(Fresh) AS Fresh, CASE WHEN COUNT(Lead) FILTER (WHERE Fresh) = COUNT(*) FILTER (WHERE Fresh) THEN MIN(Lead) FILTER (WHERE Fresh) END AS First FROM (SELECT Gram, 1 AS D, TRUE AS Fresh, Lead FROM Gained UNION ALL SELECT Gram, -1, FALSE, NULL FROM Lost) AS C GROUP BY Gram), Updated AS (UPDATE VL_Assemblies_SearchGrams AS G SET Rows = G.Rows + M.D, First = CASE WHEN NOT M.Fresh THEN G.First WHEN G.First IS NULL OR M.First IS NULL THEN NULL WHEN M.First < G.First THEN M.First ELSE G.First END FROM Moved AS M WHERE G.Gram = M.Gram AND (M.D <> 0 OR (M.Fresh AND G.First IS NOT NULL AND (M.First IS NULL OR M.First < G.First)))), Inserted AS (INSERT INTO VL_Assemblies_SearchGrams (Gram, Rows, First) SELECT M.Gram, M.D, M.First FROM Moved AS M WHERE M.Fresh AND NOT EXISTS (SELECT 1 FROM VL_Assemblies_SearchGrams AS G WHERE G.Gram = M.Gram) ORDER BY M.Gram), Kept AS (INSERT INTO VL_Assemblies_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_Assemblies_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Gained WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING$planned$; ELSE DELETE FROM VL_Assemblies_SearchRows WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, Name, Status, Notes, PartID FROM SearchOld EXCEPT SELECT ID, Name, Status, Notes, PartID FROM SearchNew) AS E)); WITH SearchRowsNow AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Status) AS Part3, LOWER(L.Notes) AS Part4, LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_Assemblies_SearchGrams_Related1' AND Q.RowKey = L.PartID))) AS Part5 FROM SearchNew AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, Name, Status, Notes, PartID FROM SearchNew EXCEPT SELECT ID, Name, Status, Notes, PartID FROM SearchOld) AS E) OFFSET 0) AS X), OldRows AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Status) AS Part3, LOWER(L.Notes) AS Part4, LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_Assemblies_SearchGrams_Related1' AND Q.RowKey = L.PartID))) AS Part5 FROM SearchOld AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, Name, Status, Notes, PartID FROM SearchOld EXCEPT SELECT ID, Name, Status, Notes, PartID FROM SearchNew) AS E) OFFSET 0) AS X), Pairs AS MATERIALIZED (SELECT N.RowKey, N.Lead, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks AS B WHERE B.FromLead <= N.Lead), '') AS Block, N.SearchText AS NewText, O.SearchText AS OldText, N.Part1 AS New1, O.Part1 AS Old1, N.Part2 AS New2, O.Part2 AS Old2, N.Part3 AS New3, O.Part3 AS Old3, N.Part4 AS New4, O.Part4 AS Old4, N.Part5 AS New5, O.Part5 AS Old5 FROM SearchRowsNow AS N JOIN OldRows AS O ON O.RowKey = N.RowKey WHERE O.Lead IS NOT DISTINCT FROM N.Lead AND (O.Part1 IS NULL) = (N.Part1 IS NULL) AND (O.Part2 IS NULL) = (N.Part2 IS NULL) AND (O.Part3 IS NULL) = (N.Part3 IS NULL) AND (O.Part4 IS NULL) = (N.Part4 IS NULL) AND (O.Part5 IS NULL) = (N.Part5 IS NULL)), Changes AS MATERIALIZED (SELECT P.RowKey, P.Lead, P.Block, P.NewText, P.OldText, V.I, V.OldValue, V.NewValue, COUNT(*) OVER (PARTITION BY P.RowKey) AS Parts FROM Pairs AS P, LATERAL (VALUES (1, P.Old1, P.New1), (2, P.Old2, P.New2), (3, P.Old3, P.New3), (4, P.Old4, P.New4), (5, P.Old5, P.New5)) AS V(I, OldValue, NewValue) WHERE V.OldValue IS DISTINCT FROM V.NewValue), Candidates AS MATERIALIZED (SELECT DISTINCT D.I, D.OldValue, D.NewValue, P.Gram FROM (SELECT DISTINCT I, OldValue, NewValue FROM Changes) AS D, LATERAL (VALUES (' ' || D.OldValue || ' '), (' ' || D.NewValue || ' ')) AS R(SearchText), unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), PairMoves AS MATERIALIZED (SELECT  H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts = 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0) UNION ALL SELECT DISTINCT H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts > 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0)), NewPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), OldPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM OldRows AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Gained AS MATERIALIZED (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE Fresh UNION ALL (SELECT * FROM NewPieces EXCEPT SELECT * FROM OldPieces)), Lost AS (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE NOT Fresh UNION ALL (SELECT * FROM OldPieces EXCEPT SELECT * FROM NewPieces)), Moved AS MATERIALIZED (SELECT Gram, SUM(D) AS D, BOOL_OR(Fresh) AS Fresh, CASE WHEN COUNT(Lead) FILTER (WHERE Fresh) = COUNT(*) FILTER (WHERE Fresh) THEN MIN(Lead) FILTER (WHERE Fresh) END AS First FROM (SELECT Gram, 1 AS D, TRUE AS Fresh, Lead FROM Gained UNION ALL SELECT Gram, -1, FALSE, NULL FROM Lost) AS C GROUP BY Gram), Updated AS (UPDATE VL_Assemblies_SearchGrams AS G SET Rows = G.Rows + M.D, First = CASE WHEN NOT M.Fresh THEN G.First WHEN G.First IS NULL OR M.First IS NULL THEN NULL WHEN M.First < G.First THEN M.First ELSE G.First END FROM Moved AS M WHERE G.Gram = M.Gram AND (M.D <> 0 OR (M.Fresh AND G.First IS NOT NULL AND (M.First IS NULL OR M.First < G.First)))), Inserted AS (INSERT INTO VL_Assemblies_SearchGrams (Gram, Rows, First) SELECT M.Gram, M.D, M.First FROM Moved AS M WHERE M.Fresh AND NOT EXISTS (SELECT 1 FROM VL_Assemblies_SearchGrams AS G WHERE G.Gram = M.Gram) ORDER BY M.Gram), Kept AS (INSERT INTO VL_Assemblies_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_Assemblies_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Gained WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING; END IF; RETURN NULL; END$$
--
CREATE TRIGGER VL_Assemblies_SearchGrams_RowUpdate AFTER UPDATE ON VL_Assemblies REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_Assemblies_SearchGrams_RowUpdate()
--
DROP TRIGGER IF EXISTS VL_Assemblies_SearchGrams_RowDelete ON VL_Assemblies
--
DROP FUNCTION IF EXISTS VL_Assemblies_SearchGrams_RowDelete()
--
CREATE FUNCTION VL_Assemblies_SearchGrams_RowDelete() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF current_setting('vellart.hold_search_deletes', true) = '1' THEN INSERT INTO VL_SearchPiecesGone (Counts, Pieces) SELECT 'VL_Assemblies_SearchGrams', Q.SearchText FROM (SELECT L.ID AS RowKey, CONCAT_WS(' ', LOWER(L.ID), LOWER(L.Name), LOWER(L.Status), LOWER(L.Notes), LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_Assemblies_SearchGrams_Related1' AND Q.RowKey = L.PartID)))) AS SearchText FROM SearchOld AS L) AS Q; ELSE UPDATE VL_Assemblies_SearchGrams SET Rows = VL_Assemblies_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT L.ID AS RowKey, CONCAT_WS(' ', LOWER(L.ID), LOWER(L.Name), LOWER(L.Status), LOWER(L.Notes), LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_Assemblies_SearchGrams_Related1' AND Q.RowKey = L.PartID)))) AS SearchText FROM SearchOld AS L) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Assemblies_SearchGrams.Gram = C.Gram; END IF; DELETE FROM VL_Assemblies_SearchRows WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L); RETURN NULL; END$$
--
CREATE TRIGGER VL_Assemblies_SearchGrams_RowDelete AFTER DELETE ON VL_Assemblies REFERENCING OLD TABLE AS SearchOld FOR EACH STATEMENT EXECUTE FUNCTION VL_Assemblies_SearchGrams_RowDelete()
--
DROP TRIGGER IF EXISTS VL_Assemblies_SearchGrams_Related1Insert ON VL_Parts
--
DROP FUNCTION IF EXISTS VL_Assemblies_SearchGrams_Related1Insert()
--
CREATE FUNCTION VL_Assemblies_SearchGrams_Related1Insert() RETURNS trigger LANGUAGE plpgsql SET jit = off SET plan_cache_mode = force_generic_plan AS $$DECLARE NamedKeys text[]; NamingKeys text[]; BEGIN IF EXISTS (SELECT 1 FROM VL_SearchRelatedGone WHERE Counts = 'VL_Assemblies_SearchGrams_Related1') THEN WITH SearchRowsNow AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Status) AS Part3, LOWER(L.Notes) AS Part4, LOWER(NULL) AS Part5 FROM VL_Assemblies AS L WHERE L.PartID IN (SELECT RowKey FROM VL_SearchRelatedGone WHERE Counts = 'VL_Assemblies_SearchGrams_Related1') OFFSET 0) AS X), OldRows AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Status) AS Part3, LOWER(L.Notes) AS Part4, LOWER((SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_Assemblies_SearchGrams_Related1' AND Q.RowKey = L.PartID)) AS Part5 FROM VL_Assemblies AS L WHERE L.PartID IN (SELECT RowKey FROM VL_SearchRelatedGone WHERE Counts = 'VL_Assemblies_SearchGrams_Related1') OFFSET 0) AS X), Pairs AS MATERIALIZED (SELECT N.RowKey, N.Lead, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks AS B WHERE B.FromLead <= N.Lead), '') AS Block, N.SearchText AS NewText, O.SearchText AS OldText, N.Part1 AS New1, O.Part1 AS Old1, N.Part2 AS New2, O.Part2 AS Old2, N.Part3 AS New3, O.Part3 AS Old3, N.Part4 AS New4, O.Part4 AS Old4, N.Part5 AS New5, O.Part5 AS Old5 FROM SearchRowsNow AS N JOIN OldRows AS O ON O.RowKey = N.RowKey WHERE O.Lead IS NOT DISTINCT FROM N.Lead AND (O.Part1 IS NULL) = (N.Part1 IS NULL) AND (O.Part2 IS NULL) = (N.Part2 IS NULL) AND (O.Part3 IS NULL) = (N.Part3 IS NULL) AND (O.Part4 IS NULL) = (N.Part4 IS NULL) AND (O.Part5 IS NULL) = (N.Part5 IS NULL)), Changes AS MATERIALIZED (SELECT P.RowKey, P.Lead, P.Block, P.NewText, P.OldText, V.I, V.OldValue, V.NewValue, COUNT(*) OVER (PARTITION BY P.RowKey) AS Parts FROM Pairs AS P, LATERAL (VALUES (1, P.Old1, P.New1), (2, P.Old2, P.New2), (3, P.Old3, P.New3), (4, P.Old4, P.New4), (5, P.Old5, P.New5)) AS V(I, OldValue, NewValue) WHERE V.OldValue IS DISTINCT FROM V.NewValue), Candidates AS MATERIALIZED (SELECT DISTINCT D.I, D.OldValue, D.NewValue, P.Gram FROM (SELECT DISTINCT I, OldValue, NewValue FROM Changes) AS D, LATERAL (VALUES (' ' || D.OldValue || ' '), (' ' || D.NewValue || ' ')) AS R(SearchText), unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), PairMoves AS MATERIALIZED (SELECT  H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts = 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0) UNION ALL SELECT DISTINCT H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts > 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0)), NewPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), OldPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM OldRows AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Gained AS MATERIALIZED (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE Fresh UNION ALL (SELECT * FROM NewPieces EXCEPT SELECT * FROM OldPieces)), Lost AS (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE NOT Fresh UNION ALL (SELECT * FROM OldPieces EXCEPT SELECT * FROM NewPieces)), Moved AS MATERIALIZED (SELECT Gram, SUM(D) AS D, BOOL_OR(Fresh) AS Fresh, CASE WHEN COUNT(Lead) FILTER (WHERE Fresh) = COUNT(*) FILTER (WHERE Fresh) THEN MIN(Lead) FILTER (WHERE Fresh) END AS First FROM (SELECT Gram, 1 AS D, TRUE AS Fresh, Lead FROM Gained UNION ALL SELECT Gram, -1, FALSE, NULL FROM Lost) AS C GROUP BY Gram), Updated AS (UPDATE VL_Assemblies_SearchGrams AS G SET Rows = G.Rows + M.D, First = CASE WHEN NOT M.Fresh THEN G.First WHEN G.First IS NULL OR M.First IS NULL THEN NULL WHEN M.First < G.First THEN M.First ELSE G.First END FROM Moved AS M WHERE G.Gram = M.Gram AND (M.D <> 0 OR (M.Fresh AND G.First IS NOT NULL AND (M.First IS NULL OR M.First < G.First)))), Inserted AS (INSERT INTO VL_Assemblies_SearchGrams (Gram, Rows, First) SELECT M.Gram, M.D, M.First FROM Moved AS M WHERE M.Fresh AND NOT EXISTS (SELECT 1 FROM VL_Assemblies_SearchGrams AS G WHERE G.Gram = M.Gram) ORDER BY M.Gram), Kept AS (INSERT INTO VL_Assemblies_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_Assemblies_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Gained WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING; DELETE FROM VL_SearchRelatedGone WHERE Counts = 'VL_Assemblies_SearchGrams_Related1'; END IF; NamedKeys := ARRAY(SELECT PartID FROM SearchNew); EXECUTE 'SELECT ARRAY(SELECT L.ID FROM VL_Assemblies AS L WHERE L.PartID = ANY ($1))' INTO NamingKeys USING NamedKeys; IF cardinality(NamingKeys) = 0 THEN RETURN NULL; END IF; WITH SearchRowsNow AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Status) AS Part3, LOWER(L.Notes) AS Part4, LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_Assemblies_SearchGrams_Related1' AND Q.RowKey = L.PartID))) AS Part5 FROM VL_Assemblies AS L WHERE L.ID = ANY (NamingKeys) OFFSET 0) AS X), OldRows AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Status) AS Part3, LOWER(L.Notes) AS Part4, LOWER(CASE WHEN FALSE THEN NULL WHEN L.PartID IN (SELECT PartID FROM SearchNew) THEN NULL ELSE (SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID) END) AS Part5 FROM VL_Assemblies AS L WHERE L.ID = ANY (NamingKeys) OFFSET 0) AS X), Pairs AS MATERIALIZED (SELECT N.RowKey, N.Lead, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks AS B WHERE B.FromLead <= N.Lead), '') AS Block, N.SearchText AS NewText, O.SearchText AS OldText, N.Part1 AS New1, O.Part1 AS Old1, N.Part2 AS New2, O.Part2 AS Old2, N.Part3 AS New3, O.Part3 AS Old3, N.Part4 AS New4, O.Part4 AS Old4, N.Part5 AS New5, O.Part5 AS Old5 FROM SearchRowsNow AS N JOIN OldRows AS O ON O.RowKey = N.RowKey WHERE O.Lead IS NOT DISTINCT FROM N.Lead AND (O.Part1 IS NULL) = (N.Part1 IS NULL) AND (O.Part2 IS NULL) = (N.Part2 IS NULL) AND (O.Part3 IS NULL) = (N.Part3 IS NULL) AND (O.Part4 IS NULL) = (N.Part4 IS NULL) AND (O.Part5 IS NULL) = (N.Part5 IS NULL)), Changes AS MATERIALIZED (SELECT P.RowKey, P.Lead, P.Block, P.NewText, P.OldText, V.I, V.OldValue, V.NewValue, COUNT(*) OVER (PARTITION BY P.RowKey) AS Parts FROM Pairs AS P, LATERAL (VALUES (1, P.Old1, P.New1), (2, P.Old2, P.New2), (3, P.Old3, P.New3), (4, P.Old4, P.New4), (5, P.Old5, P.New5)) AS V(I, OldValue, NewValue) WHERE V.OldValue IS DISTINCT FROM V.NewValue), Candidates AS MATERIALIZED (SELECT DISTINCT D.I, D.OldValue, D.NewValue, P.Gram FROM (SELECT DISTINCT I, OldValue, NewValue FROM Changes) AS D, LATERAL (VALUES (' ' || D.OldValue || ' '), (' ' || D.NewValue || ' ')) AS R(SearchText), unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), PairMoves AS MATERIALIZED (SELECT  H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts = 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0) UNION ALL SELECT DISTINCT H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts > 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0)), NewPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), OldPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM OldRows AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Gained AS MATERIALIZED (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE Fresh UNION ALL (SELECT * FROM NewPieces EXCEPT SELECT * FROM OldPieces)), Lost AS (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE NOT Fresh UNION ALL (SELECT * FROM OldPieces EXCEPT SELECT * FROM NewPieces)), Moved AS MATERIALIZED (SELECT Gram, SUM(D) AS D, BOOL_OR(Fresh) AS Fresh, CASE WHEN COUNT(Lead) FILTER (WHERE Fresh) = COUNT(*) FILTER (WHERE Fresh) THEN MIN(Lead) FILTER (WHERE Fresh) END AS First FROM (SELECT Gram, 1 AS D, TRUE AS Fresh, Lead FROM Gained UNION ALL SELECT Gram, -1, FALSE, NULL FROM Lost) AS C GROUP BY Gram), Updated AS (UPDATE VL_Assemblies_SearchGrams AS G SET Rows = G.Rows + M.D, First = CASE WHEN NOT M.Fresh THEN G.First WHEN G.First IS NULL OR M.First IS NULL THEN NULL WHEN M.First < G.First THEN M.First ELSE G.First END FROM Moved AS M WHERE G.Gram = M.Gram AND (M.D <> 0 OR (M.Fresh AND G.First IS NOT NULL AND (M.First IS NULL OR M.First < G.First)))), Inserted AS (INSERT INTO VL_Assemblies_SearchGrams (Gram, Rows, First) SELECT M.Gram, M.D, M.First FROM Moved AS M WHERE M.Fresh AND NOT EXISTS (SELECT 1 FROM VL_Assemblies_SearchGrams AS G WHERE G.Gram = M.Gram) ORDER BY M.Gram), Kept AS (INSERT INTO VL_Assemblies_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_Assemblies_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Gained WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING; RETURN NULL; END$$
--
CREATE TRIGGER VL_Assemblies_SearchGrams_Related1Insert AFTER INSERT ON VL_Parts REFERENCING NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_Assemblies_SearchGrams_Related1Insert()
--
DROP TRIGGER IF EXISTS VL_Assemblies_SearchGrams_Related1Update ON VL_Parts
--
DROP FUNCTION IF EXISTS VL_Assemblies_SearchGrams_Related1Update()
--
CREATE FUNCTION VL_Assemblies_SearchGrams_Related1Update() RETURNS trigger LANGUAGE plpgsql SET jit = off SET plan_cache_mode = force_generic_plan AS $$DECLARE NamedKeys text[]; NamingKeys text[]; BEGIN IF NOT EXISTS (SELECT PartID, Name FROM SearchOld EXCEPT ALL SELECT PartID, Name FROM SearchNew) AND NOT EXISTS (SELECT PartID, Name FROM SearchNew EXCEPT ALL SELECT PartID, Name FROM SearchOld) THEN RETURN NULL; END IF; IF EXISTS (SELECT 1 FROM VL_SearchRelatedGone WHERE Counts = 'VL_Assemblies_SearchGrams_Related1') THEN WITH SearchRowsNow AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Status) AS Part3, LOWER(L.Notes) AS Part4, LOWER(NULL) AS Part5 FROM VL_Assemblies AS L WHERE L.PartID IN (SELECT RowKey FROM VL_SearchRelatedGone WHERE Counts = 'VL_Assemblies_SearchGrams_Related1') OFFSET 0) AS X), OldRows AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Status) AS Part3, LOWER(L.Notes) AS Part4, LOWER((SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_Assemblies_SearchGrams_Related1' AND Q.RowKey = L.PartID)) AS Part5 FROM VL_Assemblies AS L WHERE L.PartID IN (SELECT RowKey FROM VL_SearchRelatedGone WHERE Counts = 'VL_Assemblies_SearchGrams_Related1') OFFSET 0) AS X), Pairs AS MATERIALIZED (SELECT N.RowKey, N.Lead, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks AS B WHERE B.FromLead <= N.Lead), '') AS Block, N.SearchText AS NewText, O.SearchText AS OldText, N.Part1 AS New1, O.Part1 AS Old1, N.Part2 AS New2, O.Part2 AS Old2, N.Part3 AS New3, O.Part3 AS Old3, N.Part4 AS New4, O.Part4 AS Old4, N.Part5 AS New5, O.Part5 AS Old5 FROM SearchRowsNow AS N JOIN OldRows AS O ON O.RowKey = N.RowKey WHERE O.Lead IS NOT DISTINCT FROM N.Lead AND (O.Part1 IS NULL) = (N.Part1 IS NULL) AND (O.Part2 IS NULL) = (N.Part2 IS NULL) AND (O.Part3 IS NULL) = (N.Part3 IS NULL) AND (O.Part4 IS NULL) = (N.Part4 IS NULL) AND (O.Part5 IS NULL) = (N.Part5 IS NULL)), Changes AS MATERIALIZED (SELECT P.RowKey, P.Lead, P.Block, P.NewText, P.OldText, V.I, V.OldValue, V.NewValue, COUNT(*) OVER (PARTITION BY P.RowKey) AS Parts FROM Pairs AS P, LATERAL (VALUES (1, P.Old1, P.New1), (2, P.Old2, P.New2), (3, P.Old3, P.New3), (4, P.Old4, P.New4), (5, P.Old5, P.New5)) AS V(I, OldValue, NewValue) WHERE V.OldValue IS DISTINCT FROM V.NewValue), Candidates AS MATERIALIZED (SELECT DISTINCT D.I, D.OldValue, D.NewValue, P.Gram FROM (SELECT DISTINCT I, OldValue, NewValue FROM Changes) AS D, LATERAL (VALUES (' ' || D.OldValue || ' '), (' ' || D.NewValue || ' ')) AS R(SearchText), unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), PairMoves AS MATERIALIZED (SELECT  H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts = 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0) UNION ALL SELECT DISTINCT H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts > 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0)), NewPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), OldPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM OldRows AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Gained AS MATERIALIZED (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE Fresh UNION ALL (SELECT * FROM NewPieces EXCEPT SELECT * FROM OldPieces)), Lost AS (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE NOT Fresh UNION ALL (SELECT * FROM OldPieces EXCEPT SELECT * FROM NewPieces)), Moved AS MATERIALIZED (SELECT Gram, SUM(D) AS D, BOOL_OR(Fresh) AS Fresh, CASE WHEN COUNT(Lead) FILTER (WHERE Fresh) = COUNT(*) FILTER (WHERE Fresh) THEN MIN(Lead) FILTER (WHERE Fresh) END AS First FROM (SELECT Gram, 1 AS D, TRUE AS Fresh, Lead FROM Gained UNION ALL SELECT Gram, -1, FALSE, NULL FROM Lost) AS C GROUP BY Gram), Updated AS (UPDATE VL_Assemblies_SearchGrams AS G SET Rows = G.Rows + M.D, First = CASE WHEN NOT M.Fresh THEN G.First WHEN G.First IS NULL OR M.First IS NULL THEN NULL WHEN M.First < G.First THEN M.First ELSE G.First END FROM Moved AS M WHERE G.Gram = M.Gram AND (M.D <> 0 OR (M.Fresh AND G.First IS NOT NULL AND (M.First IS NULL OR M.First < G.First)))), Inserted AS (INSERT INTO VL_Assemblies_SearchGrams (Gram, Rows, First) SELECT M.Gram, M.D, M.First FROM Moved AS M WHERE M.Fresh AND NOT EXISTS (SELECT 1 FROM VL_Assemblies_SearchGrams AS G WHERE G.Gram = M.Gram) ORDER BY M.Gram), Kept AS (INSERT INTO VL_Assemblies_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_Assemblies_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Gained WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING; DELETE FROM VL_SearchRelatedGone WHERE Counts = 'VL_Assemblies_SearchGrams_Related1'; END IF; NamedKeys := ARRAY(SELECT S.PartID FROM SearchOld AS S WHERE NOT EXISTS (SELECT 1 FROM SearchNew AS X WHERE (X.PartID, X.Name) IS NOT DISTINCT FROM (S.PartID, S.Name)) UNION SELECT S.PartID FROM SearchNew AS S WHERE NOT EXISTS (SELECT 1 FROM SearchOld AS X WHERE (X.PartID, X.Name) IS NOT DISTINCT FROM (S.PartID, S.Name))); EXECUTE 'SELECT ARRAY(SELECT L.ID FROM VL_Assemblies AS L WHERE L.PartID = ANY ($1))' INTO NamingKeys USING NamedKeys; IF cardinality(NamingKeys) = 0 THEN RETURN NULL; END IF; WITH SearchRowsNow AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Status) AS Part3, LOWER(L.Notes) AS Part4, LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_Assemblies_SearchGrams_Related1' AND Q.RowKey = L.PartID))) AS Part5 FROM VL_Assemblies AS L WHERE L.ID = ANY (NamingKeys) OFFSET 0) AS X), OldRows AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Status) AS Part3, LOWER(L.Notes) AS Part4, LOWER(CASE WHEN L.PartID IN (SELECT PartID FROM SearchOld) THEN (SELECT O.Name FROM SearchOld O WHERE O.PartID = L.PartID) WHEN L.PartID IN (SELECT PartID FROM SearchNew) THEN NULL ELSE (SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID) END) AS Part5 FROM VL_Assemblies AS L WHERE L.ID = ANY (NamingKeys) OFFSET 0) AS X), Pairs AS MATERIALIZED (SELECT N.RowKey, N.Lead, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks AS B WHERE B.FromLead <= N.Lead), '') AS Block, N.SearchText AS NewText, O.SearchText AS OldText, N.Part1 AS New1, O.Part1 AS Old1, N.Part2 AS New2, O.Part2 AS Old2, N.Part3 AS New3, O.Part3 AS Old3, N.Part4 AS New4, O.Part4 AS Old4, N.Part5 AS New5, O.Part5 AS Old5 FROM SearchRowsNow AS N JOIN OldRows AS O ON O.RowKey = N.RowKey WHERE O.Lead IS NOT DISTINCT FROM N.Lead AND (O.Part1 IS NULL) = (N.Part1 IS NULL) AND (O.Part2 IS NULL) = (N.Part2 IS NULL) AND (O.Part3 IS NULL) = (N.Part3 IS NULL) AND (O.Part4 IS NULL) = (N.Part4 IS NULL) AND (O.Part5 IS NULL) = (N.Part5 IS NULL)), Changes AS MATERIALIZED (SELECT P.RowKey, P.Lead, P.Block, P.NewText, P.OldText, V.I, V.OldValue, V.NewValue, COUNT(*) OVER (PARTITION BY P.RowKey) AS Parts FROM Pairs AS P, LATERAL (VALUES (1, P.Old1, P.New1), (2, P.Old2, P.New2), (3, P.Old3, P.New3), (4, P.Old4, P.New4), (5, P.Old5, P.New5)) AS V(I, OldValue, NewValue) WHERE V.OldValue IS DISTINCT FROM V.NewValue), Candidates AS MATERIALIZED (SELECT DISTINCT D.I, D.OldValue, D.NewValue, P.Gram FROM (SELECT DISTINCT I, OldValue, NewValue FROM Changes) AS D, LATERAL (VALUES (' ' || D.OldValue || ' '), (' ' || D.NewValue || ' ')) AS R(SearchText), unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), PairMoves AS MATERIALIZED (SELECT  H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts = 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0) UNION ALL SELECT DISTINCT H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts > 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0)), NewPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), OldPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM OldRows AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Gained AS MATERIALIZED (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE Fresh UNION ALL (SELECT * FROM NewPieces EXCEPT SELECT * FROM OldPieces)), Lost AS (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE NOT Fresh UNION ALL (SELECT * FROM OldPieces EXCEPT SELECT * FROM NewPieces)), Moved AS MATERIALIZED (SELECT Gram, SUM(D) AS D, BOOL_OR(Fresh) AS Fresh, CASE WHEN COUNT(Lead) FILTER (WHERE Fresh) = COUNT(*) FILTER (WHERE Fresh) THEN MIN(Lead) FILTER (WHERE Fresh) END AS First FROM (SELECT Gram, 1 AS D, TRUE AS Fresh, Lead FROM Gained UNION ALL SELECT Gram, -1, FALSE, NULL FROM Lost) AS C GROUP BY Gram), Updated AS (UPDATE VL_Assemblies_SearchGrams AS G SET Rows = G.Rows + M.D, First = CASE WHEN NOT M.Fresh THEN G.First WHEN G.First IS NULL OR M.First IS NULL THEN NULL WHEN M.First < G.First THEN M.First ELSE G.First END FROM Moved AS M WHERE G.Gram = M.Gram AND (M.D <> 0 OR (M.Fresh AND G.First IS NOT NULL AND (M.First IS NULL OR M.First < G.First)))), Inserted AS (INSERT INTO VL_Assemblies_SearchGrams (Gram, Rows, First) SELECT M.Gram, M.D, M.First FROM Moved AS M WHERE M.Fresh AND NOT EXISTS (SELECT 1 FROM VL_Assemblies_SearchGrams AS G WHERE G.Gram = M.Gram) ORDER BY M.Gram), Kept AS (INSERT INTO VL_Assemblies_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_Assemblies_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Gained WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING; RETURN NULL; END$$
--
CREATE TRIGGER VL_Assemblies_SearchGrams_Related1Update AFTER UPDATE ON VL_Parts REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_Assemblies_SearchGrams_Related1Update()
--
DROP TRIGGER IF EXISTS VL_Assemblies_SearchGrams_Related1Delete ON VL_Parts
--
DROP FUNCTION IF EXISTS VL_Assemblies_SearchGrams_Related1Delete()
--
CREATE FUNCTION VL_Assemblies_SearchGrams_Related1Delete() RETURNS trigger LANGUAGE plpgsql SET jit = off SET plan_cache_mode = force_generic_plan AS $$DECLARE NamedKeys text[]; NamingKeys text[]; BEGIN IF current_setting('vellart.hold_search_deletes', true) = '1' THEN INSERT INTO VL_SearchRelatedGone (Counts, RowKey, Value) SELECT 'VL_Assemblies_SearchGrams_Related1', PartID, Name FROM SearchOld ORDER BY 2 ON CONFLICT DO NOTHING; RETURN NULL; END IF; NamedKeys := ARRAY(SELECT PartID FROM SearchOld); EXECUTE 'SELECT ARRAY(SELECT L.ID FROM VL_Assemblies AS L WHERE L.PartID = ANY ($1))' INTO NamingKeys USING NamedKeys; IF cardinality(NamingKeys) = 0 THEN RETURN NULL; END IF; WITH SearchRowsNow AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Status) AS Part3, LOWER(L.Notes) AS Part4, LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_Assemblies_SearchGrams_Related1' AND Q.RowKey = L.PartID))) AS Part5 FROM VL_Assemblies AS L WHERE L.ID = ANY (NamingKeys) OFFSET 0) AS X), OldRows AS MATERIALIZED (SELECT X.*, CONCAT_WS(' ', X.Part1, X.Part2, X.Part3, X.Part4, X.Part5) AS SearchText FROM (SELECT L.ID AS RowKey, LOWER(Name) AS Lead, LOWER(L.ID) AS Part1, LOWER(L.Name) AS Part2, LOWER(L.Status) AS Part3, LOWER(L.Notes) AS Part4, LOWER(CASE WHEN L.PartID IN (SELECT PartID FROM SearchOld) THEN (SELECT O.Name FROM SearchOld O WHERE O.PartID = L.PartID) WHEN FALSE THEN NULL ELSE (SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID) END) AS Part5 FROM VL_Assemblies AS L WHERE L.ID = ANY (NamingKeys) OFFSET 0) AS X), Pairs AS MATERIALIZED (SELECT N.RowKey, N.Lead, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks AS B WHERE B.FromLead <= N.Lead), '') AS Block, N.SearchText AS NewText, O.SearchText AS OldText, N.Part1 AS New1, O.Part1 AS Old1, N.Part2 AS New2, O.Part2 AS Old2, N.Part3 AS New3, O.Part3 AS Old3, N.Part4 AS New4, O.Part4 AS Old4, N.Part5 AS New5, O.Part5 AS Old5 FROM SearchRowsNow AS N JOIN OldRows AS O ON O.RowKey = N.RowKey WHERE O.Lead IS NOT DISTINCT FROM N.Lead AND (O.Part1 IS NULL) = (N.Part1 IS NULL) AND (O.Part2 IS NULL) = (N.Part2 IS NULL) AND (O.Part3 IS NULL) = (N.Part3 IS NULL) AND (O.Part4 IS NULL) = (N.Part4 IS NULL) AND (O.Part5 IS NULL) = (N.Part5 IS NULL)), Changes AS MATERIALIZED (SELECT P.RowKey, P.Lead, P.Block, P.NewText, P.OldText, V.I, V.OldValue, V.NewValue, COUNT(*) OVER (PARTITION BY P.RowKey) AS Parts FROM Pairs AS P, LATERAL (VALUES (1, P.Old1, P.New1), (2, P.Old2, P.New2), (3, P.Old3, P.New3), (4, P.Old4, P.New4), (5, P.Old5, P.New5)) AS V(I, OldValue, NewValue) WHERE V.OldValue IS DISTINCT FROM V.NewValue), Candidates AS MATERIALIZED (SELECT DISTINCT D.I, D.OldValue, D.NewValue, P.Gram FROM (SELECT DISTINCT I, OldValue, NewValue FROM Changes) AS D, LATERAL (VALUES (' ' || D.OldValue || ' '), (' ' || D.NewValue || ' ')) AS R(SearchText), unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), PairMoves AS MATERIALIZED (SELECT  H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts = 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0) UNION ALL SELECT DISTINCT H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = H.NewValue WHERE H.Parts > 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, K.Gram) > 0)), NewPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), OldPieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM OldRows AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE P.RowKey = W.RowKey)) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Gained AS MATERIALIZED (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE Fresh UNION ALL (SELECT * FROM NewPieces EXCEPT SELECT * FROM OldPieces)), Lost AS (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE NOT Fresh UNION ALL (SELECT * FROM OldPieces EXCEPT SELECT * FROM NewPieces)), Moved AS MATERIALIZED (SELECT Gram, SUM(D) AS D, BOOL_OR(Fresh) AS Fresh, CASE WHEN COUNT(Lead) FILTER (WHERE Fresh) = COUNT(*) FILTER (WHERE Fresh) THEN MIN(Lead) FILTER (WHERE Fresh) END AS First FROM (SELECT Gram, 1 AS D, TRUE AS Fresh, Lead FROM Gained UNION ALL SELECT Gram, -1, FALSE, NULL FROM Lost) AS C GROUP BY Gram), Updated AS (UPDATE VL_Assemblies_SearchGrams AS G SET Rows = G.Rows + M.D, First = CASE WHEN NOT M.Fresh THEN G.First WHEN G.First IS NULL OR M.First IS NULL THEN NULL WHEN M.First < G.First THEN M.First ELSE G.First END FROM Moved AS M WHERE G.Gram = M.Gram AND (M.D <> 0 OR (M.Fresh AND G.First IS NOT NULL AND (M.First IS NULL OR M.First < G.First)))), Inserted AS (INSERT INTO VL_Assemblies_SearchGrams (Gram, Rows, First) SELECT M.Gram, M.D, M.First FROM Moved AS M WHERE M.Fresh AND NOT EXISTS (SELECT 1 FROM VL_Assemblies_SearchGrams AS G WHERE G.Gram = M.Gram) ORDER BY M.Gram), Kept AS (INSERT INTO VL_Assemblies_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_Assemblies_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Gained WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING; RETURN NULL; END$$
--
CREATE TRIGGER VL_Assemblies_SearchGrams_Related1Delete AFTER DELETE ON VL_Parts REFERENCING OLD TABLE AS SearchOld FOR EACH STATEMENT EXECUTE FUNCTION VL_Assemblies_SearchGrams_Related1Delete()
--
WITH SearchRowsNow AS MATERIALIZED (SELECT L.ID AS RowKey, CONCAT_WS(' ', LOWER(L.ID), LOWER(L.Name), LOWER(L.Status), LOWER(L.Notes), LOWER(COALESCE((SELECT R.Name FROM VL_Parts R WHERE R.PartID = L.PartID), (SELECT Q.Value FROM VL_SearchRelatedGone Q WHERE Q.Counts = 'VL_Assemblies_SearchGrams_Related1' AND Q.RowKey = L.PartID)))) AS SearchText, LOWER(Name) AS Lead FROM VL_Assemblies AS L), Pieces AS MATERIALIZED (SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (SELECT * FROM SearchRowsNow) AS X OFFSET 0) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL), Counted AS (INSERT INTO VL_Assemblies_SearchGrams (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) THEN MIN(Lead) END FROM Pieces GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_Assemblies_SearchGrams.Rows + EXCLUDED.Rows, First = CASE WHEN VL_Assemblies_SearchGrams.First IS NULL OR EXCLUDED.First IS NULL THEN NULL WHEN EXCLUDED.First < VL_Assemblies_SearchGrams.First THEN EXCLUDED.First ELSE VL_Assemblies_SearchGrams.First END), Kept AS (INSERT INTO VL_Assemblies_SearchRows (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, VL_SearchMask(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask) INSERT INTO VL_Assemblies_SearchBlockGrams (Gram, Block) SELECT DISTINCT Gram, Block FROM Pieces WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING
--
CREATE INDEX VL_Assemblies_SearchRows_Lead ON VL_Assemblies_SearchRows (Lead, Mask)
--
ANALYZE VL_Assemblies_SearchRows
--
SELECT COUNT(*) FROM VL_Assemblies
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SET LOCAL client_min_messages = warning
--
CREATE INDEX IF NOT EXISTS VL_Jobs_Search_ID ON VL_Jobs USING gin (LOWER(ID) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Jobs_Search_Name ON VL_Jobs USING gin (LOWER(Name) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Jobs_Search_Notes ON VL_Jobs USING gin (LOWER(Notes) gin_trgm_ops)
--
DROP TABLE IF EXISTS VL_Jobs_SearchText
--
DROP TABLE IF EXISTS VL_Jobs_SearchOrder
--
DROP TABLE IF EXISTS VL_Jobs_SearchGrams
--
CREATE TABLE VL_Jobs_SearchGrams (Gram TEXT PRIMARY KEY, Rows BIGINT NOT NULL)
--
CREATE TABLE VL_Jobs_SearchText AS SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Notes)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM VL_Jobs WITH NO DATA
--
ALTER TABLE VL_Jobs_SearchText ADD PRIMARY KEY (RowKey)
--
CREATE TABLE VL_Jobs_SearchOrder (Version BIGINT NOT NULL, ChangedIn BIGINT)
--
INSERT INTO VL_Jobs_SearchOrder (Version) VALUES (CAST(random() * 9007199254740991 AS BIGINT))
--
DROP TABLE IF EXISTS VL_Jobs_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_Jobs_SearchGone (RowKey TEXT PRIMARY KEY)
--
DROP TRIGGER IF EXISTS VL_Jobs_Search_Insert ON VL_Jobs
--
DROP FUNCTION IF EXISTS VL_Jobs_SearchKeep_Insert()
--
CREATE FUNCTION VL_Jobs_SearchKeep_Insert() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_Jobs_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_Jobs_SearchGone) THEN WITH Gone AS (DELETE FROM VL_Jobs_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_Jobs_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_Jobs_SearchGrams SET Rows = VL_Jobs_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Jobs_SearchGrams.Gram = C.Gram; DELETE FROM VL_Jobs_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; WITH Added AS (INSERT INTO VL_Jobs_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Notes)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_Jobs RETURNING RowKey, SearchText) INSERT INTO VL_Jobs_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Added AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_Jobs_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_Jobs_Search_Insert AFTER INSERT ON VL_Jobs REFERENCING NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_Jobs_SearchKeep_Insert()
--
DROP TRIGGER IF EXISTS VL_Jobs_Search_Update ON VL_Jobs
--
DROP FUNCTION IF EXISTS VL_Jobs_SearchKeep_Update()
--
CREATE FUNCTION VL_Jobs_SearchKeep_Update() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF NOT EXISTS (SELECT ID, Name, Notes FROM SearchOld EXCEPT ALL SELECT ID, Name, Notes FROM SearchNew) AND NOT EXISTS (SELECT ID, Name, Notes FROM SearchNew EXCEPT ALL SELECT ID, Name, Notes FROM SearchOld) THEN RETURN NULL; END IF; UPDATE VL_Jobs_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_Jobs_SearchGone) THEN WITH Gone AS (DELETE FROM VL_Jobs_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_Jobs_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_Jobs_SearchGrams SET Rows = VL_Jobs_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Jobs_SearchGrams.Gram = C.Gram; DELETE FROM VL_Jobs_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; DELETE FROM VL_Jobs_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, Name, Notes FROM SearchOld EXCEPT SELECT ID, Name, Notes FROM SearchNew) AS E)); INSERT INTO VL_Jobs_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Notes)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_Jobs WHERE VL_Jobs.ID IN (SELECT ID FROM (SELECT ID, Name, Notes FROM SearchNew EXCEPT SELECT ID, Name, Notes FROM SearchOld) AS E); INSERT INTO VL_Jobs_SearchGrams (Gram, Rows) SELECT Gram, CAST(SUM(N) AS BIGINT) FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Notes)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_Jobs WHERE VL_Jobs.ID IN (SELECT ID FROM (SELECT ID, Name, Notes FROM SearchNew EXCEPT SELECT ID, Name, Notes FROM SearchOld) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram UNION ALL SELECT O.Gram, -O.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Notes)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchOld AS VL_Jobs WHERE VL_Jobs.ID IN (SELECT ID FROM (SELECT ID, Name, Notes FROM SearchOld EXCEPT SELECT ID, Name, Notes FROM SearchNew) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS O) AS D GROUP BY Gram HAVING SUM(N) <> 0 ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_Jobs_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_Jobs_Search_Update AFTER UPDATE ON VL_Jobs REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_Jobs_SearchKeep_Update()
--
DROP TRIGGER IF EXISTS VL_Jobs_Search_Delete ON VL_Jobs
--
DROP FUNCTION IF EXISTS VL_Jobs_SearchKeep_Delete()
--
CREATE FUNCTION VL_Jobs_SearchKeep_Delete() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_Jobs_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF current_setting('vellart.hold_search_deletes', true) = '1' THEN INSERT INTO VL_Jobs_SearchGone (RowKey) SELECT ID FROM SearchOld ORDER BY 1 ON CONFLICT DO NOTHING; ELSE WITH Gone AS (DELETE FROM VL_Jobs_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L) RETURNING RowKey, SearchText) UPDATE VL_Jobs_SearchGrams SET Rows = VL_Jobs_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Jobs_SearchGrams.Gram = C.Gram; END IF; RETURN NULL; END$$
--
CREATE TRIGGER VL_Jobs_Search_Delete AFTER DELETE ON VL_Jobs REFERENCING OLD TABLE AS SearchOld FOR EACH STATEMENT EXECUTE FUNCTION VL_Jobs_SearchKeep_Delete()
--
INSERT INTO VL_Jobs_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Notes)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM VL_Jobs
--
INSERT INTO VL_Jobs_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM VL_Jobs_SearchText AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram
--
CREATE INDEX VL_Jobs_SearchText_Trigrams ON VL_Jobs_SearchText USING gin (SearchText gin_trgm_ops)
--
ANALYZE VL_Jobs_SearchText
--
SELECT COUNT(*) FROM VL_Jobs
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SET LOCAL client_min_messages = warning
--
CREATE INDEX IF NOT EXISTS VL_JobTemplates_Search_ID ON VL_JobTemplates USING gin (LOWER(ID) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_JobTemplates_Search_Name ON VL_JobTemplates USING gin (LOWER(Name) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_JobTemplates_Search_Notes ON VL_JobTemplates USING gin (LOWER(Notes) gin_trgm_ops)
--
DROP TABLE IF EXISTS VL_JobTemplates_SearchText
--
DROP TABLE IF EXISTS VL_JobTemplates_SearchOrder
--
DROP TABLE IF EXISTS VL_JobTemplates_SearchGrams
--
CREATE TABLE VL_JobTemplates_SearchGrams (Gram TEXT PRIMARY KEY, Rows BIGINT NOT NULL)
--
CREATE TABLE VL_JobTemplates_SearchText AS SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Notes)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM VL_JobTemplates WITH NO DATA
--
ALTER TABLE VL_JobTemplates_SearchText ADD PRIMARY KEY (RowKey)
--
CREATE TABLE VL_JobTemplates_SearchOrder (Version BIGINT NOT NULL, ChangedIn BIGINT)
--
INSERT INTO VL_JobTemplates_SearchOrder (Version) VALUES (CAST(random() * 9007199254740991 AS BIGINT))
--
DROP TABLE IF EXISTS VL_JobTemplates_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_JobTemplates_SearchGone (RowKey TEXT PRIMARY KEY)
--
DROP TRIGGER IF EXISTS VL_JobTemplates_Search_Insert ON VL_JobTemplates
--
DROP FUNCTION IF EXISTS VL_JobTemplates_SearchKeep_Insert()
--
CREATE FUNCTION VL_JobTemplates_SearchKeep_Insert() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_JobTemplates_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_JobTemplates_SearchGone) THEN WITH Gone AS (DELETE FROM VL_JobTemplates_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_JobTemplates_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_JobTemplates_SearchGrams SET Rows = VL_JobTemplates_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_JobTemplates_SearchGrams.Gram = C.Gram; DELETE FROM VL_JobTemplates_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; WITH Added AS (INSERT INTO VL_JobTemplates_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Notes)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_JobTemplates RETURNING RowKey, SearchText) INSERT INTO VL_JobTemplates_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Added AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_JobTemplates_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_JobTemplates_Search_Insert AFTER INSERT ON VL_JobTemplates REFERENCING NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_JobTemplates_SearchKeep_Insert()
--
DROP TRIGGER IF EXISTS VL_JobTemplates_Search_Update ON VL_JobTemplates
--
DROP FUNCTION IF EXISTS VL_JobTemplates_SearchKeep_Update()
--
CREATE FUNCTION VL_JobTemplates_SearchKeep_Update() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF NOT EXISTS (SELECT ID, Name, Notes FROM SearchOld EXCEPT ALL SELECT ID, Name, Notes FROM SearchNew) AND NOT EXISTS (SELECT ID, Name, Notes FROM SearchNew EXCEPT ALL SELECT ID, Name, Notes FROM SearchOld) THEN RETURN NULL; END IF; UPDATE VL_JobTemplates_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_JobTemplates_SearchGone) THEN WITH Gone AS (DELETE FROM VL_JobTemplates_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_JobTemplates_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_JobTemplates_SearchGrams SET Rows = VL_JobTemplates_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_JobTemplates_SearchGrams.Gram = C.Gram; DELETE FROM VL_JobTemplates_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; DELETE FROM VL_JobTemplates_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, Name, Notes FROM SearchOld EXCEPT SELECT ID, Name, Notes FROM SearchNew) AS E)); INSERT INTO VL_JobTemplates_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Notes)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_JobTemplates WHERE VL_JobTemplates.ID IN (SELECT ID FROM (SELECT ID, Name, Notes FROM SearchNew EXCEPT SELECT ID, Name, Notes FROM SearchOld) AS E); INSERT INTO VL_JobTemplates_SearchGrams (Gram, Rows) SELECT Gram, CAST(SUM(N) AS BIGINT) FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Notes)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_JobTemplates WHERE VL_JobTemplates.ID IN (SELECT ID FROM (SELECT ID, Name, Notes FROM SearchNew EXCEPT SELECT ID, Name, Notes FROM SearchOld) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram UNION ALL SELECT O.Gram, -O.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Notes)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchOld AS VL_JobTemplates WHERE VL_JobTemplates.ID IN (SELECT ID FROM (SELECT ID, Name, Notes FROM SearchOld EXCEPT SELECT ID, Name, Notes FROM SearchNew) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS O) AS D GROUP BY Gram HAVING SUM(N) <> 0 ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_JobTemplates_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_JobTemplates_Search_Update AFTER UPDATE ON VL_JobTemplates REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_JobTemplates_SearchKeep_Update()
--
DROP TRIGGER IF EXISTS VL_JobTemplates_Search_Delete ON VL_JobTemplates
--
DROP FUNCTION IF EXISTS VL_JobTemplates_SearchKeep_Delete()
--
CREATE FUNCTION VL_JobTemplates_SearchKeep_Delete() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_JobTemplates_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF current_setting('vellart.hold_search_deletes', true) = '1' THEN INSERT INTO VL_JobTemplates_SearchGone (RowKey) SELECT ID FROM SearchOld ORDER BY 1 ON CONFLICT DO NOTHING; ELSE WITH Gone AS (DELETE FROM VL_JobTemplates_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L) RETURNING RowKey, SearchText) UPDATE VL_JobTemplates_SearchGrams SET Rows = VL_JobTemplates_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_JobTemplates_SearchGrams.Gram = C.Gram; END IF; RETURN NULL; END$$
--
CREATE TRIGGER VL_JobTemplates_Search_Delete AFTER DELETE ON VL_JobTemplates REFERENCING OLD TABLE AS SearchOld FOR EACH STATEMENT EXECUTE FUNCTION VL_JobTemplates_SearchKeep_Delete()
--
INSERT INTO VL_JobTemplates_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Notes)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM VL_JobTemplates
--
INSERT INTO VL_JobTemplates_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM VL_JobTemplates_SearchText AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram
--
CREATE INDEX VL_JobTemplates_SearchText_Trigrams ON VL_JobTemplates_SearchText USING gin (SearchText gin_trgm_ops)
--
ANALYZE VL_JobTemplates_SearchText
--
SELECT COUNT(*) FROM VL_JobTemplates
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SET LOCAL client_min_messages = warning
--
CREATE INDEX IF NOT EXISTS VL_Machines_Search_ID ON VL_Machines USING gin (LOWER(ID) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Machines_Search_Name ON VL_Machines USING gin (LOWER(Name) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Machines_Search_Description ON VL_Machines USING gin (LOWER(Description) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Machines_Search_Model ON VL_Machines USING gin (LOWER(Model) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Machines_Search_SerialNumber ON VL_Machines USING gin (LOWER(SerialNumber) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Machines_Search_Location ON VL_Machines USING gin (LOWER(Location) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_Machines_Search_Status ON VL_Machines USING gin (LOWER(Status) gin_trgm_ops)
--
DROP TABLE IF EXISTS VL_Machines_SearchText
--
DROP TABLE IF EXISTS VL_Machines_SearchOrder
--
DROP TABLE IF EXISTS VL_Machines_SearchGrams
--
CREATE TABLE VL_Machines_SearchGrams (Gram TEXT PRIMARY KEY, Rows BIGINT NOT NULL)
--
CREATE TABLE VL_Machines_SearchText AS SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(Model), LOWER(SerialNumber), LOWER(Location), LOWER(Status)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM VL_Machines WITH NO DATA
--
ALTER TABLE VL_Machines_SearchText ADD PRIMARY KEY (RowKey)
--
CREATE TABLE VL_Machines_SearchOrder (Version BIGINT NOT NULL, ChangedIn BIGINT)
--
INSERT INTO VL_Machines_SearchOrder (Version) VALUES (CAST(random() * 9007199254740991 AS BIGINT))
--
DROP TABLE IF EXISTS VL_Machines_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_Machines_SearchGone (RowKey TEXT PRIMARY KEY)
--
DROP TRIGGER IF EXISTS VL_Machines_Search_Insert ON VL_Machines
--
DROP FUNCTION IF EXISTS VL_Machines_SearchKeep_Insert()
--
CREATE FUNCTION VL_Machines_SearchKeep_Insert() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_Machines_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_Machines_SearchGone) THEN WITH Gone AS (DELETE FROM VL_Machines_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_Machines_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_Machines_SearchGrams SET Rows = VL_Machines_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Machines_SearchGrams.Gram = C.Gram; DELETE FROM VL_Machines_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; WITH Added AS (INSERT INTO VL_Machines_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(Model), LOWER(SerialNumber), LOWER(Location), LOWER(Status)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_Machines RETURNING RowKey, SearchText) INSERT INTO VL_Machines_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Added AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_Machines_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_Machines_Search_Insert AFTER INSERT ON VL_Machines REFERENCING NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_Machines_SearchKeep_Insert()
--
DROP TRIGGER IF EXISTS VL_Machines_Search_Update ON VL_Machines
--
DROP FUNCTION IF EXISTS VL_Machines_SearchKeep_Update()
--
CREATE FUNCTION VL_Machines_SearchKeep_Update() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF NOT EXISTS (SELECT ID, Name, Description, Model, SerialNumber, Location, Status FROM SearchOld EXCEPT ALL SELECT ID, Name, Description, Model, SerialNumber, Location, Status FROM SearchNew) AND NOT EXISTS (SELECT ID, Name, Description, Model, SerialNumber, Location, Status FROM SearchNew EXCEPT ALL SELECT ID, Name, Description, Model, SerialNumber, Location, Status FROM SearchOld) THEN RETURN NULL; END IF; UPDATE VL_Machines_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_Machines_SearchGone) THEN WITH Gone AS (DELETE FROM VL_Machines_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_Machines_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_Machines_SearchGrams SET Rows = VL_Machines_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Machines_SearchGrams.Gram = C.Gram; DELETE FROM VL_Machines_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; DELETE FROM VL_Machines_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, Name, Description, Model, SerialNumber, Location, Status FROM SearchOld EXCEPT SELECT ID, Name, Description, Model, SerialNumber, Location, Status FROM SearchNew) AS E)); INSERT INTO VL_Machines_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(Model), LOWER(SerialNumber), LOWER(Location), LOWER(Status)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_Machines WHERE VL_Machines.ID IN (SELECT ID FROM (SELECT ID, Name, Description, Model, SerialNumber, Location, Status FROM SearchNew EXCEPT SELECT ID, Name, Description, Model, SerialNumber, Location, Status FROM SearchOld) AS E); INSERT INTO VL_Machines_SearchGrams (Gram, Rows) SELECT Gram, CAST(SUM(N) AS BIGINT) FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(Model), LOWER(SerialNumber), LOWER(Location), LOWER(Status)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_Machines WHERE VL_Machines.ID IN (SELECT ID FROM (SELECT ID, Name, Description, Model, SerialNumber, Location, Status FROM SearchNew EXCEPT SELECT ID, Name, Description, Model, SerialNumber, Location, Status FROM SearchOld) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram UNION ALL SELECT O.Gram, -O.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(Model), LOWER(SerialNumber), LOWER(Location), LOWER(Status)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchOld AS VL_Machines WHERE VL_Machines.ID IN (SELECT ID FROM (SELECT ID, Name, Description, Model, SerialNumber, Location, Status FROM SearchOld EXCEPT SELECT ID, Name, Description, Model, SerialNumber, Location, Status FROM SearchNew) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS O) AS D GROUP BY Gram HAVING SUM(N) <> 0 ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_Machines_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_Machines_Search_Update AFTER UPDATE ON VL_Machines REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_Machines_SearchKeep_Update()
--
DROP TRIGGER IF EXISTS VL_Machines_Search_Delete ON VL_Machines
--
DROP FUNCTION IF EXISTS VL_Machines_SearchKeep_Delete()
--
CREATE FUNCTION VL_Machines_SearchKeep_Delete() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_Machines_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF current_setting('vellart.hold_search_deletes', true) = '1' THEN INSERT INTO VL_Machines_SearchGone (RowKey) SELECT ID FROM SearchOld ORDER BY 1 ON CONFLICT DO NOTHING; ELSE WITH Gone AS (DELETE FROM VL_Machines_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L) RETURNING RowKey, SearchText) UPDATE VL_Machines_SearchGrams SET Rows = VL_Machines_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_Machines_SearchGrams.Gram = C.Gram; END IF; RETURN NULL; END$$
--
CREATE TRIGGER VL_Machines_Search_Delete AFTER DELETE ON VL_Machines REFERENCING OLD TABLE AS SearchOld FOR EACH STATEMENT EXECUTE FUNCTION VL_Machines_SearchKeep_Delete()
--
INSERT INTO VL_Machines_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description), LOWER(Model), LOWER(SerialNumber), LOWER(Location), LOWER(Status)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM VL_Machines
--
INSERT INTO VL_Machines_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM VL_Machines_SearchText AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram
--
CREATE INDEX VL_Machines_SearchText_Trigrams ON VL_Machines_SearchText USING gin (SearchText gin_trgm_ops)
--
ANALYZE VL_Machines_SearchText
--
SELECT COUNT(*) FROM VL_Machines
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SET LOCAL client_min_messages = warning
--
CREATE INDEX IF NOT EXISTS VL_MachineGroups_Search_ID ON VL_MachineGroups USING gin (LOWER(ID) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_MachineGroups_Search_Name ON VL_MachineGroups USING gin (LOWER(Name) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_MachineGroups_Search_Description ON VL_MachineGroups USING gin (LOWER(Description) gin_trgm_ops)
--
DROP TABLE IF EXISTS VL_MachineGroups_SearchText
--
DROP TABLE IF EXISTS VL_MachineGroups_SearchOrder
--
DROP TABLE IF EXISTS VL_MachineGroups_SearchGrams
--
CREATE TABLE VL_MachineGroups_SearchGrams (Gram TEXT PRIMARY KEY, Rows BIGINT NOT NULL)
--
CREATE TABLE VL_MachineGroups_SearchText AS SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM VL_MachineGroups WITH NO DATA
--
ALTER TABLE VL_MachineGroups_SearchText ADD PRIMARY KEY (RowKey)
--
CREATE TABLE VL_MachineGroups_SearchOrder (Version BIGINT NOT NULL, ChangedIn BIGINT)
--
INSERT INTO VL_MachineGroups_SearchOrder (Version) VALUES (CAST(random() * 9007199254740991 AS BIGINT))
--
DROP TABLE IF EXISTS VL_MachineGroups_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_MachineGroups_SearchGone (RowKey TEXT PRIMARY KEY)
--
DROP TRIGGER IF EXISTS VL_MachineGroups_Search_Insert ON VL_MachineGroups
--
DROP FUNCTION IF EXISTS VL_MachineGroups_SearchKeep_Insert()
--
CREATE FUNCTION VL_MachineGroups_SearchKeep_Insert() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_MachineGroups_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_MachineGroups_SearchGone) THEN WITH Gone AS (DELETE FROM VL_MachineGroups_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_MachineGroups_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_MachineGroups_SearchGrams SET Rows = VL_MachineGroups_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_MachineGroups_SearchGrams.Gram = C.Gram; DELETE FROM VL_MachineGroups_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; WITH Added AS (INSERT INTO VL_MachineGroups_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_MachineGroups RETURNING RowKey, SearchText) INSERT INTO VL_MachineGroups_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Added AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_MachineGroups_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_MachineGroups_Search_Insert AFTER INSERT ON VL_MachineGroups REFERENCING NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_MachineGroups_SearchKeep_Insert()
--
DROP TRIGGER IF EXISTS VL_MachineGroups_Search_Update ON VL_MachineGroups
--
DROP FUNCTION IF EXISTS VL_MachineGroups_SearchKeep_Update()
--
CREATE FUNCTION VL_MachineGroups_SearchKeep_Update() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF NOT EXISTS (SELECT ID, Name, Description FROM SearchOld EXCEPT ALL SELECT ID, Name, Description FROM SearchNew) AND NOT EXISTS (SELECT ID, Name, Description FROM SearchNew EXCEPT ALL SELECT ID, Name, Description FROM SearchOld) THEN RETURN NULL; END IF; UPDATE VL_MachineGroups_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_MachineGroups_SearchGone) THEN WITH Gone AS (DELETE FROM VL_MachineGroups_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_MachineGroups_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_MachineGroups_SearchGrams SET Rows = VL_MachineGroups_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_MachineGroups_SearchGrams.Gram = C.Gram; DELETE FROM VL_MachineGroups_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; DELETE FROM VL_MachineGroups_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, Name, Description FROM SearchOld EXCEPT SELECT ID, Name, Description FROM SearchNew) AS E)); INSERT INTO VL_MachineGroups_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_MachineGroups WHERE VL_MachineGroups.ID IN (SELECT ID FROM (SELECT ID, Name, Description FROM SearchNew EXCEPT SELECT ID, Name, Description FROM SearchOld) AS E); INSERT INTO VL_MachineGroups_SearchGrams (Gram, Rows) SELECT Gram, CAST(SUM(N) AS BIGINT) FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchNew AS VL_MachineGroups WHERE VL_MachineGroups.ID IN (SELECT ID FROM (SELECT ID, Name, Description FROM SearchNew EXCEPT SELECT ID, Name, Description FROM SearchOld) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram UNION ALL SELECT O.Gram, -O.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM SearchOld AS VL_MachineGroups WHERE VL_MachineGroups.ID IN (SELECT ID FROM (SELECT ID, Name, Description FROM SearchOld EXCEPT SELECT ID, Name, Description FROM SearchNew) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS O) AS D GROUP BY Gram HAVING SUM(N) <> 0 ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_MachineGroups_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_MachineGroups_Search_Update AFTER UPDATE ON VL_MachineGroups REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_MachineGroups_SearchKeep_Update()
--
DROP TRIGGER IF EXISTS VL_MachineGroups_Search_Delete ON VL_MachineGroups
--
DROP FUNCTION IF EXISTS VL_MachineGroups_SearchKeep_Delete()
--
CREATE FUNCTION VL_MachineGroups_SearchKeep_Delete() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_MachineGroups_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF current_setting('vellart.hold_search_deletes', true) = '1' THEN INSERT INTO VL_MachineGroups_SearchGone (RowKey) SELECT ID FROM SearchOld ORDER BY 1 ON CONFLICT DO NOTHING; ELSE WITH Gone AS (DELETE FROM VL_MachineGroups_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L) RETURNING RowKey, SearchText) UPDATE VL_MachineGroups_SearchGrams SET Rows = VL_MachineGroups_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_MachineGroups_SearchGrams.Gram = C.Gram; END IF; RETURN NULL; END$$
--
CREATE TRIGGER VL_MachineGroups_Search_Delete AFTER DELETE ON VL_MachineGroups REFERENCING OLD TABLE AS SearchOld FOR EACH STATEMENT EXECUTE FUNCTION VL_MachineGroups_SearchKeep_Delete()
--
INSERT INTO VL_MachineGroups_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(Name), LOWER(Description)) AS SearchText, LOWER(Name) AS Sort1, Name AS Sort2, ID AS Sort3 FROM VL_MachineGroups
--
INSERT INTO VL_MachineGroups_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM VL_MachineGroups_SearchText AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram
--
CREATE INDEX VL_MachineGroups_SearchText_Trigrams ON VL_MachineGroups_SearchText USING gin (SearchText gin_trgm_ops)
--
ANALYZE VL_MachineGroups_SearchText
--
SELECT COUNT(*) FROM VL_MachineGroups
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SET LOCAL client_min_messages = warning
--
CREATE INDEX IF NOT EXISTS VL_WasteTypes_Search_ID ON VL_WasteTypes USING gin (LOWER(ID) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_WasteTypes_Search_MachineModel ON VL_WasteTypes USING gin (LOWER(MachineModel) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_WasteTypes_Search_MachineModels ON VL_WasteTypes USING gin (LOWER(MachineModels) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_WasteTypes_Search_Name ON VL_WasteTypes USING gin (LOWER(Name) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_WasteTypes_Search_Unit ON VL_WasteTypes USING gin (LOWER(Unit) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_WasteTypes_Search_Description ON VL_WasteTypes USING gin (LOWER(Description) gin_trgm_ops)
--
DROP TABLE IF EXISTS VL_WasteTypes_SearchText
--
DROP TABLE IF EXISTS VL_WasteTypes_SearchOrder
--
DROP TABLE IF EXISTS VL_WasteTypes_SearchGrams
--
CREATE TABLE VL_WasteTypes_SearchGrams (Gram TEXT PRIMARY KEY, Rows BIGINT NOT NULL)
--
CREATE TABLE VL_WasteTypes_SearchText AS SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(MachineModel), LOWER(MachineModels), LOWER(Name), LOWER(Unit), LOWER(Description)) AS SearchText, LOWER(MachineModel) AS Sort1, LOWER(Name) AS Sort2, Name AS Sort3, ID AS Sort4 FROM VL_WasteTypes WITH NO DATA
--
ALTER TABLE VL_WasteTypes_SearchText ADD PRIMARY KEY (RowKey)
--
CREATE TABLE VL_WasteTypes_SearchOrder (Version BIGINT NOT NULL, ChangedIn BIGINT)
--
INSERT INTO VL_WasteTypes_SearchOrder (Version) VALUES (CAST(random() * 9007199254740991 AS BIGINT))
--
DROP TABLE IF EXISTS VL_WasteTypes_SearchGone
--
CREATE TABLE IF NOT EXISTS VL_WasteTypes_SearchGone (RowKey TEXT PRIMARY KEY)
--
DROP TRIGGER IF EXISTS VL_WasteTypes_Search_Insert ON VL_WasteTypes
--
DROP FUNCTION IF EXISTS VL_WasteTypes_SearchKeep_Insert()
--
CREATE FUNCTION VL_WasteTypes_SearchKeep_Insert() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_WasteTypes_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_WasteTypes_SearchGone) THEN WITH Gone AS (DELETE FROM VL_WasteTypes_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_WasteTypes_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_WasteTypes_SearchGrams SET Rows = VL_WasteTypes_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_WasteTypes_SearchGrams.Gram = C.Gram; DELETE FROM VL_WasteTypes_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; WITH Added AS (INSERT INTO VL_WasteTypes_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(MachineModel), LOWER(MachineModels), LOWER(Name), LOWER(Unit), LOWER(Description)) AS SearchText, LOWER(MachineModel) AS Sort1, LOWER(Name) AS Sort2, Name AS Sort3, ID AS Sort4 FROM SearchNew AS VL_WasteTypes RETURNING RowKey, SearchText) INSERT INTO VL_WasteTypes_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Added AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_WasteTypes_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_WasteTypes_Search_Insert AFTER INSERT ON VL_WasteTypes REFERENCING NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_WasteTypes_SearchKeep_Insert()
--
DROP TRIGGER IF EXISTS VL_WasteTypes_Search_Update ON VL_WasteTypes
--
DROP FUNCTION IF EXISTS VL_WasteTypes_SearchKeep_Update()
--
CREATE FUNCTION VL_WasteTypes_SearchKeep_Update() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF NOT EXISTS (SELECT ID, MachineModel, MachineModels, Name, Unit, Description FROM SearchOld EXCEPT ALL SELECT ID, MachineModel, MachineModels, Name, Unit, Description FROM SearchNew) AND NOT EXISTS (SELECT ID, MachineModel, MachineModels, Name, Unit, Description FROM SearchNew EXCEPT ALL SELECT ID, MachineModel, MachineModels, Name, Unit, Description FROM SearchOld) THEN RETURN NULL; END IF; UPDATE VL_WasteTypes_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF EXISTS (SELECT 1 FROM VL_WasteTypes_SearchGone) THEN WITH Gone AS (DELETE FROM VL_WasteTypes_SearchText WHERE RowKey IN (SELECT RowKey FROM VL_WasteTypes_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew)) RETURNING RowKey, SearchText) UPDATE VL_WasteTypes_SearchGrams SET Rows = VL_WasteTypes_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_WasteTypes_SearchGrams.Gram = C.Gram; DELETE FROM VL_WasteTypes_SearchGone WHERE RowKey IN (SELECT ID FROM SearchNew); END IF; DELETE FROM VL_WasteTypes_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L WHERE L.ID IN (SELECT ID FROM (SELECT ID, MachineModel, MachineModels, Name, Unit, Description FROM SearchOld EXCEPT SELECT ID, MachineModel, MachineModels, Name, Unit, Description FROM SearchNew) AS E)); INSERT INTO VL_WasteTypes_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(MachineModel), LOWER(MachineModels), LOWER(Name), LOWER(Unit), LOWER(Description)) AS SearchText, LOWER(MachineModel) AS Sort1, LOWER(Name) AS Sort2, Name AS Sort3, ID AS Sort4 FROM SearchNew AS VL_WasteTypes WHERE VL_WasteTypes.ID IN (SELECT ID FROM (SELECT ID, MachineModel, MachineModels, Name, Unit, Description FROM SearchNew EXCEPT SELECT ID, MachineModel, MachineModels, Name, Unit, Description FROM SearchOld) AS E); INSERT INTO VL_WasteTypes_SearchGrams (Gram, Rows) SELECT Gram, CAST(SUM(N) AS BIGINT) FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(MachineModel), LOWER(MachineModels), LOWER(Name), LOWER(Unit), LOWER(Description)) AS SearchText, LOWER(MachineModel) AS Sort1, LOWER(Name) AS Sort2, Name AS Sort3, ID AS Sort4 FROM SearchNew AS VL_WasteTypes WHERE VL_WasteTypes.ID IN (SELECT ID FROM (SELECT ID, MachineModel, MachineModels, Name, Unit, Description FROM SearchNew EXCEPT SELECT ID, MachineModel, MachineModels, Name, Unit, Description FROM SearchOld) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram UNION ALL SELECT O.Gram, -O.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM (SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(MachineModel), LOWER(MachineModels), LOWER(Name), LOWER(Unit), LOWER(Description)) AS SearchText, LOWER(MachineModel) AS Sort1, LOWER(Name) AS Sort2, Name AS Sort3, ID AS Sort4 FROM SearchOld AS VL_WasteTypes WHERE VL_WasteTypes.ID IN (SELECT ID FROM (SELECT ID, MachineModel, MachineModels, Name, Unit, Description FROM SearchOld EXCEPT SELECT ID, MachineModel, MachineModels, Name, Unit, Description FROM SearchNew) AS E)) AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS O) AS D GROUP BY Gram HAVING SUM(N) <> 0 ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = VL_WasteTypes_SearchGrams.Rows + EXCLUDED.Rows; RETURN NULL; END$$
--
CREATE TRIGGER VL_WasteTypes_Search_Update AFTER UPDATE ON VL_WasteTypes REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_WasteTypes_SearchKeep_Update()
--
DROP TRIGGER IF EXISTS VL_WasteTypes_Search_Delete ON VL_WasteTypes
--
DROP FUNCTION IF EXISTS VL_WasteTypes_SearchKeep_Delete()
--
CREATE FUNCTION VL_WasteTypes_SearchKeep_Delete() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_WasteTypes_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); IF current_setting('vellart.hold_search_deletes', true) = '1' THEN INSERT INTO VL_WasteTypes_SearchGone (RowKey) SELECT ID FROM SearchOld ORDER BY 1 ON CONFLICT DO NOTHING; ELSE WITH Gone AS (DELETE FROM VL_WasteTypes_SearchText WHERE RowKey IN (SELECT L.ID FROM SearchOld AS L) RETURNING RowKey, SearchText) UPDATE VL_WasteTypes_SearchGrams SET Rows = VL_WasteTypes_SearchGrams.Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM Gone AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram) AS C WHERE VL_WasteTypes_SearchGrams.Gram = C.Gram; END IF; RETURN NULL; END$$
--
CREATE TRIGGER VL_WasteTypes_Search_Delete AFTER DELETE ON VL_WasteTypes REFERENCING OLD TABLE AS SearchOld FOR EACH STATEMENT EXECUTE FUNCTION VL_WasteTypes_SearchKeep_Delete()
--
INSERT INTO VL_WasteTypes_SearchText SELECT ID AS RowKey, CONCAT_WS(' ', LOWER(ID), LOWER(MachineModel), LOWER(MachineModels), LOWER(Name), LOWER(Unit), LOWER(Description)) AS SearchText, LOWER(MachineModel) AS Sort1, LOWER(Name) AS Sort2, Name AS Sort3, ID AS Sort4 FROM VL_WasteTypes
--
INSERT INTO VL_WasteTypes_SearchGrams (Gram, Rows) SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM VL_WasteTypes_SearchText AS R, unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram) WHERE P.Gram IS NOT NULL) AS G GROUP BY Gram
--
CREATE INDEX VL_WasteTypes_SearchText_Trigrams ON VL_WasteTypes_SearchText USING gin (SearchText gin_trgm_ops)
--
ANALYZE VL_WasteTypes_SearchText
--
SELECT COUNT(*) FROM VL_WasteTypes
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SET LOCAL client_min_messages = warning
--
CREATE INDEX IF NOT EXISTS VL_CustomerOrders_Search_ID ON VL_CustomerOrders USING gin (LOWER(ID) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_CustomerOrders_Search_Name ON VL_CustomerOrders USING gin (LOWER(Name) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_CustomerOrders_Search_Status ON VL_CustomerOrders USING gin (LOWER(Status) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_CustomerOrders_Search_Notes ON VL_CustomerOrders USING gin (LOWER(Notes) gin_trgm_ops)
--
DROP TABLE IF EXISTS VL_CustomerOrders_SearchOrder
--
CREATE TABLE VL_CustomerOrders_SearchOrder (Version BIGINT NOT NULL, ChangedIn BIGINT)
--
INSERT INTO VL_CustomerOrders_SearchOrder (Version) VALUES (CAST(random() * 9007199254740991 AS BIGINT))
--
DROP TRIGGER IF EXISTS VL_CustomerOrders_Search_Insert ON VL_CustomerOrders
--
DROP FUNCTION IF EXISTS VL_CustomerOrders_SearchKeep_Insert()
--
CREATE FUNCTION VL_CustomerOrders_SearchKeep_Insert() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_CustomerOrders_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); RETURN NULL; END$$
--
CREATE TRIGGER VL_CustomerOrders_Search_Insert AFTER INSERT ON VL_CustomerOrders FOR EACH STATEMENT EXECUTE FUNCTION VL_CustomerOrders_SearchKeep_Insert()
--
DROP TRIGGER IF EXISTS VL_CustomerOrders_Search_Update ON VL_CustomerOrders
--
DROP FUNCTION IF EXISTS VL_CustomerOrders_SearchKeep_Update()
--
CREATE FUNCTION VL_CustomerOrders_SearchKeep_Update() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF NOT EXISTS (SELECT ID, Name, Status, Notes FROM SearchOld EXCEPT ALL SELECT ID, Name, Status, Notes FROM SearchNew) AND NOT EXISTS (SELECT ID, Name, Status, Notes FROM SearchNew EXCEPT ALL SELECT ID, Name, Status, Notes FROM SearchOld) THEN RETURN NULL; END IF; UPDATE VL_CustomerOrders_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); RETURN NULL; END$$
--
CREATE TRIGGER VL_CustomerOrders_Search_Update AFTER UPDATE ON VL_CustomerOrders REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_CustomerOrders_SearchKeep_Update()
--
DROP TRIGGER IF EXISTS VL_CustomerOrders_Search_Delete ON VL_CustomerOrders
--
DROP FUNCTION IF EXISTS VL_CustomerOrders_SearchKeep_Delete()
--
CREATE FUNCTION VL_CustomerOrders_SearchKeep_Delete() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_CustomerOrders_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); RETURN NULL; END$$
--
CREATE TRIGGER VL_CustomerOrders_Search_Delete AFTER DELETE ON VL_CustomerOrders FOR EACH STATEMENT EXECUTE FUNCTION VL_CustomerOrders_SearchKeep_Delete()
--
SELECT COUNT(*) FROM VL_CustomerOrders
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SET LOCAL client_min_messages = warning
--
CREATE INDEX IF NOT EXISTS VL_PurchaseOrders_Search_ID ON VL_PurchaseOrders USING gin (LOWER(ID) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_PurchaseOrders_Search_Name ON VL_PurchaseOrders USING gin (LOWER(Name) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_PurchaseOrders_Search_Status ON VL_PurchaseOrders USING gin (LOWER(Status) gin_trgm_ops)
--
CREATE INDEX IF NOT EXISTS VL_PurchaseOrders_Search_Notes ON VL_PurchaseOrders USING gin (LOWER(Notes) gin_trgm_ops)
--
DROP TABLE IF EXISTS VL_PurchaseOrders_SearchOrder
--
CREATE TABLE VL_PurchaseOrders_SearchOrder (Version BIGINT NOT NULL, ChangedIn BIGINT)
--
INSERT INTO VL_PurchaseOrders_SearchOrder (Version) VALUES (CAST(random() * 9007199254740991 AS BIGINT))
--
DROP TRIGGER IF EXISTS VL_PurchaseOrders_Search_Insert ON VL_PurchaseOrders
--
DROP FUNCTION IF EXISTS VL_PurchaseOrders_SearchKeep_Insert()
--
CREATE FUNCTION VL_PurchaseOrders_SearchKeep_Insert() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_PurchaseOrders_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); RETURN NULL; END$$
--
CREATE TRIGGER VL_PurchaseOrders_Search_Insert AFTER INSERT ON VL_PurchaseOrders FOR EACH STATEMENT EXECUTE FUNCTION VL_PurchaseOrders_SearchKeep_Insert()
--
DROP TRIGGER IF EXISTS VL_PurchaseOrders_Search_Update ON VL_PurchaseOrders
--
DROP FUNCTION IF EXISTS VL_PurchaseOrders_SearchKeep_Update()
--
CREATE FUNCTION VL_PurchaseOrders_SearchKeep_Update() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN IF NOT EXISTS (SELECT ID, Name, Status, Notes FROM SearchOld EXCEPT ALL SELECT ID, Name, Status, Notes FROM SearchNew) AND NOT EXISTS (SELECT ID, Name, Status, Notes FROM SearchNew EXCEPT ALL SELECT ID, Name, Status, Notes FROM SearchOld) THEN RETURN NULL; END IF; UPDATE VL_PurchaseOrders_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); RETURN NULL; END$$
--
CREATE TRIGGER VL_PurchaseOrders_Search_Update AFTER UPDATE ON VL_PurchaseOrders REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew FOR EACH STATEMENT EXECUTE FUNCTION VL_PurchaseOrders_SearchKeep_Update()
--
DROP TRIGGER IF EXISTS VL_PurchaseOrders_Search_Delete ON VL_PurchaseOrders
--
DROP FUNCTION IF EXISTS VL_PurchaseOrders_SearchKeep_Delete()
--
CREATE FUNCTION VL_PurchaseOrders_SearchKeep_Delete() RETURNS trigger LANGUAGE plpgsql SET jit = off AS $$BEGIN UPDATE VL_PurchaseOrders_SearchOrder SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current(); RETURN NULL; END$$
--
CREATE TRIGGER VL_PurchaseOrders_Search_Delete AFTER DELETE ON VL_PurchaseOrders FOR EACH STATEMENT EXECUTE FUNCTION VL_PurchaseOrders_SearchKeep_Delete()
--
SELECT COUNT(*) FROM VL_PurchaseOrders
--
SELECT COUNT(*) FROM pg_trigger WHERE tgname IN (SELECT json_array_elements_text(CAST(? AS json)))
--
SET LOCAL client_min_messages = warning
--
CREATE TABLE IF NOT EXISTS VL_TableVersions (TableName TEXT PRIMARY KEY, Version BIGINT NOT NULL, ChangedIn BIGINT)
--
CREATE OR REPLACE FUNCTION VL_TableVersions_Change() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN UPDATE VL_TableVersions SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE TableName = TG_ARGV[0] AND ChangedIn IS DISTINCT FROM txid_current(); RETURN NULL; END$$
--
INSERT INTO VL_TableVersions (TableName, Version) VALUES ('VL_Parts', CAST(random() * 9007199254740991 AS BIGINT)) ON CONFLICT (TableName) DO NOTHING
--
DROP TRIGGER IF EXISTS VL_TableVersions_Change ON VL_Parts
--
CREATE TRIGGER VL_TableVersions_Change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON VL_Parts FOR EACH STATEMENT EXECUTE FUNCTION VL_TableVersions_Change('VL_Parts')
--
INSERT INTO VL_TableVersions (TableName, Version) VALUES ('VL_PartInventory', CAST(random() * 9007199254740991 AS BIGINT)) ON CONFLICT (TableName) DO NOTHING
--
DROP TRIGGER IF EXISTS VL_TableVersions_Change ON VL_PartInventory
--
CREATE TRIGGER VL_TableVersions_Change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON VL_PartInventory FOR EACH STATEMENT EXECUTE FUNCTION VL_TableVersions_Change('VL_PartInventory')
--
INSERT INTO VL_TableVersions (TableName, Version) VALUES ('VL_Products', CAST(random() * 9007199254740991 AS BIGINT)) ON CONFLICT (TableName) DO NOTHING
--
DROP TRIGGER IF EXISTS VL_TableVersions_Change ON VL_Products
--
CREATE TRIGGER VL_TableVersions_Change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON VL_Products FOR EACH STATEMENT EXECUTE FUNCTION VL_TableVersions_Change('VL_Products')
--
INSERT INTO VL_TableVersions (TableName, Version) VALUES ('VL_ProductVariants', CAST(random() * 9007199254740991 AS BIGINT)) ON CONFLICT (TableName) DO NOTHING
--
DROP TRIGGER IF EXISTS VL_TableVersions_Change ON VL_ProductVariants
--
CREATE TRIGGER VL_TableVersions_Change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON VL_ProductVariants FOR EACH STATEMENT EXECUTE FUNCTION VL_TableVersions_Change('VL_ProductVariants')
--
INSERT INTO VL_TableVersions (TableName, Version) VALUES ('VL_ProductInventory', CAST(random() * 9007199254740991 AS BIGINT)) ON CONFLICT (TableName) DO NOTHING
--
DROP TRIGGER IF EXISTS VL_TableVersions_Change ON VL_ProductInventory
--
CREATE TRIGGER VL_TableVersions_Change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON VL_ProductInventory FOR EACH STATEMENT EXECUTE FUNCTION VL_TableVersions_Change('VL_ProductInventory')
--
INSERT INTO VL_TableVersions (TableName, Version) VALUES ('VL_ProductParts', CAST(random() * 9007199254740991 AS BIGINT)) ON CONFLICT (TableName) DO NOTHING
--
DROP TRIGGER IF EXISTS VL_TableVersions_Change ON VL_ProductParts
--
CREATE TRIGGER VL_TableVersions_Change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON VL_ProductParts FOR EACH STATEMENT EXECUTE FUNCTION VL_TableVersions_Change('VL_ProductParts')
--
INSERT INTO VL_TableVersions (TableName, Version) VALUES ('VL_ProductComponents', CAST(random() * 9007199254740991 AS BIGINT)) ON CONFLICT (TableName) DO NOTHING
--
DROP TRIGGER IF EXISTS VL_TableVersions_Change ON VL_ProductComponents
--
CREATE TRIGGER VL_TableVersions_Change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON VL_ProductComponents FOR EACH STATEMENT EXECUTE FUNCTION VL_TableVersions_Change('VL_ProductComponents')
--
INSERT INTO VL_TableVersions (TableName, Version) VALUES ('VL_Assemblies', CAST(random() * 9007199254740991 AS BIGINT)) ON CONFLICT (TableName) DO NOTHING
--
DROP TRIGGER IF EXISTS VL_TableVersions_Change ON VL_Assemblies
--
CREATE TRIGGER VL_TableVersions_Change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON VL_Assemblies FOR EACH STATEMENT EXECUTE FUNCTION VL_TableVersions_Change('VL_Assemblies')
--
INSERT INTO VL_TableVersions (TableName, Version) VALUES ('VL_AssemblyTemplates', CAST(random() * 9007199254740991 AS BIGINT)) ON CONFLICT (TableName) DO NOTHING
--
DROP TRIGGER IF EXISTS VL_TableVersions_Change ON VL_AssemblyTemplates
--
CREATE TRIGGER VL_TableVersions_Change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON VL_AssemblyTemplates FOR EACH STATEMENT EXECUTE FUNCTION VL_TableVersions_Change('VL_AssemblyTemplates')
--
INSERT INTO VL_TableVersions (TableName, Version) VALUES ('VL_AssemblyTemplateOutputs', CAST(random() * 9007199254740991 AS BIGINT)) ON CONFLICT (TableName) DO NOTHING
--
DROP TRIGGER IF EXISTS VL_TableVersions_Change ON VL_AssemblyTemplateOutputs
--
CREATE TRIGGER VL_TableVersions_Change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON VL_AssemblyTemplateOutputs FOR EACH STATEMENT EXECUTE FUNCTION VL_TableVersions_Change('VL_AssemblyTemplateOutputs')
--
INSERT INTO VL_TableVersions (TableName, Version) VALUES ('VL_PurchaseOrders', CAST(random() * 9007199254740991 AS BIGINT)) ON CONFLICT (TableName) DO NOTHING
--
DROP TRIGGER IF EXISTS VL_TableVersions_Change ON VL_PurchaseOrders
--
CREATE TRIGGER VL_TableVersions_Change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON VL_PurchaseOrders FOR EACH STATEMENT EXECUTE FUNCTION VL_TableVersions_Change('VL_PurchaseOrders')
--
INSERT INTO VL_TableVersions (TableName, Version) VALUES ('VL_PurchaseOrderLines', CAST(random() * 9007199254740991 AS BIGINT)) ON CONFLICT (TableName) DO NOTHING
--
DROP TRIGGER IF EXISTS VL_TableVersions_Change ON VL_PurchaseOrderLines
--
CREATE TRIGGER VL_TableVersions_Change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON VL_PurchaseOrderLines FOR EACH STATEMENT EXECUTE FUNCTION VL_TableVersions_Change('VL_PurchaseOrderLines')
--
INSERT INTO VL_TableVersions (TableName, Version) VALUES ('VL_Suppliers', CAST(random() * 9007199254740991 AS BIGINT)) ON CONFLICT (TableName) DO NOTHING
--
DROP TRIGGER IF EXISTS VL_TableVersions_Change ON VL_Suppliers
--
CREATE TRIGGER VL_TableVersions_Change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON VL_Suppliers FOR EACH STATEMENT EXECUTE FUNCTION VL_TableVersions_Change('VL_Suppliers')
--
INSERT INTO VL_TableVersions (TableName, Version) VALUES ('VL_PartSuppliers', CAST(random() * 9007199254740991 AS BIGINT)) ON CONFLICT (TableName) DO NOTHING
--
DROP TRIGGER IF EXISTS VL_TableVersions_Change ON VL_PartSuppliers
--
CREATE TRIGGER VL_TableVersions_Change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON VL_PartSuppliers FOR EACH STATEMENT EXECUTE FUNCTION VL_TableVersions_Change('VL_PartSuppliers')
--
CREATE TABLE IF NOT EXISTS VL_TableChangeLog (Step BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, TableName TEXT NOT NULL, FromVersion BIGINT, ToVersion BIGINT, RowKey TEXT, OldRow TEXT)
--
INSERT INTO VL_TableVersions (TableName, Version) VALUES ('VL_Parts_Names', CAST(random() * 9007199254740991 AS BIGINT)) ON CONFLICT (TableName) DO NOTHING
--
CREATE OR REPLACE FUNCTION VL_TableVersions_VL_Parts_Names_Row() RETURNS trigger LANGUAGE plpgsql AS $$DECLARE WasVersion BIGINT; Repeated BOOLEAN; NewVersion BIGINT; NewStep BIGINT; BEGIN SELECT Version, ChangedIn IS NOT DISTINCT FROM txid_current() INTO WasVersion, Repeated FROM VL_TableVersions WHERE TableName = 'VL_Parts_Names' FOR UPDATE; IF Repeated THEN UPDATE VL_TableChangeLog SET RowKey = NULL WHERE TableName = 'VL_Parts_Names' AND ToVersion = (SELECT Version FROM VL_TableVersions WHERE TableName = 'VL_Parts_Names'); RETURN NULL; END IF; NewVersion := CAST(random() * 9007199254740991 AS BIGINT); UPDATE VL_TableVersions SET Version = NewVersion, ChangedIn = txid_current() WHERE TableName = 'VL_Parts_Names'; INSERT INTO VL_TableChangeLog (TableName, FromVersion, ToVersion, RowKey, OldRow) VALUES ('VL_Parts_Names', WasVersion, NewVersion, NEW.PartID, CAST(json_build_array(OLD.PartID, OLD.Name, OLD.PartNumber, OLD.Unit, OLD.WholeUnits) AS TEXT)) RETURNING Step INTO NewStep; DELETE FROM VL_TableChangeLog WHERE TableName = 'VL_Parts_Names' AND Step <= NewStep - 192; RETURN NULL; END$$
--
CREATE OR REPLACE FUNCTION VL_TableVersions_VL_Parts_Names_Rows() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN UPDATE VL_TableVersions SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE TableName = 'VL_Parts_Names' AND ChangedIn IS DISTINCT FROM txid_current(); UPDATE VL_TableChangeLog SET RowKey = NULL WHERE TableName = 'VL_Parts_Names' AND ToVersion = (SELECT Version FROM VL_TableVersions WHERE TableName = 'VL_Parts_Names'); RETURN NULL; END$$
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_Parts_Names ON VL_Parts
--
CREATE TRIGGER VL_TableVersions_VL_Parts_Names AFTER INSERT OR DELETE OR TRUNCATE ON VL_Parts FOR EACH STATEMENT EXECUTE FUNCTION VL_TableVersions_VL_Parts_Names_Rows()
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_Parts_Names_Update ON VL_Parts
--
CREATE TRIGGER VL_TableVersions_VL_Parts_Names_Update AFTER UPDATE OF PartID, Name, PartNumber, Unit, WholeUnits ON VL_Parts FOR EACH ROW WHEN (old.PartID IS DISTINCT FROM new.PartID OR old.Name IS DISTINCT FROM new.Name OR old.PartNumber IS DISTINCT FROM new.PartNumber OR old.Unit IS DISTINCT FROM new.Unit OR old.WholeUnits IS DISTINCT FROM new.WholeUnits) EXECUTE FUNCTION VL_TableVersions_VL_Parts_Names_Row()
--
INSERT INTO VL_TableVersions (TableName, Version) VALUES ('VL_PartInventory_Stock', CAST(random() * 9007199254740991 AS BIGINT)) ON CONFLICT (TableName) DO NOTHING
--
CREATE OR REPLACE FUNCTION VL_TableVersions_VL_PartInventory_Stock_Row() RETURNS trigger LANGUAGE plpgsql AS $$DECLARE WasVersion BIGINT; Repeated BOOLEAN; NewVersion BIGINT; NewStep BIGINT; BEGIN SELECT Version, ChangedIn IS NOT DISTINCT FROM txid_current() INTO WasVersion, Repeated FROM VL_TableVersions WHERE TableName = 'VL_PartInventory_Stock' FOR UPDATE; IF Repeated THEN UPDATE VL_TableChangeLog SET RowKey = NULL WHERE TableName = 'VL_PartInventory_Stock' AND ToVersion = (SELECT Version FROM VL_TableVersions WHERE TableName = 'VL_PartInventory_Stock'); RETURN NULL; END IF; NewVersion := CAST(random() * 9007199254740991 AS BIGINT); UPDATE VL_TableVersions SET Version = NewVersion, ChangedIn = txid_current() WHERE TableName = 'VL_PartInventory_Stock'; INSERT INTO VL_TableChangeLog (TableName, FromVersion, ToVersion, RowKey, OldRow) VALUES ('VL_PartInventory_Stock', WasVersion, NewVersion, NEW.InventoryID, CAST(json_build_array(OLD.InventoryID, OLD.PartID, OLD.Quantity, OLD.Reserved) AS TEXT)) RETURNING Step INTO NewStep; DELETE FROM VL_TableChangeLog WHERE TableName = 'VL_PartInventory_Stock' AND Step <= NewStep - 192; RETURN NULL; END$$
--
CREATE OR REPLACE FUNCTION VL_TableVersions_VL_PartInventory_Stock_Rows() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN UPDATE VL_TableVersions SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE TableName = 'VL_PartInventory_Stock' AND ChangedIn IS DISTINCT FROM txid_current(); UPDATE VL_TableChangeLog SET RowKey = NULL WHERE TableName = 'VL_PartInventory_Stock' AND ToVersion = (SELECT Version FROM VL_TableVersions WHERE TableName = 'VL_PartInventory_Stock'); RETURN NULL; END$$
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_PartInventory_Stock ON VL_PartInventory
--
CREATE TRIGGER VL_TableVersions_VL_PartInventory_Stock AFTER INSERT OR DELETE OR TRUNCATE ON VL_PartInventory FOR EACH STATEMENT EXECUTE FUNCTION VL_TableVersions_VL_PartInventory_Stock_Rows()
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_PartInventory_Stock_Update ON VL_PartInventory
--
CREATE TRIGGER VL_TableVersions_VL_PartInventory_Stock_Update AFTER UPDATE OF InventoryID, PartID, Quantity, Reserved ON VL_PartInventory FOR EACH ROW WHEN (old.InventoryID IS DISTINCT FROM new.InventoryID OR old.PartID IS DISTINCT FROM new.PartID OR old.Quantity IS DISTINCT FROM new.Quantity OR old.Reserved IS DISTINCT FROM new.Reserved) EXECUTE FUNCTION VL_TableVersions_VL_PartInventory_Stock_Row()
--
INSERT INTO VL_TableVersions (TableName, Version) VALUES ('VL_PartInventory_Texts', CAST(random() * 9007199254740991 AS BIGINT)) ON CONFLICT (TableName) DO NOTHING
--
CREATE OR REPLACE FUNCTION VL_TableVersions_VL_PartInventory_Texts_Row() RETURNS trigger LANGUAGE plpgsql AS $$DECLARE WasVersion BIGINT; Repeated BOOLEAN; NewVersion BIGINT; NewStep BIGINT; BEGIN SELECT Version, ChangedIn IS NOT DISTINCT FROM txid_current() INTO WasVersion, Repeated FROM VL_TableVersions WHERE TableName = 'VL_PartInventory_Texts' FOR UPDATE; IF Repeated THEN UPDATE VL_TableChangeLog SET RowKey = NULL WHERE TableName = 'VL_PartInventory_Texts' AND ToVersion = (SELECT Version FROM VL_TableVersions WHERE TableName = 'VL_PartInventory_Texts'); RETURN NULL; END IF; NewVersion := CAST(random() * 9007199254740991 AS BIGINT); UPDATE VL_TableVersions SET Version = NewVersion, ChangedIn = txid_current() WHERE TableName = 'VL_PartInventory_Texts'; INSERT INTO VL_TableChangeLog (TableName, FromVersion, ToVersion, RowKey, OldRow) VALUES ('VL_PartInventory_Texts', WasVersion, NewVersion, NEW.InventoryID, CAST(json_build_array(OLD.InventoryID, OLD.PartID, OLD.Location1, OLD.Location2, OLD.Location3, OLD.Location4, OLD.Notes, OLD.DateAdded) AS TEXT)) RETURNING Step INTO NewStep; DELETE FROM VL_TableChangeLog WHERE TableName = 'VL_PartInventory_Texts' AND Step <= NewStep - 192; RETURN NULL; END$$
--
CREATE OR REPLACE FUNCTION VL_TableVersions_VL_PartInventory_Texts_Rows() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN UPDATE VL_TableVersions SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE TableName = 'VL_PartInventory_Texts' AND ChangedIn IS DISTINCT FROM txid_current(); UPDATE VL_TableChangeLog SET RowKey = NULL WHERE TableName = 'VL_PartInventory_Texts' AND ToVersion = (SELECT Version FROM VL_TableVersions WHERE TableName = 'VL_PartInventory_Texts'); RETURN NULL; END$$
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_PartInventory_Texts ON VL_PartInventory
--
CREATE TRIGGER VL_TableVersions_VL_PartInventory_Texts AFTER INSERT OR DELETE OR TRUNCATE ON VL_PartInventory FOR EACH STATEMENT EXECUTE FUNCTION VL_TableVersions_VL_PartInventory_Texts_Rows()
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_PartInventory_Texts_Update ON VL_PartInventory
--
CREATE TRIGGER VL_TableVersions_VL_PartInventory_Texts_Update AFTER UPDATE OF InventoryID, PartID, Location1, Location2, Location3, Location4, Notes, DateAdded ON VL_PartInventory FOR EACH ROW WHEN (old.InventoryID IS DISTINCT FROM new.InventoryID OR old.PartID IS DISTINCT FROM new.PartID OR old.Location1 IS DISTINCT FROM new.Location1 OR old.Location2 IS DISTINCT FROM new.Location2 OR old.Location3 IS DISTINCT FROM new.Location3 OR old.Location4 IS DISTINCT FROM new.Location4 OR old.Notes IS DISTINCT FROM new.Notes OR old.DateAdded IS DISTINCT FROM new.DateAdded) EXECUTE FUNCTION VL_TableVersions_VL_PartInventory_Texts_Row()
--
INSERT INTO VL_TableVersions (TableName, Version) VALUES ('VL_Parts_Texts', CAST(random() * 9007199254740991 AS BIGINT)) ON CONFLICT (TableName) DO NOTHING
--
CREATE OR REPLACE FUNCTION VL_TableVersions_VL_Parts_Texts_Row() RETURNS trigger LANGUAGE plpgsql AS $$DECLARE WasVersion BIGINT; Repeated BOOLEAN; NewVersion BIGINT; NewStep BIGINT; BEGIN SELECT Version, ChangedIn IS NOT DISTINCT FROM txid_current() INTO WasVersion, Repeated FROM VL_TableVersions WHERE TableName = 'VL_Parts_Texts' FOR UPDATE; IF Repeated THEN UPDATE VL_TableChangeLog SET RowKey = NULL WHERE TableName = 'VL_Parts_Texts' AND ToVersion = (SELECT Version FROM VL_TableVersions WHERE TableName = 'VL_Parts_Texts'); RETURN NULL; END IF; NewVersion := CAST(random() * 9007199254740991 AS BIGINT); UPDATE VL_TableVersions SET Version = NewVersion, ChangedIn = txid_current() WHERE TableName = 'VL_Parts_Texts'; INSERT INTO VL_TableChangeLog (TableName, FromVersion, ToVersion, RowKey, OldRow) VALUES ('VL_Parts_Texts', WasVersion, NewVersion, NEW.PartID, CAST(json_build_array(OLD.PartID, OLD.Name, OLD.Description, OLD.PartNumber) AS TEXT)) RETURNING Step INTO NewStep; DELETE FROM VL_TableChangeLog WHERE TableName = 'VL_Parts_Texts' AND Step <= NewStep - 192; RETURN NULL; END$$
--
CREATE OR REPLACE FUNCTION VL_TableVersions_VL_Parts_Texts_Rows() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN UPDATE VL_TableVersions SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE TableName = 'VL_Parts_Texts' AND ChangedIn IS DISTINCT FROM txid_current(); UPDATE VL_TableChangeLog SET RowKey = NULL WHERE TableName = 'VL_Parts_Texts' AND ToVersion = (SELECT Version FROM VL_TableVersions WHERE TableName = 'VL_Parts_Texts'); RETURN NULL; END$$
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_Parts_Texts ON VL_Parts
--
CREATE TRIGGER VL_TableVersions_VL_Parts_Texts AFTER INSERT OR DELETE OR TRUNCATE ON VL_Parts FOR EACH STATEMENT EXECUTE FUNCTION VL_TableVersions_VL_Parts_Texts_Rows()
--
DROP TRIGGER IF EXISTS VL_TableVersions_VL_Parts_Texts_Update ON VL_Parts
--
CREATE TRIGGER VL_TableVersions_VL_Parts_Texts_Update AFTER UPDATE OF PartID, Name, Description, PartNumber ON VL_Parts FOR EACH ROW WHEN (old.PartID IS DISTINCT FROM new.PartID OR old.Name IS DISTINCT FROM new.Name OR old.Description IS DISTINCT FROM new.Description OR old.PartNumber IS DISTINCT FROM new.PartNumber) EXECUTE FUNCTION VL_TableVersions_VL_Parts_Texts_Row()
--
DROP TABLE IF EXISTS VL_TableChanges
--
