#include "shell/monitor/poll_log.h"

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

void CPollLog::Clear()
{
    m_entries.SetSize(0);
    if (m_changed)
        m_changed(true);
}
