#pragma once
// Inside the database engine only: the one wrapper of SQLite's connection and statement handles. A connection
// keeps its prepared statements in a bounded cache and every use resets its statement, so that no half-read
// statement holds a lock on the file. It also keeps what the engine knows of each table's schema, and turns
// SQLite's failures into CDaoException with a readable description.

#include "platform/core/ascii_case.h"
#include "platform/core/variant.h"
#include "platform/database/dao_types.h"
#include "platform/database/jet_dialect.h"

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A table as the engine describes it.
struct CTableSchema
{
    std::string name;
    std::vector<CDaoFieldInfo> fields;
    std::vector<CDaoIndexInfo> indexes;
    std::vector<std::string> sqliteIndexNames; // beside indexes
    int autoIncrementField = -1;
    bool hasRowid = true;

    // The field's position, or -1.
    int FindField(std::string_view name) const;
    int FindIndex(std::string_view name) const;
};

// The SQLite names of the engine's private indexes begin so; table definitions never show them.
inline constexpr std::string_view PRIVATE_INDEX_PREFIX = "qn~covering";

// The declared SQLite type of a field, with its size.
std::string DeclaredType(const CDaoFieldInfo& field);
// The field type and size that a declared SQLite type stands for.
std::pair<std::int16_t, std::int32_t> TypeFromDeclared(std::string_view declared);

class CSqliteConnection
{
public:
    // Opens an existing file, reading its header so that a foreign or damaged file fails here.
    static std::unique_ptr<CSqliteConnection> Open(const std::string& path);
    // Makes a new, empty database; fails when the file exists.
    static std::unique_ptr<CSqliteConnection> Create(const std::string& path);
    ~CSqliteConnection();
    CSqliteConnection(const CSqliteConnection&) = delete;
    CSqliteConnection& operator=(const CSqliteConnection&) = delete;

    // A statement from the cache; the caller resets it after use (CStatementUse does).
    sqlite3_stmt* Prepare(const std::string& sqlUtf8, bool& owned);
    // Runs one statement that returns no rows.
    void Run(const std::string& sqlUtf8);
    [[noreturn]] void Fail(int result) const;
    sqlite3* Handle() const { return m_db; }
    const std::string& Path() const { return m_path; }
    std::int64_t LastRowid() const { return sqlite3_last_insert_rowid(m_db); }
    long Changes() const { return sqlite3_changes(m_db); }
    // The file under the path is no longer what this connection stands for: another file (the open one was
    // deleted, moved away or replaced), or a file that can be written now when it could not at the opening, or
    // the other way round.
    bool NeedsReopening() const;

    // The table's schema, or null when there is no such table.
    std::shared_ptr<const CTableSchema> FindTable(std::string_view name);
    // The Boolean columns of every table that the statement names.
    JetBooleans BooleansOf(const CJetStatement& statement);
    // Translates a statement of the dialect into SQLite's, in UTF-8.
    std::string Translate(const CJetStatement& statement);

    // Called before each statement that changes the file, with its text; tests use it to inject failures.
    std::function<void(const std::string& sql)> m_beforeWrite;
    int m_transactionDepth = 0;
    // The outermost transaction began with the write lock, so it ends with COMMIT or ROLLBACK.
    bool m_writeLocked = false;

private:
    CSqliteConnection(sqlite3* db, std::string path);
    void Configure(bool fresh);
    std::shared_ptr<const CTableSchema> LoadTable(std::string_view name);

    sqlite3* m_db;
    std::string m_path;

    struct CacheEntry
    {
        sqlite3_stmt* statement;
        std::list<std::string>::iterator age;
    };
    std::unordered_map<std::string, CacheEntry> m_cache;
    std::list<std::string> m_ages; // most recently used first

    std::int64_t m_schemaVersion = -1;
    std::unordered_map<std::string, std::shared_ptr<const CTableSchema>> m_tables; // by lower-case name
};

// One use of a statement: binds, steps and reads, and resets the statement when it goes.
class CStatementUse
{
public:
    CStatementUse(CSqliteConnection& connection, const std::string& sqlUtf8);
    ~CStatementUse();
    CStatementUse(const CStatementUse&) = delete;
    CStatementUse& operator=(const CStatementUse&) = delete;

    // True while there is a row; throws on failure.
    bool Step();
    void BindNull(int index);
    void BindInt(int index, std::int64_t value);
    void BindText(int index, std::string_view cp1252);
    // Binds a value converted for a field of the given type; raises for a value that doesn't fit.
    void BindValue(int index, const CVariant& value, const CDaoFieldInfo& field);
    // A column read as a field of the given type; 0 reads it by what SQLite holds.
    CVariant Read(int column, std::int16_t type) const;
    std::int64_t Int(int column) const { return sqlite3_column_int64(m_statement, column); }
    std::string Text(int column) const;
    bool IsNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    sqlite3_stmt* Handle() const { return m_statement; }

private:
    CSqliteConnection& m_connection;
    sqlite3_stmt* m_statement;
    bool m_owned = false;
    bool m_started = false;
};

// Stored date texts: "YYYY-MM-DD HH:MM:SS", local time.
std::string StoredDate(const CDateTime& date);
CDateTime DateFromStored(std::string_view text);
