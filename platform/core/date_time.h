#pragma once
// A point in local time, kept as the day count that stored documents and settings hold: days since
// 30 December 1899, the fraction being the time of day. The zero date is valid. "Now" comes from one
// replaceable clock, so tests can let days pass.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

class CDateTime
{
public:
    enum Status : int32_t
    {
        VALID = 0,
        INVALID = 1,
        NULL_DATE = 2,
    };

    struct Parts
    {
        int year = 1899;
        int month = 12; // 1 to 12
        int day = 30;   // 1 to 31
        int hour = 0;
        int minute = 0;
        int second = 0;
        int dayOfWeek = 0; // 0 is Sunday
        int dayOfYear = 0; // 1 to 366
    };

    // The zero date, 30 December 1899 at midnight.
    CDateTime() = default;
    static CDateTime FromDays(double days, Status status = VALID);
    // An invalid date when a part is out of range.
    static CDateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    static CDateTime FromTimeT(std::time_t time);
    static CDateTime Invalid() { return FromDays(0, INVALID); }
    static CDateTime Null() { return FromDays(0, NULL_DATE); }
    // The current local time from the clock, to the second.
    static CDateTime Now();

    bool IsValid() const { return m_status == VALID; }
    Status GetStatus() const { return m_status; }
    double GetDays() const { return m_days; }
    // The calendar parts; nothing for a date that is not valid or out of the calendar's range.
    std::optional<Parts> Split() const;

    // Formats with strftime's conversions %a %A %b %B %d %H %I %j %m %M %p %S %y %Y and %%, always in English,
    // whatever the process locale. A date that is not valid gives an empty text.
    std::string Format(const char* format) const;
    // The date and the time in the user's own format, as the environment's locale (LC_ALL, LC_TIME, LANG) has it,
    // in Windows-1252. A date that is not valid gives an empty text.
    std::string FormatForUser() const;

    CDateTime AddSeconds(double seconds) const;
    // Seconds from other to this.
    double SecondsSince(const CDateTime& other) const;

    friend bool operator==(const CDateTime& a, const CDateTime& b)
    {
        return a.m_status == b.m_status && a.m_days == b.m_days;
    }
    friend bool operator<(const CDateTime& a, const CDateTime& b) { return a.m_days < b.m_days; }
    friend bool operator>(const CDateTime& a, const CDateTime& b) { return b < a; }
    friend bool operator<=(const CDateTime& a, const CDateTime& b) { return !(b < a); }
    friend bool operator>=(const CDateTime& a, const CDateTime& b) { return !(a < b); }

private:
    double m_days = 0;
    Status m_status = VALID;
};

// Where CDateTime::Now takes the time from; an empty source restores the system clock.
using ClockSource = std::function<CDateTime()>;
void SetClockSource(ClockSource source);
