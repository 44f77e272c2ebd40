/*
 * Runs the mail services that work through local folders and commands against a temporary home
 * holding a Maildir inbox, a mail profile file, an address book and small shell scripts in place
 * of sendmail. Each test starts from the fixture's fresh home, delivers messages by writing files
 * into the inbox, then logs on through a service made by name. What was sent is read back from the
 * files that the scripts or an outbox leave. Dialogs are answered by an object that is registered
 * for as long as it lives, and the last tests add a POP server so that every mail system reads the
 * same mail.
 */
#include "mail/mail_dialogs.h"
#include "mail/mail_service.h"

#include "foundation/errors.h"
#include "tests/support/file_bytes.h"
#include "tests/support/mail_servers.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Answers the mail system's dialogs as a test tells it to.
class CTestDialogs : public CMailDialogs
{
public:
    // Registers itself for its lifetime, so a test only needs to declare one before the calls that
    // may ask, and none stays registered for the next test. With the default members each of the
    // three dialogs is cancelled.
    CTestDialogs() { SetMailDialogs(this); }
    ~CTestDialogs() override { SetMailDialogs(nullptr); }

    std::optional<std::string> ChooseProfile(QWidget*, const std::vector<std::string>& profiles,
                                             const std::string&) override
    {
        m_profilesShown = profiles;
        return m_profile;
    }
    std::optional<std::vector<AddressEntry>> ChooseAddresses(QWidget*, const std::vector<AddressEntry>& book) override
    {
        if (!m_chooseAll)
            return std::nullopt;
        return book;
    }
    // Keeps the draft as it was offered before replacing it, so a test can look at both. Without
    // m_sendAs the answer is a cancel and the draft stays untouched.
    bool ConfirmSend(QWidget*, MailDraft& draft) override
    {
        m_draftShown = draft;
        if (!m_sendAs)
            return false;
        draft = *m_sendAs;
        return true;
    }

    // What ChooseProfile answers; while it is empty the choice counts as cancelled.
    std::optional<std::string> m_profile;
    std::vector<std::string> m_profilesShown;
    bool m_chooseAll = false;
    std::optional<MailDraft> m_sendAs;
    MailDraft m_draftShown;
};

class LocalTransports : public ::testing::Test
{
protected:
    // Lays out the home anew for each test: the inbox, the scripts, the address book and three
    // profiles. "Work" sends through a recording script, "Broken" through one that fails, and
    // "Spare" has an outbox and no command. Tests start with "Work" unless they change m_settings.
    void SetUp() override
    {
        m_inbox = m_home.Path() / "inbox";
        m_sent = m_home.Path() / "sent";
        for (const char* sub : {"cur", "new", "tmp"})
            fs::create_directories(m_inbox / sub);
        fs::create_directories(m_sent);
        const fs::path sendmail = m_home.Path() / "sendmail";
        // The script numbers its runs by counting the .args files already there, before it writes
        // its own: the first run leaves 0.args and 0.eml, the second 1.args and 1.eml. Each
        // argument gets a line of its own, which SentArguments relies on. The temporary stream is
        // closed at the end of the statement, so the script is complete before it can be run.
        std::ofstream(sendmail) << "#!/bin/sh\n"
                                   "n=$(ls '"
                                << m_sent.string()
                                << "' | grep -c args)\n"
                                   "printf '%s\\n' \"$@\" > '"
                                << m_sent.string()
                                << "'/$n.args\n"
                                   "cat > '"
                                << m_sent.string() << "'/$n.eml\n";
        fs::permissions(sendmail, fs::perms::owner_all);
        const fs::path failing = m_home.Path() / "failing";
        // Reads all its input first, so that the sender can finish writing and meets the exit
        // status and the text on stderr rather than a broken pipe.
        std::ofstream(failing) << "#!/bin/sh\ncat > /dev/null\necho 'no route' >&2\nexit 3\n";
        fs::permissions(failing, fs::perms::owner_all);
        // One Carl and two Doras, so that "Carl" leads to a single entry while "Dora" fits two.
        std::ofstream(m_home.Path() / "book.vcf")
            << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Carl Dee\r\nEMAIL;TYPE=INTERNET:carl@example.org\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dora One\r\nEMAIL:dora1@example.org\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dora Two\r\nEMAIL:dora2@example.org\r\nEND:VCARD\r\n";
        fs::create_directories(m_home.Path() / "config/quorin");
        std::ofstream(m_home.Path() / "config/quorin/mail-profiles.ini")
            << "# test profiles\n[Work]\ninbox = " << m_inbox.string() << "\nsend = '" << sendmail.string()
            << "' -oi\naddress_book = " << (m_home.Path() / "book.vcf").string()
            << "\n\n[Broken]\ninbox = " << m_inbox.string() << "\nsend = " << failing.string()
            << "\n\n[Spare]\ninbox = " << m_inbox.string() << "\noutbox = " << (m_home.Path() / "outbox").string()
            << "\n";
        m_settings.m_profile = "Work";
        m_settings.m_address = "quorin@example.org";
    }

    // Puts a message into the inbox; seen ones go to cur/ with the S flag.
    void Deliver(const std::string& subject, bool seen = false, const std::string& extra = "")
    {
        char name[64];
        // Both numbers rise with every delivery, so names are never reused within a test and sort
        // in the order of delivery: the third message is "1700000002.M2P1.test".
        std::snprintf(name, sizeof name, "%d.M%dP1.test", 1700000000 + m_delivered, m_delivered);
        ++m_delivered;
        // The extra text stands before the empty line that ends the header, so it has to be whole
        // header lines, each with its own CRLF.
        const std::string mail = "From: Bob <Bob@Example.org>\r\nSubject: " + subject +
                                 "\r\nContent-Type: text/plain\r\n" + extra + "\r\nbody of " + subject + "\r\n";
        // In a Maildir the flags follow ":2," in the file name, and S stands for seen; a file in
        // new/ has no flags yet.
        const fs::path path = seen ? m_inbox / "cur" / (std::string(name) + ":2,S") : m_inbox / "new" / name;
        std::ofstream(path, std::ios::binary) << mail;
    }

    // Releases each message before asking for the next, so with RELEASE_DELETE the mailbox shrinks
    // while it is being read. The subjects returned then show whether a message was skipped.
    std::vector<std::string> ReadAll(CMailService& service, int disposition)
    {
        std::vector<std::string> subjects;
        CMailMessage message;
        while (service.ReceiveMessage(message, true)) {
            subjects.push_back(message.m_subject);
            service.ReleaseMessage(disposition);
        }
        return subjects;
    }

    // Counts both folders, because a message that has been read may have moved from new/ to cur/.
    std::size_t InboxSize() const
    {
        std::size_t count = 0;
        for (const char* sub : {"new", "cur"})
            for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_inbox / sub))
                ++count;
        return count;
    }

    // The index is the number of earlier runs of the recording script, so 0 is the first mail sent
    // in the test.
    std::vector<std::string> SentArguments(int index) const
    {
        std::istringstream lines(FileText(m_sent / (std::to_string(index) + ".args")));
        std::vector<std::string> arguments;
        for (std::string line; std::getline(lines, line);)
            arguments.push_back(line);
        return arguments;
    }

    CTempHome m_home;
    fs::path m_inbox;
    fs::path m_sent;
    int m_delivered = 0;
    CMailSettings m_settings;
};

TEST_F(LocalTransports, EachReadsInItsOwnOrderAndDeletesWithoutSkipping)
{
    const struct
    {
        const char* name;
        std::vector<std::string> order;
    } cases[] = {
        {"Simple Mapi32", {"one", "two", "three"}},
        {"Simple Mapi Control", {"three", "two", "one"}},
        {"NT4.0 SMTP/CDONTS", {"one", "two", "three"}},
        {"Active Messaging", {"one", "two", "three"}},
    };
    // Every service reads the three messages twice, first leaving and then deleting them. The
    // second pass has to empty the inbox, since the next service delivers its own three and
    // expects exactly those.
    for (const auto& c : cases) {
        Deliver("one");
        Deliver("two");
        Deliver("three");
        {
            auto service = CreateMailServiceByName(c.name);
            service->LogOn(nullptr, m_settings, false, true, 3);
            // Simple MAPI counts nothing at logon.
            EXPECT_EQ(service->GetMessageCount(), std::string(c.name) == "Simple Mapi32" ? 0 : 3) << c.name;
            EXPECT_EQ(ReadAll(*service, RELEASE_LEAVE), c.order) << c.name;
        }
        // The inner block has ended the first session by now, and all three messages must still be
        // there for the second.
        EXPECT_EQ(InboxSize(), 3u) << c.name;
        auto service = CreateMailServiceByName(c.name);
        service->LogOn(nullptr, m_settings, false, true, 3);
        EXPECT_EQ(ReadAll(*service, RELEASE_DELETE), c.order) << c.name;
        EXPECT_EQ(InboxSize(), 0u) << c.name;
    }
}

TEST_F(LocalTransports, UnreadOnlyAndTheReadMark)
{
    Deliver("seen", true);
    Deliver("fresh");
    {
        auto service = CreateMailServiceByName("Active Messaging");
        service->LogOn(nullptr, m_settings, false, false, 2);
        // Two messages were delivered, but the session logged on with 2 as its last argument
        // counts only the one not yet seen.
        EXPECT_EQ(service->GetMessageCount(), 1);
        CMailMessage message;
        ASSERT_TRUE(service->ReceiveMessage(message, false));
        EXPECT_EQ(message.m_subject, "fresh");
        EXPECT_EQ(message.m_unread, 1);
        // Active Messaging puts the address type in front and keeps the case of the address;
        // Simple MAPI, further down, gives the same sender bare and in lower case.
        EXPECT_EQ(message.m_sender, "SMTP:Bob@Example.org");
        EXPECT_EQ(message.m_displayName, "Bob");
        // Reading alone leaves the mark; releasing with 1 sets it.
        service->ReleaseMessage(RELEASE_LEAVE);
    }
    {
        // The message can be received again only because the session before left it unmarked. This
        // one marks it, and the third session finds nothing.
        auto service = CreateMailServiceByName("Active Messaging");
        service->LogOn(nullptr, m_settings, false, false, 2);
        CMailMessage message;
        ASSERT_TRUE(service->ReceiveMessage(message, false));
        service->ReleaseMessage(RELEASE_MARK_READ);
    }
    auto cdo = CreateMailServiceByName("Active Messaging");
    cdo->LogOn(nullptr, m_settings, false, false, 2);
    EXPECT_EQ(cdo->GetMessageCount(), 0);

    // Simple MAPI leaves the mark to the release: a message left in the mailbox is read again by the next session.
    Deliver("newest");
    // Both services read the same message: the first leaves it unmarked, so the second still finds
    // it. Within one session it is not offered twice, which the last check of the loop shows.
    for (const char* name : {"Simple Mapi32", "Simple Mapi Control"}) {
        auto mapi = CreateMailServiceByName(name);
        mapi->LogOn(nullptr, m_settings, false, false, 2);
        CMailMessage message;
        ASSERT_TRUE(mapi->ReceiveMessage(message, false)) << name;
        EXPECT_EQ(message.m_subject, "newest") << name;
        EXPECT_EQ(message.m_messageType, "IPM.Note") << name;
        mapi->ReleaseMessage(RELEASE_LEAVE);
        EXPECT_FALSE(mapi->ReceiveMessage(message, false)) << name;
    }
    // Deleting removes the only unread message; "seen" and "fresh" remain in the inbox but carry
    // the mark, so the last session counts 0.
    auto mapi = CreateMailServiceByName("Simple Mapi32");
    mapi->LogOn(nullptr, m_settings, false, false, 2);
    CMailMessage message;
    ASSERT_TRUE(mapi->ReceiveMessage(message, false));
    EXPECT_EQ(message.m_sender, "bob@example.org");
    mapi->ReleaseMessage(RELEASE_DELETE);
    auto again = CreateMailServiceByName("Simple Mapi Control");
    again->LogOn(nullptr, m_settings, false, false, 2);
    EXPECT_EQ(again->GetMessageCount(), 0);
}

TEST_F(LocalTransports, AttachmentsArriveInPrivateFilesOfTheirOwn)
{
    const std::string mail = "From: bob@example.org\r\nSubject: files\r\nMIME-Version: 1.0\r\n"
                             "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n"
                             "see file\r\n--b\r\nContent-Type: text/html\r\nContent-Disposition: attachment; "
                             "filename=\"../../../WebForm.htm\"\r\n\r\n<p>form</p>\r\n--b--\r\n";
    // One message serves all four services, as none of them deletes it. The attachment's file name
    // climbs out of its folder on purpose: only its last part, "WebForm.htm", may be used.
    std::ofstream(m_inbox / "new" / "1700000000.M1P1.test", std::ios::binary) << mail;
    for (const char* name : {"Simple Mapi32", "Simple Mapi Control", "NT4.0 SMTP/CDONTS", "Active Messaging"}) {
        auto service = CreateMailServiceByName(name);
        service->LogOn(nullptr, m_settings, false, false, 3);
        // Declared outside the block so that the path outlives the message; the file has to be
        // gone once the message is destroyed, although the service still exists.
        std::string path;
        {
            CMailMessage message;
            ASSERT_TRUE(service->ReceiveMessage(message, true)) << name;
            EXPECT_EQ(message.m_body, "see file") << name;
            CMailAttachment* attachment = message.GetAttachment(0);
            ASSERT_NE(attachment, nullptr) << name;
            EXPECT_EQ(attachment->m_fileName, "WebForm.htm");
            EXPECT_EQ(attachment->m_position, -1);
            path = attachment->m_path;
            EXPECT_EQ(FileText(path), "<p>form</p>");
            struct stat info
            {
            };
            ASSERT_EQ(stat(fs::path(path).parent_path().c_str(), &info), 0);
            // The mask drops the file type bits. What is left must let the owner alone into the
            // folder, since the attachment may hold private answers.
            EXPECT_EQ(info.st_mode & 0777, 0700u) << path;
        }
        EXPECT_FALSE(fs::exists(path)) << name;
    }
}

TEST_F(LocalTransports, ResolvesRecipientsAndSendsWellFormedMail)
{
    // Code 21 means that several entries fit, 14 that no usable recipient was found. "Dora" gives
    // 21 in Simple Mapi32 but 14 in Simple Mapi Control, and CDONTS does not find "Carl Dee"
    // although the address book has the name. An address starting with a dash would reach the mail
    // command as an option, and one with a line break would add a header line, so both are turned
    // down.
    const struct
    {
        const char* transport;
        const char* recipient;
        bool sent;
        int errorCode;
        const char* address;
    } cases[] = {
        {"Simple Mapi32", "Carl Dee", true, 0, "carl@example.org"},
        {"Simple Mapi32", "CARL@EXAMPLE.ORG", true, 0, "carl@example.org"},
        {"Simple Mapi32", "SMTP:carl@example.org", true, 0, "carl@example.org"},
        {"Simple Mapi32", "Dora", false, 21, nullptr},
        {"Simple Mapi32", "Nobody", false, 14, nullptr},
        {"Simple Mapi32", "", false, 14, nullptr},
        {"Simple Mapi32", "-oQ/tmp/x@example.org", false, 14, nullptr},
        {"Simple Mapi32", "carl@example.org\r\nBcc: x@example.org", false, 14, nullptr},
        {"Simple Mapi Control", "SMTP:carl@example.org", true, 0, "carl@example.org"},
        {"Simple Mapi Control", "Dora", false, 14, nullptr},
        {"NT4.0 SMTP/CDONTS", "SMTP:Carl <carl@example.org>", true, 0, "carl@example.org"},
        {"NT4.0 SMTP/CDONTS", "Carl Dee", false, 14, nullptr},
        {"Active Messaging", "Carl", true, 0, "carl@example.org"},
        {"Active Messaging", "", false, 14, nullptr},
    };
    // Counts the mails that went out and so is also the number of the next pair of files from the
    // recording script; a refused recipient must not run the script, or the two would drift apart.
    int sent = 0;
    for (const auto& c : cases) {
        auto service = CreateMailServiceByName(c.transport);
        service->LogOn(nullptr, m_settings, false, false, 3);
        CMailMessage message;
        message.m_recipient = c.recipient;
        message.m_sender = "quorin@example.org";
        message.m_subject = "Survey";
        // A line of 1200 characters is longer than the 998 that a mail line may have, so the mail
        // has to encode it, and the parsed body below must show it whole again.
        message.m_body = "Please answer\n" + std::string(1200, 'z') + "\n";
        // Responders stay silent for either mark.
        const char* mark = sent % 2 == 0 ? "auto-generated" : "auto-replied";
        message.m_autoSubmittedAs = mark;
        message.AddAttachmentFromText("<form></form>", "WebForm.htm", -1);
        // A recipient that cannot be used makes the call return false with a code in the message;
        // it does not throw, unlike a mail command that fails.
        EXPECT_EQ(service->SendMessage(message, false), c.sent) << c.transport << " " << c.recipient;
        EXPECT_EQ(message.m_errorCode, c.errorCode) << c.transport << " " << c.recipient;
        if (!c.sent)
            continue;
        const std::vector<std::string> arguments = SentArguments(sent);
        ASSERT_FALSE(arguments.empty()) << c.transport;
        // The address comes last, after the options of the profile's command.
        EXPECT_EQ(arguments.back(), c.address) << c.transport;
        // Python's mail parser reads the result, so a mistake shared by this program's own writer
        // and reader would still show.
        const ParsedMail parsed =
            ParseMailWithPython(FileText(m_sent / (std::to_string(sent) + ".eml")), m_home.Path());
        ++sent;
        EXPECT_FALSE(parsed.defects);
        EXPECT_EQ(parsed.headers.at("Subject"), "Survey");
        EXPECT_NE(parsed.headers.at("To").find(c.address), std::string::npos);
        EXPECT_TRUE(parsed.headers.count("Date") && parsed.headers.count("Message-ID"));
        EXPECT_EQ(parsed.headers.count("Auto-Submitted") ? parsed.headers.at("Auto-Submitted") : "", mark)
            << c.transport;
        EXPECT_EQ(parsed.body, "Please answer\n" + std::string(1200, 'z') + "\n");
        ASSERT_EQ(parsed.attachments.size(), 1u);
        EXPECT_EQ(parsed.attachments[0].first, "WebForm.htm");
    }
    // Three mails from Simple Mapi32 and one from each of the other three; this catches a case
    // that was skipped without notice.
    EXPECT_EQ(sent, 6);
}

TEST_F(LocalTransports, AFailingCommandIsASessionFailure)
{
    m_settings.m_profile = "Broken";
    auto mapi = CreateMailServiceByName("Simple Mapi32");
    mapi->LogOn(nullptr, m_settings, false, false, 3);
    CMailMessage message;
    // A full address, because the "Broken" profile names no address book in which a name could be
    // looked up.
    message.m_recipient = "carl@example.org";
    try {
        mapi->SendMessage(message, false);
        ADD_FAILURE();
    } catch (const CKSException& e) {
        // Simple MAPI reports only its general failure code, whereas Active Messaging below passes
        // on what the command wrote to stderr, "no route".
        EXPECT_EQ(e.m_message, "Mail service 'Simple Mapi32' error code '00000002' meaning 'Failure'. Sending "
                               "message.While 'Sending Message'. ");
    }
    auto cdo = CreateMailServiceByName("Active Messaging");
    cdo->LogOn(nullptr, m_settings, false, false, 3);
    try {
        cdo->SendMessage(message, false);
        ADD_FAILURE();
    } catch (const CKSException& e) {
        EXPECT_EQ(message.m_errorCode, 2);
        EXPECT_NE(e.m_message.find("Mail service 'Active Messaging' error code '80004005'"), std::string::npos);
        EXPECT_NE(e.m_message.find("no route"), std::string::npos) << e.m_message;
    }
    auto cdonts = CreateMailServiceByName("NT4.0 SMTP/CDONTS");
    cdonts->LogOn(nullptr, m_settings, false, false, 3);
    try {
        // The second argument asks for the send dialog, which CDONTS does not offer, so the call
        // ends before any command matters.
        cdonts->SendMessage(message, true);
        ADD_FAILURE();
    } catch (const CKSException& e) {
        EXPECT_EQ(e.m_message, "This mail interface does not support direct message sending.");
    }
}

TEST_F(LocalTransports, AProfileWithAnOutboxKeepsWhatIsSent)
{
    m_settings.m_profile = "Spare";
    auto service = CreateMailServiceByName("Simple Mapi32");
    service->LogOn(nullptr, m_settings, false, false, 3);
    CMailMessage message;
    message.m_recipient = "carl@example.org";
    message.m_subject = "Kept";
    ASSERT_TRUE(service->SendMessage(message, false));
    std::vector<fs::path> kept;
    // SetUp does not create this outbox; sending has to make the folder itself and leave exactly
    // one file in new/.
    for (const auto& entry : fs::directory_iterator(m_home.Path() / "outbox/new"))
        kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ParseMailWithPython(FileText(kept[0]), m_home.Path()).headers.at("Subject"), "Kept");
}

TEST_F(LocalTransports, WithoutProfilesTheLocalFoldersServe)
{
    // With the profile file gone, one built-in profile is offered, and settings that name no
    // profile log on to it.
    fs::remove(m_home.Path() / "config/quorin/mail-profiles.ini");
    CMailSettings settings;
    std::vector<std::string> profiles;
    auto service = CreateMailServiceByName("Simple Mapi32");
    service->GetProfiles(profiles);
    EXPECT_EQ(profiles, std::vector<std::string>{"Local Folders (no delivery)"});
    service->LogOn(nullptr, settings, false, false, 3);
    EXPECT_EQ(service->GetMessageCount(), 0);
    CMailMessage message;
    EXPECT_FALSE(service->ReceiveMessage(message, true));
    message.m_recipient = "carl@example.org";
    // Sending succeeds though nothing is delivered: the mail is only kept in the outbox under the
    // data folder.
    ASSERT_TRUE(service->SendMessage(message, false));
    EXPECT_FALSE(fs::is_empty(m_home.Path() / "data/quorin/mail/outbox/new"));
}

TEST_F(LocalTransports, LogonDialogAndItsCancel)
{
    // The profile file has no such profile. Without leave to ask, the logon fails at once; with
    // it, the user is offered the profiles there are.
    m_settings.m_profile = "Elsewhere";
    try {
        CreateMailServiceByName("Simple Mapi32")->LogOn(nullptr, m_settings, false, false, 3);
        ADD_FAILURE();
    } catch (const CKSException& e) {
        EXPECT_EQ(e.m_message, "Mail service 'Simple Mapi32' error code '00000003' meaning 'Login Failure'. "
                               "While 'Logging On'. ");
    }
    // From here on the dialogs have an answer. Its m_profile is still empty, so the first logon is
    // cancelled and must report a user abort.
    CTestDialogs dialogs;
    try {
        CreateMailServiceByName("Simple Mapi32")->LogOn(nullptr, m_settings, true, false, 3);
        ADD_FAILURE();
    } catch (const CKSException& e) {
        EXPECT_NE(e.m_message.find("'User Abort.'"), std::string::npos);
    }
    // The profiles are shown in the order of the file, not sorted.
    EXPECT_EQ(dialogs.m_profilesShown, (std::vector<std::string>{"Work", "Broken", "Spare"}));
    // The settings still name "Elsewhere", so the message counted below proves that the chosen
    // profile was used.
    dialogs.m_profile = "Work";
    Deliver("one");
    auto cdo = CreateMailServiceByName("Active Messaging");
    cdo->LogOn(nullptr, m_settings, true, false, 3);
    EXPECT_EQ(cdo->GetMessageCount(), 1);
}

TEST_F(LocalTransports, AddressBookAndInteractiveSending)
{
    CTestDialogs dialogs;
    dialogs.m_chooseAll = true;
    std::vector<std::string> addresses;
    auto mapi = CreateMailServiceByName("Simple Mapi32");
    mapi->LogOn(nullptr, m_settings, false, false, 0);
    mapi->GetAddressBook(addresses);
    EXPECT_EQ(addresses, (std::vector<std::string>{"carl@example.org", "dora1@example.org", "dora2@example.org"}));
    auto cdo = CreateMailServiceByName("Active Messaging");
    cdo->LogOn(nullptr, m_settings, false, false, 0);
    cdo->GetAddressBook(addresses);
    // The same vector is passed again without being emptied and must hold three addresses, not
    // six. Active Messaging gives the book in reverse order.
    EXPECT_EQ(addresses, (std::vector<std::string>{"dora2@example.org", "dora1@example.org", "carl@example.org"}));
    EXPECT_THROW(CreateMailServiceByName("SMTP/POP")->GetAddressBook(addresses), CKSException);

    CMailMessage message;
    message.m_subject = "Draft";
    message.m_body = "Body";
    // Cancelling the send dialog sends nothing.
    EXPECT_THROW(mapi->SendMessage(message, true), CKSException);
    EXPECT_TRUE(fs::is_empty(m_sent));
    // The dialog supplies the recipient the message lacked, as a name that still has to be looked
    // up in the address book, and its subject replaces "Draft".
    dialogs.m_sendAs = MailDraft{"Carl Dee", "Edited", "New body", {}};
    ASSERT_TRUE(mapi->SendMessage(message, true));
    // Number 0 shows once more that the cancelled attempt did not run the command.
    EXPECT_EQ(SentArguments(0).back(), "carl@example.org");
    EXPECT_EQ(ParseMailWithPython(FileText(m_sent / "0.eml"), m_home.Path()).headers.at("Subject"), "Edited");
}

TEST_F(LocalTransports, CdontsIdsAreArrivalTimeAndSender)
{
    Deliver("one");
    Deliver("two");
    // Both arrived in the same second.
    const auto stamp = fs::last_write_time(m_inbox / "new" / "1700000000.M0P1.test");
    // The file names still differ by a second, so equal ids can only come from the time of the
    // file.
    fs::last_write_time(m_inbox / "new" / "1700000001.M1P1.test", stamp);
    auto service = CreateMailServiceByName("NT4.0 SMTP/CDONTS");
    service->LogOn(nullptr, m_settings, false, false, 3);
    CMailMessage first, second;
    ASSERT_TRUE(service->ReceiveMessage(first, false));
    ASSERT_TRUE(service->ReceiveMessage(second, false));
    EXPECT_EQ(first.m_messageId, second.m_messageId);
    // Twelve characters for the time, then the sender as written: 12 + 15 = 27 here. Two mails
    // from one sender in the same second therefore share an id.
    EXPECT_EQ(first.m_messageId.size(), 12 + std::string("Bob@Example.org").size());
    // The delivered mail has no To line; the recipient is the address in the settings.
    EXPECT_EQ(first.m_recipient, "quorin@example.org");
    // Starts with an entry to show that a service without profiles empties the list rather than
    // leaving it alone.
    std::vector<std::string> profiles{"x"};
    service->GetProfiles(profiles);
    EXPECT_TRUE(profiles.empty());
}

} // namespace

namespace {

TEST_F(LocalTransports, FetchesNewMailWhenAskedAndFailsWithItsCommand)
{
    const fs::path fetch = m_home.Path() / "fetch";
    // The script puts a finished message into the inbox, as a real fetching command would. The
    // doubled backslashes leave \r and \n in the script for printf to turn into line ends.
    std::ofstream(fetch) << "#!/bin/sh\nprintf 'From: eve@example.org\\r\\nSubject: fetched\\r\\n\\r\\nhi\\r\\n' > '"
                         << (m_inbox / "new" / "1700000100.M1P1.fetched").string() << "'\n";
    fs::permissions(fetch, fs::perms::owner_all);
    // Replaces the profiles from SetUp; this test knows only "Fetching" and "Stuck".
    std::ofstream(m_home.Path() / "config/quorin/mail-profiles.ini")
        << "[Fetching]\ninbox = " << m_inbox.string() << "\noutbox = " << (m_home.Path() / "outbox").string()
        << "\nfetch = " << fetch.string() << "\n\n[Stuck]\ninbox = " << m_inbox.string()
        << "\noutbox = " << (m_home.Path() / "outbox").string() << "\nfetch = /bin/false\n";
    m_settings.m_profile = "Fetching";
    {
        auto service = CreateMailServiceByName("Active Messaging");
        // The fourth argument asks for new mail. With false the command is not run and the inbox
        // stays empty; with true, below, the fetched message is there as soon as the logon
        // returns.
        service->LogOn(nullptr, m_settings, false, false, 3);
        EXPECT_EQ(service->GetMessageCount(), 0);
    }
    auto service = CreateMailServiceByName("Active Messaging");
    service->LogOn(nullptr, m_settings, false, true, 3);
    ASSERT_EQ(service->GetMessageCount(), 1);
    CMailMessage message;
    ASSERT_TRUE(service->ReceiveMessage(message, false));
    EXPECT_EQ(message.m_subject, "fetched");

    m_settings.m_profile = "Stuck";
    try {
        CreateMailServiceByName("Active Messaging")->LogOn(nullptr, m_settings, false, true, 3);
        ADD_FAILURE();
    } catch (const CKSException& e) {
        // A fetch command that ends with a status other than 0 fails the whole logon, and the
        // message names the command and its status.
        EXPECT_EQ(e.m_message, "Mail service 'Active Messaging' error code '80040111' meaning 'The logon "
                               "failed//bin/false/'/bin/false' ended with status 1'.While 'Logging On'. ");
    }
}

} // namespace

namespace {

constexpr const char* EVERY_MAIL_SYSTEM[] = {"Simple Mapi32", "Simple Mapi Control", "NT4.0 SMTP/CDONTS",
                                             "Active Messaging", "SMTP/POP"};

struct ReadMessage
{
    std::string sender;
    // The body, then the text of each attachment.
    std::string text;
};

// The first message of the mailbox as the named mail system reads it, over POP from the server for "SMTP/POP"
// and from the Maildir inbox of the profile otherwise; the message stays where it is.
ReadMessage ReadFirst(const std::string& system, const CMailSettings& local, const CPopServer& pop)
{
    // Works on a copy, so the fixture's settings stay as they are. The POP fields are filled in
    // for every system, which lets one function serve them all.
    CMailSettings settings = local;
    settings.m_mailSystem = system;
    settings.m_popServer = pop.Address();
    settings.m_popAccount = "ann";
    settings.m_popPassword = "secret";
    auto service = CreateMailServiceByName(system);
    service->LogOn(nullptr, settings, false, false, 3);
    CMailMessage message;
    EXPECT_TRUE(service->ReceiveMessage(message, true)) << system;
    ReadMessage read{message.m_sender, message.m_body};
    // GetAttachment returns null past the last one, which ends the loop. The files are read here
    // because they go when the message does.
    for (int i = 0; CMailAttachment* attachment = message.GetAttachment(i); ++i)
        read.text += "\n[attached] " + FileText(attachment->m_path);
    // Leaves the message for the next mail system, which has to read the very same mail.
    service->ReleaseMessage(RELEASE_LEAVE);
    service->LogOff();
    return read;
}

// The address without the type prefix that a mail system puts before it, in lower case as Simple MAPI gives it.
std::string BareSender(std::string sender)
{
    if (sender.starts_with("SMTP:"))
        sender.erase(0, 5);
    for (char& c : sender)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return sender;
}

} // namespace

TEST_F(LocalTransports, EveryMailSystemTakesTheSameSenderAndForwardedText)
{
    CPopServer pop((m_home.Path() / "pop").string(), {});
    // Sender lines that do not follow the usual form: an address without angle brackets, comments
    // in parentheses inside or around it, an older address within a comment, a comma in an
    // unquoted name, an escaped parenthesis. A line without any address must give an empty sender,
    // not the words it holds.
    const struct
    {
        const char* from;
        const char* sender;
    } cases[] = {
        {"Big Bug bb@bug.com", "bb@bug.com"},
        {"pete(his account)@silly.test(his host)", "pete@silly.test"},
        {"jdoe@machine(comment).  example", "jdoe@machine.example"},
        {"xxxxx@xxxxx", "xxxxx@xxxxx"},
        {"Big Bug (was bb@old.com) bb@bug.com", "bb@bug.com"},
        {"Bug, Big bb@bug.com", "bb@bug.com"},
        {"\"Bug, Big\" <BB@Bug.com>", "bb@bug.com"},
        {"Pete(A nice \\) chap) <pete(his account)@silly.test(his host)>", "pete@silly.test"},
        {"undisclosed-recipients", ""},
    };
    for (const auto& c : cases) {
        const std::string mail = std::string("From: ") + c.from + "\r\nSubject: Re: Survey\r\n\r\nName: [Big]\r\n";
        // Both folders are emptied, since reading may have moved the last message to cur/. The
        // inbox and the POP server then hold this one mail alone, so it is the first that any
        // system reads.
        for (const char* sub : {"new", "cur"})
            for (const auto& entry : fs::directory_iterator(m_inbox / sub))
                fs::remove(entry.path());
        std::ofstream(m_inbox / "new/1.M1P1.test", std::ios::binary) << mail;
        pop.RemoveMessages();
        pop.AddMessage(mail);
        for (const char* system : EVERY_MAIL_SYSTEM)
            EXPECT_EQ(BareSender(ReadFirst(system, m_settings, pop).sender), c.sender) << system << ": " << c.from;
    }

    // A forwarded message sent base64 encoded holds the reply as much as one sent as it is: here "From: Ann
    // <ann@example.org>", "Subject: Re: Survey" and "Name: [Ann]".
    const std::string forwarded = "From: Ann <ann@example.org>\r\nSubject: Fwd: Survey\r\nMIME-Version: 1.0\r\n"
                                  "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
                                  "--b\r\nContent-Type: text/plain\r\n\r\nMy answers are below.\r\n"
                                  "--b\r\nContent-Type: message/rfc822\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                                  "RnJvbTogQW5uIDxhbm5AZXhhbXBsZS5vcmc+DQpTdWJqZWN0OiBSZTogU3VydmV5DQoNCk5hbWU6IFtB\r\n"
                                  "bm5dDQo=\r\n--b--\r\n";
    for (const char* sub : {"new", "cur"})
        for (const auto& entry : fs::directory_iterator(m_inbox / sub))
            fs::remove(entry.path());
    std::ofstream(m_inbox / "new/2.M2P1.test", std::ios::binary) << forwarded;
    pop.RemoveMessages();
    pop.AddMessage(forwarded);
    for (const char* system : EVERY_MAIL_SYSTEM) {
        const ReadMessage message = ReadFirst(system, m_settings, pop);
        // The forwarded message arrives as an attachment that holds its decoded body without its
        // header lines, and the sender remains that of the outer mail. The first text ends without
        // a line break, because the one before a boundary belongs to the boundary.
        EXPECT_EQ(message.text, "My answers are below.\n[attached] Name: [Ann]\r\n") << system;
        EXPECT_EQ(BareSender(message.sender), "ann@example.org") << system;
    }
}
