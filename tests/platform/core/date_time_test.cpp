/*
 * Pins down a date type that counts days, with the time as a fraction, from 30 December 1899. The
 * tests cover conversion from parts, formatting in English and in the user's locale, arithmetic in
 * seconds and a clock that can be replaced.
 */
#include "platform/core/date_time.h"

#include "tests/support/temp_home.h"
#include "tests/support/user_locale.h"

#include <gtest/gtest.h>

#include <string>

TEST(DateTime, CountsDaysFromTheEpoch)
{
    EXPECT_EQ(CDateTime::FromParts(1899, 12, 30).GetDays(), 0.0);
    EXPECT_EQ(CDateTime::FromParts(1900, 1, 1).GetDays(), 2.0);
    EXPECT_DOUBLE_EQ(CDateTime::FromParts(2026, 12, 29, 18, 0, 0).GetDays(), 46385.75);
    // Before the epoch the fraction still counts forward from midnight: day -1 at 06:00 is written
    // -1.25, not the -0.75 that plain addition would give.
    EXPECT_DOUBLE_EQ(CDateTime::FromParts(1899, 12, 29, 6, 0, 0).GetDays(), -1.25);
    EXPECT_FALSE(CDateTime::FromParts(2026, 2, 29).IsValid());
}

TEST(DateTime, FormatsInEnglishWhateverTheLocale)
{
    const CDateTime date = CDateTime::FromParts(2024, 2, 29, 13, 5, 9);
    EXPECT_EQ(date.Format("%m/%d/%Y %H:%M:%S"), "02/29/2024 13:05:09");
    EXPECT_EQ(date.Format("%m/%d/%y %I:%M %p"), "02/29/24 01:05 PM");
    EXPECT_EQ(date.Format("%A %B %j %%"), "Thursday February 060 %");
    EXPECT_EQ(CDateTime::Invalid().Format("%Y"), "");
}

TEST(DateTime, FormatsForTheUserAsTheEnvironmentsLocaleHasIt)
{
    CTempHome home;
    const std::string locales = home / "locales";
    for (const char* locale : {"de_DE", "en_US"})
        BuildLocale(locales, locale);
    const CEnvironmentVariable path("LOCPATH", locales);
    const CDateTime time = CDateTime::FromParts(2026, 3, 4, 15, 16, 17);
    // A locale that can't be found, here xx_XX, falls back to the same form as C.
    const struct
    {
        const char* locale;
        const char* text;
    } cases[] = {
        {"C", "03/04/26 15:16:17"},
        {"de_DE.UTF-8", "04.03.2026 15:16:17"},
        {"en_US.UTF-8", "03/04/2026 03:16:17 PM"},
        {"xx_XX.UTF-8", "03/04/26 15:16:17"},
    };
    for (const auto& c : cases) {
        const CEnvironmentVariable locale("LC_ALL", c.locale);
        EXPECT_EQ(time.FormatForUser(), c.text) << c.locale;
    }
    EXPECT_EQ(CDateTime::Invalid().FormatForUser(), "");
}

TEST(DateTime, AddsSecondsAcrossDaysAndTheEpoch)
{
    const CDateTime start = CDateTime::FromParts(2026, 12, 31, 23, 59, 30);
    EXPECT_EQ(start.AddSeconds(45).Format("%Y-%m-%d %H:%M:%S"), "2027-01-01 00:00:15");
    EXPECT_EQ(start.AddSeconds(-86400).Format("%Y-%m-%d %H:%M:%S"), "2026-12-30 23:59:30");
    // Eighteen hours back from day 0 is -0.75 days on a straight line but -1.25 in this count, so
    // seconds can't simply be added to the number.
    EXPECT_EQ(CDateTime().AddSeconds(-18 * 3600).Format("%Y-%m-%d %H:%M"), "1899-12-29 06:00");
    EXPECT_EQ(start.AddSeconds(45).SecondsSince(start), 45.0);
}

TEST(DateTime, NowFollowsTheReplaceableClock)
{
    const CDateTime fixed = CDateTime::FromParts(2030, 1, 2, 3, 4, 5);
    SetClockSource([&] { return fixed; });
    EXPECT_EQ(CDateTime::Now(), fixed);
    // The source refers to a local variable, so it has to be taken out before the test returns.
    SetClockSource({});
    EXPECT_GT(CDateTime::Now().GetDays(), 46000.0);
}
