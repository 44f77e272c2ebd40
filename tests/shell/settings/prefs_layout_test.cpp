// The pages keep every control whole: at their natural size, with a font twice as large, and in a window too small
// for them, where they scroll instead of squeezing. With QUORIN_SETTINGS_PICTURES naming a folder, a picture of every
// page is written there, in the light and in a dark palette, for a person to look at.

#include "shell/settings/mail_systems.h"
#include "shell/settings/prefs_sheet.h"

#include "tests/support/notifications.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The kinds of widget that are measured. Others, such as plain containers and scroll bars, are
// passed over, since they have no text of their own that could be cut.
bool IsControl(const QWidget* widget)
{
    return qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QGroupBox*>(widget);
}

// The size below which a control would lose part of its text or frame.
QSize NeededSize(const QWidget& control)
{
    // A wrapping label has no single right height: text that takes one line at 400 pixels may take
    // two at 200. So the height is asked for at the width that the layout has given.
    if (const auto* label = qobject_cast<const QLabel*>(&control); label && label->wordWrap())
        return {label->minimumSizeHint().width(), label->heightForWidth(label->width())};
    // Labels and buttons cannot scroll their text, so they need the full hint; edit fields, lists
    // and group boxes are held to their minimum.
    if (qobject_cast<const QLabel*>(&control) || qobject_cast<const QAbstractButton*>(&control))
        return control.sizeHint();
    // The larger value of each dimension counts: a hint of 80 x 20 with a set minimum of 60 x 30
    // gives 80 x 30.
    return control.minimumSizeHint().expandedTo(control.minimumSize());
}

void ExpectNothingClipped(const QWidget& page, const std::string& where)
{
    for (const QWidget* control : page.findChildren<QWidget*>()) {
        if (!IsControl(control) || !control->isVisibleTo(&page) || control->parentWidget() == nullptr)
            continue;
        const QString name =
            control->objectName().isEmpty() ? control->metaObject()->className() : control->objectName();
        const QSize needed = NeededSize(*control);
        EXPECT_GE(control->width(), needed.width()) << where << " " << name.toStdString();
        EXPECT_GE(control->height(), needed.height()) << where << " " << name.toStdString();
        // Both rectangles are in the parent's coordinates, so they compare directly. Being large
        // enough does not suffice: a control pushed past its parent's edge is cut as well.
        EXPECT_TRUE(control->parentWidget()->rect().contains(control->geometry()))
            << where << " " << name.toStdString();
    }
}

QScrollArea& ScrollAreaOf(CPrefsPage& page)
{
    QWidget* widget = &page;
    while (widget && !qobject_cast<QScrollArea*>(widget))
        widget = widget->parentWidget();
    // The result is a reference, so there is nothing to return here; googletest reports the
    // exception as a failure of the running test.
    if (!widget)
        throw std::runtime_error("the page does not scroll");
    return *qobject_cast<QScrollArea*>(widget);
}

QPalette DarkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(55, 55, 58));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    // setColor without a group sets the role for all groups, so the disabled colours have to come
    // after the general ones or they would be overwritten.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, QColor(125, 125, 125));
    dark.setColor(QPalette::Disabled, QPalette::Base, QColor(45, 45, 48));
    return dark;
}

// Holds a defaults object and a document that shows values of its own, apart from the reminder
// section, which follows the defaults. Sheets are made from either.
class SettingsLayout : public ::testing::Test
{
protected:
    SettingsLayout()
    {
        m_document = m_defaults;
        for (int section = PREFS_STATUS; section <= PREFS_WWW; ++section)
            m_document.GetSection(section)->m_bUseDefault = false;
        m_document.m_mail.m_mail.m_mailSystem = "SMTP/POP";
        m_document.m_reminder.m_bUseDefault = true;
        m_document.m_formTitle = "Staff Survey";
        m_document.m_localReportLocation = "/srv/reports/staff.htm";
    }
    // Font and palette belong to the whole application, so a change left behind would reach the
    // next test.
    ~SettingsLayout() override
    {
        QApplication::setFont(m_font);
        QApplication::setPalette(m_palette);
    }

    std::unique_ptr<CPrefsSheet> MakeSheet(CPrefs& edited)
    {
        // Kept in the fixture, because the sheet is given a reference to it. The next call
        // replaces it, so the sheet of an earlier call has to be gone by then.
        m_context = std::make_unique<CPrefsSheetContext>(
            CPrefsSheetContext{edited, m_defaults, m_mailSystems, ReportLocationChooser()});
        auto sheet = std::make_unique<CPrefsSheet>(*m_context, 0, HelpCallback());
        sheet->show();
        return sheet;
    }

    static void ShowPage(CPrefsSheet& sheet, int index) { sheet.findChild<QTabWidget*>()->setCurrentIndex(index); }

    void ExpectWholePages(CPrefs& edited, const std::string& where)
    {
        auto sheet = MakeSheet(edited);
        // A sheet larger than the screen opens at the screen's size, and its pages scroll.
        const QSize room = sheet->screen()->availableSize();
        // Both dimensions have to fit: 700 x 900 on a screen of 800 x 800 does not, and then the
        // checks for the natural size and for resting scroll bars are left out.
        const bool fits = sheet->sizeHint().width() <= room.width() && sheet->sizeHint().height() <= room.height();
        if (fits) {
            EXPECT_EQ(sheet->size(), sheet->sizeHint()) << where;
        }
        for (int index = 0; index < sheet->PageCount(); ++index) {
            // A page behind another one need not be laid out yet, so it is brought to the front
            // before its geometry is read.
            ShowPage(*sheet, index);
            CPrefsPage& page = *sheet->Page(index);
            const std::string what = where + " page " + std::to_string(page.DialogId());
            QScrollArea& scroll = ScrollAreaOf(page);
            if (fits) {
                EXPECT_EQ(scroll.horizontalScrollBar()->maximum(), 0) << what;
                EXPECT_EQ(scroll.verticalScrollBar()->maximum(), 0) << what;
            }
            EXPECT_LE(sheet->width(), room.width()) << what;
            EXPECT_LE(sheet->height(), room.height()) << what;
            ExpectNothingClipped(page, what);
        }
        // Too small a window: each page keeps its size and scrolls.
        sheet->resize(sheet->minimumSizeHint());
        for (int index = 0; index < sheet->PageCount(); ++index) {
            ShowPage(*sheet, index);
            CPrefsPage& page = *sheet->Page(index);
            const std::string what = where + " small, page " + std::to_string(page.DialogId());
            EXPECT_GE(page.width(), page.minimumSizeHint().width()) << what;
            EXPECT_GE(page.height(), page.minimumSizeHint().height()) << what;
            const QScrollArea& scroll = ScrollAreaOf(page);
            // Neither maximum is negative, so a sum above 0 says that at least one direction
            // scrolls.
            EXPECT_GT(scroll.horizontalScrollBar()->maximum() + scroll.verticalScrollBar()->maximum(), 0) << what;
            ExpectNothingClipped(page, what);
        }
    }

    CTempHome m_home;
    CNotifications m_notifications;
    CTransportMailSystems m_mailSystems;
    CPrefs m_defaults;
    CPrefs m_document;
    std::unique_ptr<CPrefsSheetContext> m_context;
    const QFont m_font = QApplication::font();
    const QPalette m_palette = QApplication::palette();
};

TEST_F(SettingsLayout, EveryControlIsWholeAtAnyFontSizeAndInASmallWindow)
{
    ExpectWholePages(m_document, "document");
    ExpectWholePages(m_defaults, "defaults");

    QFont large = m_font;
    large.setPointSizeF(m_font.pointSizeF() * 2);
    QApplication::setFont(large);
    ExpectWholePages(m_document, "large document");
}

// Not a check but a camera, run by hand to look at every page:
// QUORIN_SETTINGS_PICTURES=DIR test_shell_settings --gtest_also_run_disabled_tests --gtest_filter='*Pictures*'
TEST_F(SettingsLayout, DISABLED_PicturesOfEveryPage)
{
    const char* folder = std::getenv("QUORIN_SETTINGS_PICTURES");
    ASSERT_NE(folder, nullptr) << "QUORIN_SETTINGS_PICTURES names no folder";
    QStyle* const originalStyle = QApplication::style();
    // The name is copied now, because setStyle deletes the style it replaces; at the end a new
    // style is made from the name.
    const QString originalStyleName = originalStyle->name();
    const std::string scale = std::getenv("QT_SCALE_FACTOR") ? std::getenv("QT_SCALE_FACTOR") : "1";
    // Light has to come first, since nothing in the loop undoes the dark style and palette.
    for (const bool dark : {false, true}) {
        if (dark) {
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
            QApplication::setPalette(DarkPalette());
        }
        for (CPrefs* edited : {&m_document, &m_defaults}) {
            auto sheet = MakeSheet(*edited);
            for (int index = 0; index < sheet->PageCount(); ++index) {
                ShowPage(*sheet, index);
                // With folder /tmp/p, page 2 of the document in the dark at scale 1 becomes
                // /tmp/p/document-2-x1-dark.png.
                const std::string name = std::string(folder) + "/" + (edited == &m_document ? "document" : "defaults") +
                                         "-" + std::to_string(index) + "-x" + scale + (dark ? "-dark" : "") + ".png";
                QApplication::processEvents();
                // Handling the first round of events can post more, such as layout and paint
                // requests; this takes those too.
                QApplication::processEvents();
                EXPECT_TRUE(sheet->grab().save(QString::fromStdString(name))) << name;
            }
            sheet->resize(sheet->minimumSizeHint());
            // Counted from the end, since the defaults sheet lacks the form page: 7 - 3 = 4 and 6
            // - 3 = 3 are both the outgoing page.
            ShowPage(*sheet, sheet->PageCount() - 3);
            const std::string name = std::string(folder) + "/" + (edited == &m_document ? "document" : "defaults") +
                                     "-small-x" + scale + (dark ? "-dark" : "") + ".png";
            QApplication::processEvents();
            EXPECT_TRUE(sheet->grab().save(QString::fromStdString(name))) << name;
        }
    }
    QApplication::setStyle(QStyleFactory::create(originalStyleName));
}

} // namespace
