#include "engine/database/data_set.h"
#include "engine/processing/reply_key.h"
#include "foundation/file_utils.h"
#include "mail/mail_message.h"
#include "platform/core/compound_file.h"
#include "tests/engine/document/document_fixture.h"
#include "tests/engine/model/archive_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <utility>

namespace {

// The columns a lock adds for the form of BuildSevenTypeForm, in table order. Question 1 takes two
// columns, Q1_1 and Q1_2, and the other questions take one each, so seven questions give eight
// names. Comparisons use the whole vector, so the order counts too.
const std::vector<std::string> SEVEN_TYPE_COLUMNS = {"Q1_1", "Q1_2", "Q2", "Q3", "Q4", "Q5", "Q6", "Q7"};

// Returns the columns that the questions added, by skipping the first 21 names of the table Data,
// which are its fixed columns. The table must have at least 21 columns, or the range would start
// beyond its end. A change to the number of fixed columns has to be followed here, or a fixed name
// would show up as a question's column.
std::vector<std::string> ResponseColumns(const std::string& databasePath)
{
    CDaoDatabase database;
    database.Open(databasePath);
    std::vector<std::string> names = ColumnNames(database, "Data");
    return {names.begin() + 21, names.end()};
}

// Counts through a connection of its own, so the result reflects what the database file holds and
// not what a document keeps in memory. The caller passes the complete SELECT statement.
long CountRows(const std::string& databasePath, const std::string& sql)
{
    CDaoDatabase database;
    database.Open(databasePath);
    CDaoRecordset rows(&database);
    rows.Open(DAO_OPEN_DYNASET, sql);
    return rows.GetRecordCount();
}

// Runs the command through the shell and collects its standard output. An empty string comes back
// when the pipe cannot be opened, and the exit status is not reported, so a failing command shows
// only in the text that is absent from the result.
std::string OutputOf(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    // fgets takes at most 255 characters at a time here. A longer line arrives in several pieces,
    // which the loop joins again without loss.
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    pclose(pipe);
    return output;
}

bool LoadsInto(CQuorinDoc& document, const std::string& path)
{
    return document.OnOpenDocument(path);
}

} // namespace

// Follows one file through save, load, lock, answers, unlock, an edit and a second lock. The later
// steps build on the state left by the earlier ones, so their order cannot be changed freely.
TEST(FormDocument, SavesLoadsLocksChangesAndUnlocksAFormWithEveryQuestionType)
{
    CDocumentFixture f;
    BuildSevenTypeForm(f.document->m_qnDoc.m_formInfo);
    f.document->m_qnDoc.m_prefs.m_formTitle = "Staff survey";
    f.document->SetModifiedFlag();
    const std::string path = f.SaveAs("My-Forms-Staff.qnf");
    EXPECT_EQ(f.document->GetTitle(), "My-Forms-Staff.qnf");
    EXPECT_FALSE(f.document->IsModified());

    CQuorinDoc loaded;
    CTestWindow window;
    // The window is attached before the document is opened, so that the reload caused by the open
    // is counted.
    loaded.SetWindow(&window);
    ASSERT_TRUE(LoadsInto(loaded, path));
    EXPECT_EQ(window.m_reloads, 1);
    CFormInfo& form = loaded.m_qnDoc.m_formInfo;
    // This count is the base for the check at the end of the test, where one more question with a
    // single response brings it to 19.
    ASSERT_EQ(form.m_targets.GetSize(), 17);
    EXPECT_EQ(form.m_templateText, f.document->m_qnDoc.m_formInfo.m_templateText);
    EXPECT_EQ(form.m_messageText, f.document->m_qnDoc.m_formInfo.m_messageText);
    EXPECT_EQ(loaded.m_qnDoc.m_prefs.m_formTitle, "Staff survey");
    EXPECT_EQ(dynamic_cast<CQNQuestion&>(*form.m_targets.GetAt(3)).m_type, QTYPE_SINGLE_CHOICE);
    // The form name is the file's title in upper case without its extension, while the database
    // file uses the lower-case spelling.
    EXPECT_EQ(loaded.m_qnDoc.GetFormName(), "MY-FORMS-STAFF");

    // Lock: the database appears beside the document, named in lower case.
    f.boxes.m_boxes.clear();
    loaded.OnLock();
    EXPECT_TRUE(f.boxes.m_boxes.empty()) << f.boxes.m_boxes.front().text;
    EXPECT_TRUE(loaded.m_qnDoc.m_bLocked);
    EXPECT_EQ(window.m_panes.back(), PANE_EDIT);
    EXPECT_EQ(window.m_lockIcons.back(), true);
    EXPECT_EQ(loaded.GetLockCommandText(), "Unlock Document");
    const std::string databasePath = f.home / "my-forms-staff.mdb";
    ASSERT_TRUE(FileExists(databasePath));
    EXPECT_EQ(ResponseColumns(databasePath), SEVEN_TYPE_COLUMNS);
    {
        // A second document reads the same file, which shows that the lock was written to disk and
        // is not just a flag in the first document's memory.
        CQuorinDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(path));
        EXPECT_TRUE(reopened.m_qnDoc.m_bLocked);
    }

    // Two recipients answer.
    {
        // The inner scope closes the record set before the document is unlocked and its table is
        // changed.
        CQNDataSet records;
        ASSERT_TRUE(loaded.m_qnDoc.OpenQuery(&records, QUERY_APPEND));
        for (const char* address : {"ann@example.org", "bob@example.org"}) {
            records.AddNew();
            records.m_e_Addr = address;
            // Q8 does not exist yet when these rows are written. Both rows answer Q3 with the same
            // town, so one query can find them again after the table has grown.
            records.SetFieldValue("Q3", CVariant(std::string("Leeds")));
            records.Update();
        }
    }

    // Unlock, add a question in the editor, and lock again: the rows stay, the new column starts empty.
    f.boxes.Answer(IDYES);
    loaded.OnLock();
    EXPECT_FALSE(loaded.m_qnDoc.m_bLocked);
    EXPECT_EQ(loaded.GetLockCommandText(), "Lock Document");
    // The hook stands for an edit that the window still holds when it is asked to store its
    // contents. The store may run more than once during a lock, and std::exchange returns the old
    // value while setting the flag, so the question is added on the first call alone and the form
    // gains exactly one column.
    bool added = false;
    window.m_onStore = [&form, &added] {
        if (!std::exchange(added, true))
            AddQuestion(form, QTYPE_YESNO, "Newsletter?", {"Yes"});
    };
    // Drops the box of the unlock, so that the count below covers the second lock alone.
    f.boxes.m_boxes.clear();
    f.boxes.Answer(IDOK);
    loaded.OnLock();
    ASSERT_EQ(f.boxes.m_boxes.size(), 1u);
    EXPECT_EQ(f.boxes.m_boxes[0].text, "It is recommended that you backup your form related files before "
                                       "continuing.\nDo you wish to proceed?");
    EXPECT_TRUE(loaded.m_qnDoc.m_bLocked);
    // The added question is the eighth, so its default column is Q8, and it follows the existing
    // columns instead of changing their order.
    std::vector<std::string> expected = SEVEN_TYPE_COLUMNS;
    expected.push_back("Q8");
    EXPECT_EQ(ResponseColumns(databasePath), expected);
    // Both conditions matter: the town shows that the old answers survived the second lock, and
    // the null shows that the new column was not filled for them. Two rows went in, so two must
    // match.
    EXPECT_EQ(CountRows(databasePath, "SELECT * FROM Data WHERE Q3 = 'Leeds' AND Q8 IS NULL"), 2);

    f.boxes.Answer(IDYES);
    loaded.OnLock();
    // A fresh document reads the file again, so both the released lock and the added question must
    // have been saved. A question with one response makes two targets, hence 17 + 2 = 19.
    CQuorinDoc unlocked;
    ASSERT_TRUE(unlocked.OnOpenDocument(path));
    EXPECT_FALSE(unlocked.m_qnDoc.m_bLocked);
    EXPECT_EQ(unlocked.m_qnDoc.m_formInfo.m_targets.GetSize(), 19);
}

// Without a path there is no place for the database, so the lock is refused with one message, the
// document stays unlocked and the window is sent to the edit pane once. Such a form cannot import
// either.
TEST(FormDocument, LockingAnUnsavedFormAsksForASaveFirst)
{
    CDocumentFixture f;
    BuildSevenTypeForm(f.document->m_qnDoc.m_formInfo);
    f.document->OnLock();
    ASSERT_EQ(f.boxes.m_boxes.size(), 1u);
    EXPECT_EQ(f.boxes.m_boxes[0].text, "\nYou must first save the document before creating a database.");
    EXPECT_FALSE(f.document->m_qnDoc.m_bLocked);
    EXPECT_EQ(f.window.m_panes, std::vector<int>{PANE_EDIT});
    EXPECT_FALSE(f.document->CanImport());
}

TEST(FormDocument, RefusesToLockWithACustomNameThatCannotNameAColumn)
{
    // Names for question 2 and the box each must produce. A null message means that only the
    // common wording about a forbidden character is compared. The long name has 33 characters
    // against a limit of 32. The reserved names are matched without regard to case or outer
    // blanks: 'E_ID ' collides with e_Id, and the message quotes the name as typed beside the
    // column's own spelling.
    const struct
    {
        const char* why;
        std::string name;
        const char* message;
    } cases[] = {
        {"empty", "", "Question 2 has an empty column name, the document will not be locked."},
        {"too long for Questions.Name", std::string(33, 'n'),
         "The column name 'nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn' of question 2 is too long: its columns may have at most "
         "32 characters, the document will not be locked."},
        {"bracket", "Q]; DROP TABLE Data", nullptr},
        {"quote", "Q\"x", nullptr},
        {"apostrophe", "Town's", nullptr},
        {"markup", "<b>", nullptr},
        {"ampersand", "A&B", nullptr},
        {"control", "A\tB", nullptr},
        {"the recipient's address", "e_Addr",
         "The column name 'e_Addr' of question 2 is the name of the column e_Addr, which holds the recipient's "
         "address or the record's bookkeeping: give the question another column name, the document will not be "
         "locked."},
        {"a counter, padded as the database resolves it", " e_CntSent",
         "The column name ' e_CntSent' of question 2 is the name of the column e_CntSent, which holds the "
         "recipient's address or the record's bookkeeping: give the question another column name, the document "
         "will not be locked."},
        {"the id in other case", "E_ID ",
         "The column name 'E_ID ' of question 2 is the name of the column e_Id, which holds the recipient's "
         "address or the record's bookkeeping: give the question another column name, the document will not be "
         "locked."},
        {"the data map", "e_datamap",
         "The column name 'e_datamap' of question 2 is the name of the column e_Datamap, which holds the "
         "recipient's address or the record's bookkeeping: give the question another column name, the document "
         "will not be locked."},
    };
    // Each name gets a fixture of its own, so a database or a message from one case cannot
    // influence the next.
    for (const auto& c : cases) {
        CDocumentFixture f;
        // This question comes first only so that the one with the custom name is number 2, as the
        // expected messages say.
        AddQuestion(f.document->m_qnDoc.m_formInfo, QTYPE_YESNO, "Ok?", {"Yes"});
        AddQuestion(f.document->m_qnDoc.m_formInfo, QTYPE_TEXT, "Town", {"Town"}, c.name);
        f.SaveAs("Staff.qnf");
        f.boxes.m_boxes.clear();
        f.document->OnLock();
        EXPECT_FALSE(f.document->m_qnDoc.m_bLocked) << c.why;
        // The name is judged before the database is made, so a refused lock leaves no file behind.
        EXPECT_FALSE(FileExists(f.home / "staff.mdb")) << c.why;
        ASSERT_EQ(f.boxes.m_boxes.size(), 1u) << c.why;
        const std::string& text = f.boxes.m_boxes[0].text;
        if (c.message)
            EXPECT_EQ(text, std::string("STAFF\n") + c.message) << c.why;
        else
            EXPECT_NE(text.find("of question 2 holds a character that is not allowed"), std::string::npos)
                << c.why << ": " << text;
    }

    // The respondent's own columns may take an answer; no column of their name is added.
    for (const char* name : {"e_Name", "E_SUBJECT", " e_User", "e_Misc"}) {
        CDocumentFixture f;
        AddQuestion(f.document->m_qnDoc.m_formInfo, QTYPE_TEXT, "Town", {"Town"}, std::string(name));
        f.SaveAs("Staff.qnf");
        f.document->OnLock();
        EXPECT_TRUE(f.document->m_qnDoc.m_bLocked) << name;
        // The question is stored in one of the fixed columns, so nothing follows the first 21
        // names and the list is empty.
        EXPECT_TRUE(ResponseColumns(f.home / "staff.mdb").empty()) << name;
    }

    // A name at the limit serves.
    CDocumentFixture f;
    AddQuestion(f.document->m_qnDoc.m_formInfo, QTYPE_TEXT, "Town", {"Town"}, std::string(32, 't'));
    f.SaveAs("Staff.qnf");
    f.document->OnLock();
    EXPECT_TRUE(f.document->m_qnDoc.m_bLocked);
}

TEST(FormDocument, RefusesToLockTwoQuestionsThatWouldShareAColumn)
{
    // Question 4's custom name against the columns of questions 1 to 3: Q1, Q2 and Q3_1, Q3_2.
    const struct
    {
        std::string name;
        const char* message;
    } cases[] = {
        {"Q2", "Questions 2 and 4 would both keep their answers in the column 'Q2'"},
        {"q2", "Questions 2 and 4 would both keep their answers in the column 'q2'"},
        {" Q2", "Questions 2 and 4 would both keep their answers in the column 'Q2'"},
        {"Q1 ", "Questions 1 and 4 would both keep their answers in the column 'Q1'"},
        {"Q3_2", "Questions 3 and 4 would both keep their answers in the column 'Q3_2'"},
        {"q3_1", "Questions 3 and 4 would both keep their answers in the column 'q3_1'"},
        {"Q4", nullptr},
        {"Q3", nullptr},
        {"Q2_1", nullptr},
    };
    for (const auto& c : cases) {
        CDocumentFixture f;
        CFormInfo& form = f.document->m_qnDoc.m_formInfo;
        // The order of these four questions fixes the default names that the table relies on. Two
        // choices in question 3 give it two columns, and the custom name goes to question 4.
        AddQuestion(form, QTYPE_TEXT, "Name", {"Name"});
        AddQuestion(form, QTYPE_YESNO, "Ok?", {"Yes"});
        AddQuestion(form, QTYPE_MULTIPLE_CHOICE, "Teams", {"Sales", "Support"});
        AddQuestion(form, QTYPE_TEXT, "Town", {"Town"}, c.name);
        f.SaveAs("Staff.qnf");
        f.boxes.m_boxes.clear();
        f.document->OnLock();
        // Names without a message must lock, which guards against a check that refuses too much.
        if (!c.message) {
            EXPECT_TRUE(f.document->m_qnDoc.m_bLocked) << c.name;
            continue;
        }
        EXPECT_FALSE(f.document->m_qnDoc.m_bLocked) << c.name;
        EXPECT_FALSE(FileExists(f.home / "staff.mdb")) << c.name;
        ASSERT_EQ(f.boxes.m_boxes.size(), 1u) << c.name;
        EXPECT_EQ(f.boxes.m_boxes[0].text, std::string("STAFF\n") + c.message +
                                               ": give one of them another column name, the document will not be "
                                               "locked.")
            << c.name;
    }
}

TEST(FormDocument, RefusesToLockAFormWhoseNameItsReplyKeysCannotCarry)
{
    // Keys of "STAFF.2026" would read back as keys of the form STAFF, record 2026.
    const struct
    {
        const char* file;
        const char* message;
    } cases[] = {
        {"STAFF.2026.qnf", "STAFF.2026\nThe form name 'STAFF.2026' holds a '.', which its reply keys cannot carry. "
                           "Save the form under a file name whose title has no '.' (Save As..., for example "
                           "'STAFF-2026.qnf') and lock that, the document will not be locked."},
        {"Staff.2026.5.2001.qnf", nullptr},
        {".hidden.qnf", nullptr},
        {"Staff..qnf", nullptr},
        {"Staff .qnf", "STAFF \nThe form name 'STAFF ' ends in a blank, which its reply keys cannot carry. Save the "
                       "form under a file name whose title does not end in a blank (Save As..., for example "
                       "'Staff.qnf') and lock that, the document will not be locked."},
    };
    for (const auto& c : cases) {
        CDocumentFixture f;
        AddQuestion(f.document->m_qnDoc.m_formInfo, QTYPE_TEXT, "Town", {"Town"});
        f.SaveAs(c.file);
        f.boxes.m_boxes.clear();
        f.document->OnLock();
        EXPECT_FALSE(f.document->m_qnDoc.m_bLocked) << c.file;
        // The database path is asked of the document, because the file name differs from case to
        // case.
        EXPECT_FALSE(FileExists(f.document->m_qnDoc.GetCompanionPath(PATH_DATABASE))) << c.file;
        ASSERT_EQ(f.boxes.m_boxes.size(), 1u) << c.file;
        if (c.message)
            EXPECT_EQ(f.boxes.m_boxes[0].text, c.message);
        else
            EXPECT_NE(f.boxes.m_boxes[0].text.find("holds a '.', which its reply keys cannot carry"), std::string::npos)
                << f.boxes.m_boxes[0].text;
    }

    // The name that the refusal suggests for STAFF.2026 must itself be accepted, or the advice in
    // the message would lead nowhere.
    CDocumentFixture f;
    AddQuestion(f.document->m_qnDoc.m_formInfo, QTYPE_TEXT, "Town", {"Town"});
    f.SaveAs("Staff-2026.qnf");
    f.document->OnLock();
    EXPECT_TRUE(f.document->m_qnDoc.m_bLocked);
}

// The key of a message that a locked form composes, after mail has carried it, names this form. Every byte a
// file title can hold, in the middle of the name and at its end, and the markers and lengths around the limit:
// what the lock lets through must come back to the form; what it refuses says so.
TEST(FormDocument, LocksOnlyANameThatItsReplyKeysCarryBack)
{
    // Composes a message, puts its body through the change that mail makes to it, and then looks
    // for the key. A good key is not enough: the name in it must equal the form's own, since a key
    // can be well formed and still name another form.
    const auto readsBack = [](CQNDoc& form) {
        CMailMessage message;
        // Without a reply address the web page is left out; the text and its keys are whole.
        form.ComposeMessage(nullptr, nullptr, &message, ACTION_INITIAL, false, nullptr);
        // Every mail system sends the body so.
        NormalizeMailText(message.m_body);
        CQNFormKey key;
        return key.Locate(message.m_body) && key.m_status == KEYS_GOOD && key.m_formName == form.GetFormName();
    };
    // Titles to sweep: 254 bytes in two positions each, plus six special ones, 514 in all. For
    // these either outcome is accepted, as long as the lock and the keys agree.
    std::vector<std::string> titles;
    // Zero is left out because it would end the file name, and the slash because it separates
    // folders. The counter is an int, since an unsigned char could never reach 256 and the loop
    // would not end.
    for (int c = 1; c < 256; ++c) {
        if (c == '/')
            continue;
        titles.push_back("A" + std::string(1, static_cast<char>(c)) + "Z");
        titles.push_back("AZ" + std::string(1, static_cast<char>(c)));
    }
    // "{####1." + name + ".2147483647.2003.1.2147483647.0." and five digits of sum reach 80 with 36 characters.
    const std::size_t longest = LongestKeyFormName();
    EXPECT_EQ(longest, 36u);
    for (const std::string& title : {std::string("X####}"), std::string("X####}Y"), std::string("{####X"),
                                     std::string("X###}"), std::string(longest, 'L'), std::string(longest + 1, 'L')})
        titles.push_back(title);

    // Counts the accepted titles, so that the test cannot pass by having every lock refused.
    int locked = 0;
    for (const std::string& title : titles) {
        CDocumentFixture f;
        AddQuestion(f.document->m_qnDoc.m_formInfo, QTYPE_TEXT, "Town", {"Town"});
        f.SaveAs(title + ".qnf");
        f.boxes.m_boxes.clear();
        f.document->OnLock();
        CQNDoc& form = f.document->m_qnDoc;
        if (form.m_bLocked) {
            ++locked;
            EXPECT_TRUE(readsBack(form)) << "locked, but its keys read back as another form: " << title;
            // The widest row of the form too.
            const std::string key = FormatReplyKey(false, form.GetFormName(), std::numeric_limits<std::int32_t>::max(),
                                                   ACTION_VERIFICATION, 1, std::numeric_limits<std::int32_t>::max(), 0);
            CQNFormKey wide;
            // The key is offered on two lines, and finding it twice must still count as good.
            EXPECT_TRUE(wide.Locate(key + "\n" + key) && wide.m_status == KEYS_GOOD) << title;
        } else {
            ASSERT_EQ(f.boxes.m_boxes.size(), 1u) << title;
            // A refusal must give the reply keys as its reason. A lock that failed for some other
            // cause, such as a file that could not be created, would not pass here.
            EXPECT_NE(f.boxes.m_boxes[0].text.find("which its reply keys cannot carry"), std::string::npos)
                << f.boxes.m_boxes[0].text;
        }
    }
    // Letters, digits, blanks inside and plain punctuation lock.
    EXPECT_GT(locked, 150);

    // Fixes the outcome for chosen titles, where the sweep above asks only for consistency. The
    // closing marker 'X####}' is refused but the opening one '{####X' is accepted, and 36
    // characters lock while 37 do not.
    const struct
    {
        std::string title;
        bool locks;
    } named[] = {
        {"X####}", false},
        {"{####X", true},
        {"Caf\xE9", false},
        {"A\tB", false},
        {"Staff 2026", true},
        {"Staff#1", true},
        {std::string(longest, 'L'), true},
        {std::string(longest + 1, 'L'), false},
    };
    for (const auto& c : named) {
        CDocumentFixture f;
        AddQuestion(f.document->m_qnDoc.m_formInfo, QTYPE_TEXT, "Town", {"Town"});
        f.SaveAs(c.title + ".qnf");
        f.document->OnLock();
        EXPECT_EQ(f.document->m_qnDoc.m_bLocked, c.locks) << c.title;
    }
}

// The lock is complete only once the document has been written. When that write fails, the flag is
// taken back and the user is told, so the document in memory does not claim a state that the disk
// lacks.
TEST(FormDocument, IsNotLeftLockedWhenItCannotBeSaved)
{
    CDocumentFixture f;
    BuildSevenTypeForm(f.document->m_qnDoc.m_formInfo);
    const std::string path = f.SaveAs("Staff.qnf");
    // A folder in the document's place makes the save fail.
    std::remove(path.c_str());
    std::filesystem::create_directory(path);
    f.boxes.m_boxes.clear();
    f.document->OnLock();
    EXPECT_FALSE(f.document->m_qnDoc.m_bLocked);
    EXPECT_FALSE(f.boxes.m_boxes.empty());
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(FormDocument, SaysWhichFileCouldNotBeOpenedOrSavedAndWhy)
{
    CDocumentFixture f;
    // The attempts are stored as functions, so they run in the loop after the boxes were cleared
    // and not while the table is built. They hold the fixture by reference, which is why it is
    // declared before the table.
    const struct
    {
        const char* why;
        std::function<bool()> attempt;
        std::string text;
    } cases[] = {
        {"open a missing file", [&] { return f.document->OnOpenDocument(f.home / "Missing.qnf"); },
         "Unknown Exception from object 'CFileException' / '" + (f.home / "Missing.qnf") + ": no such file or folder'"},
        {"save into a missing folder", [&] { return f.document->OnSaveDocument(f.home / "gone/Staff.qnf"); },
         "Unknown Exception from object 'CFileException' / '" + (f.home / "gone/Staff.qnf") +
             ": no such file or folder'"},
    };
    for (const auto& c : cases) {
        f.boxes.m_boxes.clear();
        EXPECT_FALSE(c.attempt()) << c.why;
        ASSERT_EQ(f.boxes.m_boxes.size(), 1u) << c.why;
        EXPECT_EQ(f.boxes.m_boxes[0].text, c.text) << c.why;
    }
}

TEST(FormDocument, LeavesThePreviousFileWholeWhenASaveFails)
{
    CDocumentFixture f;
    AddQuestion(f.document->m_qnDoc.m_formInfo, QTYPE_TEXT, "Town", {"Town"});
    const std::string path = f.SaveAs("Staff.qnf");
    const std::vector<std::uint8_t> before = FileBytes(path);
    // Counts the entries of the home folder; a default-constructed directory iterator serves as
    // the end. The count would reveal a partly written temporary file next to the document.
    const auto entries = [&f] { return std::distance(std::filesystem::directory_iterator(f.home.Path()), {}); };
    const auto entriesBefore = entries();
    // The hook throws while the window stores its text, so the save breaks off midway through its
    // work.
    f.window.m_onStore = [] { ThrowKSException("The editor could not store its text."); };
    f.boxes.m_boxes.clear();
    // The earlier save cleared the flag, so it is set again here. Finding it still set afterwards
    // shows that a failed save does not count as saved and the changes are still known to be
    // pending.
    f.document->SetModifiedFlag();
    EXPECT_FALSE(f.document->DoFileSave());
    EXPECT_TRUE(f.document->IsModified());
    ASSERT_EQ(f.boxes.m_boxes.size(), 1u);
    EXPECT_EQ(f.boxes.m_boxes[0].text, "The editor could not store its text.");
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(entries(), entriesBefore) << "no file left beside";
}

// Two copies with different states result: the open document keeps its lock, while the file
// written under the new name reads back as unlocked.
TEST(FormDocument, SaveAsWritesAnUnlockedFormAndLetsGoOfTheOldDatabase)
{
    CDocumentFixture f;
    BuildSevenTypeForm(f.document->m_qnDoc.m_formInfo);
    f.SaveAs("Staff.qnf");
    f.document->OnLock();
    ASSERT_TRUE(f.document->m_qnDoc.m_bLocked);
    // Running a query makes the document hold its database open. Otherwise there would be nothing
    // for Save As to close, and the check for a closed database would prove nothing.
    ASSERT_TRUE(f.document->m_qnDoc.OpenQuery(nullptr, QUERY_ALL));
    ASSERT_TRUE(f.document->m_qnDoc.m_database.IsOpen());

    const std::string copy = f.SaveAs("Copy.qnf");
    EXPECT_TRUE(f.document->m_qnDoc.m_bLocked);
    EXPECT_EQ(f.document->GetPathName(), copy);
    EXPECT_EQ(f.document->GetTitle(), "Copy.qnf");
    EXPECT_EQ(f.window.m_title, "Copy.qnf");
    EXPECT_FALSE(f.document->m_qnDoc.m_database.IsOpen());
    // Companion paths follow the new name at once, so later work goes to copy.mdb and not to the
    // database of the first file.
    EXPECT_EQ(f.document->m_qnDoc.GetCompanionPath(PATH_DATABASE), f.home / "copy.mdb");

    CQuorinDoc written;
    ASSERT_TRUE(written.OnOpenDocument(copy));
    EXPECT_FALSE(written.m_qnDoc.m_bLocked);

    // A cancelled dialog changes nothing.
    EXPECT_FALSE(f.document->OnFileSaveAs());
    EXPECT_EQ(f.document->GetPathName(), copy);
    EXPECT_EQ(f.host.m_dialogTitles.back(), "Save As");
}

TEST(FormDocument, KeepsPasswordsOutOfTheFile)
{
    CDocumentFixture f;
    CMailSettings& mail = f.document->m_qnDoc.m_prefs.m_mail.m_mail;
    mail.m_password = "Sesame-Open-4711";
    mail.m_popPassword = "Pop-Secret-0815";
    const std::string path = f.SaveAs("Staff.qnf");
    const std::vector<std::uint8_t> bytes = FileBytes(path);
    // The whole file is searched, including the parts that belong to the compound file and not to
    // the form.
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("Sesame-Open-4711"), std::string::npos);
    EXPECT_EQ(text.find("Pop-Secret-0815"), std::string::npos);

    // Loading under the same home must give both passwords back, so they are stored in another
    // form and not simply dropped.
    CQuorinDoc loaded;
    ASSERT_TRUE(loaded.OnOpenDocument(path));
    EXPECT_EQ(loaded.m_qnDoc.m_prefs.m_mail.m_mail.m_password, "Sesame-Open-4711");
    EXPECT_EQ(loaded.m_qnDoc.m_prefs.m_mail.m_mail.m_popPassword, "Pop-Secret-0815");
}

TEST(FormDocument, ReadsPasswordsOfAnotherUserAsEmpty)
{
    // The bytes are kept outside the first fixture, so that the file can be carried over to a
    // second home.
    std::vector<std::uint8_t> bytes;
    {
        CDocumentFixture f;
        f.document->m_qnDoc.m_prefs.m_mail.m_mail.m_password = "Sesame-Open-4711";
        f.document->m_qnDoc.m_prefs.m_mail.m_mail.m_address = "survey@example.org";
        bytes = FileBytes(f.SaveAs("Staff.qnf"));
    }
    // Another home has another key.
    CDocumentFixture f;
    const std::string path = f.home / "Staff.qnf";
    ASSERT_TRUE(WriteBufferFile(path, bytes, false));
    ASSERT_TRUE(f.document->OnOpenDocument(path));
    // A password that cannot be read becomes empty without failing the open, and the settings
    // around it, such as the address, come through unchanged.
    EXPECT_EQ(f.document->m_qnDoc.m_prefs.m_mail.m_mail.m_password, "");
    EXPECT_EQ(f.document->m_qnDoc.m_prefs.m_mail.m_mail.m_address, "survey@example.org");
}

TEST(FormDocument, WritesAContentsStreamThatOtherReadersOpen)
{
    CDocumentFixture f;
    // Sets the flag explicitly, because the last check of this test depends on its value.
    f.document->m_qnDoc.m_bLocked = false;
    const std::string path = f.SaveAs("Staff.qnf");
    // Reads the file with an independent reader. The test therefore needs python3 at this path
    // with the olefile module installed; without them the output is empty and the comparison
    // fails.
    const std::string script = "import olefile, sys; f = olefile.OleFileIO(sys.argv[1]); print(f.listdir()); "
                               "print(f.openstream('Contents').read()[:4].hex())";
    // The document's schema word 1, then the data half's schema word 3.
    EXPECT_EQ(OutputOf("/usr/bin/python3 -c \"" + script + "\" '" + path + "'"), "[['Contents']]\n01000300\n");
    const std::vector<std::uint8_t> contents = ReadCompoundStream(path, CONTENTS_STREAM);
    // An ASSERT, because the next check steps back four bytes from the end and needs them to
    // exist.
    ASSERT_GE(contents.size(), 8u);
    // The locked flag closes the archive.
    EXPECT_EQ(std::vector<std::uint8_t>(contents.end() - 4, contents.end()), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

namespace {

// The archive of a form document whose data half has the given schema, with the form and settings of a
// fresh document and the form title that schema 2 kept behind the locked flag.
std::vector<std::uint8_t> DocumentBytes(std::uint16_t documentSchema, std::uint16_t dataSchema, bool withTitle,
                                        std::int32_t responseMarker = -1)
{
    CFormInfo form;
    AddQuestion(form, QTYPE_YESNO, "Ok?", {"Yes"});
    // A negative marker leaves the position that AddQuestion chose. Target 0 is the question and
    // target 1 its response, so another value moves the response's marker, for example to 5000,
    // far beyond the short template.
    if (responseMarker >= 0)
        form.m_targets.GetAt(1)->m_markerPos = responseMarker;
    CPrefs prefs;
    CArchive formArchive;
    form.Serialize(formArchive);
    CArchive prefsArchive;
    prefs.Serialize(prefsArchive);
    // The parts are joined in the order in which a document is read: two schema words, form,
    // settings, locked flag and, for the older schema, the title. Form and settings come from the
    // real serializers, so the bytes follow any change in their layout.
    CArchiveBytes bytes;
    bytes.U16(documentSchema).U16(dataSchema);
    std::vector<std::uint8_t> out = bytes.Bytes();
    out.insert(out.end(), formArchive.Bytes().begin(), formArchive.Bytes().end());
    out.insert(out.end(), prefsArchive.Bytes().begin(), prefsArchive.Bytes().end());
    CArchiveBytes tail;
    // The flag says locked in every archive made here. A refused file that was nevertheless partly
    // applied would thus show up as a locked document.
    tail.I32(1);
    if (withTitle)
        tail.Str("Older title");
    out.insert(out.end(), tail.Bytes().begin(), tail.Bytes().end());
    return out;
}

} // namespace

TEST(FormDocument, ReadsTheOlderSchemaWithItsFormTitle)
{
    CDocumentFixture f;
    const std::string path = f.home / "Old.qnf";
    // Data schema 2 with the trailing title. The title must end up in the settings, where a
    // current document keeps it, and the flag before it must still be read as locked.
    WriteCompoundFile(path, CONTENTS_STREAM, DocumentBytes(1, 2, true));
    ASSERT_TRUE(f.document->OnOpenDocument(path));
    EXPECT_EQ(f.document->m_qnDoc.m_prefs.m_formTitle, "Older title");
    EXPECT_TRUE(f.document->m_qnDoc.m_bLocked);
    EXPECT_EQ(f.document->m_qnDoc.m_formInfo.m_targets.GetSize(), 2);
    EXPECT_EQ(f.window.m_lockIcons.back(), true);
}

TEST(FormDocument, RefusesDamagedAndNewerFilesAndLeavesThemUntouched)
{
    CDocumentFixture f;
    // The open document starts with a question other than the one in the archives. Both forms have
    // two targets, so the label 'Town' is what shows that the old form is still in place.
    AddQuestion(f.document->m_qnDoc.m_formInfo, QTYPE_TEXT, "Town", {"Town"});
    const std::string good = f.home / "Good.qnf";
    const std::vector<std::uint8_t> contents = DocumentBytes(1, 3, false);
    WriteCompoundFile(good, CONTENTS_STREAM, contents);

    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    // Produces every proper beginning of the archive, from no bytes up to all but the last one.
    // The complete archive is not among them, since it would open.
    for (std::size_t size = 0; size < contents.size(); ++size)
        files.push_back({"truncated archive", {contents.begin(), contents.begin() + static_cast<long>(size)}});
    std::vector<std::uint8_t> corrupt = contents;
    // The two schema words fill bytes 0 to 3, so index 6 lies in the form part, and 0x7F makes the
    // count there far larger than the data that follows.
    corrupt[6] = 0x7F; // the form's target count
    files.push_back({"corrupt count", corrupt});
    files.push_back({"newer document", DocumentBytes(2, 3, false)});
    files.push_back({"newer data half", DocumentBytes(1, 4, false)});
    files.push_back({"marker beyond the template", DocumentBytes(1, 3, false, 5000)});

    const std::string path = f.home / "Bad.qnf";
    for (const auto& [why, archive] : files) {
        // The container is intact in this loop and only the archive inside is bad, so the refusal
        // has to come from reading the contents.
        WriteCompoundFile(path, CONTENTS_STREAM, archive);
        const std::vector<std::uint8_t> before = FileBytes(path);
        f.boxes.m_boxes.clear();
        EXPECT_FALSE(f.document->OnOpenDocument(path)) << why << " " << archive.size();
        EXPECT_EQ(f.boxes.m_boxes.size(), 1u) << why << " " << archive.size();
        EXPECT_EQ(FileBytes(path), before) << why;
        EXPECT_EQ(f.document->m_qnDoc.m_formInfo.m_targets.GetSize(), 2) << why;
        EXPECT_EQ(f.document->m_qnDoc.m_formInfo.FirstTarget()->m_label, "Town") << why;
        EXPECT_FALSE(f.document->m_qnDoc.m_bLocked) << why;
    }

    // The compound file itself cut short at every byte.
    const std::vector<std::uint8_t> file = FileBytes(good);
    // Here the container is cut instead, so the refusal can come earlier, before any contents are
    // found. Each length must yield exactly one box, not a crash and not a second message.
    for (std::size_t size = 0; size < file.size(); ++size) {
        WriteBufferFile(path, std::span(file.data(), size), false);
        f.boxes.m_boxes.clear();
        EXPECT_FALSE(f.document->OnOpenDocument(path)) << size;
        EXPECT_EQ(f.boxes.m_boxes.size(), 1u) << size;
    }
    // No open succeeded and the document was never saved, so it must not have taken over the path
    // of a refused file.
    EXPECT_EQ(f.document->GetPathName(), "");
}

TEST(FormDocument, SaysWhichFormIsDamagedAndWhatIsWrongWithIt)
{
    CDocumentFixture f;
    AddQuestion(f.document->m_qnDoc.m_formInfo, QTYPE_TEXT, "Town", {"Town"});
    const std::string good = f.SaveAs("Good.qnf");
    const std::vector<std::uint8_t> form = FileBytes(good);
    const std::vector<std::uint8_t> contents = DocumentBytes(1, 3, false);
    // The folder name contains a blank, and the messages must still quote the path in full.
    const std::string path = f.home / "My Forms/Bad.qnf";
    std::filesystem::create_directories(f.home / "My Forms");

    const std::string text = "Name,Address\r\nann,ann@example.com\r\n";
    // Each case writes its own kind of damage to the same path when the loop runs it. The 300
    // bytes end inside the 512-byte header of a compound file. The 'WordDocument' case holds valid
    // contents under the wrong stream name. Dropping 3 bytes from the archive leaves one byte of
    // the four-byte locked flag that ends it.
    const struct
    {
        const char* why;
        std::function<void()> write;
        std::string says;
    } cases[] = {
        {"empty", [&] { WriteBufferFile(path, {}, false); },
         "1. '" + path + "' is not a Quorin form, or is damaged: it is empty."},
        {"another program's text",
         [&] {
             WriteBufferFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), false);
         },
         "1. '" + path + "' is not a Quorin form, or is damaged: it is not laid out as a compound file."},
        {"cut within the header", [&] { WriteBufferFile(path, std::span(form.data(), 300), false); },
         "1. '" + path + "' is not a Quorin form, or is damaged: it ends too early."},
        {"cut in half", [&] { WriteBufferFile(path, std::span(form.data(), form.size() / 2), false); },
         "1. '" + path + "' is not a Quorin form, or is damaged: it ends too early, or its directory is damaged."},
        {"another program's compound file", [&] { WriteCompoundFile(path, "WordDocument", contents); },
         "1. '" + path + "' is not a Quorin form, or is damaged: it has no form contents."},
        {"its contents cut short",
         [&] { WriteCompoundFile(path, CONTENTS_STREAM, std::span(contents.data(), contents.size() - 3)); },
         "3. '" + path + "' is not a Quorin form, or is damaged: it ends too early."},
        {"written by a newer version", [&] { WriteCompoundFile(path, CONTENTS_STREAM, DocumentBytes(2, 3, false)); },
         "7. '" + path + "' is not a Quorin form, or is damaged: it holds a part of a newer or unknown version."},
    };
    for (const auto& c : cases) {
        c.write();
        f.boxes.m_boxes.clear();
        EXPECT_FALSE(f.document->OnOpenDocument(path)) << c.why;
        ASSERT_EQ(f.boxes.m_boxes.size(), 1u) << c.why;
        EXPECT_EQ(f.boxes.m_boxes[0].text, "CArchiveException Exception Code " + c.says) << c.why;
    }
}

// The frame size is written on closing, so the file is read only after OnCloseDocument. The
// comparison is byte for byte, and any change in the order or width of the fields shows here.
TEST(FormDocument, WritesTheFrameSizeBesideTheDocumentWhenItCloses)
{
    CDocumentFixture f;
    f.SaveAs("Staff.qnf");
    f.document->OnCloseDocument();
    CArchiveBytes expected;
    expected.U16(1).NewClass("CViewSettings", 1).U16(1).Str("FRAME_SIZE").U16(8).I32(800).I32(600);
    EXPECT_EQ(FileBytes(f.home / "staff.vew"), expected.Bytes());
}

TEST(FormDocument, SwitchesPanesThroughTheWindowAndTheHost)
{
    // An ordinary pane number is handed to the window unchanged. The settings and the reports go
    // to the host instead, so their effects are looked up there.
    CDocumentFixture f;
    EXPECT_TRUE(f.document->SwitchPane(7));
    EXPECT_EQ(f.window.m_panes, std::vector<int>{7});
    EXPECT_TRUE(f.document->SwitchPane(PANE_SETTINGS));
    ASSERT_EQ(f.host.m_settingsOpened.size(), 1u);
    EXPECT_EQ(f.host.m_settingsOpened[0], std::make_pair(f.document.get(), -1));

    // An untitled form's report goes into a temporary page, which is then opened.
    EXPECT_TRUE(f.document->SwitchPane(PANE_REPORTS));
    ASSERT_EQ(f.host.m_reports.size(), 1u);
    const std::string& report = f.host.m_reports[0].path;
    EXPECT_EQ(report.substr(report.size() - 4), ".htm");
    EXPECT_EQ(f.host.m_opened, std::vector<std::string>{report});

    // A document without a window has nowhere to show the edit pane, so the switch reports
    // failure.
    CQuorinDoc hidden;
    EXPECT_FALSE(hidden.SwitchPane(PANE_EDIT));
}

TEST(FormDocument, RunsReportsForTheListedIdsOnly)
{
    CDocumentFixture f;
    // Ids arrive as mixed values. The number 3, the real 2.0 and the text ' 4 ' become ids, while
    // 'three' and the null are left out. 65539 would turn into 3 if it were cut to 16 bits, and
    // 1e30 is held at the largest long.
    const CVariant groups[] = {
        CVariant(std::int32_t{3}), CVariant(std::string("three")), CVariant(2.0), CVariant(std::string(" 4 ")),
        CVariant::MakeNull(),      CVariant(std::int32_t{65539}),  CVariant(1e30)};
    // The empty text is left out and 6.6 is rounded to 7, not cut to 6. Together with the text '7'
    // this gives the same id twice, and duplicates are kept.
    const CVariant questions[] = {CVariant(std::string("7")), CVariant(std::string("")), CVariant(6.6)};
    EXPECT_EQ(f.document->RunReports("/tmp/r.htm", groups, questions), "report written");
    ASSERT_EQ(f.host.m_reports.size(), 1u);
    // Ids are whole 32-bit numbers: none is cut to 16 bits, and one beyond any id stays one that selects nothing.
    EXPECT_EQ(f.host.m_reports[0].groups, (std::vector<long>{3, 2, 4, 65539, std::numeric_limits<long>::max()}));
    EXPECT_EQ(f.host.m_reports[0].questions, (std::vector<long>{7, 7}));

    // Without a host no report can run, and the caller gets a fixed text instead of an exception.
    // The host is put back before the fixture and its document are torn down.
    SetEngineHost(nullptr);
    EXPECT_EQ(f.document->RunReports("/tmp/r.htm", {}, {}), "Some kind of error occured.");
    SetEngineHost(&f.host);
}

TEST(FormDocument, JoinsAndLeavesTheOpenDocuments)
{
    // The host is declared before the documents, so it is there when they are constructed and, by
    // the reverse order of destruction, still there when they leave its list.
    CTestHost host;
    auto first = std::make_unique<CQuorinDoc>();
    auto second = std::make_unique<CQuorinDoc>();
    EXPECT_EQ(host.m_openDocs, (std::vector<CQuorinDoc*>{first.get(), second.get()}));
    first.reset();
    EXPECT_EQ(host.m_openDocs, std::vector<CQuorinDoc*>{second.get()});
}
