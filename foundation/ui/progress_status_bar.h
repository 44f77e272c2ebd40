#pragma once
// The status bar of a frame and what long operations show on it: a message pane with the operation's title and
// step, a progress bar, a "position / maximum" counter, a spare pane and the overwrite indicator. The pane mask
// of the current state decides which panes take room; PushStatus and PopStatus save and restore whole states,
// so nested operations give the display back as they found it. A pop always pairs with an earlier push.

#include "foundation/progress.h"

#include <QPointer>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QStatusBar;
class QWidget;

// One displayed state.
struct CStatusEntry
{
    std::string m_step;
    std::string m_message;
    std::uint32_t m_paneMask = 0xFFFFFFFF;
    long m_maximum = -1;
    long m_position = -1;
};

class CProgressStatusBar : public Progress
{
public:
    static constexpr int PANE_COUNT = 5;

    CProgressStatusBar() = default;
    CProgressStatusBar(const CProgressStatusBar&) = delete;
    CProgressStatusBar& operator=(const CProgressStatusBar&) = delete;

    // Makes the bar with its panes as a child of the owner; a QMainWindow takes it as its status bar, any
    // other owner puts the returned bar into its layout. The owner deletes it.
    QStatusBar* Create(QWidget* owner);

    void PushStatus(const std::string& message, std::uint32_t paneMask, long maximum) override;
    void PopStatus() override;
    void SetPos(long position) override;
    void SetStatus(const std::string& step, long position, long maximum) override;
    void StartProgress(long maximum) override;
    void ClearStatus() override;

    void SetPaneMask(std::uint32_t mask);
    // Shows the editor's overwrite mode in the last pane.
    void SetOverwriteIndicator(bool overwrite);

    const CStatusEntry& Current() const { return m_current; }
    // Null before Create and after the owner is gone.
    QStatusBar* StatusBar() const { return m_bar; }
    // The widget of a pane (0 message, 1 progress bar, 2 counter, 3 spare, 4 overwrite); null before Create.
    QWidget* Pane(int pane) const;
    // The text that a text pane shows, as the program's text.
    std::string PaneText(int pane) const;

private:
    void Layout();
    void UpdateDisplay();
    void SetPaneTextIfChanged(int pane, const std::string& text);

    std::vector<CStatusEntry> m_stack;
    CStatusEntry m_current;
    QPointer<QStatusBar> m_bar;
    QPointer<QProgressBar> m_progressBar;
    std::array<QPointer<QLabel>, PANE_COUNT> m_labels{};
    std::array<std::string, PANE_COUNT> m_shownTexts{};
};
