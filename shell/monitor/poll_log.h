#pragma once
// The monitor's event list: one row for each thing a processing run did (started, sent, stored, left in the
// mailbox, a report that failed), newest last. It keeps the last rows only, so a monitor that runs for days
// does not grow; whoever shows it is told after every change. A failure that comes back in every automatic cycle
// keeps one row, which counts the cycles, so that a night of a server being down does not push the rest out.

#include "foundation/ks_array.h"
#include "platform/core/date_time.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Also the number of the row's icon.
enum PollLogType : std::int16_t
{
    LOG_STARTED = 0,
    LOG_SENT = 1,
    LOG_RECEIVED = 2,
    LOG_IGNORED = 3,
    LOG_ERROR = 4,
};

// No confidence to show.
constexpr std::int16_t NO_CONFIDENCE = -1;

struct CPollLogEntry
{
    // When the row was added.
    CDateTime m_time;
    PollLogType m_type = LOG_STARTED;
    std::int16_t m_confidence = NO_CONFIDENCE;
    std::string m_form;
    std::string m_address;
    std::string m_status;
    std::string m_action;
};

class CPollLog
{
public:
    // The list holds one row less than this: the row that reaches it pushes the oldest out.
    static constexpr int ROW_LIMIT = 500;

    // Told after each added row; dropped tells that the oldest row went.
    using ChangeCallback = std::function<void(bool dropped)>;

    CPollLog() { m_entries.SetOwnsElements(true); }

    void Add(PollLogType type, const std::string& form, const std::string& action, const std::string& address,
             const std::string& status, std::int16_t confidence = NO_CONFIDENCE);
    // A failure that ended an automatic cycle, or a step of one. The same failure (form, action and text) again,
    // with no cycle that went through in between, counts on the row it has instead of adding one.
    void AddFailure(const std::string& form, const std::string& action, const std::string& text);
    // A cycle went through: a failure after it has a row of its own again.
    void EndFailures() { m_failures.clear(); }
    void Clear();
    void SetChangeCallback(ChangeCallback callback) { m_changed = std::move(callback); }

    const CKSArray<CPollLogEntry>& Entries() const { return m_entries; }
    int GetSize() const { return m_entries.GetSize(); }
    const CPollLogEntry* GetAt(int index) const { return m_entries.GetAt(index); }

private:
    struct Failure
    {
        // The row that counts this failure, while the list still holds it.
        CPollLogEntry* entry = nullptr;
        std::string form;
        std::string action;
        std::string text;
        int count = 0;
    };
    bool Holds(const CPollLogEntry* entry) const;

    CKSArray<CPollLogEntry> m_entries;
    std::vector<Failure> m_failures;
    ChangeCallback m_changed;
};
