#include "tests/system/desktop_journey.h"

#include "tests/support/program_runner.h"
#include "tests/system/wait.h"

#include <QSettings>

#include <filesystem>

namespace {

constexpr auto EXIT_LIMIT = std::chrono::seconds(30);
constexpr auto SQLITE_BUSY_MS = "10000";

// Takes the picture at the first failure of a test, while the screen still shows what went wrong.
class CShotOnFailure : public ::testing::EmptyTestEventListener
{
public:
    // gtest reports a failure while it holds its own lock, so the name is taken beforehand.
    CShotOnFailure(const CXDisplay& display, std::string name) : m_display(display), m_name(std::move(name)) {}

    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (!result.failed() || m_bTaken)
            return;
        m_bTaken = true;
        std::filesystem::create_directories(QUORIN_SHOT_DIR);
        const std::string shot = std::string(QUORIN_SHOT_DIR) + "/" + m_name + ".png";
        if (m_display.Screenshot(shot))
            std::printf("The screen at the first failure: %s\nWindows: %s\n", shot.c_str(), WindowTitles().c_str());
    }

private:
    const CXDisplay& m_display;
    std::string m_name;
    bool m_bTaken = false;
};

} // namespace

void CDesktopJourney::SetUp()
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    m_shotOnFailure = new CShotOnFailure(m_display, std::string(test->test_suite_name()) + "." + test->name());
    ::testing::UnitTest::GetInstance()->listeners().Append(m_shotOnFailure);
}

void CDesktopJourney::TearDown()
{
    delete ::testing::UnitTest::GetInstance()->listeners().Release(m_shotOnFailure);
    if (HasFailure() && m_quorin)
        std::printf("quorin wrote:\n%s\n", m_quorin->Log().c_str());
    m_quorin.reset();
}

void CDesktopJourney::SaveSettingsBeforeStart(const std::function<void(CQuorinApp&)>& edit)
{
    // Qt takes the configuration folder once; this test's home is a new one.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(m_home / "config"));
    CQuorinApp app;
    edit(app);
    EXPECT_TRUE(app.SaveSettings());
}

void CDesktopJourney::StartQuorin(const std::vector<std::string>& arguments)
{
    // The test program runs on the offscreen platform; the program under test goes on the display.
    m_quorin = std::make_unique<CProgramProcess>(QUORIN_PROGRAM, arguments, m_home / "quorin.log",
                                                 std::vector<std::string>{"QT_QPA_PLATFORM=xcb"});
}

DesktopWindow CDesktopJourney::Front(const std::string& titlePattern)
{
    const auto window = WaitForWindow(titlePattern);
    if (!window) {
        ADD_FAILURE() << "no window \"" << titlePattern << "\" came; there are " << WindowTitles();
        return {};
    }
    // The main window is titled like a box once no form is open; it is known by its id from then on.
    if (m_mainWindow.empty() && window->title.rfind("Quorin - ", 0) == 0)
        m_mainWindow = window->id;
    Activate(*window);
    return *window;
}

std::vector<DesktopWindow> CDesktopJourney::Boxes() const
{
    std::vector<DesktopWindow> boxes;
    for (const DesktopWindow& window : FindWindows(BOX_TITLE))
        if (window.id != m_mainWindow)
            boxes.push_back(window);
    return boxes;
}

void CDesktopJourney::AnswerBox(const std::string& key)
{
    if (!WaitFor([this] { return !Boxes().empty(); }, WINDOW_LIMIT)) {
        ADD_FAILURE() << "no box came; there are " << WindowTitles();
        return;
    }
    Activate(Boxes().front());
    PressKeys({key});
    EXPECT_TRUE(WaitFor([this] { return Boxes().empty(); }, WINDOW_LIMIT)) << "the box stayed open";
}

void CDesktopJourney::ChooseFile(const std::string& dialogTitle, const std::string& path)
{
    const std::string pattern = "^" + dialogTitle + "$";
    if (Front(pattern).id.empty())
        return;
    TypeText(path);
    // Away from the name field, so that its completion list does not take the Return.
    PressKeys({"Tab", "Return"});
    EXPECT_TRUE(WaitForNoWindow(pattern)) << "the file dialog stayed open";
}

void CDesktopJourney::RunMailAndProcessing(const std::string& formWindowTitle)
{
    if (Front(formWindowTitle).id.empty())
        return;
    PressKeys({"alt+w", "Return"}); // opens the monitor, or brings it to the front
    if (const DesktopWindow monitor = Front(MONITOR_TITLE); !monitor.id.empty())
        ClickIn(monitor, RUN_BUTTON);
}

void CDesktopJourney::CloseForm()
{
    Front("^Quorin - ");
    PressKeys({"alt+f", "c"});
    // "Save changes to ...?": Yes, whenever it asks.
    const bool closed = WaitFor(
        [this] {
            if (!Boxes().empty())
                AnswerBox();
            return FindWindows("^Quorin - ").empty();
        },
        WINDOW_LIMIT);
    EXPECT_TRUE(closed) << "the form stayed open; there are " << WindowTitles();
}

bool CDesktopJourney::ExitThroughMenu()
{
    if (Front("^Quorin").id.empty())
        return false;
    PressKeys({"alt+f", "x"});
    const bool ended = WaitFor(
        [this] {
            if (!m_quorin->Running())
                return true;
            if (!Boxes().empty())
                AnswerBox();
            return false;
        },
        EXIT_LIMIT);
    return ended && m_quorin->Stop(EXIT_LIMIT);
}

void CDesktopJourney::PublishByFtp(const std::string& folder, const std::string& server, const std::string& user,
                                   const std::string& password, const std::function<bool()>& uploaded)
{
    Front("^Quorin$");
    // The File menu without a form: New, Open, Publish FTP Directory.
    PressKeys({"alt+f", "Down", "Down", "Return"});
    if (Front("^FTP Session$").id.empty())
        return;
    // The local path is read-only: it is chosen with "Browse...", which warns about uploading a whole folder.
    PressKeys({"Tab", "Tab", "space"});
    ChooseFile("Current Selection", folder);
    AnswerBox();
    Front("^FTP Session$");
    // From "Browse..." to the server, name, password and directory.
    for (const std::string& field : {server, user, password}) {
        PressKeys({"Tab"});
        TypeText(field);
    }
    PressKeys({"Tab"});
    TypeText("/");
    PressKeys({"Return"}); // "Connect" is the default button
    EXPECT_TRUE(WaitFor(uploaded, WINDOW_LIMIT)) << "the files did not arrive";
    Front("^FTP Session$");
    PressKeys({"Escape"});
    EXPECT_TRUE(WaitForNoWindow("^FTP Session$"));
}

std::string CDesktopJourney::CallQuorin(const std::string& objectPath, const std::string& method,
                                        const std::vector<std::string>& arguments)
{
    std::vector<std::string> call = {"gdbus",         "call",     "--session", "--dest", "com.kestrane.Quorin",
                                     "--object-path", objectPath, "--method",  method};
    call.insert(call.end(), arguments.begin(), arguments.end());
    CProgramRunner runner(call);
    return runner.Finish();
}

std::string Sql(const std::string& database, const std::string& query)
{
    // The program may be writing: wait for its lock as another program on the same file would.
    CProgramRunner runner({"sqlite3", "-batch", "-cmd", std::string(".timeout ") + SQLITE_BUSY_MS, database, query});
    return runner.Finish();
}

std::string Quoted(const std::string& reply)
{
    const std::size_t open = reply.find('\'');
    const std::size_t close = open == std::string::npos ? open : reply.find('\'', open + 1);
    return close == std::string::npos ? std::string() : reply.substr(open + 1, close - open - 1);
}
