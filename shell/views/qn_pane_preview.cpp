/*
 * Builds the preview pane in Create: two tool bars and a read-only subject field go into the
 * dialog bar, and the message view becomes the pane's content. A click sends the button's command
 * to the view, after which the buttons read their checked states back from it, so the view owns
 * the state and the bar only mirrors it. Buttons are looked up by command across both bars.
 */
#include "shell/views/qn_pane_preview.h"

#include "foundation/ui/pane_tool_bar.h"
#include "foundation/ui/svg_icon.h"
#include "shell/app/help_viewer.h"
#include "shell/frames/pane_dialog_bar.h"
#include "shell/views/email_preview.h"

#include <QAction>
#include <QIcon>
#include <QLineEdit>

#include <array>

namespace {

constexpr const char* TITLE = "Email Form";
constexpr const char* DESCRIPTION = "View email version of form";

// The detail buttons and the message kinds stand under labels of their own, so each half of the bar's buttons is
// a tool bar; the values are those the buttons stand for.
constexpr std::array<ToolBarButtonEntry, 2> DETAIL_BUTTONS = {{
    {ID_SHOW_HIDE_DETAILS, TBBS_CHECKBOX, 1, "Show/Hide Details", 0},
    {ID_SHOW_WEB_FORM, TBBS_BUTTON, 1, "Web Form", 0},
}};
constexpr std::array<ToolBarButtonEntry, 3> KIND_BUTTONS = {{
    {ID_PREVIEW_INITIAL, TBBS_BUTTON, 2001, "Preview Initial Form", 0},
    {ID_PREVIEW_REMINDER, TBBS_BUTTON, 2002, "Preview Reminder", 0},
    {ID_PREVIEW_VERIFICATION, TBBS_BUTTON, 2003, "Preview Verification", 0},
}};

// Gives the button of a command its status prompt and icon. Each command listed must also stand in
// one of the two button tables, since Create uses the button it finds without a test for null.
struct ButtonLook
{
    int command;
    const char* prompt;
    const char* icon;
};

constexpr ButtonLook BUTTON_LOOKS[] = {
    {ID_SHOW_HIDE_DETAILS, "Show/Hide  Details", ":/icons/preview_details.svg"},
    {ID_SHOW_WEB_FORM, "Show Web Form", ":/icons/preview_web_form.svg"},
    {ID_PREVIEW_INITIAL, "Preview Initial Form", ":/icons/preview_initial.svg"},
    {ID_PREVIEW_REMINDER, "Preview Reminder", ":/icons/preview_reminder.svg"},
    {ID_PREVIEW_VERIFICATION, "Preview Verification", ":/icons/preview_verification.svg"},
};

// A caption with the place and width that are handed to the bar's AddLabel together with the
// control it names.
struct BarLabel
{
    const char* caption;
    int x;
    int width;
};

constexpr BarLabel DETAIL_LABEL = {"Detail", 0, 124};
constexpr BarLabel KIND_LABEL = {"Form Type", 225, 150};
constexpr BarLabel SUBJECT_LABEL = {"Subject", 445, 150};
constexpr int ICON_PIXELS = 24;
// Room for a subject of some forty characters while the pane is wide enough, and for a few in a narrow window.
constexpr int SUBJECT_CHARACTERS = 40;
constexpr int NARROW_SUBJECT_CHARACTERS = 8;

// Measures its width in average characters, so it follows the font. The layout starts from the
// wide hint of 40 characters and may shrink the field to 8; the heights stay those of a plain line
// edit.
class CSubjectField : public QLineEdit
{
public:
    explicit CSubjectField(QWidget* parent) : QLineEdit(parent) {}

    QSize sizeHint() const override
    {
        return {fontMetrics().averageCharWidth() * SUBJECT_CHARACTERS, QLineEdit::sizeHint().height()};
    }
    QSize minimumSizeHint() const override
    {
        return {fontMetrics().averageCharWidth() * NARROW_SUBJECT_CHARACTERS, QLineEdit::minimumSizeHint().height()};
    }
};

} // namespace

CQNPaneEmailPreview::CQNPaneEmailPreview(CQuorinDoc& document, int index, QWidget* parent)
    : CQNPane(document, index, TITLE, DESCRIPTION, parent)
{
}

bool CQNPaneEmailPreview::Create()
{
    SetHelpId(*this, IDD_PREVIEW_BAR);
    CPaneDialogBar& bar = CreateDialogBar();
    SetHelpId(bar, IDD_PREVIEW_BAR);

    m_detailBar = new CPaneToolBar(IDR_PREVIEW_TOOLBAR, &bar);
    m_detailBar->CreateButtons(DETAIL_BUTTONS, nullptr);
    m_kindBar = new CPaneToolBar(IDR_PREVIEW_TOOLBAR, &bar);
    m_kindBar->CreateButtons(KIND_BUTTONS, nullptr);
    m_preview = new CQNEmailPreview(Document(), this);
    for (CPaneToolBar* tools : {m_detailBar, m_kindBar}) {
        tools->setIconSize(QSize(ICON_PIXELS, ICON_PIXELS));
        for (QAction* action : tools->actions()) {
            const int command = action->data().toInt();
            // Every button but the web form's shows a state: the details, or the message kind chosen.
            action->setCheckable(true);
            // Qt flips a checkable action before it sends triggered, so a click on the kind
            // already chosen would leave its button unchecked; UpdateButtons puts back what the
            // view reports. Setting a check sends toggled, not triggered, so this handler is not
            // entered again.
            connect(action, &QAction::triggered, this, [this, command] {
                m_preview->OnCommand(command);
                UpdateButtons();
            });
        }
    }
    // Must follow the loop above, which made every button checkable. UpdateButtons then passes
    // this one by.
    ButtonFor(ID_SHOW_WEB_FORM)->setCheckable(false);
    for (const ButtonLook& look : BUTTON_LOOKS) {
        QAction* action = ButtonFor(look.command);
        action->setIcon(SvgIcon(look.icon));
        action->setStatusTip(look.prompt);
        // The tip is the action's own text, while the status bar gets the prompt from the table.
        action->setToolTip(action->text());
    }
    // In a narrow window the subject gives way; the buttons stay in sight.
    for (CPaneToolBar* tools : {m_detailBar, m_kindBar})
        tools->setMinimumWidth(tools->sizeHint().width());

    m_subject = new CSubjectField(&bar);
    m_subject->setObjectName(QString::number(IDC_PREVIEW_SUBJECT));
    m_subject->setReadOnly(true);
    m_subject->setAccessibleName(SUBJECT_LABEL.caption);

    bar.AddLine();
    bar.AddLabel(DETAIL_LABEL.caption, false, DETAIL_LABEL.width, m_detailBar, DETAIL_LABEL.x);
    bar.AddLabel(KIND_LABEL.caption, false, KIND_LABEL.width, m_kindBar, KIND_LABEL.x);
    bar.AddLabel(SUBJECT_LABEL.caption, false, SUBJECT_LABEL.width, m_subject, SUBJECT_LABEL.x);

    // Tab walks the buttons in bar order, then the subject, then the message; Space presses a button.
    QWidget* previous = nullptr;
    for (const CPaneToolBar* tools : {m_detailBar, m_kindBar})
        for (QAction* action : tools->actions())
            if (QWidget* button = tools->widgetForAction(action)) {
                // Qt keeps the tab order as a chain of pairs, so each call has to start from the
                // widget where the last one ended.
                button->setFocusPolicy(Qt::TabFocus);
                if (previous)
                    setTabOrder(previous, button);
                previous = button;
            }
    setTabOrder(previous, m_subject);
    setTabOrder(m_subject, m_preview);

    // The view has its subject field before it builds the first message, and the buttons are read
    // last, so they show the state the view has after the build.
    m_preview->SetSubjectField(m_subject);
    SetContent(m_preview);
    SetPaneView(m_preview);
    m_preview->BuildPreview();
    UpdateButtons();
    return true;
}

// The bars are null until Create has made them; the test for that lets an early call return null.
QAction* CQNPaneEmailPreview::ButtonFor(int command) const
{
    for (const CPaneToolBar* tools : {m_detailBar, m_kindBar})
        if (QAction* action = tools ? tools->ActionFor(command) : nullptr)
            return action;
    return nullptr;
}

void CQNPaneEmailPreview::UpdateButtons()
{
    for (const CPaneToolBar* tools : {m_detailBar, m_kindBar})
        for (QAction* action : tools->actions()) {
            // A fresh state for each button keeps one answer from leaking into the next. When the
            // view does not know the command, the check is left as it was.
            CCommandState state;
            if (action->isCheckable() && m_preview->OnUpdateCommand(action->data().toInt(), state))
                action->setChecked(state.m_bChecked);
        }
}
