/*
 * Checks the byte format of archive records against hand-written bytes and reads records back. A
 * CArchive built without arguments collects what is stored and hands it out through Bytes(), while
 * one built over a byte vector reads from it. CPoint is the serialisable class for the object
 * records, so its name and schema reappear inside the expected bytes. Malformed input must end in
 * a CArchiveException, not in a value.
 */
#include "platform/core/archive.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Its payload is a single 32-bit field, so an object adds just four bytes after its tag, such as
// 7, 0, 0, 0.
class CPoint : public CObject
{
    QN_DECLARE_SERIAL(CPoint)
public:
    std::int32_t m_x = 0;
    void Serialize(CArchive& archive) override
    {
        if (archive.IsStoring())
            archive << m_x;
        else
            archive >> m_x;
    }
};
// The name and schema 1 become part of the stored record, as 0x01, 0x00 and the six letters;
// changing either breaks the expected bytes below.
QN_IMPLEMENT_SERIAL(CPoint, 1, false)

Bytes Stored(const std::string& text)
{
    CArchive archive;
    archive << text;
    return archive.Bytes();
}

} // namespace

TEST(Archive, WritesStringLengthsInThreeWidths)
{
    EXPECT_EQ(Stored("ab"), (Bytes{0x02, 'a', 'b'}));

    const Bytes medium = Stored(std::string(255, 'x'));
    EXPECT_EQ(Bytes(medium.begin(), medium.begin() + 3), (Bytes{0xFF, 0xFF, 0x00}));
    EXPECT_EQ(medium.size(), 3u + 255u);

    // 0xFFFE would fit in 16 bits but already takes the widest form: 0xFF, then 0xFFFF, then the
    // length as 32 bits, FE FF 00 00.
    const Bytes large = Stored(std::string(0xFFFE, 'y'));
    EXPECT_EQ(Bytes(large.begin(), large.begin() + 7), (Bytes{0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}));

    // The lengths sit on both sides of each change of width, and nothing may remain unread
    // afterwards.
    for (const std::size_t length : {0u, 254u, 255u, 0xFFFDu, 0xFFFEu, 70000u}) {
        const std::string text(length, 'z');
        const Bytes bytes = Stored(text);
        CArchive in(bytes);
        std::string back;
        in >> back;
        EXPECT_EQ(back, text) << length;
        EXPECT_EQ(in.Remaining(), 0u);
    }
}

TEST(Archive, WritesNumbersLittleEndianAndDatesWithStatus)
{
    CArchive archive;
    // The date comes out as four zero bytes of status followed by the double 2.5, which makes 2 +
    // 4 + 8 + 12 = 26 bytes.
    archive << std::uint16_t{0x1234} << std::int32_t{-2} << 1.0 << CDateTime::FromDays(2.5);
    EXPECT_EQ(archive.Bytes(), (Bytes{0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0,    0xF0,
                                      0x3F, 0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0x04, 0x40}));
}

TEST(Archive, WritesClassTagsThenBackReferences)
{
    CPoint a, b;
    a.m_x = 7;
    b.m_x = 8;
    CArchive archive;
    // Classes and objects share one numbering: CPoint takes 1, a takes 2 and b takes 3. The second
    // record therefore names its class as 0x8001, the index with the high bit set.
    archive.WriteObject(&a);
    archive.WriteObject(&b);
    archive.WriteObject(nullptr);
    const Bytes expected = {
        0xFF, 0xFF, 0x01, 0x00, 0x06, 0x00, 'C', 'P', 'o', 'i', 'n', 't', 7, 0, 0, 0, // new class, index 1; object 2
        0x01, 0x80, 8,    0,    0,    0,                                              // class 1 again; object 3
        0x00, 0x00,                                                                   // null
    };
    EXPECT_EQ(archive.Bytes(), expected);

    CArchive in(expected);
    const auto first = in.ReadOwnedObject();
    const auto second = in.ReadOwnedObject();
    EXPECT_EQ(dynamic_cast<CPoint&>(*first).m_x, 7);
    EXPECT_EQ(dynamic_cast<CPoint&>(*second).m_x, 8);
    EXPECT_EQ(in.ReadOwnedObject(), nullptr);
}

TEST(Archive, RefusesHostileRecords)
{
    const struct
    {
        const char* why;
        bool objects;
        Bytes bytes;
        CArchiveException::Cause cause;
    } cases[] = {
        {"string longer than the rest", false, {0x10, 'a'}, CArchiveException::END_OF_FILE},
        {"huge string length", false, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}, CArchiveException::END_OF_FILE},
        {"unknown class", true, {0xFF, 0xFF, 0x01, 0x00, 0x03, 0x00, 'C', 'Z', 'z'}, CArchiveException::BAD_CLASS},
        {"wrong schema",
         true,
         {0xFF, 0xFF, 0x09, 0x00, 0x06, 0x00, 'C', 'P', 'o', 'i', 'n', 't', 1, 0, 0, 0},
         CArchiveException::BAD_SCHEMA},
        {"class index never defined", true, {0x05, 0x80, 1, 0, 0, 0}, CArchiveException::BAD_INDEX},
        {"object owned twice",
         true,
         {0xFF, 0xFF, 0x01, 0x00, 0x06, 0x00, 'C', 'P', 'o', 'i', 'n', 't', 7, 0, 0, 0, 0x02, 0x00},
         CArchiveException::BAD_INDEX},
    };
    for (const auto& c : cases) {
        CArchive in(c.bytes);
        try {
            if (c.objects) {
                // The loop is needed for the object owned twice: its first read succeeds, and only
                // the following tag 0x0002, which refers to that same object, must be refused.
                while (in.Remaining())
                    in.ReadOwnedObject();
            } else {
                std::string text;
                in >> text;
            }
            ADD_FAILURE() << c.why << ": no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.why;
        }
    }
}

TEST(Archive, RefusesCountsBeyondTheBytesLeft)
{
    // Taken as a 16-bit 0xFFFF followed by a 32-bit value, this is a count of 0x0FFFFFFF with two
    // bytes left.
    const Bytes bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0};
    CArchive in(bytes);
    EXPECT_THROW(in.ReadCount(), CArchiveException);
}
