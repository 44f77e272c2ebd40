/*
 * Checks how objects become byte images and files and are read back. One Serialize method serves
 * both ways, and the archive decides the direction. The save and load functions wrap it for byte
 * vectors and for files; they return false on failure and raise a box only when the caller asks
 * for it. A file that is simply absent stays silent even then.
 */
#include "foundation/serialization.h"

#include "tests/support/notifications.h"
#include "tests/support/temp_home.h"

#include "tests/support/file_bytes.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Bytes = std::vector<std::uint8_t>;

class CSample : public CObject
{
    QN_DECLARE_SERIAL(CSample)
public:
    std::int32_t m_count = 0;
    std::string m_name;
    std::uint16_t m_loadedSchema = 0;

    void Serialize(CArchive& archive) override
    {
        // Must come first: a newer schema throws here, before any field is read by rules that may
        // not fit it.
        SerializeSchemaVersion(2, m_loadedSchema, archive);
        if (archive.IsStoring())
            archive << m_count << m_name;
        else
            archive >> m_count >> m_name;
    }
};
// The 1 appears nowhere in the image, which opens with the 2 that Serialize passes.
QN_IMPLEMENT_SERIAL(CSample, 1, false)

// Not every stored class is a serial one.
struct Plain
{
    double m_value = 0;
    // Saving and loading need just this method; neither a base class nor the serial macros are
    // required.
    void Serialize(CArchive& archive)
    {
        if (archive.IsStoring())
            archive << m_value;
        else
            archive >> m_value;
    }
};

// Schema 2, count 42, name "hi".
const Bytes SAMPLE_IMAGE = {0x02, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x02, 'h', 'i'};

CSample Sample()
{
    CSample sample;
    sample.m_count = 42;
    sample.m_name = "hi";
    return sample;
}

} // namespace

TEST(Serialization, SchemaWordAcceptsOlderAndRefusesNewer)
{
    // Storing writes the current version, so this variable only fills the parameter.
    std::uint16_t unused = 0;
    CArchive out;
    SerializeSchemaVersion(3, unused, out);
    ASSERT_EQ(out.Bytes(), (Bytes{0x03, 0x00}));

    for (const std::uint16_t current : {3, 4}) {
        CArchive in(out.Bytes());
        std::uint16_t loaded = 0;
        EXPECT_TRUE(SerializeSchemaVersion(current, loaded, in));
        // The version found in the archive is handed back, 3 even when the current one is 4, so a
        // Serialize can tell which layout it is reading.
        EXPECT_EQ(loaded, 3) << current;
    }
    CArchive in(out.Bytes());
    std::uint16_t loaded = 0;
    try {
        SerializeSchemaVersion(2, loaded, in);
        // Runs only if the newer version was accepted, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::BAD_SCHEMA);
    }
}

TEST(Serialization, ImageHoldsOnlyTheObjectsOwnFields)
{
    CSample sample = Sample();
    // Nine bytes in all: two of schema, four of count, one of length and two letters. No class
    // name or other header is added.
    EXPECT_EQ(SaveObjectToBytes(sample), SAMPLE_IMAGE);

    CSample back;
    EXPECT_TRUE(LoadObjectFromBytes(SAMPLE_IMAGE, back, true));
    EXPECT_EQ(back.m_count, 42);
    EXPECT_EQ(back.m_name, "hi");
    EXPECT_EQ(back.m_loadedSchema, 2);

    Plain plain{1.0};
    const Bytes image = SaveObjectToBytes(plain);
    // The eight bytes of the double 1.0, lowest byte first, and nothing else.
    EXPECT_EQ(image, (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    Plain plainBack;
    EXPECT_TRUE(LoadObjectFromBytes(image, plainBack, false));
    EXPECT_EQ(plainBack.m_value, 1.0);
}

TEST(Serialization, DamagedImagesAreReportedWhenAsked)
{
    // The first image lacks its last letter, though the length still promises two. The empty one
    // fails at the schema word. The third is refused for its version, 3 against the current 2,
    // before its fields matter.
    const struct
    {
        const char* why;
        Bytes image;
        const char* text;
    } cases[] = {
        {"cut short", Bytes(SAMPLE_IMAGE.begin(), SAMPLE_IMAGE.end() - 1), "CArchiveException Exception Code 3."},
        {"empty", {}, "CArchiveException Exception Code 3."},
        {"newer schema", {0x03, 0x00, 0, 0, 0, 0, 0}, "CArchiveException Exception Code 7."},
    };
    for (const auto& c : cases) {
        for (const bool report : {false, true}) {
            // A new collector for each pass keeps boxes of earlier passes out of the count.
            CNotifications boxes;
            CSample sample;
            EXPECT_FALSE(LoadObjectFromBytes(c.image, sample, report)) << c.why;
            ASSERT_EQ(boxes.m_boxes.size(), report ? 1u : 0u) << c.why;
            if (report) {
                EXPECT_EQ(boxes.m_boxes[0].text, c.text) << c.why;
                EXPECT_EQ(boxes.m_boxes[0].type, MB_ICONEXCLAMATION) << c.why;
            }
        }
    }
}

TEST(Serialization, FilesHoldTheImage)
{
    CTempHome home;
    const std::string path = home / "answer.dat";
    CSample sample = Sample();
    EXPECT_TRUE(SaveObjectToFile(path, sample, true));
    // The file holds the bare image, the same bytes SaveObjectToBytes gives.
    EXPECT_EQ(FileBytes(path), SAMPLE_IMAGE);

    CSample back;
    EXPECT_TRUE(LoadObjectFromFile(path, back, true));
    EXPECT_EQ(back.m_count, 42);
    EXPECT_EQ(back.m_name, "hi");
}

TEST(Serialization, FileFailuresAreReportedAsTheirCallersExpect)
{
    CTempHome home;
    const std::string unwritable = home / "no such folder/answer.dat";
    CSample sample = Sample();
    {
        CNotifications boxes;
        EXPECT_FALSE(SaveObjectToFile(unwritable, sample, false));
        EXPECT_TRUE(boxes.m_boxes.empty());
        EXPECT_FALSE(SaveObjectToFile(unwritable, sample, true));
        ASSERT_EQ(boxes.m_boxes.size(), 1u);
        EXPECT_EQ(boxes.m_boxes[0].text, "Unable to open file '" + unwritable + "' while saving object.");
        EXPECT_EQ(boxes.m_boxes[0].type, MB_ICONEXCLAMATION);
    }
    {
        // A file that is not there is no failure worth a message.
        CNotifications boxes;
        EXPECT_FALSE(LoadObjectFromFile(home / "absent.dat", sample, true));
        EXPECT_TRUE(boxes.m_boxes.empty());
    }
    {
        const std::string damaged = home / "damaged.dat";
        // Four bytes hold the whole schema word but only half of the count, so loading breaks off
        // inside m_count.
        PutFile(damaged, Bytes(SAMPLE_IMAGE.begin(), SAMPLE_IMAGE.begin() + 4));
        CNotifications boxes;
        EXPECT_FALSE(LoadObjectFromFile(damaged, sample, false));
        EXPECT_TRUE(boxes.m_boxes.empty());
        EXPECT_FALSE(LoadObjectFromFile(damaged, sample, true));
        ASSERT_EQ(boxes.m_boxes.size(), 1u);
        // Loading from a file adds the path and the reason to the text, which the byte version
        // above does not.
        EXPECT_EQ(boxes.m_boxes[0].text,
                  "CArchiveException Exception Code 3. '" + damaged + "' is damaged: it ends too early.");
    }
}

TEST(Serialization, OnlyByteArrayValuesGiveBytes)
{
    EXPECT_EQ(VariantToByteArray(CVariant(Bytes{1, 2, 3})), (Bytes{1, 2, 3}));
    // An empty array is still a value and differs from no result at all.
    EXPECT_EQ(VariantToByteArray(CVariant(Bytes{})), Bytes{});
    // Neither the text "123" nor the number 5 is converted; both give no result, like the empty
    // and the null value.
    for (const CVariant& other : {CVariant(), CVariant::MakeNull(), CVariant("123"), CVariant(std::int32_t{5})})
        EXPECT_FALSE(VariantToByteArray(other)) << other.Type();
}
