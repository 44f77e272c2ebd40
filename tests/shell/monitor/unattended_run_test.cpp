// The run that nobody watches, through the real servers and file system: a recipient put off for now, a connection
// cut while a message goes out, a mail server down for a cycle, a full temporary folder and a failing upload each
// cost one row or one cycle, are said in the monitor's list rather than in a box, lose nothing and repeat nothing,
// and the next automatic cycle runs at its time.

#include "engine/database/data_set.h"
#include "platform/core/date_time.h"
#include "tests/shell/monitor/monitor_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/ftp_server.h"
#include "tests/support/mail_servers.h"
#include "tests/support/test_mail_settings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace {

namespace fs = std::filesystem;

constexpr int WAIT_LIMIT_MS = 60000;
constexpr double PAST_THE_INTERVAL = 61;
const std::vector<std::string> FIVE = {"ann@example.org", "bob@example.org", "cid@example.org", "dan@example.org",
                                       "eve@example.org"};
// The reply that aiosmtpd gives to DATA, passed on before a cut so that the client is sending the message.
constexpr std::size_t DATA_GO_AHEAD_BYTES = 37;

std::string Listed(const std::vector<std::string>& rows)
{
    return ::testing::PrintToString(rows);
}

long CountRows(const std::vector<std::string>& rows, const std::string& part)
{
    return std::count_if(rows.begin(), rows.end(),
                         [&](const std::string& row) { return row.find(part) != std::string::npos; });
}

// A checksum of a file's bytes, to set what the server holds beside what the folder holds.
std::string Checksum(const std::string& path)
{
    if (!fs::exists(path))
        return "missing";
    const std::string bytes = FileText(path);
    return std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes));
}

// A 16 KB tmpfs of its own over the program's private temporary folder: what the program writes there meets a
// real full file system once the filler has taken the room.
class CSmallTemporaryFolder
{
public:
    explicit CSmallTemporaryFolder(std::string folder) : m_folder(std::move(folder))
    {
        fs::create_directories(m_folder);
        if (mount("tmpfs", m_folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k,mode=0700") != 0)
            m_error = std::strerror(errno);
    }
    ~CSmallTemporaryFolder()
    {
        if (m_error.empty())
            umount2(m_folder.c_str(), MNT_DETACH);
    }
    CSmallTemporaryFolder(const CSmallTemporaryFolder&) = delete;
    CSmallTemporaryFolder& operator=(const CSmallTemporaryFolder&) = delete;

    // Why the tmpfs could not be mounted; empty when it is there.
    const std::string& Error() const { return m_error; }
    const std::string& Folder() const { return m_folder; }
    void Fill()
    {
        std::ofstream filler(m_folder + "/filler", std::ios::binary);
        const std::string block(1024, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    void MakeRoom() { fs::remove(m_folder + "/filler"); }
    // The program's temporary files left in the folder.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("qn", 0) == 0)
                names.push_back(name);
        }
        return names;
    }

private:
    std::string m_folder;
    std::string m_error;
};

class UnattendedRun : public MonitorFixture
{
public:
    UnattendedRun() : m_pop(MadeFolder(m_home / "pop"), {}), m_smtp(MadeFolder(m_home / "smtp"), {})
    {
        UseTestServers(Mail(), m_pop.Address(), m_smtp.Address());
        m_app.m_pollSettings.m_readFlags = READ_UNREAD_MESSAGES;
    }

    CMailSettings& Mail() { return m_app.m_defaultPrefs.m_mail.m_mail; }

    // How many messages each of the five has received.
    std::string Received() const
    {
        std::map<std::string, int> counts = MessagesByRecipient(m_smtp);
        for (const std::string& address : FIVE)
            counts.try_emplace(address, 0);
        std::string text;
        for (const auto& [address, count] : counts)
            text += address.substr(0, 3) + "=" + std::to_string(count) + " ";
        return text;
    }

    // Each row as "address action done|due sent=N error=E".
    std::vector<std::string> Booked(CQuorinDoc& document)
    {
        std::vector<std::string> rows;
        CQNDataSet records;
        EXPECT_TRUE(document.m_qnDoc.OpenQuery(&records, QUERY_ALL));
        for (; !records.IsEOF(); records.MoveNext())
            rows.push_back(records.m_e_Addr + " " + std::to_string(records.m_e_Action) +
                           (records.m_e_ActionDone ? " done" : " due") + " sent=" +
                           std::to_string(records.m_e_CntSent) + " error=" + std::to_string(records.m_e_ErrNo));
        return rows;
    }

    static std::vector<std::string> AllBooked(const std::string& state)
    {
        std::vector<std::string> rows;
        for (const std::string& address : FIVE)
            rows.push_back(address + " 2001 " + state);
        return rows;
    }

    // Runs every minute from now on, starting with a run of the operator's.
    void StartAutomaticRuns(CPollView& monitor)
    {
        if (!monitor.findChild<QCheckBox*>("1202")->isChecked())
            Click(monitor, "1202");
        ASSERT_TRUE(RunAndWait(monitor));
        ASSERT_TRUE(monitor.Cycle().IsWaiting());
    }

    // Lets the interval pass and waits for the cycle that the monitor then starts by itself.
    bool AutomaticCycle(CPollView& monitor)
    {
        const int before = monitor.Cycle().CyclesStarted();
        m_clock.Pass(PAST_THE_INTERVAL);
        return QTest::qWaitFor([&] { return monitor.Cycle().CyclesStarted() > before && !monitor.Cycle().IsRunning(); },
                               WAIT_LIMIT_MS);
    }

    std::size_t Boxes() const { return m_boxes.m_boxes.size(); }
    std::string LastBox() const { return m_boxes.m_boxes.empty() ? "" : m_boxes.m_boxes.back().text; }

    CPopServer m_pop;
    CSmtpServer m_smtp;
};

TEST_F(UnattendedRun, ARecipientPutOffForNowIsBookedAndTheOthersGo)
{
    const struct
    {
        const char* why;
        std::string reply;
    } cases[] = {
        {"greylisted", "451 4.7.1 Greylisted, please try again later"},
        {"a full mailbox", "452 4.2.2 Mailbox full"},
        {"a busy mailbox", "450 4.2.1 Mailbox busy"},
        {"no enhanced code", "451 Try again later"},
    };
    CPollView& monitor = OpenMonitor();
    for (const auto& c : cases) {
        CQuorinDoc& staff = OpenLockedForm("Staff", FIVE);
        m_smtp.ForgetReceived();
        m_smtp.SetRefusals({{"bob@example.org", c.reply}});
        ASSERT_TRUE(RunAndWait(monitor)) << c.why;
        EXPECT_EQ(Received(), "ann=1 bob=0 cid=1 dan=1 eve=1 ") << c.why;
        std::vector<std::string> expected = AllBooked("done sent=1 error=0");
        expected[1] = "bob@example.org 2001 due sent=0 error=5";
        EXPECT_EQ(Booked(staff), expected) << c.why;
        const std::vector<std::string> rows = Rows(monitor);
        EXPECT_EQ(CountRows(rows, "4|STAFF|Not Sent Initial|bob@example.org|" + c.reply + "|-1"), 1)
            << c.why << Listed(rows);
        EXPECT_EQ(CountRows(rows, "1|STAFF|Sent Initial|"), 4) << c.why << Listed(rows);
        EXPECT_EQ(Boxes(), 0u) << c.why << LastBox();

        // The server takes Bob now: the next run sends him his request, and only him.
        m_smtp.SetRefusals({});
        ASSERT_TRUE(RunAndWait(monitor)) << c.why;
        EXPECT_EQ(Received(), "ann=1 bob=1 cid=1 dan=1 eve=1 ") << c.why;
        EXPECT_EQ(Booked(staff), AllBooked("done sent=1 error=0")) << c.why;
        CloseForm(staff);
        fs::remove(m_home / "staff.mdb");
    }
}

TEST_F(UnattendedRun, ARefusalOfTheSessionOrOfManyInARowEndsTheSendStep)
{
    const std::string greylisted = "451 4.7.1 Greylisted";
    const struct
    {
        const char* why;
        std::map<std::string, std::string> refusals;
        std::string received;
        std::vector<std::string> booked;
        std::string box;
    } cases[] = {
        {"the server's own storage",
         {{"bob@example.org", "452 4.3.1 Insufficient system storage"}},
         "ann=1 bob=0 cid=0 dan=0 eve=0 ",
         {"ann@example.org 2001 done sent=1 error=0", "bob@example.org 2001 due sent=0 error=0"},
         "Error: An error was reported in response to a recipient address. The SMTP server may refuse to handle mail "
         "for unknown recipients while sending"},
        {"relaying for now",
         {{"bob@example.org", "451 4.7.1 Relaying temporarily denied"}},
         "ann=1 bob=0 cid=0 dan=0 eve=0 ",
         {"ann@example.org 2001 done sent=1 error=0", "bob@example.org 2001 due sent=0 error=0"},
         "Error: An error was reported in response to a recipient address. The SMTP server may refuse to handle mail "
         "for unknown recipients while sending"},
        {"three in a row for the same reason",
         {{"bob@example.org", greylisted}, {"cid@example.org", greylisted}, {"dan@example.org", greylisted}},
         "ann=1 bob=0 cid=0 dan=0 eve=0 ",
         {"ann@example.org 2001 done sent=1 error=0", "bob@example.org 2001 due sent=0 error=5",
          "cid@example.org 2001 due sent=0 error=5", "dan@example.org 2001 due sent=0 error=0"},
         "Error: The SMTP mail server refused 3 recipients in a row for now ('451 4.7.1 Greylisted') while sending"},
    };
    CPollView& monitor = OpenMonitor();
    for (const auto& c : cases) {
        CQuorinDoc& staff = OpenLockedForm("Staff", FIVE);
        m_smtp.ForgetReceived();
        m_boxes.m_boxes.clear();
        m_smtp.SetRefusals(c.refusals);
        ASSERT_TRUE(RunAndWait(monitor)) << c.why;
        EXPECT_EQ(Received(), c.received) << c.why;
        std::vector<std::string> booked = Booked(staff);
        booked.resize(c.booked.size());
        EXPECT_EQ(booked, c.booked) << c.why;
        EXPECT_EQ(Boxes(), 1u) << c.why;
        EXPECT_EQ(LastBox(), c.box) << c.why;

        m_smtp.SetRefusals({});
        ASSERT_TRUE(RunAndWait(monitor)) << c.why;
        EXPECT_EQ(Received(), "ann=1 bob=1 cid=1 dan=1 eve=1 ") << c.why;
        EXPECT_EQ(Booked(staff), AllBooked("done sent=1 error=0")) << c.why;
        CloseForm(staff);
        fs::remove(m_home / "staff.mdb");
    }
}

TEST_F(UnattendedRun, AConnectionCutWhileAMessageGoesOutIsToldAsLostAndRepeatsNothing)
{
    CQuorinDoc& staff = OpenLockedForm("Staff", FIVE);
    CPollView& monitor = OpenMonitor();
    for (const bool automatic : {false, true}) {
        const char* why = automatic ? "automatic" : "the operator's run";
        // Cut once the server has said to go ahead with the third message.
        CDroppingProxy cutting(m_smtp.Port(), "DATA", 3, DATA_GO_AHEAD_BYTES);
        Mail().m_smtpServer = cutting.Address();
        m_smtp.ForgetReceived();
        m_boxes.m_boxes.clear();
        if (automatic) {
            StartAutomaticRuns(monitor);
            AddRecipients(staff, {"fay@example.org", "gil@example.org", "hal@example.org"});
            ASSERT_TRUE(AutomaticCycle(monitor));
        } else {
            ASSERT_TRUE(RunAndWait(monitor));
        }
        constexpr const char* LOST = "Error: The connection with the SMTP mail server was lost while sending";
        EXPECT_EQ(m_smtp.Received().size(), 2u) << why;
        if (automatic) {
            EXPECT_EQ(Boxes(), 0u) << why << LastBox();
            EXPECT_EQ(CountRows(Rows(monitor), std::string("4|STAFF|Sending||") + LOST + "|-1"), 1)
                << why << Listed(Rows(monitor));
            EXPECT_TRUE(monitor.Cycle().IsWaiting()) << why;
        } else {
            EXPECT_EQ(LastBox(), LOST) << why;
        }

        Mail().m_smtpServer = m_smtp.Address();
        if (automatic)
            ASSERT_TRUE(AutomaticCycle(monitor));
        else
            ASSERT_TRUE(RunAndWait(monitor));
        EXPECT_EQ(m_smtp.Received().size(), automatic ? 3u : 5u) << why << ": each one once";
        for (const SmtpReceived& mail : m_smtp.Received())
            EXPECT_EQ(mail.recipients.size(), 1u) << why;
    }
    for (const std::string& row : Booked(staff))
        EXPECT_NE(row.find(" done sent=1 error=0"), std::string::npos) << row;
    Click(monitor, "1203");
}

TEST_F(UnattendedRun, AnAutomaticCycleThatFailsSaysSoInTheListAndTheNextOneRunsAtItsTime)
{
    CQuorinDoc& staff = OpenLockedForm("Staff", {});
    CPollView& monitor = OpenMonitor();
    StartAutomaticRuns(monitor);
    AddRecipients(staff, FIVE);

    // The SMTP server is down for three cycles: one row says so, with the count.
    Mail().m_smtpServer = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    const std::string down =
        "4|STAFF|Sending||Error: There was an error connecting to the SMTP mail server while sending";
    for (int cycle = 1; cycle <= 3; ++cycle) {
        ASSERT_TRUE(AutomaticCycle(monitor)) << cycle;
        EXPECT_TRUE(monitor.Cycle().IsWaiting()) << cycle;
        const std::vector<std::string> rows = Rows(monitor);
        ASSERT_EQ(rows.size(), 2u) << Listed(rows);
        EXPECT_EQ(rows[1],
                  down + (cycle == 1 ? std::string() : " (" + std::to_string(cycle) + " times in a row)") + "|-1");
    }
    EXPECT_EQ(Boxes(), 0u) << LastBox();
    EXPECT_EQ(Booked(staff), AllBooked("due sent=0 error=0"));

    // Back for the next cycle, which sends each request once.
    Mail().m_smtpServer = m_smtp.Address();
    ASSERT_TRUE(AutomaticCycle(monitor));
    EXPECT_EQ(Received(), "ann=1 bob=1 cid=1 dan=1 eve=1 ");
    EXPECT_EQ(Booked(staff), AllBooked("done sent=1 error=0"));
    EXPECT_EQ(CountRows(Rows(monitor), "1|STAFF|Sent Initial|"), 5) << Listed(Rows(monitor));

    // Down again after a cycle that went through: a row of its own.
    Mail().m_smtpServer = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    AddRecipients(staff, {"fay@example.org"});
    ASSERT_TRUE(AutomaticCycle(monitor));
    EXPECT_EQ(CountRows(Rows(monitor), down), 2) << Listed(Rows(monitor));
    EXPECT_EQ(Boxes(), 0u) << LastBox();

    // The operator's own run still tells him in a box, and the automatic runs go on after it.
    Click(monitor, "1204");
    ASSERT_TRUE(WaitForIdle(monitor));
    EXPECT_EQ(Boxes(), 1u);
    EXPECT_EQ(LastBox(), "Error: There was an error connecting to the SMTP mail server while sending");
    EXPECT_TRUE(monitor.Cycle().IsWaiting());
    Click(monitor, "1203");
}

// What the operator sees when he rests the mouse on a cell of the list; empty when no tip shows.
QString HoverText(CPollView& monitor, int row, int column)
{
    auto* list = monitor.findChild<QTreeView*>("1205");
    const QModelIndex index = list->model()->index(row, column);
    list->scrollTo(index);
    const QPoint point = list->visualRect(index).center();
    QHelpEvent hover(QEvent::ToolTip, point, list->viewport()->mapToGlobal(point));
    QApplication::sendEvent(list->viewport(), &hover);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    // A tip fades out, and the next hover must not find this one.
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, WAIT_LIMIT_MS));
    return text;
}

TEST_F(UnattendedRun, ACellThatItsColumnCutsShowsItsWholeTextWhereTheMouseRests)
{
    CQuorinDoc& staff = OpenLockedForm("Staff", {});
    CPollView& monitor = OpenMonitor();
    StartAutomaticRuns(monitor);
    AddRecipients(staff, FIVE);
    Mail().m_smtpServer = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    ASSERT_TRUE(AutomaticCycle(monitor));
    ASSERT_TRUE(AutomaticCycle(monitor));
    ASSERT_EQ(monitor.Log().GetSize(), 2);
    const std::string error = monitor.Log().Entries().GetAt(1)->m_status;
    ASSERT_NE(error.find("(2 times in a row)"), std::string::npos) << error;

    const int status = 6;
    const int action = 4;
    // The error is wider than its column at any window size; "Sending" fits.
    EXPECT_EQ(HoverText(monitor, 1, status).toStdString(), error);
    EXPECT_EQ(HoverText(monitor, 1, action).toStdString(), "");
    // A column that the operator narrows cuts a short text too.
    auto* list = monitor.findChild<QTreeView*>("1205");
    list->setColumnWidth(action, 20);
    EXPECT_EQ(HoverText(monitor, 1, action).toStdString(), "Sending");
    EXPECT_EQ(HoverText(monitor, 0, status).toStdString(), "") << "the row of the start has no status";
    Click(monitor, "1203");
}

TEST_F(UnattendedRun, AFullTemporaryFolderCostsOneCycleAndLosesNoRequest)
{
    CQuorinDoc& staff = OpenLockedForm("Staff", {});
    CPollView& monitor = OpenMonitor();
    StartAutomaticRuns(monitor);
    CSmallTemporaryFolder temporary((fs::path(m_home / "runtime") / ("quorin-" + std::to_string(getuid()))).string());
    if (!temporary.Error().empty())
        GTEST_SKIP() << "a tmpfs cannot be mounted here: " << temporary.Error();
    temporary.Fill();
    // Each request carries its web form, written to a temporary file first.
    AddRecipients(staff, FIVE);

    // Full for two cycles: one row, the same words each time.
    const std::string full = "Error 'The disk is full.' while working on file '" + temporary.Folder() + "/qn*.tmp'";
    ASSERT_TRUE(AutomaticCycle(monitor));
    EXPECT_EQ(CountRows(Rows(monitor), "4|STAFF|Sending||" + full + "|-1"), 1) << Listed(Rows(monitor));
    ASSERT_TRUE(AutomaticCycle(monitor));
    EXPECT_EQ(CountRows(Rows(monitor), "4|STAFF|Sending||" + full + " (2 times in a row)|-1"), 1)
        << Listed(Rows(monitor));
    EXPECT_EQ(CountRows(Rows(monitor), "|Sending|"), 1) << Listed(Rows(monitor));
    EXPECT_EQ(Boxes(), 0u) << LastBox();
    EXPECT_EQ(m_smtp.Received().size(), 0u);
    EXPECT_EQ(Booked(staff), AllBooked("due sent=0 error=0")) << "no row is blamed for the machine's fault";
    EXPECT_EQ(temporary.Leftovers(), std::vector<std::string>{});
    EXPECT_TRUE(monitor.Cycle().IsWaiting());

    // The operator's own run says it in a box.
    Click(monitor, "1204");
    ASSERT_TRUE(WaitForIdle(monitor));
    ASSERT_EQ(Boxes(), 1u);
    EXPECT_EQ(LastBox(), full);
    EXPECT_EQ(Booked(staff), AllBooked("due sent=0 error=0"));
    EXPECT_EQ(temporary.Leftovers(), std::vector<std::string>{});

    // The first cycle with room sends every request, once.
    temporary.MakeRoom();
    ASSERT_TRUE(AutomaticCycle(monitor));
    EXPECT_EQ(Received(), "ann=1 bob=1 cid=1 dan=1 eve=1 ");
    EXPECT_EQ(Booked(staff), AllBooked("done sent=1 error=0"));
    EXPECT_EQ(temporary.Leftovers(), std::vector<std::string>{});
    EXPECT_EQ(Boxes(), 1u);
    Click(monitor, "1203");
}

class UnattendedUpload : public UnattendedRun
{
public:
    UnattendedUpload() : m_site(MadeFolder(m_home / "site")), m_served(MadeFolder(m_home / "served"))
    {
        std::ofstream(m_site + "/index.htm") << "<h1>Surveys</h1>";
        std::ofstream(m_site + "/chart.gif", std::ios::binary) << std::string(200 * 1024, 'g');
        CFtpSettings& ftp = m_app.m_ftpSettings;
        ftp.m_ftpLocalPath = m_site + "/";
        ftp.m_ftpDirectory = "/";
        m_app.m_pollSettings.m_bAutoFtp = true;
    }

    void UseServer(const CFtpServer& server)
    {
        CFtpSettings& ftp = m_app.m_ftpSettings;
        ftp.m_ftpHost = server.Address();
        ftp.m_ftpUser = server.GetOptions().user;
        ftp.m_ftpPassword = server.GetOptions().password;
    }

    // The files on the server against the local ones.
    std::string Published() const
    {
        std::string text;
        for (const char* name : {"index.htm", "chart.gif"})
            text += std::string(name) + (Checksum(m_site + "/" + name) == Checksum(m_served + "/" + name)
                                             ? " same "
                                             : " differs (" + Checksum(m_served + "/" + name) + ") ");
        return text;
    }

    std::string m_site;
    std::string m_served;
};

TEST_F(UnattendedUpload, AFailedAutomaticUploadSaysSoInTheListAndTheNextCycleUploads)
{
    const struct
    {
        const char* why;
        CFtpServer::Options server;
        const char* password;
        // Boxes of the operator's run that starts the automatic ones: the session's own and the cycle's.
        std::size_t boxes;
        std::string row;
    } cases[] = {
        {"a refused login",
         {},
         "wrong",
         2,
         "4||FTPing||Unable to upload files via ftp: Not logged in.  530 Authentication failed.|-1"},
        // The operator's run stores the two files; the first automatic cycle's first STOR is cut.
        {"a cut in the middle of STOR",
         {"publisher", "Pa55-word!", 0, false, false, 3},
         nullptr,
         0,
         "4||FTPing||Unable to upload files via ftp: An existing connection was forcibly closed by the remote "
         "host.  "},
    };
    OpenLockedForm("Staff", {});
    CPollView& monitor = OpenMonitor();
    for (const auto& c : cases) {
        fs::remove_all(m_served);
        fs::create_directories(m_served);
        CFtpServer server(m_served, c.server);
        UseServer(server);
        if (c.password)
            m_app.m_ftpSettings.m_ftpPassword = c.password;
        m_boxes.m_boxes.clear();
        StartAutomaticRuns(monitor);
        ASSERT_EQ(Boxes(), c.boxes) << c.why << ": the operator's own run shows a failure in a box";

        // A report written since: the next cycle has something to upload.
        std::ofstream(m_site + "/index.htm") << "<h1>Surveys, " << c.why << "</h1>";
        ASSERT_TRUE(AutomaticCycle(monitor)) << c.why;
        const std::vector<std::string> rows = Rows(monitor);
        EXPECT_EQ(CountRows(rows, c.row), 1) << c.why << Listed(rows);
        EXPECT_EQ(Boxes(), c.boxes) << c.why << LastBox();
        EXPECT_TRUE(monitor.Cycle().IsWaiting()) << c.why;
        EXPECT_NE(Published(), "index.htm same chart.gif same ") << c.why;

        m_app.m_ftpSettings.m_ftpPassword = server.GetOptions().password;
        ASSERT_TRUE(AutomaticCycle(monitor)) << c.why;
        EXPECT_EQ(Published(), "index.htm same chart.gif same ") << c.why;
        EXPECT_EQ(Boxes(), c.boxes) << c.why << LastBox();
        Click(monitor, "1203");
    }
}

TEST_F(UnattendedUpload, AFileReplacedWhileItGoesUpGoesUpAgain)
{
    // The program's own clock: the upload times are set against the files' times.
    SetClockSource({});
    CFtpServer::Options slow;
    slow.storeBytesPerSecond = 64 * 1024;
    CFtpServer server(m_served, slow);
    UseServer(server);
    OpenLockedForm("Staff", {});
    CPollView& monitor = OpenMonitor();

    // Replaced while its STOR runs, as a report written again would be.
    bool replaced = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (replaced || server.Commands().find("STOR chart.gif") == std::string::npos)
            return;
        std::ofstream(m_site + "/chart.new", std::ios::binary) << std::string(1024, 'n');
        fs::rename(m_site + "/chart.new", m_site + "/chart.gif");
        replaced = true;
    });
    watcher.start(20);
    ASSERT_TRUE(RunAndWait(monitor));
    ASSERT_TRUE(replaced) << server.Commands();
    EXPECT_EQ(FileText(m_served + "/chart.gif"), std::string(200 * 1024, 'g')) << "the copy from before went up";
    EXPECT_EQ(Published(), "index.htm same chart.gif differs (204800:" +
                               std::to_string(std::hash<std::string>{}(std::string(200 * 1024, 'g'))) + ") ");

    // The next run lists the folder in a later second than the change, so that it can tell the two apart.
    struct stat changed = {};
    ASSERT_EQ(stat((m_site + "/chart.gif").c_str(), &changed), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::time(nullptr) > changed.st_mtime; }, WAIT_LIMIT_MS));
    ASSERT_TRUE(RunAndWait(monitor));
    EXPECT_EQ(Published(), "index.htm same chart.gif same ");
    // Nothing changed since: no connection at all.
    const std::string commands = server.Commands();
    ASSERT_TRUE(RunAndWait(monitor));
    EXPECT_EQ(server.Commands(), commands);
    EXPECT_EQ(Boxes(), 0u) << LastBox();
}

} // namespace
