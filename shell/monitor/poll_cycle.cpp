#include "shell/monitor/poll_cycle.h"

#include "engine/document/engine_host.h"
#include "engine/document/quorin_doc.h"
#include "engine/processing/reply_key.h"
#include "foundation/dao_records.h"
#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "foundation/progress.h"
#include "mail/mail_service.h"
#include "platform/core/format.h"
#include "reports/ftp/ftp_dlg.h"
#include "shell/app/poll_settings.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>

namespace {

constexpr int WAIT_TICK_MS = 1000;
// While another window asks the operator something, the cycle waits for the answer.
constexpr int MODAL_RECHECK_MS = 50;
constexpr double REPAINT_SECONDS = 60;
constexpr int SECONDS_PER_MINUTE = 60;
// Attachments this large or larger are not read into the text that is routed.
constexpr std::uintmax_t ATTACHMENT_TEXT_LIMIT = 65000;
constexpr long NO_POSITION = -1;
constexpr long NO_MAXIMUM = -1;
constexpr long MAIL_ERROR_BASE = 1000;

constexpr const char* MESSAGES_KEPT = "the server kept the messages; they are read again next run and recognised";
constexpr const char* ALL_RUN_ELSEWHERE =
    "Every locked form that is open here is run by another Quorin (the list says which), nothing to process.";
constexpr const char* NOT_PROCESSED = "Not Processed";
constexpr const char* NO_MAIL_ACTIONS = "No messages will be Read or Sent because no 'Mail Actions' are set.";

// What a failed step was doing, as the list names it.
constexpr struct
{
    PollState step;
    const char* action;
} STEP_ACTIONS[] = {
    {POLL_CONNECT, "Connecting"}, {POLL_RECEIVE, "Receiving"},      {POLL_PROCESS_DOCUMENT, "Processing"},
    {POLL_SEND, "Sending"},       {POLL_CLOSE_DOCUMENT, "Closing"}, {POLL_UPLOAD, "FTPing"},
};
constexpr const char* STARTING = "Starting";

std::string ActionOf(PollState step)
{
    for (const auto& row : STEP_ACTIONS)
        if (row.step == step)
            return row.action;
    return STARTING;
}

CMailSettings& MailSettingsOf(CQuorinDoc& document)
{
    return document.m_qnDoc.Settings<CPrefsMail>(PREFS_MAIL).m_mail;
}

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// Without a reply key the attachments may hold the answers: their text joins the body that is routed.
void AppendAttachmentTexts(CMailMessage& message)
{
    const long count = message.m_attachments.GetSize();
    for (long i = 0; i < count; ++i) {
        const CMailAttachment* attachment = message.m_attachments.GetAt(static_cast<int>(i));
        message.m_body += Sprintf("\n*** Start of Attachment %ld of %ld ***\n", i + 1, count);
        std::error_code error;
        const std::string path = attachment ? attachment->m_path : std::string();
        const std::uintmax_t size = path.empty() ? 0 : std::filesystem::file_size(path, error);
        if (path.empty() || error || size >= ATTACHMENT_TEXT_LIMIT)
            continue;
        std::string text;
        if (ReadTextFile(path, text))
            message.m_body += text + "\n";
        else
            message.m_body += "Attatchment is unavailable.\n";
        message.m_body += Sprintf("\n*** End of Attachment %ld of %ld ***\n", i + 1, count);
    }
}

// Automatic runs add to the list of the run that the operator started: what it says already is not said again.
bool IsListed(const CPollLog& log, const std::string& form, const std::string& status)
{
    for (int i = 0; i < log.GetSize(); ++i)
        if (const CPollLogEntry* entry = log.GetAt(i);
            entry && entry->m_form == form && entry->m_action == NOT_PROCESSED && entry->m_status == status)
            return true;
    return false;
}

} // namespace

CPollCycle::CPollCycle(EngineHost& host, CPollSettings& settings, CFtpSettings& ftpSettings, Progress& status,
                       CPollLog& log, Listener& listener, QObject* parent)
    : QObject(parent), m_host(host), m_settings(settings), m_ftpSettings(ftpSettings), m_status(status), m_log(log),
      m_listener(listener), m_router(settings, log)
{
    m_stepTimer.setSingleShot(true);
    connect(&m_stepTimer, &QTimer::timeout, this, &CPollCycle::Step);
    connect(&m_waitTimer, &QTimer::timeout, this, &CPollCycle::OnWaitTick);
}

CPollCycle::~CPollCycle()
{
    m_stepTimer.stop();
    m_waitTimer.stop();
    m_state = POLL_IDLE;
    try {
        ReleaseAll(false);
    } catch (const CException&) {
        // The window is going: nobody is left to tell.
    }
}

void CPollCycle::RunCycle(bool automatic)
{
    if (IsRunning())
        return;
    m_waitTimer.stop();
    m_bAutomatic = automatic;
    m_step = POLL_IDLE;
    ++m_nCycles;
    try {
        StopCycle(false);
        if (!m_listener.TakeFields())
            ThrowKSException(NO_MAIL_ACTIONS, HELP_MAIL_AND_PROCESSING);

        bool runElsewhere = false;
        for (CQuorinDoc* document : m_host.m_openDocs) {
            if (!document->m_qnDoc.m_bLocked)
                continue;
            // Another program may have the same form open: its mail is run by one of them only.
            const CQNDoc::CycleClaim claim = document->m_qnDoc.ClaimCycles();
            if (!claim.ours && !IsListed(m_log, document->m_qnDoc.GetFormName(), claim.notice))
                m_log.Add(LOG_IGNORED, document->m_qnDoc.GetFormName(), NOT_PROCESSED, {}, claim.notice);
            if (claim.ours)
                m_cycleDocs.push_back(document);
            else
                runElsewhere = true;
        }
        // Forms that share one mail section become neighbours, so that one logon serves them all.
        std::stable_sort(m_cycleDocs.begin(), m_cycleDocs.end(), [](CQuorinDoc* a, CQuorinDoc* b) {
            return std::less<const void*>()(&MailSettingsOf(*a), &MailSettingsOf(*b));
        });
        if (m_cycleDocs.empty())
            ThrowKSException(runElsewhere ? ALL_RUN_ELSEWHERE : "No 'Locked' documents are open, nothing to process.");
        for (CQuorinDoc* document : m_cycleDocs) {
            m_cyclePaths.push_back(document->GetPathName());
            // The operator may have deleted, moved or replaced the database since the last cycle: this one works
            // on the file that is there now.
            document->m_qnDoc.CloseMovedDatabase();
        }

        if (!m_settings.m_bSendMail && m_settings.m_readFlags == 0)
            NotifyUser(NO_MAIL_ACTIONS, MB_OK | MB_HELP, HELP_MAIL_AND_PROCESSING);

        m_state = POLL_NEXT_DOCUMENT;
        m_listener.UpdateControls();
        ScheduleStep();
    } catch (const CException& exception) {
        Fail({}, &exception);
    }
}

void CPollCycle::StopCycle(bool reset)
{
    m_waitTimer.stop();
    m_stepTimer.stop();
    m_status.ClearStatus();
    try {
        if (reset)
            m_state = POLL_IDLE;
        ReleaseAll(true);
    } catch (const CException& exception) {
        ReportException(exception, true);
    }
    m_listener.UpdateControls();
}

void CPollCycle::DocumentClosing(CQuorinDoc& document)
{
    if (std::find(m_cycleDocs.begin(), m_cycleDocs.end(), &document) != m_cycleDocs.end() || IsWaiting())
        StopCycle(true);
}

void CPollCycle::ReleaseAll(bool tellLogOff)
{
    const std::vector<CQuorinDoc*>& open = m_host.m_openDocs;
    for (CQuorinDoc* document : m_cycleDocs)
        if (document && std::find(open.begin(), open.end(), document) != open.end())
            document->m_qnDoc.CloseQuery();
    if (std::unique_ptr<CMailService> session = std::move(m_pSession); session && tellLogOff) {
        // Logging off commits the mailbox's deletions. When that fails the replies are still on the server; the
        // rows that hold them know them when they come again.
        try {
            session->LogOff();
        } catch (const CException& exception) {
            m_log.Add(LOG_ERROR, {}, "Logging Off", {}, ReportException(exception, false) + "; " + MESSAGES_KEPT);
        }
    }
    m_cycleDocs.clear();
    m_cyclePaths.clear();
    m_nDocIndex = -1;
}

void CPollCycle::ScheduleStep()
{
    m_stepTimer.start(0);
}

void CPollCycle::Step()
{
    if (!IsRunning())
        return;
    // A question of another window is answered first: it may be about a form of this cycle.
    if (QApplication::activeModalWidget()) {
        m_stepTimer.start(MODAL_RECHECK_MS);
        return;
    }
    m_bInStep = true;
    m_step = m_state;
    try {
        DoStep();
    } catch (const CException& exception) {
        Fail({}, &exception);
    } catch (const std::exception& exception) {
        Fail(exception.what(), nullptr);
    }
    m_bInStep = false;
    if (IsRunning())
        ScheduleStep();
}

void CPollCycle::Fail(const std::string& text, const CException* exception)
{
    std::string form;
    if (m_nDocIndex >= 0 && m_nDocIndex < static_cast<int>(m_cycleDocs.size()) &&
        IsStillUsable(static_cast<std::size_t>(m_nDocIndex)))
        form = m_cycleDocs[static_cast<std::size_t>(m_nDocIndex)]->m_qnDoc.GetFormName();
    const PollState step = m_step;
    StopCycle(true);
    if (!m_bAutomatic) {
        if (exception)
            ReportException(exception, true);
        else
            NotifyUser(text, MB_ICONSTOP);
    } else {
        TellFailure(form, ActionOf(step), exception ? ReportException(exception, false) : text);
    }
    // A run meant to go on by itself tries again at its time: the fault may have passed by then.
    if (m_settings.m_bAutoRun)
        StartWaiting();
    m_listener.UpdateControls();
}

void CPollCycle::TellFailure(const std::string& form, const std::string& action, const std::string& text)
{
    if (m_bAutomatic)
        m_log.AddFailure(form, action, text);
    else
        NotifyUser(text, MB_ICONEXCLAMATION);
}

bool CPollCycle::IsStillUsable(std::size_t index) const
{
    CQuorinDoc* document = m_cycleDocs[index];
    const std::vector<CQuorinDoc*>& open = m_host.m_openDocs;
    return document && std::find(open.begin(), open.end(), document) != open.end() && document->m_qnDoc.m_bLocked &&
           document->GetPathName() == m_cyclePaths[index];
}

CQuorinDoc* CPollCycle::CurrentDocument()
{
    if (m_nDocIndex < 0 || m_nDocIndex >= static_cast<int>(m_cycleDocs.size()))
        return nullptr;
    const auto index = static_cast<std::size_t>(m_nDocIndex);
    if (IsStillUsable(index))
        return m_cycleDocs[index];
    // Unlocked, saved under another name or closed between two steps: the rest of the cycle leaves it alone.
    CQuorinDoc* document = m_cycleDocs[index];
    const std::vector<CQuorinDoc*>& open = m_host.m_openDocs;
    if (document && std::find(open.begin(), open.end(), document) != open.end())
        document->m_qnDoc.CloseQuery();
    m_cycleDocs[index] = nullptr;
    m_status.ClearStatus();
    m_state = POLL_NEXT_DOCUMENT;
    return nullptr;
}

void CPollCycle::DoStep()
{
    switch (m_state) {
    case POLL_NEXT_DOCUMENT:
        ++m_nDocIndex;
        m_state = m_nDocIndex < static_cast<int>(m_cycleDocs.size()) ? POLL_CONNECT : POLL_UPLOAD;
        return;
    case POLL_UPLOAD:
        Upload();
        return;
    case POLL_FINISHED:
        Finish();
        return;
    default:
        break;
    }

    CQuorinDoc* document = CurrentDocument();
    if (!document)
        return;
    switch (m_state) {
    case POLL_CONNECT:
        Connect(*document);
        break;
    case POLL_RECEIVE:
        Receive(*document);
        break;
    case POLL_PROCESS_DOCUMENT:
        Process(*document);
        break;
    case POLL_SEND:
        Send(*document);
        break;
    case POLL_CLOSE_DOCUMENT:
        m_status.ClearStatus();
        document->m_qnDoc.CloseQuery();
        m_state = POLL_NEXT_DOCUMENT;
        break;
    default:
        m_state = POLL_IDLE;
        break;
    }
}

void CPollCycle::Connect(CQuorinDoc& document)
{
    CMailSettings& settings = MailSettingsOf(document);
    m_state = POLL_RECEIVE;
    // The same section, not equal contents: a form with settings of its own always gets its own logon.
    if (m_pSession && m_pSession->GetCallerSettings() == &settings)
        return;
    m_pSession.reset();
    m_nReceived = 0;
    m_nSent = 0;
    m_status.SetStatus("Connecting to " + settings.m_profile, 0, NO_MAXIMUM);
    // Held before the logon, so that a failing logon leaves it to the clean-up.
    m_pSession = document.CreateMailService();
    m_pSession->LogOn(m_listener.DialogParent(), settings, false, m_settings.m_bDownloadMail, m_settings.m_readFlags);
    m_status.SetStatus("Connected to " + settings.m_profile, 0, m_pSession->GetMessageCount());
}

void CPollCycle::Receive(CQuorinDoc& document)
{
    (void)document;
    CMailMessage message;
    if (m_settings.m_readFlags == 0 || !m_pSession->ReceiveMessage(message, true)) {
        m_state = POLL_PROCESS_DOCUMENT;
        return;
    }
    ++m_nReceived;
    m_status.SetStatus("Receiving message from " + Quoted(message.m_sender), m_nReceived, KEEP_RANGE);
    CQNFormKey key;
    if (!key.Locate(message.m_body))
        AppendAttachmentTexts(message);
    m_router.HandleMessage(*m_pSession, message, std::span<CQuorinDoc* const>(m_cycleDocs));
}

void CPollCycle::Process(CQuorinDoc& document)
{
    CQNDoc& form = document.m_qnDoc;
    const std::string name = Quoted(form.GetFormName());
    m_status.ClearStatus();
    m_status.SetStatus("Checking reminders for " + name, NO_POSITION, KEEP_RANGE);
    form.CheckReminders(&m_status);
    m_status.SetStatus("Checking parsing for " + name, NO_POSITION, KEEP_RANGE);
    form.ParsePending(&m_status);
    m_status.SetStatus("Checking API for " + name, NO_POSITION, KEEP_RANGE);

    try {
        m_status.SetStatus("Running reports for " + name, NO_POSITION, KEEP_RANGE);
        const std::string& location = form.m_prefs.m_localReportLocation;
        if (form.m_lastReply.IsValid() && form.m_lastReply > form.m_lastReport && !location.empty()) {
            m_host.WriteReport(form, location, {}, {});
            form.m_lastReport = CDateTime::Now();
        }
        form.m_lastProcessing = CDateTime::Now();
    } catch (const CException& exception) {
        // A failed report is the operator's to see in the list; the mail goes on.
        m_log.Add(LOG_ERROR, form.GetFormName(), "Reporting Error:" + ReportException(exception, false), {}, {});
    }

    if (!m_settings.m_bSendMail) {
        m_state = POLL_CLOSE_DOCUMENT;
        return;
    }
    form.OpenSendQuery();
    m_status.ClearStatus();
    const long due = DaoGetRecordCount(form.m_recordSet);
    if (due > 0 && MailSettingsOf(document).m_address.empty()) {
        // A fault of the form, not of a row: none of its messages could be answered. The run may be going on
        // by itself, so the list says it rather than a box.
        m_log.Add(LOG_ERROR, form.GetFormName(), "Not Sent", {}, CQNDoc::NO_REPLY_ADDRESS);
        form.CloseQuery();
        m_state = POLL_CLOSE_DOCUMENT;
        return;
    }
    m_status.StartProgress(due);
    m_state = POLL_SEND;
}

void CPollCycle::Send(CQuorinDoc& document)
{
    CQNDoc& form = document.m_qnDoc;
    CMailMessage message;
    const CQNDoc::MergedRow merged = form.MergeNext(message);
    if (merged.result == CQNDoc::MergeResult::NONE_LEFT) {
        form.CloseQuery();
        m_state = POLL_CLOSE_DOCUMENT;
        return;
    }
    const std::string name = form.GetFormName();
    if (merged.result == CQNDoc::MergeResult::NOT_COMPOSED) {
        // Booked in its row; the send goes on with the next one.
        m_log.Add(LOG_ERROR, name, "Not Sent " + merged.actionName, message.m_recipient,
                  form.m_recordSet.GetErrorText(merged.error));
        return;
    }
    m_status.SetStatus("Sending from " + Quoted(name) + " to " + Quoted(message.m_recipient) + ".", m_nSent,
                       KEEP_RANGE);
    m_pSession->SendMessage(message, false);
    if (!message.m_deferred.empty()) {
        // This recipient's server said "not now": booked in the row, which the next run sends again.
        m_log.Add(LOG_ERROR, name, "Not Sent " + merged.actionName, message.m_recipient, message.m_deferred);
        form.MarkSent(message);
        return;
    }
    ++m_nSent;
    const long error = message.m_errorCode == 0 ? 0 : message.m_errorCode + MAIL_ERROR_BASE;
    m_log.Add(LOG_SENT, name, "Sent " + merged.actionName, message.m_recipient, form.m_recordSet.GetErrorText(error));
    // Booked before the next message goes out: a kill repeats at most this one.
    form.MarkSent(message);
}

void CPollCycle::Upload()
{
    m_status.ClearStatus();
    if (m_settings.m_bAutoFtp) {
        m_status.SetStatus("FTPing", NO_POSITION, KEEP_RANGE);
        const auto notice = [this](const std::string& text) { m_log.Add(LOG_IGNORED, {}, "FTPing", {}, text); };
        // An automatic cycle has nobody to close a box: what went wrong, in the server's words, ends the cycle
        // as its failure and goes to the list.
        std::string failures;
        CFTPDlg::NoticeSink failure;
        if (m_bAutomatic)
            failure = [&failures](const std::string& text) { failures += (failures.empty() ? "" : "  ") + text; };
        if (!RunFtpSession(true, m_ftpSettings, m_listener.DialogParent(), notice, failure))
            ThrowKSException(failures.empty() ? std::string("Unable to upload files via ftp.")
                                              : "Unable to upload files via ftp: " + failures);
    }
    m_state = POLL_FINISHED;
}

void CPollCycle::Finish()
{
    StopCycle(true);
    m_log.EndFailures();
    if (m_settings.m_bAutoRun)
        StartWaiting();
    m_listener.UpdateControls();
}

void CPollCycle::StartWaiting()
{
    m_waitStart = CDateTime::Now();
    m_waitTimer.start(WAIT_TICK_MS);
    m_status.ClearStatus();
    m_status.StartProgress(static_cast<long>(m_settings.m_nInterval) * SECONDS_PER_MINUTE);
    m_status.SetStatus("Waiting", NO_POSITION, KEEP_RANGE);
}

void CPollCycle::OnWaitTick()
{
    const CDateTime now = CDateTime::Now();
    if (now.SecondsSince(m_lastRepaint) > REPAINT_SECONDS) {
        m_listener.RepaintLog();
        m_lastRepaint = now;
    }
    const double interval = static_cast<double>(m_settings.m_nInterval) * SECONDS_PER_MINUTE;
    if (m_waitStart.AddSeconds(interval) < now) {
        m_waitTimer.stop();
        RunCycle(true);
        return;
    }
    m_status.SetStatus("Waiting", std::lround(now.SecondsSince(m_waitStart)), KEEP_RANGE);
}
