// The steps of a processing cycle for one form: storing the replies routed to it, turning due rows into
// reminders, parsing again the rows marked for it, and composing and booking the due messages.

#include "engine/database/report_sets.h"
#include "engine/document/qn_doc.h"
#include "engine/processing/reply_key.h"
#include "foundation/dao_records.h"
#include "foundation/email_address.h"
#include "foundation/errors.h"
#include "foundation/progress.h"
#include "foundation/variant_text.h"
#include "mail/mail_message.h"
#include "platform/core/format.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// A key's record id this close to the largest one a key can carry is forged: a row there would leave the form
// too few ids for its own rows, since new rows take ids above the highest one given.
constexpr std::int32_t FORGED_ID_MARGIN = 1 << 24;
constexpr std::int32_t HIGHEST_KEPT_ID = std::numeric_limits<std::int32_t>::max() - FORGED_ID_MARGIN;

const std::string PROCESSING_INDEX = "e_id";

template <class T, class V>
void SetColumn(CQNDataSet& record, T& member, V value)
{
    member = value;
    record.SetFieldNull(&member, false);
}

void Increment(CQNDataSet& record, long& counter)
{
    DaoIncrementField(record, counter);
    record.SetFieldNull(&counter, false);
}

// The line that a reply from someone other than the row's recipient is stored under. Only the characters of
// an address are kept, so that the line can hold no reply key.
std::string OtherSenderLine(const CMailMessage& message)
{
    std::string_view sender = message.m_sender;
    if (const std::size_t typeEnd = sender.rfind(':'); typeEnd != std::string_view::npos)
        sender.remove_prefix(typeEnd + 1);
    std::string address;
    for (const char c : sender) {
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (letterOrDigit || std::string_view("@._%+-'").find(c) != std::string_view::npos)
            address += c;
    }
    if (address.empty())
        address = "an unknown address";
    return "Sent by " + address + ", not by this row's recipient.\r\n\r\n";
}

// A row whose address only a post to the relay gave, which anyone can make: a row that a web answer made or
// addressed, whose address the operator has not typed in since.
bool IsStrangerGiven(const CQNDataSet& record)
{
    return record.m_e_WWW && record.m_e_New && !record.m_e_Addr.empty();
}

// A mail reply makes its sender the row's recipient only for a row without one, or whose address no one but
// a stranger gave: keys are easily made.
bool TakesSender(const CQNDataSet& record, const CMailMessage& message)
{
    return record.m_e_Addr.empty() || IsSameEmailAddress(record.m_e_Addr, message.m_sender) || IsStrangerGiven(record);
}

// The text that storing the message writes into the row: a reply from someone else than the row's recipient
// is stored under the line that names them.
std::string StoredBody(const CQNDataSet& record, const CMailMessage& message, bool webAnswer)
{
    if (webAnswer || TakesSender(record, message))
        return message.m_body;
    return OtherSenderLine(message) + message.m_body;
}

// The row holds this very message already: its text as it would be stored now, which for a reply from someone
// else names the sender, and for a web answer the row's web mark. A different reply of the same sender
// (a correction, a second answer) has another text.
bool HoldsMessage(const CQNDataSet& record, const CMailMessage& message, bool webAnswer)
{
    if (record.IsFieldNull(&record.m_e_Message) || record.m_e_WWW != webAnswer)
        return false;
    return record.m_e_Message == StoredBody(record, message, webAnswer);
}

// The values of the form's answer columns in the row as it stands.
std::vector<CVariant> AnswersOf(const CFormInfo& form, CQNDataSet& record)
{
    std::vector<CVariant> answers;
    CQNResponse* cursor = nullptr;
    CFieldDesc desc;
    while (form.GetNextField(cursor, &desc, nullptr)) {
        CVariant value;
        DaoGetFieldValueByName(record, desc.name, value);
        // A cleared column that the reply left unanswered is stored as Null.
        answers.push_back(value.IsEmpty() ? CVariant::MakeNull() : std::move(value));
    }
    return answers;
}

bool IsKeptRecordId(std::int32_t id)
{
    return id > 0 && id <= HIGHEST_KEPT_ID;
}

// A text as a string of the query dialect, whatever quotes it holds; nothing for a text with a NUL character, which
// no query can hold.
std::optional<std::string> QueryString(const std::string& text)
{
    if (text.find('\0') != std::string::npos)
        return std::nullopt;
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c;
        if (c == '\'')
            quoted += c;
    }
    return quoted + "'";
}

// A message that names no row of its own is stored in a new row under its sender's address, its text as it came.
// A row of that address holding that text is this message read again. The index on the address finds the few
// rows of the sender, so the texts of the others are never read. The found row's status text goes into stored.
// A sender with a NUL character is no mail address, and its message is stored as it comes.
bool HoldsNewRowMessage(CDaoDatabase& database, const std::string& address, const CMailMessage& message,
                        CQNDoc::StoredReply& stored)
{
    const std::optional<std::string> quoted = QueryString(address);
    if (!quoted)
        return false;
    CQNDataSet rows(&database);
    rows.Open(DAO_OPEN_DYNASET, "SELECT * FROM data WHERE e_Addr=" + *quoted);
    for (; !rows.IsEOF(); rows.MoveNext()) {
        if (rows.m_e_WWW || rows.IsFieldNull(&rows.m_e_Message) || rows.m_e_Message != message.m_body)
            continue;
        stored.statusText = rows.GetErrorText(-1);
        return true;
    }
    return false;
}

// The record set leaves edit mode when the step fails, so that the next step finds it ready.
template <class Step>
void CancellingOnFailure(CQNDataSet& record, Step step)
{
    try {
        step();
    } catch (...) {
        if (record.IsOpen() && record.GetEditMode() != DAO_EDIT_NONE)
            record.CancelUpdate();
        throw;
    }
}

} // namespace

CQNDoc::StoredReply CQNDoc::StoreIncoming(const CMailMessage& message, CQNFormKey& key)
{
    StoredReply stored;
    // The reply is looked up by the index, so only the table serves; a record set left on a query is reopened.
    if (!m_recordSet.IsOpen() || m_recordSet.GetType() != DAO_OPEN_TABLE) {
        if (!OpenQuery(&m_recordSet, QUERY_APPEND))
            ThrowKSException("Unable to open database.");
        if (!DaoSetCurrentIndex(m_recordSet, PROCESSING_INDEX, true))
            ThrowKSException("Unable to set index 'e_id' database.");
    }

    if (key.m_status > KEYS_ONE_GOOD)
        key.m_recordId = 0;
    const std::int32_t id = key.m_recordId;
    const bool webAnswer = key.m_status == KEYS_GOOD && key.m_webFlag != 0;
    CQNDataSet& record = m_recordSet;
    const bool found = id != 0 && record.Seek("=", CVariant(id));
    // Read a second time, for instance because the mailbox kept it when its deletion was lost: it changes nothing.
    if (found && HoldsMessage(record, message, webAnswer)) {
        stored.repeat = true;
        stored.statusText = record.GetErrorText(-1);
        return stored;
    }
    // No row of its own: the form may hold it in the new row that it went to when it was read before.
    if (!found && !IsKeptRecordId(id) && !webAnswer) {
        // The address as a new row keeps it, cut to its column.
        std::string address = message.m_sender;
        DaoFitTextToField(record, "e_Addr", address);
        if (HoldsNewRowMessage(m_database, address, message, stored)) {
            stored.repeat = true;
            return stored;
        }
    }
    CancellingOnFailure(record, [&] {
        // The answers that the row holds already, when it holds any.
        std::optional<std::vector<CVariant>> heldAnswers;
        if (found) {
            if (record.m_e_DataGood)
                heldAnswers = AnswersOf(m_formInfo, record);
            record.Edit();
            ClearDataFields(true, record);
        } else {
            record.AddNew();
            SetColumn(record, record.m_e_New, true);
            if (IsKeptRecordId(id))
                SetColumn(record, record.m_e_Id, static_cast<long>(id));
        }

        const long heldAction = record.m_e_Action;
        const bool hadAddress = !record.m_e_Addr.empty();
        const std::string body = StoredBody(record, message, webAnswer);
        if (webAnswer) {
            SetColumn(record, record.m_e_WWW, true);
        } else {
            SetColumn(record, record.m_e_WWW, false);
            if (TakesSender(record, message)) {
                SetColumn(record, record.m_e_Addr, message.m_sender);
                SetColumn(record, record.m_e_Name, message.m_displayName);
            } else {
                stored.otherRecipient = record.m_e_Addr;
            }
        }
        SetColumn(record, record.m_e_Dt, message.m_date);
        SetColumn(record, record.m_e_Subject, message.m_subject);
        Increment(record, record.m_e_CntRecv);
        SetColumn(record, record.m_e_ErrNo, 0L);
        SetColumn(record, record.m_e_Message, body);

        // No person answers from the survey's own mailbox, and a program's answer to a verification would be
        // answered again; a web answer's sender is only the relay.
        const bool fromProgram = message.m_autoSubmitted || (!webAnswer && IsOwnMailbox(message.m_sender));
        ParseRecord(record, !fromProgram);
        // A reply that changes nothing (a confirmation, or a verification quoted back by a program) is not
        // verified again, so that no two programs can answer each other with the same text.
        if (heldAnswers && record.m_e_Action == ACTION_VERIFICATION && !record.m_e_ActionDone &&
            *heldAnswers == AnswersOf(m_formInfo, record)) {
            SetColumn(record, record.m_e_Action, heldAction);
            SetColumn(record, record.m_e_ActionDone, true);
        }
        if (webAnswer && !hadAddress && !record.m_e_Addr.empty())
            SetColumn(record, record.m_e_New, true);
        // An address that only a stranger gave gets one message from the form, ever: the verification of the
        // first answer that named it. Otherwise a post to the relay would mail anyone, as often as it is made.
        if (IsStrangerGiven(record) && record.m_e_Action == ACTION_VERIFICATION && !record.m_e_ActionDone &&
            (record.m_e_CntSent > 0 || IsStrangerAddressMailed(record.m_e_Addr, record.m_e_Id, true))) {
            SetColumn(record, record.m_e_Action, heldAction);
            SetColumn(record, record.m_e_ActionDone, true);
        }
        stored.confidence = static_cast<std::int32_t>(RoundToLong(record.m_e_RspWdMatch));

        DaoFitTextToField(record, "e_Subject", record.m_e_Subject);
        DaoFitTextToField(record, "e_Addr", record.m_e_Addr);
        DaoFitTextToField(record, "e_Name", record.m_e_Name);
        if (key.m_action == ACTION_VERIFICATION)
            Increment(record, record.m_e_CntVerify);
        stored.statusText = record.GetErrorText(-1);
        record.Update();
    });
    m_lastReply = CDateTime::Now();
    return stored;
}

bool CQNDoc::IsStrangerAddressMailed(const std::string& address, long exceptId, bool orDue)
{
    CQNDataSet rows;
    rows.m_pDatabase = &m_database;
    std::string sql = "SELECT * FROM data WHERE e_WWW AND e_New AND (e_CntSent > 0";
    if (orDue)
        sql += Sprintf(" OR ((NOT e_ActionDone) AND e_Action = %ld AND (e_ErrNo = 0 OR e_ErrNo IS NULL))",
                       static_cast<long>(ACTION_VERIFICATION));
    rows.Open(DAO_OPEN_DYNASET, sql + ")");
    for (; !rows.IsEOF(); rows.MoveNext())
        if (rows.m_e_Id != exceptId && IsSameMailbox(rows.m_e_Addr, address))
            return true;
    return false;
}

bool CQNDoc::IsOwnMailbox(std::string_view address)
{
    return IsSameMailbox(address, Settings<CPrefsMail>(PREFS_MAIL).m_mail.m_address);
}

void CQNDoc::CheckReminders(Progress* progress)
{
    CQNDataSet records;
    if (!OpenQuery(&records, QUERY_REMINDER))
        ThrowKSException("Can't open database.");
    const bool preview = Settings<CPrefsReminder>(PREFS_REMINDER).m_template.m_bPreview;
    if (progress)
        progress->StartProgress(DaoGetRecordCount(records));
    for (long n = 1; DaoEditWithRetry(records); ++n) {
        if (progress)
            progress->SetStatus("Checking Reminders for " + records.m_e_Addr, n, KEEP_RANGE);
        CancellingOnFailure(records, [&] {
            records.SetAction(ACTION_REMINDER);
            SetColumn(records, records.m_e_Preview, preview);
            records.Update();
        });
        records.MoveNext();
    }
}

void CQNDoc::ParsePending(Progress* progress)
{
    CQNDataSet records;
    if (!OpenQuery(&records, QUERY_PARSE))
        ThrowKSException("Can't open database.");
    const long count = DaoGetRecordCount(records);
    if (progress)
        progress->StartProgress(count);
    // The answers change while the rows keep their dates, which is all that the reports' caches look at.
    if (count > 0)
        ClearGroupTallies(m_database);
    for (long n = 1; DaoEditWithRetry(records); ++n) {
        if (progress)
            progress->SetStatus("Parsing Record for '" + records.m_e_Addr + "'.", n, KEEP_RANGE);
        bool parsed = false;
        CancellingOnFailure(records, [&] {
            parsed = ParseRecord(records);
            // Booked even when it failed: the row's error keeps it out of the next cycles' parsing.
            records.Update();
        });
        if (!parsed)
            ThrowKSException("Problem parsing a record.");
        records.MoveNext();
    }
}

bool CQNDoc::OpenSendQuery()
{
    CloseQuery();
    if (!OpenQuery(&m_recordSet, QUERY_SEND))
        ThrowKSException("Can't open database.");
    return true;
}

CQNDoc::MergedRow CQNDoc::MergeNext(CMailMessage& message)
{
    MergedRow merged;
    CQNDataSet& record = m_recordSet;
    if (!DaoEditWithRetry(record))
        return merged;
    merged.actionName = record.GetActionName(-1);
    bool composed = false;
    // A message to the form's own mailbox would be read as a reply and answered again, run after run. An
    // address that only a stranger gave gets no request or reminder, and no more than its one verification.
    const bool toOwnAddress =
        IsOwnMailbox(record.m_e_Addr) ||
        (IsStrangerGiven(record) && (record.m_e_Action != ACTION_VERIFICATION || record.m_e_CntSent > 0 ||
                                     IsStrangerAddressMailed(record.m_e_Addr, record.m_e_Id, false)));
    // Only these actions have a message; any other would stop every run at its row.
    if (!toOwnAddress && (record.m_e_Action == ACTION_INITIAL || record.m_e_Action == ACTION_REMINDER ||
                          record.m_e_Action == ACTION_VERIFICATION))
        CancellingOnFailure(record, [&] { composed = ComposeMessage(&record, nullptr, &message, -1, true, nullptr); });
    if (!composed) {
        message.Clear();
        message.m_recipient = record.m_e_Addr;
        merged.error = toOwnAddress ? ERRNO_BAD_ADDRESS : ERRNO_UNKNOWN_OPERATION;
        // The row keeps its action and stays not done; the send query passes over it until the error is cleared.
        CancellingOnFailure(record, [&] {
            SetColumn(record, record.m_e_ErrNo, merged.error);
            record.Update();
        });
        record.MoveNext();
        merged.result = MergeResult::NOT_COMPOSED;
        return merged;
    }
    // The booking must be possible before the message leaves: a busy or full file fails here, not after the send.
    CancellingOnFailure(record, [&] {
        m_database.BeginWriteTrans();
        m_bHoldingSendLock = true;
        try {
            SetColumn(record, record.m_e_Dt, message.m_date);
            record.Update();
            record.Edit();
        } catch (...) {
            ReleaseSendLock(false);
            throw;
        }
    });
    merged.result = MergeResult::COMPOSED;
    return merged;
}

void CQNDoc::ReleaseSendLock(bool commit)
{
    if (!m_bHoldingSendLock)
        return;
    m_bHoldingSendLock = false;
    if (commit)
        m_database.CommitTrans();
    else
        m_database.Rollback();
}

void CQNDoc::MarkSent(const CMailMessage& message)
{
    CQNDataSet& record = m_recordSet;
    if (!record.IsOpen() || record.GetEditMode() == DAO_EDIT_NONE)
        return;
    CancellingOnFailure(record, [&] {
        SetColumn(record, record.m_e_Dt, message.m_date);
        if (!message.m_deferred.empty()) {
            // Put off by the server for now: the row stays due, and its counters wait for the send that goes.
            SetColumn(record, record.m_e_ErrNo, static_cast<long>(ERRNO_DEFERRED));
        } else if (message.m_errorCode != MAIL_SUCCESS) {
            // The row keeps its action and stays not done; the send query passes over it until the error is
            // cleared.
            SetColumn(record, record.m_e_ErrNo, static_cast<long>(message.m_errorCode) + ERRNO_MAIL_BASE);
        } else {
            switch (record.m_e_Action) {
            case ACTION_INITIAL:
                for (long* counter :
                     {&record.m_e_CntRem, &record.m_e_CntVerify, &record.m_e_CntRecv, &record.m_e_CntSent})
                    SetColumn(record, *counter, 0L);
                SetColumn(record, record.m_e_DataGood, false);
                break;
            case ACTION_REMINDER:
                Increment(record, record.m_e_CntRem);
                break;
            case ACTION_VERIFICATION:
                Increment(record, record.m_e_CntVerify);
                break;
            default:
                break;
            }
            SetColumn(record, record.m_e_ErrNo, 0L);
            SetColumn(record, record.m_e_ActionDone, true);
            Increment(record, record.m_e_CntSent);
        }
        record.Update();
    });
    ReleaseSendLock(true);
    record.MoveNext();
}

void CQNDoc::CloseQuery()
{
    if (!m_recordSet.IsOpen()) {
        ReleaseSendLock(false);
        return;
    }
    if (m_recordSet.GetEditMode() != DAO_EDIT_NONE)
        m_recordSet.CancelUpdate();
    ReleaseSendLock(false);
    m_recordSet.Close();
}
