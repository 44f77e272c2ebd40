#include "shell/views/document_commands.h"

#include "foundation/file_utils.h"
#include "mail/mail_dialogs.h"
#include "tests/engine/document/document_fixture.h"
#include "tests/support/mail_servers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Compared as a whole text, so a changed word or a second box fails the tests that use it.
constexpr const char* NOT_LOCKED = "This document should be Locked, you won't be able to process responses until then.";

// The operator in front of the mail system's send dialog: addresses the message, or cancels.
class CSendDialog : public CMailDialogs
{
public:
    // Registers itself for its whole lifetime, and the destructor withdraws it so that no pointer
    // to a dead object stays behind. The registration is a single one: with two of these alive,
    // the first destroyed would also cut off the other.
    CSendDialog() { SetMailDialogs(this); }
    ~CSendDialog() override { SetMailDialogs(nullptr); }

    std::optional<std::string> ChooseProfile(QWidget*, const std::vector<std::string>&, const std::string&) override
    {
        // Nothing chosen counts as a cancel. The profile "Nobody" leads here, because the settings
        // file written by the fixture doesn't list it.
        return std::nullopt;
    }
    std::optional<std::vector<AddressEntry>> ChooseAddresses(QWidget*, const std::vector<AddressEntry>&) override
    {
        return std::nullopt;
    }
    bool ConfirmSend(QWidget*, MailDraft& draft) override
    {
        // The copy is taken before the recipient is filled in, so m_shown holds what the command
        // proposed and not what the operator typed.
        m_shown.push_back(draft);
        // An empty m_recipient plays the operator who cancels; the draft has been recorded by then
        // all the same.
        if (m_recipient.empty())
            return false;
        draft.recipient = m_recipient;
        return true;
    }

    std::string m_recipient = "list@example.org";
    std::vector<MailDraft> m_shown;
};

class DocumentCommands : public ::testing::Test
{
protected:
    DocumentCommands()
    {
        // With m_bUseDefault off in the three groups, the values set here on the document are the
        // ones in force. A test that changes a mail setting later changes it in this same object.
        CPrefs& prefs = f.document->m_qnDoc.m_prefs;
        prefs.m_mail.m_bUseDefault = false;
        prefs.m_mail.m_mail.m_address = "forms@example.org";
        prefs.m_mail.m_mail.m_mailSystem = "Simple Mapi32";
        prefs.m_mail.m_mail.m_profile = "Work";
        prefs.m_outgoing.m_bUseDefault = false;
        prefs.m_outgoing.m_template = CMessageTemplate("Staff survey", "Please answer.");
        prefs.m_www.m_bUseDefault = false;
        prefs.m_www.m_bAttachWebForm = false;
        // The editor holds a form that the document has not been given yet.
        f.window.m_onStore = [this] {
            // A command may store more than once. Building the form just while there are no
            // targets keeps a second store from adding the fields again.
            if (Form().m_targets.GetSize() == 0)
                BuildSevenTypeForm(Form());
        };

        // The path is merely remembered; the directory isn't made here, so Outbox() has to cope
        // with its absence.
        m_outbox = f.home.Path() / "outbox";
        // The three subdirectories of a Maildir, which the profiles name as their inbox.
        for (const char* sub : {"cur", "new", "tmp"})
            fs::create_directories(f.home.Path() / "inbox" / sub);
        const fs::path failing = f.home.Path() / "failing";
        // Reads the whole message before it fails, so the sender sees the exit status and the
        // error text and not a broken pipe. The temporary stream is closed at the end of this
        // statement, before the script can be run.
        std::ofstream(failing) << "#!/bin/sh\ncat > /dev/null\necho 'no route to host' >&2\nexit 3\n";
        fs::permissions(failing, fs::perms::owner_all);
        fs::create_directories(f.home.Path() / "config/quorin");
        // "Work" delivers into the outbox directory, while "Broken" hands the mail to the failing
        // script. Tests pick the outcome of a send by profile name.
        std::ofstream(f.home.Path() / "config/quorin/mail-profiles.ini")
            << "[Work]\ninbox = " << (f.home.Path() / "inbox").string() << "\noutbox = " << m_outbox.string()
            << "\n\n[Broken]\ninbox = " << (f.home.Path() / "inbox").string() << "\nsend = " << failing.string()
            << "\n";
    }

    CFormInfo& Form() { return f.document->m_qnDoc.m_formInfo; }

    // Reads the delivered mails back from the Maildir's "new" directory. No directory means that
    // nothing was delivered. The order of several mails is unspecified, so compare by content if a
    // test ever sends more than one.
    std::vector<std::string> Outbox() const
    {
        std::vector<std::string> mails;
        if (!fs::exists(m_outbox / "new"))
            return mails;
        for (const auto& entry : fs::directory_iterator(m_outbox / "new")) {
            std::string text;
            ReadTextFile(entry.path().string(), text);
            mails.push_back(text);
        }
        return mails;
    }

    // The texts in the order the boxes came up, which lets a test check the sequence of warnings
    // and errors in one comparison.
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const CNotifications::Box& box : f.boxes.m_boxes)
            texts.push_back(box.text);
        return texts;
    }

    // Declared before m_dialog, so the dialog is withdrawn while the document and its temporary
    // home still exist.
    CDocumentFixture f;
    CSendDialog m_dialog;
    fs::path m_outbox;
};

TEST_F(DocumentCommands, SendAnonymousFormSendsWhatTheEditorShowsToTheAddressTyped)
{
    // Saving first removes the warning about the missing name, which leaves the one about the
    // lock.
    f.SaveAs("Staff.qnf");
    SendAnonymousForm(*f.document);

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{NOT_LOCKED}) << "the warning does not stop the send";
    EXPECT_EQ(f.boxes.m_boxes[0].helpContext, 32969u);
    EXPECT_GE(f.window.m_stores, 1);
    ASSERT_EQ(m_dialog.m_shown.size(), 1u);
    EXPECT_EQ(m_dialog.m_shown[0].recipient, "") << "the form belongs to no one";
    EXPECT_EQ(m_dialog.m_shown[0].subject, "Staff survey");

    const std::vector<std::string> sent = Outbox();
    ASSERT_EQ(sent.size(), 1u);
    // A typed address without a name serves as both the display name and the address.
    EXPECT_NE(sent[0].find("To: \"list@example.org\" <list@example.org>"), std::string::npos) << sent[0];
    EXPECT_NE(sent[0].find("Subject: Staff survey"), std::string::npos);
    EXPECT_NE(sent[0].find("Please answer."), std::string::npos);
    EXPECT_NE(sent[0].find("Colours you like"), std::string::npos) << "the editor's form, not the stored one";
    EXPECT_NE(sent[0].find("Please don't remove this..."), std::string::npos);
}

TEST_F(DocumentCommands, SendAnonymousFormReportsTheTransportsFailure)
{
    // An unsaved form: both warnings, then the failing send command's error.
    f.document->m_qnDoc.m_prefs.m_mail.m_mail.m_profile = "Broken";
    SendAnonymousForm(*f.document);
    const std::vector<std::string> texts = BoxTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "This document does not have a name, it should be Saved prior to sending this message.");
    EXPECT_EQ(texts[1], NOT_LOCKED);
    // A result of 0 means that the text starts with this sentence; whatever follows it is left
    // open.
    EXPECT_EQ(texts[2].find("Mail service 'Simple Mapi32' error code '00000002' meaning 'Failure'."), 0u) << texts[2];
    EXPECT_TRUE(Outbox().empty());
}

TEST_F(DocumentCommands, SendAnonymousFormEndsSilentlyWhenTheOperatorCancels)
{
    f.SaveAs("Staff.qnf");
    // Saved and locked, the document gives no warning of its own, so a box that appears comes from
    // sending.
    f.document->m_qnDoc.m_bLocked = true;
    CMailSettings& mail = f.document->m_qnDoc.m_prefs.m_mail.m_mail;
    const struct
    {
        const char* why;
        const char* profile;
        std::string recipient;
        // Null where the send has to end without a box.
        const char* box;
    } moments[] = {
        {"the send dialog cancelled", "Work", "", nullptr},
        {"the profile chooser cancelled", "Nobody", "list@example.org", nullptr},
        {"a send command that fails", "Broken", "list@example.org", "no route to host"},
    };
    // The outcome has to be the same for the three mail systems; the box for a failed send differs
    // in the system's name.
    for (const char* system : {"Simple Mapi32", "Simple Mapi Control", "Active Messaging"}) {
        for (const auto& moment : moments) {
            mail.m_mailSystem = system;
            mail.m_profile = moment.profile;
            m_dialog.m_recipient = moment.recipient;
            // Boxes pile up in the fixture, so the previous round's have to go before this one is
            // counted.
            f.boxes.m_boxes.clear();
            SendAnonymousForm(*f.document);
            const std::vector<std::string> texts = BoxTexts();
            if (!moment.box) {
                EXPECT_EQ(texts, std::vector<std::string>{}) << system << ", " << moment.why;
            } else {
                ASSERT_EQ(texts.size(), 1u) << system << ", " << moment.why;
                EXPECT_NE(texts[0].find(std::string("Mail service '") + system + "' error code"), std::string::npos)
                    << texts[0];
            }
            EXPECT_TRUE(Outbox().empty()) << system << ", " << moment.why;
        }
    }
}

TEST_F(DocumentCommands, SendAnonymousFormShowsWhyTheTransportRefusedTheMessage)
{
    // The SMTP transport sends only to the message's own recipient, and an anonymous form has none.
    CPopServer pop((f.home / "pop"), {});
    CSmtpServer smtp((f.home / "smtp"), {});
    CMailSettings& mail = f.document->m_qnDoc.m_prefs.m_mail.m_mail;
    mail.m_mailSystem = "SMTP/POP";
    mail.m_popServer = pop.Address();
    mail.m_popAccount = "ann";
    mail.m_popPassword = "secret";
    mail.m_smtpServer = smtp.Address();
    f.SaveAs("Staff.qnf");
    // With both warnings out of the way, the single box counted below is the refusal.
    f.document->m_qnDoc.m_bLocked = true;

    SendAnonymousForm(*f.document);
    ASSERT_EQ(f.boxes.m_boxes.size(), 1u);
    EXPECT_NE(f.boxes.m_boxes[0].text.find("The form was not sent: UnKnown Recipient"), std::string::npos)
        << f.boxes.m_boxes[0].text;
    EXPECT_TRUE(smtp.Received().empty());
}

TEST_F(DocumentCommands, ExportWebFormWritesTheEditorsFormWhereTheOperatorChose)
{
    const std::string path = f.home / "page.htm";
    // One path is queued for two exports. The first uses it up, so the second finds none, which
    // stands for a cancelled file dialog.
    f.host.m_paths.push_back(path);
    ExportWebForm(*f.document);

    // Unsaved and unlocked: both warnings, and the file is still asked for.
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{"This document does not have a name, it should be Saved.", NOT_LOCKED}));
    EXPECT_EQ(f.host.m_dialogTitles, std::vector<std::string>{"Select location."});
    std::string page;
    ASSERT_TRUE(ReadTextFile(path, page));
    // The file has to equal the page the document makes itself, so nothing may be added or
    // converted on the way to disk.
    EXPECT_EQ(page, *f.document->m_qnDoc.CreateWebForm({}, nullptr));
    EXPECT_NE(page.find("Colours you like"), std::string::npos) << "the editor's form, not the stored one";
    EXPECT_NE(page.find("<input type=radio name=\"Q2\""), std::string::npos);

    // Cancelling the file dialog writes nothing.
    fs::remove(path);
    ExportWebForm(*f.document);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(DocumentCommands, NeitherCommandGoesOnWhenTheFormCannotBeMade)
{
    // The web form goes with the message, but there is no address for its answers.
    f.SaveAs("Staff.qnf");
    // Drops titles recorded up to now, so that the final check sees just the dialogs opened by the
    // commands.
    f.host.m_dialogTitles.clear();
    f.document->m_qnDoc.m_bLocked = true;
    CPrefs& prefs = f.document->m_qnDoc.m_prefs;
    prefs.m_www.m_bAttachWebForm = true;
    prefs.m_mail.m_mail.m_address.clear();
    // A path stands ready, so an export that wrongly went on to the file dialog would not be
    // stopped by a cancel.
    f.host.m_paths.push_back(f.home / "page.htm");

    for (void (*command)(CQuorinDoc&) : {SendAnonymousForm, ExportWebForm}) {
        f.boxes.m_boxes.clear();
        command(*f.document);
        ASSERT_FALSE(f.boxes.m_boxes.empty());
        // Warnings may come first; the last box has to be the failure.
        EXPECT_NE(f.boxes.m_boxes.back().text.find("Unable to make the form.."), std::string::npos)
            << f.boxes.m_boxes.back().text;
    }
    EXPECT_TRUE(m_dialog.m_shown.empty());
    EXPECT_TRUE(Outbox().empty());
    EXPECT_TRUE(f.host.m_dialogTitles.empty()) << "no file is asked for";
}

} // namespace
