#include "engine/web/web_answer.h"

#include "engine/processing/reply_key.h"
#include "foundation/serialization.h"
#include "foundation/uuencode.h"
#include "tests/support/notifications.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::uint8_t> Image(CWWWForm& form)
{
    CArchive out;
    form.Serialize(out);
    return out.TakeBytes();
}

} // namespace

TEST(WebAnswer, StoresItsFieldsInTheArchiveFormat)
{
    CWWWForm form;
    form.m_wait = 3;
    form.m_formName = "SURVEY";
    form.m_responses.Add(std::make_unique<CWWWResponse>(WEB_FIELD_POSTED, "Q1", "2"));
    form.m_responses.Add(std::make_unique<CWWWResponse>(WEB_FIELD_OTHER, "REMOTE_ADDR", "::1"));
    const std::vector<std::uint8_t> image = Image(form);
    const std::vector<std::uint8_t> head = {0,   0,    3,    0,   0, 0,  6, 'S', 'U', 'R', 'V', 'E', 'Y', 0,    2,
                                            0,   0xFF, 0xFF, 1,   0, 12, 0, 'C', 'W', 'W', 'W', 'R', 'e', 's',  'p',
                                            'o', 'n',  's',  'e', 1, 0,  0, 0,   2,   'Q', '1', 1,   '2', 0x01, 0x80};
    ASSERT_GE(image.size(), head.size());
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.begin() + head.size()), head);

    CWWWForm back;
    CArchive in(image);
    back.Serialize(in);
    EXPECT_EQ(back.m_wait, 3);
    ASSERT_NE(back.GetResponse(1), nullptr);
    EXPECT_EQ(back.GetResponse(1)->m_name, "REMOTE_ADDR");
    EXPECT_EQ(back.GetResponse(1)->m_type, WEB_FIELD_OTHER);
    EXPECT_EQ(back.GetResponse(2), nullptr);

    for (std::size_t cut = 0; cut < image.size(); ++cut) {
        CWWWForm damaged;
        CArchive shortened(std::span(image.data(), cut));
        EXPECT_THROW(damaged.Serialize(shortened), CArchiveException) << cut;
    }
}

TEST(WebAnswer, ReadsPostedPairs)
{
    CWWWForm form;
    form.ReadCgiInput("q1=a+b&q2=&q3=%41&%20qn%3Aform%20=SURVEY&bad=%4&QN:WAIT=901", "x=%zz");
    ASSERT_EQ(form.m_responses.GetSize(), 6);
    EXPECT_EQ(form.GetResponse(0)->m_value, "a b");
    EXPECT_EQ(form.GetResponse(1)->m_name, "Q3");
    EXPECT_EQ(form.GetResponse(1)->m_value, "A");
    EXPECT_EQ(form.m_formName, "SURVEY");
    EXPECT_EQ(*form.FindValue("BAD"), "%4");
    EXPECT_EQ(*form.FindValue("X"), "%zz");
    EXPECT_EQ(form.m_wait, 0) << "a wait above 900 is no wait";

    form.ReadCgiInput("QN:WAIT=30", "");
    EXPECT_EQ(form.m_wait, 30);
}

TEST(WebAnswer, WritesPages)
{
    EXPECT_EQ(WritePage("Your Request Has Been Processed", "Thanks"),
              "Content-Type: text/html\n\n<head><title>Thanks</title></head>\n<body>\n<h1>Thanks</h1>\n"
              "Your Request Has Been Processed<hr></body>\n");
}

TEST(WebAnswer, DecodesHexadecimalPairs)
{
    using Fields = std::vector<std::pair<std::string, std::string>>;
    const struct
    {
        const char* why;
        std::string data;
        Fields fields;
    } cases[] = {
        {"one pair", "41004200", {{"A", "B"}}},
        {"lines and blanks between pairs", "41\r\n00 42\r\n00\r\n", {{"A", "B"}}},
        {"letter digits in both cases", "e9e900Ff00", {{"\xE9\xE9", "\xFF"}}},
        {"a name at the very end", "4100420043", {{"A", "B"}, {"C", ""}}},
        {"an empty value", "41000042004300", {{"A", ""}, {"B", "C"}}},
        {"a digit standing alone", "4 1 00", {{std::string("\x04\x01", 2), ""}}},
    };
    for (const auto& c : cases) {
        CWWWForm form;
        ASSERT_TRUE(DecodeWebAnswer(c.data, KEYDATA_HEXPAIRS, form)) << c.why;
        Fields fields;
        for (int i = 0; const CWWWResponse* response = form.GetResponse(i); ++i) {
            EXPECT_EQ(response->m_type, WEB_FIELD_POSTED) << c.why;
            fields.emplace_back(response->m_name, response->m_value);
        }
        EXPECT_EQ(fields, c.fields) << c.why;
    }
}

TEST(WebAnswer, DataThatCannotBeDecodedGivesNoFields)
{
    CWWWForm posted;
    posted.m_responses.Add(std::make_unique<CWWWResponse>(WEB_FIELD_POSTED, "Q1", "yes"));
    const std::string archive = UuEncode(SaveObjectToBytes(posted));
    CWWWForm form;
    ASSERT_TRUE(DecodeWebAnswer(archive, KEYDATA_ARCHIVE, form));
    ASSERT_NE(form.GetResponse(0), nullptr);
    EXPECT_EQ(form.GetResponse(0)->m_value, "yes");

    const struct
    {
        const char* why;
        std::string data;
        std::int32_t version;
    } cases[] = {
        {"archive cut short", archive.substr(0, archive.size() / 2), KEYDATA_ARCHIVE},
        {"text, not an archive", "Dear sir, here are my answers.", KEYDATA_ARCHIVE},
        {"nothing", "", KEYDATA_ARCHIVE},
        {"no hexadecimal digit", "xyz? qrs!", KEYDATA_HEXPAIRS},
        {"an unknown encoding", "41004200", 3},
    };
    for (const auto& c : cases) {
        CNotifications boxes;
        EXPECT_FALSE(DecodeWebAnswer(c.data, c.version, form)) << c.why;
        EXPECT_EQ(form.GetResponse(0), nullptr) << c.why;
        EXPECT_TRUE(boxes.m_boxes.empty()) << c.why;
    }
}
