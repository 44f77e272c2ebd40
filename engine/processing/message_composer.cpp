// Composing the message of one Data record: note, reply key, the form with its answers, the key again, and
// the web form as an attachment.

#include "engine/processing/message_composer.h"

#include "engine/document/qn_doc.h"
#include "engine/processing/reply_key.h"
#include "foundation/errors.h"
#include "foundation/html_text.h"
#include "foundation/rich_text.h"
#include "mail/mail_message.h"
#include "platform/core/format.h"

#include <algorithm>
#include <memory>

namespace {

// Returns a pointer into the document's own settings, so what the caller writes through it changes
// them. An action without a template gives null, which ComposeMessage reports as a failure.
CMessageTemplate* TemplateOf(CQNDoc& document, long action)
{
    switch (action) {
    case ACTION_INITIAL:
        return &document.Settings<CPrefsOutgoing>(PREFS_OUTGOING).m_template;
    case ACTION_REMINDER:
        return &document.Settings<CPrefsReminder>(PREFS_REMINDER).m_template;
    case ACTION_VERIFICATION:
        return &document.Settings<CPrefsVerification>(PREFS_VERIFICATION).m_template;
    default:
        return nullptr;
    }
}

std::string ValueLabel(const CQNResponse& response)
{
    return Sprintf("Name %s, Type %s, Response #%ld", response.GetName(),
                   response.m_question ? response.m_question->GetTypeName() : std::string("No Question"),
                   response.m_number);
}

// The form's text between two answer positions, held within the text.
std::string_view TextBetween(std::string_view text, long from, long to)
{
    // Negative positions become 0 before the cast; cast directly, they would turn into huge
    // unsigned values and land at the end of the text.
    const std::size_t start = std::min(text.size(), static_cast<std::size_t>(std::max(from, 0L)));
    const std::size_t stop = std::min(text.size(), static_cast<std::size_t>(std::max(to, 0L)));
    return stop > start ? text.substr(start, stop - start) : std::string_view();
}

} // namespace

void AppendMessagePart(std::string* body, RichText* view, std::uint32_t colour, const std::string& text,
                       CKSArray<CMessageSpan>* spans, const std::string& label)
{
    std::unique_ptr<CMessageSpan> span;
    if (view && spans) {
        span = std::make_unique<CMessageSpan>();
        // Both ends are read from the view's length around the append, so a span counts in the
        // view's own units and not in text.size().
        span->m_start = static_cast<std::int32_t>(view->GetTextLength());
    }
    if (body)
        *body += text;
    if (view)
        view->AppendText(colour, text);
    if (span) {
        span->m_end = static_cast<std::int32_t>(view->GetTextLength());
        span->m_label = label;
        span->m_label2 = label;
        spans->Add(std::move(span));
    }
}

// Works on the decimal text: 121 has '2' before its last digit and becomes "121st", while 111 has
// '1' there and becomes "111th".
std::string FormatOrdinal(long n)
{
    const std::string number = Sprintf("%ld", n);
    const std::size_t length = number.size();
    // 11, 12 and 13 (also 111, 212 ...) are "th", whatever their last digit.
    if (length >= 2 && number[length - 2] == '1')
        return number + "th";
    switch (number.back()) {
    case '1':
        return number + "st";
    case '2':
        return number + "nd";
    case '3':
        return number + "rd";
    default:
        return number + "th";
    }
}

// Appends the pieces in reading order to the message body and the view, either of which may be
// null. Returns false at once when the action has no template or a value cannot be formatted,
// leaving what was appended so far. A missing reply address or web form also gives false, but only
// after the rest of the message is filled in.
bool CQNDoc::ComposeMessage(CQNDataSet* record, RichText* view, CMailMessage* message, int action, bool fillValues,
                            CKSArray<CMessageSpan>* spans)
{
    if (spans)
        spans->SetSize(0);
    if (message)
        message->Clear();
    // Emptied before the first piece, because span positions are taken from the view's text
    // length.
    if (view)
        view->Clear();

    // An action of -1 means the record's own action, or the initial one when there is no record.
    const long kind = action == -1 ? (record ? record->m_e_Action : ACTION_INITIAL) : action;
    CMessageTemplate* messageTemplate = TemplateOf(*this, kind);
    if (!messageTemplate) {
        NotifyUser("Can't create mesage");
        return false;
    }
    // Written into the section in use, so they are kept when those settings are saved.
    messageTemplate->m_bFormIncluded = true;
    messageTemplate->m_bKeyIncluded = true;

    std::string* body = message ? &message->m_body : nullptr;
    if (!messageTemplate->m_body.empty())
        AppendMessagePart(body, view, COLOUR_NOTE, ReplacePlaceholders(messageTemplate->m_body, record) + "\n", spans,
                          "Note");
    // Made once, after the flags above are set, so the same key stands before and after the form.
    const std::string key = MakeRecordReplyKey(*this, record, messageTemplate->m_bFormIncluded ? 1 : 0, false);
    AppendMessagePart(body, view, COLOUR_REPLY_KEY, "\n" + std::string(REPLY_KEY_LEAD) + key + "\n\n", spans,
                      "First Reply Key");

    const std::string_view text = m_formInfo.m_messageText;
    long previous = 0;
    // Alternates form text and answers. For "Name: \nAge: \n" with answers at 6 and 12, the text
    // pieces are 0 to 6, 6 to 12 and the rest from 12. Positions count in the form's text, so the
    // length of a value never shifts them.
    for (CQNResponse* response = nullptr; NextResponse(response, m_formInfo.FirstTarget());) {
        AppendMessagePart(body, view, COLOUR_FORM_TEXT, std::string(TextBetween(text, previous, response->m_textPos)),
                          spans, {});
        std::string value;
        // Without fillValues the value stays empty and the form goes out blank.
        if (fillValues && !response->FormatFieldValue(record ? &record->FieldSource() : nullptr, value, true))
            return false;
        AppendMessagePart(body, view, COLOUR_VALUE, value, spans, spans ? ValueLabel(*response) : std::string());
        // The list stays empty when there is no view, since no spans are recorded then.
        if (spans && !spans->IsEmpty()) {
            // An empty answer still gets a span that the mouse can find.
            CMessageSpan* last = spans->GetAt(spans->GetSize() - 1);
            if (last->m_start == last->m_end) {
                // An empty answer at 120 gets the span 119 to 121, and one at 0 gets 0 to 1.
                last->m_start = std::max(0, last->m_start - 1);
                last->m_end += 1;
            }
        }
        // Never moves back: if a position of 30 follows one of 50, the piece between them is empty
        // and no form text is repeated.
        previous = std::max(previous, static_cast<long>(response->m_textPos));
    }
    AppendMessagePart(body, view, COLOUR_FORM_TEXT, std::string(TextBetween(text, previous, text.size())), spans,
                      "Text");
    AppendMessagePart(body, view, COLOUR_REPLY_KEY, "\n\n" + std::string(REPLY_KEY_LEAD) + key + "\n", spans,
                      "Last Reply Key");

    bool complete = true;
    std::string replyAddress;
    bool haveAddress = false;
    if (message && Settings<CPrefsWWW>(PREFS_WWW).m_bAttachWebForm) {
        replyAddress = GetReplyAddress();
        // Remembers that the address was asked for, even when it came back empty, so that the
        // sender below does not ask again.
        haveAddress = true;
        if (replyAddress.empty()) {
            complete = false;
        } else {
            // The title goes into a page and is converted to HTML; the mail subject below uses the
            // same template text unconverted.
            const std::string title = TextToHtml(ReplacePlaceholders(messageTemplate->m_subject, record));
            const std::optional<std::string> page = CreateWebForm(title, record);
            if (page)
                message->AddAttachmentFromText(*page, "WebForm.htm", -1);
            else
                complete = false;
        }
    }
    if (view)
        view->SetCaret(0);
    if (message) {
        message->m_sender = haveAddress ? replyAddress : GetReplyAddress();
        // Without a record, the recipient, display name and message id keep what Clear left in
        // them.
        if (record) {
            message->m_recipient = record->m_e_Addr;
            message->m_displayName = record->m_e_Name;
            message->m_messageId = Sprintf("%s:%ld", GetFormName(), record->m_e_Id);
        }
        message->m_subject = ReplacePlaceholders(messageTemplate->m_subject, record);
        // Responders that keep the rule answer neither; a verification answers the row's reply.
        message->m_autoSubmittedAs = kind == ACTION_VERIFICATION ? "auto-replied" : "auto-generated";
        message->m_received = 0;
        message->m_date = CDateTime::Now();
    }
    return complete;
}
