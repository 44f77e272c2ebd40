/*
 * Checks the import of addresses from a text file, and then the document's companion paths,
 * settings sections, reply address and status text. Import writes a file, queues its path for the
 * file dialog and runs the command; Recipients reads the table back. Boxes and rows pile up within
 * a test, so a test clears f.boxes before it counts messages again, and later imports meet the
 * rows of earlier ones. SetUp saves and locks the form first, since OpenQuery needs both.
 */
#include "foundation/file_utils.h"
#include "platform/core/format.h"
#include "tests/engine/document/document_fixture.h"

#include "tests/support/user_locale.h"

#include <gtest/gtest.h>

namespace {

const CDateTime IMPORT_TIME = CDateTime::FromParts(2026, 3, 4, 15, 16, 17);

struct Recipient
{
    std::string address;
    long action;
    CDateTime dt;
    // Compares every member, so EXPECT_EQ on two lists covers address, action and date at once.
    bool operator==(const Recipient&) const = default;
};

class AddressImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetClockSource([] { return IMPORT_TIME; });
        AddQuestion(f.document->m_qnDoc.m_formInfo, QTYPE_TEXT, "Town", {"Town"});
        f.SaveAs("Staff.qnf");
        f.document->OnLock();
        ASSERT_TRUE(f.document->m_qnDoc.m_bLocked);
        f.boxes.m_boxes.clear();
    }
    void TearDown() override { SetClockSource({}); }

    // Overwrites the same file each time. The path must be queued before the command runs, since
    // the file dialog counts as cancelled when none is waiting.
    void Import(const std::string& text)
    {
        const std::string path = f.home / "addresses.txt";
        WriteTextFile(path, text, false);
        f.host.m_paths.push_back(path);
        f.document->OnImportTextFile();
    }

    std::vector<Recipient> Recipients()
    {
        CQNDataSet records;
        EXPECT_TRUE(f.document->m_qnDoc.OpenQuery(&records, QUERY_ALL));
        std::vector<Recipient> result;
        for (; !records.IsEOF(); records.MoveNext())
            result.push_back({records.m_e_Addr, records.m_e_Action, records.m_e_Dt});
        return result;
    }

    // The summaries date the records in the user's format; the neutral one here.
    CEnvironmentVariable m_locale{"LC_ALL", "C"};
    CDocumentFixture f;
};

} // namespace

TEST_F(AddressImportTest, TakesTheFirstWordOfEachLineOnce)
{
    // The second line starts with blanks and the third is empty: neither gives an address, and
    // neither is counted as ignored. The carriage return after bob does not become part of the
    // address.
    Import("ann@example.org and some words\n  indented@example.org\n\nbob@example.org\r\n");
    EXPECT_EQ(f.host.m_dialogTitles.back(), "Select file with email addresses");
    ASSERT_EQ(f.boxes.m_boxes.size(), 1u);
    EXPECT_EQ(f.boxes.m_boxes[0].text, "2 addresses imported, 0 duplicates (not imported), 0 ignored.  All records are "
                                       "dated 03/04/26 15:16:17");
    EXPECT_EQ(f.boxes.m_boxes[0].helpContext, 32969u);
    const std::vector<Recipient> expected = {{"ann@example.org", ACTION_INITIAL, IMPORT_TIME},
                                             {"bob@example.org", ACTION_INITIAL, IMPORT_TIME}};
    EXPECT_EQ(Recipients(), expected);

    // The same file again adds nothing; the address is looked up ignoring case.
    SetClockSource([] { return IMPORT_TIME.AddSeconds(60); });
    f.boxes.m_boxes.clear();
    Import("ann@example.org\nBOB@example.org\n");
    ASSERT_EQ(f.boxes.m_boxes.size(), 1u);
    EXPECT_EQ(f.boxes.m_boxes[0].text, "0 addresses imported, 2 duplicates (not imported), 0 ignored.  All records are "
                                       "dated 03/04/26 15:17:17");
    // The summary shows the later time, but the rows keep the date of the first import: a
    // duplicate is not dated anew.
    EXPECT_EQ(Recipients(), expected);
}

// Importing an address that rows made by web answers hold gives it as the operator's own: those rows may be
// mailed from now on; a row that the operator made keeps its flags.
TEST_F(AddressImportTest, AnImportedDuplicateMakesTheWebRowsThatHoldItTheOperators)
{
    // e_New is set in every row made here, so a cleared flag can only come from the import.
    const auto add = [&](const std::string& address, bool web) {
        CQNDataSet records;
        EXPECT_TRUE(f.document->m_qnDoc.OpenQuery(&records, QUERY_APPEND));
        records.AddNew();
        records.m_e_Addr = address;
        records.m_e_WWW = web;
        records.m_e_New = true;
        records.Update();
    };
    // Two web rows hold the same address, so clearing the flag in the first match alone would not
    // be enough.
    add("victim@elsewhere.example", true);
    add("victim@elsewhere.example", true);
    add("other@elsewhere.example", true);
    add("zoe@elsewhere.example", false);
    Import("VICTIM@elsewhere.example\nzoe@elsewhere.example\n");
    CQNDataSet records;
    ASSERT_TRUE(f.document->m_qnDoc.OpenQuery(&records, QUERY_ALL));
    std::vector<std::string> rows;
    for (; !records.IsEOF(); records.MoveNext())
        rows.push_back(records.m_e_Addr + (records.m_e_New ? " new" : " given"));
    EXPECT_EQ(rows, (std::vector<std::string>{"victim@elsewhere.example given", "victim@elsewhere.example given",
                                              "other@elsewhere.example new", "zoe@elsewhere.example new"}));
    // Duplicates are counted by imported address, not by row: victim stands in two rows and counts
    // once, zoe makes the second. Only the first 45 characters are compared.
    EXPECT_EQ(f.boxes.m_boxes.back().text.substr(0, 45), "0 addresses imported, 2 duplicates (not impor");
}

namespace {

// The text's UTF-16 code units as bytes after a byte-order mark, as editors save "Unicode" text.
std::string Utf16File(std::u16string_view text, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // A character beyond 16 bits is already two units here, and each goes out on its own. The
    // letter a, 0x0061, becomes the bytes 61 00 in little-endian order and 00 61 in big-endian
    // order.
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

} // namespace

TEST_F(AddressImportTest, CountsAnAddressWithLettersBeyondAsciiAsIgnoredInEveryEncoding)
{
    // Chinese and an emoji (beyond the 16-bit units), accented letters inside the address and at the start of its
    // line: none has a place in the code page that addresses are kept in, none may come in as "?".
    const std::u16string wide = u"\u5F20\u4F1F@example.cn\r\n\U0001F600@example.org\r\njos\u00E9@example.org words\r\n"
                                u"\u00E9t\u00E9@example.org\r\n";
    // Each text holds one plain ASCII address, different every time, so each import must add one
    // row and find no duplicate. In the Windows-1252 text the byte E9 is followed by @ or t, which
    // is not valid UTF-8, so the two encodings can be told apart.
    const struct
    {
        const char* why;
        std::string text;
        long ignored;
    } cases[] = {
        {"UTF-8", "jos\xC3\xA9@example.org\n\xC3\xA9t\xC3\xA9@example.org\nann@example.org\n", 2},
        {"Windows-1252", "jos\xE9@example.org words\nbob@example.org\n\xE9t\xE9@example.org\n", 2},
        {"UTF-8 with its mark", "\xEF\xBB\xBF\xE5\xBC\xA0\xE4\xBC\x9F@example.cn\ncy@example.org\n", 1},
        {"UTF-16, little-endian", Utf16File(wide + u"dora@example.org\r\n", false), 4},
        {"UTF-16, big-endian", Utf16File(u"ed@example.org\r\n" + wide, true), 4},
    };
    std::size_t imported = 0;
    for (const auto& c : cases) {
        f.boxes.m_boxes.clear();
        Import(c.text);
        ASSERT_EQ(f.boxes.m_boxes.size(), 1u) << c.why;
        EXPECT_EQ(f.boxes.m_boxes[0].text, Sprintf("1 addresses imported, 0 duplicates (not imported), %ld ignored.  "
                                                   "All records are dated 03/04/26 15:16:17",
                                                   c.ignored))
            << c.why;
        // Rows of earlier cases stay in the table, so the total is 1 after the first case and 5
        // after the last.
        EXPECT_EQ(Recipients().size(), ++imported) << c.why;
    }
    std::vector<std::string> addresses;
    for (const Recipient& r : Recipients())
        addresses.push_back(r.address);
    EXPECT_EQ(addresses, (std::vector<std::string>{"ann@example.org", "bob@example.org", "cy@example.org",
                                                   "dora@example.org", "ed@example.org"}));
}

TEST_F(AddressImportTest, AsksBeforeLeavingOutAddressesThatAreTooLong)
{
    // The address has 118 + 12 = 130 characters. Answering No drops the two good ones as well and
    // shows no summary; answering Yes imports them and counts the long one as ignored.
    const std::string tooLong = std::string(118, 'x') + "@example.org";
    const std::string text = "ann@example.org\n" + tooLong + "\nbob@example.org\n";
    f.boxes.Answer(IDNO);
    Import(text);
    ASSERT_EQ(f.boxes.m_boxes.size(), 1u);
    EXPECT_EQ(f.boxes.m_boxes[0].text,
              "1 addresses are too long too import.  Should the 2 good addresses be imported?");
    EXPECT_EQ(f.boxes.m_boxes[0].type, MB_YESNO | MB_ICONQUESTION | MB_HELP);
    EXPECT_TRUE(Recipients().empty());

    f.boxes.m_boxes.clear();
    f.boxes.Answer(IDYES);
    Import(text);
    ASSERT_EQ(f.boxes.m_boxes.size(), 2u);
    EXPECT_EQ(f.boxes.m_boxes[1].text, "2 addresses imported, 0 duplicates (not imported), 1 ignored.  All records are "
                                       "dated 03/04/26 15:16:17");
    EXPECT_EQ(Recipients().size(), 2u);
}

TEST_F(AddressImportTest, ALongLineIsOneLineAndAByteOrderMarkHidesNoAddress)
{
    const struct
    {
        const char* why;
        std::string text;
        std::vector<std::string> addresses;
    } cases[] = {
        {"blanks past any buffer", std::string(400, ' ') + "b@example.org\nc@example.org\n", {"c@example.org"}},
        {"words past any buffer", "d@example.org " + std::string(400, 'w') + "\n", {"d@example.org"}},
        {"UTF-8 mark",
         "\xEF\xBB\xBF"
         "e@example.org\nf@example.org\n",
         {"e@example.org", "f@example.org"}},
        {"UTF-16 mark",
         std::string("\xFF\xFEg\0@\0x\0.\0o\0r\0g\0\r\0\n\0h\0@\0x\0.\0o\0r\0g\0", 34),
         {"g@x.org", "h@x.org"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> before;
        for (const Recipient& r : Recipients())
            before.push_back(r.address);
        Import(c.text);
        std::vector<std::string> added;
        for (const Recipient& r : Recipients())
            added.push_back(r.address);
        // Relies on earlier rows coming first: cutting off as many as there were before leaves
        // those that this import added.
        added.erase(added.begin(), added.begin() + static_cast<long>(before.size()));
        EXPECT_EQ(added, c.addresses) << c.why;
    }
    // A 400-character address is one address that is too long, not several short ones.
    f.boxes.m_boxes.clear();
    f.boxes.Answer(IDYES);
    Import(std::string(400, 'z') + "@example.org\n");
    ASSERT_FALSE(f.boxes.m_boxes.empty());
    // All 412 characters count as one address, and the question is asked even though no good
    // address is left.
    EXPECT_EQ(f.boxes.m_boxes[0].text,
              "1 addresses are too long too import.  Should the 0 good addresses be imported?");
}

TEST_F(AddressImportTest, AFailureHalfwayTakesBackEveryRowOfTheImport)
{
    // The database refuses the third address, as a full disk or a damaged file would.
    ASSERT_TRUE(Recipients().empty()) << "the form's database is open";
    // In SQLite, ABORT undoes only the failing statement and keeps the earlier ones of the
    // transaction, so a and b disappear only because the import takes them back itself. The
    // trigger goes in through the document's own database, which has to be open by now; reading
    // the recipients above sees to that.
    f.document->m_qnDoc.m_database.Execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON Data WHEN NEW.e_Addr = 'c@example.org' "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    Import("a@example.org\nb@example.org\nc@example.org\nd@example.org\n");
    EXPECT_TRUE(Recipients().empty());
    ASSERT_EQ(f.boxes.m_boxes.size(), 1u);
    EXPECT_NE(f.boxes.m_boxes[0].text.find("disk full"), std::string::npos) << f.boxes.m_boxes[0].text;

    // The form goes on working: the same file imports once the fault is gone.
    f.document->m_qnDoc.m_database.Execute("DROP TRIGGER refuse");
    Import("a@example.org\nb@example.org\n");
    EXPECT_EQ(Recipients().size(), 2u);
}

TEST_F(AddressImportTest, StopsAtACancelledDialogOrAMissingFile)
{
    // No path is queued, so the dialog counts as cancelled and the command ends without a message.
    f.document->OnImportTextFile();
    EXPECT_TRUE(f.boxes.m_boxes.empty());
    f.host.m_paths.push_back(f.home / "missing.txt");
    f.document->OnImportTextFile();
    ASSERT_EQ(f.boxes.m_boxes.size(), 1u);
    EXPECT_EQ(f.boxes.m_boxes[0].text, "Can't open '" + (f.home / "missing.txt") + "'.");
}

TEST(AddressImport, IsOfferedOnceTheFormIsSavedAndReachesTheHostsDialogs)
{
    CDocumentFixture f;
    EXPECT_FALSE(f.document->CanImport());
    // Saving is enough for the import to be offered, although the form is not locked yet.
    f.SaveAs("Staff.qnf");
    EXPECT_TRUE(f.document->CanImport());
    f.document->OnImportSingle();
    EXPECT_EQ(f.host.m_quickAdds, 1);
    f.document->OnImportDatabase();
    ASSERT_EQ(f.boxes.m_boxes.size(), 1u);
    EXPECT_EQ(f.boxes.m_boxes[0].text, "Sorry, This feature is not yet complete.\nImporting from databases.");
}

TEST(CompanionFiles, LieBesideTheDocumentWithALowerCaseName)
{
    // Only the file name changes case, and only its last extension is replaced: Staff.Survey.QNF
    // gives STAFF.SURVEY and staff.survey.mdb. Without an extension the form name is empty, yet
    // the companion files still get their names, and the dot in Forms.d is not mistaken for an
    // extension. An empty path gives empty text throughout.
    const struct
    {
        const char* path;
        const char* formName;
        const char* folder;
        const char* database;
        const char* views;
        const char* web;
    } cases[] = {
        {"/home/Ann/My.Forms/Staff.qnf", "STAFF", "/home/Ann/My.Forms/", "/home/Ann/My.Forms/staff.mdb",
         "/home/Ann/My.Forms/staff.vew", "/home/Ann/My.Forms/staff.htm"},
        {"/home/Ann/Forms/Staff.Survey.QNF", "STAFF.SURVEY", "/home/Ann/Forms/", "/home/Ann/Forms/staff.survey.mdb",
         "/home/Ann/Forms/staff.survey.vew", "/home/Ann/Forms/staff.survey.htm"},
        {"/home/Ann/Forms.d/Staff", "", "/home/Ann/Forms.d/", "/home/Ann/Forms.d/staff.mdb",
         "/home/Ann/Forms.d/staff.vew", "/home/Ann/Forms.d/staff.htm"},
        {"", "", "", "", "", ""},
    };
    // Declared before the documents and so destroyed after them; GetSettings takes the default
    // sections from it.
    CTestHost host;
    for (const auto& c : cases) {
        CQuorinDoc document;
        document.SetPathName(c.path);
        const CQNDoc& data = document.m_qnDoc;
        EXPECT_EQ(data.GetFormName(), c.formName) << c.path;
        EXPECT_EQ(data.GetCompanionPath(PATH_FOLDER), c.folder) << c.path;
        EXPECT_EQ(data.GetCompanionPath(PATH_DATABASE), c.database) << c.path;
        EXPECT_EQ(data.GetCompanionPath(PATH_VIEWS), c.views) << c.path;
        EXPECT_EQ(data.GetCompanionPath(PATH_WEBFORM), c.web) << c.path;
        // A number that names no companion gives empty text.
        EXPECT_EQ(data.GetCompanionPath(5), "") << c.path;
    }
    CQuorinDoc document;
    EXPECT_EQ(document.m_qnDoc.GetSettings(8), nullptr);
    // Compares addresses, not contents: the caller gets the section in use itself, not a copy. An
    // unknown section number, as above, gives null.
    EXPECT_EQ(document.m_qnDoc.GetSettings(PREFS_MAIL), &host.m_defaultPrefs.m_mail);
    document.m_qnDoc.m_prefs.m_mail.m_bUseDefault = false;
    EXPECT_EQ(document.m_qnDoc.GetSettings(PREFS_MAIL), &document.m_qnDoc.m_prefs.m_mail);
}

TEST(FormData, AsksForTheReplyAddressInTheSectionInUse)
{
    CDocumentFixture f;
    CQNDoc& data = f.document->m_qnDoc;
    // An empty address brings up a box and the settings of the section in use: a null document and
    // 0 for the defaults, the document and 1 once it has its own section.
    EXPECT_EQ(data.GetReplyAddress(), "");
    ASSERT_EQ(f.boxes.m_boxes.size(), 1u);
    EXPECT_EQ(f.boxes.m_boxes[0].text,
              "You must enter an email address for this document in the Prefs:Mail dialog before proceeding.");
    EXPECT_EQ(f.boxes.m_boxes[0].helpContext, 153u);
    EXPECT_EQ(f.host.m_settingsOpened.back(), std::make_pair(static_cast<CQuorinDoc*>(nullptr), 0));

    data.m_prefs.m_mail.m_bUseDefault = false;
    EXPECT_EQ(data.GetReplyAddress(), "");
    EXPECT_EQ(f.host.m_settingsOpened.back(), std::make_pair(f.document.get(), 1));

    data.m_prefs.m_mail.m_mail.m_address = "survey@example.org";
    f.boxes.m_boxes.clear();
    EXPECT_EQ(data.GetReplyAddress(), "survey@example.org");
    EXPECT_TRUE(f.boxes.m_boxes.empty());
}

TEST(FormData, ShowsStatusTextsInTheWindowOnly)
{
    CDocumentFixture f;
    f.document->m_qnDoc.SetStatusText("Sending 3");
    EXPECT_EQ(f.window.m_status.m_steps, (std::vector<CTestProgress::Step>{{"Sending 3", -1, -100}}));
    // Neither of these has a window, and alone is not even part of a CQuorinDoc; the check is that
    // the calls return all the same.
    CQuorinDoc hidden;
    hidden.m_qnDoc.SetStatusText("nobody sees this");
    CQNDoc alone;
    alone.SetStatusText("nor this");
}
