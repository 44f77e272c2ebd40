/*
 * Runs FTP sessions, through the dialog or through RunFtpSession, against a server that the test
 * itself provides. The fixture fills a reports folder, and the server stores uploads below a
 * second folder, so a result is checked by comparing files. Errors arrive as recorded message
 * boxes, and the settings object carries the time of the last upload from one session to the next.
 * That time decides what an automatic session sends, so it may only change after a session that
 * succeeded.
 */
#include "reports/ftp/ftp_dlg.h"
#include "reports/ftp/ftp_error_table.h"

#include "tests/support/file_bytes.h"
#include "tests/support/ftp_server.h"
#include "tests/support/notifications.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <linux/capability.h>
#include <memory>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// An upper bound and not a delay: the waits that use it return as soon as their condition holds.
constexpr int SESSION_LIMIT_MS = 60000;

// Qt allows one application object per process and needs it before the first widget. The static is
// made on the first call and reused by later tests. QApplication keeps references to argc and
// argv, so these must be static as well.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "test_reports";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

// Takes away root's power to read any file for the life of the object, on this thread only, so that a file
// without read permission is unreadable to the test as it is to an operator.
class CWithoutFileOverride
{
public:
    // Both capabilities have numbers below 32, so their bits lie in the first of the two data
    // words. Only the effective set is reduced: the permitted set stays, and that is what lets the
    // destructor raise them again.
    CWithoutFileOverride()
    {
        syscall(SYS_capget, &m_header, m_saved);
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        syscall(SYS_capset, &m_header, reduced);
    }
    // Must run on the thread that made the object, since capabilities belong to a thread. Keep the
    // object a local variable.
    ~CWithoutFileOverride() { syscall(SYS_capset, &m_header, m_saved); }
    // A copy would put the saved capabilities back a second time, possibly in the middle of
    // another guard's life.
    CWithoutFileOverride(const CWithoutFileOverride&) = delete;
    CWithoutFileOverride& operator=(const CWithoutFileOverride&) = delete;

private:
    // Version 3 is the layout with two data words, hence the arrays of two. The 0 stands for the
    // calling thread.
    __user_cap_header_struct m_header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
};

// Finds a control by its object name, which in this dialog is a number written as text, at any
// depth below the dialog. EXPECT is used because ASSERT cannot return from a function that has a
// result.
template <class T>
T* Control(QWidget& dialog, const char* id)
{
    T* control = dialog.findChild<T*>(QString::fromLatin1(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

class FtpDialog : public ::testing::Test
{
protected:
    // The two paths are built from m_home, so m_home has to stay declared before them: members are
    // initialised in the order of declaration.
    FtpDialog() : m_served(m_home / "served"), m_reports(m_home / "reports")
    {
        EnsureApplication();
        fs::create_directories(m_served + "/site");
        fs::create_directories(m_reports);
        // The names and sizes are chosen to be awkward: spaces, '#', '&' and '%' in a name, a name
        // without extension, and a file of 300 KiB that does not go out in one small write.
        AddReport("index.htm", "<h1>Results</h1>");
        AddReport("answers 1 (final) #2 & 50%.htm", "<p>odd</p>");
        AddReport("LICENSE", "no extension");
        AddReport("chart.gif", std::string(300 * 1024, 'g'));
    }

    void AddReport(const std::string& name, const std::string& content)
    {
        const std::string path = m_reports + "/" + name;
        // The stream closes at the end of this statement. If it were still open, its last write
        // would replace the time set below.
        std::ofstream(path, std::ios::binary) << content;
        // Written an hour ago, so that a session that just ended is later than every file.
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }

    std::string Served(const std::string& name) const { return FileText(m_served + "/site/" + name); }

    // The picture is compared by size alone, 300 * 1024 = 307200 bytes; the other three files by
    // content.
    bool AllServed() const
    {
        return Served("index.htm") == "<h1>Results</h1>" && Served("answers 1 (final) #2 & 50%.htm") == "<p>odd</p>" &&
               Served("LICENSE") == "no extension" && Served("chart.gif").size() == 300 * 1024;
    }

    // Leaves the last upload time unset, so a first automatic session finds every report newer and
    // sends it.
    CFtpSettings SettingsFor(const CFtpServer& server) const
    {
        CFtpSettings settings;
        settings.m_ftpLocalPath = m_reports + "/";
        settings.m_ftpHost = server.Address();
        settings.m_ftpUser = server.GetOptions().user;
        settings.m_ftpPassword = server.GetOptions().password;
        settings.m_ftpDirectory = "/site/";
        return settings;
    }

    CTempHome m_home;
    std::string m_served;
    std::string m_reports;
    CNotifications m_notifications;
};

TEST_F(FtpDialog, ManualSessionUploadsTheFolderTypedIn)
{
    CFtpServer server(m_served);
    // Only the local folder is given; host, user, password and directory are typed in below. The
    // dialog writes what is typed back into this object, which must therefore outlive it.
    CFtpSettings settings;
    settings.m_ftpLocalPath = m_reports + "/";
    CFTPDlg dialog(settings, false);
    dialog.show();

    auto* connect = Control<QPushButton>(dialog, "1337");
    auto* disconnect = Control<QPushButton>(dialog, "1338");
    auto* log = Control<QPlainTextEdit>(dialog, "1310");
    auto* lastUpload = Control<QLineEdit>(dialog, "1335");
    EXPECT_EQ(Control<QLineEdit>(dialog, "1333")->text().toStdString(), m_reports + "/");
    EXPECT_EQ(Control<QLineEdit>(dialog, "1331")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(connect->isEnabled());
    EXPECT_TRUE(connect->isDefault());
    EXPECT_FALSE(disconnect->isEnabled());
    EXPECT_EQ(lastUpload->text(), QString());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("FTP Session"));
    EXPECT_EQ(dialog.property("helpContext").toUInt(), 0x20000u + 235u);

    QTest::keyClicks(Control<QLineEdit>(dialog, "1312"), QString::fromStdString(server.Address()));
    QTest::keyClicks(Control<QLineEdit>(dialog, "1330"), QString::fromStdString(server.GetOptions().user));
    QTest::keyClicks(Control<QLineEdit>(dialog, "1331"), QString::fromStdString(server.GetOptions().password));
    QTest::keyClicks(Control<QLineEdit>(dialog, "1332"), QStringLiteral("/site/"));
    QTest::mouseClick(connect, Qt::LeftButton);

    EXPECT_EQ(settings.m_ftpHost, server.Address());
    EXPECT_EQ(settings.m_ftpDirectory, "/site/");
    // The click only starts the session, which goes on while the event loop runs. The last upload
    // field is empty until the session has succeeded, so its text serves as the sign of the end.
    // On a timeout the log is printed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lastUpload->text().isEmpty(); }, SESSION_LIMIT_MS))
        << log->toPlainText().toStdString();
    EXPECT_TRUE(AllServed());
    EXPECT_TRUE(settings.m_lastFtpUpload.IsValid());
    EXPECT_TRUE(connect->isEnabled());
    EXPECT_FALSE(disconnect->isEnabled());
    EXPECT_EQ(Control<QProgressBar>(dialog, "1322")->value(), 0);
    EXPECT_TRUE(m_notifications.m_boxes.empty());

    const std::string text = log->toPlainText().toStdString();
    for (const char* line :
         {"Starting: Connecting\n", "Connected\n", "Starting: Disconnecting\n", "Disconnected\n", "PASS ********\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    EXPECT_NE(text.find("Starting: Uploading: '" + m_reports + "/LICENSE'.\n"), std::string::npos) << text;
    // The log shows the conversation with the server, but the password must not appear in it.
    EXPECT_EQ(text.find(server.GetOptions().password), std::string::npos) << text;

    const QImage picture = dialog.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    // Saves a picture of the dialog only when the variable names a folder; without it the test
    // leaves no picture behind.
    if (const char* folder = std::getenv("QUORIN_TEST_PICTURES"))
        picture.save(QString::fromLocal8Bit(folder) + QStringLiteral("/ftp-session.png"));

    QTest::mouseClick(Control<QPushButton>(dialog, "1"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(FtpDialog, AutomaticSessionUploadsThenSkipsWhenNothingIsNewer)
{
    CFtpServer server(m_served);
    CFtpSettings settings = SettingsFor(server);

    EXPECT_TRUE(RunFtpSession(true, settings));
    EXPECT_TRUE(AllServed());
    ASSERT_TRUE(settings.m_lastFtpUpload.IsValid());
    const CDateTime first = settings.m_lastFtpUpload;

    // Removed on the server only. The local file keeps its old time, so a session that sent
    // anything would show by bringing this one back.
    fs::remove(m_served + "/site/index.htm");
    EXPECT_TRUE(RunFtpSession(true, settings));
    EXPECT_FALSE(fs::exists(m_served + "/site/index.htm")) << "nothing was newer, so nothing went up";
    EXPECT_EQ(settings.m_lastFtpUpload, first);

    // The content is the same but the file is now newer than the last upload, and that is what
    // counts. AddReport would not do here, as it dates a file an hour back.
    std::ofstream(m_reports + "/index.htm") << "<h1>Results</h1>";
    EXPECT_TRUE(RunFtpSession(true, settings));
    EXPECT_TRUE(AllServed());
    EXPECT_TRUE(m_notifications.m_boxes.empty());
}

TEST_F(FtpDialog, FailedAutomaticSessionsKeepTheLastUploadTime)
{
    // A null password keeps the right one. An empty box text means that the wording is not
    // checked, only that a box came with the expected type and help context.
    const struct
    {
        const char* why;
        CFtpServer::Options server;
        const char* password;
        bool refusePort;
        bool refuseFile;
        std::string box;
    } cases[] = {
        {"wrong password", {}, "wrong", false, false, "Not logged in.  View the log window for more details."},
        {"refused connection",
         {},
         nullptr,
         true,
         false,
         "The requested connection has been refused by the remote host.  View the log window for more details."},
        {"refused file",
         {},
         nullptr,
         false,
         true,
         "Requested action not taken.  File unavailable (e.g., file not found, no access).  View the log window for "
         "more details."},
        {"server goes away", {"publisher", "Pa55-word!", 1}, nullptr, false, false, ""},
    };
    for (const auto& c : cases) {
        fs::remove_all(m_served + "/site");
        fs::create_directories(m_served + "/site");
        // A folder that already has the name of the first report makes the server refuse to store
        // a file there.
        if (c.refuseFile)
            fs::create_directories(m_served + "/site/index.htm");
        // The boxes pile up over the rows, and front() has to be the first one of this row.
        m_notifications.m_boxes.clear();
        CFtpServer server(m_served, c.server);
        CFtpSettings settings = SettingsFor(server);
        if (c.password)
            settings.m_ftpPassword = c.password;
        // Nothing listens on this port, so the connection is refused at once and no server options
        // are involved.
        if (c.refusePort)
            settings.m_ftpHost = "127.0.0.1:" + std::to_string(CFtpServer::UnusedPort());

        EXPECT_FALSE(RunFtpSession(true, settings)) << c.why;
        // The time was never set in this row and must still be unset. If a failed session set it,
        // the next one would take the reports for already sent.
        EXPECT_FALSE(settings.m_lastFtpUpload.IsValid()) << c.why;
        ASSERT_FALSE(m_notifications.m_boxes.empty()) << c.why;
        if (!c.box.empty()) {
            EXPECT_EQ(m_notifications.m_boxes.front().text, c.box) << c.why;
        }
        EXPECT_EQ(m_notifications.m_boxes.front().type, unsigned(MB_ICONINFORMATION | MB_HELP)) << c.why;
        EXPECT_EQ(m_notifications.m_boxes.front().helpContext, 10002u) << c.why;
        // One refused file makes the session fail, but it does not stop the files after it.
        if (c.refuseFile) {
            EXPECT_EQ(Served("LICENSE"), "no extension") << "the other files still go up";
        }
    }
}

TEST_F(FtpDialog, AnUnreadableFileFailsTheSessionUntilItGoesUp)
{
    const std::string unreadable = m_reports + "/private.htm";
    AddReport("private.htm", "<p>later</p>");
    // Without any permission bit the file cannot be opened, except by a process with root's
    // override. That is why the first session runs inside the guard below.
    fs::permissions(unreadable, fs::perms::none);
    // Looks like a temporary file of an unfinished save: a dot, the name of the target and a run
    // of hex digits. It must stay unpublished even in the session that succeeds.
    const std::string leftover = ".index.htm.0123456789abcdef01234567";
    AddReport(leftover, "half of a killed save");
    CFtpServer server(m_served);
    CFtpSettings settings = SettingsFor(server);

    {
        CWithoutFileOverride unprivileged;
        EXPECT_FALSE(RunFtpSession(true, settings)) << "a file that did not go up fails the session";
    }
    EXPECT_FALSE(settings.m_lastFtpUpload.IsValid());
    EXPECT_TRUE(AllServed()) << "the other files still go up";
    ASSERT_EQ(m_notifications.m_boxes.size(), 1u);
    EXPECT_EQ(m_notifications.m_boxes[0].text, "Could not open file.  View the log window for more details.");

    fs::permissions(unreadable, fs::perms::owner_read | fs::perms::owner_write);
    // The reports are still dated an hour ago. They go up now only because the failed session left
    // the upload time unset; had it been set, private.htm would be passed over as old.
    EXPECT_TRUE(RunFtpSession(true, settings));
    EXPECT_EQ(Served("private.htm"), "<p>later</p>");
    EXPECT_TRUE(settings.m_lastFtpUpload.IsValid());
    EXPECT_FALSE(fs::exists(m_served + "/site/" + leftover)) << "what a killed save left is never published";
}

TEST_F(FtpDialog, AServerThatNeverAnswersQuitFreezesNoWindow)
{
    CFtpServer::Options options;
    // The server takes the QUIT command but sends no reply, so whoever waits for the reply waits
    // until a time limit.
    options.silentQuit = true;
    CFtpServer server(m_served, options);
    CFtpSettings settings = SettingsFor(server);
    // Far below the 30 seconds that the server is otherwise given for an answer.
    constexpr auto LONGEST_GAP = std::chrono::seconds(2);
    // The timer fires from the event loop, so a blocked loop shows up as a long gap between two
    // ticks. With ticks 20 ms apart, a block of 3 seconds gives a gap of about 3 seconds and
    // breaks the limit of 2.
    auto longestGap = std::chrono::steady_clock::duration::zero();
    auto lastTick = std::chrono::steady_clock::now();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = std::chrono::steady_clock::now();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    ticker.start(20);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(RunFtpSession(true, settings)) << "the files are stored before the goodbye";
    // Ending below 20 seconds shows that the goodbye is not given the full 30 that other answers
    // get.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_TRUE(AllServed());
    EXPECT_TRUE(settings.m_lastFtpUpload.IsValid());

    // Closed by the operator while the goodbye is awaited: the dialog goes at once.
    auto dialog = std::make_unique<CFTPDlg>(settings, false);
    dialog->show();
    auto* log = Control<QPlainTextEdit>(*dialog, "1310");
    QTest::mouseClick(Control<QPushButton>(*dialog, "1337"), Qt::LeftButton);
    // QUIT in the log means that the session has reached the goodbye, the moment at which the
    // dialog is to be closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log->toPlainText().contains(QStringLiteral("QUIT")); }, SESSION_LIMIT_MS))
        << log->toPlainText().toStdString();
    QTest::mouseClick(Control<QPushButton>(*dialog, "1"), Qt::LeftButton);
    // Starts the measurement afresh, so that the next gap covers the destruction of the dialog.
    lastTick = std::chrono::steady_clock::now();
    dialog.reset();
    // Lets the timer fire once more. Without this the time spent in the destructor would never get
    // into longestGap.
    QTest::qWait(100);
    EXPECT_LT(longestGap, LONGEST_GAP);
}

TEST_F(FtpDialog, AFileNameCannotAddACommand)
{
    // Linux allows line breaks in a file name, while FTP ends a command at one. Sent as it is, the
    // name would reach the server as an upload command followed by a separate DELE command.
    AddReport("notes\r\nDELE index.htm", "sneaky");
    CFtpServer server(m_served);
    CFtpSettings settings = SettingsFor(server);

    EXPECT_FALSE(RunFtpSession(true, settings)) << "a file that did not go up fails the session";
    EXPECT_FALSE(settings.m_lastFtpUpload.IsValid());
    EXPECT_TRUE(AllServed());
    // Searches everything the server received, so even a harmless mention of DELE within another
    // command would fail.
    const std::string commands = server.Commands();
    EXPECT_EQ(commands.find("DELE"), std::string::npos) << commands;
}

TEST_F(FtpDialog, AutomaticSessionWithoutFilesEndsWithANotice)
{
    CFtpServer server(m_served);
    CFtpSettings settings = SettingsFor(server);
    settings.m_ftpLocalPath = m_home / "empty/";
    // Nobody is there to close a box: the session ends by itself, with the text in the notice.
    std::vector<std::string> notices;
    // An empty folder counts as success, since there was nothing to do. The text goes to the given
    // function exactly once and to no box.
    EXPECT_TRUE(RunFtpSession(true, settings, nullptr, [&](const std::string& text) { notices.push_back(text); }));
    EXPECT_EQ(notices, std::vector<std::string>{"No FTP files were found to upload.  Check local path settings."});
    EXPECT_TRUE(RunFtpSession(true, settings)) << "without a notice sink";
    EXPECT_TRUE(m_notifications.m_boxes.empty());
    EXPECT_FALSE(settings.m_lastFtpUpload.IsValid());
    // No command at all reached the server: the files are looked for before anything is sent to
    // it.
    EXPECT_EQ(server.Commands(), "");
}

TEST_F(FtpDialog, BrowseChoosesTheFolderAndClearEmptiesIt)
{
    CFtpSettings settings;
    CFTPDlg dialog(settings, false);
    // Stands in for the folder window, which would wait for an operator. It returns the path
    // without a final slash, and the checks below show that the dialog adds one.
    dialog.SetFolderChooser([&](QWidget*, const std::string&) { return std::optional<std::string>(m_reports); });
    dialog.show();

    QTest::mouseClick(Control<QPushButton>(dialog, "1334"), Qt::LeftButton);
    EXPECT_EQ(settings.m_ftpLocalPath, m_reports + "/");
    EXPECT_EQ(Control<QLineEdit>(dialog, "1333")->text().toStdString(), m_reports + "/");
    // Choosing a folder brings up exactly one box, the caution that all of the folder is uploaded.
    ASSERT_EQ(m_notifications.m_boxes.size(), 1u);
    EXPECT_EQ(m_notifications.m_boxes[0].text,
              "Caution: This will upload the entire directory.  Place only reports and forms in this directory.  Be "
              "careful not to put data files in this directory.");
    EXPECT_EQ(m_notifications.m_boxes[0].type, unsigned(MB_ICONEXCLAMATION | MB_HELP));

    QTest::mouseClick(Control<QPushButton>(dialog, "1336"), Qt::LeftButton);
    EXPECT_EQ(settings.m_ftpLocalPath, "");
    EXPECT_EQ(Control<QLineEdit>(dialog, "1333")->text(), QString());
}

TEST(FtpErrorTable, NamesKnownCodesAndNumbersTheRest)
{
    int rows = 0;
    // The table ends with an entry whose text is null. The loop stops there and does not count it,
    // so a new row before it also means changing the expected number.
    for (const FtpErrorText* entry = FTP_ERROR_TABLE; entry->text; ++entry)
        ++rows;
    EXPECT_EQ(rows, 83);
    EXPECT_EQ(GetFtpErrorText(20530), "Not logged in.");
    EXPECT_EQ(GetFtpErrorText(11001), "Remote host could not be found.");
    EXPECT_EQ(GetFtpErrorText(0), "No error.");
    // A code that is not in the table is put into the text itself. 0 is in the table and has a
    // text of its own.
    EXPECT_EQ(GetFtpErrorText(99), "Server Error '99'");
}

} // namespace
