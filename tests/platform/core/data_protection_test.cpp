/*
 * Checks that a protected secret reads back unchanged under the same home folder, with its text
 * hidden and its key file open to the owner alone, and that text from another home yields nothing.
 */
#include "platform/core/data_protection.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(DataProtection, ProtectsUnderAPrivateKey)
{
    const CTempHome home;
    const std::string stored = ProtectSecret("s3cret");
    EXPECT_TRUE(IsProtectedSecret(stored));
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    EXPECT_EQ(UnprotectSecret(stored), "s3cret");
    EXPECT_NE(ProtectSecret("s3cret"), stored) << "each protection draws a fresh nonce";

    const auto key = home.Path() / "config/quorin/secret.key";
    EXPECT_EQ(std::filesystem::status(key).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(DataProtection, ReadsPlainTextsAndForgetsForeignOnes)
{
    std::string foreign;
    {
        // This home ends with the inner scope, so the text it protected meets a second home that
        // has a key of its own.
        const CTempHome other;
        foreign = ProtectSecret("theirs");
    }
    const CTempHome home;
    EXPECT_EQ(UnprotectSecret("plain old"), "plain old");
    EXPECT_EQ(UnprotectSecret(foreign), "");
    EXPECT_EQ(UnprotectSecret("QNP1:%%%"), "");
    EXPECT_EQ(ProtectSecret(""), "");
}
