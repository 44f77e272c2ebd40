/*
 * Drives real Qt widgets to check the text setter and the folder dialog. DoModal blocks until the
 * dialog closes, so each test step arms a timer first, whose callback then acts from inside the
 * modal loop. One browser object is run twice, the second time after a cancel.
 */
#include "foundation/ui/folder_browse_dialog.h"
#include "foundation/ui/window_text.h"

#include "foundation/errors.h"
#include "tests/support/temp_home.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

TEST(WindowText, SetOnlyWhenChangedAndKeepTheCaret)
{
    QLineEdit subject;
    subject.setText(QStringLiteral("Survey for [FORMNAME]"));
    subject.setSelection(4, 3);
    // Setting a line edit's text drops its selection, so a selection that survives shows the equal
    // text was not set again.
    SetWindowTextIfChanged(subject, "Survey for [FORMNAME]");
    EXPECT_EQ(subject.selectionStart(), 4);
    EXPECT_EQ(subject.selectedText(), QStringLiteral("ey "));
    EXPECT_FALSE(subject.isUndoAvailable());

    subject.setCursorPosition(6);
    // The byte FC arrives as one character, the u with two dots. A plain setText would move the
    // caret to the end, so position 6 has to be restored.
    SetWindowTextIfChanged(subject, "Survey f\xfcr Staff");
    EXPECT_EQ(subject.text(), QString::fromUtf8("Survey f\xc3\xbcr Staff"));
    EXPECT_EQ(subject.cursorPosition(), 6);

    QLabel label;
    SetWindowTextIfChanged(label, "Mail And Processing");
    EXPECT_EQ(label.text(), QStringLiteral("Mail And Processing"));
}

TEST(FolderBrowser, ShortensLongStatusTexts)
{
    // A text of 35 characters stays whole; the 36th is cut and three dots follow the first 35.
    const QString exact(35, QChar(u'a'));
    EXPECT_EQ(CFolderBrowseDialog::ShortenStatusText(exact), exact);
    EXPECT_EQ(CFolderBrowseDialog::ShortenStatusText(exact + QStringLiteral("b")), exact + QStringLiteral("..."));
    EXPECT_EQ(CFolderBrowseDialog::ShortenStatusText(QStringLiteral("/srv")), QStringLiteral("/srv"));
}

// Acts on the folder dialog once it is up.
void WhenDialogOpens(std::function<void(QFileDialog&)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // Until the dialog is up the cast gives null, and the next tick looks again.
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            // The timer has no parent and is running its own handler here, so it is deleted later
            // from the event loop.
            timer->deleteLater();
            act(*dialog);
        }
    });
    timer->start();
}

TEST(FolderBrowser, CancelKeepsTheInitialFolderAndOkTakesTheChosenOne)
{
    CTempHome home;
    const std::string initial = home / "reports";
    const std::string chosen = home / "reports/published";
    std::filesystem::create_directories(chosen);

    CFolderBrowseDialog browser(initial, nullptr);
    QString status;
    WhenDialogOpens([&](QFileDialog& dialog) {
        status = dialog.findChild<QLabel*>(QStringLiteral("status"))->text();
        // Moving to another folder before rejecting would expose a browser that takes the folder
        // on cancel.
        dialog.setDirectory(QString::fromStdString(chosen));
        dialog.reject();
    });
    EXPECT_EQ(browser.DoModal(), IDCANCEL);
    EXPECT_EQ(browser.GetFolder(), initial);
    EXPECT_EQ(status, CFolderBrowseDialog::ShortenStatusText(QString::fromStdString(initial)));

    WhenDialogOpens([&](QFileDialog& dialog) {
        dialog.setDirectory(QString::fromStdString(chosen));
        // QFileDialog makes accept protected, while QDialog has it public; the call is virtual and
        // still reaches the file dialog's own version.
        static_cast<QDialog&>(dialog).accept();
    });
    EXPECT_EQ(browser.DoModal(), IDOK);
    EXPECT_EQ(browser.GetFolder(), chosen);
}

} // namespace
