/*
 * Checks the import from the mail system's address book and the choice of mail settings behind it.
 * SetUp builds a whole profile in the fixture's home: mail folders, a vCard book and the ini file
 * that ties them to the name Work. CPickingDialogs stands in for the address dialog, f.boxes
 * answers and records the message boxes, and Addresses reads back what reached the database. An
 * answer has to be given before the import that asks for it.
 */
#include "mail/mail_dialogs.h"
#include "mail/mail_service.h"
#include "tests/engine/document/document_fixture.h"
#include "tests/support/user_locale.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

const CDateTime IMPORT_TIME = CDateTime::FromParts(2026, 3, 4, 9, 5, 6);

// Picks every address of the book, or none.
class CPickingDialogs : public CMailDialogs
{
public:
    // Installs itself as the mail dialogs in use, so two of these must not overlap; the destructor
    // takes it out again before the pointer dangles.
    CPickingDialogs() { SetMailDialogs(this); }
    ~CPickingDialogs() override { SetMailDialogs(nullptr); }
    std::optional<std::string> ChooseProfile(QWidget*, const std::vector<std::string>&, const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<std::vector<AddressEntry>> ChooseAddresses(QWidget*, const std::vector<AddressEntry>& book) override
    {
        // Picking none gives an empty list inside the optional, which is not the same as the
        // nullopt that ChooseProfile returns.
        return m_pickAll ? std::optional(book) : std::vector<AddressEntry>{};
    }
    bool ConfirmSend(QWidget*, MailDraft&) override { return false; }
    bool m_pickAll = true;
};

class AddressBookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetClockSource([] { return IMPORT_TIME; });
        const fs::path home = f.home.Path();
        for (const char* sub : {"inbox/cur", "inbox/new", "inbox/tmp", "outbox"})
            fs::create_directories(home / sub);
        // The second address has 120 + 12 = 132 characters, which is too long to import. The
        // stream is a temporary that closes at the end of the statement, so the file is complete
        // before anything reads it.
        std::ofstream(home / "book.vcf")
            << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Carl Dee\r\nEMAIL:carl@example.org\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Long One\r\nEMAIL:"
            << std::string(120, 'l')
            << "@example.org\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dora\r\nEMAIL:dora@example.org\r\nEND:VCARD\r\n";
        fs::create_directories(home / "config/quorin");
        std::ofstream(home / "config/quorin/mail-profiles.ini")
            << "[Work]\ninbox = " << (home / "inbox").string() << "\noutbox = " << (home / "outbox").string()
            << "\naddress_book = " << (home / "book.vcf").string() << "\n";
        CMailSettings& mail = f.host.m_defaultPrefs.m_mail.m_mail;
        mail.m_mailSystem = "Simple Mapi32";
        mail.m_profile = "Work";
        mail.m_address = "survey@example.org";

        AddQuestion(f.document->m_qnDoc.m_formInfo, QTYPE_TEXT, "Town", {"Town"});
        f.SaveAs("Staff.qnf");
        f.document->OnLock();
        ASSERT_TRUE(f.document->m_qnDoc.m_bLocked);
        f.boxes.m_boxes.clear();
    }
    void TearDown() override { SetClockSource({}); }

    // Also checks the date and the action of each row it passes, so a test that only compares
    // addresses covers these too.
    std::vector<std::string> Addresses()
    {
        CQNDataSet records;
        EXPECT_TRUE(f.document->m_qnDoc.OpenQuery(&records, QUERY_ALL));
        std::vector<std::string> result;
        for (; !records.IsEOF(); records.MoveNext()) {
            EXPECT_EQ(records.m_e_Dt, IMPORT_TIME);
            EXPECT_EQ(records.m_e_Action, ACTION_INITIAL);
            result.push_back(records.m_e_Addr);
        }
        return result;
    }

    // The summary dates the records in the user's format; the neutral one here.
    CEnvironmentVariable m_locale{"LC_ALL", "C"};
    CDocumentFixture f;
    CPickingDialogs dialogs;
};

} // namespace

TEST_F(AddressBookTest, AddsThePickedAddressesDuplicatesToo)
{
    f.boxes.Answer(IDYES);
    f.document->OnImportAddressBook();
    ASSERT_EQ(f.boxes.m_boxes.size(), 2u);
    EXPECT_EQ(f.boxes.m_boxes[0].text,
              "1 addresses are too long too import.  Should the 2 good addresses be imported?");
    EXPECT_EQ(f.boxes.m_boxes[1].text, "2 addresses imported,  1 ignored.  All records are dated 03/04/26 09:05:06");
    EXPECT_EQ(Addresses(), (std::vector<std::string>{"carl@example.org", "dora@example.org"}));

    // The book is taken again in full: unlike the text file import, this one does not leave out
    // addresses that are already there.
    f.boxes.Answer(IDYES);
    f.document->OnImportAddressBook();
    EXPECT_EQ(Addresses(), (std::vector<std::string>{"carl@example.org", "dora@example.org", "carl@example.org",
                                                     "dora@example.org"}));
}

TEST_F(AddressBookTest, AddsNothingWhenNoneIsPickedOrTheOperatorSaysNo)
{
    f.boxes.Answer(IDNO);
    f.document->OnImportAddressBook();
    EXPECT_TRUE(Addresses().empty());

    // With nothing picked, the question about importing is not asked and a single notice ends the
    // command.
    dialogs.m_pickAll = false;
    f.boxes.m_boxes.clear();
    f.document->OnImportAddressBook();
    ASSERT_EQ(f.boxes.m_boxes.size(), 1u);
    EXPECT_EQ(f.boxes.m_boxes[0].text, "No recipients were selected.");
    EXPECT_TRUE(Addresses().empty());
}

TEST_F(AddressBookTest, OpensTheMailSettingsOnceWhenTheTransportCannotBeMade)
{
    f.host.m_defaultPrefs.m_mail.m_mail.m_mailSystem.clear();
    // The document follows the defaults here, so the settings open with a null document and 0. The
    // failure reaches the caller as an exception, without a message box.
    EXPECT_THROW(f.document->CreateMailService(), CKSException);
    EXPECT_EQ(f.host.m_settingsOpened, (std::vector<std::pair<CQuorinDoc*, int>>{{nullptr, 0}}));

    f.document->m_qnDoc.m_prefs.m_mail.m_bUseDefault = false;
    f.document->m_qnDoc.m_prefs.m_mail.m_mail.m_mailSystem = "Simple Mapi32";
    EXPECT_NE(f.document->CreateMailService(), nullptr);
    // Now the document's own section names the unknown system, so the settings open with the
    // document and 1. The import command shows the failure in a box instead of throwing.
    f.document->m_qnDoc.m_prefs.m_mail.m_mail.m_mailSystem = "No Such Mail";
    f.document->OnImportAddressBook();
    EXPECT_EQ(f.host.m_settingsOpened.back(), std::make_pair(f.document.get(), 1));
    ASSERT_EQ(f.boxes.m_boxes.size(), 1u);
    EXPECT_EQ(f.boxes.m_boxes[0].text, "Unable to locate mail service 'No Such Mail'");
    EXPECT_TRUE(Addresses().empty());
}
