#pragma once
// The data half of a form document: the form's settings and structure, its database and the record set of
// its processing, and what the processing, the panes, the reports and the web form ask of a form: which
// settings apply, what the form is called, where its companion files lie, its database and the queries on
// Data, and the one box that tells the operator about a problem with the form.
//
// Its jobs live in files of their own. In engine/document: qn_doc.cpp (storing, settings, names, paths, the
// database, errors), qn_doc_queries.cpp (the queries on Data), qn_doc_processing.cpp (the steps of a
// processing cycle). In engine/database: create_database.cpp (building the database). In engine/processing:
// message_composer.cpp and placeholders.cpp (composing messages), reply_parser.cpp (reading a reply),
// record_parser.cpp (a stored reply into its row). In engine/web: web_form.cpp (the web form page).

#include "engine/database/data_set.h"
#include "engine/document/prefs.h"
#include "engine/model/form_info.h"
#include "engine/web/html_template.h"
#include "platform/core/archive.h"
#include "platform/core/date_time.h"
#include "platform/core/file_lock.h"
#include "platform/database/dao_database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CMailMessage;
class CMessageSpan;
class CQNFormKey;
class Progress;
class CQNParseInfo;
class CQuorinDoc;
class RichText;

// The companion files that lie beside a form document, named like it.
enum CompanionFile : int
{
    PATH_FOLDER = 0,
    PATH_DATABASE = 1,
    PATH_VIEWS = 2,
    PATH_BACKUP = 3,
    PATH_WEBFORM = 4,
};

// The named filters on Data.
enum DataQuery : int
{
    QUERY_APPEND = 1,
    QUERY_ALL = 2,
    QUERY_DONE = 3,
    QUERY_NOT_DONE = 4,
    QUERY_ERRORS = 5,
    QUERY_PARSE = 6,
    QUERY_PENDING = 7,
    QUERY_SEND = 8,
    QUERY_REMINDER = 9,
    QUERY_MAX_REMINDERS = 10,
};

class CQNDoc
{
public:
    // The settings start as a copy of the application defaults. The owner may be null (a form without a
    // document file, as the tests and tools make).
    explicit CQNDoc(CQuorinDoc* owner = nullptr);
    ~CQNDoc();
    CQNDoc(const CQNDoc&) = delete;
    CQNDoc& operator=(const CQNDoc&) = delete;

    // Schema word 3, the form, the settings and the locked flag; a stored schema 2 has the form title after
    // them. A damaged or newer archive throws CArchiveException and leaves the document as it was.
    void Serialize(CArchive& archive);

    // The document's own section, or the application default one when the section says to use it; null for
    // any other number.
    CPrefsSection* GetSettings(int section);
    template <class Section>
    Section& Settings(int section)
    {
        return static_cast<Section&>(*GetSettings(section));
    }
    // The address replies go to: the own address of the mail settings that apply. When it is empty the operator
    // is told so and the settings sheet opens on the mail page of the section in use; the address is then read
    // again, empty or not.
    std::string GetReplyAddress();
    // True when the address, in any spelling, delivers to the mailbox of the form's own address.
    bool IsOwnMailbox(std::string_view address);
    // True when a row other than exceptId whose address only a web answer gave has been mailed at the
    // address's mailbox, or, with orDue, has a verification due to it.
    bool IsStrangerAddressMailed(const std::string& address, long exceptId, bool orDue);
    // What the operator is told when the reply address is empty.
    static constexpr const char* NO_REPLY_ADDRESS =
        "You must enter an email address for this document in the Prefs:Mail dialog before proceeding.";
    // The document file's name without folder and extension, in upper case; empty without a path or an
    // extension.
    std::string GetFormName() const;
    // The path of a companion file: the document's folder unchanged, its file name with the companion's
    // extension, in lower case. Empty for a document without a path and for an unknown kind.
    std::string GetCompanionPath(int kind) const;

    // Opens the form database at the path unless it is open already. Throws CKSException.
    void OpenDatabase(const std::string& path);
    // Shows the Preview pane first, which lets go of the Data pane's record sets, then closes the database.
    bool CloseDatabase();
    // The operator may delete, move, replace or write-protect the database file while the form is open. When the
    // file under the path is no longer what the open database stands for, closes it, so that the next query
    // opens the file as it is now, or says what keeps it from being used; true when it did.
    bool CloseMovedDatabase();
    // Builds the form database at the path, or brings it into line with the form, keeping the rows of Data
    // and Groups. False when the operator cancelled or a step failed (each failure is shown).
    bool CreateDatabase(const std::string& path);

    // Opens the record set (closed first) on a query, and gives the query's name and filter. Without a record
    // set only the name and filter are given. Every failure is shown; false then.
    bool OpenQuery(CQNDataSet* recordset, int query, std::string* name = nullptr, std::string* filter = nullptr);

    // The one box for problems of a form: the form name, a line break and the text, with the record's id
    // and address when a record is given, and a help button when the context is not 0.
    void ReportError(const std::string& text, const CDataSet* record = nullptr, unsigned helpContext = 0);
    // Shows the text in the owner frame's status bar, the progress unchanged; nothing without a frame.
    void SetStatusText(const std::string& text);

    // Composes the message of a record (null: a copy that belongs to no one) for the action (-1: the record's
    // own, 2001 without a record): the note, the reply key, the form with the stored answers when fillValues is
    // set, the key again, and the web form when the settings ask for it. Each piece is drawn in its colour into
    // the view and recorded as a span when they are given. The record set must stand on the record. False for
    // another action than 2001 to 2003 and for an answer that cannot be shown (the operator has been told), and
    // when the web form was asked for but could not be attached (the message is otherwise complete).
    bool ComposeMessage(CQNDataSet* record, RichText* view, CMailMessage* message, int action, bool fillValues,
                        CKSArray<CMessageSpan>* spans);
    // Fills the "[NAME]" placeholders of a subject or note; never fails.
    std::string ReplacePlaceholders(const std::string& text, CQNDataSet* record);
    // The form's web page, from the operator's template beside the document or else the built-in one, filled
    // with the record's stored answers (none without a record). Nothing when the template failed; its error has
    // been shown.
    std::optional<std::string> CreateWebForm(const std::string& subject, CQNDataSet* record);
    // Compares a reply with the form and finds the answers in it (engine/processing/reply_parser.h).
    bool ParseReply(std::string_view reply, CQNParseInfo& result, RichText* view = nullptr);

    // The steps of one processing cycle for a locked form, in the order the cycle takes them: StoreIncoming for
    // each reply routed to the form, CheckReminders, ParsePending, then OpenSendQuery and, for each due message,
    // MergeNext, the transport's send and MarkSent, and CloseQuery at the end or when the cycle stops. Each step
    // throws CKSException with the text that ends the cycle.

    // The result of storing a reply: the row's error text (empty when it parsed), the confidence, -1 when none,
    // and the row's own address when the reply came from another sender. A repeat is a message that the row holds
    // already (the same message read a second time); nothing was written for it.
    struct StoredReply
    {
        std::string statusText;
        std::int32_t confidence = -1;
        std::string otherRecipient;
        bool repeat = false;
    };
    // Stores a received message in the row its key names (the key's record id becomes 0 for a key that is not
    // good) or in a new row, and parses it; the row is committed before this returns. A new row keeps the key's id
    // unless the id is negative or so high that it would use up the ids. Opens the processing record set on Data
    // when it is not open on it. A reply key proves nothing about its sender: a row that has an address keeps it,
    // and a reply from another sender is stored with a line that names that sender. A message that a program sent
    // by itself is stored without a verification, which its sender would answer again. A message whose text and
    // sender the row named by its key holds already is the same message read again (a mailbox whose deletions
    // were lost keeps it): the row stays as it is, answers and counters, and no verification is queued. So is one
    // that would go to a new row (no key, a key that is not good, an id that a row cannot keep) when a row of its
    // sender's address holds its text.
    StoredReply StoreIncoming(const CMailMessage& message, CQNFormKey& key);
    // Turns the rows whose reminder is due into reminders.
    void CheckReminders(Progress* progress);
    // Parses again the rows marked for it.
    void ParsePending(Progress* progress);
    // Opens the processing record set on the rows due to be sent.
    bool OpenSendQuery();
    // What MergeNext found: a message composed from the next due row, which is left in edit mode for MarkSent; a
    // due row that was booked with an error and passed over (error 1 for an action without a message or a
    // template that fails; error 4 for a row addressed to the form's own reply address, whose message would come
    // back as a reply and be answered again, run after run); or the end of the due rows.
    enum class MergeResult
    {
        NONE_LEFT,
        COMPOSED,
        NOT_COMPOSED,
    };
    // With the name of the row's action; of a row that was not composed, the message holds only its recipient.
    struct MergedRow
    {
        MergeResult result = MergeResult::NONE_LEFT;
        std::string actionName;
        long error = 0;
    };
    MergedRow MergeNext(CMailMessage& message);
    // Books the send result of the message that MergeNext composed, and moves on. From the composing to the booking
    // the database's write lock is held, so that a database that cannot take the booking stops the send before
    // the message goes out.
    void MarkSent(const CMailMessage& message);
    // Closes the processing record set when it is open.
    void CloseQuery();

    // Whether this program runs the form's processing cycles. The first program whose cycle takes the form holds
    // a lock beside its database until it closes the form or ends, however it ends, so that two programs on one
    // form never both read and send its mail. When it is not this one, the notice says why.
    struct CycleClaim
    {
        bool ours = false;
        std::string notice;
    };
    CycleClaim ClaimCycles();
    // The file beside the database that holds that lock; empty for a form without a path, which is always this
    // program's.
    std::string GetCycleLockPath() const;

    // Parses the stored message of the row in edit mode into its response columns, and sets its confidence,
    // action and error; the row's e_DataGood. Without mayVerify a good row is done, whatever the verification
    // settings.
    bool ParseRecord(CQNDataSet& record, bool mayVerify = true);
    // Sets the response columns of the row in edit mode to Null, except those of questions that keep their
    // answer; clears the row's parse result too when asked.
    bool ClearDataFields(bool clearParseInfo, CQNDataSet& record);

    CQuorinDoc* GetOwner() const { return m_pOwner; }

    // Set once "Lock" has built the database; the processing cycle takes only locked forms.
    bool m_bLocked = false;
    CPrefs m_prefs;
    CFormInfo m_formInfo;
    // In memory only, from the zero date on.
    CDateTime m_lastReply;
    CDateTime m_lastProcessing;
    CDateTime m_lastReport;
    CDaoDatabase m_database;
    // The processing steps' record set.
    CQNDataSet m_recordSet;
    // The operator's web page, parsed once.
    CHtmlTemplate m_htmlTemplate;

private:
    CQuorinDoc* m_pOwner;
    // The path at which the database was last opened: a file missing there was deleted or moved away.
    std::string m_openedPath;
    // Ends the transaction that MergeNext began for the booking, keeping or dropping what it wrote.
    void ReleaseSendLock(bool commit);

    // MergeNext holds the write lock for the booking of the message it composed.
    bool m_bHoldingSendLock = false;
    CFileLock m_cycleLock;
};
