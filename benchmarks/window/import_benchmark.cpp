// Importing 100,000 addresses from a text file into a locked form, as "Import > Text File..." does it (read,
// look each address up, add the new ones in one transaction), beside bare SQLite doing the same work on a
// the form's Data table with prepared statements, which is the floor.

#include "engine/database/data_schema.h"
#include "engine/document/engine_host.h"
#include "engine/document/quorin_doc.h"
#include "foundation/dao_schema.h"
#include "foundation/errors.h"
#include "platform/core/format.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

namespace {

// The file holds this many different addresses, so in a fresh table each lookup misses and each
// address is inserted.
constexpr int ADDRESSES = 100000;
// Each side keeps the fastest of its rounds, so the ratio compares best with best and one slow
// round does not shift it.
constexpr int ROUNDS = 3;
constexpr double GOAL = 2.0;

// Answers the file dialog with the benchmark's file.
class CImportHost : public CHeadlessEngineHost
{
public:
    std::optional<std::string> AskOpenFile(const std::string&, const std::string&) override { return m_path; }
    std::string m_path;
};

// Lets every notice pass unseen.
class CSilence : public CUserNotifier
{
public:
    // Puts itself in as the notifier and remembers the one before, so nested instances must be
    // destroyed in reverse order for the first notifier to come back.
    CSilence() : m_previous(GetUserNotifier()) { SetUserNotifier(this); }
    ~CSilence() override { SetUserNotifier(m_previous); }
    int Show(const std::string&, unsigned, unsigned) override { return IDOK; }

private:
    CUserNotifier* m_previous;
};

// The process id keeps runs at the same time apart, and within one process every call gives the
// same path. A call creates the folder again if it has been removed.
std::filesystem::path Folder()
{
    const auto folder = std::filesystem::temp_directory_path() / ("quorin-import-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

// The stream is closed when the function returns, so the whole file is written before a caller
// opens it.
std::string AddressFile()
{
    const std::string path = (Folder() / "addresses.txt").string();
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < ADDRESSES; ++i)
        out << "recipient" << i << "@example.org\r\n";
    return path;
}

// Times the import alone: the form is made and locked before the clock starts, and the time is
// taken before the document is destroyed. The inner block ends the document while the host is
// still set and alive.
double ThroughTheForm(const std::string& addresses, int round)
{
    CImportHost host;
    host.m_path = addresses;
    SetEngineHost(&host);
    double elapsed = 0;
    {
        CQuorinDoc document;
        document.SetPathName((Folder() / Sprintf("Form%d.qnf", round)).string());
        document.OnLock();
        if (!document.m_qnDoc.m_bLocked)
            std::abort();
        QElapsedTimer clock;
        clock.start();
        document.OnImportTextFile();
        elapsed = static_cast<double>(clock.nsecsElapsed());
    }
    SetEngineHost(nullptr);
    return elapsed;
}

// SQLITE_ROW and SQLITE_DONE are the normal results of a step, so they pass too. The message comes
// from the connection, so db must be the one that the call used.
void Check(int result, sqlite3* db)
{
    if (result != SQLITE_OK && result != SQLITE_ROW && result != SQLITE_DONE) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

double BareSqlite(const std::string& addresses, int round)
{
    // The form's own Data table, with its columns and indexes, made by the engine before the clock runs.
    const std::string path = (Folder() / Sprintf("bare%d.mdb", round)).string();
    {
        CDaoDatabase database;
        database.Create(path);
        std::vector<DaoFieldDef> fields;
        for (const DataFieldDef& fixed : DATA_FIXED_FIELDS)
            fields.push_back(fixed.field);
        fields.push_back({""});
        if (!DaoCreateTable(database, "Data", fields.data(), DATA_INDEXES))
            std::abort();
    }
    QElapsedTimer clock;
    clock.start();
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    // The journal mode cannot change inside a transaction, so this comes before BEGIN.
    Check(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA", nullptr, nullptr, nullptr), db);
    std::ifstream in(addresses, std::ios::binary);
    sqlite3_stmt* seek = nullptr;
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db, "SELECT rowid FROM Data WHERE e_Addr=?1 LIMIT 1", -1, &seek, nullptr), db);
    Check(sqlite3_prepare_v2(db,
                             "INSERT INTO Data (e_Action, e_ErrNo, e_RspWdMatch, e_Dt, e_Addr, e_CntRem, e_CntVerify,"
                             " e_CntRecv, e_CntSent) VALUES (2001, 0, 0.0, ?1, ?2, 0, 0, 0, 0)",
                             -1, &insert, nullptr),
          db);
    const std::string date = "2026-12-29 23:00:00";
    // One transaction means one commit to sync instead of one for each row. The lookups share the
    // connection, so they also see rows added earlier in it.
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    for (std::string line; std::getline(in, line);) {
        const std::size_t end = line.find_first_of(" \t\r");
        const std::string address = line.substr(0, end);
        if (address.empty())
            continue;
        // SQLITE_STATIC makes SQLite use the caller's bytes without a copy, so address must stay
        // unchanged until the step is done.
        sqlite3_bind_text(seek, 1, address.data(), static_cast<int>(address.size()), SQLITE_STATIC);
        const int found = sqlite3_step(seek);
        Check(found, db);
        // A statement must be reset before it can be bound again for the next line.
        sqlite3_reset(seek);
        if (found == SQLITE_ROW)
            continue;
        sqlite3_bind_text(insert, 1, date.data(), static_cast<int>(date.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, address.data(), static_cast<int>(address.size()), SQLITE_STATIC);
        Check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    // sqlite3_close refuses to close a connection that still has unfinalized statements.
    sqlite3_finalize(seek);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return static_cast<double>(clock.nsecsElapsed());
}

void ImportAddressesFromAFile(benchmark::State& state)
{
    CSilence silence;
    const std::string addresses = AddressFile();
    double floor = std::numeric_limits<double>::max();
    double ours = std::numeric_limits<double>::max();
    int round = 0;
    for (auto _ : state) {
        // round runs on across iterations, so each import starts with file names not used before:
        // Form0.qnf and bare0.mdb, then Form1.qnf and bare1.mdb.
        for (int i = 0; i < ROUNDS; ++i, ++round) {
            floor = std::min(floor, BareSqlite(addresses, round));
            ours = std::min(ours, ThroughTheForm(addresses, round));
        }
    }
    std::filesystem::remove_all(Folder());
    state.counters["ours_ms"] = ours / 1e6;
    state.counters["floor_ms"] = floor / 1e6;
    // With 900 ms for the form and 500 ms for the floor this is 1.8, within the goal of 2.0.
    state.counters["ratio"] = ours / floor;
    state.counters["goal"] = GOAL;
}

// One iteration is enough, since the rounds inside it do the repeating.
BENCHMARK(ImportAddressesFromAFile)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
