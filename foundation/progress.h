#pragma once
// What long operations show while they run: a message with the current step, a progress bar and a
// "position / maximum" counter, with a stack of saved states so that nested operations restore each other's
// display. Frames implement it with their status bar; code without a window passes nothing.

#include <cstdint>
#include <string>

// Panes of the status line, as bits of a pane mask.
enum StatusPane : std::uint32_t
{
    PANE_MESSAGE = 1,
    PANE_PROGRESS = 2,
    PANE_COUNTER = 4,
    PANE_SPARE = 8,
    PANE_OVERWRITE = 16,
};

// Passed as the maximum to SetStatus to keep the range, and -1 to clear the counter.
constexpr long KEEP_RANGE = -100;

class Progress
{
public:
    virtual ~Progress() = default;
    // Saves the current state and shows the operation's message, panes and maximum.
    virtual void PushStatus(const std::string& message, std::uint32_t paneMask, long maximum) = 0;
    virtual void PopStatus() = 0;
    virtual void SetPos(long position) = 0;
    // Sets the step text; a position of 0 or more is taken; a maximum of -1 or more restarts the range at 0.
    virtual void SetStatus(const std::string& step, long position, long maximum) = 0;
    virtual void StartProgress(long maximum) = 0;
    virtual void ClearStatus() = 0;
};
