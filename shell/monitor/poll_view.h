#pragma once
// The "Mail And Processing" monitor: the one window from which the operator runs the processing of the open
// locked forms. Its fields edit the application's poll settings, "Run" and "Stop" start and end cycles, its list
// shows one row for each event, and its status bar the cycle's step and progress. The settings cannot change
// under a running cycle: every field is disabled while one runs or waits. Controls carry their ids as object
// names.

#include "foundation/ui/ks_ob_list.h"
#include "shell/monitor/poll_cycle.h"
#include "shell/monitor/poll_log.h"

#include <QPixmap>
#include <QWidget>

#include <array>
#include <memory>
#include <string>

class CProgressStatusBar;
class CQuorinApp;
class QCheckBox;
class QPushButton;
class QSpinBox;

class CPollView : public QWidget, private CPollCycle::Listener
{
public:
    static constexpr int IDD = 146;

    explicit CPollView(CQuorinApp& app, QWidget* parent = nullptr);
    ~CPollView() override;

    void OnRun();
    void OnStop();
    void OnDefaults();

    CPollCycle& Cycle() { return *m_cycle; }
    CPollLog& Log() { return m_log; }
    CProgressStatusBar& StatusBar() { return *m_statusBar; }

protected:
    // A cycle in the middle of a step of its own (one of its dialogs is open) keeps the window; otherwise the
    // cycle ends first.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A cell whose text the column cuts shows the whole text as its tool tip.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    // Settings into the fields, or the fields into the settings.
    void UpdateData(bool take);
    void FieldEdited();
    void DrawLogCell(QPainter& painter, const QRect& cell, const CPollLogEntry& entry, int column) const;
    // The text that a cell of the list shows, empty for the icon and the bar.
    static std::string LogCellText(const CPollLogEntry& entry, int column);
    void LogChanged(bool dropped);
    void KeepWindowRectangle();

    bool TakeFields() override;
    void UpdateControls() override;
    void RepaintLog() override;
    QWidget* DialogParent() override { return this; }

    CQuorinApp& m_app;
    CPollLog m_log;
    std::unique_ptr<CProgressStatusBar> m_statusBar;
    std::unique_ptr<CPollCycle> m_cycle;
    std::array<QPixmap, 5> m_logIcons;

    QCheckBox* m_guessForm = nullptr;
    QSpinBox* m_matchRate = nullptr;
    QCheckBox* m_autoFtp = nullptr;
    QCheckBox* m_autoRun = nullptr;
    QSpinBox* m_interval = nullptr;
    QCheckBox* m_unread = nullptr;
    QCheckBox* m_read = nullptr;
    QCheckBox* m_sendMail = nullptr;
    QCheckBox* m_downloadMail = nullptr;
    QPushButton* m_run = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_defaults = nullptr;
    QWidget* m_matchRateLabel = nullptr;
    QWidget* m_minutesLabel = nullptr;
    CKSObList<CPollLogEntry>* m_logList = nullptr;
    bool m_bSized = false;
    // Set while the settings are moved into the fields.
    bool m_bLoading = false;
};

// Lets the application open the monitor with "Mail and Processing...".
void InstallMonitor(CQuorinApp& app);
