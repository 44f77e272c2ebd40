/*
 * Hands raw mails, written out as string literals, to DecodeMime and compares the fields of the
 * DecodedMail that comes back; HtmlToText and ComposeMime are driven in the same direct way.
 * Expected texts hold one byte per character, \xE9 for an accented e and \x80 for the euro sign,
 * whatever charset the mail itself used. Composed mail is checked from two sides: by searching its
 * bytes for header lines, and by letting Python parse it. The tests share no state, so they can
 * run in any order.
 */
#include "platform/mail/mime_decode.h"

#include "platform/mail/html_text.h"
#include "platform/mail/mime_compose.h"
#include "tests/support/mail_servers.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Ends with the empty line that closes a mail header, so a case just appends its body. Parameters
// travel inside contentType: passing "multipart/mixed; boundary=b" declares the delimiter "--b"
// that the appended parts must then use.
std::string Headers(const std::string& contentType, const std::string& encoding = "7bit")
{
    return "From: Ann <ann@example.org>\r\nSubject: Re: Survey\r\nMIME-Version: 1.0\r\nContent-Type: " + contentType +
           "\r\nContent-Transfer-Encoding: " + encoding + "\r\n\r\n";
}

TEST(MimeDecode, GivesTheTextItsWriterSaw)
{
    // Line ends of each kind come out as \r\n: "a\rb\nc" gives "a\r\nb\r\nc". The bytes outrank
    // the charset label, so the two bytes \xC3\xAF become \xEF even under a latin-1 label. In
    // flowed text a space at the end of a line joins it to the next; with delsp=yes that space
    // goes too, so "ab " and "cd" give "abcd". Part bodies such as "plain" lack a final line end
    // because the break before a boundary belongs to the boundary.
    const struct
    {
        const char* why;
        // A std::string rather than a char pointer, since the last case holds NUL bytes. Its
        // explicit length of 12 keeps them; a pointer would end the mail's body after the "N".
        std::string mail;
        std::string body;
    } cases[] = {
        {"plain utf-8", Headers("text/plain; charset=utf-8", "8bit") + "Caf\xC3\xA9 \xE2\x82\xAC\n",
         "Caf\xE9 \x80\r\n"},
        {"quoted-printable soft breaks",
         Headers("text/plain; charset=iso-8859-1", "quoted-printable") + "a long =\r\nline =E9\r\nnext\r\n",
         "a long line \xE9\r\nnext\r\n"},
        {"base64", Headers("text/plain; charset=utf-8", "base64") + "SGVsbG8KV29ybGQK\r\n", "Hello\r\nWorld\r\n"},
        {"no charset but utf-8 bytes", Headers("text/plain", "8bit") + "na\xC3\xAFve\r\n", "na\xEFve\r\n"},
        {"utf-8 label on latin-1 bytes", Headers("text/plain; charset=utf-8", "8bit") + "na\xEFve\r\n", "na\xEFve\r\n"},
        {"latin-1 label on utf-8 bytes", Headers("text/plain; charset=iso-8859-1", "8bit") + "na\xC3\xAFve\r\n",
         "na\xEFve\r\n"},
        {"unknown charset", Headers("text/plain; charset=x-nonsense", "8bit") + "plain\r\n", "plain\r\n"},
        {"other charset", Headers("text/plain; charset=koi8-r", "8bit") + "\xF0\xD2\xC9 ok\r\n", "??? ok\r\n"},
        {"format=flowed",
         Headers("text/plain; charset=utf-8; format=flowed") + "one two \r\nthree\r\n> quoted \r\n> more\r\n",
         "one two three\r\n> quoted more\r\n"},
        {"format=flowed delsp", Headers("text/plain; charset=utf-8; format=flowed; delsp=yes") + "ab \r\ncd\r\n",
         "abcd\r\n"},
        {"no-break spaces", Headers("text/plain; charset=utf-8", "8bit") + "[\xC2\xA0\xC2\xA0]\r\n", "[  ]\r\n"},
        {"lone line ends", Headers("text/plain; charset=us-ascii") + "a\rb\nc", "a\r\nb\r\nc"},
        {"html only keeps its lines",
         Headers("text/html; charset=utf-8") +
             "<html><head><style>p{}</style></head><body><div>Name: [Ann]</div><div><br></div>"
             "<div>Age:&nbsp;[&nbsp;&nbsp;]</div><p>Para   one\nstill</p><p>two<br>lines</p>"
             "<table><tr><td>a</td><td>b</td></tr></table></body></html>",
         "Name: [Ann]\r\n\r\nAge: [  ]\r\n\r\nPara one still\r\n\r\ntwo\r\nlines\r\n\r\na\tb\r\n"},
        {"plain part of an alternative",
         Headers("multipart/alternative; boundary=b") +
             "--b\r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n--b\r\nContent-Type: "
             "text/plain\r\n\r\nplain\r\n--b--\r\n",
         "plain"},
        {"plain part of a mixed message with an attachment",
         Headers("multipart/mixed; boundary=b") +
             "--b\r\nContent-Type: text/plain\r\n\r\nbody\r\n--b\r\nContent-Type: text/plain\r\n"
             "Content-Disposition: attachment; filename=\"../../x.txt\"\r\n\r\nfile\r\n--b--\r\n",
         "body"},
        {"a text part with a file name, shown inline",
         Headers("multipart/mixed; boundary=b") +
             "--b\r\nContent-Type: text/plain; name=\"reply.txt\"\r\nContent-Disposition: inline; "
             "filename=\"reply.txt\"\r\n\r\nName: [Ann]\r\n--b--\r\n",
         "Name: [Ann]"},
        {"the only part names a file", Headers("text/plain; name=\"reply.txt\"") + "Name: [Ann]\r\n",
         "Name: [Ann]\r\n"},
        {"enriched text alone",
         Headers("text/enriched") + "<bold>Name:</bold> [Ann]\r\nand <<more>\r\n\r\nAge: "
                                    "[<param>red</param>40]\r\n<nofill>one\r\ntwo</nofill>\r\n",
         "Name: [Ann] and <more>\r\nAge: [40] one\r\ntwo "},
        {"an empty plain part beside a full HTML one",
         Headers("multipart/alternative; boundary=b") +
             "--b\r\nContent-Type: text/plain\r\n\r\n \r\n\r\n--b\r\nContent-Type: text/html\r\n\r\n"
             "<p>Name: [Ann]</p>\r\n--b--\r\n",
         "Name: [Ann]\r\n"},
        {"the plain part still wins when it has text",
         Headers("multipart/alternative; boundary=b") +
             "--b\r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n--b\r\nContent-Type: text/enriched\r\n\r\n"
             "enriched\r\n--b\r\nContent-Type: text/plain\r\n\r\nplain\r\n--b--\r\n",
         "plain"},
        {"a wide charset that cannot be converted leaves no NUL",
         Headers("text/plain; charset=x-unknown-16", "8bit") + std::string("N\0a\0m\0e\0\r\0\n\0", 12), "Name\r\n"},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the text in why tells which one
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ(DecodeMime(c.mail, true).body, c.body) << c.why;
}

TEST(MimeDecode, KeepsTheSenderSubjectAndAttachmentsSafely)
{
    // Sender and subject use the two forms of encoded word, q and b, and the file name tries to
    // climb out of its directory.
    const std::string mail = "From: =?utf-8?q?J=C3=BCrgen?= <jurgen@example.org>\r\nSubject: =?utf-8?b?w4RwZmVs?=\r\n"
                             "Message-ID: <abc@example.org>\r\nMIME-Version: 1.0\r\n"
                             "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
                             "--b\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
                             "--b\r\nContent-Type: application/octet-stream\r\n"
                             "Content-Disposition: attachment; filename=\"../../etc/passwd\"\r\n"
                             "Content-Transfer-Encoding: base64\r\n\r\nAAEC\r\n--b--\r\n";
    const DecodedMail decoded = DecodeMime(mail, true);
    EXPECT_EQ(decoded.fromAddress, "jurgen@example.org");
    EXPECT_EQ(decoded.fromName, "J\xFCrgen");
    EXPECT_EQ(decoded.subject, "\xC4pfel");
    // The identifier is stored without its angle brackets.
    EXPECT_EQ(decoded.messageId, "abc@example.org");
    // ASSERT, because the next lines index the first element and must not run on an empty list.
    ASSERT_EQ(decoded.attachments.size(), 1u);
    // Just the last path component survives, so the name cannot lead a save into another
    // directory.
    EXPECT_EQ(decoded.attachments[0].name, "passwd");
    // The length is given because the content starts with a NUL; without it the expected string
    // would be empty.
    EXPECT_EQ(decoded.attachments[0].content, std::string("\x00\x01\x02", 3));
    // The second argument decides whether attachments are collected. With false the same mail
    // yields none.
    EXPECT_TRUE(DecodeMime(mail, false).attachments.empty());

    // In group syntax a label and a colon precede the members and a semicolon ends them. The first
    // member counts as the sender.
    const DecodedMail group = DecodeMime("From: Team: ann@example.org, bob@example.org;\r\n\r\nx", false);
    EXPECT_EQ(group.fromAddress, "ann@example.org");
    // With no angle brackets to mark the address, fromText still has to keep the header's whole
    // text.
    const DecodedMail unbracketed = DecodeMime("From: Big Bug bb@bug.com\r\n\r\nx", false);
    EXPECT_EQ(unbracketed.fromText, "Big Bug bb@bug.com");
}

TEST(MimeDecode, ADeliveryReportIsNotTheRecipientsAnswer)
{
    // The returned message inside the report contains "Name: [Ann]", which looks like a filled-in
    // form. Were it taken for the body, a failed delivery would be read as a reply.
    const std::string bounce =
        "From: MAILER-DAEMON@example.org\r\nSubject: Undelivered Mail\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/report; report-type=delivery-status; boundary=r\r\n\r\n"
        "--r\r\nContent-Type: text/plain\r\n\r\nThe mail could not be delivered.\r\n"
        "--r\r\nContent-Type: message/delivery-status\r\n\r\nFinal-Recipient: rfc822; x@example.org\r\n\r\n"
        "--r\r\nContent-Type: message/rfc822\r\n\r\nSubject: Survey\r\n\r\nName: [Ann]\r\n--r--\r\n";
    const DecodedMail decoded = DecodeMime(bounce, true);
    EXPECT_EQ(decoded.body, "The mail could not be delivered.");
    // Neither the status part nor the returned message is listed, unlike a message/rfc822 part
    // inside multipart/mixed, which does become an attachment.
    EXPECT_TRUE(decoded.attachments.empty());

    // Here the report has no text part of its own. The body must stay empty instead of falling
    // back on the returned message.
    const std::string onlyReturned =
        "From: MAILER-DAEMON@example.org\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/report; boundary=r\r\n\r\n"
        "--r\r\nContent-Type: message/rfc822\r\n\r\nSubject: S\r\n\r\nName: [Ann]\r\n--r--\r\n";
    EXPECT_EQ(DecodeMime(onlyReturned, true).body, "");
}

TEST(MimeDecode, OlderMacintoshMailWithCrLineEndsKeepsItsText)
{
    // There is no \n anywhere, so a decoder that splits at \n alone would see one long header line
    // and no body. The "\r\r" has to count as the empty line after the header.
    const DecodedMail decoded = DecodeMime("From: Ann <ann@example.org>\rSubject: Re: Survey\rMIME-Version: "
                                           "1.0\rContent-Type: text/plain; charset=macintosh\r\rName: [Ann]\rAge: "
                                           "[40]\r",
                                           true);
    EXPECT_EQ(decoded.fromAddress, "ann@example.org");
    EXPECT_EQ(decoded.subject, "Re: Survey");
    EXPECT_EQ(decoded.body, "Name: [Ann]\r\nAge: [40]\r\n");
}

TEST(MimeDecode, ReadsSubjectsOfManyEncodedWords)
{
    // White space between two neighbouring encoded words is dropped, even across a folded line,
    // but it stays next to plain text. The third case cuts one base64 text after two characters;
    // these carry 12 bits, not whole bytes, so the pieces must be joined before they are decoded.
    // Text that merely resembles an encoded word passes unchanged.
    const struct
    {
        const char* raw;
        const char* subject;
    } cases[] = {
        {"=?utf-8?B?SGk=?= =?utf-8?B?dGhlcmU=?=", "Hithere"},
        {"=?iso-8859-1?B?U2No9m4=?=\r\n =?iso-8859-1?B?IHNjaPZu?=", "Sch\xF6n sch\xF6n"},
        {"=?utf-8?b?w4?= =?utf-8?b?RwZmVs?=", "\xC4pfel"},
        {"Re: =?utf-8?q?Caf=C3=A9?= =?utf-8?q?_survey?= now", "Re: Caf\xE9 survey now"},
        {"=?koi8-r?B?8NLJ?= =?utf-8?B?IG9r?=", "??? ok"},
        {"=?utf-8?B?AEhp?=", "Hi"},
        {"=?broken plain =? text", "=?broken plain =? text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeMime("From: a@example.org\r\nSubject: " + std::string(c.raw) + "\r\n\r\nx", false).subject,
                  c.subject)
            << c.raw;
}

TEST(MimeDecode, AForwardedMessageIsAnAttachmentHoldingItsText)
{
    // The inner message has its own charset and transfer encoding, so decoding the outer part
    // alone would leave base64 in the attachment.
    const std::string forwarded = Headers("multipart/mixed; boundary=b") +
                                  "--b\r\nContent-Type: text/plain\r\n\r\nSee below.\r\n"
                                  "--b\r\nContent-Type: message/rfc822; name=\"Re: Survey.eml\"\r\n\r\n"
                                  "From: Ann <ann@example.org>\r\nSubject: Re: Survey\r\nMIME-Version: 1.0\r\n"
                                  "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n"
                                  "\r\nTmFtZTogW0FubiBNw7xsbGVyXQo=\r\n--b--\r\n";
    const DecodedMail decoded = DecodeMime(forwarded, true);
    EXPECT_EQ(decoded.body, "See below.");
    ASSERT_EQ(decoded.attachments.size(), 1u);
    // The colon becomes an underscore, as Windows does not allow it in a file name.
    EXPECT_EQ(decoded.attachments[0].name, "Re_ Survey.eml");
    // The content is the inner message's decoded text, in the same one-byte, \r\n form as a body,
    // without its header lines.
    EXPECT_EQ(decoded.attachments[0].content, "Name: [Ann M\xFCller]\r\n");
    EXPECT_TRUE(decoded.attachments[0].message);
    EXPECT_TRUE(DecodeMime(forwarded, false).attachments.empty());
}

TEST(MimeDecode, KnowsAMessageThatAProgramSent)
{
    // Any Auto-Submitted value other than "no" counts as automatic, even an empty one; case and
    // comments in parentheses are ignored. Precedence counts for bulk, junk, list and auto_reply,
    // not for first-class or urgent. The X- headers count by being there, but the full name must
    // match, so X-Autoreplying-Soon does not. An empty Return-Path counts as well.
    const struct
    {
        // A complete header line with its \r\n, or an empty string to leave the header out.
        const char* header;
        bool automatic;
    } cases[] = {
        {"", false},
        {"Auto-Submitted: no\r\n", false},
        {"auto-submitted:  No (a person wrote this)\r\n", false},
        {"Auto-Submitted: auto-replied\r\n", true},
        {"Auto-Submitted: auto-generated; owner-email=\"list@example.org\"\r\n", true},
        {"Auto-Submitted: AUTO-NOTIFIED\r\n", true},
        {"Auto-Submitted:\r\n", true},
        {"Precedence: bulk\r\n", true},
        {"Precedence: JUNK\r\n", true},
        {"Precedence: list (a list of the staff)\r\n", true},
        {"Precedence: auto_reply\r\n", true},
        {"Precedence: first-class\r\n", false},
        {"Precedence: urgent\r\n", false},
        {"X-Autoreply: yes\r\n", true},
        {"x-autorespond: on holiday\r\n", true},
        {"X-Auto-Response-Suppress: All\r\n", true},
        {"Return-Path: <>\r\n", true},
        {"Return-Path: < >\r\n", true},
        {"Return-Path: <ann@example.org>\r\n", false},
        {"X-Autoreplying-Soon: no\r\n", false},
    };
    for (const auto& c : cases) {
        const std::string mail = std::string("From: Ann <ann@example.org>\r\n") + c.header +
                                 "Subject: Out of office\r\nContent-Type: text/plain\r\n\r\nAway.\r\n";
        const DecodedMail decoded = DecodeMime(mail, false);
        EXPECT_EQ(decoded.autoSubmitted, c.automatic) << c.header;
        // The flag only marks the mail; its text must still be delivered.
        EXPECT_EQ(decoded.body, "Away.\r\n") << c.header;
    }
}

TEST(MimeDecode, GarbageStillGivesItsText)
{
    // The first line has no colon and so is no header. The check searches for a piece of the text,
    // which leaves open how the rest is laid out.
    const DecodedMail decoded = DecodeMime("this is not\nmail at all \xE9", true);
    EXPECT_NE(decoded.body.find("mail at all"), std::string::npos);
    EXPECT_TRUE(DecodeMime("", true).body.empty());
}

TEST(HtmlText, SurvivesDeepNesting)
{
    // The 5000 elements are never closed. A converter that recursed once per level could run out
    // of stack here, and one that waited for the end tags would lose the text.
    std::string html;
    for (int i = 0; i < 5000; ++i)
        html += "<div>";
    html += "deep text";
    EXPECT_NE(HtmlToText(html).find("deep text"), std::string::npos);
}

TEST(MimeCompose, NoTextCanAddAHeader)
{
    OutgoingMail mail;
    mail.fromAddress = "quorin@example.org";
    mail.toAddress = "carl@example.org";
    // Copied as it is, the \r\n would end the To line and make the rest a header of its own.
    mail.toName = "Carl\r\nBcc: evil@example.org";
    mail.subject = "Hi\r\nBcc: evil@example.org";
    mail.body = "text\r\n";
    const std::string bytes = ComposeMime(mail).bytes;
    // The search includes the line break, so "Bcc:" may remain as harmless text within a line but
    // must not begin one.
    EXPECT_EQ(bytes.find("\r\nBcc:"), std::string::npos);
    // rfind with position 0 matches at the very start alone, which covers a mail whose first
    // header is Date; the second search covers any later line.
    EXPECT_TRUE(bytes.rfind("Date: ", 0) == 0 || bytes.find("\r\nDate: ") != std::string::npos);
    EXPECT_NE(bytes.find("\r\nMessage-ID: <"), std::string::npos);
    // With autoSubmitted left empty the header is omitted altogether.
    EXPECT_EQ(bytes.find("Auto-Submitted"), std::string::npos);
    // The \r and the \n each turn into a space, hence the two spaces before "Bcc" in the expected
    // line.
    mail.autoSubmitted = "auto-replied\r\nBcc: evil@example.org";
    EXPECT_NE(ComposeMime(mail).bytes.find("\r\nAuto-Submitted: auto-replied  Bcc: evil@example.org\r\n"),
              std::string::npos);
    mail.attachments.push_back({"form.htm", "/nonexistent/form.htm"});
    // The result is the index of the attachment whose file could not be read, here the first.
    EXPECT_EQ(ComposeMime(mail).unreadableAttachment, 0);
}

} // namespace

namespace {

TEST(MimeCompose, AnIndependentParserReadsNamesSubjectsAndFilesBack)
{
    CTempHome home;
    const std::string file = home / "form.htm";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before ComposeMime reads it. Binary mode keeps the \r\n as written.
    std::ofstream(file, std::ios::binary) << "<p>form</p>\r\n";
    OutgoingMail mail;
    mail.fromAddress = "quorin@example.org";
    mail.toAddress = "zoe@example.org";
    // Quotes, a comma and a non-ASCII letter together: the name needs both quoting and encoding,
    // or the comma would split it into two recipients.
    mail.toName = "Zo\xEB \"Z\" O'Neil, Jr.";
    mail.subject =
        "A long subject about the staff survey of the year, with many words in it, " + std::string("caf\xE9");
    mail.body = "no break at the end";
    mail.attachments.push_back({"Formulaire \xE9t\xE9.htm", file});
    const std::string bytes = ComposeMime(mail).bytes;
    // The parser's strings are compared as UTF-8, so \xEB in the input is expected back as
    // \xC3\xAB.
    const ParsedMail parsed = ParseMailWithPython(bytes, home.Path());
    EXPECT_FALSE(parsed.defects);
    EXPECT_EQ(parsed.headers.at("To"), "\"Zo\xC3\xAB \\\"Z\\\" O'Neil, Jr.\" <zoe@example.org>");
    EXPECT_EQ(parsed.headers.at("Subject"),
              "A long subject about the staff survey of the year, with many words in it, caf\xC3\xA9");
    ASSERT_EQ(parsed.attachments.size(), 1u);
    EXPECT_EQ(parsed.attachments[0].first, "Formulaire \xC3\xA9t\xC3\xA9.htm");
    EXPECT_EQ(parsed.attachments[0].second, "<p>form</p>\r\n");
    std::istringstream lines(bytes);
    // getline removes the \n but leaves the \r, so a line ending in \r\n passes with at most 77
    // characters before its break.
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 78u) << line;
}

} // namespace
