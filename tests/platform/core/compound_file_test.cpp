/*
 * Tests writing and reading a named stream inside a compound file, the sectored container format
 * of OLE. Agreement with other software is checked both ways: the Python module olefile opens what
 * WriteCompoundFile produced, and ReadCompoundStream reads an image assembled here byte by byte.
 * That image also serves for precise damage, since the offset of every field in it is known.
 * Damaged files must raise CArchiveException without printing anything, and a file that does not
 * exist raises CFileException.
 */
#include "platform/core/compound_file.h"

#include "platform/core/exceptions.h"
#include "tests/support/temp_home.h"

#include "tests/support/file_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes depend on the index alone, so a second call with the same size gives the expected
// value again. They wrap at 256: index 36 holds 255 and index 37 holds 6.
Bytes Pattern(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

// Runs the command through the shell and collects its standard output only. The exit status is
// dropped, so a failing command shows up as text that differs from what was expected.
std::string OutputOf(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    pclose(pipe);
    return output;
}

// Stores the value lowest byte first, as the format requires: 0x7FFFFFFF becomes FF FF FF 7F. An
// offset past the end throws from at().
void Put32(Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

void Put16(Bytes& bytes, std::size_t offset, std::uint16_t value)
{
    bytes.at(offset) = static_cast<std::uint8_t>(value);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

// A compound file as another writer lays it out: version 3, 512-byte sectors, one FAT sector (0), one
// directory sector (1), and the stream "Contents" of 4096 bytes in sectors 2 to 9, above the size that the
// mini stream would hold.
Bytes HandMadeCompoundFile(const Bytes& contents)
{
    constexpr std::uint32_t FREE = 0xFFFFFFFF, END = 0xFFFFFFFE, FAT = 0xFFFFFFFD, NONE = 0xFFFFFFFF;
    constexpr std::size_t SECTOR = 512;
    // The header fills the first 512 bytes, so sector n starts at (n + 1) * 512 and sectors 0 to 9
    // bring the total to eleven blocks. The zero fill also supplies the fields that are not set
    // below.
    Bytes file(SECTOR * 11, 0);
    const std::uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(signature), std::end(signature), file.begin());
    Put16(file, 24, 0x003E); // minor version
    Put16(file, 26, 3);      // major version
    Put16(file, 28, 0xFFFE); // byte order
    Put16(file, 30, 9);      // sector shift
    Put16(file, 32, 6);      // mini sector shift
    Put32(file, 44, 1);      // FAT sectors
    Put32(file, 48, 1);      // first directory sector
    Put32(file, 56, 4096);   // mini stream cutoff
    Put32(file, 60, END);    // no mini FAT
    Put32(file, 68, END);    // no DIFAT sectors
    Put32(file, 76, 0);      // the FAT is sector 0
    // The header has room for 109 FAT sector numbers, from offset 76 up to its end at 512; the
    // slots after the first must be marked unused, as zero would name sector 0.
    for (std::size_t i = 1; i < 109; ++i)
        Put32(file, 76 + 4 * i, FREE);

    const std::size_t fat = SECTOR;
    // One FAT sector holds 128 entries of four bytes, and the entry at position n tells which
    // sector follows sector n.
    for (std::size_t i = 0; i < 128; ++i)
        Put32(file, fat + 4 * i, FREE);
    // The FAT marks its own sector as such, and the directory in sector 1 is a chain of one.
    Put32(file, fat, FAT);
    Put32(file, fat + 4, END);
    // Links 2 to 3, 3 to 4 and so on up to 9, whose entry ends the chain: eight sectors of 512
    // bytes for the 4096 bytes of the stream.
    for (std::uint32_t sector = 2; sector < 9; ++sector)
        Put32(file, fat + 4 * sector, sector + 1);
    Put32(file, fat + 4 * 9, END);

    const auto entry = [&](std::size_t index, std::string_view name, std::uint8_t type, std::uint32_t child,
                           std::uint32_t start, std::uint32_t size) {
        // Directory entries take 128 bytes each, so four fill sector 1, which starts at 1024;
        // entry 1 is at 1152.
        const std::size_t at = 2 * SECTOR + 128 * index;
        // Names are UTF-16. Writing every second byte is enough for ASCII, as the high bytes are
        // already zero.
        for (std::size_t i = 0; i < name.size(); ++i)
            file[at + 2 * i] = static_cast<std::uint8_t>(name[i]);
        // The length is in bytes and includes the terminator: "Contents" gives 2 * (8 + 1) = 18,
        // while an unused entry has 0.
        Put16(file, at + 64, name.empty() ? 0 : static_cast<std::uint16_t>(2 * (name.size() + 1)));
        file[at + 66] = type;
        file[at + 67] = 1; // black
        Put32(file, at + 68, NONE);
        Put32(file, at + 72, NONE);
        Put32(file, at + 76, child);
        Put32(file, at + 116, start);
        Put32(file, at + 120, size);
    };
    // The root's child field leads to entry 1, where the stream is found. Its own start and size
    // say that there is no mini stream.
    entry(0, "Root Entry", 5, 1, END, 0);
    entry(1, "Contents", 2, NONE, 2, static_cast<std::uint32_t>(contents.size()));
    entry(2, "", 0, NONE, 0, 0);
    entry(3, "", 0, NONE, 0, 0);
    // Sector 2 begins at 3 * 512. The contents must be exactly 4096 bytes, because the chain and
    // the size of the image are fixed for that.
    std::copy(contents.begin(), contents.end(), file.begin() + 3 * SECTOR);
    return file;
}

} // namespace

TEST(CompoundFile, WritesAFileThatOtherReadersOpen)
{
    CTempHome home;
    const std::string path = home / "Staff.qnf";
    const Bytes contents = {'Q', 'u', 'o', 'r', 'i', 'n', 0x00, 0xFF, 0x01};
    WriteCompoundFile(path, CONTENTS_STREAM, contents);

    // The script is put in double quotes for the shell, so it uses single quotes only. The
    // hexadecimal output makes the zero and 0xFF bytes comparable as text.
    const std::string script = "import olefile, sys; f = olefile.OleFileIO(sys.argv[1]); print(f.listdir()); "
                               "print(f.openstream('Contents').read().hex())";
    EXPECT_EQ(OutputOf("/usr/bin/python3 -c \"" + script + "\" '" + path + "'"),
              "[['Contents']]\n51756f72696e00ff01\n");
}

TEST(CompoundFile, ReadsBackStreamsOfEverySize)
{
    CTempHome home;
    const std::string path = home / "Staff.qnf";
    // Below 4096 bytes a stream lives in the mini stream, from there on in sectors of its own.
    for (const std::size_t size : {0u, 1u, 64u, 4095u, 4096u, 100000u}) {
        // The same path is used for each size, so a shorter or longer stream also replaces the
        // previous file.
        WriteCompoundFile(path, CONTENTS_STREAM, Pattern(size));
        EXPECT_EQ(ReadCompoundStream(path, CONTENTS_STREAM), Pattern(size)) << size;
    }
}

TEST(CompoundFile, ReadsAFileOfAnotherWriter)
{
    CTempHome home;
    const std::string path = home / "Staff.qnf";
    PutFile(path, HandMadeCompoundFile(Pattern(4096)));
    EXPECT_EQ(ReadCompoundStream(path, CONTENTS_STREAM), Pattern(4096));
}

TEST(CompoundFile, RefusesDamagedAndForeignFilesQuietly)
{
    CTempHome home;
    const std::string good = home / "good.qnf";
    WriteCompoundFile(good, CONTENTS_STREAM, Pattern(10000));
    const Bytes image = FileBytes(good);
    const Bytes handMade = HandMadeCompoundFile(Pattern(4096));

    Bytes badSignature = image;
    badSignature[3] ^= 0xFF;
    Bytes hugeStream = handMade;
    // Directory sector at 1024, entry 1 at 128, size field at 120: the stream now claims
    // 0x7FFFFFFF bytes in a file of 5632.
    Put32(hugeStream, 2 * 512 + 128 + 120, 0x7FFFFFFF);
    Bytes fatLoop = handMade;
    // Sector 5 now leads back to 3, so the chain runs 2, 3, 4, 5, 3 without ever reaching its end.
    Put32(fatLoop, 512 + 4 * 5, 3);
    Bytes directoryCycle = handMade;
    // The root's child becomes entry 0, the root itself, so a search that followed it blindly
    // would not finish.
    Put32(directoryCycle, 2 * 512 + 76, 0);

    const struct
    {
        const char* why;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o', '\r', '\n'}},
        {"header only", Bytes(image.begin(), image.begin() + 512)},
        {"cut in half", Bytes(image.begin(), image.begin() + static_cast<long>(image.size() / 2))},
        {"last sector missing", Bytes(handMade.begin(), handMade.end() - 512)},
        {"bad signature", badSignature},
        {"stream larger than the file", hugeStream},
        {"sector chain loops", fatLoop},
        {"directory points at the root", directoryCycle},
    };
    const std::string path = home / "bad.qnf";
    // Standard error is captured over all the damaged files, so that a reader that complains there
    // fails at the final check.
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        PutFile(path, c.bytes);
        try {
            ReadCompoundStream(path, CONTENTS_STREAM);
            ADD_FAILURE() << c.why << ": no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::GENERIC) << c.why;
            EXPECT_EQ(e.m_fileName, path) << c.why;
        }
    }
    // Every truncation and every damaged byte of the header and directory either reads or is refused.
    for (std::size_t length = 0; length < image.size(); length += 97) {
        // Lengths stop short of the full image, so something is missing each time and an exception
        // is required, not merely permitted.
        PutFile(path, Bytes(image.begin(), image.begin() + static_cast<long>(length)));
        EXPECT_THROW(ReadCompoundStream(path, CONTENTS_STREAM), CArchiveException) << length;
    }
    for (std::size_t offset = 0; offset < handMade.size(); offset += 3) {
        // These are sectors 2 to 9, the stream's own data. The format has no checksum, so a
        // changed byte there would simply be read back.
        if (offset >= 3 * 512 && offset < 11 * 512)
            continue;
        Bytes damaged = handMade;
        damaged[offset] ^= 0x5A;
        PutFile(path, damaged);
        // Some damaged bytes do not matter to a reader, so success is accepted as well; any other
        // exception would escape and fail the test.
        try {
            ReadCompoundStream(path, CONTENTS_STREAM);
        } catch (const CArchiveException&) {
        }
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(CompoundFile, NamesAMissingStreamOrFile)
{
    CTempHome home;
    const std::string path = home / "Staff.qnf";
    // The file itself is valid here and only the stream name differs, which counts as an archive
    // error, whereas the absent file below is a file error.
    WriteCompoundFile(path, "Other", Pattern(10));
    EXPECT_THROW(ReadCompoundStream(path, CONTENTS_STREAM), CArchiveException);
    try {
        ReadCompoundStream(home / "none.qnf", CONTENTS_STREAM);
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::FILE_NOT_FOUND);
    }
}
