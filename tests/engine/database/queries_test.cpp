/*
 * Checks which rows of the Data table the numbered queries select, and how the clock and the
 * reminder settings shift the result. SetUp saves and locks a form, then writes ROWS through the
 * append query. Ids opens a query afresh and returns the matching ids, so a change to the clock or
 * the settings counts from the next call. The expected ids are positions in ROWS, so a row
 * inserted in the middle renumbers those after it.
 */
#include "tests/engine/document/document_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

const CDateTime NOW = CDateTime::FromParts(2026, 6, 1, 12, 0, 0);
constexpr double HOUR = 3600;
constexpr double DAY = 86400;

struct Row
{
    long action;
    bool done;
    bool good;
    long error;
    // Seconds from NOW; NAN for a Null date.
    double age;
    long reminders;
};

// The rows that the queries tell apart; their ids are their positions from 1.
const Row ROWS[] = {
    {2001, false, false, 0, -10 * DAY, 0},   // 1: imported ten days ago
    {2001, false, false, 0, 0, 0},           // 2: imported in this very second
    {2001, false, false, 0, 1, 0},           // 3: dated a second ahead
    {2001, true, false, 0, -2 * DAY, 0},     // 4: request sent two days ago
    {2001, true, false, 0, -HOUR, 0},        // 5: request sent an hour ago
    {2002, false, false, 0, -HOUR, 1},       // 6: reminder waiting to be sent
    {2002, true, false, 0, -2 * DAY, 1},     // 7: first reminder sent two days ago
    {2002, true, false, 0, -2 * DAY, 2},     // 8: second reminder sent two days ago
    {1001, true, true, 0, -5 * DAY, 0},      // 9: answered
    {2001, false, false, 1003, -DAY, 0},     // 10: sending failed
    {3001, false, false, 0, -DAY, 0},        // 11: to be parsed
    {3002, false, false, 2, -DAY, 0},        // 12: parsing failed
    {2003, false, true, 0, std::nan(""), 0}, // 13: verification without a date
    {2004, false, false, 0, -HOUR, 0},       // 14: quick message
    {4001, false, false, 0, -DAY, 0},        // 15: for review
};

class QueriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AddQuestion(f.document->m_qnDoc.m_formInfo, QTYPE_TEXT, "Town", {"Town"});
        f.SaveAs("Staff.qnf");
        // OpenQuery refuses a form that is not locked, so this has to come before the rows are
        // written.
        f.document->OnLock();
        ASSERT_TRUE(f.document->m_qnDoc.m_bLocked);
        CQNDataSet records;
        ASSERT_TRUE(f.document->m_qnDoc.OpenQuery(&records, QUERY_APPEND));
        for (const Row& row : ROWS) {
            records.AddNew();
            records.m_e_Action = row.action;
            records.m_e_ActionDone = row.done;
            records.m_e_DataGood = row.good;
            records.m_e_ErrNo = row.error;
            records.m_e_CntRem = row.reminders;
            if (std::isnan(row.age))
                records.SetFieldNull(&records.m_e_Dt);
            else
                records.m_e_Dt = NOW.AddSeconds(row.age);
            records.Update();
        }
    }

    std::vector<long> Ids(int query)
    {
        CQNDataSet records;
        EXPECT_TRUE(f.document->m_qnDoc.OpenQuery(&records, query)) << query;
        std::vector<long> ids;
        for (; records.IsOpen() && !records.IsEOF(); records.MoveNext())
            ids.push_back(records.m_e_Id);
        // Sorted so that the expectations do not depend on the order in which a query returns its
        // rows.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Declared before f, so the fixed time is in force before the document is built and until it
    // is gone.
    CFixedClock clock{NOW};
    CDocumentFixture f;
};

} // namespace

TEST_F(QueriesTest, SelectTheRowsOfEachStep)
{
    // Sending takes mailing actions that are not done, have no error and are dated no later than
    // now: row 2 is due in its own second, 3 is not yet, and 13 has no date and counts as due. For
    // reminders, 4 and 7 are old enough and 5 is not, while 6 is taken at only an hour old because
    // its reminder still waits. Row 8 has had both reminders and appears in the last query
    // instead.
    const struct
    {
        int query;
        std::vector<long> ids;
    } cases[] = {
        {QUERY_APPEND, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {QUERY_ALL, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {QUERY_DONE, {9, 13}},
        {QUERY_NOT_DONE, {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 14, 15}},
        {QUERY_ERRORS, {10, 12}},
        {QUERY_PARSE, {11}},
        {QUERY_PENDING, {1, 2, 3, 6, 10, 11, 12, 13, 14, 15}},
        {QUERY_SEND, {1, 2, 6, 13, 14}},
        {QUERY_REMINDER, {4, 6, 7}},
        {QUERY_MAX_REMINDERS, {8}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ids(c.query), c.ids) << c.query;
    EXPECT_TRUE(f.boxes.m_boxes.empty());

    // A second later the row dated ahead is due; a day later the request sent an hour ago waits for a reminder.
    clock.Set(NOW.AddSeconds(1));
    EXPECT_EQ(Ids(QUERY_SEND), (std::vector<long>{1, 2, 3, 6, 13, 14}));
    // Row 5 is now 25 hours old. Row 8 stays out, since age does not lift the limit on reminders.
    clock.Set(NOW.AddSeconds(DAY));
    EXPECT_EQ(Ids(QUERY_REMINDER), (std::vector<long>{4, 5, 6, 7}));
}

TEST_F(QueriesTest, FollowTheReminderSettings)
{
    auto& reminder = f.document->m_qnDoc.m_prefs.m_reminder;
    reminder.m_bUseDefault = false;
    // With a limit of 1, rows 6 and 7 have used theirs up and change over to the other query; only
    // 4, with none sent, remains.
    reminder.m_maxReminders = 1;
    EXPECT_EQ(Ids(QUERY_REMINDER), (std::vector<long>{4}));
    EXPECT_EQ(Ids(QUERY_MAX_REMINDERS), (std::vector<long>{6, 7, 8}));
    reminder.m_maxReminders = 0;
    EXPECT_EQ(Ids(QUERY_REMINDER), std::vector<long>{});
    reminder.m_maxReminders = 2;
    // An interval of 0 switches reminders off instead of making rows due at once; even the waiting
    // row 6 drops out.
    reminder.m_interval = 0;
    EXPECT_EQ(Ids(QUERY_REMINDER), std::vector<long>{});

    // A section that uses the defaults follows them.
    reminder.m_bUseDefault = true;
    // Rows 4 and 7 are two days old and fall short of three; 6 is already waiting and is still
    // taken. The section's own interval of 0 no longer counts.
    f.host.m_defaultPrefs.m_reminder.m_interval = static_cast<std::int32_t>(3 * DAY);
    EXPECT_EQ(Ids(QUERY_REMINDER), (std::vector<long>{6}));
}

TEST_F(QueriesTest, GiveNamesAndFiltersAndRefuseUnknownNumbers)
{
    std::string name;
    std::string filter;
    // Without a recordset OpenQuery only hands out the name and the filter. The reminder limit
    // from the settings is written into the filter as a number.
    ASSERT_TRUE(f.document->m_qnDoc.OpenQuery(nullptr, QUERY_PENDING, &name, &filter));
    EXPECT_EQ(name, "Pending");
    EXPECT_EQ(filter, "(not e_actiondone)");
    ASSERT_TRUE(f.document->m_qnDoc.OpenQuery(nullptr, QUERY_MAX_REMINDERS, &name, &filter));
    EXPECT_EQ(name, "Maximum Reminders");
    EXPECT_EQ(filter, "((not e_datagood) and (e_cntrem>=2))");

    CQNDataSet records;
    EXPECT_FALSE(f.document->m_qnDoc.OpenQuery(&records, 11));
    ASSERT_EQ(f.boxes.m_boxes.size(), 1u);
    EXPECT_EQ(f.boxes.m_boxes[0].text, "STAFF\nUnable to open specified query (11)");
    EXPECT_EQ(f.boxes.m_boxes[0].type, MB_ICONEXCLAMATION);
}

TEST(Queries, NeedASavedAndLockedForm)
{
    CDocumentFixture f;
    CQNDataSet records;
    EXPECT_FALSE(f.document->m_qnDoc.OpenQuery(&records, QUERY_ALL));
    // The capitals and the dot in the folder's name must survive: only the file name is put in
    // lower case and given the new extension.
    std::filesystem::create_directory(f.home / "My.Forms");
    f.SaveAs("My.Forms/Staff.qnf");
    EXPECT_FALSE(f.document->m_qnDoc.OpenQuery(&records, QUERY_ALL));
    ASSERT_EQ(f.boxes.m_boxes.size(), 2u);
    EXPECT_EQ(f.boxes.m_boxes[0].text, "Unable to open database because the form has not been saved or locked.");
    EXPECT_EQ(f.boxes.m_boxes[1].text,
              "Unable to open database '" + (f.home / "My.Forms/staff.mdb") + "', Have you locked the document yet?");
}
