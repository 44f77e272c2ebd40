/*
 * Converts between stored day counts, calendar parts and text, and does arithmetic in seconds.
 * Split is the hub: formatting, adding and subtracting all start from its parts, and a date that
 * it cannot split yields an empty text, zero or the unchanged date. Calendar work runs on whole
 * days counted from 1 March of year 0, shifted by EPOCH_CIVIL to the stored epoch. Stored counts
 * before the epoch are not linear, as their fraction still means time elapsed since midnight, so
 * sums go through LinearSeconds and are folded back afterwards.
 */
#include "platform/core/date_time.h"

#include "platform/core/codepage.h"

#include <array>
#include <clocale>
#include <cmath>
#include <langinfo.h>
#include <locale.h>
#include <string_view>
#include <utility>

namespace {

constexpr long SECONDS_PER_MINUTE = 60;
constexpr long SECONDS_PER_HOUR = 3600;
constexpr long SECONDS_PER_DAY = 86400;
constexpr long MIN_DAYS = -657434; // 1 January 100
constexpr long MAX_DAYS = 2958465; // 31 December 9999

constexpr std::array<const char*, 7> DAY_NAMES = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> MONTH_NAMES = {"January",   "February", "March",    "April",
                                                     "May",       "June",     "July",     "August",
                                                     "September", "October",  "November", "December"};

// A local static is built on first use, so the clock can be asked or replaced even while other
// files' globals are being initialised.
ClockSource& Clock()
{
    static ClockSource source;
    return source;
}

bool IsLeap(int year)
{
    // Centuries are leap years only when divisible by 400: 2000 is one, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, since it indexes the table; FromParts tests it before calling.
int DaysInMonth(int year, int month)
{
    static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Days since 1 March of year 0, the civil-from-days algorithm of the proleptic Gregorian calendar.
constexpr long DaysFromCivil(long y, int m, int d)
{
    // January and February count as the end of the year before, which puts the leap day last and
    // keeps the month formula free of it.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. The adjustment makes the division round down for
    // negative years.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // Months count from March as 0, so 1 March gives 0 and 1 January gives (153 * 10 + 2) / 5 =
    // 306.
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 30 December 1899 the era is 4, yoe 299, doy 304 and doe 109511, so the result is 4 *
    // 146097 + 109511 = 693899.
    return era * 146097 + doe;
}

// The inverse of DaysFromCivil, undoing its steps from era to year, day of year and month.
void CivilFromDays(long z, int& year, int& month, int& day)
{
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // The corrections take out the leap days, so that the division by 365 does not reach the next
    // year too early.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Months 1 and 2 were counted with the year before, so the year is raised for them.
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// 30 December 1899 in days since 1 March of year 0; a constant, so that dates made while other files are
// initialised are right too.
constexpr long EPOCH_CIVIL = DaysFromCivil(1899, 12, 30);

std::string TwoDigits(int value)
{
    std::string text(2, '0');
    text[0] = static_cast<char>('0' + (value / 10) % 10);
    text[1] = static_cast<char>('0' + value % 10);
    return text;
}

} // namespace

CDateTime CDateTime::FromDays(double days, Status status)
{
    CDateTime result;
    result.m_days = days;
    result.m_status = status;
    return result;
}

// The range tests run from left to right, so DaysInMonth sees a month already known to be valid.
// 29 December 1899 at 06:00 has the day count -1 and the fraction 0.25, and is stored as -1.25.
CDateTime CDateTime::FromParts(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return Invalid();
    const long days = DaysFromCivil(year, month, day) - EPOCH_CIVIL;
    const double fraction =
        static_cast<double>(hour * SECONDS_PER_HOUR + minute * SECONDS_PER_MINUTE + second) / SECONDS_PER_DAY;
    // Before the epoch the fraction counts away from zero, as the stored day counts do.
    return FromDays(days >= 0 ? days + fraction : days - fraction);
}

CDateTime CDateTime::FromTimeT(std::time_t time)
{
    std::tm local{};
    if (!localtime_r(&time, &local))
        return Invalid();
    // The C structure counts years from 1900 and months from 0. A leap second given as 60 fails
    // the range test and makes the date invalid.
    return FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

CDateTime CDateTime::Now()
{
    // A replacement clock's date is returned as it comes, whatever its status.
    if (Clock())
        return Clock()();
    return FromTimeT(std::time(nullptr));
}

std::optional<CDateTime::Parts> CDateTime::Split() const
{
    // The margin of a day is needed because noon on 1 January 100 is stored as -657434.5, below
    // MIN_DAYS. The year test further down sets the exact limits. Testing the range first also
    // keeps the conversion to long defined.
    if (m_status != VALID || !std::isfinite(m_days) || m_days < MIN_DAYS - 1 || m_days > MAX_DAYS + 1)
        return std::nullopt;
    // Truncation towards zero gives the day on both sides of the epoch, and the absolute value
    // gives the time: -1.25 is day -1 at 06:00. Both 0.25 and -0.25 mean 06:00 on 30 December
    // 1899.
    long days = static_cast<long>(m_days);
    const double absolute = std::fabs(m_days);
    // Rounding to whole seconds absorbs the error of binary fractions, which truncation could turn
    // into a second too few.
    long seconds = std::lround((absolute - std::floor(absolute)) * SECONDS_PER_DAY);
    if (seconds >= SECONDS_PER_DAY) {
        seconds -= SECONDS_PER_DAY;
        days += m_days >= 0 ? 1 : -1;
    }
    Parts parts;
    CivilFromDays(days + EPOCH_CIVIL, parts.year, parts.month, parts.day);
    if (parts.year < 100 || parts.year > 9999)
        return std::nullopt;
    parts.hour = static_cast<int>(seconds / SECONDS_PER_HOUR);
    parts.minute = static_cast<int>(seconds / SECONDS_PER_MINUTE % 60);
    parts.second = static_cast<int>(seconds % SECONDS_PER_MINUTE);
    // 30 December 1899 was a Saturday.
    parts.dayOfWeek = static_cast<int>(((days % 7) + 7 + 6) % 7);
    parts.dayOfYear =
        static_cast<int>(DaysFromCivil(parts.year, parts.month, parts.day) - DaysFromCivil(parts.year, 1, 1) + 1);
    return parts;
}

std::string CDateTime::Format(const char* format) const
{
    const auto parts = Split();
    if (!parts || !format)
        return {};
    std::string out;
    for (const char* p = format; *p; ++p) {
        // A percent sign that ends the format is copied as it is, since stepping past it would run
        // beyond the terminator.
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        switch (*++p) {
        case 'a':
            out += std::string(DAY_NAMES[parts->dayOfWeek]).substr(0, 3);
            break;
        case 'A':
            out += DAY_NAMES[parts->dayOfWeek];
            break;
        case 'b':
            out += std::string(MONTH_NAMES[parts->month - 1]).substr(0, 3);
            break;
        case 'B':
            out += MONTH_NAMES[parts->month - 1];
            break;
        case 'd':
            out += TwoDigits(parts->day);
            break;
        case 'H':
            out += TwoDigits(parts->hour);
            break;
        case 'I':
            // Hours 0 and 12 both show as 12, and 13 shows as 01.
            out += TwoDigits(parts->hour % 12 == 0 ? 12 : parts->hour % 12);
            break;
        case 'j': {
            // Padded to three digits, so 5 January gives 005.
            const std::string day = std::to_string(parts->dayOfYear);
            out += std::string(3 - day.size(), '0') + day;
            break;
        }
        case 'm':
            out += TwoDigits(parts->month);
            break;
        case 'M':
            out += TwoDigits(parts->minute);
            break;
        case 'p':
            out += parts->hour < 12 ? "AM" : "PM";
            break;
        case 'S':
            out += TwoDigits(parts->second);
            break;
        case 'y':
            out += TwoDigits(parts->year % 100);
            break;
        case 'Y':
            // Years are not padded, so the year 100 to 999 gives three digits.
            out += std::to_string(parts->year);
            break;
        case '%':
            out += '%';
            break;
        // An unknown conversion stays in the text, percent sign included.
        default:
            out += '%';
            out += *p;
            break;
        }
    }
    return out;
}

namespace {

// Seconds since the epoch, counting straight through it.
double LinearSeconds(const CDateTime::Parts& parts)
{
    // The time of day is added forwards even before the epoch: a stored -1.25 gives -86400 + 21600
    // = -64800.
    const long days = DaysFromCivil(parts.year, parts.month, parts.day) - EPOCH_CIVIL;
    return static_cast<double>(days * SECONDS_PER_DAY + parts.hour * SECONDS_PER_HOUR +
                               parts.minute * SECONDS_PER_MINUTE + parts.second);
}

} // namespace

std::string CDateTime::FormatForUser() const
{
    const auto parts = Split();
    if (!parts)
        return {};
    std::tm time{};
    // The C structure counts years from 1900, and months and days of the year from 0, unlike
    // Parts.
    time.tm_year = parts->year - 1900;
    time.tm_mon = parts->month - 1;
    time.tm_mday = parts->day;
    time.tm_hour = parts->hour;
    time.tm_min = parts->minute;
    time.tm_sec = parts->second;
    time.tm_wday = parts->dayOfWeek;
    time.tm_yday = parts->dayOfYear - 1;
    // A negative value says that it is not known whether summer time applies.
    time.tm_isdst = -1;
    // The user's locale is read from the environment here, whatever the process locale is set to; a locale that
    // is not installed leaves the neutral one.
    constexpr int CATEGORIES = LC_TIME_MASK | LC_CTYPE_MASK;
    // A locale object of its own leaves the process locale untouched, so other code and threads
    // see no change. It must be freed on the way out.
    locale_t locale = newlocale(CATEGORIES, "", nullptr);
    if (!locale)
        locale = newlocale(CATEGORIES, "C", nullptr);
    if (!locale)
        return Format("%m/%d/%y %H:%M:%S");
    char buffer[256];
    // The result is 0 when the text does not fit, which then gives an empty text.
    const std::size_t length = strftime_l(buffer, sizeof buffer, "%x %X", &time, locale);
    // The name of the character set belongs to the locale, so it is compared before the locale is
    // freed.
    const bool utf8 = std::string_view(nl_langinfo_l(CODESET, locale)) == "UTF-8";
    freelocale(locale);
    const std::string_view text(buffer, length);
    return utf8 ? Utf8ToCp1252(text) : std::string(text);
}

CDateTime CDateTime::AddSeconds(double seconds) const
{
    const auto parts = Split();
    if (!parts)
        return *this;
    // Adding 43200 seconds to a stored -1.25 gives -64800 + 43200 = -21600. The floor is day -1
    // and the fraction 0.75, so the result is stored as -1.75, 18:00 on the same day.
    const double linear = LinearSeconds(*parts) + seconds;
    // Rounding down rather than towards zero keeps the fraction from 0 up to 1 before the epoch
    // too.
    const double dayCount = std::floor(linear / SECONDS_PER_DAY);
    const double fraction = (linear - dayCount * SECONDS_PER_DAY) / SECONDS_PER_DAY;
    // Before the epoch the fraction counts away from zero, as the stored day counts do.
    return FromDays(dayCount >= 0 ? dayCount + fraction : dayCount - fraction, m_status);
}

// Works on whole seconds, as Split rounds both dates. Zero also comes back when either date cannot
// be split, so callers that must tell this from equal times have to check first.
double CDateTime::SecondsSince(const CDateTime& other) const
{
    const auto mine = Split();
    const auto theirs = other.Split();
    if (!mine || !theirs)
        return 0;
    return LinearSeconds(*mine) - LinearSeconds(*theirs);
}

void SetClockSource(ClockSource source)
{
    Clock() = std::move(source);
}
