// The form's web page: the operator's template filled in, or the built-in page.

#include "engine/document/qn_doc.h"
#include "engine/web/html_template.h"
#include "foundation/dao_records.h"
#include "foundation/errors.h"
#include "foundation/html_text.h"
#include "foundation/variant_text.h"
#include "platform/core/format.h"

namespace {

// The columns that an input counts for in the running column passed to TextToHtml, so that the
// text after an input is laid out as if the input had taken up that room. The memo's 60 equals the
// cols of its textarea.
constexpr int MEMO_COLUMNS = 60;
constexpr int CHOICE_COLUMNS = 2;
constexpr int YESNO_COLUMNS = 6;
constexpr int NUMBER_COLUMNS = 15;

// The values that the relay needs to mail the answers back and that the reply parser needs to find the row.
struct HiddenFields
{
    std::string redirect;
    std::string email;
    std::string formName;
    long recordId = 0;
};

// Shared by the template and the built-in page, so both post the same values. Without a record the
// id is 0.
HiddenFields GetHiddenFields(CQNDoc& document, CQNDataSet* record)
{
    HiddenFields hidden;
    hidden.redirect = document.Settings<CPrefsWWW>(PREFS_WWW).m_cgiRedirect;
    hidden.email = document.GetReplyAddress();
    hidden.formName = document.GetFormName();
    hidden.recordId = record ? record->m_e_Id : 0;
    return hidden;
}

// Tells an unanswered question from a stored 0 or No, which do count as values.
bool HasValue(const CVariant& value)
{
    return !value.IsEmpty() && !value.IsNull();
}

// The value a template field of a response gets from the record; empty without a record or an answer.
std::string TemplateValue(const CQNResponse& response, CQNDataSet* record)
{
    CVariant value;
    // The null test must come first, since the record is dereferenced next.
    if (!record || !DaoGetFieldValueByName(*record, response.GetName(), value) || !HasValue(value))
        return {};
    std::string text;
    switch (response.m_question->m_type) {
    case QTYPE_SINGLE_CHOICE:
        // The number of the chosen response. SetFieldValue marks the choice whose value equals it,
        // so a stored 3 marks the radio button with value="3".
        return Sprintf("%ld", VariantToLong(value).value_or(0));
    case QTYPE_TEXT:
    case QTYPE_MEMO:
        response.FormatFieldValue(&record->FieldSource(), text, false);
        return text;
    case QTYPE_FLOAT:
    case QTYPE_CURRENCY:
        // A number that cannot be formatted leaves the field empty, whereas the text types above
        // use whatever text they got.
        return response.FormatFieldValue(&record->FieldSource(), text, false) ? text : std::string();
    case QTYPE_MULTIPLE_CHOICE:
        // "-1" is also the value that the checkbox of the built-in page posts.
        return VariantToLong(value).value_or(0) != 0 ? "-1" : "";
    case QTYPE_YESNO:
        // A stored No marks the option "0", as the built-in page does; an unmarked select shows Yes.
        return VariantToLong(value).value_or(0) != 0 ? "-1" : "0";
    default:
        return {};
    }
}

// Expects a template just loaded, with its values empty. SetFieldValue throws for a name the
// template lacks, so the file must hold a field for each response that has a question, and the
// four hidden ones as well.
std::string FillTemplate(CQNDoc& document, CHtmlTemplate& page, CQNDataSet* record)
{
    std::string previous;
    bool first = true;
    for (CQNResponse* response = nullptr; NextResponse(response, document.m_formInfo.FirstTarget());) {
        const std::string name = response->GetName();
        // Neighbouring responses with the same name, such as the choices of one question, are
        // filled once, because one SetFieldValue call takes the name and the chosen value. The
        // flag keeps an empty first name from being taken for a repeat of the initial empty
        // string.
        if (!response->m_question || (!first && name == previous))
            continue;
        first = false;
        previous = name;
        page.SetFieldValue(name, TemplateValue(*response, record));
    }
    const HiddenFields hidden = GetHiddenFields(document, record);
    page.SetFieldValue("QNCMD_REDIRECT", hidden.redirect);
    page.SetFieldValue("QNCMD_EMAIL", hidden.email);
    page.SetFieldValue("QNCMD_FORMNAME", hidden.formName);
    page.SetFieldValue("QNCMD_E_ID", Sprintf("%ld", hidden.recordId));
    return page.Write();
}

// The input of one response, and the columns it takes up in the page's text.
std::string ResponseInput(const CQNResponse& response, CQNDataSet* record, int& column)
{
    CFieldDesc desc;
    // A response without field information adds nothing to the page, not even a line break, and
    // leaves the column as it is.
    if (!response.GetFieldInfo(&desc, nullptr))
        return {};
    CVariant value;
    // Without a record, or when the field cannot be read, these stay at "no answer" and 0, and the
    // input is written blank.
    bool answered = false;
    long number = 0;
    std::string text;
    if (record) {
        if (DaoGetFieldValueByName(*record, desc.name, value)) {
            answered = HasValue(value);
            number = VariantToLong(value).value_or(0);
        }
        if (!response.FormatFieldValue(&record->FieldSource(), text, false))
            text.clear();
    }
    const std::string name = desc.name;
    std::string input;
    switch (desc.questionType) {
    case QTYPE_MULTIPLE_CHOICE:
        input = Sprintf("<input type=checkbox name=\"%s\" %s value=\"%ld\">", name, number != 0 ? "checked" : "", -1);
        column += CHOICE_COLUMNS;
        break;
    case QTYPE_SINGLE_CHOICE:
        // Each response writes its own button, and the shared field name makes them one group.
        // With a stored 2, only the button whose response number is 2 is checked.
        input = Sprintf("<input type=radio name=\"%s\" %s value=\"%ld\">", name,
                        number == desc.responseNumber ? "checked" : "", desc.responseNumber);
        column += CHOICE_COLUMNS;
        break;
    case QTYPE_TEXT:
        // The field size limits what can be typed as well as the width, so an answer fits the
        // field it is posted for.
        input = Sprintf("<input type=text size=%ld maxlength=%ld name=\"%s\" value=\"%s\">", desc.size, desc.size, name,
                        EscapeHtmlValue(text));
        // One more than the size: a field of 20 counts for 21 columns.
        column += desc.size + 1;
        break;
    case QTYPE_MEMO:
        // Escaping keeps a stored "</textarea>" from closing the element early.
        input = Sprintf("<textarea name=\"%s\" rows=4 cols=60>%s</textarea>", name, EscapeHtmlValue(text));
        column += MEMO_COLUMNS;
        break;
    case QTYPE_YESNO:
        // The first choice stands for no answer: a browser posts the first choice of a select that has none
        // marked, and an unanswered question must not come back as Yes.
        input = Sprintf("<select name=\"%s\" size=\"1\"><option value=\"\" %s></option>"
                        "<option value=\"-1\" %s>Yes</option><option value=\"0\" %s>No</option></select>",
                        name, answered ? "" : "selected", answered && number != 0 ? "selected" : "",
                        answered && number == 0 ? "selected" : "");
        column += YESNO_COLUMNS;
        break;
    case QTYPE_FLOAT:
    case QTYPE_CURRENCY:
        input = Sprintf("<INPUT TYPE=TEXT NAME=\"%s\" MAXLENGTH=15 SIZE=5 value=\"%s\">", name, EscapeHtmlValue(text));
        column += NUMBER_COLUMNS;
        break;
    // Other question types get no input, just the line break below.
    default:
        break;
    }
    return input + "\r\n";
}

// The form's text as HTML with an input at every response.
std::string BuiltInFormBody(const CFormInfo& form, CQNDataSet* record)
{
    const std::string& text = form.m_templateText;
    std::string body;
    // Carried through the whole loop: TextToHtml and ResponseInput both advance it, so the text
    // and the inputs share one count.
    int column = 0;
    std::size_t from = 0;
    for (CQNTarget* target = nullptr; NextTarget(target, form.FirstTarget());) {
        // The position is clamped to the text: a negative one becomes 0 and one past the end
        // becomes the size, so substr cannot throw.
        const std::size_t marker = std::min(text.size(), static_cast<std::size_t>(std::max(target->m_markerPos, 0)));
        // For "Name: # Age: #" the markers are 6 and 13: the first pass writes "Name: " and sets
        // from to 7, the second writes " Age: " and sets it to 14. A marker before from writes no
        // text, as the unsigned difference would wrap and repeat the rest of the form.
        if (marker >= from) {
            body += TextToHtml(std::string_view(text).substr(from, marker - from), &column);
            // The marker's "#" stands for the input.
            from = std::min(text.size(), marker + 1);
        }
        // Other targets lose their marker too, but get no input in its place.
        if (target->GetType() == TARGET_RESPONSE)
            body += ResponseInput(static_cast<const CQNResponse&>(*target), record, column);
    }
    body += "\r\n";
    // The text after the last marker, or the whole text when the form has no targets.
    body += TextToHtml(std::string_view(text).substr(from), &column);
    body += "\r\n";
    return body;
}

std::string BuiltInPage(CQNDoc& document, const std::string& subject, CQNDataSet* record)
{
    const std::string body = BuiltInFormBody(document.m_formInfo, record);
    const HiddenFields hidden = GetHiddenFields(document, record);
    const std::string& action = document.Settings<CPrefsWWW>(PREFS_WWW).m_cgiUrl;

    std::string page;
    page += "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\"><html><head>"
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">"
            "<meta name=\"GENERATOR\" content=\"Quorin by Kestrane\">"
            "<title>Quorin by Kestrane</title></head><body bgcolor=\"#FFFFFF\">\r\n\r\n";
    page += "<!-- Answers posted from this page are mailed back to the form's owner by the web relay. -->\r\n\r\n";
    page += "<table border=\"0\" width=\"100%\"><tr><td bgcolor=\"#808080\"><font color=\"#FFFFFF\" size=\"5\" "
            "face=\"Helvetica, Arial\"><strong>QUORIN Web Response Form</strong></font></td></tr></table>\r\n";
    page += "<p><font face=\"Courier\">Please complete this form and hit the Submit button located at the bottom of "
            "this form. <b>You must be connected to the web in order to send this form.</b></font></p>\r\n";
    page += "<table>";
    page += "<tr><td><font face=\"Courier\"><strong>Subject: </strong></font></td><td><font face=\"Courier\">" +
            subject + "</font></td></tr>\r\n";
    page += "<tr><td valign=\"top\"><font face=\"Courier\"><strong>Form:</strong></font></td><td><font "
            "face=\"Courier\">\r\n";
    // The form element must enclose both the hidden fields and the body, since a browser posts
    // only the inputs that belong to the form.
    page += Sprintf("<form action=\"%s\" method=\"post\">\r\n", EscapeHtmlValue(action));
    // The four hidden names are the ones FillTemplate sets, so the relay gets the same fields from
    // either page.
    page +=
        Sprintf("<INPUT TYPE=\"HIDDEN\" NAME=\"QNCMD_REDIRECT\" VALUE=\"%s\">\r\n", EscapeHtmlValue(hidden.redirect));
    page += Sprintf("<INPUT TYPE=\"HIDDEN\" NAME=\"QNCMD_EMAIL\" VALUE=\"%s\">\r\n", EscapeHtmlValue(hidden.email));
    page +=
        Sprintf("<INPUT TYPE=\"HIDDEN\" NAME=\"QNCMD_FORMNAME\" VALUE=\"%s\">\r\n", EscapeHtmlValue(hidden.formName));
    page += Sprintf("<INPUT TYPE=\"HIDDEN\" NAME=\"QNCMD_E_ID\" VALUE=\"%ld\">\r\n", hidden.recordId);
    page += body;
    page += "<br><br><input type=\"submit\" value=\"Submit\"></form></td></tr><tr></tr></table>\r\n";
    page += "</body></html>";
    return page;
}

} // namespace

// Uses the operator's template when there is one and the built-in page otherwise. The template is
// a member of the document, so its parsed fields can serve the next record.
std::optional<std::string> CQNDoc::CreateWebForm(const std::string& subject, CQNDataSet* record)
{
    const std::string path = GetCompanionPath(PATH_WEBFORM);
    try {
        // False means that no file exists, which is no error and leads on to the built-in page.
        if (m_htmlTemplate.Load(path, *this))
            return FillTemplate(*this, m_htmlTemplate, record);
    } catch (const CException& e) {
        ReportException(e, true, "Creating the web form from a template for '" + path + "'");
        // A faulty template gives no page at all; it does not fall back to the built-in one. This
        // covers errors from loading and from filling, such as a missing field.
        return std::nullopt;
    }
    // Outside the try block, so an exception from here reaches the caller.
    return BuiltInPage(*this, subject, record);
}
