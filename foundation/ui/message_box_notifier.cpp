/*
 * Shows each text through ShowMessageBox with the stored title, parent and help callback.
 */
#include "foundation/ui/message_box_notifier.h"

int CMessageBoxNotifier::Show(const std::string& text, unsigned type, unsigned helpContext)
{
    return ShowMessageBox(m_parent, {text, m_title, type, helpContext}, m_help);
}
