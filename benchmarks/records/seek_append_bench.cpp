// Seeking an address and appending a row, 100,000 times in one transaction, on a table shaped like a form's
// Data table: through the record set (as an address import does), and with bare prepared SQLite statements
// doing the same, which is the floor. Prints "ratio NAME VALUE GOAL" for scripts/benchmark.

#include "foundation/dao_schema.h"
#include "platform/core/format.h"
#include "platform/database/dao_recordset.h"

#include "benchmarks/support/fastest_reporter.h"
#include "engine/database/data_schema.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

namespace {

// Both benchmarks go through the same addresses, made by Address from 0 to 99,999, so their times
// cover equal work.
constexpr int ROWS = 100000;
// Through the record set it may take at most this many times as long as the floor.
constexpr double GOAL = 2.0;

// The fixed columns of a form's Data table, as the engine defines them.
std::vector<DaoFieldDef> DataFields()
{
    std::vector<DaoFieldDef> fields;
    for (const DataFieldDef& fixed : DATA_FIXED_FIELDS)
        fields.push_back(fixed.field);
    // DaoCreateTable is handed a bare pointer with no length, so an extra entry closes the list.
    fields.push_back({""});
    return fields;
}

// The 20 bound columns of a Data row.
class CDataRows : public CDaoRecordset
{
public:
    explicit CDataRows(CDaoDatabase* database) : CDaoRecordset(database)
    {
        // Bind is given the members themselves: a caller sets m_action or m_address, and Update
        // writes the row from them. Column and member types therefore have to fit each other.
        Bind("[e_Id]", m_id);
        Bind("[e_Action]", m_action);
        Bind("[e_ErrNo]", m_error);
        Bind("[e_ActionDone]", m_done);
        Bind("[e_DataGood]", m_good);
        Bind("[e_Preview]", m_preview);
        Bind("[e_WWW]", m_web);
        Bind("[e_New]", m_new);
        Bind("[e_RspWdMatch]", m_confidence);
        Bind("[e_Dt]", m_date);
        Bind("[e_Addr]", m_address);
        Bind("[e_Subject]", m_subject);
        Bind("[e_Name]", m_name);
        Bind("[e_CntRem]", m_reminders);
        Bind("[e_CntVerify]", m_verifications);
        Bind("[e_CntRecv]", m_received);
        Bind("[e_CntSent]", m_sent);
        Bind("[e_Misc]", m_misc);
        Bind("[e_User]", m_user);
        Bind("[e_Message]", m_message);
    }
    // A new row as the engine starts one: everything cleared, dated now.
    void AddNew() override
    {
        // The base class starts the new row first and the members are filled afterwards. Callers
        // have to set their own values after AddNew, or the clearing here would wipe them out.
        CDaoRecordset::AddNew();
        m_action = m_error = m_reminders = m_verifications = m_received = m_sent = 0;
        m_done = m_good = m_preview = m_web = m_new = false;
        m_confidence = 0;
        m_address.clear();
        m_subject.clear();
        m_name.clear();
        m_message.clear();
        m_user.clear();
        // Reads the clock once per row, as the bare version does too.
        m_date = CDateTime::Now();
    }
    long m_id = 0, m_action = 0, m_error = 0;
    bool m_done = false, m_good = false, m_preview = false, m_web = false, m_new = false;
    double m_confidence = 0;
    CDateTime m_date;
    std::string m_address, m_subject, m_name;
    long m_reminders = 0, m_verifications = 0, m_received = 0, m_sent = 0;
    std::string m_misc, m_user, m_message;
};

// Each number gives a different address. On a fresh table each seek therefore misses and each row
// is appended, so a pass makes 100,000 seeks and 100,000 inserts.
std::string Address(int i)
{
    return "recipient" + std::to_string(i) + "@example.org";
}

std::string FreshDatabase(const char* name)
{
    const auto folder = std::filesystem::temp_directory_path() / ("quorin-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / name).string();
    // Starting without the file matters: rows from an earlier repetition would turn the misses
    // into hits and skip the appends.
    std::filesystem::remove(path);
    CDaoDatabase database;
    database.Create(path);
    // The vector from DataFields is a temporary that lives until this call returns, which is long
    // enough for the pointer taken from it.
    if (!DaoCreateTable(database, "Data", DataFields().data(), DATA_INDEXES))
        std::abort();
    return path;
}

void ThroughRecordSet(benchmark::State& state)
{
    for (auto _ : state) {
        // Creating the file and its table is kept out of the time. It has to be repeated for each
        // pass, since the pass before has filled the table.
        state.PauseTiming();
        const std::string path = FreshDatabase("recordset.mdb");
        CDaoDatabase database;
        database.Open(path);
        state.ResumeTiming();

        // Declared after the database it points to, so it is destroyed first at the end of the
        // pass.
        CDataRows rows(&database);
        rows.Open(DAO_OPEN_TABLE, "[data]");
        // Seek searches by the current index, so this has to be set before the loop.
        rows.SetCurrentIndex("e_addr");
        // All rows share one commit, as in the bare version; a commit per row would swamp the cost
        // of seeking and appending.
        database.BeginTrans();
        for (int i = 0; i < ROWS; ++i) {
            const std::string address = Address(i);
            if (rows.Seek("=", CVariant(address)))
                continue;
            // The order within a row is AddNew, then the values, then Update.
            rows.AddNew();
            rows.m_action = 2001;
            rows.m_address = address;
            rows.Update();
        }
        database.CommitTrans();
    }
}

void Check(int result, sqlite3* db)
{
    if (result != SQLITE_OK && result != SQLITE_ROW && result != SQLITE_DONE) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// Does the work of ThroughRecordSet with two statements that are prepared once and bound anew for
// each row.
void BarePreparedStatements(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = FreshDatabase("bare.mdb");
        state.ResumeTiming();

        sqlite3* db = nullptr;
        Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
        // Sets the journal and the syncing for this connection, and with them what the commit
        // costs: a rollback journal that is deleted at the end, with the directory synced as well.
        // It stands before BEGIN because the sync level cannot be changed inside a transaction.
        Check(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA", nullptr, nullptr, nullptr), db);
        sqlite3_stmt* seek = nullptr;
        sqlite3_stmt* insert = nullptr;
        Check(sqlite3_prepare_v2(db, "SELECT rowid FROM Data WHERE e_Addr=?1 LIMIT 1", -1, &seek, nullptr), db);
        Check(sqlite3_prepare_v2(db,
                                 "INSERT INTO Data (e_Action, e_ErrNo, e_RspWdMatch, e_Dt, e_Addr, e_CntRem, "
                                 "e_CntVerify, e_CntRecv, e_CntSent) VALUES (?1, 0, 0.0, ?2, ?3, 0, 0, 0, 0)",
                                 -1, &insert, nullptr),
              db);
        Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        for (int i = 0; i < ROWS; ++i) {
            const std::string address = Address(i);
            sqlite3_bind_text(seek, 1, address.data(), static_cast<int>(address.size()), SQLITE_TRANSIENT);
            // The result is kept because it is needed twice: ROW means the address is there, DONE
            // that it is not, and Check accepts both. The reset then ends the read before the
            // insert starts.
            const int found = sqlite3_step(seek);
            Check(found, db);
            sqlite3_reset(seek);
            if (found == SQLITE_ROW)
                continue;
            const CDateTime now = CDateTime::Now();
            const auto parts = now.Split();
            // Formats the time as text of 19 characters for each row, so the floor pays for
            // building the date too.
            const std::string date = Sprintf("%04d-%02d-%02d %02d:%02d:%02d", parts->year, parts->month, parts->day,
                                             parts->hour, parts->minute, parts->second);
            sqlite3_bind_int(insert, 1, 2001);
            sqlite3_bind_text(insert, 2, date.data(), static_cast<int>(date.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, address.data(), static_cast<int>(address.size()), SQLITE_TRANSIENT);
            Check(sqlite3_step(insert), db);
            sqlite3_reset(insert);
        }
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        // Both statements have to be finalized first, since sqlite3_close refuses a connection
        // that still has open ones.
        sqlite3_finalize(seek);
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
}

// One iteration is already a complete run over 100,000 rows. Fixing the count stops the library
// from choosing a larger one, and the five repetitions supply the times from which the fastest is
// taken.
BENCHMARK(ThroughRecordSet)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BarePreparedStatements)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CFastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("quorin-bench-" + std::to_string(getpid())));
    const auto ours = reporter.m_fastest.find("ThroughRecordSet");
    const auto floor = reporter.m_fastest.find("BarePreparedStatements");
    // The table written through cout has to be out before printf adds the ratio line.
    std::cout.flush();
    if (ours != reporter.m_fastest.end() && floor != reporter.m_fastest.end())
        std::printf("ratio seek_and_append_100000 %.2f %.2f\n", ours->second / floor->second, GOAL);
    return 0;
}
