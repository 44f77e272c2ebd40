#pragma once
// Where an incoming message goes: to the open form its reply key names, or, without a usable key, to the form
// of the same mail account whose text it matches best, when key guessing is on and the match is good enough.
// A routed message is stored in that form's database and only then deleted from the mailbox; any other is left
// there and remembered, so that later cycles of the same run pass over it without a word; so is a message that
// could not be read, and a stored one that the mailbox would not delete. A message that its row holds already
// (read a second time) is deleted without being stored again. Each decision adds one row to the monitor's event
// list.

#include "shell/monitor/poll_log.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>

class CMailMessage;
class CMailService;
class CPollSettings;
class CQuorinDoc;
class CMailSettings;

// The same mail account: profile and mail system equal, ignoring case.
bool IsSameMailAccount(const CMailSettings& a, const CMailSettings& b);

// Of the confidences of the forms scored in order (nothing for a form that could not be compared), the one whose
// form is guessed, or nothing. A later form displaces the candidate only when it beats the candidate's rounded
// percent, and the winner's rounded percent must exceed the match rate.
std::optional<std::size_t> PickGuessedForm(std::span<const std::optional<double>> confidences, int matchRate);

class CMessageRouter
{
public:
    CMessageRouter(const CPollSettings& settings, CPollLog& log) : m_settings(settings), m_log(log) {}

    // Routes one message read by the session among the cycle's documents (null entries are documents that went
    // away). Storing errors propagate; the message then stays in the mailbox and is not remembered.
    void HandleMessage(CMailService& session, const CMailMessage& message, std::span<CQuorinDoc* const> documents);

    // "Run" starts afresh: every message left in the mailbox is routed again.
    void Forget() { m_handledIds.clear(); }
    bool WasLeftInMailbox(const CMailMessage& message) const;

private:
    CQuorinDoc* FindByFormName(const std::string& formName, std::span<CQuorinDoc* const> documents) const;
    CQuorinDoc* Guess(CMailService& session, const CMailMessage& message, std::span<CQuorinDoc* const> documents) const;
    void LeaveInMailbox(CMailService& session, const CMailMessage& message);
    // Deletes a stored message from the mailbox; one that the mail system keeps is told in the list.
    void Delete(CMailService& session, const CMailMessage& message, const std::string& formName);

    const CPollSettings& m_settings;
    CPollLog& m_log;
    // Ids as upper-case text: ids compare ignoring case.
    std::unordered_set<std::string> m_handledIds;
};
