#pragma once
// NotifyUser's boxes as real message boxes. The application installs one for its lifetime
// (SetUserNotifier) and hands it the help viewer; a box with MB_HELP calls it with the box's help context.

#include "foundation/errors.h"
#include "platform/desktop/message_box.h"

#include <string>

class QWidget;

class CMessageBoxNotifier : public CUserNotifier
{
public:
    explicit CMessageBoxNotifier(std::string title) : m_title(std::move(title)) {}

    int Show(const std::string& text, unsigned type, unsigned helpContext) override;
    void SetHelpCallback(HelpCallback help) { m_help = std::move(help); }
    // The window that the boxes belong to; null for none.
    void SetParent(QWidget* parent) { m_parent = parent; }

private:
    std::string m_title;
    HelpCallback m_help;
    QWidget* m_parent = nullptr;
};
