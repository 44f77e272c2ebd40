/*
 * Checks the stored byte image of a parse result, the answers found in a reply with their places
 * in the text. The expected image is put together by hand, byte by byte, and compared with what
 * saving writes; the same bytes are then loaded, changed or cut short to test reading. The helper
 * that builds the image takes the field schema, so older and current layouts come from one
 * description.
 */
#include "engine/processing/parse_info.h"
#include "foundation/serialization.h"
#include "tests/engine/model/archive_bytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the eight bytes of the double as two 32-bit halves, the low half first, which is the
// order of a little-endian double. The bits are taken with memcpy because reading a double through
// an integer pointer is undefined in C++.
CArchiveBytes& F64(CArchiveBytes& bytes, double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    bytes.I32(static_cast<std::int32_t>(bits & 0xFFFFFFFFu)).I32(static_cast<std::int32_t>(bits >> 32));
    return bytes;
}

// Schema 1 ends after the question type; the response number follows only from schema 2 on.
CArchiveBytes FieldBytes(std::uint16_t schema, std::string_view name, std::string_view text, std::int32_t start,
                         std::int32_t length, std::int32_t type, std::int32_t number)
{
    CArchiveBytes bytes;
    bytes.U16(schema).Str(name).Str(text).I32(start).I32(length).I32(type);
    if (schema >= 2)
        bytes.I32(number);
    return bytes;
}

// Confidence 87.5, prefix ">", two fields: Q1 "Smith" at 120 and Q5_2 "x" at 300.
Bytes SmallResultBytes(std::uint16_t fieldSchema)
{
    CArchiveBytes bytes;
    bytes.U16(1).I32(0).Str(">");
    F64(bytes, 87.5).I32(-1).I32(-1).U16(2);
    bytes.NewClass("CQNParsedFieldInfo", 1).Append(FieldBytes(fieldSchema, "Q1", "Smith", 120, 5, 2, 1));
    // The second field does not repeat the class name. 0x8001 refers back to the class that
    // NewClass wrote: the high bit marks a class reference and 1 is its index.
    bytes.U16(0x8001).Append(FieldBytes(fieldSchema, "Q5_2", "x", 300, 1, 0, 2));
    return bytes.Bytes();
}

void AddField(CQNParseInfo& info, std::string name, std::string text, std::int32_t start, std::int32_t type,
              std::int32_t number)
{
    auto field = std::make_unique<CQNParsedFieldInfo>();
    field->m_name = std::move(name);
    field->m_text = std::move(text);
    field->m_start = start;
    // The length is taken from the text, so the two agree as they do in the hand-made bytes, 5 for
    // "Smith" and 1 for "x".
    field->m_length = static_cast<std::int32_t>(field->m_text.size());
    field->m_questionType = type;
    field->m_responseNumber = number;
    info.m_fields.Add(std::move(field));
}

} // namespace

TEST(ParseInfo, StartsReset)
{
    CQNParseInfo info;
    EXPECT_FALSE(info.IsLoaded());
    EXPECT_EQ(info.m_reserved, 0);
    // The two later reserved numbers start at -1, unlike m_reserved, and the stored image carries
    // them as such.
    EXPECT_EQ(info.m_reserved1, -1);
    EXPECT_EQ(info.m_reserved2, -1);
    EXPECT_EQ(info.m_confidence, 0.0);
    EXPECT_TRUE(info.m_quotePrefix.empty());
    EXPECT_TRUE(info.m_fields.IsEmpty());
    CQNParsedFieldInfo field;
    EXPECT_EQ(field.m_responseNumber, -1);
    EXPECT_EQ(field.m_questionType, -1);
}

TEST(ParseInfo, WritesTheStoredImage)
{
    CQNParseInfo info;
    info.m_quotePrefix = ">";
    info.m_confidence = 87.5;
    AddField(info, "Q1", "Smith", 120, 2, 1);
    AddField(info, "Q5_2", "x", 300, 0, 2);
    const ByteArray image = SaveObjectToBytes(info);
    EXPECT_EQ(Bytes(image.begin(), image.end()), SmallResultBytes(2));

    info.Reset();
    EXPECT_TRUE(info.m_fields.IsEmpty());
    EXPECT_EQ(info.m_confidence, 0.0);
    EXPECT_TRUE(info.m_quotePrefix.empty());
}

TEST(ParseInfo, LoadsCurrentAndOlderImages)
{
    for (const std::uint16_t schema : {std::uint16_t{1}, std::uint16_t{2}}) {
        CQNParseInfo info;
        ASSERT_TRUE(LoadObjectFromBytes(SmallResultBytes(schema), info, false)) << schema;
        EXPECT_EQ(info.m_quotePrefix, ">");
        EXPECT_EQ(info.m_confidence, 87.5);
        EXPECT_EQ(info.m_reserved1, -1);
        ASSERT_EQ(info.m_fields.GetSize(), 2);
        // The lookup ignores letter case: the field is stored as "Q5_2".
        const CQNParsedFieldInfo* second = info.m_fields.Find("q5_2");
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->m_text, "x");
        EXPECT_EQ(second->m_start, 300);
        EXPECT_EQ(second->m_length, 1);
        EXPECT_EQ(second->m_questionType, 0);
        // An image of schema 1 has no response number, so the field keeps the -1 it was
        // constructed with.
        EXPECT_EQ(second->m_responseNumber, schema == 1 ? -1 : 2);
        EXPECT_EQ(info.m_fields.GetAt(0)->m_responseNumber, schema == 1 ? -1 : 1);
    }
}

TEST(ParseInfo, RefusesNewerAndDamagedImages)
{
    Bytes newer = SmallResultBytes(2);
    // The first byte is the low byte of the result's own schema, which turns 1 into 2, one above
    // the known one.
    newer[0] = 2;
    CQNParseInfo info;
    EXPECT_FALSE(LoadObjectFromBytes(newer, info, false));

    Bytes newerField = SmallResultBytes(2);
    // Adds up what precedes the first field's schema: schema 2, reserved number 4, prefix with its
    // length byte 2, confidence 8, two numbers of 4, field count 2, class header 6 and class name
    // 18, so 50. The check below fails if the layout shifts.
    const std::size_t fieldSchema = 2 + 4 + 2 + 8 + 4 + 4 + 2 + 6 + 18;
    ASSERT_EQ(newerField[fieldSchema], 2);
    newerField[fieldSchema] = 3;
    EXPECT_FALSE(LoadObjectFromBytes(newerField, info, false));

    const Bytes whole = SmallResultBytes(2);
    for (std::size_t size = 0; size < whole.size(); ++size) {
        // Each cut gets a fresh object, so nothing read from a longer or shorter piece can help
        // the next. No proper beginning of the image may load, the empty one included.
        CQNParseInfo cut;
        EXPECT_FALSE(LoadObjectFromBytes(std::span(whole.data(), size), cut, false)) << size;
    }
}
