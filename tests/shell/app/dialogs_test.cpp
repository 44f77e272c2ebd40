/*
 * Drives the program's small dialogs through their real Qt widgets: finds controls by object name,
 * types and clicks, then checks the returned values, the stored rows or the sizes of the widgets.
 * A call that blocks in a modal loop goes through WithDialog, which queues the user's part before
 * the call starts. The QuickAdd fixture supplies a locked form in a temporary home, a clock that
 * tests move by hand and a record of the message boxes raised. ForEachDialog opens one set of
 * dialogs for both the large-font check and the picture run, so a dialog added there is covered by
 * both.
 */
#include "engine/database/data_set.h"
#include "engine/document/quorin_doc.h"
#include "shell/app/help_viewer.h"
#include "shell/app/mail_dialog_windows.h"
#include "shell/app/quick_add_dialog.h"
#include "shell/app/quorin_app.h"
#include "tests/support/notifications.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <functional>

namespace {

// A fixed moment, so that the times stored in rows can be compared exactly.
const CDateTime FIRST_ADD = CDateTime::FromParts(2026, 5, 6, 7, 8, 9);

// Runs the actions on the modal dialog that the call opens; the actions end by closing it.
template <typename Result>
Result WithDialog(const std::function<void(QDialog&)>& actions, const std::function<Result()>& call)
{
    // Queued before call() because that blocks in the dialog's own event loop, and it is this loop
    // that fires the timer. The lambda holds references to this function's arguments, so the call
    // has to run an event loop before it returns.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no dialog is open";
            return;
        }
        actions(*dialog);
    });
    return call();
}

class QuickAdd : public ::testing::Test
{
protected:
    QuickAdd()
    {
        // The source reads m_now afresh on each request, so a test moves time just by assigning to
        // it.
        SetClockSource([this] { return m_now; });
        const std::string path = m_home / "Staff.qnf";
        m_document.SetPathName(path);
        m_document.OnLock();
        // Drops whatever the set-up itself raised, so that the tests count boxes from zero.
        m_boxes.m_boxes.clear();
    }
    // The clock source points into this object and has to be taken out before m_now is destroyed.
    ~QuickAdd() override { SetClockSource({}); }

    // The columns that the tests compare; the defaulted equality is what lets whole vectors of
    // rows be compared at once.
    struct Row
    {
        std::string address;
        long action;
        CDateTime dt;
        bool operator==(const Row&) const = default;
    };
    // Reads the table back through a record set of its own, so the result shows what was stored
    // and not what the dialog holds. A query that does not open is noted with EXPECT, since ASSERT
    // cannot be used in a function that returns a value.
    std::vector<Row> Rows()
    {
        CQNDataSet records;
        EXPECT_TRUE(m_document.m_qnDoc.OpenQuery(&records, QUERY_ALL));
        std::vector<Row> rows;
        for (; !records.IsEOF(); records.MoveNext())
            rows.push_back({records.m_e_Addr, records.m_e_Action, records.m_e_Dt});
        return rows;
    }

    // Members are destroyed from the last to the first: the document goes while the application
    // and the box recorder still exist, and the temporary home goes after all of them.
    CTempHome m_home;
    CNotifications m_boxes;
    CQuorinApp m_app;
    CQuorinDoc m_document;
    CDateTime m_now = FIRST_ADD;
};

} // namespace

// One continuous session: each step relies on the text, focus and clock that the step before it
// left behind.
TEST_F(QuickAdd, EachAddAppendsAnInitialRequestAndSaysSoForTwoSeconds)
{
    // Checks that the fixture's OnLock took effect, so that a later failure points to the dialog
    // and not to the set-up.
    ASSERT_TRUE(m_document.m_qnDoc.m_bLocked);
    CQuickAddDlg dialog(m_document);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Quick Add");
    // Controls carry numbers as object names: 1048 is the address field and 1 the button that
    // adds.
    auto* address = dialog.findChild<QLineEdit*>("1048");
    ASSERT_TRUE(address);
    EXPECT_TRUE(address->hasFocus());

    QTest::keyClicks(address, "ann@example.org");
    QTest::keyClick(address, Qt::Key_Return);
    EXPECT_EQ(dialog.Confirmation(), "Record Added");
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays for the next address";
    EXPECT_EQ(address->text(), "ann@example.org");

    // The same address again is a second row; the text stays two more seconds from this press.
    m_now = FIRST_ADD.AddSeconds(1);
    auto* timer = dialog.findChild<QTimer*>();
    ASSERT_TRUE(timer);
    dialog.findChild<QPushButton*>("1")->click();
    // The 500 ms of slack allow for the time between the press and this check: for a display of
    // 2000 ms, more than 1500 must be left.
    EXPECT_GT(timer->remainingTime(), CQuickAddDlg::CONFIRMATION_MS - 500);
    // Both times come from the test's clock: 07:08:09 for the first add and 07:08:10 for the
    // second. The repeated address is neither merged nor refused.
    const std::vector<Row> expected = {{"ann@example.org", ACTION_INITIAL, FIRST_ADD},
                                       {"ann@example.org", ACTION_INITIAL, FIRST_ADD.AddSeconds(1)}};
    EXPECT_EQ(Rows(), expected);
    // Waiting this way keeps the event loop running, without which the timer could not clear the
    // text.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.Confirmation().isEmpty(); }, 5000));
    // The address is selected after each add, so the next one typed replaces it.
    ASSERT_TRUE(address->hasFocus());
    QTest::keyClicks(address, "bob@example.org");
    EXPECT_EQ(address->text(), "bob@example.org");

    // Tab goes from the address through the buttons; Escape ends the dialog.
    QWidget* focus = address;
    QStringList order;
    // Each Tab is sent to the widget that the previous one reached, so the collected names are the
    // tab order after the address field.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(focus, Qt::Key_Tab);
        focus = QApplication::focusWidget();
        order << (focus ? focus->objectName() : "none");
    }
    EXPECT_EQ(order.join(' ').toStdString(), "1 2 help");
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(m_boxes.m_boxes.empty());
}

TEST_F(QuickAdd, AnAddressTheDatabaseRefusesIsReportedAndTheDialogStays)
{
    CQuickAddDlg dialog(m_document);
    dialog.show();
    // Longer than the address column.
    dialog.findChild<QLineEdit*>("1048")->setText(QString(130, 'x'));
    // Called directly instead of through the button, because the return value is part of what is
    // checked. A refusal must give one box, no confirmation and no row.
    EXPECT_FALSE(dialog.OnAdd());
    EXPECT_EQ(m_boxes.m_boxes.size(), 1u);
    EXPECT_TRUE(dialog.Confirmation().isEmpty());
    EXPECT_TRUE(Rows().empty());
}

TEST(MailDialogs, ChooseAProfileAddressesInOrderAndCheckTheMessage)
{
    CTempHome home;
    CMailDialogWindows dialogs;

    const std::vector<std::string> profiles = {"Home", "Work"};
    // The proposal is passed as "work" and must select "Work", so letter case does not count in
    // the match.
    const auto profile = WithDialog<std::optional<std::string>>(
        [](QDialog& dialog) {
            auto* list = dialog.findChild<QComboBox*>("profiles");
            EXPECT_EQ(list->currentText(), "Work") << "the proposed profile comes first";
            // Index 0 is Home even though Work was proposed: the proposal changes the selection,
            // not the order of the list.
            list->setCurrentIndex(0);
            dialog.findChild<QPushButton*>("ok")->click();
        },
        [&] { return dialogs.ChooseProfile(nullptr, profiles, "work"); });
    EXPECT_EQ(profile, "Home");
    // Cancelling gives an empty optional, which a caller can tell apart from any chosen name.
    EXPECT_FALSE(
        WithDialog<std::optional<std::string>>([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
                                               [&] { return dialogs.ChooseProfile(nullptr, profiles, ""); }));

    const std::vector<AddressEntry> book = {{"Ann", "ann@example.org"}, {"Bob", "bob@example.org"}};
    const auto picked = WithDialog<std::optional<std::vector<AddressEntry>>>(
        [](QDialog& dialog) {
            auto* entries = dialog.findChild<QListWidget*>("book");
            auto* add = dialog.findChild<QPushButton*>("add");
            EXPECT_EQ(entries->item(0)->text(), "Ann <ann@example.org>");
            // Bob is added before Ann, against the order of the book, so the result shows that
            // picks keep the order in which they were added. Clearing the selection first makes
            // each press add one row.
            for (int row : {1, 0}) {
                entries->clearSelection();
                entries->item(row)->setSelected(true);
                add->click();
            }
            dialog.findChild<QPushButton*>("ok")->click();
        },
        [&] { return dialogs.ChooseAddresses(nullptr, book); });
    ASSERT_TRUE(picked);
    ASSERT_EQ(picked->size(), 2u);
    EXPECT_EQ((*picked)[0].address, "bob@example.org");
    EXPECT_EQ((*picked)[1].address, "ann@example.org");

    MailDraft draft{"", "Staff survey", "Line one\r\nLine two\r\n", {"Staff.qnf"}};
    // ConfirmSend edits the caller's draft in place; the returned flag only tells whether to send
    // it.
    const bool sent = WithDialog<bool>(
        [](QDialog& dialog) {
            auto* send = dialog.findChild<QPushButton*>("ok");
            EXPECT_FALSE(send->isEnabled()) << "no recipient yet";
            QTest::keyClicks(dialog.findChild<QLineEdit*>("recipient"), "carol@example.org");
            EXPECT_TRUE(send->isEnabled());
            dialog.findChild<QLineEdit*>("subject")->setText("Staff survey 2026");
            send->click();
        },
        [&] { return dialogs.ConfirmSend(nullptr, draft); });
    EXPECT_TRUE(sent);
    EXPECT_EQ(draft.recipient, "carol@example.org");
    EXPECT_EQ(draft.subject, "Staff survey 2026");
    EXPECT_EQ(draft.body, "Line one\r\nLine two\r\n") << "the line breaks stay as they came";
}

TEST(Help, EveryContextOfTheProgramHasATopicAndAMissingOneSaysSo)
{
    CTempHome home;
    // The windows, settings pages, mail dialogs and message boxes; the commands are checked with their table.
    for (unsigned context : {0x20064u, 0x20080u, 0x20082u, 0x2008Au, 0x200D8u, 0x200BAu, 0x20092u, 0x2009Cu, 0x200EBu,
                             0x2012Du, 0x2012Eu, 0x2012Fu, 0x2009Bu, 0x20099u, 0x200DAu, 0x20096u, 0x20094u, 0x20093u,
                             0x20097u, 10000u,   10001u,   10002u,   153u,     32931u,   32969u})
        EXPECT_TRUE(CHelpViewer::TopicOf(context)) << std::hex << context;

    CHelpViewer viewer;
    auto* browser = viewer.findChild<QTextBrowser*>();
    // The address is set on the browser itself, because ShowContext answers an unknown context
    // with the contents page and would never ask for a missing file.
    browser->setSource(QUrl("qrc:/help/no_such_topic.md"), QTextDocument::MarkdownResource);
    EXPECT_TRUE(browser->toPlainText().contains("Topic not available"));
    EXPECT_TRUE(browser->toPlainText().contains("no_such_topic.md"));
}

namespace {

// Every label, button and field of the dialog at least as large as its text needs.
void ExpectNothingClipped(const QWidget& dialog, const std::string& what)
{
    // The search goes through nested containers too, not just the direct children.
    for (const QWidget* child : dialog.findChildren<QWidget*>()) {
        if (!child->isVisible() ||
            !(qobject_cast<const QLabel*>(child) || qobject_cast<const QAbstractButton*>(child) ||
              qobject_cast<const QLineEdit*>(child) || qobject_cast<const QComboBox*>(child)))
            continue;
        // The hint is worked out from the widget's current font, so it grows with a larger one,
        // and a control held at a fixed size then falls short of it.
        const QSize needed = child->minimumSizeHint();
        EXPECT_GE(child->width(), needed.width())
            << what << ": " << child->metaObject()->className() << " " << child->objectName().toStdString();
        EXPECT_GE(child->height(), needed.height()) << what << ": " << child->objectName().toStdString();
    }
}

// Shows each of the program's small dialogs in turn and hands it to the look.
void ForEachDialog(CQuorinDoc& document, const std::function<void(QDialog&, const std::string&)>& look)
{
    {
        // Quick Add is shown without a modal loop, so it is looked at directly and closed by the
        // end of this scope; the others block and need WithDialog.
        CQuickAddDlg quickAdd(document);
        quickAdd.show();
        look(quickAdd, "quick-add");
    }
    CMailDialogWindows dialogs;
    // Builds the user's part for WithDialog. The name is copied because the returned lambda
    // outlives this call's parameter; the reject is what lets the blocked call return.
    auto take = [&](const std::string& name) {
        return [&look, name](QDialog& dialog) {
            look(dialog, name);
            dialog.reject();
        };
    };
    WithDialog<std::optional<std::string>>(take("logon"), [&] {
        return dialogs.ChooseProfile(nullptr, {"Local Folders (no delivery)", "Work"}, "");
    });
    WithDialog<std::optional<std::vector<AddressEntry>>>(take("address-book"), [&] {
        return dialogs.ChooseAddresses(nullptr, {{"Ann Example", "ann@example.org"}, {"Bob", "bob@example.org"}});
    });
    MailDraft draft{"", "Staff.qnf", "", {"Staff.qnf"}};
    WithDialog<bool>(take("send"), [&] { return dialogs.ConfirmSend(nullptr, draft); });
}

} // namespace

TEST_F(QuickAdd, TheSmallDialogsAreWholeWithLargeFonts)
{
    const QFont font = QApplication::font();
    QFont large = font;
    large.setPointSizeF(font.pointSizeF() * 2);
    // Set before any dialog is built, so that each is laid out with the doubled font. It applies
    // to the whole process and is put back below, or later tests would inherit it.
    QApplication::setFont(large);
    ForEachDialog(m_document, [](QDialog& dialog, const std::string& name) {
        // Lets pending show and layout events run, so that final sizes are measured.
        QApplication::processEvents();
        ExpectNothingClipped(dialog, name);
    });
    QApplication::setFont(font);
}

// Not a check but a camera, run by hand to look at the dialogs:
// QUORIN_DIALOG_PICTURES=DIR test_shell --gtest_also_run_disabled_tests --gtest_filter='*PicturesOfTheDialogs*'
TEST_F(QuickAdd, DISABLED_PicturesOfTheDialogs)
{
    const char* folder = std::getenv("QUORIN_DIALOG_PICTURES");
    ASSERT_NE(folder, nullptr) << "QUORIN_DIALOG_PICTURES names no folder";
    // Used here only to name the files; Qt reads the variable itself when the program starts.
    const std::string scale = std::getenv("QT_SCALE_FACTOR") ? std::getenv("QT_SCALE_FACTOR") : "1";
    const QPalette palette = QApplication::palette();
    // Light comes first, with the palette as found, because the dark pass changes the whole
    // application.
    for (const bool dark : {false, true}) {
        if (dark) {
            // Fusion draws from the palette, which native styles may partly ignore.
            QApplication::setStyle("Fusion");
            QPalette colours;
            colours.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
            colours.setColor(QPalette::WindowText, Qt::white);
            colours.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
            colours.setColor(QPalette::Text, Qt::white);
            colours.setColor(QPalette::Button, QColor(0x40, 0x40, 0x40));
            colours.setColor(QPalette::ButtonText, Qt::white);
            QApplication::setPalette(colours);
        }
        ForEachDialog(m_document, [&](QDialog& dialog, const std::string& name) {
            QApplication::processEvents();
            // For example, "send" at scale 2 in the dark pass becomes send-x2-dark.png. The
            // extension selects the image format.
            const std::string path = std::string(folder) + "/" + name + "-x" + scale + (dark ? "-dark" : "") + ".png";
            EXPECT_TRUE(dialog.grab().save(QString::fromStdString(path))) << path;
        });
    }
    QApplication::setPalette(palette);
}
