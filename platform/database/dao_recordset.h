#pragma once
// The rows of a table or query, one current row at a time. A subclass binds members to columns by name
// (Bind in its constructor); they are filled on every move and written back by Update.
//
// - Table type: a whole table in the order of its current index; Seek("=", value) finds a row by that index.
// - Dynaset: the keys of the query's rows, fetched at open and never refetched until Requery, so that changing
//   a row so that it leaves the query neither skips nor repeats a row. Each row is read when it is visited, so
//   a caller can show row n of 100,000 by SetAbsolutePosition(n) without reading the others.
// - A query with aggregates, GROUP BY, DISTINCT or joins opens read-only, its rows read at open.
//
// Edits are held in the record set until Update, which writes only the fields that changed. Several record
// sets, on one database or several, can each hold an edit without locking each other out: no lock is kept
// between calls. After AddNew and Update the record set stands where it stood before AddNew; MoveLast reaches
// the new row. A member whose column was Null keeps that Null unless its value changes or SetFieldNull(&member,
// false) says to store it. Every failure raises CDaoException.

#include "platform/core/variant.h"
#include "platform/database/dao_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

class CDaoDatabase;
struct CTableSchema;

// The column that a field name means to a record set: surrounding blanks go, then one pair of brackets; the
// letter case is ignored when it is looked up.
std::string_view ResolvedFieldName(std::string_view name);

class CDaoRecordset
{
public:
    explicit CDaoRecordset(CDaoDatabase* database = nullptr);
    virtual ~CDaoRecordset();
    CDaoRecordset(const CDaoRecordset&) = delete;
    CDaoRecordset& operator=(const CDaoRecordset&) = delete;

    // The database that Open uses; may be set while the record set is closed.
    CDaoDatabase* m_pDatabase;
    // A condition of the dialect that Open and Requery add to the query's own (dynasets only).
    std::string m_strFilter;
    // An ORDER BY list of the dialect that Open and Requery use in place of the query's own.
    std::string m_strSort;

    // Opens on a table name ("Data" or "[Data]") or a SELECT. DAO_OPEN_DEFAULT takes the record set's default
    // type. Stands on the first row, or at both ends when there is none.
    virtual void Open(int openType, const std::string& source, int options = 0);
    virtual void Close();
    bool IsOpen() const { return m_open; }
    // DAO_OPEN_TABLE or DAO_OPEN_DYNASET; DAO_OPEN_DYNASET too for the read-only queries.
    int GetType() const { return m_type; }
    bool CanUpdate() const;
    // Fetches the rows again with the current filter and sort, and stands on the first.
    void Requery();

    bool IsBOF() const;
    bool IsEOF() const;
    // MoveFirst and MoveLast raise NO_CURRENT_RECORD on an empty record set, MoveNext at the end and MovePrev at
    // the beginning too. Rows that were deleted meanwhile are passed over.
    void MoveFirst();
    void MoveNext();
    void MovePrev();
    void MoveLast();
    // The number of rows; it is complete from the start.
    long GetRecordCount() const;
    // The current row's position from 0; -1 at either end.
    long GetAbsolutePosition() const;
    // The position of the row whose rowid is the key among the rows fetched; -1 when it is not among them.
    long FindPosition(std::int64_t key) const;
    // Stands on the row at that position; a row deleted meanwhile can be stood on but not read.
    void SetAbsolutePosition(long position);
    // The current row was deleted (here or by another record set).
    bool IsDeleted() const { return m_currentDeleted; }

    // Table type only: orders the rows by one of the table's indexes and stands on the first.
    void SetCurrentIndex(const std::string& indexName);
    // Table type only, with a current index: stands on the first row whose index value equals the key and
    // returns true; returns false and stays where it stood when there is none. The comparison is "=".
    bool Seek(std::string_view comparison, const CVariant& key);

    // Starts a new row: bound members are reset to "not set", unbound fields are Null.
    virtual void AddNew();
    // Starts changing the current row, reading it afresh.
    virtual void Edit();
    // Writes the new or changed row; only fields that changed are written.
    virtual void Update();
    void CancelUpdate();
    // Deletes the current row; move before reading again.
    void Delete();
    int GetEditMode() const { return m_editMode; }

    int GetFieldCount() const;
    CDaoFieldInfo GetFieldInfo(int index) const;
    CDaoFieldInfo GetFieldInfo(std::string_view name) const;
    // The current row's value, or during an edit the value as it will be written; Null for a Null field.
    CVariant GetFieldValue(std::string_view name) const;
    CVariant GetFieldValue(int index) const;
    // During AddNew or Edit only.
    void SetFieldValue(std::string_view name, const CVariant& value);

    // For bound members: whether the field is Null, and marking it Null (or, with false, to be written).
    bool IsFieldNull(const void* member) const;
    void SetFieldNull(const void* member, bool null = true);

protected:
    // The type that DAO_OPEN_DEFAULT opens.
    int m_nDefaultType = DAO_OPEN_DYNASET;

    // Binds a member to a column, by name ("[e_Id]" or "e_Id"); call before Open.
    void Bind(std::string_view column, long& member);
    void Bind(std::string_view column, bool& member);
    void Bind(std::string_view column, double& member);
    void Bind(std::string_view column, CDateTime& member);
    void Bind(std::string_view column, std::string& member);
    void Bind(std::string_view column, ByteArray& member);

private:
    enum Kind
    {
        TABLE,
        KEYED,
        SNAPSHOT,
    };
    using MemberValue = std::variant<long, bool, double, CDateTime, std::string, ByteArray>;
    struct Binding
    {
        std::string column;
        void* member;
        int type; // index into MemberValue
        int field = -1;
        bool null = false;  // the column was Null when the member was filled
        bool dirty = false; // SetFieldNull asked for the field to be written
        bool setNull = false;
        MemberValue snapshot;
    };
    struct Column
    {
        CDaoFieldInfo info;
        int tableField = -1;   // the base table's field that it shows; -1 for a computed one
        std::int16_t readType; // how its values are read; 0 by what the file holds
    };

    void AddBinding(std::string_view column, void* member, int type);
    void CheckOpen() const;
    void CheckCurrent() const;
    void CheckEditable() const;
    int FieldIndex(std::string_view name) const;
    void OpenTable(const std::string& name, bool readOnly);
    void OpenQuery(const std::string& sql, bool readOnly);
    void FetchKeys();
    void DescribeColumns(const std::string& sqlUtf8);
    // Reads the row at m_position; false when it was deleted.
    bool LoadCurrent();
    void LandOn(long position, int direction);
    void FillMembers();
    void ClearMembers();
    MemberValue ReadMember(const Binding& binding) const;
    void WriteMember(Binding& binding, const CVariant& value);
    CVariant MemberVariant(const Binding& binding) const;
    bool MemberChanged(const Binding& binding) const;
    const Binding* FindBinding(const void* member) const;
    long PositionOfKey(std::int64_t key);
    void EndEdit();

    bool m_open = false;
    std::string m_source;
    int m_options = 0;
    Kind m_kind = KEYED;
    int m_type = DAO_OPEN_DYNASET;
    bool m_readOnly = false;
    std::shared_ptr<const CTableSchema> m_table;
    std::vector<Column> m_columns;
    std::string m_rowSql;
    std::string m_keySql;
    std::string m_snapshotSql;
    int m_currentIndex = -1;
    std::string m_seekSql;
    // The INSERT and UPDATE texts already made, by the fields that they write.
    std::unordered_map<std::string, std::string> m_writeSql;

    std::vector<std::int64_t> m_keys;
    std::unordered_map<std::int64_t, long> m_keyPositions; // filled on the first Seek
    std::vector<std::vector<CVariant>> m_rows;             // read-only queries
    long m_position = -1;
    bool m_currentDeleted = false;
    // The current row was deleted here, and the row after it has moved into its position.
    bool m_removedCurrent = false;
    std::vector<CVariant> m_current;

    int m_editMode = DAO_EDIT_NONE;
    std::unordered_map<int, CVariant> m_pending; // unbound fields set during an edit
    std::vector<Binding> m_bindings;
};
