// The report of a form with 30 questions and no text question over 100,000 answered rows that each carry a
// 2.5 KB message. The floor runs the same counting queries with bare SQLite statements on the plain table
// with its seven indexes. Measured: a full recount (cached tallies cleared), the same when the report's own
// index has to be made first (as after a new lock, which rebuilds the table), and a second report with nothing
// changed.
// Prints "ratio NAME VALUE GOAL" for scripts/benchmark.

#include "engine/database/data_schema.h"
#include "foundation/dao_schema.h"
#include "platform/core/format.h"
#include "reports/report_generator.h"

#include "benchmarks/support/fastest_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

// The table has 40 question columns beside the fixed ones: 15 for single choice, 15 for multiple
// choice, 5 for Yes/No and 5 for numbers.
constexpr int ROWS = 100000;
constexpr std::size_t MESSAGE_BYTES = 2500;
// Compared with the time of the bare queries, so the report has to be at least 2.5 times as fast
// as they are.
constexpr double RECOUNT_GOAL = 0.4;
// Compared with the report's own full recount, not with the bare queries.
constexpr double CACHED_GOAL = 0.05;

enum Kind
{
    // These numbers are stored in the Type column of Questions, where the report reads them, so
    // they cannot be renumbered freely.
    MULTIPLE = 0,
    SINGLE = 1,
    YESNO = 4,
    FLOAT = 5,
};

struct Question
{
    // For multiple choice this is the name of the first column, such as "Q16_1"; Column derives
    // the others from it.
    std::string name;
    Kind kind;
    int responses;
    bool valenced = false;
};

// 30 questions: ten single choice, five of them valenced, five multiple choice, five Yes/No, five with ranges.
std::vector<Question> Questions()
{
    std::vector<Question> questions;
    // Q1 to Q10 are single choice with five answers, Q11 to Q15 single choice with three answers
    // and a valence, Q16 to Q20 multiple choice, Q21 to Q25 Yes/No and Q26 to Q30 numbers.
    for (int i = 1; i <= 30; ++i) {
        const std::string name = "Q" + std::to_string(i);
        if (i <= 10)
            questions.push_back({name, SINGLE, 5});
        else if (i <= 15)
            questions.push_back({name, SINGLE, 3, true});
        else if (i <= 20)
            questions.push_back({name + "_1", MULTIPLE, 3});
        else if (i <= 25)
            questions.push_back({name, YESNO, 1});
        else
            questions.push_back({name, FLOAT, 4});
    }
    return questions;
}

std::string Column(const Question& question, int response)
{
    if (question.kind != MULTIPLE)
        return question.name;
    // Cuts off the "_1" and puts the response number in its place: "Q16_1" with response 3 gives
    // "Q16_3". The other kinds have one column, whatever the response.
    return question.name.substr(0, question.name.size() - 2) + "_" + std::to_string(response);
}

void Check(int result, sqlite3* db)
{
    if (result != SQLITE_OK && result != SQLITE_ROW && result != SQLITE_DONE) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

void Exec(sqlite3* db, const std::string& sql)
{
    Check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db);
}

std::string Folder()
{
    return (std::filesystem::temp_directory_path() / ("quorin-bench-" + std::to_string(getpid()))).string();
}

std::string DatabasePath()
{
    return Folder() + "/form.mdb";
}

std::string ReportPath()
{
    return Folder() + "/web/report.htm";
}

void BuildForm()
{
    std::filesystem::create_directories(Folder() + "/web");
    const std::vector<Question> questions = Questions();
    {
        // The block ends the database object's life before SQLite opens the same file directly
        // below.
        CDaoDatabase database;
        database.Create(DatabasePath());
        std::vector<DaoFieldDef> fields;
        for (const DataFieldDef& fixed : DATA_FIXED_FIELDS)
            fields.push_back(fixed.field);
        for (const Question& question : questions) {
            const int columns = question.kind == MULTIPLE ? question.responses : 1;
            for (int r = 1; r <= columns; ++r) {
                DaoFieldDef field{};
                std::snprintf(field.m_name, sizeof field.m_name, "%s", Column(question, r).c_str());
                field.m_type = question.kind == MULTIPLE || question.kind == YESNO ? DAO_BOOLEAN
                               : question.kind == FLOAT                            ? DAO_DOUBLE
                                                                                   : DAO_LONG;
                fields.push_back(field);
            }
        }
        // Closes the list, as only a pointer is handed to DaoCreateTable.
        fields.push_back(DaoFieldDef{});
        if (!DaoCreateTable(database, "Data", fields.data(), DATA_INDEXES) ||
            !DaoCreateTable(database, "Groups", GROUPS_FIELDS, GROUPS_INDEXES) ||
            !DaoCreateTable(database, "Questions", QUESTIONS_FIELDS, QUESTIONS_INDEXES) ||
            !DaoCreateTable(database, "Responses", RESPONSES_FIELDS, RESPONSES_INDEXES))
            std::abort();
        // The condition has to stay the same as the filter in RecountQueries, or the report and
        // the floor would count different rows.
        database.Execute("INSERT INTO Groups (Text, SQL) VALUES ('Total', 'e_datagood')");
        long id = 0;
        for (const Question& question : questions) {
            database.Execute(Sprintf("INSERT INTO Questions (Name, Text, Type, ResponseCount) VALUES ('%s', "
                                     "'Question %s', %ld, %ld)",
                                     question.name, question.name, static_cast<long>(question.kind),
                                     question.responses));
            // Follows the order of insertion, so the first question's responses refer to question
            // 1, the next one's to question 2.
            ++id;
            for (int r = 1; r <= question.responses; ++r) {
                // For a number the value is the lower bound of a range: 0, 10, 20 and 30 for four
                // responses. For the other kinds it is the response's own number.
                const long value = question.kind == FLOAT ? (r - 1) * 10 : r;
                // Three answers get the valences 1, 0 and -1.
                const std::string valence = question.valenced ? std::to_string(2 - r) : "Null";
                database.Execute(Sprintf("INSERT INTO Responses (QuestionID, ResponseNo, Text, DataName, Value, "
                                         "Valence) VALUES (%ld, %ld, 'Answer %ld', '%s', %ld, %s)",
                                         id, r, r, Column(question, r), value, valence));
            }
        }
    }

    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(DatabasePath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    std::string columns = "e_Action, e_DataGood, e_ActionDone, e_Preview, e_WWW, e_New, e_Dt, e_Addr, e_Message";
    std::string marks = "2001, -1, -1, 0, 0, 0, ?1, ?2, ?3";
    // Parameters 1 to 3 are date, address and message, and the question columns take 4 to 43. The
    // binding loop further down has to visit questions and responses in this same order, as only
    // the position joins a value to its column.
    int parameter = 3;
    for (const Question& question : questions) {
        const int count = question.kind == MULTIPLE ? question.responses : 1;
        for (int r = 1; r <= count; ++r) {
            columns += ", " + Column(question, r);
            marks += ", ?" + std::to_string(++parameter);
        }
    }
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db, ("INSERT INTO Data (" + columns + ") VALUES (" + marks + ")").c_str(), -1, &insert,
                             nullptr),
          db);
    const std::string message(MESSAGE_BYTES, 'm');
    Exec(db, "BEGIN");
    // A fixed seed gives the same table in each run, so the counts do not vary between runs.
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        // The product wraps at 32 bits by design of such generators. Their lowest bits repeat
        // after a few steps, so 8 are dropped and the next 16 used. The first draw is 56342, which
        // gives Q1 in the first row the answer 56342 % 6 = 2.
        seed = seed * 1103515245 + 12345;
        return (seed >> 8) & 0xFFFF;
    };
    for (int row = 0; row < ROWS; ++row) {
        // Days stop at 28, so each month has them all. Row 61 falls on day 6 of month 2 at
        // 10:01:01.
        const std::string date =
            Sprintf("2026-%02d-%02d 10:%02d:%02d", 1 + row % 12, 1 + row % 28, row % 60, (row / 60) % 60);
        const std::string address = "recipient" + std::to_string(row) + "@example.org";
        sqlite3_bind_text(insert, 1, date.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, address.c_str(), -1, SQLITE_TRANSIENT);
        // Bound without a copy, since the message stays alive until the statement is finalized.
        sqlite3_bind_text(insert, 3, message.data(), static_cast<int>(message.size()), SQLITE_STATIC);
        int p = 3;
        for (const Question& question : questions) {
            const int count = question.kind == MULTIPLE ? question.responses : 1;
            for (int r = 1; r <= count; ++r) {
                ++p;
                switch (question.kind) {
                case MULTIPLE:
                case YESNO:
                    // About a tenth of these are left unanswered. The rest split evenly between -1
                    // for yes and 0 for no, so a SUM over such a column is the number of ticks
                    // with a minus sign.
                    if (next() % 10 == 0)
                        sqlite3_bind_null(insert, p);
                    else
                        sqlite3_bind_int(insert, p, next() % 2 ? -1 : 0);
                    break;
                case SINGLE:
                    // Draws 0 up to the number of answers. 0 belongs to none of them, as their
                    // values start at 1.
                    sqlite3_bind_int(insert, p, static_cast<int>(next() % (question.responses + 1)));
                    break;
                case FLOAT:
                    // Gives 0.00 to 39.99. The ranges end at 30, so about a quarter of the values
                    // lie beyond the last one.
                    sqlite3_bind_double(insert, p, (next() % 4000) / 100.0);
                    break;
                }
            }
        }
        Check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    Exec(db, "COMMIT");
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

// Whoever asks first for the path causes the table to be built. In each benchmark this happens
// before the loop or while the clock is stopped, so the building is not timed.
const std::string& Form()
{
    static const std::string path = [] {
        BuildForm();
        return DatabasePath();
    }();
    return path;
}

// The queries of a full recount of the group "Total", in SQLite's own words.
std::vector<std::string> RecountQueries()
{
    const std::string filter = "e_datagood";
    std::vector<std::string> queries = {
        "SELECT COUNT(*) FROM Data WHERE (" + filter + ")",
        "SELECT max(e_dt) FROM Data WHERE (" + filter + ")",
    };
    for (const Question& question : Questions()) {
        switch (question.kind) {
        case MULTIPLE: {
            std::string sql = "SELECT  ";
            for (int r = 1; r <= question.responses; ++r)
                sql += " SUM(\"" + Column(question, r) + "\"),";
            // Replaces the comma after the last SUM, which would be a syntax error before FROM.
            sql.back() = ' ';
            queries.push_back(sql + "FROM Data WHERE (" + filter + ")");
            break;
        }
        case SINGLE:
        case YESNO:
            queries.push_back(Sprintf("SELECT \"%s\", Count(*) AS cnt FROM data WHERE (%s) GROUP BY \"%s\"",
                                      question.name, filter, question.name));
            break;
        case FLOAT: {
            const std::string& c = question.name;
            // Four bounds enclose three ranges, so the last bound, 30, is only an upper limit. The
            // average and the deviation leave out values from there on.
            const long last = (question.responses - 1) * 10;
            queries.push_back(Sprintf("SELECT Avg(\"%s\"), Count(\"%s\"), stdev(\"%s\") FROM Data WHERE (\"%s\">=0) "
                                      "AND (\"%s\"<%ld) AND (%s)",
                                      c, c, c, c, c, last, filter));
            for (int r = 1; r < question.responses; ++r)
                queries.push_back(Sprintf("SELECT Count(\"%s\") FROM Data WHERE (\"%s\">0) AND (\"%s\">=%ld) AND "
                                          "(\"%s\"<%ld) AND (%s)",
                                          c, c, c, (r - 1) * 10L, c, r * 10L, filter));
            break;
        }
        }
    }
    return queries;
}

// Lives in memory that SQLite hands out filled with zeros, and no constructor runs, so all-zero
// bytes have to remain a valid start.
struct Deviation
{
    double sum = 0, squares = 0;
    long count = 0;
};

void StdevStep(sqlite3_context* context, int, sqlite3_value** values)
{
    // The first call for an aggregate allocates the memory, and later ones get the same block
    // back.
    auto* d = static_cast<Deviation*>(sqlite3_aggregate_context(context, sizeof(Deviation)));
    if (sqlite3_value_type(values[0]) == SQLITE_NULL)
        return;
    const double x = sqlite3_value_double(values[0]);
    d->sum += x;
    d->squares += x * x;
    ++d->count;
}

void StdevFinal(sqlite3_context* context)
{
    // A size of 0 asks for the block without allocating one, so the pointer is null if no row
    // reached StdevStep.
    auto* d = static_cast<Deviation*>(sqlite3_aggregate_context(context, 0));
    // With fewer than two values the division by n - 1 has no meaning, so the result is NULL.
    if (!d || d->count < 2) {
        sqlite3_result_null(context);
        return;
    }
    const double n = static_cast<double>(d->count);
    // Sample deviation from the running sums, with no second pass over the values. For 2, 4 and 6
    // the sum is 12 and the squares add up to 56: (56 - 144 / 3) / 2 = 4, and the root is 2.
    sqlite3_result_double(context, std::sqrt((d->squares - d->sum * d->sum / n) / (n - 1)));
}

void DropReportIndex()
{
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(Form().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    std::vector<std::string> names;
    sqlite3_stmt* list = nullptr;
    Check(sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type='index' AND name LIKE 'qn~covering%'", -1,
                             &list, nullptr),
          db);
    // Names are collected first and dropped after the statement is finalized, because SQLite will
    // not drop an index while a query is still reading. The text is copied, since the next step
    // invalidates it.
    while (sqlite3_step(list) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);
    for (const std::string& name : names)
        Exec(db, "DROP INDEX \"" + name + "\"");
    sqlite3_close(db);
}

// Without a stored tally the next GenerateReport has to count again. Recount would otherwise
// measure the same as NothingChanged.
void ClearTallies()
{
    CDaoDatabase database;
    database.Open(Form());
    database.Execute("UPDATE Groups SET Tally = Null");
}

ReportRequest Request()
{
    ReportRequest request;
    request.databasePath = Form();
    request.reportPath = ReportPath();
    request.webElementsFolder = Folder() + "/none/";
    return request;
}

void BareQueries(benchmark::State& state)
{
    const std::vector<std::string> queries = RecountQueries();
    // An earlier report may have left its index behind, which would speed up the floor, so it is
    // dropped first.
    DropReportIndex();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        Check(sqlite3_open_v2(Form().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
        // A function belongs to one connection, so it is registered again after each opening,
        // before the statements that use stdev are prepared.
        Check(sqlite3_create_function(db, "stdev", 1, SQLITE_UTF8, nullptr, nullptr, StdevStep, StdevFinal), db);
        for (const std::string& sql : queries) {
            sqlite3_stmt* statement = nullptr;
            Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), db);
            while (sqlite3_step(statement) == SQLITE_ROW)
                benchmark::DoNotOptimize(sqlite3_column_int64(statement, 0));
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
    }
}

void RecountMakingTheIndex(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Runs in each pass, as the report of the pass before has made the index again.
        DropReportIndex();
        ClearTallies();
        state.ResumeTiming();
        GenerateReport(Request());
    }
}

// Keeps the report's index. If this benchmark is run by itself, the first report may still have to
// make it, but the fastest of three repetitions comes from one that found it.
void Recount(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        ClearTallies();
        state.ResumeTiming();
        GenerateReport(Request());
    }
}

void NothingChanged(benchmark::State& state)
{
    // This report is not timed. It stores the tallies, so that those in the loop find nothing to
    // count.
    GenerateReport(Request());
    for (auto _ : state)
        GenerateReport(Request());
}

// The order of registration is the order of running: the floor drops the index, the next benchmark
// makes it and Recount then uses it.
BENCHMARK(BareQueries)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(RecountMakingTheIndex)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(Recount)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(NothingChanged)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CFastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::filesystem::remove_all(Folder());
    std::cout.flush();
    const auto& fastest = reporter.m_fastest;
    // The ratios draw on all four times and at() throws for a missing name, so a filtered run
    // prints none of them.
    if (fastest.count("BareQueries") && fastest.count("Recount") && fastest.count("RecountMakingTheIndex") &&
        fastest.count("NothingChanged")) {
        const double floor = fastest.at("BareQueries");
        // Values below 1 mean the report beats the bare queries, and the goal of 0.4 is printed
        // beside the value for the script to judge.
        std::printf("ratio report_recount_100000 %.2f %.2f\n", fastest.at("Recount") / floor, RECOUNT_GOAL);
        // After a new lock the report's index is made first; shown, not held to the goal.
        std::printf("info report_recount_after_lock_100000 %.2f\n", fastest.at("RecountMakingTheIndex") / floor);
        std::printf("ratio report_unchanged_100000 %.3f %.2f\n", fastest.at("NothingChanged") / fastest.at("Recount"),
                    CACHED_GOAL);
    }
    return 0;
}
