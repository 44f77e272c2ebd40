/*
 * Drives the email preview inside a whole running application. The fixture builds a form with its
 * own mail texts and opens the preview pane on it; the tests then click toolbar buttons, move the
 * mouse or send commands, and read back the view's text, colours, subject field and status bar.
 * The accessors look the current pane up afresh on each call, so they hold no pointer that a pane
 * switch could leave stale. One test follows the web form out to a stub opener, and another
 * renders single HTML controls without touching the pane.
 */
#include "shell/views/qn_pane_preview.h"

#include "engine/document/quorin_doc.h"
#include "foundation/file_utils.h"
#include "foundation/ui/rich_edit.h"
#include "shell/app/commands.h"
#include "shell/app/help_viewer.h"
#include "shell/app/quorin_app.h"
#include "shell/frames/child_frame.h"
#include "shell/frames/form_documents.h"
#include "shell/frames/main_frame.h"
#include "shell/frames/pane_dialog_bar.h"
#include "shell/views/email_preview.h"
#include "shell/views/web_form_preview.h"
#include "tests/engine/document/document_fixture.h"
#include "tests/support/desktop_opener.h"
#include "tests/support/notifications.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>

namespace {

class PreviewPane : public ::testing::Test
{
protected:
    PreviewPane()
    {
        // Keeps saved settings inside the temporary home. setPath only affects QSettings objects
        // made after it, so it comes before the document is created.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(m_home / "config"));
        m_app.SetDocumentManager(&m_documents);
        m_frame.show();
        m_document = m_documents.NewDocument();
        CPrefs& prefs = m_document->m_qnDoc.m_prefs;
        BuildSevenTypeForm(m_document->m_qnDoc.m_formInfo);
        prefs.m_formTitle = "Staff survey";
        // With m_bUseDefault off the form's own texts are used, so the subjects and notes expected
        // below come from here and not from shared defaults.
        prefs.m_mail.m_bUseDefault = false;
        prefs.m_mail.m_mail.m_address = "forms@example.org";
        prefs.m_outgoing.m_bUseDefault = false;
        prefs.m_outgoing.m_template = CMessageTemplate("[FORMTITLE] for [e_Name]", "Dear colleague,");
        prefs.m_reminder.m_bUseDefault = false;
        prefs.m_reminder.m_template = CMessageTemplate("[REMINDER] reminder of [REMINDER_MAX]", "Please answer.");
        prefs.m_verification.m_bUseDefault = false;
        prefs.m_verification.m_template = CMessageTemplate("Your answers", "");
        // A pane shows the form as it was when the pane was made.
        m_document->SwitchPane(PANE_PREVIEW);
    }

    CChildFrame& Window() const { return *m_documents.Frames().front(); }
    CQNPaneEmailPreview& Pane() const
    {
        // The cast gives null both when there is no current pane and when another kind is shown.
        // The exception then fails the test instead of letting a null reference through.
        auto* pane = dynamic_cast<CQNPaneEmailPreview*>(Window().CurrentPane());
        if (!pane)
            throw std::runtime_error("no preview pane");
        return *pane;
    }
    CQNEmailPreview& View() const { return Pane().Preview(); }

    QWidget* Button(int command) const
    {
        // A QAction is no widget and cannot be clicked, so the toolbar that owns it is asked for
        // the widget it made. The result is null when the command has no action or the action's
        // parent is not a toolbar.
        QAction* action = Pane().ButtonFor(command);
        auto* bar = action ? qobject_cast<QToolBar*>(action->parent()) : nullptr;
        return bar ? bar->widgetForAction(action) : nullptr;
    }

    void Click(int command)
    {
        QWidget* button = Button(command);
        // A failed ASSERT leaves only this method; the calling test goes on with its next line.
        ASSERT_NE(button, nullptr) << command;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    std::vector<int> CheckedButtons() const
    {
        std::vector<int> checked;
        // The result follows this order and not the order of clicking, so expected lists must name
        // the details button before the kinds.
        for (int command : {ID_SHOW_HIDE_DETAILS, ID_PREVIEW_INITIAL, ID_PREVIEW_REMINDER, ID_PREVIEW_VERIFICATION})
            if (Pane().ButtonFor(command)->isChecked())
                checked.push_back(command);
        return checked;
    }

    // The colour (0x00BBGGRR) of the character at the start of the text's first occurrence.
    std::uint32_t ColourOf(const QString& text) const
    {
        const QTextDocument& shown = *View().document();
        const QTextCursor found = shown.find(text);
        // The top byte of a real result is zero, so this value cannot be taken for a colour and a
        // missing text fails the comparison.
        if (found.isNull())
            return 0xFFFFFFFF;
        QTextCursor at(const_cast<QTextDocument*>(&shown));
        // charFormat describes the character before the cursor, so the cursor stands one past the
        // start to read the first character found.
        at.setPosition(found.selectionStart() + 1);
        const QColor colour = at.charFormat().foreground().color();
        // Red goes in the lowest byte: pure blue (0, 0, 255) becomes 0x00FF0000, and red 64 with
        // green 64 becomes 0x00004040.
        return static_cast<std::uint32_t>(colour.red() | colour.green() << 8 | colour.blue() << 16);
    }

    // Members are built in this order before the constructor body runs and destroyed in reverse:
    // the documents go before the application they refer to, and the temporary home goes last.
    CTempHome m_home;
    CNotifications m_boxes;
    CQuorinApp m_app;
    CFormDocuments m_documents{m_app};
    CMainFrame& m_frame = m_app.CreateMainFrame();
    CQuorinDoc* m_document = nullptr;
};

TEST_F(PreviewPane, ShowsEachMessageKindWithItsSubjectAndButton)
{
    EXPECT_EQ(Pane().Title(), "Email Form");
    EXPECT_EQ(Pane().Description(), "View email version of form");
    EXPECT_EQ(Pane().PaneView(), &View());
    EXPECT_TRUE(View().isReadOnly());
    EXPECT_TRUE(Pane().SubjectField().isReadOnly());
    EXPECT_EQ(Pane().SubjectField().objectName(), "1111");
    // Help for the bar is the pane's, help for the message the view's.
    EXPECT_EQ(WindowHelpContext(&Pane().SubjectField()), 0x200D8u);
    EXPECT_EQ(WindowHelpContext(&View()), 0x200CAu);

    // A new pane shows the initial request, without details.
    EXPECT_EQ(View().Kind(), ID_PREVIEW_INITIAL);
    EXPECT_EQ(CheckedButtons(), std::vector<int>{ID_PREVIEW_INITIAL});

    // The initial request stands last, so that clicking it is a real change of kind and the colour
    // checks after the loop find its note on screen. In the subjects, [REMINDER] and
    // [REMINDER_MAX] become "1st" and "2", while [e_Name] becomes a visible field marker. A null
    // note means that the text must open with the "Please don't remove" line.
    const struct
    {
        int command;
        const char* subject;
        const char* note;
    } kinds[] = {
        {ID_PREVIEW_REMINDER, "1st reminder of 2", "Please answer."},
        {ID_PREVIEW_VERIFICATION, "Your answers", nullptr},
        {ID_PREVIEW_INITIAL, "Staff survey for <<<DB FIELD:e_Name>>>", "Dear colleague,"},
    };
    for (const auto& kind : kinds) {
        Click(kind.command);
        EXPECT_EQ(View().Kind(), kind.command);
        EXPECT_EQ(CheckedButtons(), std::vector<int>{kind.command});
        EXPECT_EQ(Pane().SubjectField().text().toStdString(), kind.subject);
        EXPECT_EQ(View().Subject(), kind.subject);
        const QString text = View().toPlainText();
        if (kind.note)
            EXPECT_TRUE(text.startsWith(kind.note)) << text.toStdString();
        else
            EXPECT_TRUE(text.startsWith("\nPlease don't remove this...")) << text.toStdString();
        EXPECT_EQ(text.count("Please don't remove this..."), 2);
        EXPECT_TRUE(text.contains("<  >Red\n<  >Blue\n")) << text.toStdString();
        // Field markers belong to the details, which are off throughout this test.
        EXPECT_FALSE(text.contains("<FIELD:"));
    }

    // The pieces keep their colours.
    EXPECT_EQ(ColourOf("Dear colleague"), 0x00FF0000u);
    EXPECT_EQ(ColourOf("Please don't remove"), 0x0000FF00u);
    EXPECT_EQ(ColourOf("Colours you like"), 0x00000000u);
}

TEST_F(PreviewPane, TheBarPlacesFormTypeAndSubjectAtTheirColumns)
{
    QWidget& window = *Window().parentWidget();
    window.showNormal();
    // Maps the control's left edge into the pane and takes off the bar's own offset, since the
    // controls sit in nested toolbars with coordinates of their own.
    const auto leftInBar = [&](const QWidget* control) {
        return control->mapTo(&Pane(), QPoint(0, 0)).x() - Pane().findChild<CPaneDialogBar*>()->x();
    };
    QWidget* detail = Button(ID_SHOW_HIDE_DETAILS)->parentWidget();
    QWidget* kinds = Button(ID_PREVIEW_INITIAL)->parentWidget();
    // Columns are given for 96 dpi and scaled with integer division: at 120 dpi, 225 becomes 281
    // and 445 becomes 556.
    const int dpi = Pane().logicalDpiY();

    window.resize(1000, 600);
    // Layout follows a resize through posted events, so these must run before positions are
    // measured.
    QApplication::processEvents();
    EXPECT_EQ(leftInBar(detail), 0);
    EXPECT_EQ(leftInBar(kinds), 225 * dpi / 96);
    EXPECT_EQ(leftInBar(&Pane().SubjectField()), 445 * dpi / 96);

    // In a narrow window the columns move together; the buttons stay in sight.
    window.resize(420, 400);
    QApplication::processEvents();
    EXPECT_LT(leftInBar(kinds), 225 * dpi / 96);
    EXPECT_GT(leftInBar(kinds), leftInBar(detail) + detail->width());
    EXPECT_LE(leftInBar(kinds) + kinds->width(), Pane().width());
}

TEST_F(PreviewPane, DetailsShowEachResponsesPlaceAndToggleBack)
{
    // Kept to show at the end that switching the details off restores exactly the same text.
    const QString plain = View().toPlainText();
    Click(ID_SHOW_HIDE_DETAILS);
    EXPECT_TRUE(View().DetailsShown());
    EXPECT_EQ(CheckedButtons(), (std::vector<int>{ID_SHOW_HIDE_DETAILS, ID_PREVIEW_INITIAL}));
    const QString detailed = View().toPlainText();
    EXPECT_TRUE(detailed.contains("<FIELD:Q1_1:Multiple Choice:1><  >Red")) << detailed.toStdString();
    EXPECT_TRUE(detailed.contains("<FIELD:Q7:Currency:1>")) << detailed.toStdString();
    EXPECT_EQ(ColourOf("FIELD:Q2:"), 0x00004040u);

    // Details stay on for another kind.
    Click(ID_PREVIEW_REMINDER);
    EXPECT_TRUE(View().toPlainText().contains("<FIELD:Q3:"));

    // By keyboard: Tab walks the buttons in bar order, then the subject and the message; Space presses a button.
    std::vector<QWidget*> chain;
    // Starts at the first button and keeps only widgets that Tab can reach. The focus chain is a
    // ring, so if some of the seven stops were missing, the walk would come round and add repeats,
    // which fail the comparison.
    for (QWidget* at = Button(ID_SHOW_HIDE_DETAILS); chain.size() < 7; at = at->nextInFocusChain())
        if (at->focusPolicy() & Qt::TabFocus)
            chain.push_back(at);
    EXPECT_EQ(chain, (std::vector<QWidget*>{Button(ID_SHOW_HIDE_DETAILS), Button(ID_SHOW_WEB_FORM),
                                            Button(ID_PREVIEW_INITIAL), Button(ID_PREVIEW_REMINDER),
                                            Button(ID_PREVIEW_VERIFICATION), &Pane().SubjectField(), &View()}));
    QTest::keyClick(Button(ID_PREVIEW_VERIFICATION), Qt::Key_Space);
    EXPECT_EQ(View().Kind(), ID_PREVIEW_VERIFICATION);
    // The view now shows the verification with details, so both the kind and the details must be
    // set back before the text can equal the first one.
    Click(ID_PREVIEW_INITIAL);
    Click(ID_SHOW_HIDE_DETAILS);
    EXPECT_FALSE(View().DetailsShown());
    EXPECT_EQ(View().toPlainText(), plain);
}

TEST_F(PreviewPane, TheMouseOverAPieceNamesItInTheStatusBar)
{
    // The "FIELD:Q2:" marker is in the text only while details are shown.
    Click(ID_SHOW_HIDE_DETAILS);
    const QTextCursor found = View().document()->find("FIELD:Q2:");
    ASSERT_FALSE(found.isNull());
    QTextCursor at = found;
    at.setPosition(found.selectionStart() + 2);
    // cursorRect answers in viewport coordinates, which is why the mouse is moved over the
    // viewport and not over the view itself.
    const QPoint point = View().cursorRect(at).center();
    QTest::mouseMove(View().viewport(), point);
    EXPECT_EQ(Window().StatusBar().Current().m_step, "Name Q2, Type Single Choice, Response #1");

    // Position 1 lies just after the first character, inside the note that opens the message.
    at.setPosition(1);
    QTest::mouseMove(View().viewport(), View().cursorRect(at).center());
    EXPECT_EQ(Window().StatusBar().Current().m_step, "Note");

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&View(), &leave);
    EXPECT_EQ(Window().StatusBar().Current().m_step, "");
}

TEST_F(PreviewPane, ShowsTheWebFormAndRemovesItsFileWithTheView)
{
    m_document->m_qnDoc.m_prefs.m_www.m_bUseDefault = false;
    m_document->m_qnDoc.m_prefs.m_www.m_bAttachWebForm = false;
    Click(ID_SHOW_WEB_FORM);
    // A note that attached web forms are off, and the form is still shown.
    ASSERT_EQ(m_boxes.m_boxes.size(), 1u);
    // Compares the first 43 characters, the blank after the full stop included; what follows them
    // is left open.
    EXPECT_EQ(m_boxes.m_boxes[0].text.substr(0, 43), "Attached web forms are currently disabled. ");
    EXPECT_EQ(m_boxes.m_boxes[0].helpContext, 153u);

    // A copy, because the path is still needed after the pane switch has taken the view away.
    const std::string path = View().WebFormPath();
    EXPECT_EQ(path.substr(path.size() - 4), ".htm");
    std::string page;
    ASSERT_TRUE(ReadTextFile(path, page));
    EXPECT_NE(page.find("QUORIN Web Response Form"), std::string::npos);
    EXPECT_NE(page.find("Staff survey for"), std::string::npos) << "the page takes the preview's subject";

    CWebFormPreview* window = View().WebFormWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    const QString shown = window->Browser().toPlainText();
    EXPECT_TRUE(shown.contains("QUORIN Web Response Form"));
    EXPECT_TRUE(shown.contains("[ ]")) << "a check box" << shown.toStdString();
    EXPECT_TRUE(shown.contains("( )")) << "a choice";
    EXPECT_TRUE(shown.contains("[ v]")) << "the Yes/No list, with no answer chosen";
    EXPECT_TRUE(shown.contains("[ Submit ]"));
    EXPECT_FALSE(shown.contains("QNCMD")) << "hidden fields stay hidden";

    // Must exist before the click: its script is found through PATH, which is changed only while
    // this object lives.
    CDesktopOpener opener(m_home / "bin");
    QPushButton* open = nullptr;
    // The ampersand marks the shortcut key and is part of what text() returns.
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == "&Open in Browser")
            open = button;
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    // The opener runs as a process of its own, so its log may fill some time after the click; the
    // wait ends at the first entry or after ten seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !opener.Opened().empty(); }, 10000));
    EXPECT_EQ(opener.Opened(), std::vector<std::string>{path});

    // Leaving the preview must delete the file; the window pointer is not used from here on.
    m_document->SwitchPane(PANE_EDIT);
    EXPECT_FALSE(FileExists(path));
}

TEST_F(PreviewPane, TakesTheTextSizeWithoutComposingAgain)
{
    const QString text = View().toPlainText();
    QTextCursor start(View().document());
    start.setPosition(1);
    EXPECT_DOUBLE_EQ(start.charFormat().fontPointSize(), 10.0);
    // The 200 in the command is no doubling of the point size: 10 points become 15.
    m_frame.OnCommand(ID_TEXT_SIZE_200);
    start.setPosition(1);
    EXPECT_DOUBLE_EQ(start.charFormat().fontPointSize(), 15.0);
    EXPECT_EQ(View().toPlainText(), text);
    // fontInfo tells of the font the system matched, defaultFont of the one asked for, so the
    // check can also pass where no fixed-width font is installed.
    EXPECT_TRUE(View().fontInfo().fixedPitch() || View().document()->defaultFont().fixedPitch());
}

TEST_F(PreviewPane, TheRenderedWebFormDrawsEachControl)
{
    const struct
    {
        const char* html;
        const char* shown;
    } rows[] = {
        {"<input type=checkbox name=\"A\" checked value=\"-1\">", "[x]"},
        {"<input type=radio name=\"B\"  value=\"2\">", "( )"},
        {"<INPUT TYPE=TEXT NAME=\"C\" MAXLENGTH=15 SIZE=5 value=\"1.5\">", "1.5  "},
        {"<select name=\"D\"><option value=\"-1\">Yes</option><option value=\"0\" selected>No</option></select>",
         "[No v]"},
        {"<textarea name=\"E\" rows=1 cols=60>Fine</textarea>", "Fine"},
        {"<INPUT TYPE=\"HIDDEN\" NAME=\"QNCMD_E_ID\" VALUE=\"0\">", ""},
    };
    for (const auto& row : rows) {
        QTextDocument page;
        page.setHtml(RenderFormControls(QString::fromLatin1(row.html)));
        // Outer blanks are trimmed on both sides, so "1.5" and "1.5  " compare equal, and the
        // hidden field must leave nothing at all.
        EXPECT_EQ(page.toPlainText().trimmed().replace(QChar::Nbsp, ' '), QString::fromLatin1(row.shown).trimmed())
            << row.html;
    }
}

} // namespace

TEST_F(PreviewPane, FindSelectsTheNextPlaceAndGoesRoundToTheTopOnce)
{
    CQNEmailPreview& view = View();
    const QString text = view.toPlainText();
    // Takes the second word: the text opens with "Dear colleague,", so this is "colleague," at
    // offset 5.
    const QString wanted = text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts).value(1);
    ASSERT_FALSE(wanted.isEmpty());
    // With the cursor at the end there is nothing ahead to find, so a match proves that the search
    // went round.
    QTextCursor end = view.textCursor();
    end.movePosition(QTextCursor::End);
    view.setTextCursor(end);

    CCommandState state;
    ASSERT_TRUE(view.OnUpdateCommand(ID_EDIT_FIND, state));
    EXPECT_TRUE(state.m_bEnabled) << "a read-only preview still finds";
    // Queued before the command, because OnCommand blocks in the modal dialog; the timer fires
    // inside that dialog's event loop, types the word and presses Return.
    QTimer::singleShot(0, [&] {
        auto* field =
            QApplication::activeModalWidget() ? QApplication::activeModalWidget()->findChild<QLineEdit*>() : nullptr;
        if (!field)
            return;
        field->setText(wanted);
        QTest::keyClick(field, Qt::Key_Return);
    });
    EXPECT_TRUE(view.OnCommand(ID_EDIT_FIND));
    EXPECT_EQ(view.textCursor().selectedText(), wanted);
    EXPECT_EQ(view.textCursor().selectionStart(), text.indexOf(wanted)) << "from the end it went round to the top";
}
