#include "platform/desktop/message_box.h"

#include "platform/core/codepage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace {

constexpr unsigned BUTTON_BITS = 0x0F;
constexpr unsigned ICON_BITS = 0xF0;
constexpr unsigned HELP_BIT = 0x4000;

constexpr int ANSWER_OK = 1;
constexpr int ANSWER_CANCEL = 2;
constexpr int ANSWER_YES = 6;
constexpr int ANSWER_NO = 7;

struct ButtonRow
{
    QMessageBox::StandardButton button;
    int answer;
};

constexpr ButtonRow BUTTON_ANSWERS[] = {
    {QMessageBox::Ok, ANSWER_OK},
    {QMessageBox::Cancel, ANSWER_CANCEL},
    {QMessageBox::Yes, ANSWER_YES},
    {QMessageBox::No, ANSWER_NO},
};

QMessageBox::StandardButtons ButtonsOf(unsigned type)
{
    switch (type & BUTTON_BITS) {
    case 1:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case 3:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case 4:
        return QMessageBox::Yes | QMessageBox::No;
    default:
        return QMessageBox::Ok;
    }
}

QMessageBox::Icon IconOf(unsigned type)
{
    switch (type & ICON_BITS) {
    case 0x10:
        return QMessageBox::Critical;
    case 0x20:
        return QMessageBox::Question;
    case 0x30:
        return QMessageBox::Warning;
    case 0x40:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The first button answers Enter, as the box's default.
QMessageBox::StandardButton FirstButton(unsigned type)
{
    switch (type & BUTTON_BITS) {
    case 3:
    case 4:
        return QMessageBox::Yes;
    default:
        return QMessageBox::Ok;
    }
}

// A box closed without a button (by Escape or the window's close) answers Cancel when it has one, else
// No for a Yes/No box, else OK.
int EscapeAnswer(unsigned type)
{
    switch (type & BUTTON_BITS) {
    case 1:
    case 3:
        return ANSWER_CANCEL;
    case 4:
        return ANSWER_NO;
    default:
        return ANSWER_OK;
    }
}

class CMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

    std::function<void()> m_onF1;

protected:
    // The buttons leave F1 to the box.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (m_onF1 && event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
            m_onF1();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
};

QString FromProgramText(const std::string& text)
{
    return QString::fromStdString(Cp1252ToUtf8(text));
}

} // namespace

int ShowMessageBox(QWidget* parent, const MessageBoxRequest& request, const HelpCallback& help)
{
    // A box that belongs to a window not yet shown (at start-up) is never mapped by some window managers.
    if (parent && !parent->isVisible())
        parent = nullptr;
    CMessageBox box(IconOf(request.type), FromProgramText(request.title), FromProgramText(request.text),
                    ButtonsOf(request.type), parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(FirstButton(request.type));
    if (request.type & HELP_BIT) {
        // Help explains the question without answering it: the button opens the help and the box stays.
        QPushButton* helpButton = box.addButton(QMessageBox::Help);
        QObject::disconnect(helpButton, &QAbstractButton::clicked, nullptr, nullptr);
        QObject::connect(helpButton, &QAbstractButton::clicked, &box, [&help, &request] {
            if (help)
                help(request.helpContext);
        });
    }

    if (request.helpContext) {
        // F1 asks for the box's own topic: the program's windows read the property, and the box answers the key
        // itself for a box shown before any of them exists.
        box.setProperty("helpContext", request.helpContext);
        box.m_onF1 = [&help, &request] {
            if (help)
                help(request.helpContext);
        };
    }

    // A box that an operation shows while the operator waits on it is answered with the ordinary pointer.
    const bool waiting = QApplication::overrideCursor() != nullptr;
    if (waiting)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    if (waiting)
        QApplication::restoreOverrideCursor();
    const QMessageBox::StandardButton button = box.standardButton(box.clickedButton());
    for (const ButtonRow& row : BUTTON_ANSWERS)
        if (row.button == button && (ButtonsOf(request.type) & button))
            return row.answer;
    return EscapeAnswer(request.type);
}
