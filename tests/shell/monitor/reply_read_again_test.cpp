// A POP server keeps what the session marked for deletion when the session does not end well, so a reply may be
// read again in a later run. Through Dovecot, the test SMTP server and a proxy that cuts or refuses one command:
// a reply read a second time, keyed or routed by its text, changes nothing and gets no second verification, and the
// list says what happened.

#include "engine/database/data_set.h"
#include "tests/shell/monitor/monitor_fixture.h"
#include "tests/support/mail_servers.h"
#include "tests/support/test_mail_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

const std::vector<std::string> RECIPIENTS = {"ann@example.org", "bob@example.org", "cid@example.org", "dee@example.org",
                                             "eve@example.org"};
const std::string QUIT_LOST = "4||Logging Off||Error: Connection lost while deleting message from server; the server "
                              "kept the messages; they are read again next run and recognised|-1";
constexpr const char* REFUSAL = "-ERR [IN-USE] Message is locked by another session";

long CountRows(const std::vector<std::string>& rows, const std::string& part)
{
    return std::count_if(rows.begin(), rows.end(),
                         [&](const std::string& row) { return row.find(part) != std::string::npos; });
}

class ReadAgainBase : public MonitorFixture
{
public:
    ReadAgainBase() : m_pop(MadeFolder(m_home / "pop"), {}), m_smtp(MadeFolder(m_home / "smtp"), {})
    {
        UseTestServers(m_app.m_defaultPrefs.m_mail.m_mail, m_pop.Address(), m_smtp.Address());
        m_app.m_pollSettings.m_readFlags = READ_READ_MESSAGES | READ_UNREAD_MESSAGES;
    }

    void UsePop(const std::string& address) { m_app.m_defaultPrefs.m_mail.m_mail.m_popServer = address; }

    static std::vector<std::string> EveryRow(const std::string& counters)
    {
        std::vector<std::string> rows;
        for (const std::string& address : RECIPIENTS)
            rows.push_back(address + " " + counters);
        return rows;
    }

    CPopServer m_pop;
    CSmtpServer m_smtp;
};

struct ReadAgainCase
{
    const char* name;
    // The replies carry their rows' keys; the others have none and are routed by their text into new rows.
    bool keyed;
    // The command that the proxy cuts or refuses, its use, the reply's bytes passed before the cut, the refusal.
    const char* command;
    int occurrence;
    std::size_t bytesPassed;
    const char* refusal;
    // The second run goes through the proxy too: a server that refuses it every time.
    bool proxyAgain;
    // The first run, through the proxy.
    int storedFirst;
    int verifiedFirst;
    bool quitLostFirst;
    bool boxFirst;
    // The second run.
    int repeatsSecond;
    int storedSecond;
    std::size_t keptAtEnd;
};

const ReadAgainCase CASES[] = {
    {"QuitLost", true, "QUIT", 1, 0, "", false, 5, 5, true, false, 5, 0, 0},
    {"CutMidRetr", true, "RETR", 3, 100, "", false, 2, 0, true, true, 2, 3, 0},
    {"DeleRefused", true, "DELE", CDroppingProxy::EVERY_USE, 0, REFUSAL, true, 5, 5, false, false, 5, 0, 5},
    {"QuitLostGuessed", false, "QUIT", 1, 0, "", false, 5, 5, true, false, 5, 0, 0},
    {"CutMidRetrGuessed", false, "RETR", 3, 100, "", false, 2, 0, true, true, 2, 3, 0},
    {"DeleRefusedGuessed", false, "DELE", CDroppingProxy::EVERY_USE, 0, REFUSAL, true, 5, 5, false, false, 5, 0, 5},
};

void PrintTo(const ReadAgainCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReadAgain : public ReadAgainBase, public ::testing::WithParamInterface<ReadAgainCase>
{
};

TEST_P(ReadAgain, ChangesNothingAndIsVerifiedOnce)
{
    const ReadAgainCase& c = GetParam();
    CQuorinDoc& staff = OpenLockedForm("Staff", RECIPIENTS);
    CPollView& monitor = OpenMonitor();
    ASSERT_TRUE(RunAndWait(monitor));
    ASSERT_EQ(m_smtp.Received().size(), RECIPIENTS.size());
    m_smtp.ForgetReceived();
    const char* towns[] = {"Leeds", "York", "Hull", "Bath", "Ely"};
    for (std::size_t i = 0; i < RECIPIENTS.size(); ++i)
        m_pop.AddMessage(Reply(RECIPIENTS[i], c.keyed ? KeyedReply("STAFF", static_cast<long>(i + 1), towns[i])
                                                      : "Here you are:\r\n" + FormText(towns[i])));
    const std::string received = c.keyed ? "|STAFF|Received: Initial|" : "|STAFF|Received: |";
    const std::vector<std::string> mailbox = m_pop.Messages();

    CDroppingProxy proxy(m_pop.Port(), c.command, c.occurrence, c.bytesPassed, c.refusal);
    UsePop(proxy.Address());
    ASSERT_TRUE(RunAndWait(monitor));
    std::vector<std::string> rows = Rows(monitor);
    const std::string seen = ::testing::PrintToString(rows);
    EXPECT_EQ(CountRows(rows, "2" + received), c.storedFirst) << seen;
    EXPECT_EQ(CountRows(rows, "1|STAFF|Sent Verification|"), c.verifiedFirst) << seen;
    EXPECT_EQ(CountRows(rows, QUIT_LOST), c.quitLostFirst ? 1 : 0) << seen;
    EXPECT_EQ(CountRows(rows, std::string("|STAFF|Not Deleted|")), *c.refusal ? c.storedFirst : 0) << seen;
    EXPECT_EQ(m_boxes.m_boxes.size(), c.boxFirst ? 1u : 0u);
    EXPECT_EQ(m_pop.Messages(), mailbox) << "the server kept every message as it was";
    m_boxes.m_boxes.clear();

    if (!c.proxyAgain)
        UsePop(m_pop.Address());
    ASSERT_TRUE(RunAndWait(monitor));
    rows = Rows(monitor);
    EXPECT_EQ(CountRows(rows, "3" + received), c.repeatsSecond) << ::testing::PrintToString(rows);
    EXPECT_EQ(CountRows(rows, "|Already stored|-1"), c.repeatsSecond) << ::testing::PrintToString(rows);
    EXPECT_EQ(CountRows(rows, "2" + received), c.storedSecond) << ::testing::PrintToString(rows);
    EXPECT_EQ(CountRows(rows, "1|STAFF|Sent Verification|"), 5 - c.verifiedFirst) << ::testing::PrintToString(rows);
    EXPECT_EQ(CountRows(rows, QUIT_LOST), 0) << ::testing::PrintToString(rows);
    EXPECT_TRUE(m_boxes.m_boxes.empty()) << m_boxes.m_boxes.front().text;
    EXPECT_EQ(m_pop.Messages().size(), c.keptAtEnd);

    std::map<std::string, int> once;
    for (const std::string& address : RECIPIENTS)
        once[address] = 1;
    EXPECT_EQ(MessagesByRecipient(m_smtp), once) << "one verification each";
    if (c.keyed) {
        EXPECT_EQ(RowCounters(staff), EveryRow("1 1 2"));
    } else {
        // Each guessed reply has a row of its own beside its sender's request, and only one.
        std::vector<std::string> counters = EveryRow("0 0 1");
        for (const std::string& row : EveryRow("1 1 1"))
            counters.push_back(row);
        EXPECT_EQ(RowCounters(staff), counters);
    }
}

INSTANTIATE_TEST_SUITE_P(Cycles, ReadAgain, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadAgainBase, ACorrectionBesideARepeatIsStoredAndCounted)
{
    CQuorinDoc& staff = OpenLockedForm("Staff", RECIPIENTS);
    CPollView& monitor = OpenMonitor();
    ASSERT_TRUE(RunAndWait(monitor));
    m_smtp.ForgetReceived();
    const std::string first = Reply("ann@example.org", KeyedReply("STAFF", 1, "Leeds"));
    m_pop.AddMessage(first);
    ASSERT_TRUE(RunAndWait(monitor));

    // The first reply comes once more, then Ann's correction; Bob sends Ann's words as his own.
    m_pop.AddMessage(first);
    m_pop.AddMessage(Reply("ann@example.org", KeyedReply("STAFF", 1, "York")));
    m_pop.AddMessage(Reply("bob@example.org", KeyedReply("STAFF", 1, "Leeds")));
    ASSERT_TRUE(RunAndWait(monitor));
    // The towns of this form are no answers that its columns keep, so the correction leaves every answer as it
    // was: it is stored and counted, and not verified again.
    const std::vector<std::string> rows = Rows(monitor);
    ASSERT_EQ(rows.size(), 4u) << ::testing::PrintToString(rows);
    EXPECT_EQ(rows[1], "3|STAFF|Received: Initial|ann@example.org|Already stored|-1");
    EXPECT_EQ(rows[2].rfind("2|STAFF|Received: Initial|ann@example.org||", 0), 0u) << rows[2];
    EXPECT_EQ(rows[3].rfind("2|STAFF|Received: Initial|bob@example.org|Not the recipient ann@example.org|", 0), 0u)
        << rows[3];
    EXPECT_TRUE(m_pop.Messages().empty());
    EXPECT_EQ(MessagesByRecipient(m_smtp), (std::map<std::string, int>{{"ann@example.org", 1}}));
    const std::vector<std::string> counters = RowCounters(staff);
    EXPECT_EQ(counters.front(), "ann@example.org 3 1 2");
}

} // namespace
