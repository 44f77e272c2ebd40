/*
 * Runs the report generator against small form databases and checks the HTML it writes, byte for
 * byte where layout matters and by fragments elsewhere. The fixture builds a database of
 * hand-written questions, six rows and three groups in a temporary home; a test adjusts it with
 * SQL, generates the report and reads the resulting files or the Groups table back. Expected
 * numbers are worked out by hand from the rows, so a change to the form or its rows shifts figures
 * in many tests. The formatting and tally tests at the start need no database.
 */
#include "reports/report_format.h"
#include "reports/report_generator.h"
#include "reports/report_question.h"

#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "foundation/serialization.h"
#include "platform/database/dao_recordset.h"
#include "tests/reports/report_forms.h"
#include "tests/support/file_bytes.h"
#include "tests/support/notifications.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace {

using namespace report_test;
namespace fs = std::filesystem;

// File names are appended to this directly, so it must end with a slash.
const std::string SOURCE_WEB_ELEMENTS = std::string(QUORIN_SOURCE_DIR) + "/resources/WebElements/";
const std::string F = "<font face=\"Helvetica, Arial\">";
const std::string FF = "</font>";

// A form with every kind of question; Q7 has the value ranges [0, 10) and [10, 20).
const std::vector<Question> FORM = {
    {"Q1_1", "Which fruits do you like?", 0, {{"Apples", "Q1_1", 1}, {"Pears", "Q1_2", 2}}},
    {"Q2", "How did you hear of us?", 1, {{"Friend", "Q2", 1}, {"Press", "Q2", 2}, {"Web", "Q2", 3}}},
    {"Q3",
     "How satisfied are you?",
     1,
     {{"Satisfied", "Q3", 1, "1"}, {"Neutral", "Q3", 2, "0"}, {"Unsatisfied", "Q3", 3, "-1"}}},
    {"Q4", "Your suggestion", 2, {{"Suggestion", "Q4", 1}}},
    {"Q5", "Comments", 3, {{"Comments", "Q5", 1}}},
    {"Q6", "Would you come again?", 4, {{"Again", "Q6", 1}}},
    {"Q7", "Hours a week", 5, {{"Up to 10", "Q7", 0}, {"10 to 20", "Q7", 10}, {"20 or more", "Q7", 20}}},
    {"Q8", "What did you spend?", 6, {{"Amount", "Q8", 1}}},
};
// A multiple-choice question takes one column per response (Q1_1 and Q1_2); the other questions
// keep their answer in a single column. The names must match the DataName values in FORM and the
// column list of the INSERT in AddRows.
const std::vector<Column> COLUMNS = {
    {"Q1_1", DAO_BOOLEAN}, {"Q1_2", DAO_BOOLEAN}, {"Q2", DAO_LONG},   {"Q3", DAO_LONG},     {"Q4", DAO_TEXT, 60},
    {"Q5", DAO_MEMO},      {"Q6", DAO_BOOLEAN},   {"Q7", DAO_DOUBLE}, {"Q8", DAO_CURRENCY},
};

// Five good rows (two from the web) and one without good data, which no group counts.
const char* ROWS[] = {
    "True, True, True, True, 1, 1, 'More <b>parking</b> & light', Null, True, 5, 20",
    "True, True, True, False, 2, 1, '', 'Fine', False, 12, 30",
    "True, False, False, False, 2, 3, Null, Null, Null, 25, Null",
    "True, False, False, True, 0, 2, 'Open on Sundays', Null, True, 0, 50",
    "True, False, True, False, 7, Null, Null, Null, True, 15, Null",
    "False, False, True, True, 1, 1, 'Not counted', 'Not counted', False, 1, 1",
};

// Stores ROWS in order, so the rows get the ids 1 to 6 that later tests use in their WHERE clauses
// and expect on the answer pages. A new row belongs at the end, and the "e_Id > 6" of the
// sixteen-bit test must then move with it.
void AddRows(const std::string& path)
{
    CDaoDatabase database;
    database.Open(path);
    for (const char* row : ROWS)
        database.Execute(std::string("INSERT INTO Data (e_DataGood, e_WWW, Q1_1, Q1_2, Q2, Q3, Q4, Q5, Q6, Q7, Q8, "
                                     "e_Dt, e_Message) VALUES (") +
                         row + ", #12/01/2026 10:00:00#, 'a long message')");
}

// The part of the page from the section's anchor to the next section.
std::string Section(const std::string& page, const std::string& name)
{
    // A missing anchor gives an empty string, in which a search for unwanted text also finds
    // nothing. Pair such a check with one for text that must be there.
    const std::size_t start = page.find("<A NAME=\"" + name + "\">");
    if (start == std::string::npos)
        return {};
    // The last section has no break after it, so it runs to the end of the body instead.
    const std::size_t end = page.find("<br><br>", start);
    return page.substr(start, end == std::string::npos ? page.find("</body></html>", start) - start : end - start);
}

// Expected HTML of a bar with one percentage label. The table is 250 wide and the label takes 45,
// so green and filler share 205. The width comes from the whole percentage and is cut, not
// rounded: 33% of 205 is 67.65, giving 67 and a filler of 138.
std::string Bar1(int percent, int green, int filler)
{
    std::string bar = "<center><table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"250\" "
                      "class=\"RespVarGraphTable\"><tr>\r\n"
                      "<td width=\"45\" align=\"right\" class=\"RespVarGraphC1\" nowrap>" +
                      F + std::to_string(percent) + "%&nbsp" + FF + "</td>\r\n";
    // A part of width zero has no cell at all, as with the filler of a 100% bar.
    if (green)
        bar +=
            "<td width=\"" + std::to_string(green) + "\"><img src=\"g.gif\" width = \"100%\" height=\"11\"></td>\r\n";
    if (filler)
        bar += "<td width=\"" + std::to_string(filler) + "\">&nbsp</td>\r\n";
    return bar + "</tr></table></center>\r\n";
}

// Gives each test its own form with three groups: 1 is Total with five rows, 2 is Web with two,
// and 3 is Nobody with none. With the two text questions Q4 and Q5 this makes six answer pages,
// numbered by question and then by group: report_0 to report_2 for Q4, report_3 to report_5 for
// Q5.
class ReportTest : public ::testing::Test
{
protected:
    // The order of the AddGroup calls decides the group ids 2 and 3. BadInputEndsWithTheErrorPage
    // calls this again within one test, after removing the database file; the folder may exist by
    // then, which create_directories accepts.
    void SetUp() override
    {
        m_database = m_home / "staff.mdb";
        m_report = m_home / "web/report.htm";
        fs::create_directories(m_home / "web");
        CreateFormDatabase(m_database, FORM, COLUMNS);
        AddRows(m_database);
        AddGroup(m_database, "Web", "e_datagood AND e_WWW");
        AddGroup(m_database, "Nobody", "e_datagood AND e_Action=9999");
    }

    // Leaves groupIds and questionIds unset, which reports every group and every question. The
    // support address reappears in the error page that one test expects.
    ReportRequest Request() const
    {
        ReportRequest request;
        request.databasePath = m_database;
        request.reportPath = m_report;
        request.supportAddress = "survey@example.org";
        request.webElementsFolder = SOURCE_WEB_ELEMENTS;
        return request;
    }

    // An exception from GenerateReport passes straight through, so tests of failing runs read the
    // report file themselves.
    std::string Run(const ReportRequest& request)
    {
        GenerateReport(request);
        return FileText(request.reportPath);
    }

    std::string Run() { return Run(Request()); }

    // What the Groups table remembers of the last count: its time, the number of rows and whether
    // tallies were cached. An empty dt stands for Null.
    struct GroupRow
    {
        std::string dt;
        long total;
        bool tallyNull;
    };
    // Opens its own connection, so it sees what the finished run stored. The field numbers follow
    // the order of the SELECT list.
    GroupRow ReadGroup(long id)
    {
        CDaoDatabase database;
        database.Open(m_database);
        CDaoRecordset groups(&database);
        groups.Open(DAO_OPEN_DYNASET, Sprintf("SELECT Dt, Total, Tally FROM Groups WHERE ID=%ld", id));
        const CVariant dt = groups.GetFieldValue(0);
        return {dt.IsNull() ? "" : VariantDateText(dt), *VariantLong(groups.GetFieldValue(1)),
                groups.GetFieldValue(2).IsNull()};
    }
    // Eight decimals of a day are a little under a millisecond, so equal texts mean the same stamp
    // to that precision.
    static std::string VariantDateText(const CVariant& value)
    {
        const CDateTime* date = std::get_if<CDateTime>(&value.GetValue());
        return date ? Sprintf("%.8f", date->GetDays()) : "?";
    }
    // Null counts as 0 here, so GroupRow::total can't tell an unset Total from a stored zero.
    // AGroupWithoutRowsStoresItsCountOfZero reads the field itself for that reason.
    static std::optional<long> VariantLong(const CVariant& value)
    {
        if (value.IsNull())
            return 0;
        if (const auto* n = std::get_if<std::int32_t>(&value.GetValue()))
            return *n;
        return std::nullopt;
    }
    // The connection lasts for this one statement, so no handle of the test is open when the next
    // report runs.
    void Execute(const std::string& sql)
    {
        CDaoDatabase database;
        database.Open(m_database);
        database.Execute(sql);
    }

    // Declared first, so it is built before the other members and destroyed after them.
    CTempHome m_home;
    // Records message boxes in m_boxes, which lets a test assert that a run raised none.
    CNotifications m_notifications;
    std::string m_database;
    std::string m_report;
};

// Covers the marker -1, which stands for "no value" from Percentage through to the bar: a share of
// zero rows is -1, and a bar given -1 becomes a dash instead of 0%.
TEST(ReportFormat, BarsColoursAndPercentages)
{
    EXPECT_EQ(FormatHtmlColor(REPORT_COLOR_NONE), "\"#ffffffff\"");
    EXPECT_EQ(FormatHtmlColor(REPORT_COLOR_HEADER), "\"#808080\"");
    EXPECT_EQ(FormatCountOrDash(-1), "-");
    EXPECT_EQ(FormatCountOrDash(0), "0");
    EXPECT_EQ(Percentage(1, 0), -1);
    EXPECT_DOUBLE_EQ(Percentage(1, 3), 100.0 / 3);

    // A negative first share gives the dash whatever the other two are.
    EXPECT_EQ(FormatValenceBar(-1, 5, 5), "<center>-</center>");
    EXPECT_EQ(FormatValenceBar(40, -1, -1), Bar1(40, 82, 123));
    // A second label leaves 250 - 2 * 45 = 160 for the colours: 70% is 112 green and 30% is 48
    // red.
    EXPECT_EQ(FormatValenceBar(70, -1, 30),
              "<center><table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"250\" "
              "class=\"RespVarGraphTable\"><tr>\r\n"
              "<td width=\"45\" align=\"right\" class=\"RespVarGraphC1\" nowrap>" +
                  F + "70%&nbsp" + FF +
                  "</td>\r\n"
                  "<td width=\"112\"><img src=\"g.gif\" width = \"100%\" height=\"11\"></td>\r\n"
                  "<td width=\"48\"><img src=\"r.gif\" width = \"100%\" height=\"11\"></td>\r\n"
                  "<td width=\"45\" align=\"right\" class=\"RespVarGraphC1\" nowrap>" +
                  F + "30% " + FF + "</td>\r\n</tr></table></center>\r\n");
}

// Compares the stored image byte by byte as well as loading it back. A round trip alone would
// still pass if writer and reader changed together, although tallies already stored in databases
// could no longer be read.
TEST(ReportTally, KeepsItsImageAndCountsBeyondSixteenBits)
{
    CKSArray<CREPTally> tallies;
    auto tally = std::make_unique<CREPTally>(2, 9, false, 3);
    // AddCount numbers responses from 1 and GetCount from 0, so this count is read back below as
    // GetCount(1).
    tally->AddCount(2, 4);
    tally->m_valid = 4;
    tally->m_mean = 2;
    tallies.Add(std::move(tally));
    const ByteArray image = SaveObjectToBytes(tallies);
    // The count, the class tag with its name, then the tally's own schema word and fields.
    const ByteArray expected = {
        0x01, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00, 'C',  'R',  'E',  'P',  'T',  'a',  'l',  'l',  'y',
        0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x04, 0x00,
    };
    EXPECT_EQ(image, expected);
    CKSArray<CREPTally> loaded;
    ASSERT_TRUE(LoadObjectFromBytes(image, loaded, false));
    ASSERT_EQ(loaded.GetSize(), 1);
    EXPECT_EQ(loaded.GetAt(0)->GetCount(1), 4);
    EXPECT_EQ(loaded.GetAt(0)->m_total, 9);

    // The tally holds 70000 in memory, but its image can't. FitsImage is how a caller finds out
    // before storing; CountsBeyondSixteenBitsAreNotCached shows the effect on a report.
    CREPTally large(1, 70000, true, 1);
    large.AddCount(1, 70000);
    EXPECT_EQ(large.GetCount(0), 70000);
    EXPECT_FALSE(large.FitsImage());
}

// Checks one figure or more for each question type, mostly for the groups Total and Web. The sixth
// row has no good data and must not show in any of them: it would make Total six rows instead of
// five.
TEST_F(ReportTest, CountsEveryKindOfQuestionByGroup)
{
    const std::string page = Run();
    ASSERT_TRUE(
        page.starts_with(FormatReportHead("Quorin Web Report") + "\r\n\r\n\r\n\r\n\r\n<h2 class=\"TOCTitle\">"));
    EXPECT_TRUE(page.ends_with("</body></html>\r\n"));

    // Multiple choice: every row of the group counts; ticks per response.
    const std::string q1 = Section(page, "Q1_1");
    EXPECT_NE(q1.find(Bar1(60, 123, 82)), std::string::npos) << "Apples 3 of 5";
    EXPECT_NE(q1.find(Bar1(40, 82, 123)), std::string::npos) << "Pears 2 of 5";
    EXPECT_NE(q1.find(Bar1(100, 205, 0)), std::string::npos) << "Apples 2 of 2 on the web";
    // Single choice: 0 is blank, 7 is invalid, so 3 valid answers of 5 rows.
    const std::string q2 = Section(page, "Q2");
    // One of three is 33%, drawn 67 wide; two of three round up to 67%, drawn 137 wide. The shares
    // are of valid answers, not of all five rows.
    EXPECT_NE(q2.find(Bar1(33, 67, 138)), std::string::npos) << "Friend 1 of 3";
    EXPECT_NE(q2.find(Bar1(67, 137, 68)), std::string::npos) << "Press 2 of 3";
    EXPECT_NE(q2.find(">" + F + "60%&nbsp" + FF), std::string::npos) << "valid 3 of 5";
    // Valenced: two favourable, one neutral, one unfavourable of four; average 1.75.
    const std::string q3 = Section(page, "Q3");
    // The three-coloured bar has 160 to share: half is favourable (80 green) and a quarter neutral
    // (40 yellow). The unfavourable quarter is checked by its label.
    EXPECT_NE(q3.find("<td width=\"80\"><img src=\"g.gif\""), std::string::npos);
    EXPECT_NE(q3.find("<td width=\"40\"><img src=\"y.gif\""), std::string::npos);
    EXPECT_NE(q3.find(F + "25% " + FF), std::string::npos);
    // The answers 1, 1, 3 and 2 add up to 7, and 7 / 4 = 1.75. The row without an answer is left
    // out of both the average and the count of 4 beside it.
    EXPECT_NE(q3.find("> " + F + "1.75" + FF +
                      " </td><td align=right  class=\"QuestRespVarCX\" nowrap BGCOLOR="
                      "\"#c0c0c0\"> " +
                      F + "4" + FF + " </td>"),
              std::string::npos);
    EXPECT_NE(q3.find("> " + F + "1.00" + FF + " </td>"), std::string::npos) << "web group";
    // Text: three answers of five, the empty one too, as its page lists them; the page link per group.
    const std::string q4 = Section(page, "Q4");
    EXPECT_NE(q4.find(">" + F + "60%&nbsp" + FF), std::string::npos);
    // Q4 is the first text question, so its pages for Total, Web and Nobody are 0, 1 and 2. The
    // group without rows has its link too.
    EXPECT_NE(q4.find("<A HREF=\"report_0.htm\">Text</A>"), std::string::npos);
    EXPECT_NE(q4.find("<A HREF=\"report_2.htm\">Text</A>"), std::string::npos);
    EXPECT_NE(Section(page, "Q5").find("<A HREF=\"report_5.htm\">Text</A>"), std::string::npos);
    // Yes/No: an unanswered row is blank, not "No".
    const std::string q6 = Section(page, "Q6");
    EXPECT_NE(q6.find(Bar1(25, 51, 154)), std::string::npos) << "No 1 of 4";
    EXPECT_NE(q6.find(Bar1(75, 153, 52)), std::string::npos) << "Yes 3 of 4";
    // Ranges [0, 10) and [10, 20): 5 | 12, 15; the mean covers 0, 5, 12 and 15.
    const std::string q7 = Section(page, "Q7");
    // 32 / 4 = 8.00 for Total and (5 + 12) / 2 = 8.50 for Web. The 25 lies beyond the last range
    // and is left out; the 0 enters the mean, yet the bar below gives the first range one answer
    // of three.
    EXPECT_NE(q7.find(F + "8.00" + FF), std::string::npos);
    EXPECT_NE(q7.find(F + "8.50" + FF), std::string::npos) << "web group";
    EXPECT_NE(q7.find(Bar1(33, 67, 138)), std::string::npos);
    EXPECT_NE(q7.find(F + "Up to 10&nbsp" + FF), std::string::npos);
    // The last response supplies just the upper bound of the range before it, so it gets no row of
    // its own.
    EXPECT_EQ(q7.find("20 or more"), std::string::npos);
    // One range: no response rows.
    const std::string q8 = Section(page, "Q8");
    // Total averages 20, 30 and 50, and Web averages 20 and 30; the Null amounts are not counted
    // as zero.
    EXPECT_NE(q8.find(F + "33.33" + FF), std::string::npos);
    EXPECT_NE(q8.find(F + "25.00" + FF), std::string::npos);
    EXPECT_EQ(q8.find("Amount"), std::string::npos);
    // The empty group: a count of 0 and dashes.
    EXPECT_NE(q8.find(">" + F + "0" + FF + "</td>"), std::string::npos);
    EXPECT_NE(q8.find("<center>-</center>"), std::string::npos);
}

// Pins down the whole markup of one section, spaces and line ends included, for a Yes/No question
// in a single group. Any deliberate change of layout has to be made here too.
TEST_F(ReportTest, WritesASectionExactlyAsDesigned)
{
    ReportRequest request = Request();
    request.groupIds = std::vector<long>{1};
    // CreateFormDatabase numbers the questions from 1 in the order of FORM, so 6 is Q6.
    request.questionIds = std::vector<long>{6};
    const std::string page = Run(request);
    // Shared by the "% No" and "% Yes" cells.
    const std::string label = "BGCOLOR=\"#408080\" align=center class=\"QuestRespVarCX\"";
    const std::string expected =
        "<A NAME=\"Q6\"></A><p class=\"QuestText\"><strong><big>" + F + "Would you come again?" + FF +
        "</big></strong>\r\n\r\n\r\n\r\n"
        "<table border=0 cellpadding=1 width=\"95%\" bordercolor=\"#c0c0c0\" bordercolordark=\"#c0c0c0\" "
        "bordercolorlight=\"#c0c0c0\"class=\"QuestTable\">\r\n"
        "<tr>\r\n"
        "  <td align=center BGCOLOR=\"#808080\" class=\"QuestHeaderC1\">" +
        F + "<b>Responses</b>" + FF +
        "</td>\r\n"
        "  <td align=center BGCOLOR=\"#808080\" class=\"QuestHeaderCX\"><b>" +
        F + "Total" + FF +
        "</b></td>\r\n"
        "</tr>\r\n<tr>\r\n"
        "  <td align=center BGCOLOR=\"#808080\" class=\"QuestRespDescFixed\"><b>" +
        F + "# Total" + FF +
        "</b></td>\r\n"
        "  <td align=center BGCOLOR=\"#c0c0c0\" class=\"QuestRespFixedCX\">" +
        F + "5" + FF +
        "</td>\r\n"
        "</tr>\r\n<tr>\r\n"
        "  <td align=center BGCOLOR=\"#808080\" class=\"QuestRespDescFixed\"><b>" +
        F + "Valid / Blank" + FF +
        "</b></td>\r\n"
        "  <td align=left BGCOLOR=\"#c0c0c0\" class=\"QuestRespFixedCX\">"
        "<center><table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"250\" "
        "class=\"RespVarGraphTable\"><tr>\r\n"
        "<td width=\"45\" align=\"right\" class=\"RespVarGraphC1\" nowrap>" +
        F + "80%&nbsp" + FF +
        "</td>\r\n"
        "<td width=\"128\"><img src=\"g.gif\" width = \"100%\" height=\"11\"></td>\r\n"
        "<td width=\"32\"><img src=\"r.gif\" width = \"100%\" height=\"11\"></td>\r\n"
        "<td width=\"45\" align=\"right\" class=\"RespVarGraphC1\" nowrap>" +
        F + "20% " + FF +
        "</td>\r\n</tr></table></center>\r\n</td>\r\n"
        "</tr>\r\n<tr>\r\n"
        "  <td " +
        label + "><b>" + F + "% No&nbsp" + FF + "</b></td>\r\n  <td BGCOLOR=\"#c0c0c0\">" + Bar1(25, 51, 154) +
        "</td>\r\n</tr>\r\n<tr>\r\n  <td " + label + "><b>" + F + "% Yes&nbsp" + FF +
        "</b></td>\r\n  <td BGCOLOR=\"#c0c0c0\">" + Bar1(75, 153, 52) + "</td>\r\n</tr>\r\n</table>\r\n\r\n";
    // Of five rows four are answered, hence 80% valid (128 of 160) and 20% blank (32). The No and
    // Yes shares below are then taken of those four.
    EXPECT_EQ(Section(page, "Q6"), expected);
    // The contents name only the chosen question.
    EXPECT_NE(page.find("<A HREF=\"#Q6\">"), std::string::npos);
    // Q2 is in the database but was not asked for.
    EXPECT_EQ(page.find("<A HREF=\"#Q2\">"), std::string::npos);
}

// Checks the answer page of Q4 for Total in full. Rows 3 and 5 are Null and not listed, while the
// empty answer of row 2 gets an empty cell, which agrees with the 60% in the report. Markup in an
// answer must come out escaped, so that the browser shows it as text.
TEST_F(ReportTest, ListsTextAnswersOnPagesBesideTheReport)
{
    Run();
    const std::string page = FileText(m_home / "web/report_0.htm");
    const std::string none = "\"#ffffffff\"";
    const std::string row =
        "<table border=0 cellpadding=1 width=\"100%\" bgcolor=" + none +
        "  class=\"TextTable\"><tr><td width=\"10%\" bgcolor=\"#408080\"  class=\"TextC1\"><b><center>" + F;
    const std::string expected =
        FormatReportHead("Q4") + "<h2 class=\"TextText\">" + F + "Your suggestion" + FF + "</h2>\n" +
        "<table border=0 cellpadding=1 width=\"100%\" bgcolor=" + none +
        " class=\"TextTable\"><tr><td width=\"10%\" bgcolor=\"#808080\"  class=\"TextHeaderC1\"><b><center>" + F +
        "ID#" + FF + "</center></b></td><td width=\"90%\" bgcolor=\"#808080\"  class=\"TextHeaderC2\">" + F +
        "<center><b>Text</b></center>" + FF + "</td></tr></table>\n" + row + "1" + FF +
        "</center></b></td><td width=\"90%\" bgcolor=\"#c0c0c0\"  class=\"TextC2\">" + F +
        "More &lt;b&gt;parking&lt;/b&gt; &amp; light" + FF + "</td></tr></table>\n" + row + "2" + FF +
        "</center></b></td><td width=\"90%\" bgcolor=\"#c0c0c0\"  class=\"TextC2\">" + F + FF + "</td></tr></table>\n" +
        row + "4" + FF + "</center></b></td><td width=\"90%\" bgcolor=\"#c0c0c0\"  class=\"TextC2\">" + F +
        "Open on Sundays" + FF + "</td></tr></table>\n</table></body></html>";
    EXPECT_EQ(page, expected);
    // The web group's page has the web rows only; the empty group's page no rows.
    EXPECT_NE(FileText(m_home / "web/report_1.htm").find("parking"), std::string::npos);
    // Row 4, which holds this text, did not come from the web.
    EXPECT_EQ(FileText(m_home / "web/report_1.htm").find("Sundays"), std::string::npos);
    // The memo's page of the group Total lists its one answer.
    EXPECT_NE(FileText(m_home / "web/report_3.htm").find(F + "Fine" + FF), std::string::npos);
    // The sixth row has a comment, but the group's filter shuts it out of the answer pages as well
    // as the counts.
    EXPECT_EQ(FileText(m_home / "web/report_3.htm").find("Not counted"), std::string::npos);
}

// A style sheet already in the report folder stays as it is, while the images missing there are
// copied unchanged.
TEST_F(ReportTest, CopiesWebElementsButKeepsTheOperatorsFiles)
{
    {
        std::ofstream own(m_home / "web/RepStyle.css");
        own << "own style";
    }
    Run();
    EXPECT_EQ(FileText(m_home / "web/RepStyle.css"), "own style");
    for (const char* image : {"g.gif", "y.gif", "r.gif"})
        EXPECT_EQ(FileText(m_home / (std::string("web/") + image)), FileText(SOURCE_WEB_ELEMENTS + image)) << image;
}

// Flips Q1_1 of row 5, so the true count of Apples moves between 3 and 2. Before each checked
// report the true count differs from the one last cached or was changed with the cache cleared, so
// the bar shown tells whether the report counted again.
TEST_F(ReportTest, ReusesCachedTalliesUntilTheGroupChanges)
{
    Run();
    const GroupRow first = ReadGroup(1);
    EXPECT_EQ(first.total, 5);
    EXPECT_FALSE(first.tallyNull);
    const std::string apples3 = Bar1(60, 123, 82);
    const std::string apples2 = Bar1(40, 82, 123);

    // A change that no stored row's time shows: the cache stands, so the old count is shown.
    Execute("UPDATE Data SET Q1_1 = False WHERE e_Id = 5");
    // The data now says 2 of 5, so a bar for 3 can come from the stored tally alone; the unchanged
    // Dt confirms that the group was not counted again.
    EXPECT_NE(Section(Run(), "Q1_1").find(apples3), std::string::npos);
    EXPECT_EQ(ReadGroup(1).dt, first.dt);

    // A row stored after the count makes the group stale.
    Execute("UPDATE Data SET e_Dt = #01/01/2099 00:00:00# WHERE e_Id = 5");
    EXPECT_NE(Section(Run(), "Q1_1").find(apples2), std::string::npos);

    // A new lock clears the cache and keeps Dt and Total: the next report counts again.
    Execute("UPDATE Data SET Q1_1 = True, e_Dt = #12/01/2026 10:00:00# WHERE e_Id = 5");
    Run();
    Execute("UPDATE Data SET Q1_1 = False WHERE e_Id = 5");
    // The row's e_Dt is as it was, so the cleared Tally is what calls for the new count.
    Execute("UPDATE Groups SET Tally = Null");
    EXPECT_NE(Section(Run(), "Q1_1").find(apples2), std::string::npos);
    // The new count was cached again, not just shown.
    EXPECT_FALSE(ReadGroup(1).tallyNull);

    // So does an unreadable cache, silently.
    Execute("UPDATE Data SET Q1_1 = True WHERE e_Id = 5");
    Execute("UPDATE Groups SET Tally = 'damaged'");
    EXPECT_NE(Section(Run(), "Q1_1").find(apples3), std::string::npos);
    // A damaged cache is replaced without a message to the user.
    EXPECT_TRUE(m_notifications.m_boxes.empty());
}

TEST_F(ReportTest, AGroupWithoutRowsStoresItsCountOfZero)
{
    // Starts from Null, so that the zero read below must have been written by the run.
    Execute("UPDATE Groups SET Total = Null");
    Run();
    CDaoDatabase database;
    database.Open(m_database);
    CDaoRecordset groups(&database);
    groups.Open(DAO_OPEN_DYNASET, "SELECT Total FROM Groups WHERE ID=3");
    EXPECT_EQ(groups.GetFieldValue(0), CVariant(std::int32_t{0}));
}

// Takes a group past 65,535 rows to show that the counts are reported in full, that Total is
// stored and that Tally stays Null.
TEST_F(ReportTest, CountsBeyondSixteenBitsAreNotCached)
{
    {
        CDaoDatabase database;
        database.Open(m_database);
        // One transaction around all the inserts spares a commit for each of them.
        database.BeginTrans();
        const std::string insert =
            "INSERT INTO Data (e_DataGood, Q1_1, e_Dt) VALUES (True, True, #12/01/2026 10:00:00#)";
        // These four rows have ids above 6, so the doubling below copies them and their copies but
        // not the rows of ROWS: 4 * 2^14 = 65,536.
        for (int i = 0; i < 4; ++i)
            database.Execute(insert);
        // Doubling the rows after the first six, 14 times, gives 65,536 of them.
        for (int i = 0; i < 14; ++i)
            database.Execute(
                "INSERT INTO Data (e_DataGood, Q1_1, e_Dt) SELECT e_DataGood, Q1_1, e_Dt FROM Data WHERE e_Id > 6");
        // Four more give 65,540, so that a count cut to sixteen bits would differ from the true
        // one without being a plain zero.
        for (int i = 0; i < 4; ++i)
            database.Execute(insert);
        database.CommitTrans();
    }
    ReportRequest request = Request();
    request.groupIds = std::vector<long>{1};
    const std::string page = Run(request);
    // Apples: 3 + 65540 of 65545.
    EXPECT_NE(Section(page, "Q1_1").find(">" + F + "65545" + FF + "</td>"), std::string::npos);
    // The two good rows without the tick vanish in rounding: 65,543 of 65,545 is 99.997%. Counts
    // cut to sixteen bits would be 7 of 9, or 78%.
    EXPECT_NE(Section(page, "Q1_1").find(">" + F + "100%&nbsp"), std::string::npos);
    EXPECT_TRUE(ReadGroup(1).tallyNull);
    EXPECT_EQ(ReadGroup(1).total, 65545);
}

// Open file descriptors of this process that point at the path.
int OpenHandles(const std::string& path)
{
    // Uses Linux's /proc, where each entry is a link to the open file. The targets are compared as
    // paths without resolving anything, so the path must be absolute and free of links. An entry
    // that can't be read yields an empty path and doesn't match.
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error) == fs::path(path))
            ++count;
    }
    return count;
}

// Each failing run must throw with the query that failed, replace the report by the error page,
// close the database and leave the rows alone. A report folder that does not exist fails with a
// message about the path.
TEST_F(ReportTest, BadInputEndsWithTheErrorPage)
{
    const std::string errorPage =
        "<html><head><title></title></head><body><p align=\"center\"><strong><font face=\"Arial\" "
        "color=\"#FF0000\">Error creating report. Contact </font><font face=\"Arial\" color=\"#FF0000\"><a "
        "href=\"survey@example.org\">survey@example.org</a>&nbsp; for support.</font></strong></p></body></html>";
    // The messages show how far a run gets: both bad filters fail at the group's first count,
    // while the missing column passes that and fails when Q2, renamed to Q9, is tallied.
    const struct
    {
        const char* why;
        std::string sql;
        std::string message;
    } cases[] = {
        {"wrong filter", "UPDATE Groups SET SQL = 'e_datagood AND AND' WHERE ID = 2",
         "Can't open query 'SELECT COUNT(*) FROM DATA WHERE (e_datagood AND AND)'."},
        {"filter that writes", "UPDATE Groups SET SQL = 'e_datagood); DELETE FROM Data; SELECT (1' WHERE ID = 2",
         "Can't open query 'SELECT COUNT(*) FROM DATA WHERE (e_datagood); DELETE FROM Data; SELECT (1)'."},
        {"missing column", "UPDATE Questions SET Name = 'Q9' WHERE ID = 2",
         "Can't open query 'SELECT [Q9], Count(*) AS cnt FROM data WHERE (e_datagood) GROUP BY [Q9]'."},
    };
    for (const auto& c : cases) {
        // Each case damages the database, so the next one starts from a new file.
        fs::remove(m_database);
        SetUp();
        Execute(c.sql);
        try {
            Run();
            ADD_FAILURE() << c.why;
        } catch (const CKSException& e) {
            EXPECT_EQ(e.m_message, c.message) << c.why;
        }
        // Compared as a whole, so no part of an unfinished report may be left around the error
        // text.
        EXPECT_EQ(FileText(m_report), errorPage) << c.why;
        // Checked before the test opens its own connection, which would count as a handle.
        EXPECT_EQ(OpenHandles(m_database), 0) << c.why;
        CDaoDatabase database;
        database.Open(m_database);
        // All six rows remain, so the DELETE inside the second filter was not carried out.
        EXPECT_EQ(database.GetTableDefInfo("Data").m_lRecordCount, 6) << c.why;
    }

    ReportRequest request = Request();
    request.reportPath = m_home / "no such folder/report.htm";
    try {
        GenerateReport(request);
        ADD_FAILURE() << "unwritable folder";
    } catch (const CKSException& e) {
        EXPECT_EQ(e.m_message, "Invalid report path '" + request.reportPath + "'.  Check WEB settings.");
    }
}

// Covers the two reasons for refusing a report path, its name and what already lies there, and
// then links among the files written beside the report. The file .bashrc stands for something
// outside the report folder and must keep its content throughout.
TEST_F(ReportTest, WritesOnlyWebPagesAndNeverThroughALink)
{
    const std::string secret = m_home / ".bashrc";
    const auto plant = [&] {
        std::ofstream(secret) << "alias ls=ls";
        return secret;
    };
    plant();
    // Expected when the name itself is not that of a web page, hidden names included.
    const auto refused = [&](const std::string& path) {
        return "The Local Report Location '" + path +
               "' must name a file ending in .htm or .html.  Check WEB settings.";
    };
    // Expected when the name is acceptable but something other than a plain file with a single
    // name is there.
    const auto linked = [](const std::string& path) {
        return "The Local Report Location '" + path +
               "' is a link or not a plain file, which a report does not write through.  Check WEB settings.";
    };
    const std::string web = m_home / "web";
    // A folder with a web page's name passes the check of the name and so reaches the check of its
    // kind.
    fs::create_directories(web + "/a.htm");
    // Opening a pipe for writing waits for a reader, so a run that merely opened it would hang
    // here instead of failing.
    mkfifo((web + "/pipe.htm").c_str(), 0600);
    fs::create_symlink(secret, web + "/linked.htm");
    // A hard link looks like a plain file; writing to it would change .bashrc, since both names
    // share one content.
    fs::create_hard_link(secret, web + "/hard.htm");
    const struct
    {
        const char* why;
        std::string path;
        std::string message;
    } cases[] = {
        {"a dot file", secret, refused(secret)},
        {"a hidden web page", web + "/.hidden.htm", refused(web + "/.hidden.htm")},
        {"another kind of file", m_home / "notes.txt", refused(m_home / "notes.txt")},
        {"no name", web + "/", refused(web + "/")},
        {"a folder", web + "/a.htm", linked(web + "/a.htm")},
        {"a pipe", web + "/pipe.htm", linked(web + "/pipe.htm")},
        {"a link to a file outside the report folder", web + "/linked.htm", linked(web + "/linked.htm")},
        {"a second name of a file", web + "/hard.htm", linked(web + "/hard.htm")},
    };
    for (const auto& c : cases) {
        ReportRequest request = Request();
        request.reportPath = c.path;
        try {
            GenerateReport(request);
            ADD_FAILURE() << c.why;
        } catch (const CKSException& e) {
            EXPECT_EQ(e.m_message, c.message) << c.why;
        }
        // Checked after every case, so a change is reported with the path that caused it.
        EXPECT_EQ(FileText(secret), "alias ls=ls") << c.why;
        EXPECT_FALSE(fs::exists(web + "/.hidden.htm")) << c.why;
        EXPECT_FALSE(fs::exists(m_home / "notes.txt")) << c.why;
    }
    // The link was refused, not replaced by a file.
    EXPECT_TRUE(fs::is_symlink(web + "/linked.htm"));

    // A link among the answer pages ends the run there; a link among the style files is left as it is.
    fs::create_symlink(secret, web + "/report_1.htm");
    // The target doesn't exist, so writing through this link would show as a new made.css.
    fs::create_symlink(m_home / "made.css", web + "/RepStyle.css");
    // report_1.htm is the page of Q4 for the group Web, which every full run writes.
    EXPECT_THROW(Run(), CKSException);
    EXPECT_EQ(FileText(secret), "alias ls=ls");
    fs::remove(web + "/report_1.htm");
    Run();
    EXPECT_FALSE(fs::exists(m_home / "made.css"));
    // The run completes this time: a link in place of a style file is left alone, where one in
    // place of an answer page stops the run.
    EXPECT_TRUE(fs::is_symlink(web + "/RepStyle.css"));
    EXPECT_EQ(FileText(secret), "alias ls=ls");

    // Either ending, in any letter case, is a web page.
    ReportRequest request = Request();
    request.reportPath = web + "/Staff.HTML";
    GenerateReport(request);
    EXPECT_NE(FileText(request.reportPath).find("Table Of Contents:"), std::string::npos);
}

// The ids 4, 6 and 7 are Q4, Q6 and Q7. The text share and the Yes/No bars come out as before, so
// neither depends on response rows; Q7 has lost its range bounds and still gets its section.
TEST_F(ReportTest, QuestionsWithoutResponseRowsStillReport)
{
    Execute("DELETE FROM Responses WHERE QuestionID IN (4, 6, 7)");
    const std::string page = Run();
    EXPECT_NE(Section(page, "Q4").find(">" + F + "60%&nbsp" + FF), std::string::npos);
    EXPECT_NE(Section(page, "Q6").find(Bar1(75, 153, 52)), std::string::npos);
    EXPECT_NE(Section(page, "Q7").find("# Total"), std::string::npos);
}

// With no database at the given path, the generator asks createDatabase to make one at a path it
// chooses, reports from that and deletes it, whether the run succeeds or throws.
TEST_F(ReportTest, FormNeverLockedReportsFromATemporaryDatabase)
{
    fs::remove(m_database);
    ReportRequest request = Request();
    // Takes the chosen path from the callback; if it is still empty after the run, the callback
    // was never called.
    std::string made;
    request.createDatabase = [&made](const std::string& path) {
        made = path;
        CreateFormDatabase(path, FORM, COLUMNS);
        return true;
    };
    const std::string page = Run(request);
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(made.ends_with(".mdb"));
    EXPECT_FALSE(fs::exists(made));
    for (const Question& question : FORM)
        EXPECT_NE(page.find("<A HREF=\"#" + question.name + "\">"), std::string::npos) << question.name;
    // The new database has no data rows, so each question is listed but counts 0 and shows dashes.
    EXPECT_NE(Section(page, "Q2").find(">" + F + "0" + FF + "</td>"), std::string::npos);
    EXPECT_NE(Section(page, "Q2").find("<center>-</center>"), std::string::npos);

    // A failing run deletes its temporary database too.
    request.createDatabase = [&made](const std::string& path) {
        made = path;
        CreateFormDatabase(path, FORM, COLUMNS);
        // The filter can't be parsed, so the run fails after the temporary file has been made.
        AddGroup(path, "Broken", "e_datagood AND AND");
        return true;
    };
    EXPECT_THROW(GenerateReport(request), CKSException);
    EXPECT_FALSE(fs::exists(made));

    // Returning false reports that no database could be made, which must end the run with an
    // exception.
    request.createDatabase = [](const std::string&) { return false; };
    try {
        GenerateReport(request);
        ADD_FAILURE() << "no temporary database";
    } catch (const CKSException& e) {
        // The rest of the message holds a path chosen during the run, so only its start is
        // compared.
        EXPECT_TRUE(e.m_message.starts_with("Can't create temporary DB '")) << e.m_message;
    }
}

} // namespace
