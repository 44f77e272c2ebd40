// What an idle processing cycle costs: on 100,000 answered rows with 2.5 KB messages and nothing due, the
// "Send", "Reminder" and "Parse" queries opened and walked through the document, against one plain scan of
// the table with bare SQLite, which is the floor. Prints "ratio NAME VALUE GOAL" for scripts/benchmark.

#include "engine/document/quorin_doc.h"
#include "platform/core/format.h"

#include "benchmarks/support/fastest_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

namespace {

// With MESSAGE_BYTES this makes 250 MB of message text, which the plain scan has to get through.
constexpr int ROWS = 100000;
constexpr std::size_t MESSAGE_BYTES = 2500;
// The three queries together may take at most this share of one plain scan.
constexpr double GOAL = 0.1;

// The process id keeps two runs at the same time apart, and lets main delete the whole folder at
// the end.
std::filesystem::path Folder()
{
    return std::filesystem::temp_directory_path() / ("quorin-bench-" + std::to_string(getpid()));
}

// Takes the results of sqlite3_step as well as those of the other calls, hence ROW and DONE count
// as success.
void Check(int result, sqlite3* db)
{
    if (result != SQLITE_OK && result != SQLITE_ROW && result != SQLITE_DONE) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// A locked form with one text question, whose every row has been answered long ago.
class CAnsweredForm
{
public:
    CAnsweredForm()
    {
        std::filesystem::create_directories(Folder());
        m_document.SetPathName((Folder() / "Survey.qnf").string());
        CFormInfo& form = m_document.m_qnDoc.m_formInfo;
        auto question = std::make_unique<CQNQuestion>();
        question->m_type = QTYPE_TEXT;
        form.m_targets.Add(std::move(question));
        form.m_targets.Add(std::make_unique<CQNResponse>());
        // The question and its response are in place before CreateDatabase runs, because Fill
        // writes to the column Q1 that belongs to them.
        form.LinkTargets();
        m_path = m_document.m_qnDoc.GetCompanionPath(PATH_DATABASE);
        // A file left under the same name is removed, so that the rows counted are those of Fill
        // alone.
        std::filesystem::remove(m_path);
        if (!m_document.m_qnDoc.CreateDatabase(m_path))
            std::abort();
        Fill();
    }

    CQNDoc& Document() { return m_document.m_qnDoc; }
    const std::string& Path() const { return m_path; }

private:
    void Fill()
    {
        sqlite3* db = nullptr;
        Check(sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
        sqlite3_stmt* insert = nullptr;
        Check(sqlite3_prepare_v2(db,
                                 "INSERT INTO Data (e_Action, e_ErrNo, e_ActionDone, e_DataGood, e_RspWdMatch, e_Dt, "
                                 "e_Addr, e_CntRem, e_CntVerify, e_CntRecv, e_CntSent, e_Message, Q1) VALUES (1001, 0, "
                                 "-1, -1, 100.0, '2025-01-02 03:04:05', ?1, 0, 0, 1, 1, ?2, 'Leeds')",
                                 -1, &insert, nullptr),
              db);
        const std::string message(MESSAGE_BYTES, 'm');
        // One transaction for all rows; otherwise each insert would be committed to disk by
        // itself.
        Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        for (int i = 0; i < ROWS; ++i) {
            const std::string address = "recipient" + std::to_string(i) + "@example.org";
            // The address dies at the end of each pass, so SQLite has to take a copy. The message
            // outlives the statement and is bound without one, which saves copying 2,500 bytes per
            // row.
            sqlite3_bind_text(insert, 1, address.data(), static_cast<int>(address.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, message.data(), static_cast<int>(message.size()), SQLITE_STATIC);
            Check(sqlite3_step(insert), db);
            // A statement that has been stepped refuses new bindings until it is reset, so this
            // has to come before the next pass.
            sqlite3_reset(insert);
        }
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }

    CQuorinDoc m_document;
    std::string m_path;
};

// The first benchmark to ask builds the database and the other one reuses it. Both ask ahead of
// their timed loops, so filling 100,000 rows is not measured.
CAnsweredForm& Form()
{
    static CAnsweredForm form;
    return form;
}

// One pass opens, walks and closes all three queries, so the reported time is their sum. The
// record set is shared and has to be closed before the next query opens.
void IdleQueries(benchmark::State& state)
{
    CQNDoc& document = Form().Document();
    CQNDataSet records;
    long due = 0;
    for (auto _ : state) {
        for (int query : {QUERY_SEND, QUERY_REMINDER, QUERY_PARSE}) {
            if (!document.OpenQuery(&records, query))
                std::abort();
            for (; !records.IsEOF(); records.MoveNext())
                ++due;
            records.Close();
        }
    }
    // A row that is due would mean the cycle was not idle and the time meaningless, so the run
    // stops. The test stands outside the timed loop.
    if (due != 0)
        std::abort();
}

void PlainScan(benchmark::State& state)
{
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(Form().Path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db);
    sqlite3_stmt* scan = nullptr;
    Check(sqlite3_prepare_v2(db, "SELECT * FROM Data", -1, &scan, nullptr), db);
    std::size_t bytes = 0;
    for (auto _ : state) {
        while (sqlite3_step(scan) == SQLITE_ROW)
            bytes += static_cast<std::size_t>(sqlite3_column_bytes(scan, 20));
        // Lets the next pass run the same statement from the first row again.
        sqlite3_reset(scan);
    }
    benchmark::DoNotOptimize(bytes);
    sqlite3_finalize(scan);
    sqlite3_close(db);
}

BENCHMARK(IdleQueries)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PlainScan)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CFastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The folder goes only after both benchmarks are done, since they share the one database in
    // it.
    std::filesystem::remove_all(Folder());
    const auto ours = reporter.m_fastest.find("IdleQueries");
    const auto floor = reporter.m_fastest.find("PlainScan");
    std::cout.flush();
    // If a filter left out one of the two, there is nothing to divide and no ratio is printed.
    if (ours != reporter.m_fastest.end() && floor != reporter.m_fastest.end())
        std::printf("ratio idle_send_reminder_parse_100000 %.3f %.2f\n", ours->second / floor->second, GOAL);
    return 0;
}
