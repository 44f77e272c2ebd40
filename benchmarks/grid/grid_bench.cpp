// The Data pane over a form of four questions whose rows each carry a 2.5 KB reply and its parse result: opening
// the pane, and jumping to the last row, on 100,000 rows against the same on 1,000 rows, and the program's
// resident memory with the large table open. The rows are read only as they are shown, so the large table may
// cost at most three times the small one, and the program stays under 150 MB.
// Prints "ratio NAME VALUE GOAL" for scripts/benchmark.

#include "engine/database/data_set.h"
#include "engine/document/engine_host.h"
#include "engine/document/quorin_doc.h"
#include "engine/processing/reply_parser.h"
#include "foundation/serialization.h"
#include "platform/core/format.h"
#include "shell/views/db_grid_model.h"
#include "shell/views/db_view.h"
#include "shell/views/qn_pane_db.h"

#include <sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int SMALL_ROWS = 1000;
constexpr int LARGE_ROWS = 100000;
constexpr std::size_t MESSAGE_BYTES = 2500;
constexpr double TIME_GOAL = 3.0;
constexpr double MEMORY_GOAL_MB = 150.0;
// Each opened pane is also used for the jumps, so a table gets 7 openings and 7 * 15 = 105 jumps.
constexpr int OPEN_REPETITIONS = 7;
constexpr int JUMP_REPETITIONS = 15;
constexpr int WINDOW_WIDTH = 1200;
constexpr int WINDOW_HEIGHT = 800;

// Takes the results of all SQLite calls alike: sqlite3_step reports SQLITE_ROW or SQLITE_DONE on
// success, the other calls SQLITE_OK. Anything else ends the program, since times over a
// half-filled table would mean nothing.
void Check(int result, sqlite3* db)
{
    if (result != SQLITE_OK && result != SQLITE_ROW && result != SQLITE_DONE) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// Both texts grow by the same piece, so a position measured in the message text also holds in the
// template text.
void AddText(CFormInfo& form, const std::string& text)
{
    form.m_messageText += text;
    form.m_templateText += text;
}

// Positions are taken from the length of the text so far, so the order of the steps matters. With
// 100 characters present and an opening delimiter of one character, the question is at 100, the
// response at 101, and the closing delimiter follows directly.
void AddQuestion(CFormInfo& form, QuestionType type, const std::string& label)
{
    auto question = std::make_unique<CQNQuestion>();
    question->m_type = type;
    question->m_delimiter = DELIM_BRACKET;
    question->SetLength(40);
    question->m_label = label;
    question->m_labelMode = LABEL_MANUAL;
    question->m_textPos = static_cast<std::int32_t>(form.m_messageText.size());
    // Add takes over the question, and the unique_ptr is empty afterwards. This pointer is kept to
    // ask the question for its two delimiters.
    CQNQuestion* owner = question.get();
    form.m_targets.Add(std::move(question));
    AddText(form, std::string(owner->OpeningDelimiter()));
    auto response = std::make_unique<CQNResponse>();
    response->m_label = label;
    response->m_labelMode = LABEL_MANUAL;
    response->m_textPos = static_cast<std::int32_t>(form.m_messageText.size());
    form.m_targets.Add(std::move(response));
    AddText(form, std::string(owner->ClosingDelimiter()));
}

// The wording and the order of the questions match the text in Reply and the columns Q1 to Q4 in
// MakeForm. Change them together, or the reply no longer parses into four fields. LinkTargets
// comes last, when all the targets are there.
void BuildSurvey(CFormInfo& form)
{
    AddText(form, "Staff survey\n\nPlease answer and send this message back to us.\n\nYour name: ");
    AddQuestion(form, QTYPE_TEXT, "Your name");
    AddText(form, "\nYour town: ");
    AddQuestion(form, QTYPE_TEXT, "Your town");
    AddText(form, "\nWould you come again next year? ");
    AddQuestion(form, QTYPE_YESNO, "Again next year");
    AddText(form, "\nHow many hours a week do you work? ");
    AddQuestion(form, QTYPE_FLOAT, "Hours a week");
    AddText(form, "\n\nThank you.\n");
    form.LinkTargets();
}

// A reply of 2.5 KB: the form with its answers between a greeting and a long quoted tail.
std::string Reply()
{
    std::string reply = "Hello,\r\n\r\nStaff survey\r\n\r\nPlease answer and send this message back to us.\r\n\r\n"
                        "Your name: [Ann Smith]\r\nYour town: [Dijon]\r\nWould you come again next year? [Yes]\r\n"
                        "How many hours a week do you work? [12.5]\r\n\r\nThank you.\r\n\r\n";
    // The loop ends at or just past 2,500 bytes and the resize cuts off the surplus, so every
    // reply has the exact size, though its last line may break off in the middle.
    while (reply.size() < MESSAGE_BYTES)
        reply += "> an earlier line of the conversation that the mail program quoted\r\n";
    reply.resize(MESSAGE_BYTES);
    return reply;
}

struct CForm
{
    std::string folder;
    std::unique_ptr<CQuorinDoc> document;
};

CForm MakeForm(int rows)
{
    CForm form;
    // The process number and the row count are part of the name, so the two forms of a run, and
    // runs side by side, don't share a folder.
    form.folder = (std::filesystem::temp_directory_path() /
                   ("quorin-grid-bench-" + std::to_string(getpid()) + "-" + std::to_string(rows)))
                      .string();
    std::filesystem::create_directories(form.folder);
    form.document = std::make_unique<CQuorinDoc>();
    CQNDoc& data = form.document->m_qnDoc;
    BuildSurvey(data.m_formInfo);
    const std::string path = form.folder + "/Survey.qnf";
    form.document->SetPathName(path);
    if (!form.document->OnSaveDocument(path) || !data.CreateDatabase(data.GetCompanionPath(PATH_DATABASE)))
        std::abort();

    const std::string reply = Reply();
    CQNParseInfo parsed;
    // The reply is parsed once and the result stored in every row. The check makes sure that the
    // rows carry a real parse result with all four answers.
    if (!ParseReplyText(data.m_formInfo, reply, parsed) || parsed.m_fields.GetSize() != 4)
        std::abort();
    parsed.SetLoaded(true);
    const ByteArray datamap = SaveObjectToBytes(parsed);

    sqlite3* db = nullptr;
    // The rows go in through a plain SQLite connection, which is faster than the document's own
    // way. Without the CREATE flag a wrong path fails here and doesn't produce an empty database.
    Check(sqlite3_open_v2(data.GetCompanionPath(PATH_DATABASE).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    sqlite3_stmt* insert = nullptr;
    // Only five values are bound; the others are the same for every row. The last four repeat the
    // answers in Reply, with -1 for Yes.
    Check(sqlite3_prepare_v2(db,
                             "INSERT INTO Data (e_Action, e_ActionDone, e_DataGood, e_Preview, e_WWW, e_New, "
                             "e_RspWdMatch, e_Dt, e_Addr, e_Subject, e_CntRem, e_CntVerify, e_CntRecv, e_CntSent, "
                             "e_Datamap, e_Message, Q1, Q2, Q3, Q4) VALUES (1001, -1, -1, 0, 0, -1, ?1, ?2, ?3, "
                             "'RE: Staff survey', 0, 0, 1, 1, ?4, ?5, 'Ann Smith', 'Dijon', -1, 12.5)",
                             -1, &insert, nullptr),
          db);
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    for (int row = 0; row < rows; ++row) {
        // Spreads the dates while keeping them valid, as no day exceeds 28. Row 75 gives month 1 +
        // 3, day 1 + 19, minute 15 and second 1: 2026-04-20 10:15:01.
        const std::string date =
            Sprintf("2026-%02d-%02d 10:%02d:%02d", 1 + row % 12, 1 + row % 28, row % 60, (row / 60) % 60);
        const std::string address = "recipient" + std::to_string(row) + "@example.org";
        sqlite3_bind_double(insert, 1, parsed.m_confidence);
        sqlite3_bind_text(insert, 2, date.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, address.c_str(), -1, SQLITE_TRANSIENT);
        // The parse result and the reply outlive the loop unchanged, so SQLite may use them in
        // place. The date and address are made anew for each row and are copied.
        sqlite3_bind_blob(insert, 4, datamap.data(), static_cast<int>(datamap.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, reply.data(), static_cast<int>(reply.size()), SQLITE_STATIC);
        Check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    // The flag is set directly and not through OnLock, because the database has already been
    // created and filled above.
    data.m_bLocked = true;
    return form;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

struct CTimes
{
    // The start value is far above any real time, so the first measurement replaces it in
    // std::min.
    double open = 1e9;
    double jump = 1e9;
};

// The fastest of the repetitions: opening the pane until it has painted, and the Last button until the last
// row has painted.
CTimes Measure(CForm& form, bool keepOpen, std::unique_ptr<QWidget>& kept)
{
    CTimes times;
    for (int repetition = 0; repetition < OPEN_REPETITIONS; ++repetition) {
        const Clock::time_point start = Clock::now();
        auto window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        auto* pane = new CQNPaneDB(*form.document, PANE_DATA, window.get());
        if (!pane->Create())
            std::abort();
        layout->addWidget(pane);
        window->resize(WINDOW_WIDTH, WINDOW_HEIGHT);
        window->show();
        // The repaint draws at once, and processEvents then handles what showing the window has
        // queued. Both lie before the clock is read, so work put off until after the first paint
        // is counted too.
        window->repaint();
        QApplication::processEvents();
        times.open = std::min(times.open, Seconds(start));

        for (int jump = 0; jump < JUMP_REPETITIONS; ++jump) {
            // Going back to the first row and painting it happens before the clock starts, so
            // every jump covers the whole table and finds the last rows off the screen.
            pane->Grid().MoveRecord(ID_RECORD_FIRST);
            window->repaint();
            const Clock::time_point from = Clock::now();
            pane->Grid().MoveRecord(ID_RECORD_LAST);
            window->repaint();
            QApplication::processEvents();
            times.jump = std::min(times.jump, Seconds(from));
        }
        // A jump that stopped early would give a good time. The current row must be the last one,
        // 99,999 for the large table.
        if (pane->Grid().currentIndex().row() != pane->Model().rowCount() - 1)
            std::abort();
        // Only the last window is handed to the caller. The others are destroyed at the end of
        // their pass, pane included, so the memory figure covers one open pane and not seven.
        if (keepOpen && repetition == OPEN_REPETITIONS - 1)
            kept = std::move(window);
    }
    return times;
}

// The kernel gives kilobytes: "VmRSS: 102400 kB" becomes 102400 / 1024 = 100.0. strtod skips the
// blanks and stops at the unit.
double ResidentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    CHeadlessEngineHost host;
    // The host is installed before the first document is made and taken away after the last one is
    // gone.
    SetEngineHost(&host);

    CForm small = MakeForm(SMALL_ROWS);
    CForm large = MakeForm(LARGE_ROWS);
    std::unique_ptr<QWidget> unused;
    const CTimes smallTimes = Measure(small, false, unused);
    std::unique_ptr<QWidget> open;
    const CTimes largeTimes = Measure(large, true, open);
    // A look through several screens of the large table on top.
    auto* pane = open->findChild<CQNPaneDB*>();
    // Measure leaves the grid at the last row, so twenty pages upward bring up rows that were not
    // shown yet. Repainting after each key has them read and drawn before the memory is measured.
    for (int page = 0; page < 20; ++page) {
        QTest::keyClick(pane->Grid().viewport(), Qt::Key_PageUp);
        open->repaint();
    }
    const double memory = ResidentMegabytes();

    std::printf("%-24s %12s %12s\n", "", "1,000 rows", "100,000 rows");
    std::printf("%-24s %9.2f ms %9.2f ms\n", "open the pane", smallTimes.open * 1e3, largeTimes.open * 1e3);
    std::printf("%-24s %9.2f ms %9.2f ms\n", "jump to the last row", smallTimes.jump * 1e3, largeTimes.jump * 1e3);
    std::printf("%-24s %25.1f MB\n", "resident memory", memory);
    std::printf("ratio grid_open_100k_vs_1k %.2f %.2f\n", largeTimes.open / smallTimes.open, TIME_GOAL);
    std::printf("ratio grid_last_row_100k_vs_1k %.2f %.2f\n", largeTimes.jump / smallTimes.jump, TIME_GOAL);
    std::printf("ratio grid_resident_MB %.2f %.2f\n", memory, MEMORY_GOAL_MB);

    // The window goes first, because its pane works on the large document. The documents follow
    // while the host is still set, and the folders are removed only when no document has its files
    // open.
    open.reset();
    small.document.reset();
    large.document.reset();
    SetEngineHost(nullptr);
    std::filesystem::remove_all(small.folder);
    std::filesystem::remove_all(large.folder);
    return 0;
}
