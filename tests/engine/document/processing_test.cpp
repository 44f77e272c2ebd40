/*
 * Drives the rows of a form through a real document and its database: requests go out, replies and
 * web answers come in, and the tests read the stored columns back. ProcessingTest saves and locks
 * a small staff form under a fixed clock; Import adds a recipient, SendDue plays the mail queue,
 * and Receive hands in a message as if it had arrived. AmountsTest swaps in a form with number
 * columns. Rows are imported before SendDue, and mailed replies are mostly made by filling in the
 * bodies that SendDue returned, because those carry the row's key.
 */
#include "engine/database/report_sets.h"
#include "engine/processing/reply_key.h"
#include "engine/web/web_answer.h"
#include "foundation/dao_records.h"
#include "foundation/serialization.h"
#include "foundation/uuencode.h"
#include "foundation/variant_text.h"
#include "mail/mail_message.h"
#include "platform/core/format.h"
#include "tests/engine/document/document_fixture.h"
#include "tests/support/user_locale.h"

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <type_traits>

namespace {

// The clock of each test starts at NOW and moves only when the test calls Pass. DAY is in seconds,
// the unit that Pass and AddSeconds take.
const CDateTime NOW = CDateTime::FromParts(2026, 6, 1, 12, 0, 0);
constexpr double DAY = 86400;

// The form as mailed, each response between its question's delimiters.
const char* const FORM_TEXT = "Staff survey of the year\n\n"
                              "Your name: [  ]\n"
                              "Teams you worked in:\n"
                              "[  ] Sales\n"
                              "[  ] Support\n"
                              "Your room number: (  )\n"
                              "Your badge: <  >\n"
                              "\nThank you for your answers.\n";

// Text (10 characters), multiple choice, float, and a text that keeps its answer: Q1, Q2_1, Q2_2, Q3, BADGE.
void BuildStaffForm(CFormInfo& form)
{
    // The positions below are searched for in this same text, so a changed wording moves them
    // along.
    form.m_messageText = FORM_TEXT;
    const std::string text = FORM_TEXT;
    auto question = [&form](std::int16_t type, std::int16_t delimiter) {
        auto made = std::make_unique<CQNQuestion>();
        made->m_type = type;
        made->m_delimiter = delimiter;
        // The length is set on every question, but it shows in the text columns: longer answers
        // are cut to 10 characters.
        made->SetLength(10);
        // The list takes over the object itself, so this pointer stays good after the move for as
        // long as the form keeps the target.
        CQNQuestion* raw = made.get();
        form.m_targets.Add(std::move(made));
        return raw;
    };
    auto response = [&form, &text](const char* before, std::size_t skip = 0) {
        auto made = std::make_unique<CQNResponse>();
        // The position lies just behind the searched text, which ends with the opening delimiter
        // and one blank. In "Your name: [  ]" that is the place between the two blanks.
        made->m_textPos = static_cast<std::int32_t>(text.find(before, skip) + std::string_view(before).size());
        form.m_targets.Add(std::move(made));
    };
    question(QTYPE_TEXT, DELIM_BRACKET)->m_textPos = static_cast<std::int32_t>(text.find("Your name"));
    response("Your name: [ ");
    question(QTYPE_MULTIPLE_CHOICE, DELIM_BRACKET);
    // Both choices begin alike, so each search starts at a word that stands before the wanted
    // line: from "Teams" the next "\n[ " is that of Sales, from "Sales" that of Support.
    response("\n[ ", text.find("Teams"));
    response("\n[ ", text.find("Sales"));
    question(QTYPE_FLOAT, DELIM_PAREN);
    response("number: ( ");
    CQNQuestion* badge = question(QTYPE_TEXT, DELIM_ANGLE);
    badge->m_bDefaultName = false;
    badge->m_customName = "BADGE";
    badge->m_bKeep = true;
    response("badge: < ");
    // GetAt ends the loop by giving null behind the last target. A target that still has a
    // negative text position is put at 0, so that every position lies within the text.
    for (int i = 0; CQNTarget* target = form.m_targets.GetAt(i); ++i) {
        target->m_markerPos = 0;
        if (target->m_textPos < 0)
            target->m_textPos = 0;
    }
    // Links once, after the list is complete and the positions are set.
    form.LinkTargets();
}

struct Answers
{
    // Each answer brings its own delimiters, because FillIn replaces the printed pair along with
    // what stands between them.
    std::string name = "[Ann]";
    std::string sales = "[x]";
    std::string support = "[ ]";
    std::string room = "( 42 )";
    std::string badge = "<B9>";
};

// A request's text with the answers typed between the delimiters, over whatever stood there.
std::string FillIn(std::string body, const Answers& answers)
{
    const auto replace = [&body](const std::string& label, char closing, const std::string& answer) {
        const std::size_t at = body.find(label);
        // A failed assertion leaves only the lambda: the test is marked as failed, this label's
        // answer stays as it was, and the next labels are still filled in.
        ASSERT_NE(at, std::string::npos) << label;
        const std::size_t from = at + label.size();
        // The span runs from the end of the label to the first closing delimiter, that one
        // included, so "[  ]" and a verification's "[ Ann ]" are both replaced whole.
        const std::size_t to = body.find(closing, from) + 1;
        body.replace(from, to - from, answer);
    };
    replace("Your name: ", ']', answers.name);
    // A choice is found by what stands before it: the Sales box follows the line about the teams,
    // and the Support box follows the word Sales.
    replace("Teams you worked in:\n", ']', answers.sales);
    replace("Sales\n", ']', answers.support);
    replace("number: ", ')', answers.room);
    replace("badge: ", '>', answers.badge);
    return body;
}

std::string Quote(std::string_view text)
{
    // Marks every line as mail programs do when they quote. A text that ends with a line break
    // therefore ends in a lone "> ".
    std::string quoted = "> ";
    for (const char c : text) {
        quoted += c;
        if (c == '\n')
            quoted += "> ";
    }
    return quoted;
}

// A literal's bytes, NULs included.
template <std::size_t N>
std::string Bytes(const char (&text)[N])
{
    // N counts the NUL that ends every string literal. Leaving that one out keeps those written
    // inside: "Q1\0Bo\0" gives 6 bytes.
    return std::string(text, N - 1);
}

std::string Hex(std::string_view bytes)
{
    std::string text;
    for (const char c : bytes) {
        // The cast keeps a byte above 0x7F from shifting as a negative number where char is
        // signed, which would index before the digits. The low digit needs no cast, since & 0xF
        // drops the extended bits.
        text += "0123456789ABCDEF"[static_cast<unsigned char>(c) >> 4];
        text += "0123456789ABCDEF"[c & 0xF];
    }
    return text;
}

// A web answer as the relay mails it: the data between two keys with the web flag set.
std::string WebAnswer(std::int32_t id, std::int32_t version, const std::string& data)
{
    // The first field of the key is the encoding of the data, the third the id of the row.
    std::string body = Sprintf("%ld.STAFF.%ld.2001.1.0.1", static_cast<long>(version), static_cast<long>(id));
    // The right-hand side reads body before the assignment changes it, so the checksum covers the
    // plain fields without the braces and then becomes the last field itself.
    body = "{####" + body + Sprintf(".%u", static_cast<unsigned>(ReplyKeyCheckSum(body))) + "####}";
    return "Web answer " + body + "\r\n" + data + "\r\n" + body + "\r\n";
}

class ProcessingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The form has to be complete before it is saved and locked. If the lock fails, the
        // assertion ends the setup and the test body does not run.
        BuildForm(doc().m_formInfo);
        f.SaveAs("Staff.qnf");
        f.document->OnLock();
        ASSERT_TRUE(doc().m_bLocked);

        CPrefs& prefs = doc().m_prefs;
        // Each section changed here is taken off its defaults first, so that its own values apply.
        // The web form and the verification start switched off, and the tests that need them
        // switch them on.
        prefs.m_mail.m_bUseDefault = false;
        prefs.m_mail.m_mail.m_address = "forms@example.org";
        prefs.m_www.m_bUseDefault = false;
        prefs.m_www.m_bAttachWebForm = false;
        prefs.m_verification.m_bUseDefault = false;
        prefs.m_verification.m_bActive = false;
        prefs.m_reminder.m_bUseDefault = false;
        prefs.m_reminder.m_interval = static_cast<std::int32_t>(DAY);
        prefs.m_reminder.m_template.m_bPreview = true;
    }

    // Called from SetUp and not from a constructor, so the override of a derived class is the one
    // that runs.
    virtual void BuildForm(CFormInfo& form) { BuildStaffForm(form); }

    CQNDoc& doc() { return f.document->m_qnDoc; }

    long Import(const std::string& address)
    {
        CQNDataSet records;
        EXPECT_TRUE(doc().OpenQuery(&records, QUERY_APPEND));
        records.AddNew();
        records.m_e_Addr = address;
        records.m_e_Action = ACTION_INITIAL;
        // Dated a day before NOW, even if the test has moved its clock on since.
        records.m_e_Dt = NOW.AddSeconds(-DAY);
        records.Update();
        // Takes the highest id for the new row's, which holds as long as new rows are numbered
        // after the last one.
        return RowIds().back();
    }

    std::vector<long> RowIds()
    {
        CQNDataSet records;
        EXPECT_TRUE(doc().OpenQuery(&records, QUERY_ALL));
        std::vector<long> ids;
        for (; !records.IsEOF(); records.MoveNext())
            ids.push_back(records.m_e_Id);
        // Sorted because the callers take the last id for the newest row and compare whole lists.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // The value of a column of the row with the id, as stored.
    CVariant Value(long id, const std::string& column)
    {
        // Opens a recordset of its own for each call, so it shows what is stored now and not what
        // an earlier query read.
        CQNDataSet records;
        EXPECT_TRUE(doc().OpenQuery(&records, QUERY_ALL));
        for (; !records.IsEOF(); records.MoveNext()) {
            if (records.m_e_Id == id)
                return records.GetFieldValue(column);
        }
        // A missing row fails the test, and the caller goes on with an empty value.
        ADD_FAILURE() << "no row " << id;
        return {};
    }
    // The operator's own value in a column that replies leave alone.
    void SetBadge(long id, const std::string& badge)
    {
        CQNDataSet records;
        ASSERT_TRUE(doc().OpenQuery(&records, QUERY_ALL));
        // The row has to exist: the loop ends at its id.
        while (records.m_e_Id != id)
            records.MoveNext();
        records.Edit();
        records.SetFieldValue("BADGE", CVariant(badge));
        records.Update();
    }
    // -999 stands for a null or anything else that VariantToLong cannot convert, so it is not
    // mistaken for the stored flags -1 and 0.
    long Long(long id, const std::string& column) { return VariantToLong(Value(id, column)).value_or(-999); }
    std::string Text(long id, const std::string& column)
    {
        const CVariant value = Value(id, column);
        return value.Holds<std::string>() ? value.Get<std::string>() : "<not a text>";
    }

    struct Sent
    {
        std::string m_recipient;
        std::string m_body;
    };
    // Sends every due message; each gets the error code of the queue (0 when it runs out).
    std::vector<Sent> SendDue(std::vector<int> errors = {})
    {
        std::vector<Sent> sent;
        EXPECT_TRUE(doc().OpenSendQuery());
        CMailMessage message;
        // One message object serves all rows; MergeNext fills it anew each time until no due row
        // is left.
        for (CQNDoc::MergedRow merged; (merged = doc().MergeNext(message)).result != CQNDoc::MergeResult::NONE_LEFT;) {
            // A row that could not be composed uses up no error code and is missing from the
            // returned list.
            if (merged.result == CQNDoc::MergeResult::NOT_COMPOSED)
                continue;
            // The codes are used in order: {0, 3} lets the first message through and fails the
            // second, and further ones get 0.
            message.m_errorCode = errors.empty() ? 0 : errors.front();
            if (!errors.empty())
                errors.erase(errors.begin());
            doc().MarkSent(message);
            // A message that was given an error is listed too, so the size of the result counts
            // attempts and not deliveries.
            sent.push_back({message.m_recipient, message.m_body});
        }
        doc().CloseQuery();
        return sent;
    }

    CQNDoc::StoredReply Receive(const std::string& body, const std::string& subject = "Re: Staff survey",
                                const std::string& sender = "ann@example.org", bool automatic = false)
    {
        CMailMessage message;
        message.m_autoSubmitted = automatic;
        message.m_body = body;
        message.m_sender = sender;
        message.m_displayName = "Ann Example";
        message.m_subject = subject;
        // Now() follows the test's clock, so Pass also moves the date of the mail that arrives.
        message.m_date = CDateTime::Now();
        // StoreIncoming is given the key even when the body holds none; such mail gets a row of
        // its own.
        CQNFormKey key;
        key.Locate(body);
        CQNDoc::StoredReply stored = doc().StoreIncoming(message, key);
        // Ends the query that storing may have left open, as SendDue does after its run, so that
        // the next step opens its own.
        doc().CloseQuery();
        return stored;
    }

    // Declared before the fixture, so the clock already stands still when the document is created
    // and is released only after the document is gone.
    CFixedClock clock{NOW};
    CDocumentFixture f;
};

} // namespace

TEST_F(ProcessingTest, ARowLivesFromRequestToReply)
{
    const long ann = Import("ann@example.org");
    const long bob = Import("bob@example.org");
    SetBadge(ann, "B7");

    // Ann's request goes out; Bob's fails and stays as it was, with the mail error.
    const std::vector<Sent> sent = SendDue({0, 3});
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].m_recipient, "ann@example.org");
    // A true Yes/No column reads as -1, a false one as 0.
    EXPECT_EQ(Long(ann, "e_ActionDone"), -1);
    EXPECT_EQ(Long(ann, "e_CntSent"), 1);
    EXPECT_EQ(Long(ann, "e_CntRecv"), 0);
    // A mail error is stored as 1000 plus the code of the queue, here 1003 for 3, and the action
    // stays open.
    EXPECT_EQ(Long(bob, "e_ErrNo"), 1003);
    EXPECT_EQ(Long(bob, "e_ActionDone"), 0);
    EXPECT_EQ(Long(bob, "e_Action"), ACTION_INITIAL);

    // A row with an error is neither sent again nor reminded.
    clock.Pass(2 * DAY);
    EXPECT_TRUE(SendDue().empty());
    doc().CheckReminders(nullptr);
    EXPECT_EQ(Long(ann, "e_Action"), ACTION_REMINDER);
    EXPECT_EQ(Long(ann, "e_ActionDone"), 0);
    // The preview flag agrees with the reminder template, for which SetUp switched it on.
    EXPECT_EQ(Long(ann, "e_Preview"), -1);
    EXPECT_EQ(Long(bob, "e_Action"), ACTION_INITIAL);

    const std::vector<Sent> reminders = SendDue();
    ASSERT_EQ(reminders.size(), 1u);
    // A reminder counts in both columns, so the messages sent go from 1 to 2.
    EXPECT_EQ(Long(ann, "e_CntRem"), 1);
    EXPECT_EQ(Long(ann, "e_CntSent"), 2);

    // Ann answers the reminder, quoted under a greeting; the question that keeps its answer takes none from a
    // reply.
    const CQNDoc::StoredReply stored =
        Receive("Hello,\n\nhere you are.\n\n" + Quote(FillIn(reminders[0].m_body, Answers())));
    // An empty status text means that the reply was read; a failure would give "Parsing Error".
    EXPECT_EQ(stored.statusText, "");
    EXPECT_GT(stored.confidence, 80);
    EXPECT_EQ(RowIds(), (std::vector<long>{ann, bob}));
    EXPECT_EQ(Text(ann, "Q1"), "Ann");
    EXPECT_EQ(Long(ann, "Q2_1"), -1);
    EXPECT_EQ(Long(ann, "Q2_2"), 0);
    EXPECT_EQ(Value(ann, "Q3").Get<double>(), 42.0);
    EXPECT_EQ(Text(ann, "BADGE"), "B7");
    EXPECT_EQ(Long(ann, "e_CntRecv"), 1);
    EXPECT_EQ(Long(ann, "e_DataGood"), -1);
    EXPECT_EQ(Long(ann, "e_ActionDone"), -1);
    EXPECT_EQ(Text(ann, "e_Name"), "Ann Example");
    EXPECT_FALSE(Value(ann, "e_Datamap").IsNull());
    // The date of the reply becomes the document's last reply: the clock's start plus the two days
    // passed above.
    EXPECT_EQ(doc().m_lastReply, NOW.AddSeconds(2 * DAY));

    // A second reply replaces the answers, but not those of a question that keeps its answer.
    Answers second;
    second.name = "[Ann Lee]";
    second.sales = "[ ]";
    second.room = "( )";
    second.badge = "< >";
    // The same mailed form is answered again with another text, so the reply is not taken for a
    // repeat. The choice left blank is stored as 0, the emptied number as null.
    Receive(Quote(FillIn(reminders[0].m_body, second)));
    EXPECT_EQ(Text(ann, "Q1"), "Ann Lee");
    EXPECT_EQ(Long(ann, "Q2_1"), 0);
    EXPECT_TRUE(Value(ann, "Q3").IsNull());
    EXPECT_EQ(Text(ann, "BADGE"), "B7");
    EXPECT_EQ(Long(ann, "e_CntRecv"), 2);
    EXPECT_TRUE(f.boxes.m_boxes.empty());
}

TEST_F(ProcessingTest, RepliesThatNameNoKnownRowGetANewOne)
{
    const long ann = Import("ann@example.org");
    const std::vector<Sent> sent = SendDue();
    ASSERT_EQ(sent.size(), 1u);
    const std::string body = FillIn(sent[0].m_body, Answers());
    // Has to equal the key in the mailed body to the letter, because rekeyed looks for it by plain
    // search and would otherwise leave the body as it is.
    const std::string key = FormatReplyKey(false, "STAFF", ann, ACTION_INITIAL, 1, 0, 0);
    const auto rekeyed = [&body, &key](std::int32_t id) {
        std::string text = body;
        const std::string other = FormatReplyKey(false, "STAFF", id, ACTION_INITIAL, 1, 0, 0);
        // Replaces every occurrence. The loop ends because the new key differs from the one
        // searched for.
        for (std::size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, key.size(), other);
        return text;
    };
    // Ten past the only row, an id that no row has. The reply naming it gets a new row under just
    // this number.
    const long deleted = ann + 10;

    struct Case
    {
        const char* why;
        std::string reply;
        // The id of the new row; 0 for a fresh one.
        long id;
    };
    // The keyless case keeps the stretch from the first "Staff survey" to the last "Please", which
    // leaves the key behind. The order matters for the numbers: if ann is 1, the first case makes
    // row 11, and the other three get 12, 13 and 14, since their keys offer no id that can be
    // used.
    const Case cases[] = {
        {"a row that is gone", rekeyed(static_cast<std::int32_t>(deleted)), deleted},
        {"no key", body.substr(body.find("Staff survey"), body.rfind("Please") - body.find("Staff survey")), 0},
        {"a negative id", rekeyed(-7), 0},
        {"an id near the limit", rekeyed(2147483000), 0},
    };
    for (const Case& c : cases) {
        const std::vector<long> before = RowIds();
        // The sender differs from Ann's address, so the check of e_Addr below shows that the new
        // row took it from the mail.
        Receive(c.reply, "Re: Staff survey", "stranger@example.org");
        const std::vector<long> after = RowIds();
        ASSERT_EQ(after.size(), before.size() + 1) << c.why;
        const long id = after.back();
        if (c.id)
            EXPECT_EQ(id, c.id) << c.why;
        else
            EXPECT_EQ(id, before.back() + 1) << c.why;
        EXPECT_EQ(Long(id, "e_New"), -1) << c.why;
        EXPECT_EQ(Text(id, "e_Addr"), "stranger@example.org") << c.why;
        EXPECT_EQ(Text(id, "Q1"), "Ann") << c.why;
    }
    // None of the four replies was booked on the one row that existed before.
    EXPECT_EQ(Long(ann, "e_CntRecv"), 0);
}

TEST_F(ProcessingTest, StoredTextsFitTheirColumns)
{
    // A row without an address takes the sender's.
    const long ann = Import("");
    const std::vector<Sent> sent = SendDue();
    Answers longer;
    longer.name = "[Annabel Smith-Jones]";
    // The subject of 85 characters is stored as 79 and an asterisk, 80 in all. The address of 312
    // characters becomes 119 and an asterisk, 120 in all.
    const std::string subject(85, 's');
    const std::string address = std::string(300, 'a') + "@example.org";
    const CQNDoc::StoredReply stored = Receive(Quote(FillIn(sent[0].m_body, longer)), subject, address);
    EXPECT_EQ(stored.statusText, "");
    EXPECT_EQ(Text(ann, "e_Subject"), std::string(79, 's') + "*");
    EXPECT_EQ(Text(ann, "e_Addr"), std::string(119, 'a') + "*");
    // A text answer too long for its column of 10 ends in the closing bracket.
    EXPECT_EQ(Text(ann, "Q1"), "Annabel S]");
}

TEST_F(ProcessingTest, VerificationFollowsAGoodReply)
{
    doc().m_prefs.m_verification.m_bActive = true;
    const long ann = Import("ann@example.org");
    const std::vector<Sent> sent = SendDue();
    Receive(Quote(FillIn(sent[0].m_body, Answers())));
    // A good reply hands the row on to the next action, which is open until SendDue mails the
    // verification.
    EXPECT_EQ(Long(ann, "e_Action"), ACTION_VERIFICATION);
    EXPECT_EQ(Long(ann, "e_ActionDone"), 0);

    // The verification goes out with the answers understood, and its reply asks for another one.
    const std::vector<Sent> verification = SendDue();
    ASSERT_EQ(verification.size(), 1u);
    EXPECT_NE(verification[0].m_body.find("Your name: [ Ann ]"), std::string::npos) << verification[0].m_body;
    EXPECT_EQ(Long(ann, "e_CntVerify"), 1);
    // The verification is quoted back unchanged. The counter still goes to 2 and the action stays
    // the same; whether another message goes out is checked in the test of replies that change no
    // answer.
    Receive(Quote(verification[0].m_body));
    EXPECT_EQ(Long(ann, "e_CntVerify"), 2);
    EXPECT_EQ(Long(ann, "e_Action"), ACTION_VERIFICATION);
    EXPECT_EQ(Text(ann, "Q1"), "Ann");
}

TEST_F(ProcessingTest, WebAnswersFillOnlyTheirColumns)
{
    // Switched on to show that web answers are left out of the verification even then, as long as
    // the web setting has its default.
    doc().m_prefs.m_verification.m_bActive = true;
    const long ann = Import("ann@example.org");
    SendDue();

    // The data is name, NUL, value, NUL and so on. The literal is split where a digit such as 7
    // follows, because "\07" would be read as one octal escape.
    const std::string pairs = Hex(Bytes("Q1\0Bobby Tables Jr\0e_Misc\0room 9\0e_ErrNo\0"
                                        "7\0e_CntSent\0"
                                        "99\0e_Id\0"
                                        "5\0NOCOLUMN\0x\0BADGE"));
    CWWWForm posted;
    // The same kind of answer in the other encoding: a serialized form, mailed as uuencoded text.
    // The names in capitals address columns that this answer must not change.
    posted.m_responses.Add(std::make_unique<CWWWResponse>(WEB_FIELD_POSTED, "Q1", "Cy"));
    posted.m_responses.Add(std::make_unique<CWWWResponse>(WEB_FIELD_POSTED, "E_ADDR", "cy@example.org"));
    posted.m_responses.Add(std::make_unique<CWWWResponse>(WEB_FIELD_POSTED, "E_ACTION", "1001"));
    const ByteArray image = SaveObjectToBytes(posted);

    struct Case
    {
        const char* why;
        std::string mail;
        std::vector<std::pair<std::string, std::string>> texts;
    };
    // The hexadecimal text is broken after 40 digits, as mail may wrap it. "Bobby Tables Jr" is
    // cut to the 10 characters of the column and gets no end mark, unlike the cut subject and
    // address above.
    const Case cases[] = {
        {"hexadecimal pairs, wrapped",
         WebAnswer(ann, KEYDATA_HEXPAIRS, pairs.substr(0, 40) + "\r\n" + pairs.substr(40)),
         {{"Q1", "Bobby Tabl"}, {"e_Misc", "room 9"}, {"e_Addr", "ann@example.org"}}},
        {"archive", WebAnswer(ann, KEYDATA_ARCHIVE, UuEncode(image)), {{"Q1", "Cy"}, {"e_Addr", "ann@example.org"}}},
    };
    for (const Case& c : cases) {
        const CQNDoc::StoredReply stored = Receive(c.mail, "Web answer", "relay@example.org");
        EXPECT_EQ(stored.statusText, "") << c.why;
        // The columns are named in the data and need not be found by comparing a text with the
        // form, and the confidence is full.
        EXPECT_EQ(stored.confidence, 100) << c.why;
        for (const auto& [column, text] : c.texts)
            EXPECT_EQ(Text(ann, column), text) << c.why << " " << column;
        EXPECT_EQ(Long(ann, "e_WWW"), -1) << c.why;
        // The posted data of one case or the other named e_ErrNo, e_CntSent and e_Action; they
        // keep the values they had after the request went out.
        EXPECT_EQ(Long(ann, "e_ErrNo"), 0) << c.why;
        EXPECT_EQ(Long(ann, "e_CntSent"), 1) << c.why;
        // Web answers are not verified by default.
        EXPECT_EQ(Long(ann, "e_ActionDone"), -1) << c.why;
        EXPECT_EQ(Long(ann, "e_Action"), ACTION_INITIAL) << c.why;
    }
    // The name at the very end came with an empty value: no answer.
    EXPECT_TRUE(Value(ann, "BADGE").IsNull());
    EXPECT_EQ(RowIds(), std::vector<long>{ann});
    EXPECT_TRUE(f.boxes.m_boxes.empty());
}

TEST_F(ProcessingTest, HexPairNumbersAreConverted)
{
    const long ann = Import("ann@example.org");
    SendDue();
    // The name is found in small letters too. " -3" is not zero, so the choice is stored as true,
    // which is -1; " -2.5e1kg" is read as far as it is a number, which gives -25.
    Receive(WebAnswer(ann, KEYDATA_HEXPAIRS, Hex(Bytes("q2_1\0 -3\0Q3\0 -2.5e1kg\0"))));
    EXPECT_EQ(Long(ann, "Q2_1"), -1);
    EXPECT_EQ(Value(ann, "Q3").Get<double>(), -25.0);
}

TEST_F(ProcessingTest, AWebNumberBeyondWhatADoubleHoldsIsNoAnswer)
{
    const long ann = Import("ann@example.org");
    SendDue();
    const struct
    {
        const char* posted;
        // No value means that the number is too large for a double and is dropped. A number too
        // small for one is still an answer: 1e-999 is stored as 0.
        std::optional<double> stored;
    } cases[] = {
        {"1e400", std::nullopt}, {"1e999", std::nullopt}, {"-0.5e400", std::nullopt},
        {"1e308", 1e308},        {"1e-999", 0.0},         {"0.000001e-400", 0.0},
    };
    for (const auto& c : cases) {
        // posted is a plain character pointer and is appended up to its end, so the NUL that
        // closes the value has to be added by hand.
        Receive(WebAnswer(ann, KEYDATA_HEXPAIRS, Hex(Bytes("Q3\0") + c.posted + '\0')));
        const CVariant stored = Value(ann, "Q3");
        if (c.stored)
            EXPECT_EQ(stored, CVariant(*c.stored)) << c.posted;
        else
            EXPECT_TRUE(stored.IsNull()) << c.posted;
        // The answer as a whole stays good; just the one number is missing.
        EXPECT_EQ(Long(ann, "e_DataGood"), -1) << c.posted;
    }
    EXPECT_TRUE(f.boxes.m_boxes.empty());
}

TEST_F(ProcessingTest, ABlankWebFieldOfAnyTypeIsNoAnswer)
{
    const long ann = Import("ann@example.org");
    SendDue();
    // Text, Boolean and Double columns, posted empty or with blanks only, as a page posted unchanged posts them.
    for (const std::string blank : {"", " ", "\t \r\n"}) {
        // Fills the row before each round, so that the nulls checked below show that blanks
        // cleared earlier values. The 4 stands apart because "\04" would be one octal escape.
        Receive(WebAnswer(ann, KEYDATA_HEXPAIRS, Hex(Bytes("Q1\0Ann\0Q2_1\0-1\0Q3\0") + "4\0")));
        ASSERT_EQ(Text(ann, "Q1"), "Ann");
        // The first NUL is a std::string so that the chain joins strings; "Q1" + '\0' alone would
        // be pointer arithmetic.
        const std::string posted = "Q1" + std::string(1, '\0') + blank + '\0' + "Q2_1" + '\0' + blank + '\0' + "Q2_2" +
                                   '\0' + blank + '\0' + "Q3" + '\0' + blank + '\0';
        Receive(WebAnswer(ann, KEYDATA_HEXPAIRS, Hex(posted)));
        // A blank web field leaves the two choice columns null, whereas a choice left unmarked in
        // a mailed reply is stored as 0.
        for (const char* column : {"Q1", "Q2_1", "Q2_2", "Q3"})
            EXPECT_TRUE(Value(ann, column).IsNull()) << column << " posted '" << blank << "'";
        EXPECT_EQ(Long(ann, "e_DataGood"), -1);
    }
}

TEST_F(ProcessingTest, AWebAnswerThatCannotBeReadIsAParsingError)
{
    const long ann = Import("ann@example.org");
    SendDue();
    const std::string good = WebAnswer(ann, KEYDATA_HEXPAIRS, Hex(Bytes("Q1\0Bo\0")));
    // Four ways to fail: text that decodes to no archive, no data at all, data without a single
    // hexadecimal digit, and an encoding number that has no reader.
    const std::string damaged[] = {
        WebAnswer(ann, KEYDATA_ARCHIVE, "M this is no archive at all, only text\r\n`\r\nend\r\n"),
        WebAnswer(ann, KEYDATA_ARCHIVE, ""),
        WebAnswer(ann, KEYDATA_HEXPAIRS, "xyz? qrs!"),
        WebAnswer(ann, 9, Hex(Bytes("Q1\0Bo\0"))),
    };
    for (const std::string& mail : damaged) {
        // Put in before every case. The null checked after the damaged mail then shows that a
        // failed parse removes the answers of the reply before it.
        Receive(good);
        ASSERT_EQ(Text(ann, "Q1"), "Bo");
        const CQNDoc::StoredReply stored = Receive(mail);
        EXPECT_EQ(stored.statusText, "Parsing Error") << mail;
        EXPECT_EQ(stored.confidence, 0) << mail;
        // The failure is also booked on the row, so it can be found later without the returned
        // status.
        EXPECT_EQ(Long(ann, "e_ErrNo"), ERRNO_PARSING) << mail;
        EXPECT_TRUE(Value(ann, "Q1").IsNull()) << mail;
        EXPECT_EQ(Long(ann, "e_DataGood"), 0) << mail;
    }
    EXPECT_TRUE(f.boxes.m_boxes.empty());
}

TEST_F(ProcessingTest, ParsingAgainBooksFailuresAndDropsCachedTallies)
{
    const long ann = Import("ann@example.org");
    const long bob = Import("bob@example.org");
    const std::vector<Sent> sent = SendDue();
    Receive(Quote(FillIn(sent[0].m_body, Answers())));
    // Bob's web answer names no column; the row is here for its stored message, which is cut
    // below.
    Receive(WebAnswer(bob, KEYDATA_HEXPAIRS, "00"), "Web", "relay@example.org");
    {
        CREPGroupRs groups(&doc().m_database);
        groups.Open(DAO_OPEN_DYNASET, "SELECT * FROM Groups");
        groups.Edit();
        // The bytes need not be a valid tally, only something whose disappearance can be seen.
        groups.m_tallyImage = {1, 2, 3};
        groups.Update();
    }
    // Both rows are marked for parsing; Bob's web answer no longer has its closing key.
    {
        CQNDataSet records;
        ASSERT_TRUE(doc().OpenQuery(&records, QUERY_ALL));
        for (; !records.IsEOF(); records.MoveNext()) {
            records.Edit();
            records.m_e_Action = ACTION_PARSE;
            records.m_e_ActionDone = false;
            records.m_e_ErrNo = 0;
            // The last "{####" opens the closing key, so cutting there leaves the first key and
            // the data without an end mark.
            if (records.m_e_Id == bob)
                records.m_e_Message = records.m_e_Message.substr(0, records.m_e_Message.rfind("{####"));
            records.Update();
        }
    }
    CTestProgress progress;
    // The failure is reported by an exception, but the work is not undone: the checks below find
    // Ann's row parsed and Bob's row booked.
    EXPECT_THROW(doc().ParsePending(&progress), CKSException);
    // The step names the row by its address, and the position 2 belongs to Bob's, the second of
    // the two rows.
    EXPECT_EQ(progress.m_steps.back(), (CTestProgress::Step{"Parsing Record for 'bob@example.org'.", 2, KEEP_RANGE}));
    EXPECT_EQ(Long(ann, "e_ActionDone"), -1);
    EXPECT_EQ(Text(ann, "Q1"), "Ann");
    EXPECT_EQ(Long(bob, "e_ErrNo"), ERRNO_PARSING);
    CREPGroupRs groups(&doc().m_database);
    groups.Open(DAO_OPEN_DYNASET, "SELECT * FROM Groups");
    // A tally counted from earlier answers may no longer fit the rows, so parsing has to leave the
    // field null.
    EXPECT_TRUE(groups.IsFieldNull(&groups.m_tallyImage));

    // The failed row does not end the next cycle.
    EXPECT_NO_THROW(doc().ParsePending(&progress));
}

TEST_F(ProcessingTest, ARowThatCannotBeComposedIsBookedAndPassedOver)
{
    const long ann = Import("ann@example.org");
    const long bob = Import("bob@example.org");
    const long cid = Import("cid@example.org");
    {
        // The operator chose an action that has no message.
        CQNDataSet records;
        ASSERT_TRUE(doc().OpenQuery(&records, QUERY_ALL));
        while (records.m_e_Id != ann)
            records.MoveNext();
        records.Edit();
        records.m_e_Action = ACTION_QUICK_MSG;
        records.Update();
    }
    {
        // A web form without a reply address cannot be composed for any row.
        doc().m_prefs.m_www.m_bAttachWebForm = true;
        doc().m_prefs.m_mail.m_mail.m_address.clear();
        EXPECT_TRUE(doc().OpenSendQuery());
        CMailMessage message;
        // The caller learns which row was passed over: the message already has its recipient, and
        // the result carries the name of the action.
        const CQNDoc::MergedRow merged = doc().MergeNext(message);
        EXPECT_EQ(merged.result, CQNDoc::MergeResult::NOT_COMPOSED);
        EXPECT_EQ(merged.actionName, "Quick Msg.");
        EXPECT_EQ(message.m_recipient, "ann@example.org");
        // This is Bob's row. Its action has a message, but with the web form attached and no reply
        // address it cannot be composed either. Closing the query here leaves Cid's row untouched
        // and still due.
        EXPECT_EQ(doc().MergeNext(message).result, CQNDoc::MergeResult::NOT_COMPOSED);
        doc().CloseQuery();
        // Both settings are put back before SendDue, so that Cid's request can be composed.
        doc().m_prefs.m_www.m_bAttachWebForm = false;
        doc().m_prefs.m_mail.m_mail.m_address = "survey@example.org";
    }
    // The form's own complaint about the missing address, and none about the action without a message.
    ASSERT_EQ(f.boxes.m_boxes.size(), 1u);
    EXPECT_NE(f.boxes.m_boxes[0].text.find("email address"), std::string::npos) << f.boxes.m_boxes[0].text;
    // Booked rows stay out of the send query until their error is cleared; the others go.
    const std::vector<Sent> sent = SendDue();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_recipient, "cid@example.org");
    // A row passed over keeps its action open, with the error as the mark that holds it back.
    for (const long id : {ann, bob}) {
        EXPECT_EQ(Long(id, "e_ErrNo"), ERRNO_UNKNOWN_OPERATION) << id;
        EXPECT_EQ(Long(id, "e_ActionDone"), 0) << id;
    }
    EXPECT_EQ(Long(ann, "e_Action"), ACTION_QUICK_MSG);
    EXPECT_EQ(Long(cid, "e_ActionDone"), -1);
}

TEST_F(ProcessingTest, AnyBytesAsAReplyAreStored)
{
    const long ann = Import("ann@example.org");
    const std::vector<Sent> sent = SendDue();
    ASSERT_EQ(sent.size(), 1u);
    Answers huge;
    // Both answers go far beyond their columns: 5000 characters for a text of 10, and a number of
    // 401 digits, more than a double can hold.
    huge.name = "[" + std::string(5000, 'n') + "]";
    huge.room = "( 1" + std::string(400, '9') + " )";
    const std::string longText(500, 'x');
    // The fixed cases come first: oversized values in web fields, a broken archive, ids at both
    // ends of the 32-bit range, nothing but NULs, and a key frame filled with dots.
    std::vector<std::string> mails = {
        Quote(FillIn(sent[0].m_body, huge)),
        WebAnswer(ann, KEYDATA_HEXPAIRS,
                  Hex(Bytes("Q1\0") + longText + Bytes("\0e_Addr\0") + longText + Bytes("\0e_Name\0") + longText +
                      Bytes("\0e_Subject\0") + longText + Bytes("\0e_User\0") + longText +
                      Bytes("\0Q3\0-1e999\0Q2_1\0 99999999999\0Q2_2\0-99999999999\0e_Misc\0") + longText)),
        WebAnswer(ann, KEYDATA_ARCHIVE, "M" + std::string(60, '!') + "\r\n`\r\nend\r\n"),
        WebAnswer(2147483647, KEYDATA_HEXPAIRS, "5131"),
        WebAnswer(-2147483647, KEYDATA_ARCHIVE, ""),
        std::string(2000, '\0'),
        "{####" + std::string(75, '.') + "####}",
    };
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(11);
    for (int n = 0; n < 20; ++n) {
        std::string noise;
        for (int i = static_cast<int>(random() % 2000); i > 0; --i)
            noise += static_cast<char>(random() % 256);
        mails.push_back(noise);
        // The encoding number alternates between 1 and 2, so that noise arrives under both.
        mails.push_back(WebAnswer(ann, static_cast<std::int32_t>(1 + n % 2), noise));
        // Thirty random bytes written over a real request may hit its key, its delimiters or its
        // wording, while most of the text still looks like the form.
        std::string damaged = sent[0].m_body;
        for (int i = 0; i < 30; ++i)
            damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
        mails.push_back(damaged);
    }
    for (const std::string& mail : mails) {
        const std::size_t rows = RowIds().size();
        CQNDoc::StoredReply stored;
        // Subject and sender are cut from the same bytes, so those columns get the noise too. An
        // exception ends the test and prints the start of the mail that caused it.
        ASSERT_NO_THROW(stored = Receive(mail, mail.substr(0, 200), mail.substr(0, 300))) << mail.substr(0, 100);
        // Just two outcomes are allowed for a mail, however odd: read, or booked as a parsing
        // error.
        EXPECT_TRUE(stored.statusText == "" || stored.statusText == "Parsing Error") << stored.statusText;
        EXPECT_GE(stored.confidence, 0);
        EXPECT_LE(stored.confidence, 100);
        // One mail adds at most one row, and none if its key leads to a row that exists.
        EXPECT_LE(RowIds().size(), rows + 1);
    }
    EXPECT_TRUE(f.boxes.m_boxes.empty());
    // Ids named near the top of the range must not be kept for a new row. Every id has to stay
    // more than 2^20, which is 1048576, below the 32-bit limit, which leaves numbers for the rows
    // that follow.
    for (const long id : RowIds())
        EXPECT_LT(id, 2147483647 - (1 << 20));
}

TEST_F(ProcessingTest, WhatFollowsAGoodParse)
{
    // Active for mail from here on; web answers join in only after the second setting is changed
    // further down.
    doc().m_prefs.m_verification.m_bActive = true;
    const long ann = Import("ann@example.org");
    const std::vector<Sent> sent = SendDue();
    ASSERT_EQ(sent.size(), 1u);
    const std::string reply = Quote(FillIn(sent[0].m_body, Answers()));

    // A row marked for parsing is done after it; one marked for reparsing is verified.
    const struct
    {
        long marked;
        long action;
        long done;
    } marks[] = {{ACTION_PARSE, ACTION_PARSE, -1}, {ACTION_REPARSE, ACTION_VERIFICATION, 0}};
    for (const auto& mark : marks) {
        Receive(reply);
        CQNDataSet records;
        ASSERT_TRUE(doc().OpenQuery(&records, QUERY_ALL));
        // The form has a single row here, so the record on which the query opens is Ann's.
        records.Edit();
        records.m_e_Action = mark.marked;
        records.m_e_ActionDone = false;
        records.Update();
        // Closed before parsing, so that no second recordset stays open on the row that
        // ParsePending rewrites.
        records.Close();
        // The progress may be null, for a caller with no status bar.
        doc().ParsePending(nullptr);
        EXPECT_EQ(Long(ann, "e_Action"), mark.action) << mark.marked;
        EXPECT_EQ(Long(ann, "e_ActionDone"), mark.done) << mark.marked;
        EXPECT_EQ(Text(ann, "Q1"), "Ann") << mark.marked;
    }

    // A web answer is verified like a mail once the settings ask for it.
    doc().m_prefs.m_verification.m_bNoWebVerification = false;
    // With the setting at its default, the same kind of answer left the row's action alone in the
    // test of web answers above.
    Receive(WebAnswer(ann, KEYDATA_HEXPAIRS, Hex(Bytes("Q1\0Bo\0"))));
    EXPECT_EQ(Long(ann, "e_Action"), ACTION_VERIFICATION);

    // A reply that shares almost nothing with the form has no answers, but it is a reply.
    const CQNDoc::StoredReply stored = Receive("Sorry, I am out of the office until Monday.\nRegards, Ann");
    EXPECT_EQ(stored.statusText, "");
    const long row = RowIds().back();
    EXPECT_NE(row, ann);
    // The confidence returned is the stored e_RspWdMatch rounded to a whole number, here more than
    // 0 and below 10.
    EXPECT_EQ(stored.confidence, RoundToLong(Value(row, "e_RspWdMatch").Get<double>()));
    EXPECT_LT(stored.confidence, 10);
    EXPECT_GT(stored.confidence, 0);
    EXPECT_EQ(Long(row, "e_DataGood"), -1);
    EXPECT_TRUE(Value(row, "Q1").IsNull());
}

namespace {

// Every fixed column of Data that no answer may write.
const char* const BOOKKEEPING_COLUMNS[] = {
    "e_Id",         "e_Action", "e_ErrNo",  "e_ActionDone", "e_DataGood", "e_Preview", "e_WWW",     "e_New",
    "e_RspWdMatch", "e_Dt",     "e_CntRem", "e_CntVerify",  "e_CntRecv",  "e_CntSent", "e_Datamap", "e_Message",
};

// A web answer's data in the encoding, from name and value pairs.
std::string WebData(std::int32_t version, const std::vector<std::pair<std::string, std::string>>& pairs)
{
    // KEYDATA_HEXPAIRS gets name, NUL, value, NUL for each pair, written in hexadecimal digits.
    // Any other number gets the form object, serialized and uuencoded.
    if (version == KEYDATA_HEXPAIRS) {
        std::string bytes;
        // Every value is closed by a NUL here, the last one included; the order of the pairs is
        // kept, and a name may occur twice.
        for (const auto& [name, value] : pairs)
            bytes += name + '\0' + value + '\0';
        return Hex(bytes);
    }
    CWWWForm posted;
    for (const auto& [name, value] : pairs)
        posted.m_responses.Add(std::make_unique<CWWWResponse>(WEB_FIELD_POSTED, name, value));
    return UuEncode(SaveObjectToBytes(posted));
}

const char* const AMOUNTS_TEXT = "Hours a week: (  )\nBudget: (  )\nFloor: (  ) ground (  ) upper\n";

// A float with one decimal and an amount, each between parentheses, and a single choice: Q1, Q2 and Q3.
class AmountsTest : public ProcessingTest
{
protected:
    void BuildForm(CFormInfo& form) override
    {
        form.m_messageText = AMOUNTS_TEXT;
        const std::string text = AMOUNTS_TEXT;
        // The first two questions differ only in their type and in the text before their blank, so
        // one loop makes both, each with a single response.
        for (const auto& [type, before] :
             {std::pair{QTYPE_FLOAT, "week: ( "}, std::pair{QTYPE_CURRENCY, "Budget: ( "}}) {
            auto question = std::make_unique<CQNQuestion>();
            question->m_type = type;
            question->m_delimiter = DELIM_PAREN;
            // One decimal is set on purpose: the tests store numbers with up to three and expect
            // all of them to be kept.
            question->m_decimals = 1;
            form.m_targets.Add(std::move(question));
            auto response = std::make_unique<CQNResponse>();
            response->m_textPos = static_cast<std::int32_t>(text.find(before) + std::string_view(before).size());
            form.m_targets.Add(std::move(response));
        }
        auto floor = std::make_unique<CQNQuestion>();
        floor->m_type = QTYPE_SINGLE_CHOICE;
        floor->m_delimiter = DELIM_PAREN;
        form.m_targets.Add(std::move(floor));
        // The first response lies between the parentheses before "ground", the second between
        // those before "upper". As a single choice they share one column, Q3, which holds a whole
        // number.
        for (const char* before : {"Floor: ( ", "ground ( "}) {
            auto response = std::make_unique<CQNResponse>();
            response->m_textPos = static_cast<std::int32_t>(text.find(before) + std::string_view(before).size());
            form.m_targets.Add(std::move(response));
        }
        form.LinkTargets();
    }

    std::string BodyTo(const std::string& address)
    {
        // Sends everything that is due and not just the wanted message, so messages to other rows
        // are used up by the same call.
        for (const Sent& sent : SendDue()) {
            if (sent.m_recipient == address)
                return sent.m_body;
        }
        ADD_FAILURE() << "nothing sent to " << address;
        return {};
    }
};

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    // Changes the first occurrence only. If the text is missing, the failure is noted and the
    // input comes back unchanged, so the test goes on.
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The value attribute of the web page's input of that name.
std::string InputValue(const std::string& page, const std::string& name)
{
    // Takes the first value attribute behind the name, and so relies on the name standing before
    // the value within the tag.
    const std::size_t input = page.find("NAME=\"" + name + "\"");
    // If the name was not found, this search starts at npos and finds nothing either, so one check
    // covers both.
    const std::size_t value = page.find("value=\"", input);
    if (input == std::string::npos || value == std::string::npos)
        return "<no input " + name + ">";
    // 7 is the length of value=" with its opening quote; the result ends before the next quote.
    const std::size_t start = value + 7;
    return page.substr(start, page.find('"', start) - start);
}

} // namespace

TEST_F(ProcessingTest, ForgedWebNamesReachNoBookkeepingColumn)
{
    const long ann = Import("ann@example.org");
    const long bob = Import("bob@example.org");
    SendDue();
    // What a stranger must not change: the bookkeeping of both rows and whose rows they are.
    const auto books = [&] {
        std::vector<std::string> values;
        for (const long id : {ann, bob}) {
            for (const char* column : BOOKKEEPING_COLUMNS) {
                // These two columns change with every answer that is stored, so they are left out
                // of the comparison and checked by themselves in the loop.
                if (std::string_view(column) != "e_CntRecv" && std::string_view(column) != "e_Message")
                    values.push_back(column + ("=" + VariantToDisplayText(Value(id, column))));
            }
            values.push_back("e_Addr=" + Text(id, "e_Addr"));
            values.push_back("e_Name=" + VariantToDisplayText(Value(id, "e_Name")));
        }
        return values;
    };
    // Gives six spellings of a column: plain, in brackets, with blanks before or behind, in
    // capitals, and a mix with a tab. None of them may get past a check that compares names
    // literally.
    const auto spellings = [](const std::string& column) {
        std::string upper = column;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        return std::vector<std::string>{column, "[" + column + "]",  " " + column, column + "  ",
                                        upper,  "\t[" + upper + "] "};
    };
    std::vector<std::pair<std::string, std::string>> forgeries;
    for (const char* column : BOOKKEEPING_COLUMNS)
        forgeries.emplace_back(column, "1014");
    // Besides the bookkeeping columns, the list tries ids and a date of the right type. e_Addr and
    // e_Name differ from the rest: an answer may fill them, but not on a row that already has a
    // recipient.
    forgeries.emplace_back("e_Id", std::to_string(bob));
    forgeries.emplace_back("e_Id", "2147483647");
    forgeries.emplace_back("e_Dt", "2030-01-01 00:00:00");
    forgeries.emplace_back("e_Addr", "eve@example.net");
    forgeries.emplace_back("e_Name", "Eve");

    for (const std::int32_t version : {KEYDATA_HEXPAIRS, KEYDATA_ARCHIVE}) {
        // One plain answer in each encoding goes first, so that the marks which any web answer
        // sets, such as e_WWW, are already in the values noted next.
        Receive(WebAnswer(ann, version, WebData(version, {{"Q1", "Bo"}})), "Web answer", "relay@example.org");
        const std::vector<std::string> before = books();
        for (const auto& [column, value] : forgeries) {
            for (const std::string& name : spellings(column)) {
                const std::string why = Sprintf("version %ld, '%s'=%s", static_cast<long>(version), name, value);
                const long received = Long(ann, "e_CntRecv");
                // Q1 goes along in every mail to show that the rest of the answer is still stored
                // when one name in it is ignored.
                const std::string mail = WebAnswer(ann, version, WebData(version, {{"Q1", "Cy"}, {name, value}}));
                CQNDoc::StoredReply stored;
                ASSERT_NO_THROW(stored = Receive(mail, "Web answer", "relay@example.org")) << why;
                EXPECT_EQ(stored.statusText, "") << why;
                EXPECT_EQ(books(), before) << why;
                EXPECT_EQ(Long(ann, "e_CntRecv"), received + 1) << why;
                EXPECT_EQ(Text(ann, "e_Message"), mail) << why;
                EXPECT_EQ(Text(ann, "Q1"), "Cy") << why;
            }
        }
    }
    // The ids go on counting from the last row.
    EXPECT_EQ(Import("carl@example.org"), bob + 1);
    EXPECT_EQ(RowIds(), (std::vector<long>{ann, bob, bob + 1}));

    // A row that has no recipient yet takes the one that the answer names.
    const long gone = bob + 20;
    Receive(WebAnswer(static_cast<std::int32_t>(gone), KEYDATA_HEXPAIRS,
                      WebData(KEYDATA_HEXPAIRS, {{"[e_Addr]", "cy@example.org"}, {"E_NAME", "Cy"}})));
    EXPECT_EQ(Text(gone, "e_Addr"), "cy@example.org");
    EXPECT_EQ(Text(gone, "e_Name"), "Cy");
    EXPECT_TRUE(f.boxes.m_boxes.empty());
}

TEST_F(ProcessingTest, AReplyKeyedForAnotherRowLeavesItsRecipient)
{
    doc().m_prefs.m_verification.m_bActive = true;
    const long ann = Import("ann@example.org");
    const long bob = Import("bob@example.org");
    const std::vector<Sent> sent = SendDue();
    ASSERT_EQ(sent.size(), 2u);
    const struct
    {
        const char* why;
        std::string sender;
        // The row's address after the reply; empty when the sender is taken.
        std::string kept;
        // No person answers from the survey's own mailbox.
        std::size_t verifications;
    } cases[] = {
        {"a stranger", "eve@example.net", "bob@example.org", 1},
        {"the survey's own address", "forms@example.org", "bob@example.org", 0},
        {"the survey's own mailbox, tagged", "Forms+loop@Example.ORG", "bob@example.org", 0},
        {"the survey's own mailbox, quoted", "\"forms\"@example.org", "bob@example.org", 0},
        {"a stranger without a domain", "SMTP:eve@localhost", "bob@example.org", 1},
        {"the recipient in other letters", "Bob@EXAMPLE.org", "", 1},
        {"the recipient", "bob@example.org", "", 1},
    };
    int room = 40;
    for (const auto& c : cases) {
        // Each reply changes an answer, so that each is worth a verification.
        Answers answers;
        answers.room = "( " + std::to_string(++room) + " )";
        const std::string bobsForm = Quote(FillIn(sent[1].m_body, answers));
        // A text of its own each time: the same text from the same sender again would be the same message.
        const std::string reply = std::string(c.why) + "\r\n" + bobsForm;
        const CQNDoc::StoredReply stored = Receive(reply, "Re: Staff survey", c.sender);
        // When the sender counts as the recipient, the row takes the address in the sender's
        // spelling, so the case in other letters also changes the stored text.
        EXPECT_EQ(Text(bob, "e_Addr"), c.kept.empty() ? c.sender : c.kept) << c.why;
        EXPECT_EQ(stored.otherRecipient, c.kept) << c.why;
        EXPECT_EQ(Text(bob, "Q1"), "Ann") << c.why;
        const std::string message = Text(bob, "e_Message");
        if (!c.kept.empty()) {
            // Rebuilds the sender as the note shows it, without a prefix such as SMTP: and without
            // quotes. Where there is no colon, find gives npos, and npos + 1 is 0, so the whole
            // address is kept.
            std::string bare = c.sender.substr(c.sender.find(':') + 1);
            std::erase(bare, '"');
            EXPECT_EQ(message.substr(0, message.find('\n') + 1),
                      "Sent by " + bare + ", not by this row's recipient.\r\n")
                << c.why;
            // The display name of such a mail must not reach the row either. The recipient's own
            // replies have to come last in the table, because they do store that name and this
            // check would then fail.
            EXPECT_NE(VariantToDisplayText(Value(bob, "e_Name")), "Ann Example") << c.why;
        } else {
            // The recipient's own mail is stored exactly as it came, with no note in front.
            EXPECT_EQ(message, reply) << c.why;
            EXPECT_EQ(Text(bob, "e_Name"), "Ann Example") << c.why;
        }
        // The verification, with every kept answer, goes to the row's own address only.
        const std::vector<Sent> verification = SendDue();
        ASSERT_EQ(verification.size(), c.verifications) << c.why;
        if (c.verifications > 0) {
            EXPECT_EQ(verification[0].m_recipient, Text(bob, "e_Addr")) << c.why;
        }
    }
    EXPECT_EQ(Text(ann, "e_Addr"), "ann@example.org");
    EXPECT_EQ(Long(ann, "e_CntRecv"), 0);
}

TEST_F(ProcessingTest, TheSameMessageReadAgainChangesNothing)
{
    doc().m_prefs.m_verification.m_bActive = true;
    const long ann = Import("ann@example.org");
    const std::vector<Sent> sent = SendDue();
    ASSERT_EQ(sent.size(), 1u);
    const std::string reply = Quote(FillIn(sent[0].m_body, Answers()));
    Answers corrected;
    corrected.name = "[Ann Lee]";
    const std::string web =
        WebAnswer(static_cast<std::int32_t>(ann), KEYDATA_HEXPAIRS, WebData(KEYDATA_HEXPAIRS, {{"Q1", "Bo"}}));
    // Puts what a repeat could change into one line, so that a single comparison before and after
    // is enough.
    const auto row = [&] {
        return Sprintf("recv %ld verify %ld action %ld done %ld www %ld ", Long(ann, "e_CntRecv"),
                       Long(ann, "e_CntVerify"), Long(ann, "e_Action"), Long(ann, "e_ActionDone"), Long(ann, "e_WWW")) +
               Text(ann, "Q1") + "|" + Text(ann, "e_Message");
    };
    Receive(reply);
    // Sends off the verification of the first reply, so that SendDue in the loop returns just what
    // the case itself caused.
    ASSERT_EQ(SendDue().size(), 1u);

    const struct
    {
        const char* why;
        std::string body;
        std::string sender;
        bool repeat;
        // A new message that leaves the answers as they were, or a web answer, gets no verification.
        bool verified;
    } cases[] = {
        {"the reply again", reply, "ann@example.org", true, false},
        {"the reply again, the address in other letters", reply, "Ann@Example.ORG", true, false},
        {"one line more", reply + "\r\nThanks again.", "ann@example.org", false, false},
        {"a correction", Quote(FillIn(sent[0].m_body, corrected)), "ann@example.org", false, true},
        {"the correction again", Quote(FillIn(sent[0].m_body, corrected)), "ann@example.org", true, false},
        {"the same text from a stranger", Quote(FillIn(sent[0].m_body, corrected)), "eve@example.net", false, false},
        {"the stranger's again", Quote(FillIn(sent[0].m_body, corrected)), "eve@example.net", true, false},
        {"a web answer", web, "relay@example.org", false, false},
        {"the web answer again", web, "relay@example.org", true, false},
        {"the web answer again, from another relay", web, "relay@example.net", true, false},
    };
    // The cases build on one another: each repeat follows the message that it repeats. Letter case
    // in the sender makes no difference. The same text from another sender is a new message, but a
    // web answer is the same whichever relay brings it.
    for (const auto& c : cases) {
        const std::string before = row();
        const CQNDoc::StoredReply stored = Receive(c.body, "Re: Staff survey", c.sender);
        EXPECT_EQ(stored.repeat, c.repeat) << c.why;
        const std::vector<Sent> verification = SendDue();
        if (c.repeat) {
            EXPECT_EQ(row(), before) << c.why;
            EXPECT_TRUE(verification.empty()) << c.why;
        } else {
            EXPECT_NE(row(), before) << c.why;
            // The stranger's copy of the correction is new but changes no answer, so it is counted
            // and not verified.
            EXPECT_EQ(verification.size(), c.verified ? 1u : 0u) << c.why;
        }
    }
    // The first reply and the four cases that are not repeats: one line more, the correction, the
    // stranger's copy and the web answer.
    EXPECT_EQ(Long(ann, "e_CntRecv"), 5);
}

TEST_F(ProcessingTest, AMessageWithoutARowOfItsOwnReadAgainChangesNothing)
{
    doc().m_prefs.m_verification.m_bActive = true;
    const long ann = Import("ann@example.org");
    const std::vector<Sent> sent = SendDue();
    ASSERT_EQ(sent.size(), 1u);
    const std::string reply = Quote(FillIn(sent[0].m_body, Answers()));
    Receive(reply);
    ASSERT_EQ(SendDue().size(), 1u);
    // The reply with its keys replaced: none at all, one naming no row, one naming an id that no row may keep.
    const std::string key = FormatReplyKey(false, "STAFF", static_cast<std::int32_t>(ann), ACTION_INITIAL, 1, 0, 0);
    const auto rekeyed = [&](const std::string& other) {
        std::string text = reply;
        // Swaps every key in the reply; an empty replacement removes them.
        for (std::size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, key.size(), other);
        return text;
    };
    const std::string bare = rekeyed("");
    const std::string noRow = rekeyed(FormatReplyKey(false, "STAFF", 0, ACTION_INITIAL, 1, 0, 0));
    const std::string forged = rekeyed(FormatReplyKey(false, "STAFF", 2147483647, ACTION_INITIAL, 1, 0, 0));
    // 142 characters, more than the 120 that the address column keeps. The repeat has to be
    // recognised although the stored address is the cut one.
    const std::string longAddress = std::string(130, 'l') + "@example.org";
    // Every row: its counters, address and message.
    const auto rows = [&] {
        std::string all;
        CQNDataSet records;
        EXPECT_TRUE(doc().OpenQuery(&records, QUERY_ALL));
        for (; !records.IsEOF(); records.MoveNext())
            all += Sprintf("%ld %ld %ld %ld ", records.m_e_Id, records.m_e_CntRecv, records.m_e_CntVerify,
                           records.m_e_Action) +
                   records.m_e_Addr + "|" + records.m_e_Message + "\n";
        return all;
    };

    const struct
    {
        const char* why;
        std::string body;
        std::string sender;
        bool repeat;
    } cases[] = {
        {"no key", bare, "ann@example.org", false},
        {"no key, again", bare, "ann@example.org", true},
        {"no key, again, the address in other letters", bare, "Ann@Example.ORG", true},
        {"the same text from another sender", bare, "bob@example.org", false},
        {"his again", bare, "bob@example.org", true},
        {"another text from the same sender", bare + "\r\nThanks.", "ann@example.org", false},
        {"the first text again", bare, "ann@example.org", true},
        {"a key naming no row", noRow, "ann@example.org", false},
        {"a key naming no row, again", noRow, "ann@example.org", true},
        {"a forged id", forged, "ann@example.org", false},
        {"a forged id, again", forged, "ann@example.org", true},
        {"a quote in the address", bare, "o'neil@example.org", false},
        {"a quote in the address, again", bare, "o'neil@example.org", true},
        {"an address too long for its column", bare, longAddress, false},
        {"an address too long for its column, again", bare, longAddress, true},
    };
    // Without a row to compare with, a message is known by its sender and text together. The first
    // text is still a repeat after other messages have come in between, and a quote in the address
    // must not upset the search.
    for (const auto& c : cases) {
        const std::string before = rows();
        const std::size_t count = RowIds().size();
        const CQNDoc::StoredReply stored = Receive(c.body, "Re: Staff survey", c.sender);
        EXPECT_EQ(stored.repeat, c.repeat) << c.why;
        const std::vector<Sent> verification = SendDue();
        if (c.repeat) {
            EXPECT_EQ(rows(), before) << c.why;
            EXPECT_TRUE(verification.empty()) << c.why;
        } else {
            // Each new message makes exactly one row, and that row earns one verification.
            EXPECT_EQ(RowIds().size(), count + 1) << c.why;
            ASSERT_EQ(verification.size(), 1u) << c.why;
        }
    }
    // Ann's own row has the one reply stored before the loop; mail that merely comes from her
    // address is not booked on it.
    EXPECT_EQ(Long(ann, "e_CntRecv"), 1);
}

// Anyone can post to the relay, and a post may name any address. Such an address gets one message from the
// form, ever: the verification of the first answer that named it; later posts naming it are stored and mailed
// nothing, and no request or reminder goes to it until the operator types the address in or imports it.
TEST_F(ProcessingTest, AnAddressThatOnlyAStrangerGaveGetsOneMessageEver)
{
    doc().m_prefs.m_verification.m_bActive = true;
    doc().m_prefs.m_verification.m_bNoWebVerification = false;
    const long ann = Import("ann@example.org");
    // A row without an address, whose request no mail system took.
    const long blank = Import("");
    // Two messages are tried. Ann's is delivered, while the other row's ends with an unknown
    // recipient, which leaves that row with an error and still without an address.
    ASSERT_EQ(SendDue({MAIL_SUCCESS, MAIL_UNKNOWN_RECIPIENT}).size(), 2u);
    // Posts one web answer and returns who was mailed in the sending run right after it. An empty
    // list means that nothing was due.
    const auto post = [&](std::int32_t id, const std::string& address, const std::string& text) {
        Receive(WebAnswer(id, KEYDATA_HEXPAIRS, WebData(KEYDATA_HEXPAIRS, {{"E_ADDR", address}, {"Q1", text}})),
                "Web answer", "relay@example.org");
        std::vector<std::string> recipients;
        for (const Sent& message : SendDue())
            recipients.push_back(message.m_recipient);
        return recipients;
    };
    using Mailed = std::vector<std::string>;
    // New rows, one post after another, and two posts before a run sends anything.
    EXPECT_EQ(post(0, "victim@elsewhere.example", "Cheap watches"), Mailed{"victim@elsewhere.example"});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(post(0, "victim@elsewhere.example", "Cheap watches " + std::to_string(i)), Mailed{}) << i;
    EXPECT_EQ(post(0, "Victim+x@ELSEWHERE.example", "In another spelling"), Mailed{});
    // Stored without a sending run, so two rows name the same address before anything goes out.
    // The run after the second post must still mail it once.
    Receive(
        WebAnswer(0, KEYDATA_HEXPAIRS, WebData(KEYDATA_HEXPAIRS, {{"E_ADDR", "cy@elsewhere.example"}, {"Q1", "A"}})),
        "Web answer", "relay@example.org");
    EXPECT_EQ(post(0, "cy@elsewhere.example", "B"), Mailed{"cy@elsewhere.example"});
    // The row that had no address, posted to twice; the first row again, by its own number.
    EXPECT_EQ(post(static_cast<std::int32_t>(blank), "dora@elsewhere.example", "Dora"),
              Mailed{"dora@elsewhere.example"});
    EXPECT_EQ(post(static_cast<std::int32_t>(blank), "dora@elsewhere.example", "Dora again"), Mailed{});
    // The first post with id 0 made the row numbered right after the blank one.
    const long first = blank + 1;
    EXPECT_EQ(post(static_cast<std::int32_t>(first), "victim@elsewhere.example", "Once more"), Mailed{});
    // The post was stored and counted, although nothing was mailed for it.
    EXPECT_EQ(Text(first, "Q1"), "Once more");
    EXPECT_EQ(Long(first, "e_CntRecv"), 2);
    // A known recipient's web answer is verified as before.
    EXPECT_EQ(post(static_cast<std::int32_t>(ann), "", "Ann"), Mailed{"ann@example.org"});

    // No request or reminder either: such a row is passed over and booked.
    for (const long id : {first, blank}) {
        CQNDataSet records;
        ASSERT_TRUE(doc().OpenQuery(&records, QUERY_ALL));
        for (; !records.IsEOF(); records.MoveNext())
            if (records.m_e_Id == id) {
                records.Edit();
                // Asks for the initial request again on two rows whose addresses came from posts
                // alone.
                records.SetAction(ACTION_INITIAL);
                records.Update();
            }
    }
    EXPECT_TRUE(SendDue().empty());
    EXPECT_EQ(Long(first, "e_ErrNo"), ERRNO_BAD_ADDRESS);
    EXPECT_EQ(Long(blank, "e_ErrNo"), ERRNO_BAD_ADDRESS);
    // The 1 is the verification of the first post; the refused request adds nothing.
    EXPECT_EQ(Long(first, "e_CntSent"), 1);
}

TEST_F(ProcessingTest, NoMessageGoesToTheFormsOwnAddress)
{
    doc().m_prefs.m_verification.m_bActive = true;
    // Mail servers deliver each of these to the survey's own mailbox; the neighbours are other mailboxes.
    const struct
    {
        const char* address;
        bool own;
    } cases[] = {
        {"FORMS@Example.org", true},
        {"forms@example.org.", true},
        {"Survey <forms@example.org> (the survey)", true},
        {"forms+loop@example.org", true},
        {"FORMS+x+y@EXAMPLE.ORG", true},
        {"\"forms\"@example.org", true},
        {"<\"forms+z\"@example.org>", true},
        {"SMTP:forms+loop@example.org", true},
        {"forms2@example.org", false},
        {"xforms@example.org", false},
        {"forms@example.org.uk", false},
        {"forms@mail.example.org", false},
        {"\"forms loop\"@example.org", false},
    };
    std::vector<long> rows;
    // Imported in the order of the table, so rows[i] belongs to cases[i] in the checks below.
    for (const auto& c : cases)
        rows.push_back(Import(c.address));
    const long bob = Import("bob@example.org");
    const std::vector<Sent> sent = SendDue();
    std::vector<std::string> recipients;
    for (const Sent& message : sent)
        recipients.push_back(message.m_recipient);
    // Letter case, a dot behind the domain, a name or comment around the address, a +tag, quotes
    // and an SMTP: prefix do not make it another mailbox. A longer name, a subdomain or a further
    // domain part does.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Long(rows[i], "e_ErrNo"), cases[i].own ? ERRNO_BAD_ADDRESS : ERRNO_NONE) << cases[i].address;
        EXPECT_EQ(Long(rows[i], "e_CntSent"), cases[i].own ? 0 : 1) << cases[i].address;
        // Counts the address exactly as it was imported, so a neighbour has to be mailed once and
        // in its own spelling.
        EXPECT_EQ(std::count(recipients.begin(), recipients.end(), cases[i].address), cases[i].own ? 0 : 1)
            << cases[i].address;
    }
    // Bob was imported last and is mailed last; the body of this message is the one answered
    // below.
    ASSERT_EQ(sent.back().m_recipient, "bob@example.org");
    EXPECT_EQ(Long(bob, "e_ErrNo"), 0);

    // The form's own address replies, keyed for a row that is gone: the new row is stored and never verified.
    const std::string key = FormatReplyKey(false, "STAFF", static_cast<std::int32_t>(bob), ACTION_INITIAL, 1, 0, 0);
    // Five past the last row, so the first reply has to make this row.
    const std::string gone =
        FormatReplyKey(false, "STAFF", static_cast<std::int32_t>(bob + 5), ACTION_INITIAL, 1, 0, 0);
    std::string reply = Quote(FillIn(sent.back().m_body, Answers()));
    for (std::size_t at; (at = reply.find(key)) != std::string::npos;)
        reply.replace(at, key.size(), gone);
    const char* spellings[] = {"forms@example.org", "Forms+loop@example.org", "\"forms\"@example.org"};
    // Run 0 makes the new row and the five runs after it find it by the key. The number in the
    // first line makes each text different, so that none is taken for a repeat and the received
    // count reaches 6.
    for (int run = 0; run < 6; ++run) {
        Receive("Run " + std::to_string(run) + "\r\n" + reply, "Re: Staff survey",
                spellings[run % std::size(spellings)]);
        EXPECT_TRUE(SendDue().empty()) << run;
    }
    EXPECT_EQ(Text(bob + 5, "Q1"), "Ann");
    EXPECT_EQ(Long(bob + 5, "e_CntRecv"), 6);
    EXPECT_EQ(Long(bob + 5, "e_CntSent"), 0);
}

TEST_F(ProcessingTest, AnAutomaticReplyIsStoredAndNotVerified)
{
    doc().m_prefs.m_verification.m_bActive = true;
    const long ann = Import("ann@example.org");
    const std::vector<Sent> sent = SendDue();
    Receive(Quote(FillIn(sent[0].m_body, Answers())));
    // Ann's mail program answers every message by itself, quoting it, for six runs.
    int verifications = 0;
    // Run 0 mails the verification of Ann's reply, and the automatic answer to it comes straight
    // back. The five runs after it find nothing due, so the count stays at 1.
    for (int run = 0; run < 6; ++run) {
        for (const Sent& message : SendDue()) {
            ++verifications;
            const CQNDoc::StoredReply stored =
                Receive("I am away.\n\n" + Quote(message.m_body), "Auto: Staff survey", "ann@example.org", true);
            EXPECT_EQ(stored.statusText, "");
        }
    }
    EXPECT_EQ(verifications, 1);
    // Ann's own reply and one automatic answer.
    EXPECT_EQ(Long(ann, "e_CntRecv"), 2);
    EXPECT_EQ(Long(ann, "e_ActionDone"), -1);
    EXPECT_EQ(Long(ann, "e_DataGood"), -1);
    EXPECT_EQ(Text(ann, "Q1"), "Ann");
}

TEST_F(AmountsTest, NumbersAreReadAsPeopleTypeThemUnderEveryLocale)
{
    // The same typed number in a reply and in a web answer: the hours (a float), the budget (an amount) and, in
    // the web answer, the floor (a whole number, the number's whole part).
    const struct
    {
        const char* typed;
        // Empty where the posted number is too large for a double. If both separators occur, the
        // last one is the decimal sign under either locale: "1.234,50" is 1234.5 in both tables. A
        // single one before three digits goes by the locale: "1,000" is 1 with a decimal comma and
        // 1000 with a decimal point.
        std::optional<double> read;
    } decimalComma[] =
        {
            {"1.234,50", 1234.5}, {"1,234.50", 1234.5}, {"1.000,50", 1000.5},    {"12,5", 12.5},
            {"1.000", 1000.0},    {"2.5", 2.5},         {"1.000.000", 1000000},  {"1,000", 1.0},
            {"-0,125", -0.125},   {"1.5.", 1.5},        {"1e400", std::nullopt},
        },
      decimalPoint[] = {
          {"1,234.50", 1234.5},    {"1.234,50", 1234.5}, {"7,5", 7.5},     {"1,000", 1000.0},       {"$1,000", 1000.0},
          {"1,000,000", 1000000},  {"1.000", 1.0},       {"0.125", 0.125}, {"12.5, I think", 12.5}, {"1,000.", 1000.0},
          {"1e400", std::nullopt},
      };
    const struct
    {
        const char* locale;
        const char* address;
        // The struct of the tables has no name, so its type is taken from one of them without the
        // array length. The span then lets both tables differ in length.
        std::span<const std::remove_extent_t<decltype(decimalPoint)>> cases;
    } locales[] = {
        {"de_DE", "ann@example.org", decimalComma},
        {"en_US", "bob@example.org", decimalPoint},
    };
    for (const auto& l : locales) {
        // Lives for one round of the outer loop, so importing, sending and receiving all run under
        // the same locale.
        const CUserLocale locale(f.home / "locales", l.locale);
        const long id = Import(l.address);
        const std::string request = BodyTo(l.address);
        for (const auto& c : l.cases) {
            const std::string why = std::string(l.locale) + " " + c.typed;
            // Each case starts from the untouched request, whose blanks are still empty, and
            // replaces them in a copy.
            std::string reply = Replaced(request, "week: (  )", std::string("week: ( ") + c.typed + " )");
            reply = Replaced(reply, "Budget: (  )", std::string("Budget: ( ") + c.typed + " )");
            Receive(Quote(reply), "Re: Staff survey", l.address);
            const bool inRange = c.read.has_value();
            // A std::string, so that the comparison below looks at the text and not at two
            // pointers.
            const std::string e400 = "1e400";
            // In a reply the digits are joined, so "1e400" is 1400.
            const double replied = c.typed == e400 ? 1400.0 : c.read.value_or(0);
            EXPECT_EQ(Value(id, "Q1"), CVariant(replied)) << why << " in a reply";
            // An amount is stored as a count of ten-thousandths: 1234.5 becomes 12345000. Rounding
            // keeps a product that falls just short of a whole number from losing one.
            EXPECT_EQ(Value(id, "Q2"), CVariant(CCurrency{static_cast<std::int64_t>(std::llround(replied * 10000))}))
                << why << " in a reply";

            const std::string posted =
                Bytes("Q1\0") + c.typed + Bytes("\0Q2\0") + c.typed + Bytes("\0Q3\0") + c.typed + '\0';
            Receive(WebAnswer(static_cast<std::int32_t>(id), KEYDATA_HEXPAIRS, Hex(posted)), "Web answer",
                    "relay@example.org");
            if (inRange) {
                EXPECT_EQ(Value(id, "Q1"), CVariant(*c.read)) << why << " in a web answer";
                EXPECT_EQ(Value(id, "Q2"),
                          CVariant(CCurrency{static_cast<std::int64_t>(std::llround(*c.read * 10000))}))
                    << why << " in a web answer";
                // The whole number takes what stands before the decimal sign: 12.5 gives 12, and
                // -0.125 gives 0.
                EXPECT_EQ(Long(id, "Q3"), static_cast<long>(std::trunc(*c.read))) << why << " in a web answer";
            } else {
                for (const char* column : {"Q1", "Q2"})
                    EXPECT_TRUE(Value(id, column).IsNull()) << why << " in a web answer, " << column;
            }
            // A number that was dropped does not make the answer bad.
            EXPECT_EQ(Long(id, "e_DataGood"), -1) << why;
        }
    }
    // An amount beyond what the column holds is no answer either, typed in a reply or posted.
    const CUserLocale plain;
    const long id = Import("cy@example.org");
    // Scaled by 10000, this amount exceeds a 64-bit integer, whose limit allows about 922
    // trillion.
    Receive(Quote(Replaced(BodyTo("cy@example.org"), "Budget: (  )", "Budget: ( 1000000000000000 )")),
            "Re: Staff survey", "cy@example.org");
    EXPECT_TRUE(Value(id, "Q2").IsNull());
    Receive(WebAnswer(static_cast<std::int32_t>(id), KEYDATA_HEXPAIRS, Hex(Bytes("Q2\0") + "1e300" + '\0')),
            "Web answer", "relay@example.org");
    EXPECT_TRUE(Value(id, "Q2").IsNull());
    // So is a whole number beyond its column; one at its limit is stored.
    for (const auto& [posted, stored] : {std::pair{"3000000000", std::optional<long>()},
                                         std::pair{"-2,147,483,648", std::optional<long>(-2147483648L)}}) {
        Receive(WebAnswer(static_cast<std::int32_t>(id), KEYDATA_HEXPAIRS, Hex(Bytes("Q3\0") + posted + '\0')),
                "Web answer", "relay@example.org");
        if (stored)
            EXPECT_EQ(Long(id, "Q3"), *stored) << posted;
        else
            EXPECT_TRUE(Value(id, "Q3").IsNull()) << posted;
    }
    EXPECT_TRUE(f.boxes.m_boxes.empty()) << f.boxes.m_boxes.front().text;
}

// A reply that leaves every answer of its row as it was gets no new verification, whoever or whatever sent it:
// a program that quotes what it gets, with no mark of its own, cannot keep two mail systems busy.
TEST_F(ProcessingTest, AReplyThatChangesNoAnswerIsStoredAndCountedButNotVerifiedAgain)
{
    doc().m_prefs.m_verification.m_bActive = true;
    const long ann = Import("ann@example.org");
    const std::vector<Sent> sent = SendDue();
    Receive(Quote(FillIn(sent[0].m_body, Answers())));
    std::vector<Sent> verifications = SendDue();
    ASSERT_EQ(verifications.size(), 1u);
    // Holds the verification that a mail program would quote back; the loop replaces it whenever a
    // new one goes out.
    std::string latest = verifications[0].m_body;

    Answers room7;
    room7.room = "( 7 )";
    Answers renamed;
    renamed.room = "( 7 )";
    renamed.name = "[Ann Lee]";
    const struct
    {
        const char* why;
        // Gets the latest verification. The cases that answer the original request again leave it
        // unused.
        std::function<std::string(const std::string&)> reply;
        bool verified;
    } cases[] = {
        {"the verification quoted back", [](const std::string& v) { return Quote(v); }, false},
        {"a confirmation above it", [](const std::string& v) { return "Yes, all right.\n\n" + Quote(v); }, false},
        {"the request answered alike", [&](const std::string&) { return Quote(FillIn(sent[0].m_body, Answers())); },
         false},
        {"a changed room", [&](const std::string& v) { return Quote(FillIn(v, room7)); }, true},
        {"the changed room quoted back", [](const std::string& v) { return "> " + Quote(v); }, false},
        {"a changed name", [&](const std::string& v) { return Quote(FillIn(v, renamed)); }, true},
        {"an unanswered form", [&](const std::string&) { return Quote(sent[0].m_body); }, true},
    };
    // Counted up in every case, which shows that an unverified reply is still received and stored.
    long received = Long(ann, "e_CntRecv");
    // The cases build on one another: once the room is 7, quoting that verification changes
    // nothing. The unanswered form counts as a change, because it empties answers that were there.
    for (const auto& c : cases) {
        const CQNDoc::StoredReply stored = Receive(c.reply(latest));
        EXPECT_EQ(stored.statusText, "") << c.why;
        EXPECT_EQ(Long(ann, "e_CntRecv"), ++received) << c.why;
        verifications = SendDue();
        ASSERT_EQ(verifications.size(), c.verified ? 1u : 0u) << c.why;
        // Done in both kinds of case: either the verification has just been sent, or none was due.
        EXPECT_EQ(Long(ann, "e_ActionDone"), -1) << c.why;
        if (c.verified)
            latest = verifications[0].m_body;
    }
    // The request and four verifications.
    EXPECT_EQ(Long(ann, "e_CntSent"), 5);
}

TEST_F(AmountsTest, AConfirmedVerificationKeepsEveryNumberAsItWas)
{
    doc().m_prefs.m_verification.m_bActive = true;
    // Three decimals are where a '.' and ',' could read as grouping thousands.
    const struct
    {
        const char* address;
        const char* locale;
        const char* hoursTyped;
        double hours;
        // How the verification and the web page have to print the number. Under the decimal comma,
        // 1.125 is shown as "1.1250", since a dot with three digits behind it would be read back
        // as 1125.
        const char* hoursShown;
        const char* budget;
        // The amount in ten-thousandths, as it is stored: -12.5 is -125000.
        std::int64_t budgetTicks;
    } cases[] = {
        {"ann@example.org", nullptr, "12.25", 12.25, "12.25", "-12.5", -125000},
        {"bob@example.org", "de_DE", "12.25", 12.25, "12.25", "-12,5", -125000},
        {"cy@example.org", "de_DE", "1,125", 1.125, "1.1250", "1,125", 11250},
        {"dora@example.org", "en_US", "1.125", 1.125, "1.125", "-1.125", -11250},
        {"ed@example.org", nullptr, "0.125", 0.125, "0.125", "1234.567", 12345670},
    };
    for (const auto& c : cases) {
        // Held in an optional because the locale is built in one of two ways but has to last for
        // the whole round; it is released before the next case builds its own.
        std::optional<CUserLocale> locale;
        if (c.locale)
            locale.emplace(f.home / "locales", c.locale);
        else
            locale.emplace();
        const long id = Import(c.address);
        std::string reply = Replaced(BodyTo(c.address), "week: (  )", std::string("week: ( ") + c.hoursTyped + " )");
        reply = Replaced(reply, "Budget: (  )", std::string("Budget: ( ") + c.budget + " )");
        Receive(Quote(reply), "Re: Staff survey", c.address);
        // Confirmed twice, unchanged: the numbers are shown as they are stored and read back the same.
        for (int round = 1; round <= 2; ++round) {
            EXPECT_EQ(Value(id, "Q1"), CVariant(c.hours)) << c.address << " round " << round;
            EXPECT_EQ(Value(id, "Q2"), CVariant(CCurrency{c.budgetTicks})) << c.address << " round " << round;
            const std::string verification = BodyTo(c.address);
            EXPECT_NE(verification.find(std::string("Hours a week: ( ") + c.hoursShown + " )"), std::string::npos)
                << verification;
            EXPECT_NE(verification.find(std::string("Budget: ( ") + c.budget + " )"), std::string::npos)
                << verification;
            Receive(Quote(verification), "Re: Staff survey", c.address);
        }

        // The web page shows them so that a posted page gives them back unchanged.
        CQNDataSet records;
        ASSERT_TRUE(doc().OpenQuery(&records, QUERY_ALL));
        // The page is made from the record on which the recordset stands, so it is moved to the
        // row first.
        while (!records.IsEOF() && records.m_e_Id != id)
            records.MoveNext();
        const std::optional<std::string> page = doc().CreateWebForm("", &records);
        records.Close();
        // Stops here if no page was made, since the lines below read its text.
        ASSERT_TRUE(page);
        EXPECT_EQ(InputValue(*page, "Q1"), c.hoursShown);
        EXPECT_EQ(InputValue(*page, "Q2"), c.budget);
        // Posts the values exactly as the page shows them, like a visitor who changes nothing. The
        // last value needs no closing NUL.
        const std::string posted = Bytes("Q1\0") + InputValue(*page, "Q1") + Bytes("\0Q2\0") + InputValue(*page, "Q2");
        Receive(WebAnswer(static_cast<std::int32_t>(id), KEYDATA_HEXPAIRS, Hex(posted)), "Web answer",
                "relay@example.org");
        EXPECT_EQ(Value(id, "Q1"), CVariant(c.hours)) << c.address;
        EXPECT_EQ(Value(id, "Q2"), CVariant(CCurrency{c.budgetTicks})) << c.address;
    }
    EXPECT_TRUE(f.boxes.m_boxes.empty()) << f.boxes.m_boxes.front().text;
}
