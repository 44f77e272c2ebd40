/*
 * Checks what the mail services share before any of them logs on: creation and listing by name,
 * the texts for MAPI codes, the layout of error messages and the preparation of a message for
 * sending. The last two use a plain CMailService, whose name is empty and which needs no mail
 * system.
 */
#include "mail/mail_service.h"

#include "foundation/errors.h"

#include <gtest/gtest.h>

namespace {

TEST(MailService, MakesTransportsByTheirExactName)
{
    for (const char* name :
         {"Simple Mapi32", "Simple Mapi Control", "NT4.0 SMTP/CDONTS", "Active Messaging", "SMTP/POP"})
        EXPECT_EQ(CreateMailServiceByName(name)->GetName(), name);
    try {
        // Names are compared with their case, so the lower-case form of a listed name is unknown;
        // ADD_FAILURE marks the test as failed if no exception comes.
        CreateMailServiceByName("smtp/pop");
        ADD_FAILURE();
    } catch (const CKSException& e) {
        EXPECT_EQ(e.m_message, "Unable to locate mail service 'smtp/pop'");
    }
    std::vector<std::string> names;
    ListMailServices(names);
    // The order of the list is part of the check and differs from the order in which the services
    // were created above.
    EXPECT_EQ(names, (std::vector<std::string>{"Active Messaging", "Simple Mapi32", "Simple Mapi Control",
                                               "NT4.0 SMTP/CDONTS", "SMTP/POP"}));
    EXPECT_EQ(CreateMailServiceByName("SMTP/POP")->GetUsedSettings(nullptr), 121u);
    EXPECT_EQ(CreateMailServiceByName("Active Messaging")->GetUsedSettings(nullptr), 7u);
}

TEST(MailService, NamesMapiCodesAndAddressTypes)
{
    int severity = -1;
    // A code without a text of its own is put into a general one with severity 2. The starting
    // value of -1 shows that severity is written, even for code 0, which has an empty text.
    EXPECT_EQ(GetMapiErrorText(7, &severity), "Unspecified MAPI Error 7");
    EXPECT_EQ(severity, 2);
    EXPECT_EQ(GetMapiErrorText(14, &severity), "UnKnown Recipient");
    EXPECT_EQ(severity, 1);
    EXPECT_EQ(GetMapiErrorText(0, &severity), "");
    EXPECT_EQ(severity, 0);
    // Eight letters before the colon still count as an address type, nine do not.
    EXPECT_TRUE(HasAddressTypePrefix("ABCDEFGH:x@example.org"));
    EXPECT_FALSE(HasAddressTypePrefix("ABCDEFGHI:x@example.org"));
    EXPECT_FALSE(HasAddressTypePrefix("ann@example.org"));
}

TEST(MailService, ReportsTheMailSystemsErrorWithTheActivity)
{
    CMailService service;
    service.SetActivity("Sending Message");
    try {
        // The code is printed as eight hexadecimal digits and the three texts are joined by
        // slashes. Empty texts keep their slashes, hence "m//" below, and without an activity the
        // "While" sentence is left out.
        service.ReportMailSystemError(0x80004005L, "Unspecified error", "src", "desc");
    } catch (const CKSException& e) {
        EXPECT_EQ(e.m_message, "Mail service '' error code '80004005' meaning 'Unspecified error/src/desc'."
                               "While 'Sending Message'. ");
    }
    service.SetActivity(nullptr);
    try {
        service.ReportMailSystemError(1, "m", "", "");
    } catch (const CKSException& e) {
        EXPECT_EQ(e.m_message, "Mail service '' error code '00000001' meaning 'm//'.");
    }
}

TEST(MailService, SendingNormalisesSubjectAndBody)
{
    CMailService service;
    CMailMessage message;
    message.m_subject = "Caf\xE9";
    message.m_body = "a\nb";
    message.m_errorCode = 5;
    // The message is changed in place, so the caller sees the normalised texts, and an error code
    // left from before is reset to 0.
    EXPECT_TRUE(service.SendMessage(message, false));
    EXPECT_EQ(message.m_subject, "Caf ");
    EXPECT_EQ(message.m_body, "a\r\nb");
    EXPECT_EQ(message.m_errorCode, 0);
}

} // namespace
