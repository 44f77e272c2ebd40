/*
 * Checks the records that mail is made of: text brought to mail form, settings written to an
 * archive and read back, and messages that own the files attached to them. The tests share no
 * state; those that need files or settings work in a temporary home of their own.
 */
#include "mail/mail_message.h"
#include "mail/mail_settings.h"

#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

TEST(MailText, NormalizesLineEndsAndHighBytes)
{
    const struct
    {
        std::string in;
        std::string out;
    } cases[] = {
        {"a\nb", "a\r\nb"},  {"a\rb", "a\r\nb"}, {"a\r\nb", "a\r\nb"}, {"\nx", "\r\nx"},     {"x\r", "x\r\n"},
        {"caf\xE9", "caf "}, {"", ""},           {"\t\x01", "\t\x01"}, {"\n\n", "\r\n\r\n"}, {"\r\r\n", "\r\n\r\n"},
    };
    // A lone CR, a lone LF and the pair each become one CRLF, so "\r\r\n" is two line ends: the
    // lone CR, then the pair. A byte such as 0xE9 becomes one space, while low control bytes stay.
    for (const auto& c : cases) {
        std::string text = c.in;
        NormalizeMailText(text);
        EXPECT_EQ(text, c.out);
    }
}

TEST(MailSettings, StoresPasswordsProtectedAndReadsOlderSchemas)
{
    const CTempHome home;
    CMailSettings settings;
    settings.m_mailSystem = "SMTP/POP";
    settings.m_address = "ann@example.org";
    settings.m_password = "pw1";
    settings.m_profile = "Work";
    settings.m_popServer = "pop.example.org";
    settings.m_popAccount = "ann";
    settings.m_popPassword = "pw2";
    settings.m_smtpServer = "smtp.example.org";

    CArchive out;
    settings.Serialize(out);
    const std::string image(out.Bytes().begin(), out.Bytes().end());
    // Neither password may stand readable in the archive, yet the comparison below needs both back
    // unchanged.
    EXPECT_EQ(image.find("pw1"), std::string::npos);
    EXPECT_EQ(image.find("pw2"), std::string::npos);
    CMailSettings back;
    CArchive in(out.Bytes());
    back.Serialize(in);
    EXPECT_EQ(back, settings);

    // Schema 1: seven plain strings, no profile.
    CArchive older;
    older << std::uint16_t{1} << "CDONTS"
          << "bo@example.org"
          << "plain"
          << "p"
          << "a"
          << "pp"
          << "s";
    CMailSettings loaded;
    // Set beforehand to show that reading a schema without a profile leaves the field as it was.
    loaded.m_profile = "kept";
    CArchive olderIn(older.Bytes());
    loaded.Serialize(olderIn);
    EXPECT_EQ(loaded.m_password, "plain");
    EXPECT_EQ(loaded.m_smtpServer, "s");
    EXPECT_EQ(loaded.m_profile, "kept");

    CArchive newer;
    newer << std::uint16_t{3};
    CArchive newerIn(newer.Bytes());
    EXPECT_THROW(loaded.Serialize(newerIn), CArchiveException);
}

TEST(MailMessage, AttachmentsTakeTheirFilesAlong)
{
    const CTempHome home;
    std::string first, second;
    {
        CMailMessage message;
        message.AddAttachmentFromText("<html/>", "WebForm.htm", -1);
        // The path is copied because Clear takes the attachment away, and the check for the file
        // comes after that.
        first = message.GetAttachment(0)->m_path;
        second = home / "given.txt";
        WriteTextFile(second, "x", false);
        // The message takes over a file it is given by path too: Clear deletes it from the home.
        message.AddAttachmentFile(second, "given.txt", -1);
        EXPECT_EQ(message.GetAttachment(2), nullptr);
        EXPECT_EQ(message.GetAttachment(-1), nullptr);
        EXPECT_TRUE(FileExists(first));
        // A file that is missing throws and adds nothing, so the count stays at two.
        EXPECT_THROW(message.AddAttachmentFile(home / "missing", "m", -1), CKSException);
        EXPECT_EQ(message.m_attachments.GetSize(), 2);
        message.Clear();
        EXPECT_FALSE(FileExists(first));
        EXPECT_FALSE(FileExists(second));

        message.AddAttachmentFromText("again", "a.txt", -1);
        first = message.GetAttachment(0)->m_path;
    }
    EXPECT_FALSE(FileExists(first));
}
