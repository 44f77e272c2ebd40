#pragma once
// The processing run of the monitor: one cycle works through every open locked form, grouped by mail settings. It
// logs on once per mail section, drains the mailbox and routes each message, marks reminders, parses what waits for
// it, writes the report when replies came in, sends every due message, and at the end uploads the report folder and,
// with automatic runs, waits for the next cycle.
//
// The cycle is a state machine that takes one step at a time from the event loop, so "Stop", the other windows and
// the closing of forms stay live between steps. Before a step touches a form it checks that the form is still open,
// still locked and under the same name; a form that is not is dropped from the cycle. Any failure of a step ends the
// cycle with its message; the next run starts from what the database then holds. A cycle that the operator started
// says it in a box; an automatic one, which nobody watches, says it in the monitor's list and keeps the next
// automatic cycle at its time.

#include "shell/monitor/message_routing.h"
#include "shell/monitor/poll_log.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CException;
class CMailService;
class CPollSettings;
class CQuorinDoc;
class EngineHost;
class Progress;
class QWidget;
struct CFtpSettings;

enum PollState : std::int32_t
{
    POLL_IDLE = 0,
    POLL_NEXT_DOCUMENT = 1,
    POLL_CONNECT = 2,
    POLL_RECEIVE = 3,
    POLL_PROCESS_DOCUMENT = 4,
    POLL_SEND = 5,
    POLL_CLOSE_DOCUMENT = 6,
    POLL_FINISHED = 7,
    POLL_UPLOAD = 8,
};

// The help context of the monitor's own boxes, also the id of the command that opens it.
constexpr unsigned HELP_MAIL_AND_PROCESSING = 32819;

class CPollCycle : public QObject
{
public:
    // What the cycle asks of the window that runs it.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // Takes the window's fields into the settings; false when one is out of range (the operator was told).
        virtual bool TakeFields() = 0;
        // The cycle's state changed: running, waiting or idle.
        virtual void UpdateControls() = 0;
        // A minute passed while waiting: the event list's time colours follow the rows' age.
        virtual void RepaintLog() = 0;
        // The owner of the mail system's dialogs and of the upload dialog.
        virtual QWidget* DialogParent() = 0;
    };

    // The host's list of open documents is read at every start; the settings are read at every step.
    CPollCycle(EngineHost& host, CPollSettings& settings, CFtpSettings& ftpSettings, Progress& status, CPollLog& log,
               Listener& listener, QObject* parent = nullptr);
    // Lets go of the session and the forms' queries without a word to the listener.
    ~CPollCycle() override;

    // Starts a cycle, at once also while waiting for an automatic one; nothing while one runs. Automatic: started by
    // the wait, not by the operator.
    void RunCycle(bool automatic = false);
    // Ends the running cycle or the wait: closes the queries of the forms still open, logs off.
    void StopCycle(bool reset = true);
    // A form is going away: a cycle that holds it ends before it is touched again.
    void DocumentClosing(CQuorinDoc& document);

    // Tells the operator of a failure of the running cycle, or of a step of it: in a box when he started the cycle,
    // in the list (one counted row for a failure that comes back cycle after cycle) when it started by itself.
    void TellFailure(const std::string& form, const std::string& action, const std::string& text);

    bool IsRunning() const { return m_state != POLL_IDLE; }
    // The running cycle (or the last one) was started by the wait rather than by the operator.
    bool IsAutomatic() const { return m_bAutomatic; }
    // How many cycles have started since the window opened.
    int CyclesStarted() const { return m_nCycles; }
    bool IsWaiting() const { return m_waitTimer.isActive(); }
    // Inside a step, which may be showing a dialog of its own.
    bool IsInStep() const { return m_bInStep; }
    CMessageRouter& Router() { return m_router; }

private:
    void ScheduleStep();
    void Step();
    void DoStep();
    void Fail(const std::string& text, const CException* exception);
    // The current form, or null (and the cycle moves to the next one) when it went away or changed.
    CQuorinDoc* CurrentDocument();
    bool IsStillUsable(std::size_t index) const;
    // Closes the queries of the cycle's forms and logs off; a log-off that fails is told in the list when asked.
    void ReleaseAll(bool tellLogOff);

    void Connect(CQuorinDoc& document);
    void Receive(CQuorinDoc& document);
    void Process(CQuorinDoc& document);
    void Send(CQuorinDoc& document);
    void Upload();
    void Finish();
    void StartWaiting();
    void OnWaitTick();

    EngineHost& m_host;
    CPollSettings& m_settings;
    CFtpSettings& m_ftpSettings;
    Progress& m_status;
    CPollLog& m_log;
    Listener& m_listener;
    CMessageRouter m_router;

    PollState m_state = POLL_IDLE;
    // The step under way, by which a failure names what failed.
    PollState m_step = POLL_IDLE;
    bool m_bAutomatic = false;
    int m_nCycles = 0;
    // The forms of the running cycle, with the name each had when the cycle took it; null once dropped.
    std::vector<CQuorinDoc*> m_cycleDocs;
    std::vector<std::string> m_cyclePaths;
    int m_nDocIndex = -1;
    std::unique_ptr<CMailService> m_pSession;
    int m_nReceived = 0;
    int m_nSent = 0;
    bool m_bInStep = false;
    QTimer m_stepTimer;
    QTimer m_waitTimer;
    CDateTime m_waitStart;
    CDateTime m_lastRepaint;
};
