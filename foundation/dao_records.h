#pragma once
// Small wrappers around record-set operations that the engine, the reports and the data views use on every
// row. Apart from DaoOpenRecordset, DaoSetCurrentIndex, DaoEditWithRetry and DaoFitTextToField they turn
// every engine failure into a false result and stay silent.

#include "platform/database/dao_database.h"
#include "platform/database/dao_recordset.h"

#include <string>

// Attaches the database and opens the record set (open type DAO_OPEN_TABLE, DAO_OPEN_DYNASET or
// DAO_OPEN_DEFAULT); with report set, a failure's description is shown.
bool DaoOpenRecordset(CDaoDatabase& database, CDaoRecordset& recordset, const std::string& source, int openType,
                      int options, bool report);
// False when the record set is closed or empty.
bool DaoMoveFirst(CDaoRecordset& recordset);
// The number of rows, the record set standing on its first row afterwards; 0 for an empty one.
long DaoGetRecordCount(CDaoRecordset& recordset);
// A Null counter becomes 1, any other value goes up by 1; the row must be in edit mode.
bool DaoIncrementField(CDaoRecordset& recordset, long& member);
// Puts the current row into edit mode; false at the end of the record set. A row locked by another program
// is tried again for a few seconds, after which the engine's error is raised; a row deleted meanwhile is
// passed over.
bool DaoEditWithRetry(CDaoRecordset& recordset);
bool DaoGetFieldInfoByIndex(CDaoRecordset& recordset, int index, CDaoFieldInfo& field);
bool DaoGetFieldInfoByName(CDaoRecordset& recordset, const std::string& name, CDaoFieldInfo& field);
// The value is emptied first; false when the record set is closed, at its end, or the read fails.
bool DaoGetFieldValueByIndex(CDaoRecordset& recordset, int index, CVariant& value);
bool DaoGetFieldValueByName(CDaoRecordset& recordset, const std::string& name, CVariant& value);
bool DaoSetFieldValue(CDaoRecordset& recordset, const std::string& name, const CVariant& value);
// 0 first; then the value as a long (a Null gives 0 and true; a date or text gives false).
bool DaoGetFieldLongByName(CDaoRecordset& recordset, const std::string& name, long& value);
bool DaoGetFieldLongByIndex(CDaoRecordset& recordset, int index, long& value);
bool DaoGetFieldDoubleByIndex(CDaoRecordset& recordset, int index, double& value);
// A failure is reported (shown when report is set).
bool DaoSetCurrentIndex(CDaoRecordset& recordset, const std::string& indexName, bool report);
// Cuts a text longer than its Text field to the size - 1 first characters and "*", and returns false. A field
// that the record set lacks raises.
bool DaoFitTextToField(CDaoRecordset& recordset, const std::string& name, std::string& text);
