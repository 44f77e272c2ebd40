/*
 * Creates, opens, checks and rebuilds databases, tables, fields and indexes. The creating
 * functions for tables, fields and indexes test for the name first, then run the change through a
 * helper that turns a failure into a message and false. DaoCreateTable chains them: delete,
 * define, add fields, append, add indexes. DaoRestructureTable builds the new layout beside the
 * old table, copies the shared columns and swaps the names, all in one transaction.
 */
#include "foundation/dao_schema.h"

#include "foundation/errors.h"

#include <cstring>

namespace {

// Shows "text" + the engine's description, or the memory message, for a failed schema operation.
template <class Action>
bool Attempt(Action action, const char* engineText, const char* memoryText)
{
    // Only engine and memory exceptions end here; other types pass on to the caller.
    try {
        action();
        return true;
    } catch (const CDaoException& e) {
        NotifyUser(engineText + e.m_description, MB_OK);
    } catch (const CMemoryException&) {
        NotifyUser(memoryText, MB_OK);
    }
    return false;
}

// The one error code taken as proof of absence. The existence tests read every other error as
// "present".
bool IsAbsent(const CDaoException& e)
{
    return e.m_errorCode == CDaoException::ITEM_NOT_FOUND;
}

// Optional texts in the definition tables default to null, and a std::string can't be built from a
// null pointer.
std::string TextOrEmpty(const char* text)
{
    return text ? text : "";
}

} // namespace

bool DaoCreateDatabase(CDaoDatabase& database, const std::string& path)
{
    DaoCloseDatabase(database);
    return Attempt([&] { database.Create(path); },
                   "Couldn't create database--Exception: ", "Failed to create database--Memory exception thrown.");
}

bool DaoOpenDatabase(CDaoDatabase& database, const std::string& path, bool report)
{
    DaoCloseDatabase(database);
    try {
        database.Open(path);
        return true;
    } catch (const CException& e) {
        // Asked not to show anything, this still returns the text, which NotifyUser shows if the
        // caller wants a report.
        const std::string text = ReportException(e, false);
        if (report)
            NotifyUser(text, MB_OK);
    }
    return false;
}

void DaoCloseDatabase(CDaoDatabase& database)
{
    if (database.IsOpen())
        database.Close();
}

bool DaoTableExists(CDaoDatabase& database, const std::string& name)
{
    // Asking for the definition is the test: it raises when the table is missing. A memory failure
    // falls through to true, so in doubt DaoDeleteTable still tries the delete and
    // DaoCreateTableDef refuses the name.
    try {
        database.GetTableDefInfo(name);
    } catch (const CDaoException& e) {
        return !IsAbsent(e);
    } catch (const CMemoryException&) {
    }
    return true;
}

bool DaoCreateTableDef(CDaoDatabase& database, const std::string& name, CDaoTableDef& tableDef)
{
    if (DaoTableExists(database, name)) {
        NotifyUser("A table by that name already exists.", MB_OK);
        return false;
    }
    return Attempt([&] { tableDef.Create(name); },
                   "Couldn't create tabledef--Exception: ", "Failed to create tabledef--Memory exception thrown.");
}

// The database parameter is unused, since the table definition was constructed with its own
// database.
bool DaoAppendTableDef(CDaoDatabase&, CDaoTableDef& tableDef)
{
    return Attempt([&] { tableDef.Append(); },
                   "Couldn't append TableDef--Exception: ", "Failed to append tabledef--Memory exception thrown.");
}

bool DaoDeleteTable(CDaoDatabase& database, const std::string& name)
{
    // An absent table counts as success, so callers can delete without asking first.
    if (!DaoTableExists(database, name))
        return true;
    return Attempt([&] { database.DeleteTableDef(name); },
                   "Couldn't delete the table--Exception: ", "Failed to delete the table--Memory exception thrown.");
}

bool DaoOpenTableDef(CDaoTableDef& tableDef, const std::string& name, bool report)
{
    try {
        tableDef.Open(name);
        return true;
    } catch (const CException& e) {
        ReportException(e, report);
    }
    return false;
}

bool DaoFieldExists(CDaoTableDef& tableDef, const std::string& name)
{
    // Doubt counts as present here too. In DaoRestructureTable this puts a doubtful column into
    // the copy statement instead of leaving it out without notice.
    try {
        tableDef.GetFieldInfo(name);
    } catch (const CDaoException& e) {
        return !IsAbsent(e);
    } catch (const CMemoryException&) {
    }
    return true;
}

bool DaoCreateField(CDaoTableDef& tableDef, const CDaoFieldInfo& field)
{
    if (DaoFieldExists(tableDef, field.m_strName)) {
        NotifyUser("A field by that name already exists.", MB_OK);
        return false;
    }
    return Attempt([&] { tableDef.CreateField(field); },
                   "Couldn't create field--Exception: ", "Failed to create field--Memory exception thrown.");
}

bool DaoIndexExists(CDaoTableDef& tableDef, const std::string& name)
{
    try {
        tableDef.GetIndexInfo(name);
    } catch (const CDaoException& e) {
        return !IsAbsent(e);
    } catch (const CMemoryException&) {
    }
    return true;
}

bool DaoCreateIndex(CDaoTableDef& tableDef, const CDaoIndexInfo& index)
{
    if (DaoIndexExists(tableDef, index.m_strName)) {
        NotifyUser("A Index by that name already exists.", MB_OK);
        return false;
    }
    return Attempt([&] { tableDef.CreateIndex(index); },
                   "Couldn't create Index--Exception: ", "Failed to create Index--Memory exception thrown.");
}

void DaoFieldDefToInfo(const DaoFieldDef& definition, CDaoFieldInfo& field)
{
    field.m_strName = definition.m_name;
    field.m_nType = definition.m_type;
    field.m_lSize = definition.m_size;
    field.m_lAttributes = definition.m_attributes;
    field.m_nOrdinalPosition = 0;
    field.m_bRequired = definition.m_required;
    field.m_bAllowZeroLength = definition.m_type == DAO_TEXT || definition.m_type == DAO_MEMO;
    field.m_lCollatingOrder = definition.m_collatingOrder;
    field.m_strForeignName = TextOrEmpty(definition.m_foreignName);
    field.m_strSourceField = TextOrEmpty(definition.m_sourceField);
    field.m_strSourceTable = TextOrEmpty(definition.m_sourceTable);
    field.m_strValidationRule = TextOrEmpty(definition.m_validationRule);
    field.m_strValidationText = TextOrEmpty(definition.m_validationText);
    field.m_strDefaultValue = TextOrEmpty(definition.m_defaultValue);
}

bool DaoCreateTable(CDaoDatabase& database, const std::string& name, const DaoFieldDef* fields,
                    const DaoIndexDef* indexes)
{
    // The result needs no check: if the old table survives, DaoCreateTableDef finds it and the
    // build ends with false.
    DaoDeleteTable(database, name);
    CDaoTableDef tableDef(&database);
    if (!DaoCreateTableDef(database, name, tableDef))
        return false;
    // A null pointer means no rows, and an empty name ends the table. Fields go in before the
    // append, indexes only once the table is part of the database.
    for (const DaoFieldDef* row = fields; row && row->m_name[0]; ++row) {
        CDaoFieldInfo field;
        DaoFieldDefToInfo(*row, field);
        DaoCreateField(tableDef, field);
    }
    if (!DaoAppendTableDef(database, tableDef))
        return false;
    // No increment here, because the inner loop moves the row past the whole group.
    for (const DaoIndexDef* row = indexes; row && row->m_name[0];) {
        CDaoIndexInfo index;
        index.m_strName = row->m_name;
        index.m_bPrimary = row->m_primary;
        index.m_bUnique = row->m_unique;
        index.m_bIgnoreNulls = row->m_ignoreNulls;
        index.m_bRequired = row->m_required;
        const DaoIndexDef* first = row;
        // Rows A/x, A/y, B/z give index A over x and y, then index B over z. The row starts at the
        // group's first, so each group gets at least one field. Rows of one name must be adjacent:
        // a second group of that name would be refused by DaoCreateIndex and end the build with
        // false.
        for (; row->m_name[0] && std::strcmp(row->m_name, first->m_name) == 0; ++row)
            index.m_fields.push_back({TextOrEmpty(row->m_field), false});
        if (!DaoCreateIndex(tableDef, index))
            return false;
    }
    return true;
}

bool DaoRestructureTable(CDaoDatabase& database, const std::string& name, const DaoFieldDef* fields,
                         const DaoIndexDef* indexes)
{
    const bool existed = DaoTableExists(database, name);
    // For a table People these are PeopleTEMP and PeopleBACK. Without an old table the new one is
    // made under its own name at once, and nothing is copied or renamed.
    const std::string work = existed ? name + "TEMP" : name;
    const std::string backup = existed ? name + "BACK" : name;
    // Updated before each stage, so that the handler at the end can say what was being done.
    std::string step;
    bool inTransaction = false;
    try {
        // One savepoint around every step: a failure or a crash leaves the old table as it was.
        step = existed ? "Deleting " + work : "Creating " + work;
        database.BeginTrans();
        // Set only after BeginTrans has returned, so a failed begin isn't followed by a rollback.
        inTransaction = true;
        // A leftover table of either name would block the create or the rename further down.
        if (existed) {
            step = "Deleting " + work;
            DaoDeleteTable(database, work);
            step = "Deleting " + backup;
            DaoDeleteTable(database, backup);
        }
        step = "Creating " + work;
        DaoCreateTable(database, work, fields, indexes);
        if (existed) {
            step = "Opening " + name + " tabledef.";
            CDaoTableDef oldTable(&database);
            oldTable.Open(name);
            step = "Opening " + work + " tabledef.";
            CDaoTableDef newTable(&database);
            newTable.Open(work);

            std::string list;
            // Goes through the new table's columns, so a column that was dropped stays behind in
            // the backup only. With A, B, C in the new table and A, C in the old one, the list is
            // ",[A],[C]" until its leading comma is removed.
            for (int i = 0; i < newTable.GetFieldCount(); ++i) {
                const std::string field = newTable.GetFieldInfo(i).m_strName;
                if (DaoFieldExists(oldTable, field))
                    list += ",[" + field + "]";
            }
            if (!list.empty())
                list.erase(0, 1);
            // The same list on both sides pairs the columns by name, whatever their order in the
            // two tables. The brackets allow names with spaces.
            const std::string statement =
                "INSERT INTO [" + work + "] ( " + list + ") SELECT " + list + " FROM [" + name + "]";
            step = "Executing '" + statement + "'";
            database.Execute(statement);
            // A late reply must never reach a stranger's row under an id that a deleted row had.
            database.CarryAutoIncrement(name, work);

            // The old table gives up its name first, because two tables can't share one.
            step = "Renaming " + name;
            oldTable.SetName(backup);
            step = "Renaming " + work;
            newTable.SetName(name);
        }
        // Comes last, so that an exception in any earlier stage still undoes the copy and the
        // renames together.
        database.CommitTrans();
        return true;
    } catch (const CException& e) {
        if (inTransaction) {
            // A failing rollback is ignored, so that the error reported is the first one, together
            // with its step.
            try {
                database.Rollback();
            } catch (const CException&) {
            }
        }
        ReportException(e, true, step);
    }
    return false;
}
