/*
 * Drives the test display by running xdotool as a separate program for each step. Searches turn
 * its printed text into windows, and the waiting functions hand such a search to WaitFor as their
 * condition. Exit statuses are dropped and error output arrives mixed with the rest, so results
 * are judged by the text alone.
 */
#include "tests/system/desktop.h"

#include "tests/support/program_runner.h"
#include "tests/system/wait.h"

#include <sstream>

namespace {

std::string Run(std::vector<std::string> arguments)
{
    // Finish reads to the end of the output and waits for the program, so the step is over when
    // this returns.
    CProgramRunner runner(std::move(arguments));
    return runner.Finish();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

std::vector<DesktopWindow> Search(const std::string& titlePattern)
{
    std::vector<DesktopWindow> windows;
    for (const std::string& id : Lines(Run({"xdotool", "search", "--onlyvisible", "--name", titlePattern}))) {
        // xdotool prints ids only; anything else is its complaint about a display or a pattern.
        if (id.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string title = Run({"xdotool", "getwindowname", id});
        if (!title.empty() && title.back() == '\n')
            title.pop_back();
        windows.push_back({id, title});
    }
    return windows;
}

} // namespace

std::vector<DesktopWindow> FindWindows(const std::string& titlePattern)
{
    return Search(titlePattern);
}

std::string WindowTitles()
{
    std::string titles;
    for (const DesktopWindow& window : Search("."))
        titles += "\"" + window.title + "\" ";
    return titles.empty() ? "no windows" : titles;
}

std::optional<DesktopWindow> WaitForWindow(const std::string& titlePattern, std::chrono::milliseconds limit)
{
    std::optional<DesktopWindow> found;
    WaitFor(
        [&] {
            // The condition can only answer yes or no, so the window is carried out in found,
            // which stays empty if none came in time.
            const auto windows = Search(titlePattern);
            if (!windows.empty())
                found = windows.front();
            return found.has_value();
        },
        limit);
    return found;
}

bool WaitForNoWindow(const std::string& titlePattern, std::chrono::milliseconds limit)
{
    return WaitFor([&] { return Search(titlePattern).empty(); }, limit);
}

void Activate(const DesktopWindow& window)
{
    Run({"xdotool", "windowactivate", "--sync", window.id});
    // The printed id ends in a newline, hence a search in the text and not a comparison.
    WaitFor([&] { return Run({"xdotool", "getwindowfocus"}).find(window.id) != std::string::npos; }, WINDOW_LIMIT);
}

void ClickAt(ScreenPoint point)
{
    Run({"xdotool", "mousemove", "--sync", std::to_string(point.x), std::to_string(point.y), "click", "1"});
}

void ClickIn(const DesktopWindow& window, ScreenPoint offset)
{
    // "X=12\nY=34\n...": where the inside of the window starts on the screen.
    const std::string geometry = Run({"xdotool", "getwindowgeometry", "--shell", window.id});
    const auto value = [&](const std::string& name) {
        // A name that is not in the output counts as 0; stoi stops at the line end after the
        // number.
        const auto at = geometry.find(name + "=");
        return at == std::string::npos ? 0 : std::stoi(geometry.substr(at + name.size() + 1));
    };
    // With X=12 and Y=34, the offset {395, 203} is clicked at {407, 237}.
    ClickAt({value("X") + offset.x, value("Y") + offset.y});
}

void PressKeys(const std::vector<std::string>& keys)
{
    std::vector<std::string> arguments = {"xdotool", "key", "--clearmodifiers"};
    // Each key is an argument of its own, so {"alt+f", "x"} is pressed as two strokes in that
    // order.
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    Run(arguments);
}

void TypeText(const std::string& text)
{
    Run({"xdotool", "type", "--clearmodifiers", text});
}
