/*
 * Checks the splitting of paths, the reading, writing and removing of whole files, and the making
 * of temporary names. Files are put in a temporary home, and the collected boxes show which
 * failures the user hears about.
 */
#include "foundation/file_utils.h"

#include "tests/support/notifications.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(FileUtils, SplitsPaths)
{
    // A last part without a dot gives an empty name. StripExtension cuts at the last dot even if
    // it belongs to a folder, so "/home/ann/My.Forms/Staff" becomes "/home/ann/My"; with no dot at
    // all the result is empty.
    const struct
    {
        const char* path;
        const char* folder;
        const char* name;
        const char* stem;
    } cases[] = {
        {"/home/ann/Staff.qnf", "/home/ann/", "Staff.qnf", "/home/ann/Staff"},
        {"/home/ann/My.Forms/Staff", "/home/ann/My.Forms/", "", "/home/ann/My"},
        {"Staff.qnf", "", "Staff.qnf", "Staff"},
        {"/Staff", "", "", ""},
        {".profile", "", ".profile", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFolderPart(c.path), c.folder) << c.path;
        EXPECT_EQ(GetFileNamePart(c.path), c.name) << c.path;
        EXPECT_EQ(StripExtension(c.path), c.stem) << c.path;
    }
}

TEST(FileUtils, WritesReadsAndRemoves)
{
    const CTempHome home;
    CNotifications boxes;
    const std::string path = home / "a.txt";
    // The length is given because a plain literal would end at the zero byte.
    ASSERT_TRUE(WriteTextFile(path, std::string("x\0y", 3), true));
    std::string text;
    EXPECT_TRUE(ReadTextFile(path, text));
    EXPECT_EQ(text, std::string("x\0y", 3));
    std::vector<std::uint8_t> bytes;
    // With true, one byte more than the three in the file comes back.
    EXPECT_TRUE(ReadFileBytes(path, true, bytes));
    EXPECT_EQ(bytes.size(), 4u);

    EXPECT_TRUE(RemoveFile(path, true));
    EXPECT_TRUE(RemoveFile(path, true)) << "a missing file counts as removed";
    EXPECT_FALSE(ReadTextFile(path, text));
    // A failed read empties the text, which still held the earlier content.
    EXPECT_EQ(text, "");
    EXPECT_TRUE(boxes.m_boxes.empty());

    EXPECT_FALSE(WriteTextFile(home / "no/such/folder/a.txt", "x", true));
    ASSERT_EQ(boxes.m_boxes.size(), 1u);
    EXPECT_EQ(boxes.m_boxes[0].text,
              "Unable to open file '" + (home / "no/such/folder/a.txt") + "' while saving pointer.");
}

TEST(FileUtils, TemporaryNamesArePrivateAndFresh)
{
    const CTempHome home;
    const std::string first = MakeTempFileName();
    const std::string second = MakeTempFileName();
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.ends_with(".tmp"));
    // The first dot is the one of ".tmp", so the name has no other.
    EXPECT_EQ(GetFileNamePart(first).find('.'), GetFileNamePart(first).size() - 4);
    struct stat info
    {
    };
    ASSERT_EQ(stat(GetFolderPart(first).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(MakeTempFileName(home / "", "mdb").rfind(home / "", 0), 0u);
}
