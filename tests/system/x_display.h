#pragma once
// A private X display for one test: Xvfb on a display number that it picks itself, with openbox managing its
// windows, so that the real program can be started on it, its windows found by title, activated and typed into.
// DISPLAY names it while it lives. Both servers end with the object, or with the test program.

#include <string>
#include <sys/types.h>

class CXDisplay
{
public:
    // Throws std::runtime_error when either server does not come up.
    CXDisplay();
    ~CXDisplay();
    CXDisplay(const CXDisplay&) = delete;
    CXDisplay& operator=(const CXDisplay&) = delete;

    // ":<number>".
    const std::string& Name() const { return m_name; }
    // Writes a PNG picture of the whole screen; false when that failed.
    bool Screenshot(const std::string& path) const;

private:
    // Starts both servers; the reason when openbox ended without managing the screen, empty once it does.
    std::string TryStart();

    std::string m_name;
    std::string m_previous;
    pid_t m_server = -1;
    pid_t m_windowManager = -1;
};
