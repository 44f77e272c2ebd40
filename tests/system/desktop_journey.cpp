#include "tests/system/desktop_journey.h"

#include "tests/support/program_runner.h"
#include "tests/system/wait.h"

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
    Activate(*window);
    return *window;
}

void CDesktopJourney::AnswerBox(const std::string& key)
{
    const DesktopWindow box = Front(BOX_TITLE);
    if (box.id.empty())
        return;
    PressKeys({key});
    EXPECT_TRUE(WaitFor([&] { return FindWindows(BOX_TITLE).empty(); }, WINDOW_LIMIT)) << "the box stayed open";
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

bool CDesktopJourney::ExitThroughMenu()
{
    if (Front("^Quorin - ").id.empty())
        return false;
    PressKeys({"alt+f", "x"});
    return WaitFor([this] { return !m_quorin->Running(); }, EXIT_LIMIT) && m_quorin->Stop(EXIT_LIMIT);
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
