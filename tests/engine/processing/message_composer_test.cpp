/*
 * Checks how the document composes a mail: a note filled from a template, a first reply key, the
 * form with the answers set in, a last reply key and, where the settings ask for it, an attached
 * web form. The fixture builds and locks a form, gives it settings and stores one row of answers;
 * the tests change some of this and call ComposeMessage with either a message or a text view to
 * fill. Composing also writes back to the row and the settings. The body is built first, the
 * message's fields come next and the web form last, so a failure leaves the earlier parts in
 * place.
 */
#include "engine/processing/message_composer.h"

#include "engine/processing/reply_key.h"
#include "foundation/file_utils.h"
#include "foundation/rich_text.h"
#include "mail/mail_message.h"
#include "tests/engine/document/document_fixture.h"

#include <gtest/gtest.h>

namespace {

// A view that keeps its text as the program's texts count it.
class CTextView : public RichText
{
public:
    long GetTextLength() const override { return static_cast<long>(m_text.size()); }
    void AppendText(std::uint32_t colour, const std::string& text) override
    {
        m_text += text;
        // Empty pieces get no entry, so the indexes of m_colours count only pieces that have text.
        // An empty answer between two stretches of form text leaves no gap in them.
        if (!text.empty())
            m_colours.push_back({colour, text});
    }
    std::string GetTextRange(long start, long end) const override
    {
        // The end is exclusive. Without the check, an end before the start would give a negative
        // length, which substr takes as a huge count and runs to the end of the text.
        return start < end ? m_text.substr(start, end - start) : std::string();
    }
    // Recolouring is ignored, so m_colours keeps the colour that each piece was appended with.
    void SetRangeColor(long, long, std::uint32_t) override {}
    void Clear() override
    {
        m_text.clear();
        m_colours.clear();
    }
    void SetCaret(long position) override { m_caret = position; }

    std::string m_text;
    std::vector<std::pair<std::uint32_t, std::string>> m_colours;
    // No real caret position is -1, so finding 0 here later proves that SetCaret was called.
    long m_caret = -1;
};

// Googletest makes a new fixture object for each test, so a test may change the settings or the
// form without affecting another. The message boxes that the program raises are collected in
// f.boxes, where the tests read their text.
class ComposerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CFormInfo& form = doc().m_formInfo;
        BuildSevenTypeForm(form);
        // Each answer stands between its delimiters, one character into "<  >".
        for (CQNTarget* target : form.m_targets) {
            // The step of one splits the four characters of "<  >" into "<" before the answer and
            // "  >" after it, so the answer X comes out as "<X  >".
            if (target->GetType() == TARGET_RESPONSE)
                ++target->m_textPos;
        }
        // The form name expected in keys and subjects, STAFF, is this file name in capitals
        // without its extension. It is not the title "Staff survey", which has its own
        // placeholder.
        f.SaveAs("Staff.qnf");
        f.document->OnLock();
        // A fatal failure during SetUp keeps googletest from running the test body, so no test
        // goes on with an unlocked document.
        ASSERT_TRUE(doc().m_bLocked);

        CPrefs& prefs = doc().m_prefs;
        prefs.m_formTitle = "Staff survey";
        // The groups set here are taken off their defaults so that the values given below are the
        // ones composing uses.
        prefs.m_mail.m_bUseDefault = false;
        prefs.m_mail.m_mail.m_address = "forms@example.org";
        prefs.m_www.m_bUseDefault = false;
        prefs.m_www.m_cgiUrl = "http://relay.example.org/cgi-bin/quorin-relay";
        prefs.m_www.m_cgiRedirect = "http://example.org/thanks.html";
        prefs.m_reminder.m_bUseDefault = false;
        prefs.m_reminder.m_maxReminders = 2;
        prefs.m_verification.m_bUseDefault = false;
        prefs.m_verification.m_template = CMessageTemplate(
            "[FORMNAME]: please check", "Dear [e_Name], this is your [VERIFICATION_CNT] copy of [FORMTITLE].");
        // Both flags start as false so that a test can see composing turn them on.
        prefs.m_verification.m_template.m_bFormIncluded = false;
        prefs.m_verification.m_template.m_bKeyIncluded = false;

        CQNDataSet records;
        // This is the first row of a new table, and the keys and the message id are checked
        // against its id, 1. The values count as stored only after Update.
        ASSERT_TRUE(doc().OpenQuery(&records, QUERY_APPEND));
        records.AddNew();
        records.m_e_Addr = "ann@example.org";
        records.m_e_Name = "Ann";
        records.m_e_Action = ACTION_VERIFICATION;
        records.m_e_CntVerify = 1;
        // Null differs from 0 here: a test checks that composing replaces the null with a count.
        records.SetFieldNull(&records.m_e_CntRecv);
        records.SetFieldValue("Q1_1", CVariant(true));
        records.SetFieldValue("Q1_2", CVariant(false));
        // A single choice is stored as the number of the chosen response, counted from 1, so 2
        // marks "30 to 60" and leaves the other two blank.
        records.SetFieldValue("Q2", CVariant(std::int32_t{2}));
        records.SetFieldValue("Q3", CVariant("Leeds & <York>"));
        records.SetFieldValue("Q4", CVariant("Fine \"really\""));
        records.SetFieldValue("Q5", CVariant(false));
        records.SetFieldValue("Q6", CVariant(12.0));
        // A currency value is held as a scaled whole number, so 42 has to be multiplied by SCALE
        // to be printed as "42".
        records.SetFieldValue("Q7", CVariant(CCurrency{42 * CCurrency::SCALE}));
        records.Update();
    }

    CQNDoc& doc() { return f.document->m_qnDoc; }

    // The record set standing on the one row, in edit mode as the send step leaves it.
    void OpenRow(CQNDataSet& records)
    {
        ASSERT_TRUE(doc().OpenQuery(&records, QUERY_ALL));
        ASSERT_FALSE(records.IsEOF());
        // Composing changes m_e_CntRecv in this row, so edit mode is on before a test hands the
        // record set over.
        records.Edit();
    }

    CDocumentFixture f;
};

// The form as mailed with the row's answers in place.
const char* const FILLED_FORM = "<  >Colours you like\n"
                                "<X  >Red\n"
                                "<   >Blue\n"
                                "<  >Your age\n"
                                "<   >Under 30\n"
                                "<X  >30 to 60\n"
                                "<   >Over 60\n"
                                "<  >Your town\n"
                                "<Leeds & <York>  >Town\n"
                                "<  >Comments\n"
                                "<Fine \"really\"  >Comment\n"
                                "<  >Again next year?\n"
                                "<N  >Yes\n"
                                "<  >Hours a week\n"
                                "<12  >Hours\n"
                                "<  >Budget\n"
                                "<42  >Amount\n";

} // namespace

TEST_F(ComposerTest, ComposesAVerificationWithItsAnswersKeysAndWebForm)
{
    CQNDataSet records;
    OpenRow(records);
    CMailMessage message;
    // An action of -1 takes the row's own action, ACTION_VERIFICATION, and with it the
    // verification template.
    ASSERT_TRUE(doc().ComposeMessage(&records, nullptr, &message, -1, true, nullptr));

    // The last number is the sum of the character codes before its dot. For 1.STAFF.1.2003.1.0.0
    // the six dots give 6 x 46 = 276 and the other characters 49 + 372 + 49 + 197 + 49 + 96 = 812,
    // together 1088.
    const std::string key = "{####1.STAFF.1.2003.1.0.0.1088####}";
    // The copy number is the row's count plus one, so a stored 1 reads "2nd". In the form a chosen
    // response shows X, one not chosen a single space, and a Yes/No answer of false shows N.
    EXPECT_EQ(message.m_body, std::string("Dear Ann, this is your 2nd copy of Staff survey.\n"
                                          "\nPlease don't remove this...") +
                                  key + "\n\n" + FILLED_FORM + "\n\nPlease don't remove this..." + key + "\n");
    EXPECT_EQ(message.m_subject, "STAFF: please check");
    EXPECT_EQ(message.m_sender, "forms@example.org");
    EXPECT_EQ(message.m_recipient, "ann@example.org");
    EXPECT_EQ(message.m_displayName, "Ann");
    EXPECT_EQ(message.m_messageId, "STAFF:1");
    EXPECT_EQ(message.m_received, 0);
    // The row being sent now counts its replies from 0.
    EXPECT_FALSE(records.IsFieldNull(&records.m_e_CntRecv));
    // The template used says that the form and the key are included, in the settings themselves.
    EXPECT_TRUE(doc().m_prefs.m_verification.m_template.m_bFormIncluded);
    EXPECT_TRUE(doc().m_prefs.m_verification.m_template.m_bKeyIncluded);

    ASSERT_EQ(message.m_attachments.GetSize(), 1);
    const CMailAttachment& attachment = *message.GetAttachment(0);
    EXPECT_EQ(attachment.m_fileName, "WebForm.htm");
    EXPECT_EQ(attachment.m_position, -1);
    std::string page;
    // The attachment names a file on disk, so the page can be read back and searched.
    ASSERT_TRUE(ReadTextFile(attachment.m_path, page));
    EXPECT_NE(page.find("<font face=\"Courier\">STAFF: please check</font>"), std::string::npos);
    EXPECT_NE(page.find("<INPUT TYPE=\"HIDDEN\" NAME=\"QNCMD_E_ID\" VALUE=\"1\">"), std::string::npos);
    // In the page the answer's &, < and > must be written as entities, or they would be read as
    // markup. The mail body is plain text and carries them unchanged.
    EXPECT_NE(page.find("name=\"Q3\" value=\"Leeds &amp; &lt;York&gt;\">"), std::string::npos);
}

TEST_F(ComposerTest, ItsKeysAreFoundInTheReplyAsSentAndAsQuoted)
{
    CQNDataSet records;
    OpenRow(records);
    CMailMessage message;
    ASSERT_TRUE(doc().ComposeMessage(&records, nullptr, &message, ACTION_INITIAL, false, nullptr));

    std::string received = message.m_body;
    NormalizeMailText(received);
    std::string quoted;
    // Puts "> " before each line, as a mail program does when quoting. The step to end + 2 needs a
    // line break after the last line too; the body ends with one, which NormalizeMailText has made
    // "\r\n".
    for (std::size_t start = 0; start < received.size();) {
        const std::size_t end = received.find("\r\n", start);
        quoted += "> " + received.substr(start, end - start + 2);
        start = end + 2;
    }
    const struct
    {
        std::string text;
        // Unquoted, the empty line after the first copy is passed over and the body starts at the
        // form. Quoted, that line holds "> ", is no longer empty and so stays in the body.
        const char* bodyStart;
    } cases[] = {{message.m_body, "<  >Colours"}, {received, "<  >Colours"}, {quoted, "> \r\n> <  >Colours"}};
    for (const auto& [text, bodyStart] : cases) {
        CQNFormKey key;
        EXPECT_TRUE(key.Locate(text));
        EXPECT_EQ(key.m_status, KEYS_GOOD);
        EXPECT_EQ(key.m_formName, "STAFF");
        EXPECT_EQ(key.m_recordId, 1);
        // The key carries the row's own action, whatever was composed.
        EXPECT_EQ(key.m_action, ACTION_VERIFICATION);
        EXPECT_EQ(key.m_webFlag, 0);
        // The body between the copies begins on the line after the first copy.
        EXPECT_EQ(text.substr(key.m_bodyStart, std::string_view(bodyStart).size()), bodyStart);
    }
    // Each copy stands directly after the three dots.
    const std::string lead = "Please don't remove this...{####1.STAFF.1.2003.1.0.0.1088####}";
    const std::size_t first = message.m_body.find(lead);
    ASSERT_NE(first, std::string::npos);
    // Searching from first + 1 can only find a later copy, so this proves that the closing key has
    // the same lead and the same text as the opening one.
    EXPECT_NE(message.m_body.find(lead, first + 1), std::string::npos);
}

TEST_F(ComposerTest, FillsPlaceholders)
{
    CQNDataSet records;
    OpenRow(records);
    // Names match in either letter case. A name runs from a [ to the next ], so "[[e_Name]]" asks
    // for the field "[e_Name" and leaves one ] behind, while a [ that is never closed is dropped
    // and its text kept.
    const struct
    {
        const char* text;
        long reminders;
        bool withRecord;
        const char* expected;
    } cases[] = {
        {"[FORMNAME] [formtitle] [Email]", 0, true, "STAFF Staff survey forms@example.org"},
        {"[REMINDER] of [reminder_max]", 0, true, "1st of 2"},
        {"[REMINDER] of [REMINDER_MAX]", 1, true, "Last of 2"},
        {"[REMINDER] [VERIFICATION_CNT]", 5, false, "1st 1st"},
        {"[VERIFICATION_CNT]", 0, true, "2nd"},
        {"Dear [e_Name] at [e_Addr]", 0, true, "Dear Ann at ann@example.org"},
        {"Dear [e_Name]", 0, false, "Dear <<<DB FIELD:e_Name>>>"},
        {"[Colour]", 0, true, "<<<ERROR:Can't find field 'Colour'>>>"},
        {"a[]b", 0, true, "a<<<ERROR:Can't find field ''>>>b"},
        {"open [e_Name and more", 0, true, "open e_Name and more"},
        {"[[e_Name]]", 0, true, "<<<ERROR:Can't find field '[e_Name'>>>]"},
        {"no placeholders", 0, true, "no placeholders"},
    };
    for (const auto& c : cases) {
        // The count is set in the open row only, with no Update, and is read from there. With a
        // maximum of 2, a count of 0 reads "1st" and a count of 1 reads "Last". Where no record is
        // passed the 5 is not seen, and both ordinals read "1st".
        records.m_e_CntRem = c.reminders;
        EXPECT_EQ(doc().ReplacePlaceholders(c.text, c.withRecord ? &records : nullptr), c.expected) << c.text;
    }
}

TEST(FormatOrdinal, TakesTheSuffixOfItsNumber)
{
    // Numbers ending in 11, 12 or 13 take "th" although their last digit alone would give "st",
    // "nd" or "rd", so 111 is "111th" but 101 is "101st". The sign plays no part in the suffix: -1
    // gives "-1st".
    const struct
    {
        long n;
        const char* text;
    } cases[] = {{1, "1st"},     {2, "2nd"},     {3, "3rd"},     {4, "4th"},   {10, "10th"},
                 {11, "11th"},   {12, "12th"},   {13, "13th"},   {21, "21st"}, {22, "22nd"},
                 {101, "101st"}, {111, "111th"}, {112, "112th"}, {0, "0th"},   {-1, "-1st"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatOrdinal(c.n), c.text) << c.n;
}

TEST_F(ComposerTest, DrawsColouredPiecesWithSpansThatTheMouseCanFind)
{
    doc().m_prefs.m_outgoing.m_bUseDefault = false;
    doc().m_prefs.m_outgoing.m_template = CMessageTemplate("Survey", "Hello");
    CTextView view;
    // The old text and the span added below show that composing empties both outputs first.
    // Otherwise the note would not stand at 0 and the span count would be one higher.
    view.AppendText(0, "old text");
    CKSArray<CMessageSpan> spans;
    spans.Add(std::make_unique<CMessageSpan>());
    ASSERT_TRUE(doc().ComposeMessage(nullptr, &view, nullptr, ACTION_INITIAL, false, &spans));

    // Without a row both the record id and the action are 0 in the key, although ACTION_INITIAL
    // was asked for. The sum drops with them: 1 less for the id and 149 less for 2003, from 1088
    // to 938.
    const std::string key = "\nPlease don't remove this...{####1.STAFF.0.0.1.0.0.938####}\n\n";
    // The 6 is "Hello" and the line break that composing puts after the note.
    ASSERT_EQ(view.m_text.substr(0, 6 + key.size()), "Hello\n" + key);
    EXPECT_EQ(view.m_caret, 0);
    EXPECT_EQ(view.m_colours[0], std::make_pair(std::uint32_t{0x00FF0000}, std::string("Hello\n")));
    EXPECT_EQ(view.m_colours[1], std::make_pair(std::uint32_t{0x0000FF00}, key));
    EXPECT_EQ(view.m_colours[2], std::make_pair(std::uint32_t{0}, std::string("<  >Colours you like\n<")));

    // Note, key, then a text and a value span for each of the 10 responses, the rest and the last key.
    ASSERT_EQ(spans.GetSize(), 2 + 2 * 10 + 2);
    auto span = [&spans](int i) { return *spans.GetAt(i); };
    const int formStart = 6 + static_cast<int>(key.size());
    EXPECT_EQ(span(0).m_label, "Note");
    EXPECT_EQ(span(0).m_start, 0);
    EXPECT_EQ(span(0).m_end, 6);
    EXPECT_EQ(span(1).m_label, "First Reply Key");
    EXPECT_EQ(span(1).m_end, formStart);
    EXPECT_EQ(span(2).m_label, "");
    // The 22 characters are "<  >" with 4, "Colours you like" with 16, a line break and the next
    // "<". The first answer would stand at formStart + 22, and its empty span is widened from
    // there to 21 and 23.
    EXPECT_EQ(span(2).m_end, formStart + 22);
    // An empty value's span reaches one character to each side.
    EXPECT_EQ(span(3).m_label, "Name Q1_1, Type Multiple Choice, Response #1");
    EXPECT_EQ(span(3).m_label2, span(3).m_label);
    EXPECT_EQ(span(3).m_start, formStart + 21);
    EXPECT_EQ(span(3).m_end, formStart + 23);
    // Counting responses from 0, response n has its text span at 2 + 2n and its value span at 3 +
    // 2n. The ten values are thus the odd indexes 3 to 21, and span 9 is response 3, the second
    // one of Q2.
    for (int i = 3; i < 22; i += 2)
        EXPECT_EQ(span(i).m_end - span(i).m_start, 2) << span(i).m_label;
    EXPECT_EQ(span(9).m_label, "Name Q2, Type Single Choice, Response #2");
    EXPECT_EQ(span(21).m_label, "Name Q7, Type Currency, Response #1");
    EXPECT_EQ(span(22).m_label, "Text");
    EXPECT_EQ(span(22).m_end - span(22).m_start, static_cast<int>(std::string("  >Amount\n").size()));
    EXPECT_EQ(span(23).m_label, "Last Reply Key");
    EXPECT_EQ(span(23).m_end, view.GetTextLength());
}

TEST_F(ComposerTest, WithoutARecordValuesArePlaceholdersOrEmpty)
{
    doc().m_prefs.m_outgoing.m_bUseDefault = false;
    doc().m_prefs.m_outgoing.m_template = CMessageTemplate("Survey", "");
    CMailMessage message;
    // With no row the fifth argument decides what stands in an answer's place: true writes a
    // placeholder with the field, the question type and the response number, false leaves the
    // place empty.
    ASSERT_TRUE(doc().ComposeMessage(nullptr, nullptr, &message, ACTION_INITIAL, true, nullptr));
    // An empty note: the body begins with the first key.
    EXPECT_EQ(message.m_body.substr(0, 28), "\nPlease don't remove this...");
    EXPECT_NE(message.m_body.find("<<FIELD:Q1_1:Multiple Choice:1>  >Red\n"), std::string::npos);
    EXPECT_EQ(message.m_recipient, "");
    EXPECT_EQ(message.m_messageId, "");
    EXPECT_EQ(message.m_sender, "forms@example.org");

    ASSERT_TRUE(doc().ComposeMessage(nullptr, nullptr, &message, ACTION_INITIAL, false, nullptr));
    // Nothing at all stands before "  >" here, not even the single space that a row gives a
    // response not chosen.
    EXPECT_NE(message.m_body.find("\n<  >Red\n<  >Blue\n"), std::string::npos);
}

TEST_F(ComposerTest, RefusesOtherActionsAndAWebFormWithoutReplyAddress)
{
    CMailMessage message;
    // These actions are refused before any text is composed, so the body stays empty and a message
    // box is the only result besides the false return.
    for (int action : {2004, 4001, 0}) {
        EXPECT_FALSE(doc().ComposeMessage(nullptr, nullptr, &message, action, false, nullptr)) << action;
        ASSERT_FALSE(f.boxes.m_boxes.empty());
        EXPECT_EQ(f.boxes.m_boxes.back().text, "Can't create mesage");
        EXPECT_EQ(message.m_body, "");
    }

    f.boxes.m_boxes.clear();
    doc().m_prefs.m_mail.m_mail.m_address.clear();
    EXPECT_FALSE(doc().ComposeMessage(nullptr, nullptr, &message, ACTION_INITIAL, false, nullptr));
    EXPECT_EQ(message.m_attachments.GetSize(), 0);
    // The first and the last place of the lead differ, so both keys are in the body: the text was
    // complete when the web form step failed for want of an address.
    EXPECT_NE(message.m_body.rfind("Please don't remove this..."), message.m_body.find("Please don't remove this..."));
    EXPECT_FALSE(f.boxes.m_boxes.empty());

    // Without the web form the same message is complete.
    doc().m_prefs.m_www.m_bAttachWebForm = false;
    EXPECT_TRUE(doc().ComposeMessage(nullptr, nullptr, &message, ACTION_INITIAL, false, nullptr));
}

TEST_F(ComposerTest, AFormWithoutResponsesIsItsTextBetweenTheKeys)
{
    CFormInfo& form = doc().m_formInfo;
    form.m_targets.SetSize(0);
    form.m_messageText = "Just text\n";
    doc().m_prefs.m_outgoing.m_bUseDefault = false;
    doc().m_prefs.m_outgoing.m_template = CMessageTemplate("Survey", "");
    CTextView view;
    CKSArray<CMessageSpan> spans;
    ASSERT_TRUE(doc().ComposeMessage(nullptr, &view, nullptr, ACTION_INITIAL, true, &spans));
    const std::string key = "{####1.STAFF.0.0.1.0.0.938####}";
    EXPECT_EQ(view.m_text,
              "\nPlease don't remove this..." + key + "\n\nJust text\n\n\nPlease don't remove this..." + key + "\n");
    // An empty note gets no span, and with no responses the form is one undivided text. That
    // leaves the first key, the text and the last key.
    ASSERT_EQ(spans.GetSize(), 3);
    EXPECT_EQ(spans.GetAt(1)->m_label, "Text");
}

// Each question stands in the target list before its responses. Q1 with two responses fills 0 to 2
// and Q2 with three fills 3 to 6, so index 7 is the question Q3, whose stored answer is text.
TEST_F(ComposerTest, StopsAtAnAnswerThatCannotBeShown)
{
    // The town's text read as a Yes/No answer, as after a change of the question's type.
    static_cast<CQNQuestion*>(doc().m_formInfo.m_targets.GetAt(7))->m_type = QTYPE_YESNO;
    CQNDataSet records;
    OpenRow(records);
    CMailMessage message;
    EXPECT_FALSE(doc().ComposeMessage(&records, nullptr, &message, -1, true, nullptr));
    ASSERT_EQ(f.boxes.m_boxes.size(), 1u);
    EXPECT_EQ(f.boxes.m_boxes[0].text, "Bad database field type for column 'Q3'.");
    EXPECT_EQ(f.boxes.m_boxes[0].helpContext, 10000u);
    // The body holds the pieces before that answer; the message's fields are not set.
    EXPECT_EQ(message.m_body.substr(message.m_body.size() - 15), "<  >Your town\n<");
    EXPECT_EQ(message.m_subject, "");
    EXPECT_EQ(message.m_recipient, "");
}

TEST_F(ComposerTest, ComposesAReminderFromItsOwnTemplate)
{
    doc().m_prefs.m_reminder.m_template =
        CMessageTemplate("[REMINDER] reminder: [FORMNAME]", "This is reminder [REMINDER] of [REMINDER_MAX].");
    CQNDataSet records;
    OpenRow(records);
    CMailMessage message;
    // The action passed in picks the template, over the row's own ACTION_VERIFICATION. The fixture
    // sets no reminder count in the row, which reads as the first of 2.
    ASSERT_TRUE(doc().ComposeMessage(&records, nullptr, &message, ACTION_REMINDER, true, nullptr));
    EXPECT_EQ(message.m_subject, "1st reminder: STAFF");
    EXPECT_EQ(message.m_body.substr(0, 62), "This is reminder 1st of 2.\n\nPlease don't remove this...{####1.");
    EXPECT_TRUE(doc().m_prefs.m_reminder.m_template.m_bKeyIncluded);
}

TEST_F(ComposerTest, AWebFormTemplateThatFailsLeavesTheMessageWithoutIt)
{
    // A page with the form's name in the home folder is used for the web form. Its Q3 input has no
    // VALUE attribute for the answer to go into, which makes the filling fail.
    WriteTextFile(f.home / "staff.htm", "<input type=\"text\" name=\"Q3\">", false);
    CQNDataSet records;
    OpenRow(records);
    CMailMessage message;
    EXPECT_FALSE(doc().ComposeMessage(&records, nullptr, &message, -1, true, nullptr));
    ASSERT_EQ(f.boxes.m_boxes.size(), 1u);
    EXPECT_EQ(f.boxes.m_boxes[0].text.substr(0, 16), "Can't find VALUE");
    EXPECT_EQ(message.m_attachments.GetSize(), 0);
    // Subject and recipient are already set, because attaching the web form comes after them.
    EXPECT_EQ(message.m_subject, "STAFF: please check");
    EXPECT_EQ(message.m_recipient, "ann@example.org");
    EXPECT_EQ(message.m_body.substr(message.m_body.size() - 65),
              "\n\nPlease don't remove this...{####1.STAFF.1.2003.1.0.0.1088####}\n");
}
