/*
 * Checks the reply key, a line of dotted fields between two markers that stands twice in a mail,
 * before and after the answers. Formatting adds a sum over the fields; locating finds the copies
 * again in quoted or damaged mail, rates them and marks out the body between them.
 */
#include "engine/processing/reply_key.h"

#include <gtest/gtest.h>

namespace {

const std::string KEY = "{####1.SURVEY.5.2001.1.0.0.1212####}";

std::string Request(const std::string& quote)
{
    // The quote goes before each of the three lines, so the keys stay whole while the lines shift.
    return quote + "Please don't remove this..." + KEY + "\r\n" + quote + "Name: [Ann]\r\n" + quote +
           "Please don't remove this..." + KEY + "\r\n";
}

} // namespace

TEST(ReplyKey, FormatsWithItsCheckSum)
{
    // The codes of 1.SURVEY.5.2001.1.0.0 add up to 1212: 276 for the six dots and 936 for the
    // rest.
    EXPECT_EQ(FormatReplyKey(false, "SURVEY", 5, 2001, 1, 0, 0), KEY);
    EXPECT_EQ(FormatReplyKey(true, " ", 0, 0, 1, 0, 0), "1. .0.0.1.0.0.598");
    // Bytes above 0x7F count as negative.
    EXPECT_EQ(ReplyKeyCheckSum("\xE9"), 0xFFE9);
    EXPECT_EQ(GetReplyKeyMarker(false) + GetReplyKeyMarker(true), "{########}");
}

TEST(ReplyKey, SurvivesQuotingAndDamage)
{
    const std::string request = Request("");
    const struct
    {
        const char* why;
        std::string mail;
        KeyStatus status;
        bool found;
    } cases[] = {
        {"whole", request, KEYS_GOOD, true},
        {"quoted", Request("> "), KEYS_GOOD, true},
        {"quoted twice", Request(">> "), KEYS_GOOD, true},
        {"tail cut", request.substr(0, 70), KEYS_ONE_GOOD, true},
        {"sum zero", "{####1.SURVEY.5.2001.1.0.0.0####}\r\nx", KEYS_ONE_GOOD, true},
        {"sum wrong, closing copy there",
         "{####1.SURVEY.5.2001.1.0.0.1213####}\r\nx\r\n{####1.SURVEY.5.2001.1.0.0.1213", KEYS_ONE_GOOD, true},
        {"no keys", "Hello", KEYS_NONE, false},
        {"markers too far apart", "{####" + std::string(76, 'x') + "####}", KEYS_NONE, false},
        {"seven fields", "{####1.SURVEY.5.2001.1.0.0####}", KEYS_NONE, false},
        {"dot in the name", "{####1.MY.FORM.5.2001.1.0.0.1212####}", KEYS_NONE, false},
    };
    for (const auto& c : cases) {
        CQNFormKey key;
        EXPECT_EQ(key.Locate(c.mail), c.found) << c.why;
        EXPECT_EQ(key.m_status, c.status) << c.why;
    }
}

TEST(ReplyKey, ReadsFieldsAndTheBodyBetweenTheCopies)
{
    const std::string mail = Request("> ");
    CQNFormKey key;
    ASSERT_TRUE(key.Locate(mail));
    EXPECT_EQ(key.m_formName, "SURVEY");
    EXPECT_EQ(key.m_recordId, 5);
    EXPECT_EQ(key.m_action, 2001);
    EXPECT_EQ(key.m_formIncluded, 1);
    EXPECT_EQ(key.m_webFlag, 0);
    EXPECT_EQ(key.GetStatusText(), "Good Keys");
    // The body ends where the second copy's marker begins, so the sentence leading up to that copy
    // is still part of it.
    EXPECT_EQ(mail.substr(key.m_bodyStart, key.m_bodyLength), "> Name: [Ann]\r\n> Please don't remove this...");

    CQNFormKey one;
    // The first 70 characters hold one whole copy. With no second one to bound it, the body is the
    // entire text.
    one.Locate(mail.substr(0, 70));
    EXPECT_EQ(one.m_bodyStart, 0);
    EXPECT_EQ(one.m_bodyLength, 70);

    CQNFormKey sameLine;
    ASSERT_TRUE(sameLine.Locate(KEY + " " + KEY));
    EXPECT_LE(sameLine.m_bodyLength, 0) << "both copies on one line leave an empty body";
}

TEST(ReplyKey, StatusTexts)
{
    CQNFormKey key;
    EXPECT_EQ(key.GetStatusText(), "Invalid Keys");
    key.m_status = KEYS_BAD;
    EXPECT_EQ(key.GetStatusText(), "Bad Key(s)");
    key.m_status = static_cast<KeyStatus>(9);
    EXPECT_EQ(key.GetStatusText(), "CQNFormKey::GetStatusText Invalid");
    EXPECT_FALSE(key.Parse(""));
    EXPECT_TRUE(key.Parse("1. .0.0.1.0.0.598"));
    // A name of one space is read back as empty; the space keeps its place between the dots.
    EXPECT_EQ(key.m_formName, "");
}
