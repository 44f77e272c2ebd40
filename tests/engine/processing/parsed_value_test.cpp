/*
 * Checks how the text of a parsed answer becomes a database value according to its question type.
 * The outcome tells whether to write the value, leave the column alone or report a failure with a
 * warning. Most tests convert a field directly through the two helpers; the last one goes through
 * the form, where the field's name must first lead to a question.
 */
#include "engine/processing/parsed_value.h"
#include "tests/support/user_locale.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

CParsedValue Convert(QuestionType type, std::string text, std::int32_t columnSize = 0, std::int32_t number = 1)
{
    CQNParsedFieldInfo field;
    field.m_text = std::move(text);
    field.m_length = static_cast<std::int32_t>(field.m_text.size());
    field.m_questionType = type;
    field.m_responseNumber = number;
    return ConvertParsedAnswer(field, columnSize);
}

// For cases that must yield a value. A different outcome is recorded as a failure, but the value
// is still returned and compared by the caller.
CVariant Written(QuestionType type, std::string text, std::int32_t columnSize = 0, std::int32_t number = 1)
{
    const CParsedValue result = Convert(type, std::move(text), columnSize, number);
    EXPECT_EQ(result.outcome, CParsedValue::WRITE);
    return result.value;
}

} // namespace

TEST(ParsedValue, YesNo)
{
    struct Case
    {
        const char* text;
        int expected; // 1 yes, 0 no, -1 nothing written
    };
    // The first y or n in the text decides, in either case and wherever it stands. "Any" is no
    // because of its n, "maybe" is yes because of its y, and "perhaps" has neither, so nothing is
    // written.
    const Case cases[] = {
        {"Yes", 1},       {"no", 0},   {"Any", 0}, {"maybe", 1},       {"perhaps", -1}, {"Yes, fine", 1},
        {"YES!", 1},      {"y", 1},    {"N", 0},   {"No way, yes", 0}, {"  (no)", 0},   {"nope", 0},
        {"Yesterday", 1}, {"yes.", 1}, {"", -1},   {"none yet", 0},    {"Y - sure", 1}, {"n/a", 0},
    };
    for (const Case& c : cases) {
        const CParsedValue result = Convert(QTYPE_YESNO, c.text);
        if (c.expected < 0) {
            EXPECT_EQ(result.outcome, CParsedValue::SKIP) << c.text;
            continue;
        }
        ASSERT_EQ(result.outcome, CParsedValue::WRITE) << c.text;
        EXPECT_EQ(result.value, CVariant(c.expected == 1)) << c.text;
    }
}

TEST(ParsedValue, FloatAndCurrency)
{
    struct Case
    {
        const char* text;
        double expected;
    };
    // Digits and marks are joined across the whole answer; how the marks read is typed_number.h's rule.
    const Case cases[] = {
        {"about 3.5 kg", 3.5}, {"1.2.3", 123.0},     {"2 x 3.5", 23.5},  {"none", 0.0}, {"-5", -5.0},
        {"-$12.50", -12.5},    {" -0.25", -0.25},    {"$1,250", 1250.0}, {"5-3", 53.0}, {"- 5", 5.0},
        {"minus -", 0.0},      {"-.5", -0.5},        {"...", 0.0},       {"007", 7.0},  {"3.5, I think.", 3.5},
        {"12,5", 12.5},        {"1,234.50", 1234.5},
    };
    const CUserLocale plain;
    for (const Case& c : cases) {
        EXPECT_EQ(Written(QTYPE_FLOAT, c.text), CVariant(c.expected)) << c.text;
        EXPECT_EQ(Written(QTYPE_CURRENCY, c.text), CVariant(c.expected)) << c.text;
    }
    // Beyond what the columns hold no value is written; below what a double tells from 0 it is 0.
    const std::string huge(400, '9');
    EXPECT_EQ(Convert(QTYPE_FLOAT, huge).outcome, CParsedValue::SKIP);
    EXPECT_EQ(Convert(QTYPE_CURRENCY, "-" + huge).outcome, CParsedValue::SKIP);
    // Currency is a 64-bit count of ten-thousandths, so its largest whole number is
    // 922337203685477. That one is still written, and 1000000000000000 is skipped although a
    // double could hold it.
    EXPECT_EQ(Convert(QTYPE_CURRENCY, "1000000000000000").outcome, CParsedValue::SKIP);
    EXPECT_EQ(Written(QTYPE_CURRENCY, "922337203685477"), CVariant(922337203685477.0));
    EXPECT_EQ(Written(QTYPE_FLOAT, "0." + std::string(400, '0') + "1"), CVariant(0.0));
}

TEST(ParsedValue, ChoicesAndTexts)
{
    EXPECT_EQ(Written(QTYPE_MULTIPLE_CHOICE, "x"), CVariant(true));
    EXPECT_EQ(Written(QTYPE_MULTIPLE_CHOICE, ""), CVariant(false));
    EXPECT_EQ(Written(QTYPE_SINGLE_CHOICE, "X", 0, 3), CVariant(std::int32_t{3}));
    EXPECT_EQ(Written(QTYPE_SINGLE_CHOICE, "X", 0, 300), CVariant(std::int32_t{300}));
    // An empty mark is written as 0, meaning that no response is chosen, rather than skipped.
    // Responses count from 1, so 0 cannot be mistaken for one of them.
    EXPECT_EQ(Written(QTYPE_SINGLE_CHOICE, "", 0, 3), CVariant(std::int32_t{0}));

    // Cut to the column's size, the cut marked.
    CQNParsedFieldInfo field;
    field.m_text = "fifteen letters";
    field.m_length = 15;
    field.m_questionType = QTYPE_TEXT;
    // A size of 10 keeps nine characters, "fifteen l", and puts "]" in the tenth place. The field
    // passed in is changed too, so a caller sees the shortened text afterwards.
    const CParsedValue cut = ConvertParsedAnswer(field, 10);
    EXPECT_EQ(cut.value, CVariant("fifteen l]"));
    EXPECT_EQ(field.m_text, "fifteen l]");
    EXPECT_EQ(Written(QTYPE_TEXT, "ten letter", 10), CVariant("ten letter"));
    EXPECT_EQ(Written(QTYPE_MEMO, std::string(100000, 'm')), CVariant(std::string(100000, 'm')));

    const CParsedValue invalid = Convert(static_cast<QuestionType>(7), "x");
    EXPECT_EQ(invalid.outcome, CParsedValue::FAILED);
    EXPECT_EQ(invalid.warning, "Invalid field type while parsing.");
}

TEST(ParsedValue, FindsTheQuestionInTheForm)
{
    CFormInfo form;
    // A response with no question before it must not disturb the numbering: q1 still finds the
    // question added after it.
    auto orphan = std::make_unique<CQNResponse>();
    form.m_targets.Add(std::move(orphan));
    auto question = std::make_unique<CQNQuestion>();
    question->m_type = QTYPE_TEXT;
    // The raw pointer is taken before ownership moves to the form. It stays valid because the form
    // keeps the same object.
    CQNQuestion* text = question.get();
    form.m_targets.Add(std::move(question));
    form.m_targets.Add(std::make_unique<CQNResponse>());
    form.LinkTargets();

    CQNParsedFieldInfo field;
    field.m_name = "q1";
    field.m_text = "Smith";
    field.m_length = 5;
    field.m_questionType = QTYPE_TEXT;
    CParsedValue result = GetParsedValue(form, field, 50);
    EXPECT_EQ(result.outcome, CParsedValue::WRITE);
    EXPECT_EQ(result.value, CVariant("Smith"));

    // A question marked to be kept gives a skip, so the value already in the column is not
    // overwritten.
    text->m_bKeep = true;
    EXPECT_EQ(GetParsedValue(form, field, 50).outcome, CParsedValue::SKIP);
    text->m_bKeep = false;

    // The type is taken from the field and not from the question, which is still a text question.
    field.m_questionType = 9;
    result = GetParsedValue(form, field, 50);
    EXPECT_EQ(result.outcome, CParsedValue::FAILED);
    EXPECT_EQ(result.warning, "Invalid field type while parsing.");

    // The field still has the invalid type 9, yet the warning is about the name: the lookup comes
    // before the conversion.
    field.m_name = "Q9";
    result = GetParsedValue(form, field, 50);
    EXPECT_EQ(result.outcome, CParsedValue::FAILED);
    EXPECT_EQ(result.warning, "Can't find response 'Q9' while parsing");
}
