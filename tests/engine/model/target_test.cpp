/*
 * Checks the targets of a form: names, numbers, validation, change marks, columns, walks, copies
 * and labels. CTestForm turns a short layout string into linked targets that a test addresses by
 * index, and CTextOf supplies the text from which UpdateLabel cuts labels. A response takes its
 * name, symbol and column from the question before it, so several tests change the question and
 * look at the response. Setting a field directly passes by the clamping and change marks of its
 * setter.
 */
#include "engine/model/form_info.h"
#include "foundation/rich_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A form made of questions ('Q' followed by its type digit) and responses ('R'), linked and numbered.
class CTestForm
{
public:
    // "Q0RR" gives a question of type 0 at index 0 and responses at 1 and 2. A Q takes the next
    // character as its type, so a digit has to follow it. Linking comes last, since numbers depend
    // on the finished order.
    explicit CTestForm(std::string_view layout)
    {
        for (std::size_t i = 0; i < layout.size(); ++i) {
            if (layout[i] == 'Q') {
                auto question = std::make_unique<CQNQuestion>();
                question->m_type = static_cast<std::int16_t>(layout[++i] - '0');
                m_form.m_targets.Add(std::move(question));
            } else if (layout[i] == 'R') {
                m_form.m_targets.Add(std::make_unique<CQNResponse>());
            }
        }
        m_form.LinkTargets();
    }
    CQNTarget& operator[](int index) { return *m_form.m_targets.GetAt(index); }
    CQNQuestion& Question(int index) { return dynamic_cast<CQNQuestion&>((*this)[index]); }
    CQNResponse& Response(int index) { return dynamic_cast<CQNResponse&>((*this)[index]); }
    CFormInfo& Form() { return m_form; }

    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const CQNTarget* target : m_form.m_targets)
            names.push_back(target->GetName());
        return names;
    }

private:
    CFormInfo m_form;
};

class CTextOf : public RichText
{
public:
    explicit CTextOf(std::string text) : m_text(std::move(text)) {}
    long GetTextLength() const override { return static_cast<long>(m_text.size()); }
    // Clamps both ends, so a range outside the text gives a shorter or empty string, where substr
    // alone would throw for a start past the end. For the text "ab", a request for -5 to 3 returns
    // "ab".
    std::string GetTextRange(long start, long end) const override
    {
        start = std::clamp(start, 0L, GetTextLength());
        end = std::clamp(end, 0L, GetTextLength());
        return start < end ? m_text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start))
                           : std::string();
    }
    void AppendText(std::uint32_t, const std::string& text) override { m_text += text; }
    void SetRangeColor(long, long, std::uint32_t) override {}
    void Clear() override { m_text.clear(); }
    void SetCaret(long) override {}

private:
    std::string m_text;
};

} // namespace

// A response gets a suffix when its question has more than one response, except under single
// choice, where the responses share one column. Names count questions from 1, and a response
// before the first question has an empty name.
TEST(FormTargets, NameColumnsByQuestionAndResponseNumber)
{
    const struct
    {
        const char* layout;
        std::vector<std::string> names;
    } cases[] = {
        {"Q0RRR", {"Q1", "Q1_1", "Q1_2", "Q1_3"}},
        {"Q1RRR", {"Q1", "Q1", "Q1", "Q1"}},
        {"Q0R", {"Q1", "Q1"}},
        {"Q2RQ0RRQ4R", {"Q1", "Q1", "Q2", "Q2_1", "Q2_2", "Q3", "Q3"}},
        {"RQ3R", {"", "Q1", "Q1"}},
    };
    for (const auto& c : cases) {
        CTestForm form(c.layout);
        EXPECT_EQ(form.Names(), c.names) << c.layout;
    }

    CTestForm custom("Q0RR");
    custom.Question(0).m_customName = "Colour";
    EXPECT_TRUE(custom.Question(0).SetDefaultName(false));
    EXPECT_EQ(custom.Names(), (std::vector<std::string>{"Colour", "Colour_1", "Colour_2"}));
}

TEST(FormTargets, NumberInTextOrder)
{
    // Question numbers count from 0 through the form, although names show them from 1. Response
    // numbers count from 1 and start again at each question: index 3 is response 2 of the first
    // question, and index 5 is response 1 of the second.
    CTestForm form("RQ0RRQ1R");
    EXPECT_EQ(form.Response(0).m_question, nullptr);
    EXPECT_EQ(form.Question(1).m_number, 0);
    EXPECT_EQ(form.Response(3).m_number, 2);
    EXPECT_EQ(form.Response(3).m_question, &form.Question(1));
    EXPECT_EQ(form.Question(4).m_number, 1);
    EXPECT_EQ(form.Response(5).m_number, 1);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(form[i].m_index, i);
    EXPECT_EQ(form.Question(1).CountResponses(), 2);
    EXPECT_EQ(form.Question(4).CountResponses(), 1);
}

TEST(FormTargets, ValidateNamesTheFault)
{
    // The question at 1 has responses, so its missing length is the fault reported, while the one
    // at 4 ends the form and has none. Validate replaces old text in error and empties it on
    // success.
    CTestForm form("Q0Q2RRQ1");
    std::string error = "left over";
    EXPECT_FALSE(form[0].Validate(error));
    EXPECT_EQ(error, "Has no responses.");
    EXPECT_FALSE(form[1].Validate(error));
    EXPECT_EQ(error, "Invalid Length");
    form.Question(1).SetLength(20);
    EXPECT_TRUE(form[1].Validate(error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(form[4].Validate(error));
    EXPECT_EQ(error, "Has no responses.");

    CTestForm orphan("RQ0R");
    EXPECT_FALSE(orphan[0].Validate(error));
    EXPECT_EQ(error, "Not owned by a question.");
    EXPECT_EQ(orphan[0].GetSymbol(), "-");
    EXPECT_EQ(orphan[0].GetFieldWidth(), 0);
    // The two calls fail differently: GetFieldInfo leaves the description as it was, while
    // GetDelimiters empties both strings.
    CFieldDesc desc;
    desc.name = "untouched";
    EXPECT_FALSE(orphan.Response(0).GetFieldInfo(&desc, nullptr));
    EXPECT_EQ(desc.name, "untouched");
    std::string opening = "x";
    std::string closing = "y";
    EXPECT_FALSE(orphan.Response(0).GetDelimiters(opening, closing));
    EXPECT_EQ(opening + closing, "");
}

// Text lengths stay within 1 to 255 and decimals within 0 to 4. The getters clamp as well, so a
// stored length of -3 reads as 1 and stored decimals of 9 read as 4. Where the type has no such
// value the getter returns -1, as for the decimals of a text question or the length of a float
// question.
TEST(FormTargets, LengthAndDecimalsAreClampedWithoutMarkingChanges)
{
    CQNQuestion question;
    question.m_type = QTYPE_TEXT;
    question.m_changed = 0;
    const struct
    {
        long in;
        std::int32_t length;
    } lengths[] = {{0, 1}, {300, 255}, {-5, 1}, {40, 40}};
    for (const auto& c : lengths) {
        question.SetLength(c.in);
        EXPECT_EQ(question.GetLength(), c.length) << c.in;
        EXPECT_EQ(question.GetFieldWidth(), c.length);
    }
    question.m_length = -3;
    EXPECT_EQ(question.GetLength(), 1);
    EXPECT_EQ(question.GetDecimals(), -1);

    question.m_type = QTYPE_FLOAT;
    EXPECT_EQ(question.GetLength(), -1);
    EXPECT_EQ(question.GetFieldWidth(), -1);
    const struct
    {
        long in;
        std::int32_t decimals;
    } decimals[] = {{7, 4}, {-2, 0}, {3, 3}};
    for (const auto& c : decimals) {
        question.SetDecimals(c.in);
        EXPECT_EQ(question.GetDecimals(), c.decimals) << c.in;
    }
    question.m_decimals = 9;
    EXPECT_EQ(question.GetDecimals(), 4);
    EXPECT_EQ(question.m_changed, 0);
}

// A new delimiter on question 0 marks that question and its responses 1 and 2, and stops before
// the next question at 3. Setting a value that is already there returns false and leaves the
// responses unmarked.
TEST(FormTargets, DefinitionChangesReachTheQuestionsResponses)
{
    CTestForm form("Q0RRQ0R");
    for (int i = 0; i < 5; ++i)
        form[i].m_changed = 0;

    EXPECT_FALSE(form.Question(0).SetType(QTYPE_MULTIPLE_CHOICE));
    EXPECT_EQ(form[1].m_changed, 0);
    EXPECT_TRUE(form.Question(0).SetDelimiter(DELIM_BRACKET));
    EXPECT_EQ(form[0].m_changed, CHANGED_DEFINITION);
    EXPECT_EQ(form[1].m_changed, CHANGED_DEFINITION);
    EXPECT_EQ(form[2].m_changed, CHANGED_DEFINITION);
    EXPECT_EQ(form[3].m_changed, 0);
    EXPECT_EQ(form[4].m_changed, 0);

    EXPECT_TRUE(form.Question(3).SetExtraFlag(true));
    EXPECT_FALSE(form.Question(3).SetExtraFlag(true));
    EXPECT_EQ(form[4].m_changed, CHANGED_DEFINITION);

    EXPECT_FALSE(form[1].SetLabelMode(LABEL_RIGHT));
    EXPECT_TRUE(form[1].SetLabelMode(LABEL_LEFT));
    // The definition bit is still set from SetDelimiter above, so the label bit has to join it and
    // not replace it.
    EXPECT_EQ(form[1].m_changed, CHANGED_LABEL | CHANGED_DEFINITION);
}

// The opening and closing strings have two characters each, which together give the symbol and its
// width of 4. An unknown style such as 9 counts as no delimiter.
TEST(FormTargets, DelimitersGiveSymbolsAndWidths)
{
    const struct
    {
        std::int16_t style;
        const char* symbol;
        std::int32_t width;
    } cases[] = {
        {DELIM_NONE, "-", 0},       {DELIM_ANGLE, "<  >", 4}, {DELIM_BRACE, "{  }", 4},
        {DELIM_BRACKET, "[  ]", 4}, {DELIM_PAREN, "(  )", 4}, {9, "-", 0},
    };
    CTestForm form("Q0R");
    EXPECT_EQ(form[0].GetSymbol(), "Q");
    for (const auto& c : cases) {
        form.Question(0).m_delimiter = c.style;
        EXPECT_EQ(form[1].GetSymbol(), c.symbol) << c.style;
        EXPECT_EQ(form[1].GetFieldWidth(), c.width) << c.style;
    }
    form.Question(0).m_delimiter = DELIM_BRACE;
    std::string opening;
    std::string closing;
    EXPECT_TRUE(form.Response(1).GetDelimiters(opening, closing));
    EXPECT_EQ(opening, "{ ");
    EXPECT_EQ(closing, " }");
}

TEST(FormTargets, ResponseColumnsFollowTheQuestionType)
{
    const struct
    {
        std::int16_t type;
        const char* typeName;
        std::int16_t fieldType;
        std::int32_t size;
        NumberFormat format;
    } cases[] = {
        {QTYPE_MULTIPLE_CHOICE, "Multiple Choice", DAO_BOOLEAN, -1, NUMBER_NONE},
        {QTYPE_SINGLE_CHOICE, "Single Choice", DAO_LONG, -1, NUMBER_NONE},
        {QTYPE_TEXT, "Text", DAO_TEXT, 30, NUMBER_NONE},
        {QTYPE_MEMO, "Memo", DAO_MEMO, -1, NUMBER_NONE},
        {QTYPE_YESNO, "Yes/No", DAO_BOOLEAN, -1, NUMBER_NONE},
        {QTYPE_FLOAT, "Float", DAO_DOUBLE, -1, NUMBER_FLOAT},
        {QTYPE_CURRENCY, "Currency", DAO_CURRENCY, -1, NUMBER_CURRENCY},
        {7, "?", DAO_NO_TYPE, -1, NUMBER_NONE},
    };
    // Text is the one type here whose column size follows the length. The others report -1
    // although SetLength(30) runs for them too, and the unknown type 7 still gets a full
    // description, with DAO_NO_TYPE.
    for (const auto& c : cases) {
        CTestForm form("Q0RR");
        form.Question(0).m_type = c.type;
        form.Question(0).SetLength(30);
        EXPECT_EQ(form.Question(0).GetTypeName(), c.typeName);
        CFieldDesc desc;
        DaoFieldDef def;
        std::snprintf(def.m_name, sizeof def.m_name, "old");
        def.m_size = 99;
        ASSERT_TRUE(form.Response(2).GetFieldInfo(&desc, &def));
        const char* name = c.type == QTYPE_SINGLE_CHOICE ? "Q1" : "Q1_2";
        EXPECT_EQ(desc.name, name) << c.typeName;
        EXPECT_EQ(desc.size, c.size) << c.typeName;
        EXPECT_EQ(desc.responseNumber, 2);
        EXPECT_EQ(desc.questionType, c.type);
        EXPECT_EQ(desc.numberFormat, c.format) << c.typeName;
        EXPECT_STREQ(def.m_name, name);
        EXPECT_EQ(def.m_type, c.fieldType) << c.typeName;
        EXPECT_EQ(def.m_size, c.size);
    }

    // The description may be null when just the definition is wanted. A name of 80 characters is
    // cut to DAO_MAX_FIELD_NAME to fit its array.
    CTestForm longName("Q0R");
    longName.Question(0).m_bDefaultName = false;
    longName.Question(0).m_customName = std::string(80, 'n');
    DaoFieldDef def;
    ASSERT_TRUE(longName.Response(1).GetFieldInfo(nullptr, &def));
    EXPECT_EQ(def.m_name, std::string(DAO_MAX_FIELD_NAME, 'n'));
}

// A null cursor starts at the first target, a null last runs to the end of the form, and a given
// last is itself included. With bounds 1 and 5, the question walk passes over the response at 1
// and gives 3 and 5. The cursor is null again at the end, so it can start another walk.
TEST(FormTargets, WalkWithinBounds)
{
    CTestForm form("Q0RRQ1RQ2R");
    const auto walk = [&](auto cursor, CQNTarget* first, CQNTarget* last, auto next) {
        std::vector<int> seen;
        while (next(cursor, first, last))
            seen.push_back(cursor->m_index);
        EXPECT_EQ(cursor, nullptr);
        return seen;
    };
    const auto targets = [](CQNTarget*& c, CQNTarget* f, CQNTarget* l) { return NextTarget(c, f, l); };
    const auto questions = [](CQNQuestion*& c, CQNTarget* f, CQNTarget* l) { return NextQuestion(c, f, l); };
    const auto responses = [](CQNResponse*& c, CQNTarget* f, CQNTarget* l) { return NextResponse(c, f, l); };

    EXPECT_EQ(walk(static_cast<CQNTarget*>(nullptr), &form[0], nullptr, targets),
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(walk(static_cast<CQNTarget*>(nullptr), &form[1], &form[3], targets), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(walk(static_cast<CQNQuestion*>(nullptr), &form[1], &form[5], questions), (std::vector<int>{3, 5}));
    EXPECT_EQ(walk(static_cast<CQNResponse*>(nullptr), &form[0], nullptr, responses), (std::vector<int>{1, 2, 4, 6}));
    EXPECT_EQ(walk(static_cast<CQNResponse*>(nullptr), &form[0], &form[3], responses), (std::vector<int>{1, 2}));
}

// The copy stands in no form, so its neighbour pointers are null. A copied response still points
// to the original question, which therefore has to outlive any use of that pointer.
TEST(FormTargets, CloneCopiesValuesButNotLinks)
{
    CTestForm form("Q5RR");
    CQNQuestion& question = form.Question(0);
    question.m_label = "How much?";
    question.m_markerPos = 3;
    question.m_textPos = 2;
    question.m_labelMode = LABEL_LEFT;
    question.m_labelStart = 4;
    question.m_labelLength = 9;
    question.m_reserved = 11;
    question.m_reserved1 = 12;
    question.m_reserved2 = 13;
    question.m_length = 7;
    question.m_decimals = 2;
    question.m_delimiter = DELIM_PAREN;
    question.m_bKeep = true;
    question.m_bDefaultName = false;
    question.m_customName = "Amount";
    question.m_changed = 5;

    const std::unique_ptr<CQNTarget> copy = CloneTarget(question);
    auto* cloned = dynamic_cast<CQNQuestion*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->m_next, nullptr);
    EXPECT_EQ(cloned->m_prev, nullptr);
    EXPECT_EQ(cloned->m_label, "How much?");
    EXPECT_EQ(cloned->m_markerPos, 3);
    EXPECT_EQ(cloned->m_textPos, 2);
    EXPECT_EQ(cloned->m_labelMode, LABEL_LEFT);
    EXPECT_EQ(cloned->m_labelStart, 4);
    EXPECT_EQ(cloned->m_labelLength, 9);
    EXPECT_EQ(cloned->m_index, 0);
    EXPECT_EQ(cloned->m_reserved + cloned->m_reserved1 + cloned->m_reserved2, 36);
    EXPECT_EQ(cloned->m_type, QTYPE_FLOAT);
    EXPECT_EQ(cloned->m_length, 7);
    EXPECT_EQ(cloned->m_decimals, 2);
    EXPECT_EQ(cloned->m_delimiter, DELIM_PAREN);
    EXPECT_TRUE(cloned->m_bKeep);
    EXPECT_EQ(cloned->GetName(), "Amount");
    EXPECT_EQ(cloned->m_changed, 5);

    form.Response(2).m_reserved = 8;
    const std::unique_ptr<CQNTarget> response = CloneTarget(form[2]);
    auto* clonedResponse = dynamic_cast<CQNResponse*>(response.get());
    ASSERT_NE(clonedResponse, nullptr);
    EXPECT_EQ(clonedResponse->m_question, &question);
    EXPECT_EQ(clonedResponse->m_number, 2);
    EXPECT_EQ(clonedResponse->m_reserved, 8);
    EXPECT_EQ(clonedResponse->m_next, nullptr);
}

// On the right, the label of the first marker skips the blanks at 1 and 2 and ends before the
// blank and tab at 7 and 8, which gives start 3 and length 4. On the left, the label of the marker
// at 20 reaches back to the start of its line at 11, which gives 9 characters.
TEST(FormLabels, TakeTheTextBesideTheMarker)
{
    // Markers at 0 and 20; the second line's label runs to the end of the text.
    const CTextOf text("#  Age? \t\r\nAbout you#Yes");
    CTestForm form("Q0R");
    form[0].m_markerPos = 0;
    form[1].m_markerPos = 20;

    EXPECT_TRUE(form[0].UpdateLabel(text));
    EXPECT_EQ(form[0].m_label, "Age?");
    EXPECT_EQ(form[0].m_labelStart, 3);
    EXPECT_EQ(form[0].m_labelLength, 4);

    form[1].UpdateLabel(text);
    EXPECT_EQ(form[1].m_label, "Yes");
    EXPECT_EQ(form[1].m_labelStart, 21);

    form[1].m_labelMode = LABEL_LEFT;
    form[1].UpdateLabel(text);
    EXPECT_EQ(form[1].m_label, "About you");
    EXPECT_EQ(form[1].m_labelStart, 11);
    EXPECT_EQ(form[1].m_labelLength, 9);

    // A manual label keeps its typed text, and its range shrinks to nothing at the marker.
    form[1].m_labelMode = LABEL_MANUAL;
    form[1].m_label = "typed";
    form[1].UpdateLabel(text);
    EXPECT_EQ(form[1].m_label, "typed");
    EXPECT_EQ(form[1].m_labelStart, 20);
    EXPECT_EQ(form[1].m_labelLength, 0);
}

// A label that differs in case alone is replaced without a change mark. Blanks up to the line end
// give an empty label, since the next line is not reached for, and losing the text does count as a
// change.
TEST(FormLabels, MarkOnlyRealChanges)
{
    CTestForm form("Q0");
    form[0].m_markerPos = 0;
    form[0].m_label = "age?";
    form[0].m_changed = 0;
    form[0].UpdateLabel(CTextOf("#AGE?\r\n"));
    EXPECT_EQ(form[0].m_label, "AGE?");
    EXPECT_EQ(form[0].m_changed, 0);

    form[0].UpdateLabel(CTextOf("#  \t \r\nnext"));
    EXPECT_EQ(form[0].m_label, "");
    EXPECT_EQ(form[0].m_labelLength, 0);
    EXPECT_EQ(form[0].m_changed, CHANGED_LABEL | CHANGED_DEFINITION);
}

// The markers lie before, inside and beyond texts of 0, 1 and 10 characters. In {3, 1} the next
// target's marker comes before this one, so the ends of a right-hand label would cross if nothing
// limited them. Both label directions have to give a range within the text.
TEST(FormLabels, StayInsideTheTextWhateverThePositions)
{
    const struct
    {
        std::int32_t marker;
        std::int32_t neighbour;
    } cases[] = {{-50, 3}, {400, 2}, {2, -9}, {3, 1}, {0, 0}, {5, 100000}};
    for (const auto& c : cases) {
        for (const std::int16_t mode : {LABEL_RIGHT, LABEL_LEFT}) {
            CTestForm form("RQ0R");
            form[0].m_markerPos = c.neighbour;
            form[1].m_markerPos = c.marker;
            form[2].m_markerPos = c.neighbour;
            form[1].m_labelMode = mode;
            for (const char* text : {"", "#", "ab#cd\r\nef#"}) {
                form[1].UpdateLabel(CTextOf(text));
                EXPECT_LE(form[1].m_labelStart + form[1].m_labelLength, static_cast<std::int32_t>(std::strlen(text)));
                EXPECT_GE(form[1].m_labelStart, 0);
            }
        }
    }
}
