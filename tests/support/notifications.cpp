/*
 * Construction puts the object in the current notifier's place and destruction puts the former one
 * back, so nested instances must end in reverse order.
 */
#include "tests/support/notifications.h"

CNotifications::CNotifications() : m_previous(GetUserNotifier())
{
    SetUserNotifier(this);
}

CNotifications::~CNotifications()
{
    SetUserNotifier(m_previous);
}

int CNotifications::Show(const std::string& text, unsigned type, unsigned helpContext)
{
    m_boxes.push_back({text, type, helpContext});
    if (m_answers.empty())
        return IDOK;
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}
