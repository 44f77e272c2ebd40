// The example form of examples/ is the one its tool makes, and a reply to it, answered between the brackets and
// quoted as mail programs quote, gives every answer.

#include "engine/document/quorin_doc.h"
#include "engine/processing/parse_info.h"
#include "examples/example_form.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <map>

namespace {

constexpr const char* EXAMPLE = QUORIN_SOURCE_DIR "/examples/staff_survey.qnf";

std::string Describe(const CFormInfo& form)
{
    std::string text;
    for (const CQNTarget* target : form.m_targets)
        text += target->GetName() + ":" + target->m_label + ";";
    return text;
}

// The response's key in a list of answers: its column, and for the responses of a single choice, which share
// one column, the column and the response's number ("Q2/2").
std::string AnswerKey(const CQNResponse& response)
{
    if (response.m_question && response.m_question->IsSingleChoice())
        return response.GetName() + "/" + std::to_string(response.m_number);
    return response.GetName();
}

// The mailed form with the answers written between the delimiters of their responses.
std::string Answer(const CFormInfo& form, const std::map<std::string, std::string>& answers)
{
    std::string text = form.m_messageText;
    // From the end, so that the text positions still ahead stay true.
    for (int i = form.m_targets.GetSize() - 1; i >= 0; --i) {
        const auto* response = dynamic_cast<const CQNResponse*>(form.m_targets.GetAt(i));
        if (!response)
            continue;
        if (const auto answer = answers.find(AnswerKey(*response)); answer != answers.end())
            text.insert(static_cast<std::size_t>(response->m_textPos), answer->second);
    }
    return text;
}

std::string Quote(const std::string& text)
{
    std::string quoted;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        quoted += "> " + text.substr(start, end == std::string::npos ? end : end - start) + "\r\n";
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return quoted;
}

TEST(ExampleForm, IsTheFormThatItsToolMakes)
{
    CTempHome home;
    CQuorinDoc stored;
    ASSERT_TRUE(stored.OnOpenDocument(EXAMPLE));
    CQuorinDoc made;
    ASSERT_TRUE(made.OnNewDocument());
    BuildExampleForm(made);
    const CFormInfo& form = stored.m_qnDoc.m_formInfo;
    EXPECT_EQ(form.m_messageText, made.m_qnDoc.m_formInfo.m_messageText)
        << "examples/staff_survey.qnf is older than its tool: make it again with make_example_form";
    EXPECT_EQ(form.m_templateText, made.m_qnDoc.m_formInfo.m_templateText);
    EXPECT_EQ(Describe(form), Describe(made.m_qnDoc.m_formInfo));
    EXPECT_EQ(stored.m_qnDoc.m_prefs.m_formTitle, "Staff Survey");
    EXPECT_FALSE(stored.m_qnDoc.m_bLocked) << "the operator locks it";

    for (const CQNTarget* target : form.m_targets) {
        std::string error;
        EXPECT_TRUE(target->Validate(error)) << target->GetName() << ": " << error;
        if (target->GetType() == TARGET_RESPONSE) {
            EXPECT_EQ(form.m_messageText.substr(static_cast<std::size_t>(target->m_textPos) - 2, 4), "[  ]")
                << target->GetName() << " stands between brackets";
        }
    }
}

TEST(ExampleForm, AQuotedReplyAnsweredBetweenTheBracketsGivesEveryAnswer)
{
    CTempHome home;
    CQuorinDoc document;
    ASSERT_TRUE(document.OnOpenDocument(EXAMPLE));
    const CFormInfo& form = document.m_qnDoc.m_formInfo;
    const std::string reply = "Hello,\r\nhere are my answers.\r\n\r\nOn Monday you wrote:\r\n" +
                              Quote(Answer(form, {{"Q1_1", "X"},
                                                  {"Q1_3", "x"},
                                                  {"Q2/2", "X"},
                                                  {"Q3", "Sales"},
                                                  {"Q4", "yes"},
                                                  {"Q5", "12.5"},
                                                  {"Q6", "More coffee, please."}}));

    CQNParseInfo result;
    ASSERT_TRUE(document.m_qnDoc.ParseReply(reply, result));
    EXPECT_GT(result.m_confidence, 90.0);
    std::string found;
    for (const CQNParsedFieldInfo* field : result.m_fields)
        found += field->m_name + "/" + std::to_string(field->m_responseNumber) + "=" + field->m_text + ";";
    EXPECT_EQ(found, "Q1_1/1=X;Q1_3/3=x;Q2/2=X;Q3/1=Sales;Q4/1=yes;Q5/1=12.5;Q6/1=More coffee, please.;");
}

} // namespace
