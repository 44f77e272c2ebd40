#pragma once
// What every journey through the real program shares: a temporary home, a session bus and a display of its own,
// the program started there, and the operator's moves that recur (answering a box, choosing a file in a file
// dialog, asking the program something on the bus). At its first failure a journey leaves a picture of the screen
// in the build folder's system-shots/, named after the test.

#include "shell/app/quorin_app.h"
#include "tests/shell/session_bus.h"
#include "tests/support/temp_home.h"
#include "tests/system/desktop.h"
#include "tests/system/program_process.h"
#include "tests/system/x_display.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The caption of the program's message boxes.
constexpr const char* BOX_TITLE = "^Quorin$";
// The monitor is a window inside the main window, whose title then names it.
constexpr const char* MONITOR_TITLE = "^Quorin - Mail And Processing$";
// The monitor's "Run" button from the top left of the main window's inside; the monitor opens at the same place
// of the main window every time.
constexpr ScreenPoint RUN_BUTTON = {395, 203};

class CDesktopJourney : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the program's settings as the program keeps them, before it starts: the defaults that the edit makes.
    void SaveSettingsBeforeStart(const std::function<void(CQuorinApp&)>& edit);
    // Starts quorin with the arguments, on the test's display, in its home.
    void StartQuorin(const std::vector<std::string>& arguments);
    // Waits for a window and brings it to the front; a failure of the test when it does not come.
    DesktopWindow Front(const std::string& titlePattern);
    // The program's message boxes now on the screen.
    std::vector<DesktopWindow> Boxes() const;
    // Waits for one of the program's message boxes and closes it with the key (Return: its default button).
    void AnswerBox(const std::string& key = "Return");
    // In the open dialog of that title: types the path and opens it.
    void ChooseFile(const std::string& dialogTitle, const std::string& path);
    // Window > Mail and Processing... on the open form, then "Run".
    void RunMailAndProcessing(const std::string& formWindowTitle);
    // File > Close on the active form, saving it when asked.
    void CloseForm();
    // Ends the program through File > Exit, saving what it asks to save; true when it ended by itself with 0.
    bool ExitThroughMenu();

    // File > Publish FTP Directory with no form open: uploads the folder to the server's root and closes the
    // window once the files are there.
    void PublishByFtp(const std::string& folder, const std::string& server, const std::string& user,
                      const std::string& password, const std::function<bool()>& uploaded);

    // `gdbus call` on the program's service: the reply as gdbus prints it.
    static std::string CallQuorin(const std::string& objectPath, const std::string& method,
                                  const std::vector<std::string>& arguments = {});

    CTempHome m_home;
    CSessionBus m_bus;
    CXDisplay m_display;
    std::unique_ptr<CProgramProcess> m_quorin;

private:
    ::testing::TestEventListener* m_shotOnFailure = nullptr;
    std::string m_mainWindow;
};

// The rows of a query, one a line, columns joined by "|" (sqlite3's list mode).
std::string Sql(const std::string& database, const std::string& query);
// The text between the first pair of single quotes of a gdbus reply: "(objectpath '/a/b',)" gives "/a/b".
std::string Quoted(const std::string& reply);
