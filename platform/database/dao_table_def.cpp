/*
 * Holds the definition of one table in memory and turns it into SQLite statements. The pair m_open
 * and m_appended tells three states apart: closed, new, and in the database. A new definition
 * gathers fields and waiting indexes until Append writes them out; an opened one is filled from
 * the schema that FindTable gives. Once the table exists, changes run as SQL first and are then
 * read back through Reload, so the members follow what the file holds. Create and Open register
 * the object with the database, and Close takes it off again.
 */
#include "platform/database/dao_table_def.h"

#include "platform/core/codepage.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/database/dao_database.h"
#include "platform/database/sqlite_connection.h"

#include <algorithm>

namespace {

[[noreturn]] void NotFound(std::string_view what, std::string_view name)
{
    throw CDaoException(DAO_ERROR_ITEM_NOT_FOUND, Sprintf("There is no %s '%s'.", what, name));
}

// The codes have a gap, so the check goes by cases and not by a range: 9 lies between DAO_DATE (8)
// and DAO_TEXT (10) and is refused.
bool IsKnownType(std::int16_t type)
{
    switch (type) {
    case DAO_BOOLEAN:
    case DAO_BYTE:
    case DAO_INTEGER:
    case DAO_LONG:
    case DAO_CURRENCY:
    case DAO_SINGLE:
    case DAO_DOUBLE:
    case DAO_DATE:
    case DAO_TEXT:
    case DAO_LONG_BINARY:
    case DAO_MEMO:
        return true;
    default:
        return false;
    }
}

// Text, Memo and long binary have no fixed width and give 0; CreateField works out the size of a
// Text field separately.
std::int32_t FixedSize(std::int16_t type)
{
    switch (type) {
    case DAO_BOOLEAN:
    case DAO_BYTE:
        return 1;
    case DAO_INTEGER:
        return 2;
    case DAO_LONG:
    case DAO_SINGLE:
        return 4;
    case DAO_CURRENCY:
    case DAO_DOUBLE:
    case DAO_DATE:
        return 8;
    default:
        return 0;
    }
}

} // namespace

CDaoTableDef::CDaoTableDef(CDaoDatabase* database) : m_database(database)
{
}

CDaoTableDef::~CDaoTableDef()
{
    Close();
}

void CDaoTableDef::CheckOpen() const
{
    if (!m_open)
        throw CDaoException(DAO_ERROR_INVALID_ARGUMENT, "The table definition is not open.");
}

void CDaoTableDef::Create(const std::string& name)
{
    // Whatever was open is given up first, with fields and indexes not yet appended, even when one
    // of the checks below then throws.
    Close();
    if (!m_database || !m_database->IsOpen())
        throw CDaoException(DAO_ERROR_INVALID_ARGUMENT, "The database is not open.");
    if (name.empty())
        throw CDaoException(DAO_ERROR_INVALID_ARGUMENT, "A table needs a name.");
    m_name = name;
    m_open = true;
    m_appended = false;
    // Registered after the checks and with m_open set, because Close calls Detach just for an open
    // definition.
    m_database->Attach(this);
}

void CDaoTableDef::Open(const std::string& name)
{
    Close();
    if (!m_database)
        throw CDaoException(DAO_ERROR_INVALID_ARGUMENT, "The database is not open.");
    const auto table = m_database->Connection().FindTable(name);
    if (!table)
        NotFound("table", name);
    m_name = table->name;
    m_fields = table->fields;
    m_indexes = table->indexes;
    m_open = true;
    m_appended = true;
    m_database->Attach(this);
}

void CDaoTableDef::Close()
{
    // A second call, or the destructor after an explicit Close, ends here. A definition that was
    // never opened ends here too, so a null m_database is not touched.
    if (!m_open)
        return;
    m_open = false;
    m_appended = false;
    m_fields.clear();
    m_indexes.clear();
    m_pendingIndexes.clear();
    m_name.clear();
    m_database->Detach(this);
}

// Refreshes name, fields and indexes from the file after a change made by SQL. The lookup goes by
// m_name, which must be the table's current name by then. When the table is not found this throws
// and leaves the members as they were.
void CDaoTableDef::Reload()
{
    const auto table = m_database->Connection().FindTable(m_name);
    if (!table)
        NotFound("table", m_name);
    m_name = table->name;
    m_fields = table->fields;
    m_indexes = table->indexes;
}

void CDaoTableDef::CreateField(const CDaoFieldInfo& field)
{
    CheckOpen();
    if (m_appended)
        throw CDaoException(DAO_ERROR_NOT_SUPPORTED, "Fields can only be added to a table before it is appended.");
    if (field.m_strName.empty())
        throw CDaoException(DAO_ERROR_INVALID_ARGUMENT, "A field needs a name.");
    if (!IsKnownType(field.m_nType))
        throw CDaoException(DAO_ERROR_INVALID_FIELD_TYPE,
                            Sprintf("The field '%s' has the unknown type %ld.", field.m_strName, field.m_nType));
    if (std::any_of(m_fields.begin(), m_fields.end(),
                    [&](const CDaoFieldInfo& other) { return EqualIgnoringCase(other.m_strName, field.m_strName); }))
        throw CDaoException(DAO_ERROR_DUPLICATE_FIELD, Sprintf("The field '%s' is defined twice.", field.m_strName));
    // Append writes such a field as the table's PRIMARY KEY, and SQLite takes one such clause in a
    // table, hence the limit to a single field.
    if (field.m_lAttributes & DAO_AUTO_INCREMENT) {
        if (field.m_nType != DAO_LONG)
            throw CDaoException(DAO_ERROR_INVALID_FIELD_TYPE,
                                Sprintf("Only a Long field can count up by itself, not '%s'.", field.m_strName));
        if (std::any_of(m_fields.begin(), m_fields.end(),
                        [](const CDaoFieldInfo& other) { return other.m_lAttributes & DAO_AUTO_INCREMENT; }))
            throw CDaoException(DAO_ERROR_INVALID_ARGUMENT, "A table can have only one auto-increment field.");
    }
    CDaoFieldInfo kept = field;
    // What the type decides replaces what the caller gave: attributes 17 become 16, a Text field
    // of size 0 gets 255 and a Long gets 4 whatever its size said.
    kept.m_lAttributes &= DAO_AUTO_INCREMENT;
    kept.m_lSize = kept.m_nType == DAO_TEXT ? DaoTextSize(field.m_lSize) : FixedSize(kept.m_nType);
    kept.m_bAllowZeroLength = kept.m_nType == DAO_TEXT || kept.m_nType == DAO_MEMO;
    // The count of fields so far is the position: the first field gets 0, and the order of the
    // calls is the order of the columns.
    kept.m_nOrdinalPosition = static_cast<std::int16_t>(m_fields.size());
    kept.m_lCollatingOrder = DAO_SORT_GENERAL;
    m_fields.push_back(std::move(kept));
}

// Builds one CREATE TABLE from the gathered fields, runs it and then makes the waiting indexes. A
// required Text field Name of size 20 gets NOT NULL, COLLATE NOCASE and CHECK (length("Name") <=
// 20) after its declared type.
void CDaoTableDef::Append()
{
    CheckOpen();
    if (m_appended)
        throw CDaoException(DAO_ERROR_NOT_SUPPORTED, Sprintf("The table '%s' is in the database already.", m_name));
    if (m_fields.empty())
        throw CDaoException(DAO_ERROR_NO_FIELDS, Sprintf("The table '%s' has no fields.", m_name));
    CSqliteConnection& connection = m_database->Connection();
    if (connection.FindTable(m_name))
        throw CDaoException(DAO_ERROR_TABLE_EXISTS, Sprintf("The table '%s' already exists.", m_name));

    std::string sql = "CREATE TABLE " + QuoteName(m_name) + " (";
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const CDaoFieldInfo& field = m_fields[i];
        const std::string column = QuoteName(field.m_strName);
        sql += (i ? ", " : "") + column + " " + DeclaredType(field);
        if (field.m_bRequired)
            sql += " NOT NULL";
        if (field.m_lAttributes & DAO_AUTO_INCREMENT) {
            // Never gives an id out twice, even after the row that had it is gone.
            sql += " PRIMARY KEY AUTOINCREMENT";
        } else if (!field.m_strDefaultValue.empty()) {
            // The default is an expression in the query dialect and is translated like a query, so
            // True becomes -1. SQLite takes a general expression as a default only inside
            // parentheses.
            const CJetStatement value(field.m_strDefaultValue);
            sql += " DEFAULT (" + value.Translate({}) + ")";
        } else if (field.m_nType == DAO_BOOLEAN && field.m_bRequired) {
            // Without this, a row inserted without a value for the field would be refused by NOT
            // NULL.
            sql += " DEFAULT 0";
        }
        if (field.m_nType == DAO_TEXT || field.m_nType == DAO_MEMO)
            sql += " COLLATE NOCASE";
        // SQLite does not enforce a length given in a column type, so a CHECK does it. NULL
        // passes, because length(NULL) is NULL and a CHECK fails only on a false result.
        if (field.m_nType == DAO_TEXT)
            sql += Sprintf(" CHECK (length(%s) <= %ld)", column, static_cast<long>(field.m_lSize));
    }
    sql += ")";
    // The statement is put together in Windows-1252 and converted as a whole just before it runs.
    connection.Run(Cp1252ToUtf8(sql));
    // Must be set before the loop below, or CreateIndex would queue the indexes again instead of
    // making them.
    m_appended = true;
    std::vector<CDaoIndexInfo> pending;
    // CreateIndex also looks for duplicates in m_pendingIndexes, so an index still on that list
    // would be found taken by itself.
    pending.swap(m_pendingIndexes);
    m_indexes.clear();
    for (const CDaoIndexInfo& index : pending)
        CreateIndex(index);
    // CreateIndex reloads after each index, but a table without indexes has not been read back
    // yet.
    Reload();
}

// Writes the CREATE INDEX for one index under a name that is free in the whole file. A primary,
// required index ByName becomes ByName!PR1, or ByName!PR2 when the first is taken. The letters
// keep the two flags in the name, as the rest of the statement has no place for them: primary
// shows there only as UNIQUE.
std::string CDaoTableDef::IndexStatement(const CDaoIndexInfo& index) const
{
    CSqliteConnection& connection = m_database->Connection();
    const std::string flags = std::string(index.m_bPrimary ? "P" : "") + (index.m_bRequired ? "R" : "");
    std::string sqliteName;
    // SQLite keeps index names in one space for the whole database, so two tables with an index of
    // the same name need different numbers. The first number without a match ends the loop.
    for (int number = 1;; ++number) {
        sqliteName = index.m_strName + "!" + flags + std::to_string(number);
        CStatementUse use(connection, "SELECT 1 FROM sqlite_schema WHERE name=?1 COLLATE NOCASE");
        use.BindText(1, sqliteName);
        if (!use.Step())
            break;
    }
    std::string columns;
    std::string notNull;
    for (const CDaoIndexFieldInfo& field : index.m_fields) {
        columns += (columns.empty() ? "" : ", ") + QuoteName(field.m_strName) + (field.m_bDescending ? " DESC" : "");
        notNull += (notNull.empty() ? "" : " AND ") + QuoteName(field.m_strName) + " IS NOT NULL";
    }
    std::string sql = std::string("CREATE ") + (index.m_bUnique || index.m_bPrimary ? "UNIQUE " : "") + "INDEX " +
                      QuoteName(sqliteName) + " ON " + QuoteName(m_name) + " (" + columns + ")";
    // A row is left out as soon as one of the fields is NULL: for A and B the condition is "A" IS
    // NOT NULL AND "B" IS NOT NULL.
    if (index.m_bIgnoreNulls)
        sql += " WHERE " + notNull;
    return sql;
}

void CDaoTableDef::CreateIndex(const CDaoIndexInfo& index)
{
    CheckOpen();
    if (index.m_strName.empty())
        throw CDaoException(DAO_ERROR_INVALID_ARGUMENT, "An index needs a name.");
    if (index.m_fields.empty())
        throw CDaoException(DAO_ERROR_NO_FIELDS, Sprintf("The index '%s' has no fields.", index.m_strName));
    const auto taken = [&](const std::vector<CDaoIndexInfo>& list) {
        return std::any_of(list.begin(), list.end(), [&](const CDaoIndexInfo& other) {
            return EqualIgnoringCase(other.m_strName, index.m_strName);
        });
    };
    if (taken(m_indexes) || taken(m_pendingIndexes))
        throw CDaoException(DAO_ERROR_OBJECT_EXISTS,
                            Sprintf("The table '%s' has an index '%s' already.", m_name, index.m_strName));
    // This runs before the index is queued, so in a new definition the fields must be created
    // before an index that uses them.
    for (const CDaoIndexFieldInfo& field : index.m_fields)
        if (std::none_of(m_fields.begin(), m_fields.end(),
                         [&](const CDaoFieldInfo& f) { return EqualIgnoringCase(f.m_strName, field.m_strName); }))
            NotFound("field", field.m_strName);
    if (!m_appended) {
        m_pendingIndexes.push_back(index);
        return;
    }
    m_database->Connection().Run(Cp1252ToUtf8(IndexStatement(index)));
    Reload();
}

void CDaoTableDef::SetName(const std::string& name)
{
    CheckOpen();
    // Until Append the name is just a member; whether a table has it already is checked there.
    if (!m_appended) {
        m_name = name;
        return;
    }
    CSqliteConnection& connection = m_database->Connection();
    if (!EqualIgnoringCase(name, m_name) && connection.FindTable(name))
        throw CDaoException(DAO_ERROR_TABLE_EXISTS, Sprintf("The table '%s' already exists.", name));
    connection.Run(Cp1252ToUtf8("ALTER TABLE " + QuoteName(m_name) + " RENAME TO " + QuoteName(name)));
    // Reload looks the table up by m_name, so the new name has to be in place first.
    m_name = name;
    Reload();
}

CDaoFieldInfo CDaoTableDef::GetFieldInfo(int index) const
{
    CheckOpen();
    if (index < 0 || index >= GetFieldCount())
        NotFound("field number", std::to_string(index));
    return m_fields[static_cast<std::size_t>(index)];
}

CDaoFieldInfo CDaoTableDef::GetFieldInfo(std::string_view name) const
{
    CheckOpen();
    for (const CDaoFieldInfo& field : m_fields)
        if (EqualIgnoringCase(field.m_strName, name))
            return field;
    // NotFound does not return, so no value is needed after it.
    NotFound("field", name);
}

CDaoIndexInfo CDaoTableDef::GetIndexInfo(int index) const
{
    CheckOpen();
    if (index < 0 || index >= GetIndexCount())
        NotFound("index number", std::to_string(index));
    return m_indexes[static_cast<std::size_t>(index)];
}

CDaoIndexInfo CDaoTableDef::GetIndexInfo(std::string_view name) const
{
    CheckOpen();
    for (const CDaoIndexInfo& index : m_indexes)
        if (EqualIgnoringCase(index.m_strName, name))
            return index;
    NotFound("index", name);
}

// Counts by a query at each call, which SQLite answers by walking through the table or an index;
// on a large table it is not a cheap getter.
long CDaoTableDef::GetRecordCount() const
{
    CheckOpen();
    if (!m_appended)
        return 0;
    CStatementUse count(m_database->Connection(), Cp1252ToUtf8("SELECT count(*) FROM " + QuoteName(m_name)));
    return count.Step() ? static_cast<long>(count.Int(0)) : 0;
}
