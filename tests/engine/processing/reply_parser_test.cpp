/*
 * Runs ParseReplyText against forms laid out in memory and compares the names and texts of the
 * parsed fields with the expected ones. CFormBuilder produces the CFormInfo that the parser
 * compares with a reply, while separate string helpers write the filled-in message, so the wording
 * of a form and of its reply has to be kept the same by hand. Quote, Wrapped, Crlf, Flowed and the
 * like then change that message as mail programs do, often one on top of another. Parse checks
 * each field's span against the reply and returns a map from name to text. Several later tests
 * send every filling through a table of mail programs.
 */
#include "engine/processing/reply_parser.h"

#include "engine/document/qn_doc.h"
#include "engine/processing/reply_key.h"
#include "foundation/rich_text.h"
#include "platform/mail/mime_decode.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Lays out a form as it is mailed: text, and each response between its question's delimiters.
class CFormBuilder
{
public:
    // Positions of later questions and responses are offsets into the text gathered so far, so the
    // calls have to come in the order in which the form reads.
    CFormBuilder& Text(std::string_view text)
    {
        m_form.m_messageText += text;
        return *this;
    }
    // Adds no text of its own. The position noted is the end of the text so far, where the opening
    // delimiter will stand if a response follows at once.
    CFormBuilder& Question(QuestionType type, DelimiterStyle delimiter, std::int16_t length = 50)
    {
        auto question = std::make_unique<CQNQuestion>();
        question->m_type = type;
        question->m_delimiter = delimiter;
        question->m_length = length;
        question->m_textPos = static_cast<std::int32_t>(m_form.m_messageText.size());
        // Taken before the move below, which leaves question empty; Response() reads the
        // delimiters through this pointer.
        m_question = question.get();
        m_form.m_targets.Add(std::move(question));
        return *this;
    }
    // Needs a Question() before it, since m_question is null until then. Several calls after one
    // Question() give that question several options, as with the three colours of the survey form.
    CFormBuilder& Response()
    {
        auto response = std::make_unique<CQNResponse>();
        m_form.m_messageText += m_question->OpeningDelimiter();
        // Measured between the two appends, so the position is that of the answer itself: behind
        // the opening delimiter and before the closing one.
        response->m_textPos = static_cast<std::int32_t>(m_form.m_messageText.size());
        m_form.m_messageText += m_question->ClosingDelimiter();
        m_form.m_targets.Add(std::move(response));
        return *this;
    }
    // Returns a reference into the builder, so the builder has to outlive each use of the form.
    // Tests that hold a builder call this again for every parse, so LinkTargets() has to bear
    // being run repeatedly on the same targets.
    CFormInfo& Done()
    {
        m_form.LinkTargets();
        return m_form;
    }

private:
    CFormInfo m_form;
    // The latest question, owned by the form's targets; responses take their delimiters from it.
    CQNQuestion* m_question = nullptr;
};

using Answers = std::map<std::string, std::string>;

// Fields are collected in a map, so answers are compared whatever their order, and a field that
// the parser leaves out is simply absent. Of the parse result, only the confidence and the quote
// prefix reach info; the fields do not.
Answers Parse(const CFormInfo& form, std::string_view reply, CQNParseInfo* info = nullptr)
{
    CQNParseInfo result;
    EXPECT_TRUE(ParseReplyText(form, reply, result));
    Answers answers;
    for (const CQNParsedFieldInfo* field : result.m_fields) {
        // Start and length are byte offsets in the reply exactly as it was passed in, so the span
        // can be cut out of it here. A start beyond the reply's end makes substr throw, which
        // fails the test.
        const std::string_view span =
            reply.substr(static_cast<std::size_t>(field->m_start), static_cast<std::size_t>(field->m_length));
        // An answer of several lines in a quoted reply loses the quote marks of its inner lines, a bold answer its
        // stars and an address its link; the span keeps them.
        const bool inner = !result.m_quotePrefix.empty() && span.find_first_of("\r\n") != std::string_view::npos;
        // Plain answers have to equal their span byte for byte. The exceptions are told by a line
        // break, a star or a mailto link in the span, so an answer such as "**" is not compared
        // here even though its text is unchanged.
        if (!inner && span.find('*') == std::string_view::npos && span.find("<mailto:") == std::string_view::npos) {
            EXPECT_EQ(span, field->m_text);
        }
        // Two fields of one name would leave just the later one's text.
        answers[field->m_name] = field->m_text;
    }
    if (info) {
        info->m_confidence = result.m_confidence;
        info->m_quotePrefix = result.m_quotePrefix;
    }
    return answers;
}

// Every question type and every delimiter style.
const CFormInfo& SurveyForm()
{
    // Both statics are set up on the first call and last until the program ends. The form is a
    // reference into the builder, so the builder has to be static as well.
    static CFormBuilder builder;
    static const CFormInfo& form = builder.Text("Customer survey of the spring season\n\n")
                                       .Text("Please answer the questions below and send this message back to us. "
                                             "Type your answers between the marks.\n\n")
                                       .Text("Your name: ")
                                       .Question(QTYPE_TEXT, DELIM_BRACKET, 20)
                                       .Response()
                                       .Text("\nYour age in years: ")
                                       .Question(QTYPE_FLOAT, DELIM_PAREN)
                                       .Response()
                                       .Text("\nWhat you spent: ")
                                       .Question(QTYPE_CURRENCY, DELIM_BRACE)
                                       .Response()
                                       .Text("\nAre you a member: ")
                                       .Question(QTYPE_YESNO, DELIM_ANGLE)
                                       .Response()
                                       .Text("\nColours you like:\n")
                                       .Question(QTYPE_MULTIPLE_CHOICE, DELIM_BRACKET)
                                       .Response()
                                       .Text(" Red\n")
                                       .Response()
                                       .Text(" Green\n")
                                       .Response()
                                       .Text(" Blue\nThe size you wear:\n")
                                       .Question(QTYPE_SINGLE_CHOICE, DELIM_NONE)
                                       .Response()
                                       .Text("Small\n")
                                       .Response()
                                       .Text("Medium\n")
                                       .Response()
                                       .Text("Large\nAnything else: ")
                                       .Question(QTYPE_MEMO, DELIM_BRACKET)
                                       .Response()
                                       .Text("\n\nThank you for taking part in our survey.\n")
                                       .Done();
    return form;
}

// The form as a respondent sends it back: each field's answer typed between its delimiters (bracket pairs
// written as the respondent wrote them), an undelimited choice marked before its label.
struct Filling
{
    // The delimiters are part of each value, because a respondent may change the blanks inside
    // them.
    std::string name = "[John Smith]";
    std::string age = "( 42 )";
    std::string spent = "{-$12.50}";
    std::string member = "<yes>";
    std::string red = "[x]";
    // Only a blank between the delimiters: an option left alone, which gives no field.
    std::string green = "[ ]";
    std::string blue = "[ X ]";
    // Without delimiters the mark brings its own blank, so that the line reads "x Large".
    std::string large = "x ";
    std::string anything = "[Nothing]";
};

// Wording and line breaks repeat SurveyForm() by hand. A change in one has to be made in the
// other, or the words around a field no longer pair with the form's.
std::string Filled(const Filling& f)
{
    return "Customer survey of the spring season\n\n"
           "Please answer the questions below and send this message back to us. "
           "Type your answers between the marks.\n\n"
           "Your name: " +
           f.name + "\nYour age in years: " + f.age + "\nWhat you spent: " + f.spent +
           "\nAre you a member: " + f.member + "\nColours you like:\n" + f.red + " Red\n" + f.green + " Green\n" +
           f.blue + " Blue\nThe size you wear:\nSmall\nMedium\n" + f.large + "Large\nAnything else: " + f.anything +
           "\n\nThank you for taking part in our survey.\n";
}

// A multiple choice gives one field per marked option, named after question and option: Q5_1 and
// Q5_3 for red and blue, and no Q5_2 because green stays blank. A single choice gives one field
// under the question's own name, Q6, whichever option is marked. Texts keep the typed case and
// lose the blanks around them: "( 42 )" becomes "42" and "[ X ]" becomes "X".
const Answers EXPECTED = {{"Q1", "John Smith"}, {"Q2", "42"},  {"Q3", "-$12.50"}, {"Q4", "yes"},
                          {"Q5_1", "x"},        {"Q5_3", "X"}, {"Q6", "x"},       {"Q7", "Nothing"}};

// Every line gets the prefix, empty ones and an unterminated last one included: with "> ", the
// lines "a", "" and "b" become "> a", "> " and "> b". Nested calls give deeper quoting.
std::string Quote(std::string_view text, std::string_view prefix)
{
    std::string quoted;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        // The line break stays with its line; when none is left, the rest of the text is the last
        // line.
        end = end == std::string_view::npos ? text.size() : end + 1;
        quoted += prefix;
        quoted += text.substr(begin, end - begin);
        begin = end;
    }
    return quoted;
}

// Expects LF line ends. Text that already holds CR LF would come out with CR CR LF, so it is
// applied after Quote and Wrapped and not twice.
std::string Crlf(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Re-wraps the long paragraph at a narrower width, as a mail program does.
std::string Rewrapped(std::string text)
{
    const std::string paragraph = "Please answer the questions below and send this message back to us. "
                                  "Type your answers between the marks.";
    // Blanks turn into line breaks and nothing else changes, so the paragraph still has the same
    // words in the same order.
    const std::string wrapped = "Please answer the questions below and send\nthis message back to us. "
                                "Type your answers\nbetween the marks.";
    // When the paragraph is absent, find gives npos and replace throws, so the text has to hold it
    // on one line. Quote has to follow this step, so that the lines begun here get a mark as well.
    text.replace(text.find(paragraph), paragraph.size(), wrapped);
    return text;
}

// The same key stands before and behind the body, each time at the end of the line that begins
// with the lead. A long form name makes that line long enough for a mail program to wrap it.
std::string Keyed(const std::string& body, std::string_view formName = "SURVEY")
{
    const std::string key = FormatReplyKey(false, formName, 5, 2001, 1, 0, 0);
    return "\nPlease don't remove this..." + key + "\n\n" + body + "\n\nPlease don't remove this..." + key + "\n";
}

// These surroundings are neither form nor answer. The header block and the signature repeat the
// name that is also the answer to Q1, so meeting that name somewhere in the reply is not enough to
// find the field.
const std::string GREETING = "Hi there,\n\nmy answers are below.\n\n";
const std::string HEADERS = "From: Survey Desk <desk@example.com>\nSent: Monday, 3 March 2025 10:12\n"
                            "To: John Smith <john@example.com>\nSubject: Spring survey\n\n";
const std::string SIGNATURE = "\n-- \nJohn Smith\nSent from my phone\n";

} // namespace

TEST(ReplyParsing, RepliesAsPeopleSendThem)
{
    const CFormInfo& form = SurveyForm();
    Filling spaced;
    spaced.name = "[ John Smith ]";
    spaced.anything = "[ Nothing ]";
    spaced.red = "[ x ]";
    spaced.blue = "[X]";
    spaced.large = "X ";
    Answers spacedExpected = EXPECTED;
    // Only Q6 differs, because its mark is now a capital and texts keep their case. The blanks
    // inside the delimiters are trimmed, so "[ x ]" still gives "x" for Q5_1.
    spacedExpected["Q6"] = "X";
    const std::string plain = Filled(Filling());

    struct Case
    {
        const char* why;
        std::string reply;
        Answers expected;
    };
    // The "first key only" reply is cut at the last "Please", which starts the closing lead, so
    // both the lead and the key behind the body are gone. Quoting twice gives lines that begin
    // with "> > ".
    const std::vector<Case> cases = {
        {"as filled in", plain, EXPECTED},
        {"blanks inside the delimiters", Filled(spaced), spacedExpected},
        {"CR LF line ends", Crlf(plain), EXPECTED},
        {"quoted with \"> \"", Quote(plain, "> "), EXPECTED},
        {"quoted with \">\"", Quote(plain, ">"), EXPECTED},
        {"quoted twice", Quote(Quote(plain, "> "), "> "), EXPECTED},
        {"re-wrapped", Rewrapped(plain), EXPECTED},
        {"re-wrapped and quoted", Quote(Rewrapped(plain), "> "), EXPECTED},
        {"under a greeting", GREETING + Quote(plain, "> "), EXPECTED},
        {"under a header block", GREETING + HEADERS + plain, EXPECTED},
        {"above a signature", Quote(plain, "> ") + SIGNATURE, EXPECTED},
        {"both keys", Keyed(plain), EXPECTED},
        {"both keys, quoted", GREETING + Quote(Keyed(plain), "> ") + SIGNATURE, EXPECTED},
        {"first key only", GREETING + Quote(Keyed(plain).substr(0, Keyed(plain).rfind("Please")), "> "), EXPECTED},
        {"both keys, CR LF, quoted with \">\"", Crlf(Quote(Keyed(plain), ">")), EXPECTED},
    };
    for (const Case& c : cases) {
        CQNParseInfo info;
        // These checks do not end the test, so one run names every case that fails.
        EXPECT_EQ(Parse(form, c.reply, &info), c.expected) << c.why;
        EXPECT_GT(info.m_confidence, 80.0) << c.why;
    }
}

// A bar before the lines of a reply is taken for its quote prefix when it starts most of the recognised lines.
TEST(ReplyParsing, DetectsTheQuotePrefix)
{
    CFormBuilder builder;
    const CFormInfo& form = builder.Text("Thank you for staying with us last week at the hotel.\n")
                                .Text("We would like to know how you liked your room there.\n")
                                .Text("Please give the number of your room below this line.\n")
                                .Text("Room: ")
                                .Question(QTYPE_TEXT, DELIM_NONE)
                                .Response()
                                .Text("\nEvery answer helps us to make the next stay better.\n")
                                .Done();
    const std::string reply = "Thank you for staying with us last week at the hotel.\n"
                              "We would like to know how you liked your room there.\n"
                              "Please give the number of your room below this line.\n"
                              "Room: 214\n"
                              "Every answer helps us to make the next stay better.\n";
    CQNParseInfo info;
    // With no delimiter around the field, "214" is followed by a line break, the next line's bar
    // and only then the form's words. The bar must not end up in the answer, which requires that
    // it is known as a quote mark.
    EXPECT_EQ(Parse(form, Quote(reply, "| "), &info), (Answers{{"Q1", "214"}}));
    // The reply is quoted with "| ", yet the prefix is the bar alone: the blank behind a mark is
    // not part of it.
    EXPECT_EQ(info.m_quotePrefix, "|");
    EXPECT_EQ(Parse(form, Quote(reply, "> "), &info), (Answers{{"Q1", "214"}}));
    EXPECT_EQ(info.m_quotePrefix, ">");
    // The second call has overwritten info, so this is the confidence of the "> " reply.
    EXPECT_GT(info.m_confidence, 90.0);
}

TEST(ReplyParsing, StartsCountFromTheWholeReplyBetweenKeys)
{
    const CFormInfo& form = SurveyForm();
    // The greeting stands outside the keys, so a start counted from the opening key would differ
    // from one counted from the reply's first byte.
    const std::string reply = GREETING + Keyed(Filled(Filling()));
    CQNParseInfo result;
    ASSERT_TRUE(ParseReplyText(form, reply, result));
    ASSERT_FALSE(result.m_fields.IsEmpty());
    // Names are found without regard to case: the field itself is called Q1.
    const CQNParsedFieldInfo* name = result.m_fields.Find("q1");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->m_start, static_cast<std::int32_t>(reply.find("John Smith")));
    EXPECT_EQ(name->m_length, 10);
    EXPECT_EQ(name->m_questionType, QTYPE_TEXT);
    // The name Q6 does not tell which size was chosen. The response number does, counted from 1,
    // so 3 is Large.
    EXPECT_EQ(result.m_fields.Find("Q6")->m_responseNumber, 3);
    EXPECT_EQ(result.m_fields.Find("Q5_3")->m_responseNumber, 3);
    EXPECT_TRUE(result.m_fields.Find("Q6")->m_questionType == QTYPE_SINGLE_CHOICE);

    // Two copies that enclose nothing: the whole reply is parsed and nothing is shifted.
    const std::string key = FormatReplyKey(false, "SURVEY", 5, 2001, 1, 0, 0);
    const std::string empty = Filled(Filling()) + "\n" + key + " " + key + "\n";
    // The same result object is filled again. With no greeting and no opening key in front, Q1 now
    // starts further left, so a field kept from the first parse would fail the next check.
    ASSERT_TRUE(ParseReplyText(form, empty, result));
    EXPECT_EQ(result.m_fields.Find("Q1")->m_start, static_cast<std::int32_t>(empty.find("John Smith")));
}

TEST(ReplyParsing, EmptyAndOverlappingAnswers)
{
    const CFormInfo& form = SurveyForm();
    Filling empty;
    empty.name = "[]";
    empty.anything = "[  ]";
    Answers expected = EXPECTED;
    // Empty delimiters give no field at all, rather than a field with an empty text, so both names
    // leave the expected map.
    expected.erase("Q1");
    expected.erase("Q7");
    EXPECT_EQ(Parse(form, Filled(empty)), expected);

    // Two fields on one line whose reply spans would overlap: the second is dropped.
    CFormBuilder builder;
    const CFormInfo& pair = builder.Text("Give two words here please: ")
                                .Question(QTYPE_TEXT, DELIM_NONE)
                                .Response()
                                .Text(" ")
                                .Question(QTYPE_TEXT, DELIM_NONE)
                                .Response()
                                .Text(" and that is all of it.\n")
                                .Done();
    // Only a blank lies between the two fields, and the reply does not show where the first answer
    // ends. Both would claim "alpha beta", the text between "please:" and "and"; it goes to Q1,
    // and there is no Q2.
    EXPECT_EQ(Parse(pair, "Give two words here please: alpha beta and that is all of it.\n"),
              (Answers{{"Q1", "alpha beta"}}));
}

TEST(ReplyParsing, ShortAndUnlikeReplies)
{
    const CFormInfo& form = SurveyForm();
    // None of these resembles the form, yet each counts as parsed: the return value is true, and a
    // confidence of exactly 0 without fields tells the caller that nothing was recognised.
    for (const std::string reply : {"", "Yes", "short one", "a\n\n\n\n\n", "onewordthatislong"}) {
        CQNParseInfo result;
        EXPECT_TRUE(ParseReplyText(form, reply, result)) << reply;
        EXPECT_EQ(result.m_confidence, 0.0) << reply;
        EXPECT_TRUE(result.m_fields.IsEmpty()) << reply;
    }

    // Only the two end entries pair: 2 of the form's entries.
    CFormBuilder builder;
    const CFormInfo& small = builder.Text("one two three four five six seven eight nine ten eleven twelve\n")
                                 .Text("thirteen fourteen: ")
                                 .Question(QTYPE_TEXT, DELIM_BRACKET)
                                 .Response()
                                 .Done();
    // Entries: 2 ends, 14 words, a line break, "[" and "]".
    CQNParseInfo result;
    ASSERT_TRUE(ParseReplyText(small, "nothing of the sort is said here", result));
    // The form has 2 + 14 + 1 + 2 = 19 entries, of which 2 pair, and 200 / 19 is about 10.53. A
    // third pair would give about 15.79, so the tolerance absorbs nothing but rounding.
    EXPECT_NEAR(result.m_confidence, 2 * 100.0 / 19, 1e-9);
    EXPECT_TRUE(result.m_fields.IsEmpty());
}

// A form that ends with its last field, answered between the keys, keeps that answer; so does a form that begins
// with its field.
TEST(ReplyParsing, FirstAndLastFieldBetweenKeys)
{
    CFormBuilder builder;
    const CFormInfo& form = builder.Text("Please tell us who you are so that we know.\nName: ")
                                .Question(QTYPE_TEXT, DELIM_BRACKET)
                                .Response()
                                .Done();
    // No line break follows the closing bracket, in the form or in the body. What comes next in
    // the reply is an empty line and the lead of the closing key.
    const std::string body = "Please tell us who you are so that we know.\nName: [Smith]";
    EXPECT_EQ(Parse(form, Keyed(body)), (Answers{{"Q1", "Smith"}}));
    EXPECT_EQ(Parse(form, Quote(Keyed(body), "> ")), (Answers{{"Q1", "Smith"}}));

    CFormBuilder first;
    // Here the field is the first thing in the form, so none of the form's words stand before the
    // answer; in the reply, the opening key and two line breaks do.
    const CFormInfo& leading = first.Question(QTYPE_TEXT, DELIM_NONE)
                                   .Response()
                                   .Text(" is the name, and the rest of this line is the form.\n")
                                   .Done();
    EXPECT_EQ(Parse(leading, Keyed("Smith is the name, and the rest of this line is the form.\n")),
              (Answers{{"Q1", "Smith"}}));
}

// The delimiter of one side can stand behind text that the other side's trimming removes.
TEST(ReplyParsing, TrimsEveryFormWordAroundTheField)
{
    CFormBuilder builder;
    const CFormInfo& form = builder.Text("Who are you and what do you want from us?\nName: ")
                                .Question(QTYPE_TEXT, DELIM_BRACKET)
                                .Response()
                                .Text("\n")
                                .Question(QTYPE_MULTIPLE_CHOICE, DELIM_BRACKET)
                                .Response()
                                .Text(" Yes\n")
                                .Done();
    // Between "Al" and "x" the reply has just "]", a line break and "[". If one of these were left
    // on an answer, it would read "Al]" or "[x".
    EXPECT_EQ(Parse(form, "Who are you and what do you want from us?\nName: [Al]\n[x] Yes\n"),
              (Answers{{"Q1", "Al"}, {"Q2", "x"}}));
}

// Labels and answers with accents, in the form's character set or in UTF-8.
TEST(ReplyParsing, AccentedLabelsAndAnswers)
{
    CFormBuilder builder;
    // Accented letters are single bytes here, such as E9. In a literal, a hex escape takes in
    // every hex digit that follows it, so an accent before a letter from a to f would need the
    // literal split at that point.
    const CFormInfo& form = builder.Text("Which drinks would you like with your meal?\n")
                                .Question(QTYPE_MULTIPLE_CHOICE, DELIM_NONE)
                                .Response()
                                .Text("Caf\xE9 au lait\n")
                                .Response()
                                .Text("Th\xE9 vert\n")
                                .Response()
                                .Text("Eau min\xE9rale\n")
                                .Text("Your name: ")
                                .Question(QTYPE_TEXT, DELIM_BRACKET)
                                .Response()
                                .Text("\nYour town: ")
                                .Question(QTYPE_TEXT, DELIM_PAREN)
                                .Response()
                                .Text("\nThank you very much.\n")
                                .Done();
    struct Case
    {
        const char* why;
        std::string reply;
        Answers expected;
    };
    // In the last case the labels are UTF-8 while the form's are not, so the accented words differ
    // in bytes and in length and still have to pair. Answers come back in the reply's own bytes,
    // without conversion: the accented capital of Q2 is the single byte C9 in the second case and
    // the two bytes C3 89 in the third.
    const std::vector<Case> cases = {
        {"nothing ticked",
         "Which drinks would you like with your meal?\nCaf\xE9 au lait\nTh\xE9 vert\nEau min\xE9rale\n"
         "Your name: [ ]\nYour town: ( )\nThank you very much.\n",
         {}},
        {"in the form's bytes",
         "Which drinks would you like with your meal?\nCaf\xE9 au lait\nx Th\xE9 vert\nEau min\xE9rale\n"
         "Your name: [\xC9lodie]\nYour town: (Besan\xE7on)\nThank you very much.\n",
         {{"Q1_2", "x"}, {"Q2", "\xC9lodie"}, {"Q3", "Besan\xE7on"}}},
        {"in UTF-8, quoted",
         "> Which drinks would you like with your meal?\n> x Caf\xC3\xA9 au lait\n> Th\xC3\xA9 vert\n"
         "> Eau min\xC3\xA9rale\n> Your name: [ \xC3\x89lodie ]\n> Your town: (\xE6\x9D\xB1\xE4\xBA\xAC)\n"
         "> Thank you very much.\n",
         {{"Q1_1", "x"}, {"Q2", "\xC3\x89lodie"}, {"Q3", "\xE6\x9D\xB1\xE4\xBA\xAC"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(form, c.reply), c.expected) << c.why;
}

namespace {

// Keeps the text in a string and notes which pieces are coloured, so that a test can see what the
// parser writes to a view. Ranges are byte offsets from 0 with the end left out.
class CRecordingView : public RichText
{
public:
    long GetTextLength() const override { return static_cast<long>(m_text.size()); }
    // The first argument is ignored; just the text is kept.
    void AppendText(std::uint32_t, const std::string& text) override { m_text += text; }
    // An empty or reversed range gives an empty string. Otherwise the start has to lie within the
    // text, since substr throws beyond its end.
    std::string GetTextRange(long start, long end) const override
    {
        return start < end ? m_text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start))
                           : std::string();
    }
    void SetRangeColor(long start, long end, std::uint32_t colour) override
    {
        // Copies the text at the moment of colouring, so the record does not change when text is
        // appended or cleared later.
        m_coloured.push_back(GetTextRange(start, end));
        EXPECT_EQ(colour, 0x008000u);
    }
    // Leaves m_coloured alone, so pieces coloured before the text is cleared stay on record.
    void Clear() override { m_text.clear(); }
    void SetCaret(long) override {}

    std::string m_text;
    std::vector<std::string> m_coloured;
};

} // namespace

TEST(ReplyParsing, ShowsTheParsedTextWithRecognisedWordsInGreen)
{
    const std::string body = Filled(Filling());
    CRecordingView view;
    CQNParseInfo result;
    ASSERT_TRUE(ParseReplyText(SurveyForm(), Keyed(body), result, &view));
    // The view shows what lies between the two keys. The closing key's lead is part of that; the
    // opening lead and the line breaks behind the opening key are not.
    EXPECT_EQ(view.m_text, body + "\n\nPlease don't remove this...");
    ASSERT_FALSE(view.m_coloured.empty());
    // A coloured piece takes in the blank behind its word.
    EXPECT_EQ(view.m_coloured.front(), "Customer ");
    // "Smith" occurs in the answer and nowhere in the form, so no recognised piece may contain it.
    for (const std::string& piece : view.m_coloured)
        EXPECT_EQ(piece.find("Smith"), std::string::npos);
}

TEST(ReplyParsing, AnyBytesGiveAResult)
{
    const CFormInfo& form = SurveyForm();
    const std::string filled = Filled(Filling());
    // Nothing is expected of the fields found in these replies; the loop at the end checks only
    // what has to hold for any input.
    std::vector<std::string> replies = {
        std::string(100000, '>'),      std::string(50000, '\n'),
        std::string(30000, '\r'),      std::string(1000, '\0') + filled,
        Keyed(std::string(5000, '[')), Quote(filled, ">>>>>>>>"),
        filled + filled + filled,      FormatReplyKey(false, "SURVEY", 5, 2001, 1, 0, 0) + filled.substr(0, 50),
    };
    // The start of the form between the keys, then a long run of words that are not the form's.
    std::string noise;
    // Ten numbered words to a line, so no two are alike: "w0" to "w9" on the first, "w10" to "w19"
    // on the second.
    for (int n = 0; noise.size() < 300000; ++n)
        noise += "w" + std::to_string(n) + (n % 10 == 9 ? "\n" : " ");
    replies.push_back(Keyed(filled.substr(0, filled.size() / 3) + noise));
    // The seed is fixed and the standard defines the output of mt19937, so each run gets the same
    // replies. Taking remainders keeps that, whereas the library's distributions may differ
    // between implementations.
    std::mt19937 random(7);
    for (int n = 0; n < 50; ++n) {
        // Hides the outer string of the same name, which is already in the list.
        std::string noise;
        // Anything from 0 to 2999 bytes, so an empty reply can come up too.
        const int length = static_cast<int>(random() % 3000);
        for (int i = 0; i < length; ++i)
            noise += static_cast<char>(random() % 256);
        replies.push_back(noise);
        // The form with bytes changed at random.
        std::string damaged = filled;
        // Up to 20 bytes change: a position can come up twice, and a new byte can equal the old
        // one. The right side of an assignment is evaluated first since C++17, which fixes the
        // order of the two random() calls.
        for (int i = 0; i < 20; ++i)
            damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
        replies.push_back(damaged);
    }
    // The list holds 109 replies by now: 8 written out, the long one, and 50 pairs of noise and
    // damaged form.
    for (const std::string& reply : replies) {
        CQNParseInfo result;
        EXPECT_TRUE(ParseReplyText(form, reply, result));
        EXPECT_GE(result.m_confidence, 0.0);
        EXPECT_LE(result.m_confidence, 100.0);
        for (const CQNParsedFieldInfo* field : result.m_fields) {
            // A field has to cover at least one byte and end within the reply, whatever the input,
            // so that its span can be cut out without further checks.
            ASSERT_GE(field->m_start, 0);
            ASSERT_GT(field->m_length, 0);
            ASSERT_LE(static_cast<std::size_t>(field->m_start + field->m_length), reply.size());
        }
    }
}

// Answers long enough that the search for the form's words around them takes its quick path.
TEST(ReplyParsing, LongAnswers)
{
    CFormBuilder builder;
    const CFormInfo& form = builder.Text("Tell us everything that comes to mind about our service:\n")
                                .Question(QTYPE_MEMO, DELIM_BRACE)
                                .Response()
                                .Text("\nand the end of it.\n")
                                .Done();
    std::string answer;
    // Seven pieces to a line until the answer reaches 200,000 bytes, so it holds line breaks as
    // well as blanks.
    for (int n = 0; answer.size() < 200000; ++n)
        answer += "line " + std::to_string(n) + (n % 7 == 6 ? "\n" : " ");
    // The form's last line holds "the end" too, so these words alone do not show where the answer
    // stops.
    answer += "the end";
    const std::string lead = "Tell us everything that comes to mind about our service:\n";
    // Quoted, the answer loses the quote marks of its inner lines.
    for (const std::string& reply : {lead + "{" + answer + "}\nand the end of it.\n",
                                     Quote(lead + "{ " + answer + " }\nand the end of it.\n", "> ")}) {
        // The quoted reply also has a blank inside each brace. Blanks and inner quote marks are
        // removed, so both replies give the same text.
        const Answers answers = Parse(form, reply);
        // Ends the test on a wrong count, because the next line reads the first entry.
        ASSERT_EQ(answers.size(), 1u);
        // A mismatch reports no more than false; EXPECT_EQ would print two texts of over 200,000
        // bytes each.
        EXPECT_TRUE(answers.begin()->second == answer);
    }
}

TEST(ReplyParser, TheDocumentReadsRepliesAgainstItsOwnForm)
{
    // Fills the document's own form by hand, in the steps that CFormBuilder takes, because the
    // builder can work only on a form of its own.
    CQNDoc document;
    CFormInfo& form = document.m_formInfo;
    form.m_messageText = "Your town: ";
    auto question = std::make_unique<CQNQuestion>();
    question->m_type = QTYPE_TEXT;
    question->m_delimiter = DELIM_BRACKET;
    // This is 11, the length of "Your town: ", and thus the place of the opening delimiter.
    question->m_textPos = static_cast<std::int32_t>(form.m_messageText.size());
    auto response = std::make_unique<CQNResponse>();
    // The delimiters are read before the question is moved into the targets further down;
    // afterwards this pointer is empty.
    form.m_messageText += question->OpeningDelimiter();
    response->m_textPos = static_cast<std::int32_t>(form.m_messageText.size());
    form.m_messageText += question->ClosingDelimiter();
    form.m_messageText += "\nThanks for answering.\n";
    // The question goes in ahead of its response, as in CFormBuilder, before LinkTargets() runs.
    form.m_targets.Add(std::move(question));
    form.m_targets.Add(std::move(response));
    form.LinkTargets();

    CQNParseInfo result;
    // The reply has CR LF where the form has LF; the difference must not keep the lines from
    // pairing.
    ASSERT_TRUE(document.ParseReply("Your town: [Leeds]\r\nThanks for answering.\r\n", result));
    ASSERT_NE(result.m_fields.GetAt(0), nullptr);
    EXPECT_EQ(result.m_fields.GetAt(0)->m_text, "Leeds");
}

namespace {

// Where the mark of a choice stands on its line.
enum class ChoiceLayout
{
    // "[ ] Agree": the delimiters, a blank, then the label.
    MARK_FIRST,
    // "Agree [ ]": the label, a blank, then the delimiters.
    LABEL_FIRST,
    // "x Agree": no delimiters, so an unmarked line is the label alone.
    UNDELIMITED,
};

// Response numbers count these from 1. The label "Agree" is also the first word of the option
// before it, so that word alone does not tell the two apart.
const char* const OPTIONS[] = {"Agree strongly", "Agree", "Disagree"};

// Returned by pointer, so the caller keeps the builder alive and can ask it for the form with
// Done() as often as needed.
std::unique_ptr<CFormBuilder> ChoiceForm(ChoiceLayout layout, QuestionType type)
{
    auto form = std::make_unique<CFormBuilder>();
    CFormBuilder& builder = *form;
    builder.Text("How much do you agree with the plan for the new library building?\n");
    const DelimiterStyle style = layout == ChoiceLayout::UNDELIMITED ? DELIM_NONE : DELIM_BRACKET;
    // One question serves all three options: the loop below adds responses only, and they share
    // its delimiters.
    builder.Question(type, style);
    for (const char* option : OPTIONS) {
        if (layout == ChoiceLayout::LABEL_FIRST)
            builder.Text(option).Text(" ").Response().Text("\n");
        else if (layout == ChoiceLayout::MARK_FIRST)
            builder.Response().Text(" ").Text(option).Text("\n");
        else
            builder.Response().Text(option).Text("\n");
    }
    builder.Text("Thank you for telling us what you think of it.\n").Done();
    return form;
}

// The reply with the options whose bits are set in kept; the option with the response number chosen is marked.
std::string ChoiceReply(ChoiceLayout layout, std::int32_t chosen, unsigned kept)
{
    // For example, kept 5 (the first and third options) with chosen 3 and the mark first gives "[
    // ] Agree strongly" and "[x] Disagree" between the two fixed lines. With chosen 0 nothing is
    // marked, and an option that is chosen but not kept leaves no trace.
    std::string reply = "How much do you agree with the plan for the new library building?\n";
    for (int i = 0; i < 3; ++i) {
        // Bit 0 stands for the first option, whereas chosen counts from 1.
        if (!(kept & (1u << i)))
            continue;
        // A std::string, because the branches below join it to literals with +, which two plain
        // character pointers do not allow.
        const std::string option = OPTIONS[i];
        const bool marked = i + 1 == chosen;
        if (layout == ChoiceLayout::LABEL_FIRST)
            reply += option + (marked ? " [x]\n" : " [ ]\n");
        else if (layout == ChoiceLayout::MARK_FIRST)
            reply += (marked ? "[x] " : "[ ] ") + option + "\n";
        else
            reply += (marked ? "x " : "") + option + "\n";
    }
    return reply + "Thank you for telling us what you think of it.\n";
}

// Gives response numbers and not names, since a single choice has the same field name whichever
// option is marked.
std::vector<std::int32_t> MarkedResponses(const CFormInfo& form, const std::string& reply)
{
    CQNParseInfo result;
    EXPECT_TRUE(ParseReplyText(form, reply, result));
    std::vector<std::int32_t> marked;
    for (const CQNParsedFieldInfo* field : result.m_fields)
        marked.push_back(field->m_responseNumber);
    return marked;
}

} // namespace

// A respondent may keep only some lines of a choice, the chosen one among them, and delete the others. (When the
// label of a kept line is also the start of a deleted one's, "Agree" of "Agree strongly", the comparison can pair
// it with the deleted line's words; such replies are not among these.)
TEST(ReplyParsing, DeletedOptionsTakeNoMark)
{
    using enum ChoiceLayout;
    // One bit for each entry of OPTIONS, in the same order, for the kept argument of ChoiceReply.
    constexpr unsigned STRONGLY = 1;
    constexpr unsigned AGREE = 2;
    constexpr unsigned DISAGREE = 4;
    constexpr unsigned ALL = STRONGLY | AGREE | DISAGREE;
    // Response numbers start at 1, so 0 matches no option.
    constexpr std::int32_t NONE = 0;
    // The response numbers of the option chosen and of the options that the reply marks.
    const struct
    {
        ChoiceLayout layout;
        QuestionType type;
        std::int32_t chosen;
        unsigned kept;
        // Numbers refer to the form's options, not to the lines left in the reply: with DISAGREE
        // alone kept, the single line that remains still has to give 3, not 1.
        std::vector<std::int32_t> marked;
    } cases[] = {
        {MARK_FIRST, QTYPE_SINGLE_CHOICE, 2, AGREE | DISAGREE, {2}},
        {MARK_FIRST, QTYPE_SINGLE_CHOICE, 3, DISAGREE, {3}},
        {MARK_FIRST, QTYPE_SINGLE_CHOICE, 3, STRONGLY | DISAGREE, {3}},
        {MARK_FIRST, QTYPE_SINGLE_CHOICE, 1, STRONGLY, {1}},
        {MARK_FIRST, QTYPE_SINGLE_CHOICE, 2, ALL, {2}},
        {MARK_FIRST, QTYPE_SINGLE_CHOICE, NONE, STRONGLY | DISAGREE, {}},
        {MARK_FIRST, QTYPE_MULTIPLE_CHOICE, 3, DISAGREE, {3}},
        {LABEL_FIRST, QTYPE_SINGLE_CHOICE, 3, DISAGREE, {3}},
        {LABEL_FIRST, QTYPE_SINGLE_CHOICE, 1, STRONGLY | DISAGREE, {1}},
        {LABEL_FIRST, QTYPE_SINGLE_CHOICE, 2, ALL, {2}},
        {LABEL_FIRST, QTYPE_MULTIPLE_CHOICE, 3, DISAGREE, {3}},
        {UNDELIMITED, QTYPE_SINGLE_CHOICE, 2, AGREE | DISAGREE, {2}},
        {UNDELIMITED, QTYPE_SINGLE_CHOICE, 3, DISAGREE, {3}},
        {UNDELIMITED, QTYPE_SINGLE_CHOICE, 3, STRONGLY | DISAGREE, {3}},
        {UNDELIMITED, QTYPE_SINGLE_CHOICE, NONE, AGREE | DISAGREE, {}},
        {UNDELIMITED, QTYPE_MULTIPLE_CHOICE, 3, STRONGLY | DISAGREE, {3}},
    };
    for (const auto& c : cases) {
        // Held in a variable, because Done() below returns a reference into this builder.
        const auto form = ChoiceForm(c.layout, c.type);
        const std::string reply = ChoiceReply(c.layout, c.chosen, c.kept);
        EXPECT_EQ(MarkedResponses(form->Done(), reply), c.marked) << reply;
    }
}

namespace {

// Breaks each line longer than the width at its last blank within it, as a mail program does; the continuation of
// a line that began with the prefix begins with it too, unless the mail program leaves it off.
std::string Wrapped(std::string_view text, std::size_t width, std::string_view prefix, bool prefixContinuation = true)
{
    // With width 10 and prefix "> ", the line "> one two three" has its last usable blank at index
    // 9 and becomes "> one two" and "> three". Without prefixContinuation the second line is just
    // "three".
    std::string wrapped;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        end = end == std::string_view::npos ? text.size() : end;
        std::string line(text.substr(begin, end - begin));
        // Decided on the line before it is broken, so that all of its continuations are treated
        // alike.
        const bool quoted = !prefix.empty() && line.starts_with(prefix);
        while (line.size() > width) {
            // Searches backwards from index width, so the piece before the blank has at most width
            // characters.
            const std::size_t blank = line.rfind(' ', width);
            // Stops at the prefix's own blank. Breaking there would put the prefix back before the
            // same rest, and the loop would not end. A word too long for the width therefore stays
            // whole.
            if (blank == std::string::npos || blank <= prefix.size())
                break;
            wrapped += line.substr(0, blank) + "\n";
            // The blank at the break is dropped; the line break takes its place.
            line = (quoted && prefixContinuation ? std::string(prefix) : std::string()) + line.substr(blank + 1);
        }
        wrapped += line;
        // A last line without a line break stays without one.
        if (end < text.size())
            wrapped += '\n';
        // Lies one past the end of the text after an unterminated last line, which also ends the
        // loop.
        begin = end + 1;
    }
    return wrapped;
}

} // namespace

// A mail program that re-wraps the long line of the closing key moves the first words of its lead to the line
// before; they are no answer to the form's last field.
TEST(ReplyParsing, TheClosingKeysLeadIsNoAnswer)
{
    CFormBuilder builder;
    // Nothing of the form follows the field, neither text nor a delimiter, so in the reply only
    // the closing key and its lead show where the answer ends.
    const CFormInfo& form = builder.Text("Thank you for coming to the open day of the northern region.\n")
                                .Text("Please tell us who you are, if you like.\nName: ")
                                .Question(QTYPE_TEXT, DELIM_NONE)
                                .Response()
                                .Done();
    // Carries the lead and the key past 72 characters and contains no blank at which the key could
    // be broken.
    const std::string_view longName = "STAFF-SATISFACTION-SURVEY-OF-THE-NORTHERN-REGION";
    const std::string blank = Keyed("Thank you for coming to the open day of the northern region.\n"
                                    "Please tell us who you are, if you like.\nName: ",
                                    longName);
    const std::string answered = Keyed("Thank you for coming to the open day of the northern region.\n"
                                       "Please tell us who you are, if you like.\nName: Smith",
                                       longName);
    const std::string wrappedBlank = Wrapped(Quote(blank, "> "), 72, "> ");
    // Confirms that wrapping splits the lead as intended. Without the split, the wrapped cases
    // would pass without testing what they are here for.
    ASSERT_NE(wrappedBlank.find("> Please don't remove\n> this..."), std::string::npos);
    const struct
    {
        const char* why;
        std::string reply;
        Answers expected;
    } cases[] = {
        {"blank, on one line", Quote(blank, "> "), {}},
        {"answered, on one line", Quote(answered, "> "), {{"Q1", "Smith"}}},
        {"blank, quoted and wrapped", wrappedBlank, {}},
        {"answered, quoted and wrapped", Wrapped(Quote(answered, "> "), 72, "> "), {{"Q1", "Smith"}}},
        {"answered, quoted with \">\" and wrapped", Wrapped(Quote(answered, ">"), 72, ">"), {{"Q1", "Smith"}}},
        {"blank, wrapped", Wrapped(blank, 72, ""), {}},
        {"answered, quoted, wrapped, CR LF", Crlf(Wrapped(Quote(answered, "> "), 72, "> ")), {{"Q1", "Smith"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(form, c.reply), c.expected) << c.why;
}

// Answers of several lines in quoted, re-wrapped replies.
TEST(ReplyParsing, QuoteMarksInsideAnAnswer)
{
    CFormBuilder builder;
    const CFormInfo& form = builder.Text("Tell us about your visit to the museum last weekend, please.\n")
                                .Text("Anything else: ")
                                .Question(QTYPE_MEMO, DELIM_BRACKET)
                                .Response()
                                .Text("\nThank you for your time.\n")
                                .Done();
    const std::string lead = "Tell us about your visit to the museum last weekend, please.\nAnything else: ";
    // The first line of an answer follows its label, so it has no mark of its own; only the lines
    // after it can begin with one.
    const std::string quotedLead = "> Tell us about your visit to the museum last weekend, please.\n> Anything else: ";
    // Marks are taken off only when each later line of the answer has one. In "typed into quoted
    // text" the line "and stayed all day." has none, so the "> " before "10 people" counts as
    // typed and stays. A line that holds a mark alone becomes an empty line, and CR LF inside an
    // answer is kept.
    const struct
    {
        const char* why;
        std::string reply;
        std::string expected;
    } cases[] = {
        {"quoted and wrapped",
         quotedLead + "[We came as a group of ten people and the guide\n"
                      "> was very kind to all of us,\n> \n> thank you.]\n> Thank you for your time.\n",
         "We came as a group of ten people and the guide\nwas very kind to all of us,\n\nthank you."},
        {"quoted with \">\", wrapped, CR LF",
         ">Tell us about your visit to the museum last weekend, please.\r\n>Anything else: [We came as a group\r\n"
         ">of ten.]\r\n>Thank you for your time.\r\n",
         "We came as a group\r\nof ten."},
        {"unquoted, with a line that begins with \">\"",
         lead + "[We came as\n> 10 people\nand stayed all day.]\nThank you for your time.\n",
         "We came as\n> 10 people\nand stayed all day."},
        {"typed into quoted text",
         quotedLead + "[We came as\n> 10 people\nand stayed all day.]\n> Thank you for your time.\n",
         "We came as\n> 10 people\nand stayed all day."},
        {"typed on lines of its own in quoted text",
         quotedLead + "[\nWe came as\n> 10 people\n]\n> Thank you for your time.\n", "We came as\n> 10 people"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(form, c.reply), (Answers{{"Q1", c.expected}})) << c.why;

    // The span still covers the reply's own text, which the Data pane colours.
    const std::string reply = quotedLead + "[We came\n> as a group.]\n> Thank you for your time.\n";
    CQNParseInfo result;
    ASSERT_TRUE(ParseReplyText(form, reply, result));
    ASSERT_EQ(result.m_fields.GetSize(), 1);
    const CQNParsedFieldInfo& field = *result.m_fields.GetAt(0);
    // Text and span differ by the mark: 19 bytes here against 21 in the reply, where the second
    // line still begins with "> ".
    EXPECT_EQ(field.m_text, "We came\nas a group.");
    EXPECT_EQ(reply.substr(static_cast<std::size_t>(field.m_start), static_cast<std::size_t>(field.m_length)),
              "We came\n> as a group.");
}

namespace {

// A form with a long opening line that mail programs re-wrap, a text field, a choice in the given layout and a
// memo.
const char* const PARTS[] = {"The food", "The music", "The boat race"};
// A single line, longer than the widths of 72, 76 and 66 at which the programs below break lines.
// The form's other fixed lines are shorter, so they stay whole.
const std::string PARTY_LEAD = "Thank you for coming to the summer party of the rowing club last Saturday. We would "
                               "like to hear what you thought of it.\n";
const std::string PARTY_END = "Thank you, and see you next year at the party.\n";

std::unique_ptr<CFormBuilder> PartyForm(ChoiceLayout layout)
{
    auto form = std::make_unique<CFormBuilder>();
    CFormBuilder& builder = *form;
    // Q1 is the name, Q2 the choice with options Q2_1 to Q2_3, and Q3 the memo.
    builder.Text(PARTY_LEAD).Text("Your name: ").Question(QTYPE_TEXT, DELIM_BRACKET).Response();
    builder.Text("\nWhat did you like best?\n");
    builder.Question(QTYPE_MULTIPLE_CHOICE, layout == ChoiceLayout::UNDELIMITED ? DELIM_NONE : DELIM_BRACKET);
    for (const char* part : PARTS) {
        if (layout == ChoiceLayout::LABEL_FIRST)
            builder.Text(part).Text(" ").Response().Text("\n");
        else if (layout == ChoiceLayout::MARK_FIRST)
            builder.Response().Text(" ").Text(part).Text("\n");
        else
            builder.Response().Text(part).Text("\n");
    }
    builder.Text("Anything else: ").Question(QTYPE_MEMO, DELIM_BRACKET).Response().Text("\n").Text(PARTY_END);
    form->Done();
    return form;
}

// How the respondent filled the party form in: the name field and the memo as typed, delimiters included; each
// choice's mark as it stands in the delimited layouts (the delimiters included) and in the undelimited one.
struct PartyFilling
{
    // Blanks alone count as unanswered, so a PartyFilling left at its defaults gives no field in
    // any layout.
    std::string name = "[  ]";
    std::string marks[3] = {"[  ]", "[  ]", "[  ]"};
    // Used in the UNDELIMITED layout only. A mark has to bring its own blank, as in "x ", because
    // PartyReply puts none before the label there.
    std::string bareMarks[3] = {"", "", ""};
    std::string anything = "[  ]";
};

// The lead, the end and the option labels are constants shared with PartyForm. The labels of the
// name, the choice and the memo are written out in both and have to agree.
std::string PartyReply(ChoiceLayout layout, const PartyFilling& f)
{
    std::string reply = PARTY_LEAD + "Your name: " + f.name + "\nWhat did you like best?\n";
    for (int i = 0; i < 3; ++i) {
        const std::string part = PARTS[i];
        if (layout == ChoiceLayout::LABEL_FIRST)
            reply += part + " " + f.marks[i] + "\n";
        else if (layout == ChoiceLayout::MARK_FIRST)
            reply += f.marks[i] + " " + part + "\n";
        else
            reply += f.bareMarks[i] + part + "\n";
    }
    return reply + "Anything else: " + f.anything + "\n" + PARTY_END;
}

// A reply as it reaches the parser: the message that a mail program sent, read as the program reads mail.
std::string Received(const std::string& contentType, const std::string& body)
{
    // The body comes in with LF and gets CR LF here, as lines of a mail message end. Spans found
    // later are offsets into the decoded body returned, not into this message.
    return DecodeMime("From: Ann Lee <ann@example.net>\r\nTo: party@example.org\r\nSubject: Re: Summer party\r\n"
                      "MIME-Version: 1.0\r\nContent-Type: " +
                          contentType + "\r\n\r\n" + Crlf(body),
                      false)
        .body;
}

// Sent as format=flowed: each long line broken into soft lines that end in a blank, quote marks repeated.
std::string Flowed(std::string_view text, std::string_view quote)
{
    // When the quote is empty, find_last_not_of gives npos, and npos + 1 is 0, so an empty line
    // stays empty. For "> " the result is 1, which leaves ">".
    std::string flowed;
    for (std::size_t begin = 0; begin < text.size();) {
        std::size_t end = text.find('\n', begin);
        end = end == std::string_view::npos ? text.size() : end;
        std::string_view line = text.substr(begin, end - begin);
        constexpr std::size_t WIDTH = 66;
        while (line.size() > WIDTH) {
            const std::size_t blank = line.rfind(' ', WIDTH);
            // A blank at the very start would give a piece without a word, so such a line is left
            // as it is.
            if (blank == std::string_view::npos || blank == 0)
                break;
            // Cuts behind the blank, so that the blank ends this piece and the next begins with a
            // word. As the blank may stand at index 66, a piece has up to 67 characters, not
            // counting the quote.
            flowed += std::string(quote) + std::string(line.substr(0, blank + 1)) + "\n";
            line.remove_prefix(blank + 1);
        }
        // An empty quoted line ends without the blank, which would make it a soft break.
        flowed += std::string(line.empty() ? quote.substr(0, quote.find_last_not_of(' ') + 1) : quote) +
                  std::string(line) + "\n";
        // Steps over the line break. Unlike Wrapped, this function has by now ended even an
        // unterminated last line with one.
        begin = end + 1;
    }
    return Received("text/plain; charset=us-ascii; format=flowed", flowed);
}

// The plain part that a mail program writes beside an HTML reply: the original under a header block, not quoted.
std::string HtmlToTextReply(const std::string& text)
{
    return Received("text/plain; charset=us-ascii",
                    "Here you are.\n\n-----Original Message-----\nFrom: Rowing Club [mailto:party@example.org]\n"
                    "Sent: Monday, 7 July 2025 09:00\nTo: Ann Lee\nSubject: Summer party\n\n" +
                        text);
}

// A way in which mail programs send a reply back.
struct MailProgram
{
    const char* why;
    // A plain function pointer, so the lambdas in the tables cannot capture anything; prefix and
    // width are written into each body.
    std::string (*send)(const std::string&);
};

// ALL_PROGRAMS takes these over one by one by index, so an entry added here has to be listed there
// too.
const MailProgram QUOTING_PROGRAMS[] = {
    {"quoted with \"> \"", [](const std::string& t) { return Quote(t, "> "); }},
    {"quoted with \"| \"", [](const std::string& t) { return Quote(t, "| "); }},
    {"quoted with \"|\"", [](const std::string& t) { return Quote(t, "|"); }},
    {"\"> \", wrapped at 72", [](const std::string& t) { return Wrapped(Quote(t, "> "), 72, "> "); }},
    {"\"| \", wrapped at 76", [](const std::string& t) { return Wrapped(Quote(t, "| "), 76, "| "); }},
    {"\"| \", wrapped at 72 without marks on the continuations",
     [](const std::string& t) { return Wrapped(Quote(t, "| "), 72, "| ", false); }},
    {"\"> \", wrapped at 76 without marks on the continuations",
     [](const std::string& t) { return Wrapped(Quote(t, "> "), 76, "> ", false); }},
    {"format=flowed, quoted once", [](const std::string& t) { return Flowed(t, "> "); }},
};

// The eight quoting programs and four that add no quote marks, so a loop over this table parses
// each reply in twelve forms. It copies entries of the table above and has to stay behind it.
const MailProgram ALL_PROGRAMS[] = {
    {"as typed", [](const std::string& t) { return t; }},
    QUOTING_PROGRAMS[0],
    QUOTING_PROGRAMS[1],
    QUOTING_PROGRAMS[2],
    QUOTING_PROGRAMS[3],
    QUOTING_PROGRAMS[4],
    QUOTING_PROGRAMS[5],
    QUOTING_PROGRAMS[6],
    QUOTING_PROGRAMS[7],
    {"format=flowed, unquoted", [](const std::string& t) { return Flowed(t, ""); }},
    {"wrapped at 72", [](const std::string& t) { return Wrapped(t, 72, ""); }},
    {"the text of an HTML reply", HtmlToTextReply},
};

std::string LayoutName(ChoiceLayout layout)
{
    return layout == ChoiceLayout::MARK_FIRST    ? "[  ] label"
           : layout == ChoiceLayout::LABEL_FIRST ? "label [  ]"
                                                 : "undelimited";
}

constexpr ChoiceLayout LAYOUTS[] = {ChoiceLayout::MARK_FIRST, ChoiceLayout::LABEL_FIRST, ChoiceLayout::UNDELIMITED};

// Fills in the second choice with the mark in the layout's own way: between the delimiters, or before the label.
PartyFilling ChoosingTheMusic(std::string_view mark)
{
    PartyFilling f;
    // Both members are set, so one filling serves all three layouts: "x" becomes "[x]" with
    // delimiters and "x " without. Index 1 is the second option, hence Q2_2 in the expected
    // answers.
    f.marks[1] = "[" + std::string(mark) + "]";
    f.bareMarks[1] = std::string(mark) + " ";
    return f;
}

} // namespace

// Quote marks other than ">" start most lines of a quoted reply, even where the form's lines are too short for
// the comparison to recognise them before it knows the mark.
TEST(ReplyParsing, QuoteMarksOfEveryMailProgram)
{
    PartyFilling f = ChoosingTheMusic("x");
    f.name = "[Ann Lee]";
    f.anything = "[More music]";
    const Answers expected = {{"Q1", "Ann Lee"}, {"Q2_2", "x"}, {"Q3", "More music"}};
    // Three layouts by twelve programs make 36 replies, all with the same expected answers.
    for (const ChoiceLayout layout : LAYOUTS) {
        const auto form = PartyForm(layout);
        for (const MailProgram& program : ALL_PROGRAMS) {
            CQNParseInfo info;
            EXPECT_EQ(Parse(form->Done(), program.send(PartyReply(layout, f)), &info), expected)
                << LayoutName(layout) << ", " << program.why;
        }
    }

    // A mark with a letter or a digit is an answer, and a doubled ">" is quoting of quoting.
    CQNParseInfo info;
    const auto form = PartyForm(ChoiceLayout::UNDELIMITED);
    const std::string reply = PartyReply(ChoiceLayout::UNDELIMITED, f);
    for (const std::string_view mark : {"| ", "|", "# "}) {
        // The answers returned are not looked at; just the prefix in info matters here.
        Parse(form->Done(), Quote(reply, mark), &info);
        EXPECT_EQ(info.m_quotePrefix, mark.substr(0, 1)) << mark;
    }
    for (const std::string_view mark : {"a ", "1 ", "\xBB "}) {
        Parse(form->Done(), Quote(reply, mark), &info);
        // None of these is taken for a quote mark. The prefix is then ">", although no line of the
        // reply begins with that character.
        EXPECT_EQ(info.m_quotePrefix, ">") << mark;
    }
}

namespace {

// Text fields in each delimiter layout and a Yes/No field between angle brackets.
std::unique_ptr<CFormBuilder> AddressForm()
{
    // Q2 and Q4 are closed by ">", the character that also ends an address in brackets and starts
    // a quoted line. Q3 has no delimiter, so its answer is bounded by the form's words alone.
    auto form = std::make_unique<CFormBuilder>();
    form->Text(PARTY_LEAD)
        .Text("Your name and address: ")
        .Question(QTYPE_TEXT, DELIM_BRACKET)
        .Response()
        .Text("\nA friend to invite: ")
        .Question(QTYPE_TEXT, DELIM_ANGLE)
        .Response()
        .Text("\nWho drove you home:\n")
        .Question(QTYPE_TEXT, DELIM_NONE)
        .Response()
        .Text("\nAre you a member: ")
        .Question(QTYPE_YESNO, DELIM_ANGLE)
        .Response()
        .Text("\n")
        .Text(PARTY_END)
        .Done();
    return form;
}

// Each argument is written into the reply as it is, its delimiters included; bare has none. The
// fixed wording has to match AddressForm().
std::string AddressReply(std::string_view bracket, std::string_view angle, std::string_view bare,
                         std::string_view member)
{
    return PARTY_LEAD + "Your name and address: " + std::string(bracket) +
           "\nA friend to invite: " + std::string(angle) + "\nWho drove you home:\n" + std::string(bare) +
           "\nAre you a member: " + std::string(member) + "\n" + PARTY_END;
}

} // namespace

// An address typed as an answer keeps the ">" of its own angle bracket; a quote mark or a delimiter at an answer's
// end does not stay.
TEST(ReplyParsing, AnAddressKeepsItsClosingBracket)
{
    const auto form = AddressForm();
    // Where an address ends inside an angle field, the last ">" is the delimiter and the one
    // before it belongs to the address, so exactly one is removed. In "a>b" the sign has no
    // opening bracket before it and stands within the answer, so it stays.
    const struct
    {
        const char* why;
        std::string reply;
        Answers expected;
    } cases[] = {
        {"without blanks inside the delimiters",
         AddressReply("[Li Wei <li@example.net>]", "<Bo Ek>", "Ann <ann@example.net>", "<Yes>"),
         {{"Q1", "Li Wei <li@example.net>"}, {"Q2", "Bo Ek"}, {"Q3", "Ann <ann@example.net>"}, {"Q4", "Yes"}}},
        {"with blanks inside the delimiters",
         AddressReply("[ Li Wei <li@example.net> ]", "< Bo <bo@example.org> >", "Ann Lee <ann@example.net>", "< no >"),
         {{"Q1", "Li Wei <li@example.net>"},
          {"Q2", "Bo <bo@example.org>"},
          {"Q3", "Ann Lee <ann@example.net>"},
          {"Q4", "no"}}},
        {"no bracket of the address's own",
         AddressReply("[li@example.net]", "<Bo>", "a>b", "<yes>"),
         {{"Q1", "li@example.net"}, {"Q2", "Bo"}, {"Q3", "a>b"}, {"Q4", "yes"}}},
    };
    for (const auto& c : cases) {
        for (const MailProgram& program : ALL_PROGRAMS)
            EXPECT_EQ(Parse(form->Done(), program.send(c.reply)), c.expected) << c.why << ", " << program.why;
    }
}

// Respondents who find the delimiters too narrow type the answer beside them, on the side away from the labels.
TEST(ReplyParsing, AnAnswerBesideEmptyDelimiters)
{
    // The name and the memo have their label on the left, so the answer goes to the right of the
    // brackets. An option's label stands on the right in the mark-first layout, so the mark goes
    // to the left.
    PartyFilling beside;
    beside.name = "[  ] Ann Lee";
    beside.marks[1] = "x [  ]";
    beside.bareMarks[1] = "x ";
    beside.anything = "[  ] More music, please";
    // With the label first, the free side is the right one: "The music [  ] x".
    PartyFilling labelFirst = beside;
    labelFirst.marks[1] = "[  ] x";
    PartyFilling untouched;
    // Puts the form's own words and quote marks where an answer could stand; they must not be
    // taken for one. The copy keeps "x " in bareMarks[1], so the undelimited layout still gives
    // Q2_2 while the delimited ones give no field.
    PartyFilling formWords = beside;
    formWords.name = "[  ] Your name:";
    formWords.marks[1] = "music [  ]";
    formWords.anything = "[  ] | >>";
    PartyFilling formWordsLabelFirst = formWords;
    formWordsLabelFirst.marks[1] = "[  ] music";
    const Answers answered = {{"Q1", "Ann Lee"}, {"Q2_2", "x"}, {"Q3", "More music, please"}};
    for (const ChoiceLayout layout : LAYOUTS) {
        const auto form = PartyForm(layout);
        const struct
        {
            const char* why;
            // Refers to one of the fillings above, which outlive this table.
            const PartyFilling& filling;
            Answers expected;
        } cases[] = {
            {"typed beside", layout == ChoiceLayout::LABEL_FIRST ? labelFirst : beside, answered},
            {"left empty", untouched, {}},
            {"only the form's words and quote marks beside",
             layout == ChoiceLayout::LABEL_FIRST ? formWordsLabelFirst : formWords,
             layout == ChoiceLayout::UNDELIMITED ? Answers{{"Q2_2", "x"}} : Answers{}},
        };
        for (const auto& c : cases) {
            for (const MailProgram& program : ALL_PROGRAMS)
                EXPECT_EQ(Parse(form->Done(), program.send(PartyReply(layout, c.filling))), c.expected)
                    << LayoutName(layout) << ", " << c.why << ", " << program.why;
        }
    }

    // A choice of stars whose labels are the stars.
    CFormBuilder builder;
    const CFormInfo& stars = builder.Text(PARTY_LEAD)
                                 .Text("How many stars would you give the party?\n")
                                 .Question(QTYPE_SINGLE_CHOICE, DELIM_PAREN)
                                 .Response()
                                 .Text(" *\n")
                                 .Response()
                                 .Text(" **\n")
                                 .Response()
                                 .Text(" ***\n")
                                 .Text(PARTY_END)
                                 .Done();
    const std::string reply =
        PARTY_LEAD + "How many stars would you give the party?\n(  ) *\n(  ) **\n3 (  ) ***\n" + PARTY_END;
    // The stars behind the last brackets are the label's: they are neither an answer typed beside
    // the field nor the marks of bold text, so "3" comes back alone.
    for (const MailProgram& program : ALL_PROGRAMS)
        EXPECT_EQ(Parse(stars, program.send(reply)), (Answers{{"Q1", "3"}})) << program.why;
}

namespace {

// The answers with their line ends as LF alone, as some mail programs leave them and others do not.
Answers WithLf(Answers answers)
{
    // The map is a copy, so the caller's answers stay as they are; the reference here changes the
    // copied texts in place.
    for (auto& [name, text] : answers) {
        // After an erase, the position is that of the LF, and the search goes on from there. A CR
        // with no LF behind it is kept.
        for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
            text.erase(at, 1);
    }
    return answers;
}

} // namespace

// A mail program that turns an HTML reply into text shows bold answers between stars and writes each link's
// target after its text. The stored text loses both; the span still covers what the reply holds.
TEST(ReplyParsing, BoldAnswersAndMailLinks)
{
    // Puts each text between brackets; through ChoosingTheMusic the mark also reaches the
    // undelimited layout.
    const auto filled = [](std::string_view name, std::string_view mark, std::string_view anything) {
        PartyFilling f = ChoosingTheMusic(mark);
        f.name = "[" + std::string(name) + "]";
        f.anything = "[" + std::string(anything) + "]";
        return f;
    };
    // One pair of stars comes off where something lies between them: "***" becomes "*", while "*"
    // and "**" stay. In an answer of several lines, each line with text has to be bold, so a bold
    // first line above a plain "please" keeps its stars. A link goes, with the blank before it,
    // when it repeats the address in front of it, whatever the case of the letters; a link to
    // another address, or with no address before it, stays.
    const struct
    {
        const char* why;
        PartyFilling filling;
        Answers expected;
    } cases[] = {
        {"bold",
         filled("*Ann Lee*", "*x*", "*More music,*\n*please*  "),
         {{"Q1", "Ann Lee"}, {"Q2_2", "x"}, {"Q3", "More music,\nplease"}}},
        {"bold with blanks",
         filled(" *Ann* ", "***", "*More music,*\t\n\n*please*"),
         {{"Q1", "Ann"}, {"Q2_2", "*"}, {"Q3", "More music,\t\n\nplease"}}},
        {"stars that are no bold",
         filled("*", "**", "*More music,*\nplease"),
         {{"Q1", "*"}, {"Q2_2", "**"}, {"Q3", "*More music,*\nplease"}}},
        {"an address with its link",
         filled("ann@example.net <mailto:ann@example.net>", "x",
                "Ann@Example.NET <mailto:ann@example.net> or\n"
                "Mail <bo@example.org <mailto:bo@example.org> > now"),
         {{"Q1", "ann@example.net"}, {"Q2_2", "x"}, {"Q3", "Ann@Example.NET or\nMail <bo@example.org > now"}}},
        {"a bold address with its link",
         filled("*ann@example.net <mailto:ann@example.net>*", "x", "Thanks"),
         {{"Q1", "ann@example.net"}, {"Q2_2", "x"}, {"Q3", "Thanks"}}},
        {"a link to another address",
         filled("ann@example.net <mailto:bo@example.org>", "x", "<mailto:bo@example.org> b"),
         {{"Q1", "ann@example.net <mailto:bo@example.org>"}, {"Q2_2", "x"}, {"Q3", "<mailto:bo@example.org> b"}}},
    };
    for (const ChoiceLayout layout : LAYOUTS) {
        const auto form = PartyForm(layout);
        // Some programs pass the reply through DecodeMime and others do not, so an answer of
        // several lines can come back with either kind of line end. WithLf evens that out before
        // the comparison.
        for (const auto& c : cases) {
            for (const MailProgram& program : ALL_PROGRAMS)
                EXPECT_EQ(WithLf(Parse(form->Done(), program.send(PartyReply(layout, c.filling)))), c.expected)
                    << LayoutName(layout) << ", " << c.why << ", " << program.why;
        }
    }

    const std::string reply = HtmlToTextReply(
        PartyReply(ChoiceLayout::MARK_FIRST, filled("*ann@example.net <mailto:ann@example.net>*", "x", "Thanks")));
    CQNParseInfo result;
    // The builder is a temporary that is gone once this call is over, so the checks below read the
    // result and not the form.
    ASSERT_TRUE(ParseReplyText(PartyForm(ChoiceLayout::MARK_FIRST)->Done(), reply, result));
    const CQNParsedFieldInfo* name = result.m_fields.Find("Q1");
    ASSERT_NE(name, nullptr);
    // The span begins at the opening star, which the stored text has lost.
    EXPECT_EQ(name->m_start, static_cast<std::int32_t>(reply.find("*ann@")));
    // Star, address, blank, "<mailto:", address, ">" and star: 1 + 15 + 1 + 8 + 15 + 1 + 1. The
    // stored text is just the 15 bytes of the address.
    EXPECT_EQ(name->m_length, 42);
}
