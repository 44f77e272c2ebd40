/*
 * Shows a table or query as a list with one current row, whose columns are copied into bound
 * members. Open picks one of three kinds: TABLE and KEYED keep rowids in m_keys and read a row
 * when it is reached, while SNAPSHOT keeps whole rows in m_rows and can't be changed. Moves go
 * through LandOn, which ends any edit, loads m_current and fills the members. AddNew or Edit must
 * come before Update, which writes the values in m_pending and the members that differ from their
 * snapshots.
 */
#include "platform/database/dao_recordset.h"

#include "platform/core/codepage.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/database/dao_database.h"
#include "platform/database/sqlite_connection.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <limits>

namespace {

// What a bound member holds after AddNew until the caller gives it a value: such a member is not written.
constexpr long UNSET_LONG = std::numeric_limits<long>::min();

// Records which type a binding's untyped member pointer really has. The casts in ReadMember,
// WriteMember, MemberVariant and ClearMembers depend on it and treat bytes as the default case, so
// a new type needs its own case in all four.
enum MemberType
{
    MEMBER_LONG,
    MEMBER_BOOL,
    MEMBER_DOUBLE,
    MEMBER_DATE,
    MEMBER_TEXT,
    MEMBER_BYTES,
};

// Maps the lower-case name of each Boolean field to whether the field is required, in the form
// that the translation of a query takes.
JetBooleans BooleansOfTable(const CTableSchema& table)
{
    JetBooleans booleans;
    for (const CDaoFieldInfo& field : table.fields) {
        if (field.m_nType != DAO_BOOLEAN)
            continue;
        booleans.emplace(LowerAscii(field.m_strName), field.m_bRequired);
    }
    return booleans;
}

// A name that occurs in both maps counts as never Null only if both say so: true and false give
// false.
void Merge(JetBooleans& into, const JetBooleans& from)
{
    for (const auto& [name, notNull] : from) {
        const auto [slot, inserted] = into.emplace(name, notNull);
        if (!inserted)
            slot->second = slot->second && notNull;
    }
}

} // namespace

CDaoRecordset::CDaoRecordset(CDaoDatabase* database) : m_pDatabase(database)
{
}

CDaoRecordset::~CDaoRecordset()
{
    // A database that closes first has already closed this record set, so Close returns at once
    // and does not touch m_pDatabase, which may be gone by then.
    CDaoRecordset::Close();
}

// Keeps the bare address of the member, which must stay valid as long as the record set is used.
// The column name becomes a field number in Open, so a binding has to be made before that. Close
// keeps the bindings for the next Open.
void CDaoRecordset::AddBinding(std::string_view column, void* member, int type)
{
    Binding binding;
    binding.column = ResolvedFieldName(column);
    binding.member = member;
    binding.type = type;
    m_bindings.push_back(std::move(binding));
}

void CDaoRecordset::Bind(std::string_view column, long& member)
{
    AddBinding(column, &member, MEMBER_LONG);
}

void CDaoRecordset::Bind(std::string_view column, bool& member)
{
    AddBinding(column, &member, MEMBER_BOOL);
}

void CDaoRecordset::Bind(std::string_view column, double& member)
{
    AddBinding(column, &member, MEMBER_DOUBLE);
}

void CDaoRecordset::Bind(std::string_view column, CDateTime& member)
{
    AddBinding(column, &member, MEMBER_DATE);
}

void CDaoRecordset::Bind(std::string_view column, std::string& member)
{
    AddBinding(column, &member, MEMBER_TEXT);
}

void CDaoRecordset::Bind(std::string_view column, ByteArray& member)
{
    AddBinding(column, &member, MEMBER_BYTES);
}

void CDaoRecordset::CheckOpen() const
{
    if (!m_open)
        throw CDaoException(DAO_ERROR_INVALID_ARGUMENT, "The record set is not open.");
}

// The place is checked before the deletion mark, so a place before the first or after the last row
// is reported as no current row.
void CDaoRecordset::CheckCurrent() const
{
    CheckOpen();
    if (m_position < 0 || m_position >= GetRecordCount())
        throw CDaoException(DAO_ERROR_NO_CURRENT_RECORD, "There is no current row.");
    if (m_currentDeleted)
        throw CDaoException(DAO_ERROR_RECORD_DELETED, "The current row has been deleted.");
}

void CDaoRecordset::CheckEditable() const
{
    CheckOpen();
    if (!CanUpdate())
        throw CDaoException(DAO_ERROR_READ_ONLY, "The rows of this record set can't be changed.");
}

bool CDaoRecordset::CanUpdate() const
{
    return m_open && !m_readOnly && m_kind != SNAPSHOT;
}

// Opens a table, a SELECT or a bare table name, which as a dynaset becomes SELECT * on that table.
// The state that marks it as open is set last: when a step before that throws, the record set
// stays closed and is not attached to the database.
void CDaoRecordset::Open(int openType, const std::string& source, int options)
{
    Close();
    if (!m_pDatabase || !m_pDatabase->IsOpen())
        throw CDaoException(DAO_ERROR_INVALID_ARGUMENT, "The record set has no open database.");
    const int type = openType == DAO_OPEN_DEFAULT ? m_nDefaultType : openType;
    if (type != DAO_OPEN_TABLE && type != DAO_OPEN_DYNASET)
        throw CDaoException(DAO_ERROR_INVALID_ARGUMENT, Sprintf("The record set type %ld is unknown.", type));
    const CJetStatement statement(source);
    const bool readOnly = (options & DAO_READ_ONLY) != 0;
    if (type == DAO_OPEN_TABLE) {
        if (statement.IsSelect())
            throw CDaoException(DAO_ERROR_NOT_SUPPORTED, "A table-type record set opens a table, not a query.");
        OpenTable(std::string(ResolvedFieldName(source)), readOnly);
    } else if (statement.IsSelect()) {
        OpenQuery(source, readOnly);
    } else {
        // Brackets around the name are taken off before new ones are put on, so Orders and
        // [Orders] both give [Orders].
        OpenQuery("SELECT * FROM [" + std::string(ResolvedFieldName(source)) + "]", readOnly);
    }
    // A bound column that the result lacks makes FieldIndex raise, which fails the whole opening.
    for (Binding& binding : m_bindings) {
        binding.field = FieldIndex(binding.column);
        binding.dirty = false;
    }
    m_source = source;
    m_options = options;
    m_type = type;
    // This has to come before LandOn, since GetRecordCount gives 0 for a closed record set and the
    // first row would not be found.
    m_open = true;
    m_pDatabase->Attach(this);
    m_position = -1;
    LandOn(0, 1);
}

// Drops the rows, the keys and any edit without writing. Bindings, filter, sort and source stay,
// so that the record set can be opened again.
void CDaoRecordset::Close()
{
    if (!m_open)
        return;
    m_open = false;
    m_editMode = DAO_EDIT_NONE;
    m_pending.clear();
    m_table.reset();
    m_columns.clear();
    m_keys.clear();
    m_keyPositions.clear();
    m_rows.clear();
    m_current.clear();
    m_writeSql.clear();
    m_currentIndex = -1;
    m_position = -1;
    m_currentDeleted = false;
    m_removedCurrent = false;
    if (m_pDatabase)
        m_pDatabase->Detach(this);
}

void CDaoRecordset::OpenTable(const std::string& name, bool readOnly)
{
    CSqliteConnection& connection = m_pDatabase->Connection();
    const auto table = connection.FindTable(name);
    if (!table)
        throw CDaoException(DAO_ERROR_NO_SUCH_TABLE, Sprintf("There is no table '%s'.", name));
    // Rows are found again by their rowid, so a table without one can't be used here.
    if (!table->hasRowid)
        throw CDaoException(DAO_ERROR_NOT_SUPPORTED, Sprintf("The table '%s' can't be opened here.", name));
    if (!m_strFilter.empty())
        throw CDaoException(DAO_ERROR_NOT_SUPPORTED, "A table-type record set can't be filtered.");
    m_kind = TABLE;
    m_readOnly = readOnly;
    m_table = table;
    m_currentIndex = -1;
    std::string list;
    m_columns.clear();
    for (std::size_t i = 0; i < table->fields.size(); ++i) {
        list += (i ? ", " : "") + QuoteName(table->fields[i].m_strName);
        m_columns.push_back({table->fields[i], static_cast<int>(i), table->fields[i].m_nType});
    }
    // Splits the reading in two: m_keySql lists the rowids once, and m_rowSql fetches one row by
    // its rowid whenever it becomes current.
    m_rowSql = Cp1252ToUtf8("SELECT " + list + " FROM " + QuoteName(table->name) + " WHERE rowid=?1");
    m_keySql = Cp1252ToUtf8("SELECT rowid FROM " + QuoteName(table->name));
    FetchKeys();
}

// Opens a query as KEYED when it is a simple select from one table with rowids, and as SNAPSHOT
// otherwise. The filter and the sort are parsed apart from the query and joined to its translated
// text.
void CDaoRecordset::OpenQuery(const std::string& sql, bool readOnly)
{
    CSqliteConnection& connection = m_pDatabase->Connection();
    const CJetStatement statement(sql);
    JetBooleans booleans = connection.BooleansOf(statement);
    std::optional<CJetStatement> filter;
    if (!m_strFilter.empty()) {
        filter.emplace(m_strFilter);
        Merge(booleans, connection.BooleansOf(*filter));
    }
    std::optional<CJetStatement> sort;
    if (!m_strSort.empty())
        sort.emplace(m_strSort);

    const auto simple = statement.SimpleSelect(booleans);
    const auto table = simple ? connection.FindTable(simple->table) : nullptr;
    m_readOnly = readOnly;
    if (table && table->hasRowid) {
        m_kind = KEYED;
        // DescribeColumns compares the origin of each column with m_table to find the fields that
        // can be written, so it must be set before that call.
        m_table = table;
        // The filter and the sort may name fields of the table that the query itself does not
        // mention, so all of its Booleans are added for their translation.
        JetBooleans all = booleans;
        Merge(all, BooleansOfTable(*table));
        std::string condition = simple->condition;
        if (filter) {
            const std::string extra = filter->Translate(all);
            // The parentheses keep an OR inside its own part: a=1 OR b=2 with the filter c=3
            // becomes (a=1 OR b=2) AND (c=3). Without them, c=3 would bind to b=2 only.
            condition = condition.empty() ? extra : "(" + condition + ") AND (" + extra + ")";
        }
        // A sort set on the record set replaces the query's own order.
        const std::string order = sort ? sort->Translate(all) : simple->order;
        const std::string from = " FROM " + QuoteName(simple->table);
        std::string keys = "SELECT rowid" + from;
        if (!condition.empty())
            keys += " WHERE " + condition;
        if (!order.empty())
            keys += " ORDER BY " + order;
        m_keySql = Cp1252ToUtf8(keys);
        // Only the rowid selects the row here, so a row that stops matching the condition after a
        // change keeps its place until the next Requery.
        m_rowSql = Cp1252ToUtf8("SELECT " + simple->list + from + " WHERE rowid=?1");
        DescribeColumns(m_rowSql);
        FetchKeys();
        // Without an ORDER BY, SQLite may list the rowids in the order of an index that it used;
        // sorting makes the order the same each time.
        if (order.empty())
            std::sort(m_keys.begin(), m_keys.end());
        return;
    }

    m_kind = SNAPSHOT;
    // Without m_table no column gets a table field.
    m_table.reset();
    std::string text = statement.Translate(booleans);
    if (filter || sort) {
        // The query becomes a subquery, so the filter and the sort see its result columns and
        // can't mix with its own clauses.
        text = "SELECT * FROM (" + text + ")";
        if (filter)
            text += " WHERE " + filter->Translate(booleans);
        if (sort)
            text += " ORDER BY " + sort->Translate(booleans);
    }
    m_snapshotSql = Cp1252ToUtf8(text);
    DescribeColumns(m_snapshotSql);
    m_rows.clear();
    CStatementUse use(connection, m_snapshotSql);
    // Checked before the first step, so that a statement that writes is refused before it has
    // changed anything.
    if (!sqlite3_stmt_readonly(use.Handle()))
        throw CDaoException(DAO_ERROR_NOT_SUPPORTED, "A record set's query may only read.");
    while (use.Step()) {
        std::vector<CVariant> row;
        row.reserve(m_columns.size());
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            row.push_back(use.Read(static_cast<int>(i), m_columns[i].readType));
        m_rows.push_back(std::move(row));
    }
    // A computed column of unknown type takes the type of what it holds.
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        Column& column = m_columns[i];
        // A readType of 0 means that neither a table field nor a known function gave the column
        // its type.
        if (column.readType != 0)
            continue;
        for (const auto& row : m_rows) {
            const std::uint16_t type = row[i].Type();
            // Nulls tell nothing about the type, so the first other value decides. A column with
            // Nulls only keeps DAO_MEMO from DescribeColumns.
            if (type == VT_NULL)
                continue;
            column.info.m_nType = type == VT_I4     ? DAO_LONG
                                  : type == VT_R8   ? DAO_DOUBLE
                                  : type == VT_BSTR ? DAO_MEMO
                                                    : DAO_LONG_BINARY;
            break;
        }
    }
}

// Compiles the statement without running it and asks SQLite which table field each result column
// comes from. Such a column takes over the field's description and type; a computed one starts as
// DAO_MEMO with readType 0, and the second half tries to find its type from the function in the
// select list.
void CDaoRecordset::DescribeColumns(const std::string& sqlUtf8)
{
    CSqliteConnection& connection = m_pDatabase->Connection();
    CStatementUse use(connection, sqlUtf8);
    sqlite3_stmt* statement = use.Handle();
    const int count = sqlite3_column_count(statement);
    m_columns.clear();
    for (int i = 0; i < count; ++i) {
        Column column;
        column.readType = 0;
        const char* name = sqlite3_column_name(statement, i);
        const char* originTable = sqlite3_column_table_name(statement, i);
        const char* originField = sqlite3_column_origin_name(statement, i);
        std::shared_ptr<const CTableSchema> origin;
        if (originTable && originField)
            origin = connection.FindTable(Utf8ToCp1252(originTable));
        const int field = origin ? origin->FindField(Utf8ToCp1252(originField)) : -1;
        if (field >= 0) {
            column.info = origin->fields[static_cast<std::size_t>(field)];
            column.info.m_strSourceTable = origin->name;
            column.info.m_strSourceField = column.info.m_strName;
            column.readType = column.info.m_nType;
            // Only a column taken straight from a field of m_table can be written. This compares
            // the schema objects themselves, not their names.
            if (m_table && origin.get() == m_table.get())
                column.tableField = field;
        } else {
            column.info.m_nType = DAO_MEMO;
            column.info.m_lAttributes = 0;
        }
        // The name comes from the result, so an alias replaces the field's name that was copied
        // above; m_strSourceField keeps the original.
        column.info.m_strName = name ? Utf8ToCp1252(name) : std::string();
        column.info.m_nOrdinalPosition = static_cast<std::int16_t>(i);
        m_columns.push_back(std::move(column));
    }
    // Computed columns: MIN and MAX keep their column's type, COUNT is a Long, averages are Doubles.
    const CJetStatement written(Utf8ToCp1252(sqlUtf8));
    const std::vector<JetSelectItem> items = written.SelectItems();
    // Items and columns are paired by number. A * is one item for several columns, so with
    // differing counts the types are left as they are.
    if (static_cast<int>(items.size()) != count)
        return;
    for (int i = 0; i < count; ++i) {
        Column& column = m_columns[static_cast<std::size_t>(i)];
        if (!column.info.m_strSourceField.empty())
            continue;
        const JetSelectItem& item = items[static_cast<std::size_t>(i)];
        std::int16_t type = 0;
        if (item.function == "count")
            type = DAO_LONG;
        else if (item.function == "avg" || item.function == "stdev")
            type = DAO_DOUBLE;
        else if ((item.function == "min" || item.function == "max") && item.argument != "*") {
            // The first table in the statement that has a field of the argument's name gives the
            // type.
            for (const std::string& tableName : written.Names()) {
                const auto table = connection.FindTable(tableName);
                const int field = table ? table->FindField(item.argument) : -1;
                if (field >= 0) {
                    type = table->fields[static_cast<std::size_t>(field)].m_nType;
                    break;
                }
            }
        }
        if (type != 0) {
            column.info.m_nType = type;
            column.readType = type;
        }
    }
}

void CDaoRecordset::FetchKeys()
{
    m_keys.clear();
    // The positions belong to the old keys; PositionOfKey builds them again when a Seek needs
    // them.
    m_keyPositions.clear();
    CStatementUse use(m_pDatabase->Connection(), m_keySql);
    while (use.Step())
        m_keys.push_back(use.Int(0));
}

// Counts the rows found at the last opening or Requery, with those added or deleted through this
// record set since. A row that was deleted elsewhere still counts.
long CDaoRecordset::GetRecordCount() const
{
    if (!m_open)
        return 0;
    return static_cast<long>(m_kind == SNAPSHOT ? m_rows.size() : m_keys.size());
}

// An empty record set is at its beginning and its end at once, so a loop that runs until IsEOF
// does nothing.
bool CDaoRecordset::IsBOF() const
{
    CheckOpen();
    return GetRecordCount() == 0 || m_position < 0;
}

bool CDaoRecordset::IsEOF() const
{
    CheckOpen();
    return GetRecordCount() == 0 || m_position >= GetRecordCount();
}

// Needs m_position to be inside the list. A keyed row is read from the file, so changes made
// elsewhere show; false means that the row is gone, and m_current then holds only Nulls. A
// snapshot row is copied from memory and can't fail.
bool CDaoRecordset::LoadCurrent()
{
    m_current.assign(m_columns.size(), CVariant::MakeNull());
    if (m_kind == SNAPSHOT) {
        m_current = m_rows[static_cast<std::size_t>(m_position)];
        return true;
    }
    CStatementUse use(m_pDatabase->Connection(), m_rowSql);
    use.BindInt(1, m_keys[static_cast<std::size_t>(m_position)]);
    if (!use.Step())
        return false;
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        m_current[i] = use.Read(static_cast<int>(i), m_columns[i].readType);
    return true;
}

// Moves to the position, and from there on in the given direction past rows that have been deleted
// from the file. Direction 0 stays on a deleted row and marks it. An edit in progress is dropped
// without being written.
void CDaoRecordset::LandOn(long position, int direction)
{
    EndEdit();
    m_removedCurrent = false;
    const long count = GetRecordCount();
    while (true) {
        if (position < 0 || position >= count) {
            // Off the list, the position is -1 before the first row and the row count after the
            // last. The members are not touched and keep the values of the last row.
            m_position = position < 0 ? -1 : count;
            m_currentDeleted = false;
            m_current.clear();
            return;
        }
        m_position = position;
        if (LoadCurrent()) {
            m_currentDeleted = false;
            FillMembers();
            return;
        }
        if (direction == 0) {
            m_currentDeleted = true;
            return;
        }
        position += direction;
    }
}

void CDaoRecordset::MoveFirst()
{
    CheckOpen();
    if (GetRecordCount() == 0)
        throw CDaoException(DAO_ERROR_NO_CURRENT_RECORD, "The record set has no rows.");
    LandOn(0, 1);
}

void CDaoRecordset::MoveLast()
{
    CheckOpen();
    if (GetRecordCount() == 0)
        throw CDaoException(DAO_ERROR_NO_CURRENT_RECORD, "The record set has no rows.");
    // Searching backwards means that deleted rows at the end are skipped; if no row is left, the
    // position ends at -1.
    LandOn(GetRecordCount() - 1, -1);
}

void CDaoRecordset::MoveNext()
{
    if (IsEOF())
        throw CDaoException(DAO_ERROR_NO_CURRENT_RECORD, "There is no row after the last one.");
    // Delete takes the key out of the list, so the next row has already moved into this position.
    // With the keys 10, 20, 30 and 20 deleted at position 1, position 1 now holds 30; adding 1
    // would skip it.
    LandOn(m_removedCurrent ? m_position : m_position + 1, 1);
}

void CDaoRecordset::MovePrev()
{
    if (IsBOF())
        throw CDaoException(DAO_ERROR_NO_CURRENT_RECORD, "There is no row before the first one.");
    LandOn(m_position - 1, -1);
}

long CDaoRecordset::GetAbsolutePosition() const
{
    CheckOpen();
    return m_position >= 0 && m_position < GetRecordCount() ? m_position : -1;
}

void CDaoRecordset::SetAbsolutePosition(long position)
{
    CheckOpen();
    if (position < 0 || position >= GetRecordCount())
        throw CDaoException(DAO_ERROR_NO_CURRENT_RECORD, Sprintf("There is no row at position %ld.", position));
    LandOn(position, 0);
}

// Lists the rows again and goes to the first one. A table keeps its current index, which a new
// Open would reset. A query is opened afresh, so a changed filter or sort takes effect.
void CDaoRecordset::Requery()
{
    CheckOpen();
    if (m_kind == TABLE) {
        EndEdit();
        FetchKeys();
        m_position = -1;
        LandOn(0, 1);
        return;
    }
    const std::string source = m_source;
    Open(m_type, source, m_options);
}

// Orders the rows by the index and goes to the first one. Seek needs this call before it.
void CDaoRecordset::SetCurrentIndex(const std::string& indexName)
{
    CheckOpen();
    if (m_kind != TABLE)
        throw CDaoException(DAO_ERROR_NOT_SUPPORTED, "Only a table-type record set has a current index.");
    const int index = m_table->FindIndex(indexName);
    if (index < 0)
        throw CDaoException(DAO_ERROR_ITEM_NOT_FOUND,
                            Sprintf("The table '%s' has no index '%s'.", m_table->name, indexName));
    std::string order;
    for (const CDaoIndexFieldInfo& field : m_table->indexes[static_cast<std::size_t>(index)].m_fields)
        order += QuoteName(field.m_strName) + (field.m_bDescending ? " DESC, " : ", ");
    // Each index field ends in a comma because rowid always follows; it puts rows with equal index
    // values in a fixed order.
    m_keySql = Cp1252ToUtf8("SELECT rowid FROM " + QuoteName(m_table->name) + " ORDER BY " + order + "rowid");
    m_currentIndex = index;
    const std::string quoted = QuoteName(m_table->indexes[static_cast<std::size_t>(index)].m_fields.front().m_strName);
    m_seekSql = Cp1252ToUtf8("SELECT rowid FROM " + QuoteName(m_table->name) + " WHERE " + quoted + "=?1 ORDER BY " +
                             quoted + ", rowid LIMIT 1");
    EndEdit();
    FetchKeys();
    m_position = -1;
    LandOn(0, 1);
}

// Searches the keys one by one and gives -1 for an unknown key. Unlike PositionOfKey it never adds
// one.
long CDaoRecordset::FindPosition(std::int64_t key) const
{
    if (!m_open || m_kind == SNAPSHOT)
        return -1;
    const auto found = std::find(m_keys.begin(), m_keys.end(), key);
    return found == m_keys.end() ? -1 : static_cast<long>(found - m_keys.begin());
}

// Gives the position of a rowid through a map that is built at the first call, so that repeated
// seeks need not search the whole list.
long CDaoRecordset::PositionOfKey(std::int64_t key)
{
    // The map is in step only while it has as many entries as m_keys; a differing size means that
    // it was cleared or not yet built.
    if (m_keyPositions.size() != m_keys.size()) {
        m_keyPositions.clear();
        m_keyPositions.reserve(m_keys.size());
        for (std::size_t i = 0; i < m_keys.size(); ++i)
            m_keyPositions.emplace(m_keys[i], static_cast<long>(i));
    }
    const auto found = m_keyPositions.find(key);
    if (found != m_keyPositions.end())
        return found->second;
    // A row that another record set added since this one opened.
    m_keys.push_back(key);
    m_keyPositions.emplace(key, static_cast<long>(m_keys.size() - 1));
    return static_cast<long>(m_keys.size() - 1);
}

// Looks the key up in the file, not in m_keys, and compares the first field of the current index
// only. Of several matching rows it takes the one with the lowest rowid. When nothing matches, the
// current row stays as it was.
bool CDaoRecordset::Seek(std::string_view comparison, const CVariant& key)
{
    CheckOpen();
    if (m_kind != TABLE || m_currentIndex < 0)
        throw CDaoException(DAO_ERROR_NO_CURRENT_INDEX, "Seek needs a table-type record set with a current index.");
    if (comparison != "=")
        throw CDaoException(DAO_ERROR_INVALID_ARGUMENT,
                            Sprintf("Seek compares with \"=\" only, not \"%s\".", comparison));
    // In SQL nothing equals Null, so such a key can't match any row.
    if (key.IsNull() || key.IsEmpty())
        return false;
    const CDaoIndexInfo& index = m_table->indexes[static_cast<std::size_t>(m_currentIndex)];
    const std::string& column = index.m_fields.front().m_strName;
    CDaoFieldInfo field = m_table->fields[static_cast<std::size_t>(m_table->FindField(column))];
    // A key longer than the field can match nothing, and is no error.
    if (field.m_nType == DAO_TEXT)
        field.m_nType = DAO_MEMO;
    const std::string quoted = QuoteName(column);
    CStatementUse use(m_pDatabase->Connection(),
                      Cp1252ToUtf8("SELECT rowid FROM " + QuoteName(m_table->name) + " WHERE " + quoted +
                                   "=?1 ORDER BY " + quoted + ", rowid LIMIT 1"));
    use.BindValue(1, key, field);
    if (!use.Step())
        return false;
    const std::int64_t rowid = use.Int(0);
    LandOn(PositionOfKey(rowid), 0);
    // False if the row was deleted between the search and the reading.
    return !m_currentDeleted;
}

int CDaoRecordset::GetFieldCount() const
{
    CheckOpen();
    return static_cast<int>(m_columns.size());
}

// Ignores case, surrounding spaces and brackets, and raises instead of returning -1. It makes no
// check for an open record set because Open calls it before m_open is set.
int CDaoRecordset::FieldIndex(std::string_view name) const
{
    const std::string_view wanted = ResolvedFieldName(name);
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (EqualIgnoringCase(m_columns[i].info.m_strName, wanted))
            return static_cast<int>(i);
    throw CDaoException(DAO_ERROR_ITEM_NOT_FOUND, Sprintf("The record set has no field '%s'.", wanted));
}

CDaoFieldInfo CDaoRecordset::GetFieldInfo(int index) const
{
    CheckOpen();
    if (index < 0 || index >= GetFieldCount())
        throw CDaoException(DAO_ERROR_ITEM_NOT_FOUND, Sprintf("The record set has no field number %ld.", index));
    return m_columns[static_cast<std::size_t>(index)].info;
}

CDaoFieldInfo CDaoRecordset::GetFieldInfo(std::string_view name) const
{
    CheckOpen();
    return m_columns[static_cast<std::size_t>(FieldIndex(name))].info;
}

CDaoRecordset::MemberValue CDaoRecordset::ReadMember(const Binding& binding) const
{
    switch (binding.type) {
    case MEMBER_LONG:
        return *static_cast<long*>(binding.member);
    case MEMBER_BOOL:
        return *static_cast<bool*>(binding.member);
    case MEMBER_DOUBLE:
        return *static_cast<double*>(binding.member);
    case MEMBER_DATE:
        return *static_cast<CDateTime*>(binding.member);
    case MEMBER_TEXT:
        return *static_cast<std::string*>(binding.member);
    default:
        return *static_cast<ByteArray*>(binding.member);
    }
}

// Puts a value into the member, converted to the member's type. Null or a value of an unfitting
// type gives 0, false, a null date or an empty text, so only the binding's null mark tells a Null
// from a real 0.
void CDaoRecordset::WriteMember(Binding& binding, const CVariant& value)
{
    const auto number = value.NumberOrFlag();
    switch (binding.type) {
    // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3. A
    // Boolean true arrives as -1.
    case MEMBER_LONG:
        *static_cast<long*>(binding.member) = number ? static_cast<long>(std::llround(*number)) : 0;
        break;
    case MEMBER_BOOL:
        *static_cast<bool*>(binding.member) = number && *number != 0;
        break;
    case MEMBER_DOUBLE:
        *static_cast<double*>(binding.member) = number ? *number : 0.0;
        break;
    case MEMBER_DATE:
        *static_cast<CDateTime*>(binding.member) =
            value.Holds<CDateTime>() ? value.Get<CDateTime>() : CDateTime::Null();
        break;
    case MEMBER_TEXT:
        *static_cast<std::string*>(binding.member) =
            value.Holds<std::string>() ? value.Get<std::string>() : std::string();
        break;
    default:
        *static_cast<ByteArray*>(binding.member) = value.Holds<ByteArray>() ? value.Get<ByteArray>() : ByteArray();
        break;
    }
}

CVariant CDaoRecordset::MemberVariant(const Binding& binding) const
{
    switch (binding.type) {
    case MEMBER_LONG: {
        const long value = *static_cast<long*>(binding.member);
        // A long may be wider than 32 bits; 3000000000 does not fit VT_I4 and is passed on as a
        // double.
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
            return CVariant(static_cast<double>(value));
        return CVariant(static_cast<std::int32_t>(value));
    }
    case MEMBER_BOOL:
        return CVariant(*static_cast<bool*>(binding.member));
    case MEMBER_DOUBLE:
        return CVariant(*static_cast<double*>(binding.member));
    case MEMBER_DATE: {
        const CDateTime& date = *static_cast<CDateTime*>(binding.member);
        // An invalid date is written as Null.
        return date.IsValid() ? CVariant(date) : CVariant::MakeNull();
    }
    case MEMBER_TEXT:
        return CVariant(*static_cast<std::string*>(binding.member));
    default:
        return CVariant(*static_cast<ByteArray*>(binding.member));
    }
}

// Tells whether the caller has assigned to the member since FillMembers or ClearMembers took the
// snapshot. Assigning an equal value does not count as a change.
bool CDaoRecordset::MemberChanged(const Binding& binding) const
{
    const MemberValue now = ReadMember(binding);
    if (binding.type == MEMBER_DOUBLE) {
        const double a = std::get<double>(now);
        const double b = std::get<double>(binding.snapshot);
        // NaN differs from itself in a plain comparison, so an untouched member after AddNew would
        // look changed. Comparing bits also tells 0.0 from -0.0.
        return std::bit_cast<std::uint64_t>(a) != std::bit_cast<std::uint64_t>(b) && !(std::isnan(a) && std::isnan(b));
    }
    return now != binding.snapshot;
}

// Copies the current row into the members. The snapshot is read back from the member after the
// conversion, so rounding alone is not taken for a change.
void CDaoRecordset::FillMembers()
{
    for (Binding& binding : m_bindings) {
        const CVariant& value = m_current[static_cast<std::size_t>(binding.field)];
        binding.null = value.IsNull();
        WriteMember(binding, value);
        binding.snapshot = ReadMember(binding);
        binding.dirty = false;
        binding.setNull = false;
    }
}

// Gives the members their starting values for a new row. One that still equals its snapshot at
// Update is left out of the INSERT, so the column gets its default. To write a false or an empty
// text, the caller has to mark the field through SetFieldValue or SetFieldNull with null=false.
void CDaoRecordset::ClearMembers()
{
    for (Binding& binding : m_bindings) {
        switch (binding.type) {
        case MEMBER_LONG:
            *static_cast<long*>(binding.member) = UNSET_LONG;
            break;
        case MEMBER_BOOL:
            *static_cast<bool*>(binding.member) = false;
            break;
        case MEMBER_DOUBLE:
            *static_cast<double*>(binding.member) = std::numeric_limits<double>::quiet_NaN();
            break;
        case MEMBER_DATE:
            *static_cast<CDateTime*>(binding.member) = CDateTime::Null();
            break;
        case MEMBER_TEXT:
            static_cast<std::string*>(binding.member)->clear();
            break;
        default:
            static_cast<ByteArray*>(binding.member)->clear();
            break;
        }
        binding.snapshot = ReadMember(binding);
        binding.null = true;
        binding.dirty = false;
        binding.setNull = false;
    }
}

// Finds the binding by address, so callers must pass the bound member itself and not a copy.
const CDaoRecordset::Binding* CDaoRecordset::FindBinding(const void* member) const
{
    for (const Binding& binding : m_bindings)
        if (binding.member == member)
            return &binding;
    throw CDaoException(DAO_ERROR_INVALID_ARGUMENT, "The member is not bound to a field.");
}

// A field marked by SetFieldNull or SetFieldValue follows that mark. Otherwise it is Null if it
// was loaded so and the member has not been assigned since.
bool CDaoRecordset::IsFieldNull(const void* member) const
{
    const Binding& binding = *FindBinding(member);
    if (binding.dirty)
        return binding.setNull;
    return binding.null && !MemberChanged(binding);
}

void CDaoRecordset::SetFieldNull(const void* member, bool null)
{
    Binding& binding = const_cast<Binding&>(*FindBinding(member));
    // The mark makes Update write the field even if its value equals the snapshot.
    binding.dirty = true;
    binding.setNull = null;
    if (null)
        WriteMember(binding, CVariant::MakeNull());
}

void CDaoRecordset::EndEdit()
{
    m_editMode = DAO_EDIT_NONE;
    m_pending.clear();
}

void CDaoRecordset::AddNew()
{
    CheckEditable();
    // Values from an unfinished edit are dropped, not written.
    EndEdit();
    ClearMembers();
    m_editMode = DAO_EDIT_ADD;
}

// Reads the row again before the edit starts, so that the snapshots hold what the file has now and
// changes made elsewhere since the move are not written over with old values.
void CDaoRecordset::Edit()
{
    CheckEditable();
    CheckCurrent();
    EndEdit();
    if (!LoadCurrent()) {
        m_currentDeleted = true;
        throw CDaoException(DAO_ERROR_RECORD_DELETED, "The current row has been deleted.");
    }
    FillMembers();
    m_editMode = DAO_EDIT_IN_PROGRESS;
}

void CDaoRecordset::CancelUpdate()
{
    CheckOpen();
    if (m_editMode == DAO_EDIT_NONE)
        throw CDaoException(DAO_ERROR_UPDATE_WITHOUT_EDIT, "There is no edit to cancel.");
    EndEdit();
    // After a cancelled AddNew the members show the current row again, if there is one.
    if (m_position >= 0 && m_position < GetRecordCount() && !m_currentDeleted && !m_current.empty())
        FillMembers();
}

// Collects the changed fields, then runs one INSERT or UPDATE. If that fails to run, the edit mode
// and the values stay, so the caller can correct them and call Update again or cancel. After an
// AddNew the current row is still the one from before.
void CDaoRecordset::Update()
{
    CheckOpen();
    if (m_editMode == DAO_EDIT_NONE)
        throw CDaoException(DAO_ERROR_UPDATE_WITHOUT_EDIT, "Update needs AddNew or Edit first.");
    std::vector<std::pair<int, CVariant>> writes;
    for (const auto& [field, value] : m_pending)
        writes.emplace_back(field, value);
    for (const Binding& binding : m_bindings) {
        // A value in m_pending comes before the member bound to the same field.
        if (m_pending.count(binding.field))
            continue;
        if (binding.dirty)
            writes.emplace_back(binding.field, binding.setNull ? CVariant::MakeNull() : MemberVariant(binding));
        else if (MemberChanged(binding))
            writes.emplace_back(binding.field, MemberVariant(binding));
    }
    // Field order gives the same set of fields the same shape and the same parameter numbers,
    // wherever the values came from. The check below runs before anything is written.
    std::sort(writes.begin(), writes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [field, value] : writes)
        if (m_columns[static_cast<std::size_t>(field)].tableField < 0)
            throw CDaoException(
                DAO_ERROR_NOT_UPDATABLE,
                Sprintf("The field '%s' can't be changed.", m_columns[static_cast<std::size_t>(field)].info.m_strName));

    CSqliteConnection& connection = m_pDatabase->Connection();
    auto tableField = [&](int field) -> const CDaoFieldInfo& {
        // Goes from the result column to the field of the table, whose real name the statement
        // needs even when the query gave it an alias.
        return m_table->fields[static_cast<std::size_t>(m_columns[static_cast<std::size_t>(field)].tableField)];
    };
    // The statement's text depends only on which fields are written.
    std::string shape(1, m_editMode == DAO_EDIT_ADD ? 'A' : 'E');
    for (const auto& write : writes)
        shape += std::to_string(write.first) + ",";
    // Writing fields 1 and 3 in an edit gives the shape E1,3, and its text is built once until
    // Close. A new entry is empty, which is the sign to build it.
    std::string& sql = m_writeSql[shape];
    if (m_editMode == DAO_EDIT_ADD) {
        if (sql.empty()) {
            std::string text = "INSERT INTO " + QuoteName(m_table->name);
            if (writes.empty()) {
                text += " DEFAULT VALUES";
            } else {
                std::string names, values;
                for (std::size_t i = 0; i < writes.size(); ++i) {
                    names += (i ? ", " : "") + QuoteName(tableField(writes[i].first).m_strName);
                    // Parameters count from 1, so two fields give ?1, ?2.
                    values += (i ? ", ?" : "?") + std::to_string(i + 1);
                }
                text += " (" + names + ") VALUES (" + values + ")";
            }
            sql = Cp1252ToUtf8(text);
        }
        {
            CStatementUse use(connection, sql);
            for (std::size_t i = 0; i < writes.size(); ++i)
                use.BindValue(static_cast<int>(i + 1), writes[i].second, tableField(writes[i].first));
            use.Step();
        }
        const long count = GetRecordCount();
        // Past the end the position equals the count. With 5 rows it is 5, which would suddenly
        // name the new row, so it is moved on to 6 below.
        const bool atEnd = m_position >= count;
        m_keys.push_back(connection.LastRowid());
        // Adds the new key to the map only if the map was complete before; otherwise PositionOfKey
        // rebuilds it.
        if (m_keyPositions.size() + 1 == m_keys.size())
            m_keyPositions.emplace(m_keys.back(), static_cast<long>(m_keys.size() - 1));
        EndEdit();
        if (atEnd)
            m_position = GetRecordCount();
        if (m_position >= 0 && m_position < GetRecordCount() && !m_currentDeleted && !m_current.empty())
            FillMembers();
        return;
    }

    // An edit that changed nothing runs no statement.
    if (!writes.empty()) {
        if (sql.empty()) {
            std::string text = "UPDATE " + QuoteName(m_table->name) + " SET ";
            for (std::size_t i = 0; i < writes.size(); ++i)
                text +=
                    (i ? ", " : "") + QuoteName(tableField(writes[i].first).m_strName) + "=?" + std::to_string(i + 1);
            text += " WHERE rowid=?" + std::to_string(writes.size() + 1);
            sql = Cp1252ToUtf8(text);
        }
        CStatementUse use(connection, sql);
        for (std::size_t i = 0; i < writes.size(); ++i)
            use.BindValue(static_cast<int>(i + 1), writes[i].second, tableField(writes[i].first));
        use.BindInt(static_cast<int>(writes.size() + 1), m_keys[static_cast<std::size_t>(m_position)]);
        use.Step();
        // No row with this rowid was found, so it was deleted after Edit had read it.
        if (connection.Changes() == 0) {
            EndEdit();
            m_currentDeleted = true;
            throw CDaoException(DAO_ERROR_RECORD_DELETED, "The row was deleted before the change could be written.");
        }
    }
    EndEdit();
    // Reads the row back, so that the members show what the file really holds after the write.
    if (LoadCurrent())
        FillMembers();
    else
        m_currentDeleted = true;
}

// Deletes the current row from the file and then from m_keys. There is no current row to read
// until the next move.
void CDaoRecordset::Delete()
{
    CheckEditable();
    CheckCurrent();
    EndEdit();
    CSqliteConnection& connection = m_pDatabase->Connection();
    {
        CStatementUse use(connection, Cp1252ToUtf8("DELETE FROM " + QuoteName(m_table->name) + " WHERE rowid=?1"));
        use.BindInt(1, m_keys[static_cast<std::size_t>(m_position)]);
        use.Step();
    }
    if (connection.Changes() == 0) {
        m_currentDeleted = true;
        throw CDaoException(DAO_ERROR_RECORD_DELETED, "The current row has been deleted.");
    }
    m_keys.erase(m_keys.begin() + m_position);
    // The positions of all keys behind the deleted one have shifted by one.
    m_keyPositions.clear();
    m_currentDeleted = true;
    // Tells MoveNext that the following row already stands at m_position.
    m_removedCurrent = true;
}

// During an edit the new value counts: first the one in m_pending, then the bound member. An
// untouched field gives Null in a new row and the loaded value in an edited one.
CVariant CDaoRecordset::GetFieldValue(int index) const
{
    CheckOpen();
    if (index < 0 || index >= GetFieldCount())
        throw CDaoException(DAO_ERROR_ITEM_NOT_FOUND, Sprintf("The record set has no field number %ld.", index));
    if (m_editMode != DAO_EDIT_NONE) {
        if (const auto pending = m_pending.find(index); pending != m_pending.end())
            return pending->second;
        for (const Binding& binding : m_bindings)
            if (binding.field == index)
                return IsFieldNull(binding.member) ? CVariant::MakeNull() : MemberVariant(binding);
        if (m_editMode == DAO_EDIT_ADD)
            return CVariant::MakeNull();
    }
    CheckCurrent();
    return m_current[static_cast<std::size_t>(index)];
}

CVariant CDaoRecordset::GetFieldValue(std::string_view name) const
{
    CheckOpen();
    return GetFieldValue(FieldIndex(name));
}

// Sets a field of the edit in progress; nothing reaches the file before Update. A bound field goes
// into its member, so that the member and the record set agree, and any other waits in m_pending.
void CDaoRecordset::SetFieldValue(std::string_view name, const CVariant& value)
{
    CheckEditable();
    if (m_editMode == DAO_EDIT_NONE)
        throw CDaoException(DAO_ERROR_UPDATE_WITHOUT_EDIT, "A field can only be set after AddNew or Edit.");
    const int index = FieldIndex(name);
    const Column& column = m_columns[static_cast<std::size_t>(index)];
    if (column.tableField < 0)
        throw CDaoException(DAO_ERROR_NOT_UPDATABLE,
                            Sprintf("The field '%s' can't be changed.", column.info.m_strName));
    const CDaoFieldInfo& field = m_table->fields[static_cast<std::size_t>(column.tableField)];
    // Checked here so that a text that is too long is refused while the edit is still open. A text
    // of exactly m_lSize passes.
    if (field.m_nType == DAO_TEXT && value.Holds<std::string>() &&
        static_cast<std::int64_t>(value.Get<std::string>().size()) > field.m_lSize)
        throw CDaoException(DAO_ERROR_TOO_LONG,
                            Sprintf("The text of %ld characters is too long for the field '%s' of %ld.",
                                    static_cast<long>(value.Get<std::string>().size()), field.m_strName,
                                    static_cast<long>(field.m_lSize)));
    for (Binding& binding : m_bindings) {
        if (binding.field == index) {
            WriteMember(binding, value);
            binding.dirty = true;
            // The mark keeps the Null, since the member itself can only hold 0 or an empty value
            // for it.
            binding.setNull = value.IsNull() || value.IsEmpty();
            return;
        }
    }
    m_pending[index] = value;
}

// Strips surrounding spaces and then one pair of brackets: " [Order Date] " gives "Order Date".
// The result points into the caller's text, which must outlive it.
std::string_view ResolvedFieldName(std::string_view name)
{
    // isspace is undefined for negative values, which characters above 127 have where char is
    // signed; the cast avoids that.
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front())))
        name.remove_prefix(1);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
        name.remove_suffix(1);
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    return name;
}
