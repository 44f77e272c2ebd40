/*
 * Checks a status bar whose panes show a message, a progress bar, a counter and further
 * indicators, driven by a stack of states. Pushing starts a new state with its own title and pane
 * mask, while the calls for step, range and position change the current state until a pop brings
 * back the one below. The frame gives the bar a real, shown window, because the tests read the
 * visibility and geometry of the pane widgets as well as their text.
 */
#include "foundation/ui/progress_status_bar.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace {

// A frame the size of a small form window, with its status bar.
struct Frame
{
    Frame()
    {
        // The window is shown only after the bar is created. A pane counts as visible only when
        // its window is, so Shown would otherwise be false for every pane.
        window.resize(600, 200);
        bar.Create(&window);
        window.show();
    }
    int Width(int pane) const { return bar.Pane(pane)->width(); }
    bool Shown(int pane) const { return bar.Pane(pane)->isVisible(); }
    // Pane 1 must be the progress bar, since the cast does not check it.
    QProgressBar& Progress() const { return *static_cast<QProgressBar*>(bar.Pane(1)); }

    QMainWindow window;
    CProgressStatusBar bar;
};

TEST(ProgressStatusBar, MessagePaneJoinsTitleAndStep)
{
    // The colon is put in only between two texts that are not empty, so a title or a step alone
    // stands without it.
    const struct
    {
        const char* message;
        const char* step;
        const char* shown;
    } cases[] = {
        {"Checking Reminders", "", "Checking Reminders"},
        {"", "Checking Reminders for Smith", "Checking Reminders for Smith"},
        {"Sending", "Record 3", "Sending: Record 3"},
        {"", "", ""},
        {"Caf\xe9", "\x80 5", "Caf\xe9: \x80 5"},
    };
    Frame frame;
    for (const auto& c : cases) {
        frame.bar.PushStatus(c.message, PANE_MESSAGE | PANE_COUNTER, -1);
        frame.bar.SetStatus(c.step, -1, KEEP_RANGE);
        // PaneText gives the program's own bytes back, while the label further down holds the
        // Unicode text.
        EXPECT_EQ(frame.bar.PaneText(0), c.shown) << c.message << "|" << c.step;
        frame.bar.PopStatus();
    }
    // The Windows-1252 bytes reach the screen as their characters.
    frame.bar.PushStatus("Caf\xe9", PANE_MESSAGE, -1);
    EXPECT_EQ(static_cast<QLabel*>(frame.bar.Pane(0))->text(), QString::fromUtf8("Caf\xc3\xa9"));
}

TEST(ProgressStatusBar, NewRangeRestartsThePositionAndKeptRangeTakesIt)
{
    Frame frame;
    frame.bar.PushStatus("Parsing", PANE_MESSAGE | PANE_PROGRESS | PANE_COUNTER, -1);
    EXPECT_EQ(frame.bar.PaneText(2), "");

    // A new range starts at 0 whatever position comes with it: the 5 is dropped and the counter
    // reads "0 / 10". The same call with KEEP_RANGE takes the 5.
    frame.bar.SetStatus("Reply", 5, 10);
    EXPECT_EQ(frame.bar.PaneText(2), "0 / 10");
    EXPECT_EQ(frame.Progress().value(), 0);
    EXPECT_EQ(frame.Progress().maximum(), 10);

    frame.bar.SetStatus("Reply", 5, KEEP_RANGE);
    EXPECT_EQ(frame.bar.PaneText(2), "5 / 10");
    EXPECT_EQ(frame.Progress().value(), 5);

    // A negative position is ignored, so the 5 stays.
    frame.bar.SetPos(-3);
    EXPECT_EQ(frame.bar.Current().m_position, 5);

    // Clearing drops the step, the position and the range but keeps the pushed title. A maximum of
    // -1 means no range, and the counter is then empty.
    frame.bar.ClearStatus();
    EXPECT_EQ(frame.bar.PaneText(2), "");
    EXPECT_EQ(frame.bar.PaneText(0), "Parsing");
    EXPECT_EQ(frame.bar.Current().m_position, 0);
    EXPECT_EQ(frame.bar.Current().m_maximum, -1);
}

TEST(ProgressStatusBar, ProgressBarFollowsRangesBeyondSixteenBits)
{
    Frame frame;
    frame.bar.PushStatus("Importing", PANE_MESSAGE | PANE_PROGRESS | PANE_COUNTER, -1);
    // Neither number fits in 16 bits: cut down to them, 100000 would become 34464 and 70000 would
    // become 4464.
    frame.bar.StartProgress(100000);
    frame.bar.SetStatus("Address", 70000, KEEP_RANGE);
    EXPECT_EQ(frame.Progress().maximum(), 100000);
    EXPECT_EQ(frame.Progress().value(), 70000);
    EXPECT_EQ(frame.bar.PaneText(2), "70000 / 100000");
}

TEST(ProgressStatusBar, PaneMaskDecidesWhichPanesTakeRoom)
{
    // Bit n of the mask stands for pane n: 25 = 1 + 8 + 16 shows panes 0, 3 and 4. The message
    // pane stays even with mask 0.
    const struct
    {
        std::uint32_t mask;
        bool shown[5];
    } cases[] = {
        {7, {true, true, true, false, false}},
        {25, {true, false, false, true, true}},
        {31, {true, true, true, true, true}},
        {0, {true, false, false, false, false}},
    };
    Frame frame;
    for (const auto& c : cases) {
        frame.bar.SetPaneMask(c.mask);
        for (int pane = 0; pane < 5; ++pane)
            EXPECT_EQ(frame.Shown(pane), c.shown[pane]) << "mask " << c.mask << " pane " << pane;
    }

    // With mask 7 the message ends where the progress bar and the counter begin, at the right of the bar.
    frame.bar.SetPaneMask(7);
    // Pane widths are given for 96 dots per inch and grow with the screen: at 120 the factor is
    // 1.25, so 100 becomes 125 and 80 becomes 100.
    const double scale = frame.bar.StatusBar()->logicalDpiX() / 96.0;
    EXPECT_EQ(frame.Width(1), static_cast<int>(100 * scale));
    EXPECT_EQ(frame.Width(2), static_cast<int>(80 * scale));
    const QWidget* message = frame.bar.Pane(0);
    const QWidget* progress = frame.bar.Pane(1);
    const QWidget* counter = frame.bar.Pane(2);
    // The right edge of a QRect is its last pixel inside, so this holds even for panes that touch,
    // and fails once they overlap.
    EXPECT_LT(message->geometry().right(), progress->geometry().left());
    EXPECT_LT(progress->geometry().right(), counter->geometry().left());
    EXPECT_GT(message->width(), frame.window.width() / 2);
}

TEST(ProgressStatusBar, PopRestoresThePushedStateExactly)
{
    Frame frame;
    frame.bar.PushStatus("", 25, -1);
    frame.bar.PushStatus("Sending", 7, -1);
    frame.bar.StartProgress(40);
    frame.bar.SetStatus("Mail to Smith", 12, KEEP_RANGE);
    // A copy, not a reference, because the push and pop below change the current state that it is
    // compared with.
    const CStatusEntry before = frame.bar.Current();

    frame.bar.PushStatus("Checking Reminders", PANE_MESSAGE | PANE_PROGRESS, 3);
    // The step text and position carry into the new state until it sets its own.
    EXPECT_EQ(frame.bar.Current().m_step, "Mail to Smith");
    EXPECT_EQ(frame.bar.Current().m_position, 12);
    EXPECT_FALSE(frame.Shown(2));
    // This range, step and position belong to the upper state. After the pop, none of them may
    // show in the state below, which must read "12 / 40" again.
    frame.bar.StartProgress(3);
    frame.bar.SetStatus("Jones", 2, KEEP_RANGE);
    frame.bar.PopStatus();

    const CStatusEntry& after = frame.bar.Current();
    EXPECT_EQ(after.m_message, before.m_message);
    EXPECT_EQ(after.m_step, before.m_step);
    EXPECT_EQ(after.m_paneMask, before.m_paneMask);
    EXPECT_EQ(after.m_maximum, before.m_maximum);
    EXPECT_EQ(after.m_position, before.m_position);
    EXPECT_EQ(frame.bar.PaneText(0), "Sending: Mail to Smith");
    EXPECT_EQ(frame.bar.PaneText(2), "12 / 40");
    EXPECT_TRUE(frame.Shown(2));

    // This pop ends the "Sending" state and uncovers the first one pushed, with mask 25.
    frame.bar.PopStatus();
    EXPECT_EQ(frame.bar.Current().m_paneMask, 25u);
    // An unpaired pop leaves the display alone.
    frame.bar.PopStatus();
    // The fourth pop against three pushes finds no state left to return to, and the mask keeps all
    // its bits set.
    frame.bar.PopStatus();
    EXPECT_EQ(frame.bar.Current().m_paneMask, 0xFFFFFFFFu);
}

TEST(ProgressStatusBar, OverwriteIndicatorShowsTheEditorsMode)
{
    Frame frame;
    // Mask 25 contains 16, the bit of pane 4, where the indicator's text appears.
    frame.bar.PushStatus("", 25, -1);
    frame.bar.SetOverwriteIndicator(true);
    EXPECT_EQ(frame.bar.PaneText(4), "OVR");
    frame.bar.SetOverwriteIndicator(false);
    EXPECT_EQ(frame.bar.PaneText(4), "");
}

} // namespace
