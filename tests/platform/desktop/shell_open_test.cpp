/*
 * Opens files and web addresses through a substitute desktop opener that records what it was
 * given. A true result only means that the opening was started; a failure that shows later comes
 * through the callback, so the tests run the event loop until the expected outcome arrives.
 */
#include "platform/desktop/shell_open.h"

#include "tests/support/desktop_opener.h"
#include "tests/support/temp_home.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

namespace {

// An upper bound only: qWaitFor returns as soon as its condition holds.
constexpr int WAIT_MS = 10000;

TEST(ShellOpen, PathsOpenAsFilesAndAddressesAsThemselves)
{
    CTempHome home;
    CDesktopOpener opener(home / "bin");
    const std::string path = home / "web form.htm";
    const QString oldCurrent = QDir::currentPath();
    // Gives relative.htm a known folder to be resolved against. The current directory belongs to
    // the whole process, so it is put back below.
    QDir::setCurrent(QString::fromStdString(home.Path().string()));

    int notOpened = 0;
    EXPECT_TRUE(OpenInShell(path, [&] { ++notOpened; }));
    EXPECT_TRUE(OpenInShell("relative.htm", [&] { ++notOpened; }));
    EXPECT_TRUE(OpenInShell("https://example.org/forms?id=3&a=%20", [&] { ++notOpened; }));
    EXPECT_FALSE(OpenInShell("", [&] { ++notOpened; }));
    QDir::setCurrent(oldCurrent);

    EXPECT_TRUE(QTest::qWaitFor([&] { return opener.Opened().size() == 3; }, WAIT_MS));
    // Each opener runs by itself, so they may finish in any order.
    std::vector<std::string> opened = opener.Opened();
    std::vector<std::string> expected = {path, home / "relative.htm", "https://example.org/forms?id=3&a=%20"};
    std::sort(opened.begin(), opened.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(notOpened, 0);
}

TEST(ShellOpen, SaysSoWhenNoProgramTookTheFile)
{
    CTempHome home;
    CDesktopOpener opener(home / "bin", 3);
    int notOpened = 0;
    // Still true although the opening fails; the callback reports that afterwards, once.
    EXPECT_TRUE(OpenInShell(home / "report.htm", [&] { ++notOpened; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return notOpened == 1; }, WAIT_MS));
    EXPECT_EQ(opener.Opened(), std::vector<std::string>{home / "report.htm"});
}

} // namespace
