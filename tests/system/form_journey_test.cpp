// The form journey, through the real program on a display of its own, with a real FTP server on loopback: the example
// form is opened, locked and given its recipients through the menus, its report is written on request of an
// automation client and published by FTP, and the program's database, the report and the uploaded files are checked
// from outside.

#include "tests/support/file_bytes.h"
#include "tests/support/ftp_server.h"
#include "tests/system/desktop_journey.h"
#include "tests/system/wait.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr auto FILE_LIMIT = std::chrono::seconds(30);

using DesktopJourney = CDesktopJourney;

// The program writes while we look: the query's rows once they are these, or the last rows seen.
std::string RowsOnceThey(const std::string& database, const std::string& query, const std::string& expected)
{
    std::string rows;
    WaitFor([&] { return (rows = Sql(database, query)) == expected; }, FILE_LIMIT);
    return rows;
}

TEST_F(DesktopJourney, AFormIsLockedGivenItsRecipientsReportedAndPublished)
{
    std::filesystem::create_directories(m_home / "forms");
    const std::string form = m_home / "forms/staff_survey.qnf";
    const std::string database = m_home / "forms/staff_survey.mdb";
    std::filesystem::copy_file(QUORIN_SOURCE_DIR "/examples/staff_survey.qnf", form);
    {
        // A comment after an address, an empty line and a repeated address, as people write such lists.
        std::ofstream(m_home / "addresses.txt") << "ann@example.org\n"
                                                << "bob@example.org  Bob in Sales\n"
                                                << "\n"
                                                << "carl@example.org\n"
                                                << "ann@example.org\n";
    }

    std::filesystem::create_directories(m_home / "site");
    CFtpServer ftp(m_home / "site");

    StartQuorin({form});
    // "Unable to locate INI settings (Normal for first time users).  Using default values"
    AnswerBox();

    Front("^Quorin - staff_survey\\.qnf$");
    PressKeys({"alt+o", "Return"}); // Form > Lock Document
    ASSERT_TRUE(
        WaitFor([&] { return Sql(database, "SELECT Text, SQL FROM Groups;") == "Total|e_datagood\n"; }, FILE_LIMIT))
        << "the lock made no database";
    const std::string questions = "Q1_1|0|3\nQ2|1|4\nQ3|2|1\nQ4|4|1\nQ5|5|1\nQ6|3|1\n";
    EXPECT_EQ(RowsOnceThey(database, "SELECT Name, Type, ResponseCount FROM Questions ORDER BY ID;", questions),
              questions);
    const std::string columns = "Q1_1 Q1_2 Q1_3 Q2 Q3 Q4 Q5 Q6\n";
    EXPECT_EQ(RowsOnceThey(database,
                           "SELECT group_concat(name, ' ') FROM pragma_table_info('Data') WHERE name LIKE 'Q%';",
                           columns),
              columns);

    Front("^Quorin - staff_survey\\.qnf$");
    PressKeys({"alt+o", "i", "Down", "Return"}); // Form > Import > Text File...
    ChooseFile("Select file with email addresses", m_home / "addresses.txt");
    // "3 addresses imported, 1 duplicates (not imported), 0 ignored.  All records are dated ..."
    ASSERT_TRUE(WaitFor([this] { return !Boxes().empty(); }, FILE_LIMIT)) << WindowTitles();
    EXPECT_EQ(Sql(database, "SELECT e_Addr, e_Action, e_ActionDone FROM Data ORDER BY e_Id;"),
              "ann@example.org|2001|0\nbob@example.org|2001|0\ncarl@example.org|2001|0\n");
    EXPECT_EQ(Sql(database, "SELECT count(DISTINCT e_Dt) FROM Data;"), "1\n") << "one import, one time";
    AnswerBox();

    // An automation client reports on the same form while the operator has it open.
    const std::string document = Quoted(CallQuorin("/com/kestrane/Quorin", "com.kestrane.Quorin.CreateDocument"));
    ASSERT_FALSE(document.empty());
    EXPECT_EQ(CallQuorin(document, "com.kestrane.Quorin.Document.Open", {form}), "(true,)\n");
    const std::string report = m_home / "report/staff.htm";
    std::filesystem::create_directories(m_home / "report");
    CallQuorin(document, "com.kestrane.Quorin.Document.RunReports", {report, "@av []", "@av []"});
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(report); }, FILE_LIMIT));
    const std::string page = FileText(report);
    EXPECT_NE(page.find("How do you find the new canteen?"), std::string::npos);
    EXPECT_NE(page.find("Total"), std::string::npos);
    CallQuorin(document, "com.kestrane.Quorin.Document.Release");

    CloseForm();
    // The report's page, the pages of its text answers, its style sheet and its pictures.
    std::vector<std::string> reportFiles;
    for (const auto& entry : std::filesystem::directory_iterator(m_home / "report"))
        reportFiles.push_back(entry.path().filename().string());
    EXPECT_GT(reportFiles.size(), 3u);
    const auto published = [&] {
        for (const std::string& name : reportFiles)
            if (FileText(m_home / ("site/" + name)) != FileText(m_home / ("report/" + name)))
                return false;
        return true;
    };
    PublishByFtp(m_home / "report", ftp.Address(), ftp.GetOptions().user, ftp.GetOptions().password, published);
    EXPECT_TRUE(published());

    EXPECT_TRUE(ExitThroughMenu()) << m_quorin->Log();
    const std::string settings = FileText(m_home / "config/Kestrane: Quorin/Quorin.conf");
    EXPECT_NE(settings.find("Prefs="), std::string::npos) << "the settings were kept";
}

} // namespace
