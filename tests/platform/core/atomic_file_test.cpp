/*
 * Exercises replacing a file as a whole: after a save the path holds the new bytes, and after a
 * failed, abandoned or killed one it still holds the old. Besides the content, the tests list the
 * folder, because a replacement in progress is a hidden file beside its target.
 * WriteFileAtomically does the work in one call, while CAtomicFile splits it into construction,
 * Write and Commit so that a test can stop in between. Cases that need resource limits, lost
 * privileges or a sudden death run in a forked child, and the parent inspects what is left on
 * disk.
 */
#include "platform/core/atomic_file.h"

#include "platform/core/exceptions.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The span borrows the text, so the text must outlive its use. A temporary string passed within
// the same call expression lives just long enough.
std::span<const std::uint8_t> AsBytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The order of a directory listing is unspecified, so a caller that compares more than one name
// has to sort first.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Root may write anywhere; a test of refused access drops that power in its own process.
void DropPrivileges()
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the capability interface describes 64 capabilities in two 32-bit halves, hence
    // two elements. Left at zero, they clear the effective, permitted and inheritable sets.
    __user_cap_data_struct data[2] = {};
    syscall(SYS_capset, &header, data);
}

// Runs the replacement in a child process, so that limits and lost privileges stay there; the cause of its
// CFileException, or -1 when it succeeded.
int CauseInChild(const std::function<void()>& prepare, const std::string& path, std::string_view bytes)
{
    // The child leaves through _exit on the paths below, so it neither returns into the test
    // runner nor flushes output buffers copied from the parent.
    const pid_t child = fork();
    if (child == 0) {
        prepare();
        try {
            WriteFileAtomically(path, AsBytes(bytes));
            _exit(0);
        } catch (const CFileException& e) {
            // The offset of 100 keeps a cause of value 0 apart from the exit status 0 of a
            // success; a cause of 3 travels as 103 and is turned back into 3 by the parent.
            _exit(100 + static_cast<int>(e.m_cause));
        } catch (...) {
            _exit(99);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child that a signal ended has no exit status to decode, so it gets a value of its own.
    if (!WIFEXITED(status))
        return -2;
    return WEXITSTATUS(status) == 0 ? -1 : WEXITSTATUS(status) - 100;
}

} // namespace

TEST(AtomicFile, ReplacesTheFileAndKeepsItsMode)
{
    CTempHome home;
    const fs::path folder = home.Path() / "forms";
    fs::create_directory(folder);
    const std::string path = (folder / "Staff.qnf").string();

    WriteFileAtomically(path, AsBytes("first"));
    EXPECT_EQ(FileText(path), "first");
    // Mode 0640 is set by hand so that the next save has a particular mode to carry over to the
    // file that takes this one's place.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    WriteFileAtomically(path, AsBytes("second, longer"));
    EXPECT_EQ(FileText(path), "second, longer");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Names(folder), std::vector<std::string>{"Staff.qnf"});
}

TEST(AtomicFile, FailureLeavesTheOldFileWholeAndNothingBeside)
{
    CTempHome home;
    const fs::path folder = home.Path() / "forms";
    const std::string path = (folder / "Staff.qnf").string();
    const std::string big(64 * 1024, 'x');

    const struct
    {
        const char* why;
        std::function<void()> prepare;
        CFileException::Cause cause;
    } cases[] = {
        {"disk full",
         [] {
             // By default, exceeding the file size limit kills the process with SIGXFSZ. With the
             // signal ignored, the write fails with an error instead, which the code under test
             // can report.
             std::signal(SIGXFSZ, SIG_IGN);
             // The limit of 4096 bytes lies well below the 64 KiB being written, so the failure
             // comes after part of the data could be stored.
             const rlimit limit = {4096, 4096};
             setrlimit(RLIMIT_FSIZE, &limit);
         },
         CFileException::DISK_FULL},
        {"read-only folder",
         [&] {
             // Without write permission on the folder no file can be created in it, though the old
             // one can still be read and listed.
             fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
             DropPrivileges();
         },
         CFileException::ACCESS_DENIED},
        {"read-only file",
         [&] {
             // Renaming over a file needs write access to the folder, not to the file, so a
             // refusal here does not follow from the rename itself.
             fs::permissions(path, fs::perms::owner_read);
             DropPrivileges();
         },
         CFileException::ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh folder, because the modes that a child changes are on disk
        // and outlast it, unlike its limits and privileges.
        fs::remove_all(folder);
        fs::create_directory(folder);
        WriteFileAtomically(path, AsBytes("the old form"));

        EXPECT_EQ(CauseInChild(c.prepare, path, big), c.cause) << c.why;

        // Write permission has to come back before the next round, or remove_all could not empty
        // the folder.
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_EQ(FileText(path), "the old form") << c.why;
        EXPECT_EQ(Names(folder), std::vector<std::string>{"Staff.qnf"}) << c.why;
    }
}

TEST(AtomicFile, MissingFolderIsReported)
{
    CTempHome home;
    const std::string path = home / "no such folder/Staff.qnf";
    try {
        WriteFileAtomically(path, AsBytes("x"));
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::FILE_NOT_FOUND);
        // The exception must name the path the caller asked for, not that of a temporary file.
        EXPECT_EQ(e.m_fileName, path);
    }
}

TEST(AtomicFile, UncommittedFileLeavesNothingBehind)
{
    CTempHome home;
    const fs::path folder = home.Path() / "forms";
    fs::create_directory(folder);
    const std::string path = (folder / "Staff.qnf").string();
    WriteFileAtomically(path, AsBytes("kept"));
    {
        // The inner scope ends without Commit, so the destructor is what has to discard the
        // unfinished file.
        CAtomicFile file(path);
        file.Write(AsBytes("abandoned halfway"));
    }
    EXPECT_EQ(FileText(path), "kept");
    EXPECT_EQ(Names(folder), std::vector<std::string>{"Staff.qnf"});
}

TEST(AtomicFile, TheNextSaveRemovesWhatKilledSavesLeftAndNothingElse)
{
    CTempHome home;
    const fs::path folder = home.Path() / "forms";
    fs::create_directory(folder);
    const std::string path = (folder / "Staff.qnf").string();
    const std::string other = (folder / "Other.qnf").string();
    WriteFileAtomically(path, AsBytes("first"));
    WriteFileAtomically(other, AsBytes("other"));
    // SIGKILL cannot be caught, so no destructor runs in the child and its unfinished file stays
    // in the folder, as after a crash.
    const auto killedWhileWriting = [](const std::string& target) {
        const pid_t child = fork();
        if (child == 0) {
            CAtomicFile file(target);
            file.Write(AsBytes(std::string(256 * 1024, 'h')));
            raise(SIGKILL);
        }
        int status = 0;
        waitpid(child, &status, 0);
    };
    killedWhileWriting(path);
    killedWhileWriting(other);
    // Two saved files and one leftover for each of them.
    ASSERT_EQ(Names(folder).size(), 4u);
    for (const std::string& name : Names(folder))
        EXPECT_EQ(IsUnfinishedReplacementName(name), name != "Staff.qnf" && name != "Other.qnf") << name;
    // Both names resemble that of the target but do not end in the generated suffix, so the
    // clean-up must leave them alone.
    std::ofstream(folder / ".Staff.qnf.notes") << "the operator's";
    std::ofstream(folder / "Staff.qnf.bak") << "the operator's";

    // A save that is still writing keeps its file.
    CAtomicFile pending(path);
    pending.Write(AsBytes("pending"));
    // This save runs while pending is still open on the same target. It has to remove the killed
    // leftover without touching the pending file, or the Commit below would have nothing to put in
    // place.
    WriteFileAtomically(path, AsBytes("second"));
    EXPECT_EQ(FileText(path), "second");
    pending.Commit();
    EXPECT_EQ(FileText(path), "pending");

    std::vector<std::string> names = Names(folder);
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 5u) << ::testing::PrintToString(names);
    // Only Staff.qnf was saved again, so the leftover of Other.qnf must still be there. It sorts
    // first because a dot comes before the letters.
    EXPECT_TRUE(IsUnfinishedReplacementName(names[0]) && names[0].rfind(".Other.qnf.", 0) == 0) << names[0];
    EXPECT_EQ(std::vector<std::string>(names.begin() + 1, names.end()),
              (std::vector<std::string>{".Staff.qnf.notes", "Other.qnf", "Staff.qnf", "Staff.qnf.bak"}));
}

TEST(AtomicFile, KnowsTheNamesOfUnfinishedReplacements)
{
    // An unfinished name has a leading dot, the target's name, another dot and 24 lowercase
    // hexadecimal digits. The false cases break this one way at a time: capital digits, 23 digits,
    // no leading dot, no suffix.
    const struct
    {
        const char* name;
        bool unfinished;
    } cases[] = {
        {".Staff.qnf.0123456789abcdef01234567", true},
        {".report.htm.ffffffffffffffffffffffff", true},
        {".Staff.qnf.0123456789ABCDEF01234567", false},
        {".Staff.qnf.0123456789abcdef0123456", false},
        {"Staff.qnf.0123456789abcdef01234567", false},
        {".htaccess", false},
        {"index.htm", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUnfinishedReplacementName(c.name), c.unfinished) << c.name;
}
