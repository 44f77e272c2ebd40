#pragma once
// The operator's hands on the test display, through xdotool: find a window by its title, bring it to the front,
// press keys and type text into whatever has the focus, as a person at the keyboard would.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

constexpr auto WINDOW_LIMIT = std::chrono::seconds(30);

struct DesktopWindow
{
    std::string id;
    std::string title;
};

// The visible windows whose title matches the pattern (an extended regular expression).
std::vector<DesktopWindow> FindWindows(const std::string& titlePattern);
// The titles of every visible window, for a failure's message.
std::string WindowTitles();
// The first visible window whose title matches, once there is one.
std::optional<DesktopWindow> WaitForWindow(const std::string& titlePattern,
                                           std::chrono::milliseconds limit = WINDOW_LIMIT);
// True once no visible window's title matches.
bool WaitForNoWindow(const std::string& titlePattern, std::chrono::milliseconds limit = WINDOW_LIMIT);

// Brings the window to the front and gives it the keyboard; waits until the window manager has done so.
void Activate(const DesktopWindow& window);
struct ScreenPoint
{
    int x;
    int y;
};
// A click of the left button at the point of the screen.
void ClickAt(ScreenPoint point);
// A click at a place of the window, from the top left of its inside. For what the keyboard cannot reach: a window
// lays out its inside the same way every time, wherever the window manager puts it.
void ClickIn(const DesktopWindow& window, ScreenPoint offset);
// Key names as xdotool takes them: "Return", "alt+o", "Down".
void PressKeys(const std::vector<std::string>& keys);
void TypeText(const std::string& text);
