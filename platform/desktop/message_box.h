#pragma once
// The program's message box. The type is the usual bit set: the low four bits choose the buttons (0 OK,
// 1 OK and Cancel, 3 Yes, No and Cancel, 4 Yes and No), the next four the icon (0x10 stop, 0x20 question,
// 0x30 exclamation, 0x40 information), and 0x4000 adds a Help button. Help, and F1 in a box with a help context,
// call the help callback with the help context while the box stays open; a help window opened then takes the box
// (QApplication::activeModalWidget()) as its parent, or the box blocks it. The answer is the button that closed the
// box: 1 OK, 2 Cancel, 6 Yes, 7 No. Texts are the program's Windows-1252 texts.

#include <functional>
#include <string>

class QWidget;

using HelpCallback = std::function<void(unsigned helpContext)>;

struct MessageBoxRequest
{
    std::string text;
    std::string title;
    unsigned type = 0;
    unsigned helpContext = 0;
};

int ShowMessageBox(QWidget* parent, const MessageBoxRequest& request, const HelpCallback& help);
