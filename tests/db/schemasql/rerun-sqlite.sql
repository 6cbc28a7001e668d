SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT [URL] FROM [VL_Manufacturers] WHERE 1 = 0
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT [CategoryID] FROM [VL_Parts] WHERE 1 = 0
--
SELECT [Unit] FROM [VL_Parts] WHERE 1 = 0
--
SELECT [WholeUnits] FROM [VL_Parts] WHERE 1 = 0
--
SELECT [ManufacturerID] FROM [VL_Parts] WHERE 1 = 0
--
SELECT [AverageCost] FROM [VL_Parts] WHERE 1 = 0
--
SELECT [SplitLots] FROM [VL_Parts] WHERE 1 = 0
--
SELECT [ReorderLevel] FROM [VL_Parts] WHERE 1 = 0
--
SELECT [SupplierID] FROM [VL_Parts] WHERE 1 = 0
--
SELECT [PackQuantity] FROM [VL_Parts] WHERE 1 = 0
--
SELECT [PackPrice] FROM [VL_Parts] WHERE 1 = 0
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT [StockLevel] FROM [VL_Products] WHERE 1 = 0
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT [VariantID] FROM [VL_ProductComponents] WHERE 1 = 0
--
SELECT [Variant] FROM [VL_ProductComponents] WHERE 1 = 0
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT P.PartID, P.SupplierID FROM VL_Parts P WHERE P.SupplierID IS NOT NULL AND P.SupplierID <> '' AND NOT EXISTS (SELECT 1 FROM VL_PartSuppliers L WHERE L.PartID = P.PartID AND L.SupplierID = P.SupplierID)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT [JobTemplateID] FROM [VL_JobTemplateLines] WHERE 1 = 0
--
SELECT [JobID] FROM [VL_Assemblies] WHERE 1 = 0
--
SELECT [JobID] FROM [VL_Assemblies] WHERE 1 = 0
--
SELECT [BuiltProductLotID] FROM [VL_Assemblies] WHERE 1 = 0
--
SELECT [ProductID] FROM [VL_AssemblyTemplates] WHERE 1 = 0
--
SELECT [VariantID] FROM [VL_AssemblyTemplates] WHERE 1 = 0
--
SELECT [Variant] FROM [VL_AssemblyTemplates] WHERE 1 = 0
--
SELECT [SubstitutesFor] FROM [VL_AssemblyParts] WHERE 1 = 0
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT ID, PartID FROM VL_AssemblyTemplates WHERE ID NOT IN (SELECT TemplateID FROM VL_AssemblyTemplateOutputs)
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT [HourlyRate] FROM [VL_Machines] WHERE 1 = 0
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT [GroupID] FROM [VL_MachineAttributes] WHERE 1 = 0
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT [MachineModels] FROM [VL_WasteTypes] WHERE 1 = 0
--
SELECT [PartID] FROM [VL_JobWaste] WHERE 1 = 0
--
SELECT [Cost] FROM [VL_JobWaste] WHERE 1 = 0
--
SELECT [Taken] FROM [VL_JobWaste] WHERE 1 = 0
--
SELECT [SetupHours] FROM [VL_JobMachines] WHERE 1 = 0
--
SELECT [RunHours] FROM [VL_JobMachines] WHERE 1 = 0
--
SELECT [TeardownHours] FROM [VL_JobMachines] WHERE 1 = 0
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT [VariantID] FROM [VL_ProductInventory] WHERE 1 = 0
--
SELECT [StockLevel] FROM [VL_ProductVariants] WHERE 1 = 0
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT [Shipped] FROM [VL_CustomerOrderLines] WHERE 1 = 0
--
SELECT [VariantID] FROM [VL_CustomerOrderLines] WHERE 1 = 0
--
SELECT [Variant] FROM [VL_CustomerOrderLines] WHERE 1 = 0
--
SELECT [Variant] FROM [VL_CustomerShipmentLines] WHERE 1 = 0
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT [ProductID] FROM [VL_PurchaseOrderLines] WHERE 1 = 0
--
SELECT [VariantID] FROM [VL_PurchaseOrderLines] WHERE 1 = 0
--
SELECT [Variant] FROM [VL_PurchaseOrderLines] WHERE 1 = 0
--
INSERT INTO VL_Suppliers (ID, Name, Description, Phone, Email, URL, DateAdded) SELECT M.ID, M.Name, M.Description, '', '', COALESCE(M.URL, ''), M.DateAdded FROM VL_Manufacturers M WHERE M.ID IN (SELECT SupplierID FROM VL_PurchaseOrders) AND M.ID NOT IN (SELECT ID FROM VL_Suppliers)
--
SELECT [FacilityName] FROM [VL_Addresses] WHERE 1 = 0
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT [Role] FROM [VL_Contacts] WHERE 1 = 0
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT [Location1] FROM [VL_PartInventory] WHERE 1 = 0
--
SELECT [Location1] FROM [VL_PartInventory] WHERE 1 = 0
--
SELECT [Location2] FROM [VL_PartInventory] WHERE 1 = 0
--
SELECT [Location3] FROM [VL_PartInventory] WHERE 1 = 0
--
SELECT [Location4] FROM [VL_PartInventory] WHERE 1 = 0
--
SELECT [Reserved] FROM [VL_PartInventory] WHERE 1 = 0
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
--
SELECT MAX([Version]) FROM [VL_Vellart_Schema_Version] WHERE [TableName] = ?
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
SELECT EXISTS (SELECT 1 FROM VL_SearchPiecesGone)
--
SELECT EXISTS (SELECT 1 FROM VL_Parts_SearchGone)
--
SELECT EXISTS (SELECT 1 FROM VL_Products_SearchGone)
--
SELECT EXISTS (SELECT 1 FROM VL_Categories_SearchGone)
--
SELECT EXISTS (SELECT 1 FROM VL_Manufacturers_SearchGone)
--
SELECT EXISTS (SELECT 1 FROM VL_ManufacturerPartNumbers_SearchGone)
--
SELECT EXISTS (SELECT 1 FROM VL_PartAttributeGroups_SearchGone)
--
SELECT EXISTS (SELECT 1 FROM VL_ProductAttributeGroups_SearchGone)
--
SELECT EXISTS (SELECT 1 FROM VL_MachineAttributeGroups_SearchGone)
--
SELECT EXISTS (SELECT 1 FROM VL_Customers_SearchGone)
--
SELECT EXISTS (SELECT 1 FROM VL_Suppliers_SearchGone)
--
SELECT EXISTS (SELECT 1 FROM VL_PartInventory_SearchGone)
--
SELECT EXISTS (SELECT 1 FROM VL_AssemblyTemplates_SearchGone)
--
SELECT EXISTS (SELECT 1 FROM VL_Assemblies_SearchGone)
--
SELECT EXISTS (SELECT 1 FROM VL_Jobs_SearchGone)
--
SELECT EXISTS (SELECT 1 FROM VL_JobTemplates_SearchGone)
--
SELECT EXISTS (SELECT 1 FROM VL_Machines_SearchGone)
--
SELECT EXISTS (SELECT 1 FROM VL_MachineGroups_SearchGone)
--
SELECT EXISTS (SELECT 1 FROM VL_WasteTypes_SearchGone)
--
SELECT EXISTS (SELECT 1 FROM VL_CustomerOrders_SearchGone)
--
SELECT EXISTS (SELECT 1 FROM VL_PurchaseOrders_SearchGone)
--
SELECT CASE WHEN COUNT(*) = 2 THEN 1 ELSE 0 END FROM sqlite_master WHERE type = 'table' AND name IN (?, ?)
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
SELECT (SELECT COUNT(*) FROM pragma_table_info('VL_Parts_SearchOrder') WHERE name = 'Version') = 1 AND (0 OR (SELECT COUNT(*) FROM VL_Parts_SearchOrder WHERE InOrder = 0) = 0) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ? AND instr(sql, ?) = 0) = 0 AND ((SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?) = 0 OR (SELECT COUNT(*) FROM sqlite_master WHERE name = ?) = 1) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (SELECT value FROM json_each(?))) = ? AND (? = 0 OR ((SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'First') = 1 AND (SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?)) = 2))
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
SELECT (SELECT COUNT(*) FROM pragma_table_info('VL_Products_SearchOrder') WHERE name = 'Version') = 1 AND (0 OR (SELECT COUNT(*) FROM VL_Products_SearchOrder WHERE InOrder = 0) = 0) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ? AND instr(sql, ?) = 0) = 0 AND ((SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?) = 0 OR (SELECT COUNT(*) FROM sqlite_master WHERE name = ?) = 1) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (SELECT value FROM json_each(?))) = ? AND (? = 0 OR ((SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'First') = 1 AND (SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?)) = 2))
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
SELECT (SELECT COUNT(*) FROM pragma_table_info('VL_Categories_SearchOrder') WHERE name = 'Version') = 1 AND (0 OR (SELECT COUNT(*) FROM VL_Categories_SearchOrder WHERE InOrder = 0) = 0) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ? AND instr(sql, ?) = 0) = 0 AND ((SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?) = 0 OR (SELECT COUNT(*) FROM sqlite_master WHERE name = ?) = 1) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (SELECT value FROM json_each(?))) = ? AND (? = 0 OR ((SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'First') = 1 AND (SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?)) = 2))
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
SELECT (SELECT COUNT(*) FROM pragma_table_info('VL_Manufacturers_SearchOrder') WHERE name = 'Version') = 1 AND (0 OR (SELECT COUNT(*) FROM VL_Manufacturers_SearchOrder WHERE InOrder = 0) = 0) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ? AND instr(sql, ?) = 0) = 0 AND ((SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?) = 0 OR (SELECT COUNT(*) FROM sqlite_master WHERE name = ?) = 1) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (SELECT value FROM json_each(?))) = ? AND (? = 0 OR ((SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'First') = 1 AND (SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?)) = 2))
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
SELECT (SELECT COUNT(*) FROM pragma_table_info('VL_ManufacturerPartNumbers_SearchOrder') WHERE name = 'Version') = 1 AND (0 OR (SELECT COUNT(*) FROM VL_ManufacturerPartNumbers_SearchOrder WHERE InOrder = 0) = 0) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ? AND instr(sql, ?) = 0) = 0 AND ((SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?) = 0 OR (SELECT COUNT(*) FROM sqlite_master WHERE name = ?) = 1) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (SELECT value FROM json_each(?))) = ? AND (? = 0 OR ((SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'First') = 1 AND (SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?)) = 2))
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
SELECT (SELECT COUNT(*) FROM pragma_table_info('VL_PartAttributeGroups_SearchOrder') WHERE name = 'Version') = 1 AND (0 OR (SELECT COUNT(*) FROM VL_PartAttributeGroups_SearchOrder WHERE InOrder = 0) = 0) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ? AND instr(sql, ?) = 0) = 0 AND ((SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?) = 0 OR (SELECT COUNT(*) FROM sqlite_master WHERE name = ?) = 1) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (SELECT value FROM json_each(?))) = ? AND (? = 0 OR ((SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'First') = 1 AND (SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?)) = 2))
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
SELECT (SELECT COUNT(*) FROM pragma_table_info('VL_ProductAttributeGroups_SearchOrder') WHERE name = 'Version') = 1 AND (0 OR (SELECT COUNT(*) FROM VL_ProductAttributeGroups_SearchOrder WHERE InOrder = 0) = 0) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ? AND instr(sql, ?) = 0) = 0 AND ((SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?) = 0 OR (SELECT COUNT(*) FROM sqlite_master WHERE name = ?) = 1) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (SELECT value FROM json_each(?))) = ? AND (? = 0 OR ((SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'First') = 1 AND (SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?)) = 2))
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
SELECT (SELECT COUNT(*) FROM pragma_table_info('VL_MachineAttributeGroups_SearchOrder') WHERE name = 'Version') = 1 AND (0 OR (SELECT COUNT(*) FROM VL_MachineAttributeGroups_SearchOrder WHERE InOrder = 0) = 0) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ? AND instr(sql, ?) = 0) = 0 AND ((SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?) = 0 OR (SELECT COUNT(*) FROM sqlite_master WHERE name = ?) = 1) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (SELECT value FROM json_each(?))) = ? AND (? = 0 OR ((SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'First') = 1 AND (SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?)) = 2))
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
SELECT (SELECT COUNT(*) FROM pragma_table_info('VL_Customers_SearchOrder') WHERE name = 'Version') = 1 AND (0 OR (SELECT COUNT(*) FROM VL_Customers_SearchOrder WHERE InOrder = 0) = 0) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ? AND instr(sql, ?) = 0) = 0 AND ((SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?) = 0 OR (SELECT COUNT(*) FROM sqlite_master WHERE name = ?) = 1) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (SELECT value FROM json_each(?))) = ? AND (? = 0 OR ((SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'First') = 1 AND (SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?)) = 2))
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
SELECT (SELECT COUNT(*) FROM pragma_table_info('VL_Suppliers_SearchOrder') WHERE name = 'Version') = 1 AND (0 OR (SELECT COUNT(*) FROM VL_Suppliers_SearchOrder WHERE InOrder = 0) = 0) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ? AND instr(sql, ?) = 0) = 0 AND ((SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?) = 0 OR (SELECT COUNT(*) FROM sqlite_master WHERE name = ?) = 1) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (SELECT value FROM json_each(?))) = ? AND (? = 0 OR ((SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'First') = 1 AND (SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?)) = 2))
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
SELECT (SELECT COUNT(*) FROM pragma_table_info('VL_PartInventory_SearchOrder') WHERE name = 'Version') = 1 AND (1 OR (SELECT COUNT(*) FROM VL_PartInventory_SearchOrder WHERE InOrder = 0) = 0) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ? AND instr(sql, ?) = 0) = 0 AND ((SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?) = 0 OR (SELECT COUNT(*) FROM sqlite_master WHERE name = ?) = 1) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (SELECT value FROM json_each(?))) = ? AND (? = 0 OR ((SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'First') = 1 AND (SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?)) = 2))
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT (SELECT COUNT(*) FROM VL_PartInventory), (SELECT COUNT(*) FROM VL_PartInventory_SearchBlocks)
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
SELECT (SELECT COUNT(*) FROM pragma_table_info('VL_AssemblyTemplates_SearchOrder') WHERE name = 'Version') = 1 AND (1 OR (SELECT COUNT(*) FROM VL_AssemblyTemplates_SearchOrder WHERE InOrder = 0) = 0) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ? AND instr(sql, ?) = 0) = 0 AND ((SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?) = 0 OR (SELECT COUNT(*) FROM sqlite_master WHERE name = ?) = 1) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (SELECT value FROM json_each(?))) = ? AND (? = 0 OR ((SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'First') = 1 AND (SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?)) = 2))
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT (SELECT COUNT(*) FROM VL_AssemblyTemplates), (SELECT COUNT(*) FROM VL_AssemblyTemplates_SearchBlocks)
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
SELECT (SELECT COUNT(*) FROM pragma_table_info('VL_Assemblies_SearchOrder') WHERE name = 'Version') = 1 AND (1 OR (SELECT COUNT(*) FROM VL_Assemblies_SearchOrder WHERE InOrder = 0) = 0) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ? AND instr(sql, ?) = 0) = 0 AND ((SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?) = 0 OR (SELECT COUNT(*) FROM sqlite_master WHERE name = ?) = 1) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (SELECT value FROM json_each(?))) = ? AND (? = 0 OR ((SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'First') = 1 AND (SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?)) = 2))
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT (SELECT COUNT(*) FROM VL_Assemblies), (SELECT COUNT(*) FROM VL_Assemblies_SearchBlocks)
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
SELECT (SELECT COUNT(*) FROM pragma_table_info('VL_Jobs_SearchOrder') WHERE name = 'Version') = 1 AND (0 OR (SELECT COUNT(*) FROM VL_Jobs_SearchOrder WHERE InOrder = 0) = 0) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ? AND instr(sql, ?) = 0) = 0 AND ((SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?) = 0 OR (SELECT COUNT(*) FROM sqlite_master WHERE name = ?) = 1) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (SELECT value FROM json_each(?))) = ? AND (? = 0 OR ((SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'First') = 1 AND (SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?)) = 2))
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
SELECT (SELECT COUNT(*) FROM pragma_table_info('VL_JobTemplates_SearchOrder') WHERE name = 'Version') = 1 AND (0 OR (SELECT COUNT(*) FROM VL_JobTemplates_SearchOrder WHERE InOrder = 0) = 0) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ? AND instr(sql, ?) = 0) = 0 AND ((SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?) = 0 OR (SELECT COUNT(*) FROM sqlite_master WHERE name = ?) = 1) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (SELECT value FROM json_each(?))) = ? AND (? = 0 OR ((SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'First') = 1 AND (SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?)) = 2))
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
SELECT (SELECT COUNT(*) FROM pragma_table_info('VL_Machines_SearchOrder') WHERE name = 'Version') = 1 AND (0 OR (SELECT COUNT(*) FROM VL_Machines_SearchOrder WHERE InOrder = 0) = 0) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ? AND instr(sql, ?) = 0) = 0 AND ((SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?) = 0 OR (SELECT COUNT(*) FROM sqlite_master WHERE name = ?) = 1) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (SELECT value FROM json_each(?))) = ? AND (? = 0 OR ((SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'First') = 1 AND (SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?)) = 2))
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
SELECT (SELECT COUNT(*) FROM pragma_table_info('VL_MachineGroups_SearchOrder') WHERE name = 'Version') = 1 AND (0 OR (SELECT COUNT(*) FROM VL_MachineGroups_SearchOrder WHERE InOrder = 0) = 0) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ? AND instr(sql, ?) = 0) = 0 AND ((SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?) = 0 OR (SELECT COUNT(*) FROM sqlite_master WHERE name = ?) = 1) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (SELECT value FROM json_each(?))) = ? AND (? = 0 OR ((SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'First') = 1 AND (SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?)) = 2))
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
SELECT (SELECT COUNT(*) FROM pragma_table_info('VL_WasteTypes_SearchOrder') WHERE name = 'Version') = 1 AND (0 OR (SELECT COUNT(*) FROM VL_WasteTypes_SearchOrder WHERE InOrder = 0) = 0) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ? AND instr(sql, ?) = 0) = 0 AND ((SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?) = 0 OR (SELECT COUNT(*) FROM sqlite_master WHERE name = ?) = 1) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (SELECT value FROM json_each(?))) = ? AND (? = 0 OR ((SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'First') = 1 AND (SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?)) = 2))
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
SELECT (SELECT COUNT(*) FROM pragma_table_info('VL_CustomerOrders_SearchOrder') WHERE name = 'Version') = 1 AND (1 OR (SELECT COUNT(*) FROM VL_CustomerOrders_SearchOrder WHERE InOrder = 0) = 0) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ? AND instr(sql, ?) = 0) = 0 AND ((SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?) = 0 OR (SELECT COUNT(*) FROM sqlite_master WHERE name = ?) = 1) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (SELECT value FROM json_each(?))) = ? AND (? = 0 OR ((SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'First') = 1 AND (SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?)) = 2))
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT COUNT(*) FROM sqlite_master WHERE name = ?
--
SELECT (SELECT COUNT(*) FROM pragma_table_info('VL_PurchaseOrders_SearchOrder') WHERE name = 'Version') = 1 AND (1 OR (SELECT COUNT(*) FROM VL_PurchaseOrders_SearchOrder WHERE InOrder = 0) = 0) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ? AND instr(sql, ?) = 0) = 0 AND ((SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?) = 0 OR (SELECT COUNT(*) FROM sqlite_master WHERE name = ?) = 1) AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (SELECT value FROM json_each(?))) = ? AND (? = 0 OR ((SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'First') = 1 AND (SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?)) = 2))
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
--
SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?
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
