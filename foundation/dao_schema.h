#pragma once
// Schema work on a form database that either succeeds or tells the user in one fixed sentence what failed:
// none of these lets an engine exception escape. DaoCreateTable and DaoRestructureTable build a table from
// static definition tables (each ends with a row whose name is empty); a restructure keeps the rows of every
// column that survives and is all or nothing.

#include "platform/database/dao_database.h"
#include "platform/database/dao_table_def.h"

#include <cstdint>
#include <string>

// One row of a static field table.
struct DaoFieldDef
{
    char m_name[60];
    std::int16_t m_type = 0; // DAO_BOOLEAN ... DAO_MEMO
    std::int32_t m_size = 0; // the maximum length of a Text field
    std::int32_t m_attributes = 0;
    std::int32_t m_ordinalPosition = 0; // not used: fields are numbered in the order they are made
    bool m_required = false;
    bool m_allowZeroLength = false; // not used: Text and Memo fields allow empty texts, the others don't
    std::int32_t m_collatingOrder = 0;
    const char* m_foreignName = nullptr;
    const char* m_sourceField = nullptr;
    const char* m_sourceTable = nullptr;
    const char* m_validationRule = nullptr;
    const char* m_validationText = nullptr;
    const char* m_defaultValue = nullptr;
};

// One row of a static index table. Neighbouring rows with the same name make one index over several fields,
// in row order, with the flags of the group's first row.
struct DaoIndexDef
{
    char m_name[36];
    const char* m_field = nullptr;
    bool m_primary = false;
    bool m_unique = false;
    bool m_ignoreNulls = false;
    bool m_required = false;
};

// Closes the database object if it is open, then creates and opens a new database file.
bool DaoCreateDatabase(CDaoDatabase& database, const std::string& path);
// Closes the database object if it is open, then opens the file; the failure's text is shown when report is set.
bool DaoOpenDatabase(CDaoDatabase& database, const std::string& path, bool report);
void DaoCloseDatabase(CDaoDatabase& database);

// False only when the engine says the table is absent; any other failure counts as present.
bool DaoTableExists(CDaoDatabase& database, const std::string& name);
// Refuses an existing name; the definition is not yet appended.
bool DaoCreateTableDef(CDaoDatabase& database, const std::string& name, CDaoTableDef& tableDef);
bool DaoAppendTableDef(CDaoDatabase& database, CDaoTableDef& tableDef);
// True when the table is absent afterwards.
bool DaoDeleteTable(CDaoDatabase& database, const std::string& name);
bool DaoOpenTableDef(CDaoTableDef& tableDef, const std::string& name, bool report);
bool DaoFieldExists(CDaoTableDef& tableDef, const std::string& name);
bool DaoCreateField(CDaoTableDef& tableDef, const CDaoFieldInfo& field);
bool DaoIndexExists(CDaoTableDef& tableDef, const std::string& name);
bool DaoCreateIndex(CDaoTableDef& tableDef, const CDaoIndexInfo& index);
void DaoFieldDefToInfo(const DaoFieldDef& definition, CDaoFieldInfo& field);

// Replaces any table of that name with a new one holding the fields and indexes. A field that can't be made
// is left out after its message; the result is false when the table or one of its indexes can't be made.
bool DaoCreateTable(CDaoDatabase& database, const std::string& name, const DaoFieldDef* fields,
                    const DaoIndexDef* indexes = nullptr);
// Brings an existing table to the new definitions, keeping the rows of the columns that both share and the
// old table under the name + "BACK" until the next restructure; a table that doesn't exist is simply made.
// After a failure, or a crash, the old table stands under its own name with all its rows, and ids that it
// gave out are never given out again.
bool DaoRestructureTable(CDaoDatabase& database, const std::string& name, const DaoFieldDef* fields,
                         const DaoIndexDef* indexes);
