#pragma once
// One open database file: the form database of a document, or any SQLite file that the sqlite3 program
// made. It runs statements of the query dialect, deletes tables, and keeps the default workspace's
// transactions (nested ones become savepoints). Closing it closes its record sets and table definitions.
// Every failure raises CDaoException; a file that another program has locked is waited for a few seconds.

#include "platform/database/dao_types.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CSqliteConnection;
class CDaoRecordset;
class CDaoTableDef;

class CDaoDatabase
{
public:
    CDaoDatabase();
    ~CDaoDatabase();
    CDaoDatabase(const CDaoDatabase&) = delete;
    CDaoDatabase& operator=(const CDaoDatabase&) = delete;

    // Makes a new database file and opens it; fails when the file exists. Its texts compare without case.
    void Create(const std::string& path);
    // Opens an existing file for reading and writing, shared with other programs.
    void Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_connection != nullptr; }
    // The path of the open file.
    const std::string& GetName() const { return m_path; }
    // The file under the path is no longer what the open database stands for: the open file was deleted, moved
    // away or replaced by another (it is then no longer what anybody sees, and changes to it are refused), or the
    // file can be written now when it could not at the opening, or the other way round. Opening it again gives
    // the file as it is now.
    bool NeedsReopening() const;

    // Raises ITEM_NOT_FOUND when there is no such table.
    CDaoTableDefInfo GetTableDefInfo(std::string_view tableName);
    void DeleteTableDef(std::string_view tableName);
    // Runs one statement of the dialect; any failure raises and leaves the file as it was.
    void Execute(const std::string& sql);

    void BeginTrans();
    // As BeginTrans, and takes the file's write lock at once: a file that another program holds for longer than
    // the wait fails here, before the caller does anything that the transaction's writes must book.
    void BeginWriteTrans();
    void CommitTrans();
    void Rollback();

    // Makes the auto-increment counter of target continue above every id that source ever gave out, so that
    // rows copied into a rebuilt table never meet an id again that a deleted row had.
    void CarryAutoIncrement(std::string_view source, std::string_view target);

    // Keeps one index of the engine's own over these columns of the table, so that queries that read only
    // them read the small index instead of rows with long texts. No table definition lists it and a rebuilt
    // table does not inherit it; it is made again when the columns differ. Costs every write to the table.
    void KeepCoveringIndex(std::string_view tableName, const std::vector<std::string>& columns);

    // Called with the text of each statement that is about to change the file: failure and crash tests
    // throw or end the process from it.
    void SetBeforeWriteHook(std::function<void(const std::string& sql)> hook);

private:
    friend class CDaoRecordset;
    friend class CDaoTableDef;
    CSqliteConnection& Connection() const;
    void CheckOpen() const;
    void Attach(CDaoRecordset* recordset) { m_recordsets.push_back(recordset); }
    void Detach(CDaoRecordset* recordset);
    void Attach(CDaoTableDef* tableDef) { m_tableDefs.push_back(tableDef); }
    void Detach(CDaoTableDef* tableDef);

    std::unique_ptr<CSqliteConnection> m_connection;
    std::string m_path;
    std::vector<CDaoRecordset*> m_recordsets;
    std::vector<CDaoTableDef*> m_tableDefs;
    std::function<void(const std::string& sql)> m_beforeWrite;
};
