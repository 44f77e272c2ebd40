#pragma once
// Stands in for the user in front of message boxes: records every box that NotifyUser shows and answers
// each with the next queued button (IDOK when the queue is empty). Installed for its lifetime.

#include "foundation/errors.h"

#include <deque>
#include <string>
#include <vector>

class CNotifications : public CUserNotifier
{
public:
    struct Box
    {
        std::string text;
        unsigned type;
        unsigned helpContext;
    };

    CNotifications();
    ~CNotifications() override;
    CNotifications(const CNotifications&) = delete;
    CNotifications& operator=(const CNotifications&) = delete;

    int Show(const std::string& text, unsigned type, unsigned helpContext) override;
    void Answer(int button) { m_answers.push_back(button); }

    std::vector<Box> m_boxes;

private:
    std::deque<int> m_answers;
    CUserNotifier* m_previous;
};
