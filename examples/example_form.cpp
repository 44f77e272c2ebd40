/*
 * Builds a staff survey in a document. BuildExampleForm lists the survey line by line, and a local
 * writer turns each call into two parallel texts plus, for questions and responses, a target
 * object whose positions point into them. The two texts differ in length, so a template position
 * can't be used in the message or the other way round. Positions are read off the current ends of
 * the texts, so the calls have to come in reading order, with LinkTargets after the last of them.
 */
#include "examples/example_form.h"

#include <memory>
#include <string>

namespace {

constexpr long TEXT_LENGTH = 40;
constexpr long HOURS_DECIMALS = 1;

// Writes a form the way the editor stores one: the template text holds "#" where each marker stands and CR LF
// line breaks; the message text holds each response's delimiters, with the answer's place between them.
class CFormWriter
{
public:
    // The form is held by reference and must outlive the writer. It is cleared because the writer
    // only appends.
    explicit CFormWriter(CFormInfo& form) : m_form(form) { m_form.Clear(); }

    void Line(const std::string& text = {}) { Text(text + "\r\n"); }
    void Text(const std::string& text)
    {
        m_form.m_templateText += text;
        // The message drops each CR: "Staff survey" with its line break adds 14 characters to the
        // template but 13 to the message.
        for (char c : text)
            if (c != '\r')
                m_form.m_messageText += c;
    }
    // A question whose wording follows its marker on the same line.
    void Question(std::int16_t type, const std::string& wording)
    {
        auto question = std::make_unique<CQNQuestion>();
        question->SetType(type);
        // Response writes the square brackets as literal text, so this setting and those strings
        // have to change together.
        question->SetDelimiter(DELIM_BRACKET);
        if (type == QTYPE_TEXT)
            question->SetLength(TEXT_LENGTH);
        if (type == QTYPE_FLOAT)
            question->SetDecimals(HOURS_DECIMALS);
        // Read before Line adds the wording, so it marks where that wording's leading space will
        // stand. The "#" has no counterpart in the message.
        question->m_textPos = static_cast<std::int32_t>(m_form.m_messageText.size());
        Place(std::move(question), wording, LABEL_RIGHT);
        Line(" " + wording);
    }
    // A response at the start of a line, its label to the right: "[  ] Email".
    void ChoiceResponse(const std::string& label)
    {
        Response(label, LABEL_RIGHT);
        Line(" " + label);
    }
    // A response after its label: "Department: [  ]".
    void FieldResponse(const std::string& label)
    {
        // The label goes in first because Place counts back from the marker to find it.
        Text(label + " ");
        Response(label, LABEL_LEFT);
        Line();
    }

private:
    void Response(const std::string& label, std::int16_t labelMode)
    {
        auto response = std::make_unique<CQNResponse>();
        m_form.m_messageText += "[ ";
        // Falls between the two spaces: in an empty message, "[  ]" would give position 2.
        response->m_textPos = static_cast<std::int32_t>(m_form.m_messageText.size());
        m_form.m_messageText += " ]";
        Place(std::move(response), label, labelMode);
    }
    void Place(std::unique_ptr<CQNTarget> target, const std::string& label, std::int16_t labelMode)
    {
        // Taken before "#" is appended, so it is the index of the marker itself.
        target->m_markerPos = static_cast<std::int32_t>(m_form.m_templateText.size());
        target->m_labelMode = labelMode;
        target->m_label = label;
        target->m_labelLength = static_cast<std::int32_t>(label.size());
        // A right label starts after "#" and one space. A left label ends one space before the
        // marker: "Department:" has 11 characters, so with the marker at column 12 it starts at 12
        // - 11 - 1 = 0.
        target->m_labelStart = labelMode == LABEL_RIGHT
                                   ? target->m_markerPos + 2
                                   : target->m_markerPos - static_cast<std::int32_t>(label.size()) - 1;
        m_form.m_templateText += "#";
        m_form.m_targets.Add(std::move(target));
    }

    CFormInfo& m_form;
};

} // namespace

void BuildExampleForm(CQuorinDoc& document)
{
    CQNDoc& form = document.m_qnDoc;
    CFormWriter writer(form.m_formInfo);
    writer.Line("Staff survey");
    writer.Line();
    writer.Line("Please write your answers between the brackets, for example [X] or [Sales],");
    writer.Line("and reply with this whole message.");
    writer.Line();
    writer.Question(QTYPE_MULTIPLE_CHOICE, "1. Which of these do you use for your work? Mark all that apply.");
    writer.ChoiceResponse("Email");
    writer.ChoiceResponse("Telephone");
    writer.ChoiceResponse("Video calls");
    writer.Line();
    writer.Question(QTYPE_SINGLE_CHOICE, "2. How do you find the new canteen? Mark one.");
    writer.ChoiceResponse("Very good");
    writer.ChoiceResponse("Good");
    writer.ChoiceResponse("Poor");
    writer.ChoiceResponse("Very poor");
    writer.Line();
    writer.Question(QTYPE_TEXT, "3. Which department do you work in?");
    writer.FieldResponse("Department:");
    writer.Line();
    writer.Question(QTYPE_YESNO, "4. Will you come to the summer party?");
    writer.FieldResponse("Yes or no:");
    writer.Line();
    writer.Question(QTYPE_FLOAT, "5. How many hours a week do you work from home?");
    writer.FieldResponse("Hours:");
    writer.Line();
    writer.Question(QTYPE_MEMO, "6. Is there anything else you would like to tell us?");
    writer.FieldResponse("Comments:");
    writer.Line();
    writer.Line("Thank you!");
    form.m_formInfo.LinkTargets();

    form.m_prefs.m_formTitle = "Staff Survey";
    form.m_prefs.m_outgoing.m_bUseDefault = false;
    form.m_prefs.m_outgoing.m_template.m_subject = "[FORMTITLE]: a few questions";
    form.m_prefs.m_outgoing.m_template.m_body =
        "We would like to know how you work and what you think of the new canteen. It takes two minutes.";
    document.SetModifiedFlag();
}
