SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT URL FROM VL_Manufacturers WHERE 1 = 0
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT CategoryID FROM VL_Parts WHERE 1 = 0
--
SELECT Unit FROM VL_Parts WHERE 1 = 0
--
SELECT WholeUnits FROM VL_Parts WHERE 1 = 0
--
SELECT ManufacturerID FROM VL_Parts WHERE 1 = 0
--
SELECT AverageCost FROM VL_Parts WHERE 1 = 0
--
SELECT SplitLots FROM VL_Parts WHERE 1 = 0
--
SELECT ReorderLevel FROM VL_Parts WHERE 1 = 0
--
SELECT SupplierID FROM VL_Parts WHERE 1 = 0
--
SELECT PackQuantity FROM VL_Parts WHERE 1 = 0
--
SELECT PackPrice FROM VL_Parts WHERE 1 = 0
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT StockLevel FROM VL_Products WHERE 1 = 0
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT VariantID FROM VL_ProductComponents WHERE 1 = 0
--
SELECT Variant FROM VL_ProductComponents WHERE 1 = 0
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT P.PartID, P.SupplierID FROM VL_Parts P WHERE P.SupplierID IS NOT NULL AND P.SupplierID <> '' AND NOT EXISTS (SELECT 1 FROM VL_PartSuppliers L WHERE L.PartID = P.PartID AND L.SupplierID = P.SupplierID)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT JobTemplateID FROM VL_JobTemplateLines WHERE 1 = 0
--
SELECT JobID FROM VL_Assemblies WHERE 1 = 0
--
SELECT JobID FROM VL_Assemblies WHERE 1 = 0
--
SELECT BuiltProductLotID FROM VL_Assemblies WHERE 1 = 0
--
SELECT ProductID FROM VL_AssemblyTemplates WHERE 1 = 0
--
SELECT VariantID FROM VL_AssemblyTemplates WHERE 1 = 0
--
SELECT Variant FROM VL_AssemblyTemplates WHERE 1 = 0
--
SELECT SubstitutesFor FROM VL_AssemblyParts WHERE 1 = 0
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT ID, PartID FROM VL_AssemblyTemplates WHERE ID NOT IN (SELECT TemplateID FROM VL_AssemblyTemplateOutputs)
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT HourlyRate FROM VL_Machines WHERE 1 = 0
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT GroupID FROM VL_MachineAttributes WHERE 1 = 0
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MachineModels FROM VL_WasteTypes WHERE 1 = 0
--
SELECT PartID FROM VL_JobWaste WHERE 1 = 0
--
SELECT Cost FROM VL_JobWaste WHERE 1 = 0
--
SELECT Taken FROM VL_JobWaste WHERE 1 = 0
--
SELECT SetupHours FROM VL_JobMachines WHERE 1 = 0
--
SELECT RunHours FROM VL_JobMachines WHERE 1 = 0
--
SELECT TeardownHours FROM VL_JobMachines WHERE 1 = 0
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT VariantID FROM VL_ProductInventory WHERE 1 = 0
--
SELECT StockLevel FROM VL_ProductVariants WHERE 1 = 0
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT Shipped FROM VL_CustomerOrderLines WHERE 1 = 0
--
SELECT VariantID FROM VL_CustomerOrderLines WHERE 1 = 0
--
SELECT Variant FROM VL_CustomerOrderLines WHERE 1 = 0
--
SELECT Variant FROM VL_CustomerShipmentLines WHERE 1 = 0
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT ProductID FROM VL_PurchaseOrderLines WHERE 1 = 0
--
SELECT VariantID FROM VL_PurchaseOrderLines WHERE 1 = 0
--
SELECT Variant FROM VL_PurchaseOrderLines WHERE 1 = 0
--
INSERT INTO VL_Suppliers (ID, Name, Description, Phone, Email, URL, DateAdded) SELECT M.ID, M.Name, M.Description, '', '', COALESCE(M.URL, ''), M.DateAdded FROM VL_Manufacturers M WHERE M.ID IN (SELECT SupplierID FROM VL_PurchaseOrders) AND M.ID NOT IN (SELECT ID FROM VL_Suppliers)
--
SELECT FacilityName FROM VL_Addresses WHERE 1 = 0
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT Role FROM VL_Contacts WHERE 1 = 0
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT Location1 FROM VL_PartInventory WHERE 1 = 0
--
SELECT Location1 FROM VL_PartInventory WHERE 1 = 0
--
SELECT Location2 FROM VL_PartInventory WHERE 1 = 0
--
SELECT Location3 FROM VL_PartInventory WHERE 1 = 0
--
SELECT Location4 FROM VL_PartInventory WHERE 1 = 0
--
SELECT Reserved FROM VL_PartInventory WHERE 1 = 0
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
--
SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?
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
SELECT EXISTS (SELECT 1 FROM vl_searchpiecesgone)
--
SELECT EXISTS (SELECT 1 FROM vl_parts_searchgone)
--
SELECT EXISTS (SELECT 1 FROM vl_products_searchgone)
--
SELECT EXISTS (SELECT 1 FROM vl_categories_searchgone)
--
SELECT EXISTS (SELECT 1 FROM vl_manufacturers_searchgone)
--
SELECT EXISTS (SELECT 1 FROM vl_manufacturerpartnumbers_searchgone)
--
SELECT EXISTS (SELECT 1 FROM vl_partattributegroups_searchgone)
--
SELECT EXISTS (SELECT 1 FROM vl_productattributegroups_searchgone)
--
SELECT EXISTS (SELECT 1 FROM vl_machineattributegroups_searchgone)
--
SELECT EXISTS (SELECT 1 FROM vl_customers_searchgone)
--
SELECT EXISTS (SELECT 1 FROM vl_suppliers_searchgone)
--
SELECT EXISTS (SELECT 1 FROM vl_searchrelatedgone)
--
SELECT EXISTS (SELECT 1 FROM vl_jobs_searchgone)
--
SELECT EXISTS (SELECT 1 FROM vl_jobtemplates_searchgone)
--
SELECT EXISTS (SELECT 1 FROM vl_machines_searchgone)
--
SELECT EXISTS (SELECT 1 FROM vl_machinegroups_searchgone)
--
SELECT EXISTS (SELECT 1 FROM vl_wastetypes_searchgone)
--
SELECT CASE WHEN to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL THEN 1 ELSE 0 END
--
SELECT prosrc FROM pg_proc WHERE proname = ?
--
SELECT prosrc FROM pg_proc WHERE proname = ?
--
SELECT prosrc FROM pg_proc WHERE proname = ?
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT (SELECT COUNT(*) FROM VL_PartInventory), (SELECT COUNT(*) FROM VL_PartInventory_SearchBlocks)
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT (SELECT COUNT(*) FROM VL_AssemblyTemplates), (SELECT COUNT(*) FROM VL_AssemblyTemplates_SearchBlocks)
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT (SELECT COUNT(*) FROM VL_Assemblies), (SELECT COUNT(*) FROM VL_Assemblies_SearchBlocks)
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') FROM pg_proc WHERE proname = ?
--
SELECT COUNT(*) FROM pg_trigger WHERE tgname IN (SELECT json_array_elements_text(CAST(? AS json)))
--
SELECT COUNT(*) FROM VL_TableVersions
--
SELECT CASE WHEN to_regclass(?) IS NULL THEN 0 ELSE 1 END
--
