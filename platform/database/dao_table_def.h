#pragma once
// The definition of one table: made new (Create, then fields and indexes, then Append) or opened on an
// existing table to read its fields and indexes, rename it, or add indexes. What a definition says about its
// fields (type, size, auto-increment, required) is read back the same from the file, which stays an ordinary
// SQLite database with declared column types. Index names belong to their table, as callers expect; the
// file's own index names are made unique behind them.

#include "platform/database/dao_types.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDaoDatabase;
struct CTableSchema;

class CDaoTableDef
{
public:
    explicit CDaoTableDef(CDaoDatabase* database);
    ~CDaoTableDef();
    CDaoTableDef(const CDaoTableDef&) = delete;
    CDaoTableDef& operator=(const CDaoTableDef&) = delete;

    // Starts a new definition, not yet in the database.
    void Create(const std::string& name);
    // Puts a new definition with its fields and indexes into the database.
    void Append();
    // Opens the definition of an existing table; ITEM_NOT_FOUND when there is none.
    void Open(const std::string& name);
    void Close();
    bool IsOpen() const { return m_open; }
    const std::string& GetName() const { return m_name; }
    // Renames the table; its indexes keep their names within it.
    void SetName(const std::string& name);

    // Before Append only.
    void CreateField(const CDaoFieldInfo& field);
    // Before Append it waits for it; afterwards the index is made at once.
    void CreateIndex(const CDaoIndexInfo& index);

    int GetFieldCount() const { return static_cast<int>(m_fields.size()); }
    // ITEM_NOT_FOUND for an index or name that the table lacks.
    CDaoFieldInfo GetFieldInfo(int index) const;
    CDaoFieldInfo GetFieldInfo(std::string_view name) const;
    int GetIndexCount() const { return static_cast<int>(m_indexes.size()); }
    CDaoIndexInfo GetIndexInfo(int index) const;
    CDaoIndexInfo GetIndexInfo(std::string_view name) const;
    long GetRecordCount() const;

private:
    void CheckOpen() const;
    void Reload();
    std::string IndexStatement(const CDaoIndexInfo& index) const;

    CDaoDatabase* m_database;
    std::string m_name;
    bool m_open = false;
    bool m_appended = false;
    std::vector<CDaoFieldInfo> m_fields;
    std::vector<CDaoIndexInfo> m_indexes;
    std::vector<CDaoIndexInfo> m_pendingIndexes;
};
