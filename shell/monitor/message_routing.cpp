#include "shell/monitor/message_routing.h"

#include "engine/document/quorin_doc.h"
#include "engine/processing/parse_info.h"
#include "engine/processing/reply_key.h"
#include "foundation/variant_text.h"
#include "mail/mail_service.h"
#include "shell/app/poll_settings.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

constexpr const char* UNKNOWN_FORM = "?";
constexpr const char* ALREADY_STORED = "Already stored";
constexpr const char* KEPT_STORED = "the message stays on the server and is recognised as stored when read again";

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && Upper(a) == Upper(b);
}

const CMailSettings& MailSettingsOf(CQuorinDoc& document)
{
    return document.m_qnDoc.Settings<CPrefsMail>(PREFS_MAIL).m_mail;
}

} // namespace

bool IsSameMailAccount(const CMailSettings& a, const CMailSettings& b)
{
    return EqualNoCase(a.m_profile, b.m_profile) && EqualNoCase(a.m_mailSystem, b.m_mailSystem);
}

std::optional<std::size_t> PickGuessedForm(std::span<const std::optional<double>> confidences, int matchRate)
{
    std::optional<std::size_t> candidate;
    long best = -1;
    for (std::size_t i = 0; i < confidences.size(); ++i) {
        if (!confidences[i])
            continue;
        // The held best is a whole percent, so a close second can displace the first only when it beats the rounded
        // value.
        if (*confidences[i] > static_cast<double>(best)) {
            candidate = i;
            best = RoundToLong(*confidences[i]);
        }
    }
    if (best > matchRate)
        return candidate;
    return std::nullopt;
}

bool CMessageRouter::WasLeftInMailbox(const CMailMessage& message) const
{
    return m_handledIds.count(Upper(message.m_messageId)) != 0;
}

void CMessageRouter::HandleMessage(CMailService& session, const CMailMessage& message,
                                   std::span<CQuorinDoc* const> documents)
{
    if (WasLeftInMailbox(message))
        return;
    if (!message.m_unreadable.empty()) {
        // It stays as it came, and the run goes on with the next message.
        m_log.Add(LOG_ERROR, UNKNOWN_FORM, "Unread", message.m_sender, message.m_unreadable);
        LeaveInMailbox(session, message);
        return;
    }

    CQNFormKey key;
    const bool keyFound = key.Locate(message.m_body);
    CQuorinDoc* document = nullptr;
    if (keyFound) {
        // The form need not use the account that read the message.
        document = FindByFormName(key.m_formName, documents);
        if (!document) {
            m_log.Add(LOG_IGNORED, key.m_formName, "Received: Ignored", message.m_sender, "Form Not Loaded");
            LeaveInMailbox(session, message);
            return;
        }
    } else if (m_settings.m_bGuessForm) {
        document = Guess(session, message, documents);
    }
    if (!document) {
        m_log.Add(LOG_IGNORED, UNKNOWN_FORM, "Unread", message.m_sender, "Can't determine form.");
        LeaveInMailbox(session, message);
        return;
    }

    CQNDoc& form = document->m_qnDoc;
    const CQNDoc::StoredReply stored = form.StoreIncoming(message, key);
    const std::string actionName = keyFound ? form.m_recordSet.GetActionName(key.m_action) : std::string();
    if (stored.repeat) {
        // Its row holds it already: it leaves the mailbox as a stored reply does, and the report stays as it is.
        m_log.Add(LOG_IGNORED, form.GetFormName(), "Received: " + actionName, message.m_sender, ALREADY_STORED);
        Delete(session, message, form.GetFormName());
        return;
    }
    // Times are kept to the second, so a reply stored in the second of the last report would look covered by it:
    // the report is out of date from now on, whatever the clock says.
    form.m_lastReport = CDateTime();
    std::string status = stored.statusText;
    if (!stored.otherRecipient.empty())
        status += (status.empty() ? "" : "; ") + std::string("Not the recipient ") + stored.otherRecipient;
    m_log.Add(LOG_RECEIVED, form.GetFormName(), "Received: " + actionName, message.m_sender, status,
              static_cast<std::int16_t>(stored.confidence));
    // Only now: the reply leaves the mailbox after its row is on disk.
    Delete(session, message, form.GetFormName());
}

void CMessageRouter::Delete(CMailService& session, const CMailMessage& message, const std::string& formName)
{
    try {
        session.ReleaseMessage(RELEASE_DELETE);
    } catch (const CMessageKept& kept) {
        // Its row holds it, so it is known when it comes again; this run passes over it from now on.
        m_log.Add(LOG_ERROR, formName, "Not Deleted", message.m_sender, kept.GetErrorMessage() + "; " + KEPT_STORED);
        m_handledIds.insert(Upper(message.m_messageId));
    }
}

CQuorinDoc* CMessageRouter::FindByFormName(const std::string& formName, std::span<CQuorinDoc* const> documents) const
{
    for (CQuorinDoc* document : documents)
        if (document && EqualNoCase(document->m_qnDoc.GetFormName(), formName))
            return document;
    return nullptr;
}

CQuorinDoc* CMessageRouter::Guess(CMailService& session, const CMailMessage& message,
                                  std::span<CQuorinDoc* const> documents) const
{
    const CMailSettings* account = session.GetCallerSettings();
    if (!account)
        return nullptr;
    std::vector<CQuorinDoc*> scored;
    std::vector<std::optional<double>> confidences;
    CQNParseInfo result;
    for (CQuorinDoc* document : documents) {
        // A form of another account never gets this account's mail by guessing.
        if (!document || !IsSameMailAccount(MailSettingsOf(*document), *account))
            continue;
        scored.push_back(document);
        if (document->m_qnDoc.ParseReply(message.m_body, result))
            confidences.emplace_back(result.m_confidence);
        else
            confidences.emplace_back(std::nullopt);
    }
    const std::optional<std::size_t> chosen = PickGuessedForm(confidences, m_settings.m_nMatchRate);
    return chosen ? scored[*chosen] : nullptr;
}

void CMessageRouter::LeaveInMailbox(CMailService& session, const CMailMessage& message)
{
    session.ReleaseMessage(RELEASE_LEAVE);
    m_handledIds.insert(Upper(message.m_messageId));
}
