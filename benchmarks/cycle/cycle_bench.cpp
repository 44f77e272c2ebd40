// The monitor's processing cycle on one locked form against the test servers: sending 2,000 requests and storing
// 2,000 replies, each timed against a floor measured in the same run, bare libcurl moving the same mail plus one
// durable SQLite commit a message; how the time grows with ten times the messages, also for messages that are left
// in the mailbox, and with a form of 100,000 answered rows beside the replies; and the memory of idle cycles. The
// counter "ratio" is the measure, "goal" the most it may be.

#include "engine/database/data_set.h"
#include "engine/document/engine_host.h"
#include "engine/document/quorin_doc.h"
#include "engine/processing/reply_key.h"
#include "foundation/ui/progress_status_bar.h"
#include "reports/ftp/ftp_settings.h"
#include "shell/app/poll_settings.h"
#include "shell/monitor/poll_cycle.h"
#include "tests/engine/document/document_fixture.h"
#include "tests/support/mail_servers.h"
#include "tests/support/notifications.h"
#include "tests/support/temp_home.h"

#include "benchmarks/support/curl_upload.h"
#include "benchmarks/support/ratio_reporter.h"

#include <QApplication>
#include <QStatusBar>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

// The growth runs divide a cycle of MESSAGES by one of FEW, 2000 / 200 = 10. Changing either
// number alone shifts what GROWTH_GOAL means and makes the benchmark names wrong.
constexpr int MESSAGES = 2000;
constexpr int FEW = 200;
constexpr int LARGE_FORM = 100000;
// The replies are no slower for the rows that the form holds already.
constexpr double LARGE_FORM_GOAL = 1.5;
constexpr double SPEED_GOAL = 2.0;
// Ten times the messages cost about 10 times as long when the work grows in step with them, and up
// to 100 times when each message looks at all the others. The goal of 12 leaves a fifth above the
// first case.
constexpr double GROWTH_GOAL = 12.0;
// These cycles run before the first memory reading, so that what is allocated once and then kept
// counts in the baseline and not as growth.
constexpr int WARM_CYCLES = 50;
constexpr int IDLE_CYCLES = 300;
// A page or two of allocator slack is not growth.
constexpr double MEMORY_GOAL = 1.01;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The application is made on the first call and is not deleted. Each benchmark calls this before
// it builds a bench, because the bench holds a status bar and a QWidget needs a QApplication to
// exist.
QApplication& Application()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
    // static and not locals of the call.
    static int argc = 1;
    static char name[] = "bench_cycle";
    static char* argv[] = {name, nullptr};
    // The platform is chosen while QApplication is constructed, so the variable has to be set
    // before that. The last argument, 0, leaves a value from the environment in force.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static auto* application = new QApplication(argc, argv);
    return *application;
}

class CWindowless : public CPollCycle::Listener
{
public:
    bool TakeFields() override { return true; }
    void UpdateControls() override {}
    void RepaintLog() override {}
    QWidget* DialogParent() override { return nullptr; }
};

// One locked form under a host without windows, with the monitor's cycle on it.
class CCycleBench
{
public:
    // The steps build on each other: the host is installed with its mail settings, then the
    // document is made, filled, saved and locked, and the cycle comes last.
    explicit CCycleBench(const std::string& pop, const std::string& smtp)
    {
        SetEngineHost(&m_host);
        CMailSettings& mail = m_host.m_defaultPrefs.m_mail.m_mail;
        mail.m_mailSystem = "SMTP/POP";
        mail.m_address = "survey@example.org";
        mail.m_popServer = pop;
        // BareReceives logs on with the same account and password, so the floor and the cycle read
        // the same mailbox. Change them in both places.
        mail.m_popAccount = "ann";
        mail.m_popPassword = "secret";
        mail.m_smtpServer = smtp;
        m_document = std::make_unique<CQuorinDoc>();
        m_document->OnNewDocument();
        BuildSevenTypeForm(m_document->m_qnDoc.m_formInfo);
        const std::string path = m_home / "Staff.qnf";
        m_document->OnSaveDocument(path);
        m_document->SetPathName(path);
        m_document->OnLock();
        // OnLock gives no result here, so the flag is read back. Otherwise a form that failed to
        // lock would show up only later, as a confusing error in a timed run.
        if (!m_document->m_qnDoc.m_bLocked)
            throw std::runtime_error("the form did not lock");
        m_cycle = std::make_unique<CPollCycle>(m_host, m_settings, m_ftp, m_status, m_log, m_listener);
    }
    ~CCycleBench()
    {
        // A destructor's body runs before the members are destroyed. Without these two resets the
        // cycle and the document would still be alive when the host pointer is cleared.
        m_cycle.reset();
        m_document.reset();
        SetEngineHost(nullptr);
    }

    // Adds rows whose first action is still to be done, one request for each. A count of 200 gives
    // carl0 to carl199, so no two requests share an address. The callers do this before Run,
    // outside the measured time.
    void AddRecipients(int count)
    {
        CQNDataSet records;
        if (!m_document->m_qnDoc.OpenQuery(&records, QUERY_APPEND))
            throw std::runtime_error("no Data table");
        for (int i = 0; i < count; ++i) {
            records.AddNew();
            records.m_e_Addr = "carl" + std::to_string(i) + "@example.org";
            records.m_e_Action = ACTION_INITIAL;
            records.m_e_ActionDone = false;
            records.Update();
        }
    }

    // Rows that were answered and are done with, each holding its reply, in one transaction.
    void AddAnsweredRows(int count)
    {
        CQNDoc& form = m_document->m_qnDoc;
        CQNDataSet records;
        if (!form.OpenQuery(&records, QUERY_APPEND))
            throw std::runtime_error("no Data table");
        CFormInfo filled;
        BuildSevenTypeForm(filled);
        // The text is put together once and shared by all rows: a greeting, then the text of a
        // freshly built form of the same seven types.
        const std::string message = "Here are my answers.\r\n" + filled.m_messageText;
        // Without the transaction each Update would be a commit of its own with its own syncs,
        // which for 100,000 rows would take far longer than the benchmark itself. A count of 0,
        // the default from ReceiveCycle, commits nothing.
        form.m_database.BeginTrans();
        for (int i = 0; i < count; ++i) {
            records.AddNew();
            // The replies come from carl addresses, so none of these rows belongs to a sender who
            // replies. The run measures what their mere presence costs.
            records.m_e_Addr = "dora" + std::to_string(i) + "@example.org";
            records.m_e_Action = ACTION_INITIAL;
            records.m_e_ActionDone = true;
            records.m_e_DataGood = true;
            records.m_e_CntRecv = 1;
            records.m_e_Message = message;
            records.Update();
        }
        form.m_database.CommitTrans();
    }

    // One whole cycle, from the start to idle.
    double Run()
    {
        // The clock starts before the clearing, so that work is part of the measured cycle.
        // IdleCyclesKeepTheirMemory calls Run 50 + 300 = 350 times on one bench, and clearing the
        // log each time keeps its rows from adding up and being taken for a leak.
        const auto start = Clock::now();
        m_log.Clear();
        m_cycle->Router().Forget();
        m_cycle->RunCycle();
        // RunCycle may return while the cycle is still under way, and the rest of it needs the
        // event loop. processEvents returns at once when nothing is pending, so the loop goes on
        // asking until the cycle reports that it has stopped.
        while (m_cycle->IsRunning())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double seconds = Seconds(start);
        // A message box during the cycle means that something went wrong, so the run ends with the
        // text of the first box and gives no time.
        if (!m_notes.m_boxes.empty())
            throw std::runtime_error(m_notes.m_boxes.front().text);
        return seconds;
    }

    // The newest row of the event list, for a failure's message.
    std::string LastRow() const
    {
        const CPollLogEntry* entry = m_log.GetAt(m_log.GetSize() - 1);
        return entry ? entry->m_form + " " + entry->m_action + " " + entry->m_status : "no rows";
    }

    // This is public because SendCycle, ReceiveCycle and the idle benchmark choose what to read
    // and send after construction and before Run.
    CPollSettings m_settings;

private:
    // Members are destroyed in reverse order, so the folder outlasts the document and the cycle
    // declared below it, whose files lie in it.
    CTempHome m_home;
    CNotifications m_notes;
    CHeadlessEngineHost m_host;
    CFtpSettings m_ftp;
    CProgressStatusBar m_status;
    CPollLog m_log;
    CWindowless m_listener;
    std::unique_ptr<CQuorinDoc> m_document;
    std::unique_ptr<CPollCycle> m_cycle;
};

// The floor's durable commit: one row written and synced per message, as the engine's database is set up.
class CDurableCommits
{
public:
    explicit CDurableCommits(const std::string& path)
    {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK)
            throw std::runtime_error("sqlite open");
        // The page size has to come before the first table, since it doesn't change a
        // rollback-journal database that already has content. With the DELETE journal, EXTRA also
        // syncs the folder after the journal is removed, so a commit costs several syncs.
        Exec("PRAGMA page_size=16384; PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA;"
             "CREATE TABLE IF NOT EXISTS Data (e_Id INTEGER PRIMARY KEY, e_Message TEXT)");
        sqlite3_prepare_v2(m_db, "INSERT INTO Data (e_Message) VALUES (?)", -1, &m_insert, nullptr);
    }
    ~CDurableCommits()
    {
        // The statement goes first: sqlite3_close refuses with SQLITE_BUSY while a prepared
        // statement is left, and the connection would stay open.
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
    }
    // No transaction is open, so the one INSERT is a transaction of its own, and sqlite3_step
    // returns only when it has been committed. That sync for each message is what the floor is
    // meant to contain.
    void Commit(const std::string& text)
    {
        // SQLITE_STATIC makes SQLite keep the pointer and not a copy, so the text must stay
        // unchanged until the step is done. The next call binds a new text before it steps again.
        sqlite3_bind_text(m_insert, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        if (sqlite3_step(m_insert) != SQLITE_DONE)
            throw std::runtime_error("sqlite insert");
        // A statement that has been stepped must be reset before it takes a new binding, or the
        // next sqlite3_bind_text fails with SQLITE_MISUSE.
        sqlite3_reset(m_insert);
    }

private:
    void Exec(const char* sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
};

// libcurl may deliver one message in several pieces, so each piece is appended and the caller
// empties the string between messages. Returning anything but the full size would make libcurl
// abort the transfer.
size_t Keep(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Bare libcurl sends each of the messages over one connection, and each is committed once.
double BareSends(const std::vector<SmtpReceived>& sent, const std::string& smtp, const std::string& database)
{
    CDurableCommits commits(database);
    const std::string url = "smtp://" + smtp;
    const auto start = Clock::now();
    // One handle serves all messages, because libcurl keeps the connection with the handle and
    // uses it again. A handle for each message would add a connect and a greeting every time and
    // make the floor too easy to reach.
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, "<survey@example.org>");
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadUpload);
    for (const SmtpReceived& mail : sent) {
        const std::string recipient = "<" + mail.recipients.front() + ">";
        // libcurl stores only the pointer to this list, as it does with the upload below, so both
        // must live until curl_easy_perform has returned. The list is freed after that, once for
        // each message.
        curl_slist* recipients = curl_slist_append(nullptr, recipient.c_str());
        Upload upload{&mail.content, 0};
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
        curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(mail.content.size()));
        if (curl_easy_perform(curl) != CURLE_OK)
            throw std::runtime_error("bare send failed");
        curl_slist_free_all(recipients);
        commits.Commit(recipient);
    }
    // The cleanup ends the session with the server and is still inside the measured time. The
    // database is closed only after the time has been taken.
    curl_easy_cleanup(curl);
    return Seconds(start);
}

// Bare libcurl reads each message over one connection, and each is committed once.
double BareReceives(int count, const std::string& pop, const std::string& database)
{
    CDurableCommits commits(database);
    const auto start = Clock::now();
    CURL* curl = curl_easy_init();
    std::string text;
    curl_easy_setopt(curl, CURLOPT_USERNAME, "ann");
    curl_easy_setopt(curl, CURLOPT_PASSWORD, "secret");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Keep);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &text);
    for (int i = 1; i <= count; ++i) {
        const std::string url = "pop3://" + pop + "/" + std::to_string(i);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        text.clear();
        if (curl_easy_perform(curl) != CURLE_OK)
            throw std::runtime_error("bare receive failed");
        commits.Commit(text);
    }
    curl_easy_cleanup(curl);
    return Seconds(start);
}

std::string Reply(int i, bool keyed)
{
    std::string body = "Here are my answers.\r\n";
    if (keyed) {
        CFormInfo form;
        BuildSevenTypeForm(form);
        const std::string key = FormatReplyKey(false, "STAFF", 0, ACTION_INITIAL, 1, 0, 0);
        body += key + "\r\n" + form.m_messageText + key + "\r\n";
    } else {
        body += "Please take me off your list, number " + std::to_string(i) + ".\r\n";
    }
    return "From: Carl Dee <carl" + std::to_string(i) +
           "@example.org>\r\nTo: survey@example.org\r\nSubject: Re: Staff survey\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n\r\n" +
           body;
}

struct Timing
{
    double cycle = 0;
    // This stays 0 when no floor was asked for, so only callers that passed withFloor may divide
    // by it.
    double floor = 0;
    // The processor time of the cycle, which the waits for the disk's syncs leave out.
    double processor = 0;
};

// Here the cycle runs before the floor, because the floor sends again the very mails that the
// cycle produced. ReceiveCycle has it the other way round, since its cycle may empty the mailbox.
Timing SendCycle(int count, bool withFloor)
{
    CTempHome home;
    CPopServer pop(home.Path(), {});
    CSmtpServer smtp(home.Path(), {});
    CCycleBench bench(pop.Address(), smtp.Address());
    bench.m_settings.m_readFlags = 0;
    bench.AddRecipients(count);
    Timing timing;
    timing.cycle = bench.Run();
    // The list is taken before the floor sends to the same server, so it holds the cycle's mails
    // alone. The count is checked next, as a cycle that skipped requests would look fast.
    const std::vector<SmtpReceived> sent = smtp.Received();
    if (static_cast<int>(sent.size()) != count)
        throw std::runtime_error("not every request went out");
    // The floor sends the same mail to the same server.
    if (withFloor)
        timing.floor = BareSends(sent, smtp.Address(), home / "floor.db");
    return timing;
}

Timing ReceiveCycle(int count, bool keyed, bool withFloor, int rowsBefore = 0)
{
    CTempHome home;
    CPopServer pop(home.Path(), {});
    CSmtpServer smtp(home.Path(), {});
    for (int i = 0; i < count; ++i)
        pop.AddMessage(Reply(i, keyed));
    CCycleBench bench(pop.Address(), smtp.Address());
    bench.AddAnsweredRows(rowsBefore);
    bench.m_settings.m_bSendMail = false;
    // With both flags set, the result doesn't depend on whether the floor's retrieval has left the
    // messages marked as read.
    bench.m_settings.m_readFlags = READ_READ_MESSAGES | READ_UNREAD_MESSAGES;
    Timing timing;
    // Both find the server's index made and the files read once.
    if (withFloor)
        timing.floor = BareReceives(count, pop.Address(), home / "floor.db");
    const std::clock_t processorStart = std::clock();
    timing.cycle = bench.Run();
    // The cast comes before the division, which would otherwise drop the fraction of a second
    // where clock_t is an integer type.
    timing.processor = static_cast<double>(std::clock() - processorStart) / CLOCKS_PER_SEC;
    const std::size_t left = pop.Messages().size();
    // Stored replies are removed from the mailbox and the others stay. For a count of 200, 0 must
    // be left with keys and 200 without; any other number means the cycle took another path than
    // the one to be timed.
    if (left != (keyed ? 0u : static_cast<std::size_t>(count)))
        throw std::runtime_error("the replies were not routed: " + std::to_string(left) + " left, " + bench.LastRow());
    return timing;
}

// The library gets only the time handed over here, so building servers, forms and floors inside
// the loop doesn't count.
void Report(benchmark::State& state, double seconds, double ratio, double goal)
{
    state.SetIterationTime(seconds);
    state.counters["ratio"] = ratio;
    state.counters["goal"] = goal;
}

void SendTwoThousandRequests(benchmark::State& state)
{
    Application();
    for (auto _ : state) {
        const Timing timing = SendCycle(MESSAGES, true);
        state.counters["floor_seconds"] = timing.floor;
        Report(state, timing.cycle, timing.cycle / timing.floor, SPEED_GOAL);
    }
}

void StoreTwoThousandReplies(benchmark::State& state)
{
    Application();
    for (auto _ : state) {
        const Timing timing = ReceiveCycle(MESSAGES, true, true);
        state.counters["floor_seconds"] = timing.floor;
        Report(state, timing.cycle, timing.cycle / timing.floor, SPEED_GOAL);
    }
}

void TenTimesTheRequests(benchmark::State& state)
{
    Application();
    for (auto _ : state) {
        // Each call makes its own folder, servers and form, so the short run leaves nothing behind
        // that could slow down or speed up the long one.
        const double few = SendCycle(FEW, false).cycle;
        const double many = SendCycle(MESSAGES, false).cycle;
        state.counters["few_seconds"] = few;
        Report(state, many, many / few, GROWTH_GOAL);
    }
}

void TenTimesTheReplies(benchmark::State& state)
{
    Application();
    for (auto _ : state) {
        const double few = ReceiveCycle(FEW, true, false).cycle;
        const double many = ReceiveCycle(MESSAGES, true, false).cycle;
        state.counters["few_seconds"] = few;
        Report(state, many, many / few, GROWTH_GOAL);
    }
}

void TenTimesTheMessagesLeftInTheMailbox(benchmark::State& state)
{
    Application();
    for (auto _ : state) {
        const double few = ReceiveCycle(FEW, false, false).cycle;
        const double many = ReceiveCycle(MESSAGES, false, false).cycle;
        state.counters["few_seconds"] = few;
        Report(state, many, many / few, GROWTH_GOAL);
    }
}

// The keyed replies name no row, so each goes to a new row once the form has looked for it among its sender's rows.
// Measured in processor time, which the other programs' use of the disk does not blur.
void RepliesBesideAHundredThousandRows(benchmark::State& state)
{
    Application();
    for (auto _ : state) {
        const Timing empty = ReceiveCycle(MESSAGES, true, false);
        const Timing large = ReceiveCycle(MESSAGES, true, false, LARGE_FORM);
        state.counters["empty_form_seconds"] = empty.cycle;
        state.counters["empty_form_processor"] = empty.processor;
        state.counters["large_form_processor"] = large.processor;
        // The reported time is the clock time of the large form, while the ratio compares
        // processor times: 3.0 s against 2.0 s gives 1.5, just at the goal.
        Report(state, large.cycle, large.processor / empty.processor, LARGE_FORM_GOAL);
    }
}

// Linux reports the figure as a line such as "VmRSS:   51200 kB". Six characters of label are cut
// off, stol skips the blanks and stops at the unit, which gives 51200. The result is 0 when no
// such line is found.
long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

void IdleCyclesKeepTheirMemory(benchmark::State& state)
{
    Application();
    for (auto _ : state) {
        CTempHome home;
        CPopServer pop(home.Path(), {});
        CSmtpServer smtp(home.Path(), {});
        CCycleBench bench(pop.Address(), smtp.Address());
        bench.m_settings.m_readFlags = READ_READ_MESSAGES | READ_UNREAD_MESSAGES;
        for (int i = 0; i < WARM_CYCLES; ++i)
            bench.Run();
        const long before = ResidentKilobytes();
        double seconds = 0;
        for (int i = 0; i < IDLE_CYCLES; ++i)
            seconds += bench.Run();
        const long after = ResidentKilobytes();
        state.counters["kilobytes_before"] = static_cast<double>(before);
        state.counters["kilobytes_after"] = static_cast<double>(after);
        // With 100,000 KB before, the goal allows 101,000 KB after 300 cycles. The mailbox is
        // empty and the form has no rows, so a steady rise comes from the cycle itself.
        Report(state, seconds, static_cast<double>(after) / static_cast<double>(before), MEMORY_GOAL);
    }
}

} // namespace

// A single iteration is enough, because each pass builds its own servers and form and handles many
// messages or cycles. UseManualTime makes the library take the time from SetIterationTime.
BENCHMARK(SendTwoThousandRequests)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StoreTwoThousandReplies)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(TenTimesTheRequests)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(TenTimesTheReplies)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(TenTimesTheMessagesLeftInTheMailbox)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RepliesBesideAHundredThousandRows)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(IdleCyclesKeepTheirMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

QN_BENCHMARK_MAIN()
