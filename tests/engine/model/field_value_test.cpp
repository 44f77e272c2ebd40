/*
 * These tests pin down the text that a response's FormatFieldValue produces, both as a placeholder
 * when there is no record and as a formatted value when there is one. Each case builds a small
 * linked form, fills an in-memory record under the column name the response looks up, and compares
 * the result string. The last argument decides whether a failure also raises a message box, so the
 * tests watch the captured boxes as well as the return value.
 */
#include "engine/model/form_info.h"
#include "tests/support/notifications.h"
#include "tests/support/temp_home.h"
#include "tests/support/user_locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {

// One record of the Data table.
class CTestRecord : public FieldValueSource
{
public:
    bool IsOpen() const override { return m_open; }
    CVariant GetFieldValue(const std::string& column) override
    {
        // A column that was never filled throws, as a lookup in a real recordset would, whereas a
        // stored empty or null value is returned normally. The "no column" case depends on that
        // difference.
        const auto found = m_values.find(column);
        if (found == m_values.end())
            throw CDaoException(3265, "Item not found in this collection.");
        return found->second;
    }

    bool m_open = true;
    std::map<std::string, CVariant> m_values;
};

// A question of the type with two responses; the second response is returned.
struct CTestField
{
    // Targets are added in form order, the question first and then its responses, and LinkTargets
    // runs last, once everything it has to connect is in the list.
    explicit CTestField(std::int16_t type, std::int16_t decimals = 0)
    {
        auto question = std::make_unique<CQNQuestion>();
        question->m_type = type;
        question->m_decimals = decimals;
        form.m_targets.Add(std::move(question));
        form.m_targets.Add(std::make_unique<CQNResponse>());
        form.m_targets.Add(std::make_unique<CQNResponse>());
        form.LinkTargets();
    }
    // Index 0 is the question, so index 2 is the second response. The reference points into this
    // object's form and must not outlive it.
    const CQNResponse& Response() const { return dynamic_cast<const CQNResponse&>(*form.m_targets.GetAt(2)); }

    CFormInfo form;
};

} // namespace

TEST(FieldValue, WithoutARecordGivesThePlaceholder)
{
    // The old text shows that the result is replaced, not appended to.
    std::string result = "old";
    EXPECT_TRUE(CTestField(QTYPE_MULTIPLE_CHOICE).Response().FormatFieldValue(nullptr, result, true));
    EXPECT_EQ(result, "<FIELD:Q1_2:Multiple Choice:2>");
    EXPECT_TRUE(CTestField(QTYPE_SINGLE_CHOICE).Response().FormatFieldValue(nullptr, result, true));
    EXPECT_EQ(result, "<FIELD:Q1:Single Choice:2>");

    // A response outside a form has no question to ask, so name, type and number come out as
    // empty, empty and 0.
    CQNResponse orphan;
    EXPECT_TRUE(orphan.FormatFieldValue(nullptr, result, true));
    EXPECT_EQ(result, "<FIELD:::0>");
}

TEST(FieldValue, ShowsStoredAnswersByQuestionType)
{
    const struct
    {
        std::int16_t type;
        // A minimum for QTYPE_FLOAT, not a limit: 3.14159 with 2 keeps all five places, -0.1 with
        // 2 is padded to -0.10, and 2.5 with 9 is padded to four places only.
        std::int16_t decimals;
        // CCurrency holds ten-thousandths, so 123450 is shown as 12.345. A single choice stores
        // the number of the chosen response: 2 marks this one, 1 leaves it blank.
        CVariant value;
        const char* shown;
    } cases[] = {
        {QTYPE_MULTIPLE_CHOICE, 0, CVariant(true), "X"},
        {QTYPE_MULTIPLE_CHOICE, 0, CVariant(false), " "},
        {QTYPE_MULTIPLE_CHOICE, 0, CVariant(std::int32_t{-1}), "X"},
        {QTYPE_SINGLE_CHOICE, 0, CVariant(std::int32_t{2}), "X"},
        {QTYPE_SINGLE_CHOICE, 0, CVariant(std::int32_t{1}), " "},
        {QTYPE_YESNO, 0, CVariant(true), "Y"},
        {QTYPE_YESNO, 0, CVariant(false), "N"},
        // At least the question's decimals, and every digit that it takes to read back the same number.
        {QTYPE_FLOAT, 2, CVariant(3.14159), "3.14159"},
        {QTYPE_FLOAT, 1, CVariant(12.25), "12.25"},
        {QTYPE_FLOAT, 2, CVariant(-0.1), "-0.10"},
        {QTYPE_FLOAT, 9, CVariant(2.5), "2.5000"},
        {QTYPE_FLOAT, 0, CVariant(std::int32_t{7}), "7"},
        {QTYPE_FLOAT, 0, CVariant(1e20), "100000000000000000000"},
        {QTYPE_CURRENCY, 0, CVariant(CCurrency{123450}), "12.345"},
        {QTYPE_CURRENCY, 0, CVariant(CCurrency{-5000}), "-0.5"},
        {QTYPE_CURRENCY, 0, CVariant(CCurrency{40000}), "4"},
        {QTYPE_TEXT, 0, CVariant("Blue"), "Blue"},
        {QTYPE_MEMO, 0, CVariant("line one\r\nline two"), "line one\r\nline two"},
        {QTYPE_TEXT, 0, CVariant(), ""},
        {QTYPE_YESNO, 0, CVariant::MakeNull(), ""},
    };
    // Amounts follow the user's locale; this test's user has the plain one.
    const CUserLocale plain;
    const CNotifications boxes;
    for (const auto& c : cases) {
        const CTestField field(c.type, c.decimals);
        CTestRecord record;
        // The name depends on the question type, Q1 for a single choice and Q1_2 for a multiple
        // choice, so it is taken from the response.
        record.m_values[field.Response().GetName()] = c.value;
        std::string result;
        EXPECT_TRUE(field.Response().FormatFieldValue(&record, result, true)) << c.shown;
        EXPECT_EQ(result, c.shown);
    }
    EXPECT_TRUE(boxes.m_boxes.empty());
}

TEST(FieldValue, ShowsAmountsWithTheUsersDecimalSeparator)
{
    // Declared before the locale that uses its path, and therefore destroyed after it.
    const CTempHome home;
    const CUserLocale decimalComma(home.Path());
    const struct
    {
        std::int16_t type;
        CVariant value;
        const char* shown;
    } cases[] = {
        {QTYPE_CURRENCY, CVariant(CCurrency{-125000}), "-12,5"},
        {QTYPE_CURRENCY, CVariant(CCurrency{-1}), "-0,0001"},
        // Other numbers keep their point.
        {QTYPE_FLOAT, CVariant(12.25), "12.25"},
    };
    for (const auto& c : cases) {
        const CTestField field(c.type, 1);
        CTestRecord record;
        record.m_values[field.Response().GetName()] = c.value;
        std::string result;
        EXPECT_TRUE(field.Response().FormatFieldValue(&record, result, false)) << c.shown;
        EXPECT_EQ(result, c.shown);
    }
}

TEST(FieldValue, ReportsWhatCannotBeShown)
{
    const struct
    {
        const char* why;
        std::int16_t type;
        bool open;
        bool stored;
        CVariant value;
        const char* error;
        // The number at the end follows the value that was read: 0 when none was, 8 for the text
        // and 11 for the flag.
        const char* result;
    } cases[] = {
        {"closed", QTYPE_TEXT, false, true, CVariant("x"), "Database not open", "<<<ERROR: Field Value =0>>>"},
        {"no column", QTYPE_TEXT, true, false, CVariant(), "Item not found in this collection.",
         "<<<ERROR: Field Value =0>>>"},
        {"text in a flag", QTYPE_YESNO, true, true, CVariant("yes"), "Bad database field type for column 'Q1_2'.",
         "<<<ERROR: Field Value =8>>>"},
        {"unknown type", 9, true, true, CVariant(true), "Bad question type 9", "<<<ERROR: Field Value =11>>>"},
    };
    for (const auto& c : cases) {
        const CTestField field(c.type);
        CTestRecord record;
        record.m_open = c.open;
        if (c.stored)
            record.m_values["Q1_2"] = c.value;
        // Created anew for each case, so the count of one box below belongs to that case alone.
        CNotifications boxes;
        std::string result;
        EXPECT_FALSE(field.Response().FormatFieldValue(&record, result, true)) << c.why;
        EXPECT_EQ(result, c.result) << c.why;
        // An assertion that ends the test, because the next lines index the first box.
        ASSERT_EQ(boxes.m_boxes.size(), 1u) << c.why;
        EXPECT_EQ(boxes.m_boxes[0].text, c.error);
        EXPECT_EQ(boxes.m_boxes[0].helpContext, 10000u);
        // The same failure with the last argument false still returns false but adds no box.
        EXPECT_FALSE(field.Response().FormatFieldValue(&record, result, false));
        EXPECT_EQ(boxes.m_boxes.size(), 1u) << c.why;
    }

    CQNResponse orphan;
    CTestRecord record;
    const CNotifications boxes;
    std::string result;
    EXPECT_FALSE(orphan.FormatFieldValue(&record, result, true));
    EXPECT_EQ(boxes.m_boxes.at(0).text, "No Question");
}
