// A filter expression of the query dialect, as a group's condition or a typed filter carries it: the first line
// filters the Data table of a real form database and the rest, when there is a line break, sorts it, and every
// row is read. A filter only ever reads: nothing may be written to the file, whatever the text.

#include "engine/database/data_set.h"
#include "platform/core/exceptions.h"
#include "platform/database/dao_recordset.h"
#include "tests/fuzz/fuzz_setting.h"

#include <sqlite3.h>

namespace {

struct SampleRow
{
    const char* address;
    const char* town;
    bool dataGood;
    std::int32_t age;
};

constexpr SampleRow SAMPLE_ROWS[] = {
    {"ann@example.org", "Leeds", true, 2},
    {"bob@example.org", "Caf\xE9 Street", false, 3},
    {"carl@example.net", "", true, 1},
};

// The form database with a few rows, and a second connection that sees whether anything changed the file.
class CFilterDatabase
{
public:
    explicit CFilterDatabase(CQNDoc& form)
    {
        const std::string path = form.GetCompanionPath(PATH_DATABASE);
        CQNDataSet rows;
        Require(form.OpenQuery(&rows, QUERY_APPEND), "rows can be added");
        for (const SampleRow& sample : SAMPLE_ROWS) {
            rows.AddNew();
            rows.m_e_Addr = sample.address;
            rows.m_e_DataGood = sample.dataGood;
            rows.SetFieldValue("Q3", sample.town);
            rows.SetFieldValue("Q2", sample.age);
            rows.Update();
        }
        rows.Close();
        form.m_database.SetBeforeWriteHook([](const std::string&) { Require(false, "a filter never starts a write"); });
        Require(sqlite3_open_v2(path.c_str(), &m_watch, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK,
                "the database can be watched");
        m_version = DataVersion();
    }

    // Changes when another connection has committed a change to the file.
    long DataVersion() const
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_watch, "PRAGMA data_version", -1, &statement, nullptr);
        Require(statement && sqlite3_step(statement) == SQLITE_ROW, "the data version can be read");
        const long version = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return version;
    }

    long m_version = 0;

private:
    sqlite3* m_watch = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CFuzzSetting& setting = CFuzzSetting::Get();
    static CFilterDatabase database(setting.FormWithDatabase());

    const std::string_view text = AsText(data, size);
    const std::size_t lineEnd = text.find('\n');
    CDataSet rows(&setting.Form().m_database);
    rows.m_strFilter = std::string(text.substr(0, lineEnd));
    if (lineEnd != std::string_view::npos)
        rows.m_strSort = std::string(text.substr(lineEnd + 1));
    try {
        rows.Open(DAO_OPEN_DYNASET, "Data");
        long count = 0;
        for (; !rows.IsEOF(); rows.MoveNext()) {
            for (int i = 0; i < rows.GetFieldCount(); ++i)
                rows.GetFieldValue(i);
            ++count;
        }
        Require(count == rows.GetRecordCount() && count <= static_cast<long>(std::size(SAMPLE_ROWS)),
                "a filter gives some of the table's rows, each once");
    } catch (const CDaoException&) {
    }
    rows.Close();
    Require(database.DataVersion() == database.m_version, "a filter leaves the file unchanged");
    setting.Forget();
    return 0;
}
