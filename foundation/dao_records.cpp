/*
 * Guards record-set calls so that code working on rows can test a result instead of catching
 * engine exceptions. Many of the functions run their engine call through one helper that turns an
 * exception into false, and the value readers first check that a row is current. The typed readers
 * build on the CVariant readers and convert what these deliver. The state lives in the caller's
 * record set, and some of the functions move its current row.
 */
#include "foundation/dao_records.h"

#include "foundation/errors.h"
#include "foundation/variant_text.h"

#include <chrono>

namespace {

// How long DaoEditWithRetry keeps trying a row that another program has locked.
constexpr std::chrono::seconds EDIT_RETRY_TIME{5};

// Stops engine and memory exceptions only; other types pass through to the caller. The action's
// own result is dropped, so the lambdas hand values back through captured references.
template <class Action>
bool Silently(Action action)
{
    try {
        action();
        return true;
    } catch (const CDaoException&) {
    } catch (const CMemoryException&) {
    }
    return false;
}

// At BOF or EOF no row is current, and a field read would raise.
bool CanRead(CDaoRecordset& recordset)
{
    return recordset.IsOpen() && !recordset.IsEOF() && !recordset.IsBOF();
}

} // namespace

bool DaoOpenRecordset(CDaoDatabase& database, CDaoRecordset& recordset, const std::string& source, int openType,
                      int options, bool report)
{
    try {
        recordset.m_pDatabase = &database;
        recordset.Open(openType, source, options);
    } catch (const CDaoException& e) {
        if (report)
            NotifyUser(e.m_description, MB_OK);
        return false;
    }
    return recordset.IsOpen();
}

bool DaoMoveFirst(CDaoRecordset& recordset)
{
    // BOF and EOF together mean an empty set. One alone says that the cursor has run off that end,
    // from where MoveFirst can still bring it back.
    if (!recordset.IsOpen() || (recordset.IsBOF() && recordset.IsEOF()))
        return false;
    return Silently([&] { recordset.MoveFirst(); });
}

long DaoGetRecordCount(CDaoRecordset& recordset)
{
    if (!DaoMoveFirst(recordset))
        return 0;
    // A dynaset counts only the rows visited so far, so the last row is visited before the count
    // is read. The caller's own position is lost.
    if (!Silently([&] { recordset.MoveLast(); }))
        return 0;
    Silently([&] { recordset.MoveFirst(); });
    return recordset.GetRecordCount();
}

bool DaoIncrementField(CDaoRecordset& recordset, long& member)
{
    bool null = false;
    // The record set finds the field by the address of its bound member, so a copy of the counter
    // won't do. If the test fails, the member keeps its value.
    if (!Silently([&] { null = recordset.IsFieldNull(&member); }))
        return false;
    member = null ? 1 : member + 1;
    return true;
}

bool DaoEditWithRetry(CDaoRecordset& recordset)
{
    if (!recordset.IsOpen())
        return false;
    // One deadline covers the whole call, rows passed over included. It is looked at only after a
    // failed attempt, so each row reached gets at least one try. After true, the current row may
    // be a later one than the caller started on.
    const auto deadline = std::chrono::steady_clock::now() + EDIT_RETRY_TIME;
    while (!recordset.IsEOF()) {
        try {
            recordset.Edit();
            return true;
        } catch (const CDaoException& e) {
            if (e.m_errorCode == DAO_ERROR_RECORD_DELETED)
                recordset.MoveNext();
            else if (e.m_errorCode != DAO_ERROR_LOCKED || std::chrono::steady_clock::now() >= deadline)
                throw;
        }
    }
    return false;
}

bool DaoGetFieldInfoByIndex(CDaoRecordset& recordset, int index, CDaoFieldInfo& field)
{
    // A failed lookup leaves the caller's field information as it was.
    return recordset.IsOpen() && Silently([&] { field = recordset.GetFieldInfo(index); });
}

bool DaoGetFieldInfoByName(CDaoRecordset& recordset, const std::string& name, CDaoFieldInfo& field)
{
    return recordset.IsOpen() && Silently([&] { field = recordset.GetFieldInfo(name); });
}

bool DaoGetFieldValueByIndex(CDaoRecordset& recordset, int index, CVariant& value)
{
    value.Clear();
    return CanRead(recordset) && Silently([&] { value = recordset.GetFieldValue(index); });
}

bool DaoGetFieldValueByName(CDaoRecordset& recordset, const std::string& name, CVariant& value)
{
    value.Clear();
    return CanRead(recordset) && Silently([&] { value = recordset.GetFieldValue(name); });
}

bool DaoSetFieldValue(CDaoRecordset& recordset, const std::string& name, const CVariant& value)
{
    return Silently([&] { recordset.SetFieldValue(name, value); });
}

namespace {

// Writes the value only on success; the callers have already put 0 there. The variant comes by
// reference, so the read in the first argument has filled it before this body runs, whatever order
// the arguments are evaluated in.
bool ToLong(bool read, const CVariant& variant, long& value)
{
    if (!read)
        return false;
    const auto number = VariantToLong(variant);
    if (!number)
        return false;
    value = *number;
    return true;
}

} // namespace

bool DaoGetFieldLongByName(CDaoRecordset& recordset, const std::string& name, long& value)
{
    value = 0;
    CVariant variant;
    return ToLong(DaoGetFieldValueByName(recordset, name, variant), variant, value);
}

bool DaoGetFieldLongByIndex(CDaoRecordset& recordset, int index, long& value)
{
    value = 0;
    CVariant variant;
    return ToLong(DaoGetFieldValueByIndex(recordset, index, variant), variant, value);
}

bool DaoGetFieldDoubleByIndex(CDaoRecordset& recordset, int index, double& value)
{
    value = 0;
    CVariant variant;
    if (!DaoGetFieldValueByIndex(recordset, index, variant))
        return false;
    const auto number = VariantToDouble(variant);
    if (!number)
        return false;
    value = *number;
    return true;
}

bool DaoSetCurrentIndex(CDaoRecordset& recordset, const std::string& indexName, bool report)
{
    try {
        recordset.SetCurrentIndex(indexName);
        return true;
    } catch (const CException& e) {
        ReportException(e, report);
    }
    return false;
}

bool DaoFitTextToField(CDaoRecordset& recordset, const std::string& name, std::string& text)
{
    const CDaoFieldInfo field = recordset.GetFieldInfo(name);
    // A Memo field has no size to keep to.
    if (field.m_lSize <= 0 || field.m_nType != DAO_TEXT)
        return true;
    const auto size = static_cast<std::size_t>(field.m_lSize);
    if (text.size() <= size)
        return true;
    // With size 5, "Telephone" becomes "Tele*"; with size 1 only "*" is left. False tells the
    // caller that the text was cut, not that the call failed.
    text = text.substr(0, size - 1) + "*";
    return false;
}
