/*
 * Does its work through one CSqliteConnection, which lives from Create or Open until Close;
 * Connection() hands it out and raises when there is none. Close first closes the attached record
 * sets and table definitions, which still need the connection. Transactions are numbered
 * savepoints counted in the connection's m_transactionDepth. BeginWriteTrans puts a real
 * transaction around the outermost savepoint, and m_writeLocked tells CommitTrans and Rollback to
 * end that one too.
 */
#include "platform/database/dao_database.h"

#include "platform/core/codepage.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/database/dao_recordset.h"
#include "platform/database/dao_table_def.h"
#include "platform/database/sqlite_connection.h"

#include <algorithm>

CDaoDatabase::CDaoDatabase() = default;

CDaoDatabase::~CDaoDatabase()
{
    Close();
}

void CDaoDatabase::Create(const std::string& path)
{
    Close();
    m_connection = CSqliteConnection::Create(path);
    m_connection->m_beforeWrite = m_beforeWrite;
    m_path = path;
}

void CDaoDatabase::Open(const std::string& path)
{
    // The old database goes first, so a failed opening leaves none open.
    Close();
    m_connection = CSqliteConnection::Open(path);
    m_connection->m_beforeWrite = m_beforeWrite;
    m_path = path;
}

void CDaoDatabase::Close()
{
    // Closing a record set detaches it, so work on copies.
    for (CDaoRecordset* recordset : std::vector<CDaoRecordset*>(m_recordsets))
        recordset->Close();
    for (CDaoTableDef* tableDef : std::vector<CDaoTableDef*>(m_tableDefs))
        tableDef->Close();
    // One ROLLBACK ends the transaction with the savepoints nested in it. Its failure is swallowed
    // because the destructor comes through here as well.
    if (m_connection && m_connection->m_transactionDepth > 0) {
        // An open transaction is abandoned, as when the program ends.
        try {
            m_connection->Run("ROLLBACK");
        } catch (const CException&) {
        }
    }
    m_connection.reset();
    m_path.clear();
}

bool CDaoDatabase::NeedsReopening() const
{
    return m_connection && m_connection->NeedsReopening();
}

CSqliteConnection& CDaoDatabase::Connection() const
{
    CheckOpen();
    return *m_connection;
}

void CDaoDatabase::CheckOpen() const
{
    if (!m_connection)
        throw CDaoException(DAO_ERROR_INVALID_ARGUMENT, "The database is not open.");
}

void CDaoDatabase::Detach(CDaoRecordset* recordset)
{
    std::erase(m_recordsets, recordset);
}

void CDaoDatabase::Detach(CDaoTableDef* tableDef)
{
    std::erase(m_tableDefs, tableDef);
}

// Finds the indexes of this table whose names start with the private prefix, keeps a single one
// that already fits, and otherwise drops them all and makes a new one. An empty column list only
// drops.
void CDaoDatabase::KeepCoveringIndex(std::string_view tableName, const std::vector<std::string>& columns)
{
    CSqliteConnection& connection = Connection();
    const auto table = connection.FindTable(tableName);
    if (!table)
        throw CDaoException(DAO_ERROR_ITEM_NOT_FOUND, Sprintf("There is no table '%s'.", tableName));
    std::vector<std::string> existing;
    {
        CStatementUse use(connection, "SELECT name FROM sqlite_schema WHERE type='index' AND tbl_name=?1 "
                                      "AND substr(name, 1, ?2)=?3");
        use.BindText(1, table->name);
        use.BindInt(2, static_cast<std::int64_t>(PRIVATE_INDEX_PREFIX.size()));
        use.BindText(3, PRIVATE_INDEX_PREFIX);
        while (use.Step())
            existing.push_back(use.Text(0));
    }
    if (existing.size() == 1) {
        std::vector<std::string> indexed;
        // SQLite adds the rowid to an index as a column with key=0; key=1 leaves it out, so that
        // the list can equal the columns asked for. Their order counts, their case does not.
        CStatementUse use(connection, "SELECT name FROM pragma_index_xinfo(?1) WHERE key=1 ORDER BY seqno");
        use.BindText(1, existing.front());
        while (use.Step())
            indexed.push_back(use.Text(0));
        if (std::equal(indexed.begin(), indexed.end(), columns.begin(), columns.end(),
                       [](const std::string& a, const std::string& b) { return EqualIgnoringCase(a, b); }))
            return;
    }
    for (const std::string& name : existing)
        connection.Run(Cp1252ToUtf8("DROP INDEX " + QuoteName(name)));
    if (columns.empty())
        return;
    // Index names are global to the file, and a renamed backup table keeps its own.
    std::string name;
    // Takes the first free number: with 1 and 2 in use anywhere in the file, the new index gets 3.
    // Case is ignored because SQLite ignores it in names.
    for (int number = 1;; ++number) {
        name = std::string(PRIVATE_INDEX_PREFIX) + std::to_string(number);
        CStatementUse use(connection, "SELECT 1 FROM sqlite_schema WHERE name=?1 COLLATE NOCASE");
        use.BindText(1, name);
        if (!use.Step())
            break;
    }
    std::string list;
    for (const std::string& column : columns)
        list += (list.empty() ? "" : ", ") + QuoteName(column);
    connection.Run(
        Cp1252ToUtf8("CREATE INDEX " + QuoteName(name) + " ON " + QuoteName(table->name) + " (" + list + ")"));
}

CDaoTableDefInfo CDaoDatabase::GetTableDefInfo(std::string_view tableName)
{
    const auto table = Connection().FindTable(tableName);
    if (!table)
        throw CDaoException(DAO_ERROR_ITEM_NOT_FOUND, Sprintf("There is no table '%s'.", tableName));
    CDaoTableDefInfo info;
    info.m_strName = table->name;
    CStatementUse count(Connection(), "SELECT count(*) FROM " + QuoteName(table->name));
    if (count.Step())
        info.m_lRecordCount = static_cast<long>(count.Int(0));
    return info;
}

void CDaoDatabase::DeleteTableDef(std::string_view tableName)
{
    const auto table = Connection().FindTable(tableName);
    if (!table)
        throw CDaoException(DAO_ERROR_ITEM_NOT_FOUND, Sprintf("There is no table '%s'.", tableName));
    Connection().Run("DROP TABLE " + QuoteName(table->name));
}

void CDaoDatabase::Execute(const std::string& sql)
{
    CSqliteConnection& connection = Connection();
    const CJetStatement statement(sql);
    CStatementUse use(connection, connection.Translate(statement));
    // The statement is stepped to its end so that it takes full effect; rows that it returns are
    // dropped.
    while (use.Step()) {
    }
}

void CDaoDatabase::BeginTrans()
{
    CSqliteConnection& connection = Connection();
    // At depth 0 this makes workspace1, inside that workspace2. The depth grows only after the
    // savepoint exists, so a failure leaves the two in step.
    connection.Run(Sprintf("SAVEPOINT workspace%d", connection.m_transactionDepth + 1));
    ++connection.m_transactionDepth;
}

void CDaoDatabase::BeginWriteTrans()
{
    CSqliteConnection& connection = Connection();
    // SQLite refuses BEGIN inside a transaction, so a nested call is only another savepoint.
    if (connection.m_transactionDepth > 0) {
        BeginTrans();
        return;
    }
    connection.Run("BEGIN IMMEDIATE");
    connection.m_writeLocked = true;
    try {
        BeginTrans();
    } catch (const CException&) {
        // Without its savepoint the outer transaction would stay open at depth 0, where neither
        // CommitTrans nor Rollback could end it.
        connection.m_writeLocked = false;
        connection.Run("ROLLBACK");
        throw;
    }
}

void CDaoDatabase::CommitTrans()
{
    CSqliteConnection& connection = Connection();
    if (connection.m_transactionDepth == 0)
        throw CDaoException(DAO_ERROR_INVALID_ARGUMENT, "There is no transaction to commit.");
    // Releasing an inner savepoint only hands its changes to the one around it. Releasing
    // workspace1 commits by itself, unless BeginWriteTrans opened a transaction around it; then
    // the COMMIT below does that.
    connection.Run(Sprintf("RELEASE workspace%d", connection.m_transactionDepth));
    --connection.m_transactionDepth;
    if (connection.m_transactionDepth == 0 && connection.m_writeLocked) {
        // Depth and flag are already reset if COMMIT fails, so the caller must not call Rollback
        // for it: that would raise or undo nothing of this transaction.
        connection.m_writeLocked = false;
        try {
            connection.Run("COMMIT");
        } catch (const CException&) {
            // A commit that failed leaves nothing half done: what the transaction wrote is gone.
            if (!sqlite3_get_autocommit(connection.Handle()))
                connection.Run("ROLLBACK");
            throw;
        }
    }
}

void CDaoDatabase::Rollback()
{
    CSqliteConnection& connection = Connection();
    if (connection.m_transactionDepth == 0)
        throw CDaoException(DAO_ERROR_INVALID_ARGUMENT, "There is no transaction to roll back.");
    const int depth = connection.m_transactionDepth;
    // ROLLBACK TO undoes the changes but leaves the savepoint standing; RELEASE then removes it,
    // so that its number can be used again.
    connection.Run(Sprintf("ROLLBACK TO workspace%d", depth));
    connection.Run(Sprintf("RELEASE workspace%d", depth));
    --connection.m_transactionDepth;
    if (connection.m_transactionDepth == 0 && connection.m_writeLocked) {
        connection.m_writeLocked = false;
        // The changes are already undone here; this ends the outer transaction and gives up the
        // write lock.
        connection.Run("ROLLBACK");
    }
}

void CDaoDatabase::CarryAutoIncrement(std::string_view source, std::string_view target)
{
    CSqliteConnection& connection = Connection();
    const auto from = connection.FindTable(source);
    const auto to = connection.FindTable(target);
    if (!from || !to)
        throw CDaoException(DAO_ERROR_ITEM_NOT_FOUND,
                            Sprintf("There is no table '%s'.", !from ? std::string(source) : std::string(target)));
    if (from->autoIncrementField < 0 || to->autoIncrementField < 0)
        return;
    std::int64_t last = 0;
    {
        CStatementUse use(connection, "SELECT seq FROM sqlite_sequence WHERE name=?1");
        use.BindText(1, from->name);
        // No row in sqlite_sequence means that the source has no counter to carry.
        if (!use.Step())
            return;
        last = use.Int(0);
    }
    {
        // The larger number wins: a source at 57 lifts a target at 40 to 57, and a target at 80
        // stays there.
        CStatementUse use(connection, "UPDATE sqlite_sequence SET seq=max(seq, ?2) WHERE name=?1");
        use.BindText(1, to->name);
        use.BindInt(2, last);
        use.Step();
    }
    // A target that has not had a row inserted yet has no counter to update, so one is added.
    if (connection.Changes() == 0) {
        CStatementUse use(connection, "INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)");
        use.BindText(1, to->name);
        use.BindInt(2, last);
        use.Step();
    }
}

void CDaoDatabase::SetBeforeWriteHook(std::function<void(const std::string& sql)> hook)
{
    m_beforeWrite = std::move(hook);
    if (m_connection)
        m_connection->m_beforeWrite = m_beforeWrite;
}
