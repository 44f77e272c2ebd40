/*
 * Checks that message boxes show the buttons and icon asked for by their type bits, and that the
 * answer names the button pressed. Showing a box blocks until it closes, so a simulated user is
 * set up first and works from a timer that fires inside the box's own event loop. It records each
 * box and then presses the next button it was given. The help test also goes through the notifier
 * that is installed for the whole program.
 */
#include "foundation/ui/message_box_notifier.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A copy of what the box showed, because the box itself cannot be counted on once the call that
// showed it has returned.
struct Seen
{
    QString text;
    QString title;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};

// Plays the user: each time a box comes up, records it and presses the next button of the list.
class CBoxUser
{
public:
    explicit CBoxUser(std::vector<QMessageBox::StandardButton> presses) : m_presses(std::move(presses))
    {
        m_timer.setInterval(10);
        // The timer is a member, so the connection ends with this object and no call can reach it
        // afterwards.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }

    std::vector<Seen> m_seen;

private:
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A tick does nothing while no visible box is up, while the box was already handled and
        // waits for its click, or when the presses are used up.
        if (!box || !box->isVisible() || box == m_last || m_next >= m_presses.size())
            return;
        m_last = box;
        // The box lists its buttons one by one; they are joined into one set, so that their order
        // on the platform does not matter.
        QMessageBox::StandardButtons buttons;
        for (QAbstractButton* button : box->buttons())
            buttons |= box->standardButton(button);
        m_seen.push_back({box->text(), box->windowTitle(), box->icon(), buttons});
        QAbstractButton* press = box->button(m_presses[m_next++]);
        ASSERT_NE(press, nullptr);
        // The box stays up after Help; the next press must see it anew.
        QTimer::singleShot(0, press, [this, press] {
            m_last = nullptr;
            press->click();
        });
    }

    QTimer m_timer;
    std::vector<QMessageBox::StandardButton> m_presses;
    std::size_t m_next = 0;
    QMessageBox* m_last = nullptr;
};

TEST(MessageBox, TypeBitsChooseButtonsAndIconsAndTheAnswerNamesThePress)
{
    using B = QMessageBox;
    const struct
    {
        unsigned type;
        QMessageBox::StandardButton press;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon;
        int answer;
    } cases[] = {
        {MB_OK, B::Ok, B::Ok, B::NoIcon, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, B::Cancel, B::Ok | B::Cancel, B::Question, IDCANCEL},
        {MB_YESNOCANCEL | MB_ICONEXCLAMATION, B::No, B::Yes | B::No | B::Cancel, B::Warning, IDNO},
        {MB_YESNO | MB_ICONSTOP, B::Yes, B::Yes | B::No, B::Critical, IDYES},
        {MB_OK | MB_ICONINFORMATION, B::Ok, B::Ok, B::Information, IDOK},
    };
    CMessageBoxNotifier notifier("Quorin");
    for (const auto& c : cases) {
        // Each case has a fresh user with a single press, so exactly one box must be seen.
        CBoxUser user({c.press});
        EXPECT_EQ(notifier.Show("Save changes to Staff?", c.type, 0), c.answer) << c.type;
        ASSERT_EQ(user.m_seen.size(), 1u);
        EXPECT_EQ(user.m_seen[0].buttons, c.buttons) << c.type;
        EXPECT_EQ(user.m_seen[0].icon, c.icon) << c.type;
        EXPECT_EQ(user.m_seen[0].title, QStringLiteral("Quorin"));
    }
}

TEST(MessageBox, HelpButtonCallsHelpWithTheContextAndKeepsAsking)
{
    CMessageBoxNotifier notifier("Quorin");
    std::vector<unsigned> helped;
    notifier.SetHelpCallback([&](unsigned context) { helped.push_back(context); });
    SetUserNotifier(&notifier);

    // One call must show the box twice to this user: Help leaves the question open, and only OK
    // ends it. The answer is therefore IDOK.
    CBoxUser user({QMessageBox::Help, QMessageBox::Ok});
    const int answer =
        NotifyUser("Attached web forms are currently disabled.  Caf\xe9", MB_HELP | MB_ICONINFORMATION, 153);
    // The notifier is a local object, so the program-wide pointer is cleared before the checks,
    // one of which can leave the test early.
    SetUserNotifier(nullptr);

    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(helped, (std::vector<unsigned>{153}));
    ASSERT_EQ(user.m_seen.size(), 2u);
    EXPECT_EQ(user.m_seen[0].buttons, QMessageBox::Ok | QMessageBox::Help);
    EXPECT_EQ(user.m_seen[1].buttons, QMessageBox::Ok | QMessageBox::Help);
    // The text comes in with é as the single byte 0xE9 and must appear as the Unicode character,
    // unchanged after Help.
    EXPECT_EQ(user.m_seen[1].text, QString::fromUtf8("Attached web forms are currently disabled.  Caf\xc3\xa9"));
}

} // namespace
