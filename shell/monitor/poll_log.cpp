/*
 * Appends rows to an owned list, drops the oldest at the limit and tells one callback after each
 * change. Repeated failures are tracked beside the list by raw pointers into it, so a pointer is
 * checked with Holds before it is followed, and Clear forgets both together.
 */
#include "shell/monitor/poll_log.h"

#include "platform/core/format.h"

#include <algorithm>
#include <memory>

void CPollLog::Add(PollLogType type, const std::string& form, const std::string& action, const std::string& address,
                   const std::string& status, std::int16_t confidence)
{
    auto entry = std::make_unique<CPollLogEntry>();
    entry->m_time = CDateTime::Now();
    entry->m_type = type;
    entry->m_confidence = confidence;
    entry->m_form = form;
    entry->m_address = address;
    entry->m_status = status;
    entry->m_action = action;
    m_entries.Add(std::move(entry));
    const bool dropped = m_entries.GetSize() >= ROW_LIMIT;
    if (dropped)
        m_entries.RemoveAt(0);
    if (m_changed)
        m_changed(dropped);
}

bool CPollLog::Holds(const CPollLogEntry* entry) const
{
    for (int i = m_entries.GetSize() - 1; i >= 0; --i)
        if (m_entries.GetAt(i) == entry)
            return true;
    return false;
}

void CPollLog::AddFailure(const std::string& form, const std::string& action, const std::string& text)
{
    // Records whose row the list has let go are taken out before the search, since a match is
    // written to through its pointer. A failure that comes back after that gets a new row.
    std::erase_if(m_failures, [this](const Failure& failure) { return !Holds(failure.entry); });
    const auto same = std::find_if(m_failures.begin(), m_failures.end(), [&](const Failure& failure) {
        return failure.form == form && failure.action == action && failure.text == text;
    });
    if (same == m_failures.end()) {
        Add(LOG_ERROR, form, action, {}, text);
        m_failures.push_back({m_entries.GetAt(m_entries.GetSize() - 1), form, action, text, 1});
        return;
    }
    ++same->count;
    // Only the row's time and count change.
    CPollLogEntry* entry = same->entry;
    entry->m_time = CDateTime::Now();
    // Built from the plain text, so a third failure reads "(3 times in a row)" without the earlier
    // count in front.
    entry->m_status = text + Sprintf(" (%d times in a row)", same->count);
    if (m_changed)
        m_changed(true);
}

void CPollLog::Clear()
{
    m_failures.clear();
    m_entries.SetSize(0);
    if (m_changed)
        m_changed(true);
}
