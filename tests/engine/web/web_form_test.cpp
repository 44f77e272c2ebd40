#include "engine/web/html_template.h"

#include "foundation/file_utils.h"
#include "tests/engine/document/document_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

namespace {

class WebFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CFormInfo& form = doc().m_formInfo;
        AddQuestion(form, QTYPE_MULTIPLE_CHOICE, "Colours", {"Red"});
        AddQuestion(form, QTYPE_SINGLE_CHOICE, "Age", {"Young", "Old"});
        AddQuestion(form, QTYPE_TEXT, "Town", {"Town"});
        AddQuestion(form, QTYPE_MEMO, "Notes", {"Notes"});
        AddQuestion(form, QTYPE_YESNO, "Again", {"Yes"});
        AddQuestion(form, QTYPE_FLOAT, "Hours", {"Hours"});
        f.SaveAs("Staff.qnf");
        f.document->OnLock();
        ASSERT_TRUE(doc().m_bLocked);

        CPrefs& prefs = doc().m_prefs;
        prefs.m_mail.m_bUseDefault = false;
        prefs.m_mail.m_mail.m_address = "forms@example.org";
        prefs.m_www.m_bUseDefault = false;
        prefs.m_www.m_cgiUrl = "http://relay.example.org/cgi-bin/quorin-relay";
        prefs.m_www.m_cgiRedirect = "http://example.org/thanks?a=1&b=\"2\"";
    }

    CQNDoc& doc() { return f.document->m_qnDoc; }

    // A row with an answer in every column, the record set standing on it.
    void AddAnsweredRow(CQNDataSet& records)
    {
        ASSERT_TRUE(doc().OpenQuery(&records, QUERY_APPEND));
        records.AddNew();
        records.m_e_Addr = "ann@example.org";
        records.SetFieldValue("Q1", CVariant(true));
        records.SetFieldValue("Q2", CVariant(std::int32_t{2}));
        records.SetFieldValue("Q3", CVariant("Leeds & <York>"));
        records.SetFieldValue("Q4", CVariant("a</textarea><b>\"hi\""));
        records.SetFieldValue("Q5", CVariant(false));
        records.SetFieldValue("Q6", CVariant(7.0));
        records.Update();
        ASSERT_TRUE(doc().OpenQuery(&records, QUERY_ALL));
        ASSERT_FALSE(records.IsEOF());
    }

    // The page of the template for an answered row whose Yes/No answer Q5 is Yes.
    std::optional<std::string> PageWithYesInQ5(const std::string& templateText)
    {
        WriteTemplate(templateText);
        CQNDataSet records;
        AddAnsweredRow(records);
        records.Edit();
        records.SetFieldValue("Q5", CVariant(true));
        records.Update();
        return doc().CreateWebForm("", &records);
    }

    std::string WriteTemplate(const std::string& text, const std::string& name = "Staff.HTM")
    {
        const std::string path = f.home / name;
        EXPECT_TRUE(WriteTextFile(path, text, false));
        return path;
    }

    CDocumentFixture f;
};

const std::string PAGE_HEAD =
    "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\"><html><head><meta http-equiv=\"Content-Type\" "
    "content=\"text/html; charset=iso-8859-1\"><meta name=\"GENERATOR\" content=\"Quorin by Kestrane\"><title>Quorin "
    "by Kestrane</title></head><body bgcolor=\"#FFFFFF\">\r\n\r\n"
    "<!-- Answers posted from this page are mailed back to the form's owner by the web relay. -->\r\n\r\n"
    "<table border=\"0\" width=\"100%\"><tr><td bgcolor=\"#808080\"><font color=\"#FFFFFF\" size=\"5\" "
    "face=\"Helvetica, Arial\"><strong>QUORIN Web Response Form</strong></font></td></tr></table>\r\n"
    "<p><font face=\"Courier\">Please complete this form and hit the Submit button located at the bottom of this "
    "form. <b>You must be connected to the web in order to send this form.</b></font></p>\r\n"
    "<table><tr><td><font face=\"Courier\"><strong>Subject: </strong></font></td><td><font "
    "face=\"Courier\">Staff &amp; friends</font></td></tr>\r\n"
    "<tr><td valign=\"top\"><font face=\"Courier\"><strong>Form:</strong></font></td><td><font "
    "face=\"Courier\">\r\n"
    "<form action=\"http://relay.example.org/cgi-bin/quorin-relay\" method=\"post\">\r\n"
    "<INPUT TYPE=\"HIDDEN\" NAME=\"QNCMD_REDIRECT\" VALUE=\"http://example.org/thanks?a=1&amp;b=&quot;2&quot;\">\r\n"
    "<INPUT TYPE=\"HIDDEN\" NAME=\"QNCMD_EMAIL\" VALUE=\"forms@example.org\">\r\n"
    "<INPUT TYPE=\"HIDDEN\" NAME=\"QNCMD_FORMNAME\" VALUE=\"STAFF\">\r\n";
const std::string PAGE_TAIL = "<br><br><input type=\"submit\" value=\"Submit\"></form></td></tr><tr></tr></table>\r\n"
                              "</body></html>";

} // namespace

TEST_F(WebFormTest, TheBuiltInPageIsBlankWithoutARecord)
{
    const std::optional<std::string> page = doc().CreateWebForm("Staff &amp; friends", nullptr);
    ASSERT_TRUE(page);
    EXPECT_EQ(*page, PAGE_HEAD + "<INPUT TYPE=\"HIDDEN\" NAME=\"QNCMD_E_ID\" VALUE=\"0\">\r\n" +
                         "Colours<br><input type=checkbox name=\"Q1\"  value=\"-1\">\r\n"
                         "Red<br>Age<br><input type=radio name=\"Q2\"  value=\"1\">\r\n"
                         "Young<br><input type=radio name=\"Q2\"  value=\"2\">\r\n"
                         "Old<br>Town<br><input type=text size=30 maxlength=30 name=\"Q3\" value=\"\">\r\n"
                         "Town<br>Notes<br><textarea name=\"Q4\" rows=4 cols=60></textarea>\r\n"
                         "Notes<br>Again<br><select name=\"Q5\" size=\"1\"><option value=\"\" selected></option>"
                         "<option value=\"-1\" >Yes</option><option value=\"0\" >No</option></select>\r\n"
                         "Yes<br>Hours<br><INPUT TYPE=TEXT NAME=\"Q6\" MAXLENGTH=15 SIZE=5 value=\"\">\r\n"
                         "\r\nHours<br>\r\n" +
                         PAGE_TAIL);
}

TEST_F(WebFormTest, TheBuiltInPageShowsTheStoredAnswersEscaped)
{
    CQNDataSet records;
    AddAnsweredRow(records);
    const std::optional<std::string> page = doc().CreateWebForm("Staff &amp; friends", &records);
    ASSERT_TRUE(page);
    EXPECT_EQ(*page, PAGE_HEAD + "<INPUT TYPE=\"HIDDEN\" NAME=\"QNCMD_E_ID\" VALUE=\"1\">\r\n" +
                         "Colours<br><input type=checkbox name=\"Q1\" checked value=\"-1\">\r\n"
                         "Red<br>Age<br><input type=radio name=\"Q2\"  value=\"1\">\r\n"
                         "Young<br><input type=radio name=\"Q2\" checked value=\"2\">\r\n"
                         "Old<br>Town<br><input type=text size=30 maxlength=30 name=\"Q3\" "
                         "value=\"Leeds &amp; &lt;York&gt;\">\r\n"
                         "Town<br>Notes<br><textarea name=\"Q4\" rows=4 "
                         "cols=60>a&lt;/textarea&gt;&lt;b&gt;&quot;hi&quot;</textarea>\r\n"
                         "Notes<br>Again<br><select name=\"Q5\" size=\"1\"><option value=\"\" ></option>"
                         "<option value=\"-1\" >Yes</option><option value=\"0\" selected>No</option></select>\r\n"
                         "Yes<br>Hours<br><INPUT TYPE=TEXT NAME=\"Q6\" MAXLENGTH=15 SIZE=5 value=\"7\">\r\n"
                         "\r\nHours<br>\r\n" +
                         PAGE_TAIL);
}

TEST_F(WebFormTest, TabsAfterAnInputCountItsWidth)
{
    CFormInfo& form = doc().m_formInfo;
    form.m_targets.SetSize(0);
    form.m_templateText.clear();
    AddQuestion(form, QTYPE_SINGLE_CHOICE, "Pick", {"\tone"});
    const std::optional<std::string> page = doc().CreateWebForm("", nullptr);
    ASSERT_TRUE(page);
    // The radio button takes two columns, so the tab reaches the stop at six with four blanks.
    EXPECT_NE(page->find("<input type=radio name=\"Q1\"  value=\"1\">\r\n\r\n&nbsp;&nbsp;&nbsp;&nbsp;one<br>"),
              std::string::npos);
}

namespace {

const std::string TEMPLATE = "<html><body><form action=\"x\" method=\"post\">\n"
                             "<input type=\"hidden\" name=\"QNCMD_REDIRECT\" value=\"\">\n"
                             "<input type=\"hidden\" name=\"qncmd_email\" value=\"\">\n"
                             "<INPUT TYPE=\"HIDDEN\" NAME=\"QNCMD_FORMNAME\" VALUE=\"\">\n"
                             "<input type=\"hidden\" name=\"QNCMD_E_ID\" value=\"\">\n"
                             "<input type=\"checkbox\" name=\"Q1\" value=\"-1\"> Red\n"
                             "<input type=\"radio\" name=\"Q2\" value=\"1\"> Young "
                             "<input type=\"radio\" name=\"Q2\" value=\"2\"> Old\n"
                             "<input type=text name=\"Q3\" value>\n"
                             "<textarea name=\"Q4\" rows=3>Your notes</textarea>\n"
                             "<select name=\"Q5\"><option value=\"-1\">Yes<option value=\"0\">No</select>\n"
                             "<input type=\"text\" name=\"Q6\" value=0>\n"
                             "<input type=\"password\" name=\"secret\" value=\"keep\">\n"
                             "</form></body></html>\n";

} // namespace

TEST_F(WebFormTest, TheOperatorsTemplateIsFilledWhateverTheCaseOfItsName)
{
    WriteTemplate(TEMPLATE);
    const std::optional<std::string> blank = doc().CreateWebForm("ignored", nullptr);
    ASSERT_TRUE(blank);
    EXPECT_EQ(*blank, "<html><body><form action=\"x\" method=\"post\">\n"
                      "<input type=\"hidden\" name=\"QNCMD_REDIRECT\" "
                      "value=\"http://example.org/thanks?a=1&amp;b=&quot;2&quot;\">\n"
                      "<input type=\"hidden\" name=\"qncmd_email\" value=\"forms@example.org\">\n"
                      "<INPUT TYPE=\"HIDDEN\" NAME=\"QNCMD_FORMNAME\" VALUE=\"STAFF\">\n"
                      "<input type=\"hidden\" name=\"QNCMD_E_ID\" value=\"0\">\n"
                      "<input type=\"checkbox\" name=\"Q1\" value=\"-1\"> Red\n"
                      "<input type=\"radio\" name=\"Q2\" value=\"1\"> Young "
                      "<input type=\"radio\" name=\"Q2\" value=\"2\"> Old\n"
                      "<input type=text name=\"Q3\" value=\"\">\n"
                      "<textarea name=\"Q4\" rows=3></textarea>\n"
                      "<select name=\"Q5\"><option value=\"-1\">Yes<option value=\"0\">No</select>\n"
                      "<input type=\"text\" name=\"Q6\" value=\"\">\n"
                      "<input type=\"password\" name=\"secret\" value=\"keep\">\n"
                      "</form></body></html>\n");

    CQNDataSet records;
    AddAnsweredRow(records);
    const std::optional<std::string> filled = doc().CreateWebForm("ignored", &records);
    ASSERT_TRUE(filled);
    EXPECT_EQ(*filled, "<html><body><form action=\"x\" method=\"post\">\n"
                       "<input type=\"hidden\" name=\"QNCMD_REDIRECT\" "
                       "value=\"http://example.org/thanks?a=1&amp;b=&quot;2&quot;\">\n"
                       "<input type=\"hidden\" name=\"qncmd_email\" value=\"forms@example.org\">\n"
                       "<INPUT TYPE=\"HIDDEN\" NAME=\"QNCMD_FORMNAME\" VALUE=\"STAFF\">\n"
                       "<input type=\"hidden\" name=\"QNCMD_E_ID\" value=\"1\">\n"
                       "<input type=\"checkbox\" name=\"Q1\" value=\"-1\" checked> Red\n"
                       "<input type=\"radio\" name=\"Q2\" value=\"1\"> Young "
                       "<input type=\"radio\" name=\"Q2\" value=\"2\" checked> Old\n"
                       "<input type=text name=\"Q3\" value=\"Leeds &amp; &lt;York&gt;\">\n"
                       "<textarea name=\"Q4\" rows=3>a&lt;/textarea&gt;&lt;b&gt;&quot;hi&quot;</textarea>\n"
                       // A Yes/No answer of No marks No, so that a browser does not show Yes.
                       "<select name=\"Q5\"><option value=\"-1\">Yes<option value=\"0\" selected>No</select>\n"
                       "<input type=\"text\" name=\"Q6\" value=\"7\">\n"
                       "<input type=\"password\" name=\"secret\" value=\"keep\">\n"
                       "</form></body></html>\n");
}

TEST_F(WebFormTest, AnOptionOfAYesAnswerIsSelected)
{
    const std::optional<std::string> page = PageWithYesInQ5(TEMPLATE);
    ASSERT_TRUE(page);
    EXPECT_NE(page->find("<select name=\"Q5\"><option value=\"-1\" selected>Yes<option value=\"0\">No</select>"),
              std::string::npos);
}

TEST_F(WebFormTest, ReadsTheAttributesOfATagAsABrowserDoes)
{
    // Words in other attributes' quoted values are no attributes, and a '>' there does not end the tag.
    std::string text = TEMPLATE;
    const auto replace = [&text](const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
    };
    replace("<input type=text name=\"Q3\" value>",
            "<input title=\"the value you want\" type=text placeholder='your name=here' name=\"Q3\" value>");
    replace("<input type=\"text\" name=\"Q6\" value=0>",
            "<input alt=\"a > b, type=checkbox checked\" type=\"text\" name=\"Q6\" value=0>");
    replace("<textarea name=\"Q4\" rows=3>", "<textarea title=\"rows > 3\" name=\"Q4\" rows=3>");
    WriteTemplate(text);
    CQNDataSet records;
    AddAnsweredRow(records);
    const std::optional<std::string> page = doc().CreateWebForm("", &records);
    ASSERT_TRUE(page) << (f.boxes.m_boxes.empty() ? "" : f.boxes.m_boxes[0].text);
    EXPECT_NE(page->find("<input title=\"the value you want\" type=text placeholder='your name=here' name=\"Q3\" "
                         "value=\"Leeds &amp; &lt;York&gt;\">\n"),
              std::string::npos)
        << *page;
    EXPECT_NE(page->find("<textarea title=\"rows > 3\" name=\"Q4\" rows=3>a&lt;/textarea&gt;"), std::string::npos)
        << *page;
    EXPECT_NE(page->find("<input alt=\"a > b, type=checkbox checked\" type=\"text\" name=\"Q6\" value=\"7\">"),
              std::string::npos)
        << *page;
}

TEST_F(WebFormTest, FindsTheFieldsOfATemplateAsABrowserDoes)
{
    // The Float answer Q6 holds 7; each way of writing its input is filled with it.
    const struct
    {
        const char* written;
        const char* filled;
    } cases[] = {
        {"<input type=\"text\" name = \"Q6\" value = \"\">", "<input type=\"text\" name = \"Q6\" value = \"7\">"},
        {"<input name = \"Q6\" value = \"\">", "<input name = \"Q6\" value = \"7\">"},
        {"<INPUT NAME=Q6 VALUE=0>", "<INPUT NAME=Q6 VALUE=\"7\">"},
        {"<input\tname=\"Q6\"\nvalue=''>", "<input\tname=\"Q6\"\nvalue='7'>"},
        {"<input size=5 name=Q6 value = -12.5 >", "<input size=5 name=Q6 value=\"7\" >"},
        {"<input name=\"Q6\" value>", "<input name=\"Q6\" value=\"7\">"},
    };
    for (const auto& c : cases) {
        std::string text = TEMPLATE;
        const std::string original = "<input type=\"text\" name=\"Q6\" value=0>";
        text.replace(text.find(original), original.size(), c.written);
        const std::optional<std::string> page = PageWithYesInQ5(text);
        ASSERT_TRUE(page) << c.written << ": " << (f.boxes.m_boxes.empty() ? "" : f.boxes.m_boxes.back().text);
        EXPECT_NE(page->find(std::string(c.filled) + "\n"), std::string::npos) << c.written << "\n" << *page;
    }
}

TEST_F(WebFormTest, AnUnansweredSelectMarksItsChoiceOfNoAnswer)
{
    std::string text = TEMPLATE;
    const std::string select = "<select name=\"Q5\"><option value=\"-1\">Yes<option value=\"0\">No</select>";
    text.replace(text.find(select), select.size(),
                 "<select name=\"Q5\"><option value=\"-1\">Yes<option value=\"0\">No<option value=\"\">Not "
                 "said</select>");
    WriteTemplate(text);
    CQNDataSet records;
    AddAnsweredRow(records);
    records.Edit();
    records.SetFieldValue("Q5", CVariant::MakeNull());
    records.Update();
    const std::optional<std::string> page = doc().CreateWebForm("", &records);
    ASSERT_TRUE(page);
    EXPECT_NE(page->find("<select name=\"Q5\"><option value=\"-1\">Yes<option value=\"0\">No<option value=\"\" "
                         "selected>Not said</select>"),
              std::string::npos)
        << *page;
}

TEST_F(WebFormTest, ASelectInCapitalsIsFilledByItsOptions)
{
    std::string text = TEMPLATE;
    text.replace(text.find("<select name=\"Q5\">"), 18, "<SELECT NAME=\"Q5\">");
    const std::optional<std::string> page = PageWithYesInQ5(text);
    ASSERT_TRUE(page);
    EXPECT_NE(page->find("<SELECT NAME=\"Q5\"><option value=\"-1\" selected>Yes<option value=\"0\">No</select>"),
              std::string::npos);
}

TEST_F(WebFormTest, AChangedTemplateIsParsedAgain)
{
    const std::string path = WriteTemplate(TEMPLATE);
    ASSERT_TRUE(doc().CreateWebForm("", nullptr));
    // Unchanged: the fields parsed before are used again.
    doc().m_htmlTemplate.m_fields.GetAt(0)->m_templateValue = "parsed before";
    ASSERT_TRUE(doc().CreateWebForm("", nullptr));
    EXPECT_EQ(doc().m_htmlTemplate.m_fields.GetAt(0)->m_templateValue, "parsed before");

    std::string changed = TEMPLATE;
    changed.replace(changed.find("value=0"), 7, "value=9");
    WriteTextFile(path, changed, false);
    const std::optional<std::string> page = doc().CreateWebForm("", nullptr);
    ASSERT_TRUE(page);
    EXPECT_EQ(doc().m_htmlTemplate.m_fields.GetAt(0)->m_templateValue, "");
    EXPECT_EQ(doc().m_htmlTemplate.m_fields.GetAt(doc().m_htmlTemplate.m_fields.GetSize() - 2)->m_templateValue, "9");
}

TEST_F(WebFormTest, ATemplateThatCannotBeUsedIsReportedWithItsLine)
{
    const std::string context = " While Creating the web form from a template for '" + f.home / "staff.htm" + "'";
    auto without = [](const std::string& attribute) {
        std::string text = TEMPLATE;
        text.replace(text.find(attribute), attribute.size(), "name=\"OTHER\"");
        return text;
    };
    const struct
    {
        std::string text;
        std::string error;
    } cases[] = {
        {without("NAME=\"QNCMD_FORMNAME\""), "Can't find field 'QNCMD_FORMNAME'."},
        {without("name=\"Q3\""), "Can't find field 'Q3'."},
        {"<p>\r\n<b>\n\r<i>\r<input type=\"checkbox\" name=\"Q1\" value=\"-1\" CHECKED>",
         "Can't have CHECKED in a field near line 4 \"<input type=\"checkbox\" name=\"Q1\" value=\"-1\" CHECKED>\" "},
        {"\n\n<option value=\"1\" selected>",
         "Can't have SELECTED in a field near line 3 \"<option value=\"1\" selected>\" "},
        {"<input type=\"text\" name=\"Q3\">", "Can't find VALUE near line 1 \"<input type=\"text\" name=\"Q3\">\" "},
        {"x\n<textarea name=\"Q4\">unfinished",
         "Can't find end of TEXTAREA near line 2 \"<textarea name=\"Q4\">unfinished\" "},
        {"<input type=\"\" name=\"Q3\">", "Can't find field TYPE near line 1 \"<input type=\"\" name=\"Q3\">\" "},
    };
    for (const auto& c : cases) {
        WriteTemplate(c.text);
        f.boxes.m_boxes.clear();
        EXPECT_FALSE(doc().CreateWebForm("", nullptr)) << c.error;
        ASSERT_EQ(f.boxes.m_boxes.size(), 1u) << c.error;
        EXPECT_EQ(f.boxes.m_boxes[0].text, c.error + context);
        // A failed template is read again next time.
        EXPECT_EQ(doc().m_htmlTemplate.m_fileTime.GetDays(), 0);
    }
}

TEST(TemplatePosition, CountsEveryKindOfLineBreak)
{
    const struct
    {
        const char* text;
        long index;
        const char* expected;
    } cases[] = {
        {"abc", 0, " near line 1 \"abc\" "},
        {"a\r\nb\n\rc\nd\re", 11, " near line 5 \"\" "},
        {"a\r\nb\n\rc\nd\re", 10, " near line 5 \"e\" "},
        {"a\r\nb\n\rc\nd\re", 9, " near line 4 \"\re\" "},
        {"a\r\rb", 3, " near line 3 \"b\" "},
        {"a\n\nb", 3, " near line 3 \"b\" "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescribeTemplatePosition(c.text, c.index), c.expected) << c.text;
    EXPECT_EQ(DescribeTemplatePosition(std::string(100, 'x'), 0), " near line 1 \"" + std::string(80, 'x') + "\" ");
}

TEST_F(WebFormTest, AnyBytesAsATemplateGiveAPageOrAnError)
{
    std::vector<std::string> hostile = {
        std::string(300000, '<'),
        [] {
            std::string all;
            for (int i = 0; i < 256; ++i)
                all += static_cast<char>(i);
            return all + all;
        }(),
    };
    std::string repeated;
    for (const char* piece : {"<input", "<input>", "<textarea>", "<option value=\"", "<select><option value=x>",
                              "<input type=\"radio\" value=\"-1\">", "<textarea></textarea>"}) {
        repeated.clear();
        while (repeated.size() < 300000)
            repeated += piece;
        hostile.push_back(repeated);
    }
    std::mt19937 random(20261229);
    const std::string alphabet = "<>\"= \n\rinputextareaoptionselectvaluenamQNCMD_ECHKED\x00\xff";
    for (int n = 0; n < 200; ++n) {
        std::string text(2000, ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        hostile.push_back(text);
    }
    // A template that names every field, with hostile bytes in between.
    hostile.push_back(TEMPLATE + std::string(50000, '<') + "<input type=\"hidden\" value=\"");

    const auto start = std::chrono::steady_clock::now();
    for (const std::string& text : hostile) {
        WriteTemplate(text);
        f.boxes.m_boxes.clear();
        const std::optional<std::string> page = doc().CreateWebForm("", nullptr);
        EXPECT_EQ(f.boxes.m_boxes.size(), page ? 0u : 1u);
    }
    // Each is read in about one pass: all of them together take well under a minute.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}
