/*
 * Composes the previewed message from the form's settings straight into this rich text view. One
 * table row ties a preview command to the settings section of its template and to the composer's
 * action, so subject and body are of the same kind. The commands change m_kind or m_details and
 * then rebuild the whole preview. The web page takes the subject left by the last build, so
 * BuildPreview has to run before ShowWebForm for the page to carry it.
 */
#include "shell/views/email_preview.h"

#include "engine/database/data_set.h"
#include "engine/document/quorin_doc.h"
#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "foundation/ui/rich_edit.h"
#include "foundation/ui/window_text.h"
#include "shell/app/help_viewer.h"
#include "shell/views/web_form_preview.h"

#include <QLineEdit>

namespace {

constexpr const char* WEB_FORM_EXTENSION = "htm";
constexpr const char* WEB_FORMS_DISABLED =
    "Attached web forms are currently disabled.  Check the 'Attach Web Form' option in the 'Settings:Web' dialog "
    "to include them with your forms.";
constexpr unsigned WEB_SETTINGS_HELP = 153;

// A new kind needs a row here, and also a case in TemplateOf when its section has a settings class
// of its own.
struct MessageKind
{
    int command;
    int section;
    long action;
};

// The first row also stands for any other command.
constexpr MessageKind MESSAGE_KINDS[] = {
    {ID_PREVIEW_INITIAL, PREFS_OUTGOING, ACTION_INITIAL},
    {ID_PREVIEW_REMINDER, PREFS_REMINDER, ACTION_REMINDER},
    {ID_PREVIEW_VERIFICATION, PREFS_VERIFICATION, ACTION_VERIFICATION},
};

const MessageKind& KindOf(int command)
{
    for (const MessageKind& kind : MESSAGE_KINDS)
        if (kind.command == command)
            return kind;
    return MESSAGE_KINDS[0];
}

// The settings class differs by section and is a template argument, so the choice is made by a
// switch and cannot be a value in the table.
const CMessageTemplate& TemplateOf(CQNDoc& document, int section)
{
    switch (section) {
    case PREFS_REMINDER:
        return document.Settings<CPrefsReminder>(section).m_template;
    case PREFS_VERIFICATION:
        return document.Settings<CPrefsVerification>(section).m_template;
    default:
        return document.Settings<CPrefsOutgoing>(PREFS_OUTGOING).m_template;
    }
}

} // namespace

CQNEmailPreview::CQNEmailPreview(CQuorinDoc& document, QWidget* parent)
    : CQNRichPreview(document, parent), m_webFormPath(MakeTempFileName({}, WEB_FORM_EXTENSION))
{
    SetHelpId(*this, PREVIEW_HELP_ID);
}

CQNEmailPreview::~CQNEmailPreview()
{
    RemoveFile(m_webFormPath, false);
}

void CQNEmailPreview::BuildPreview()
{
    CQNDoc& document = Document().m_qnDoc;
    const MessageKind& kind = KindOf(m_kind);
    // Keeps the resolved command, so that after a fallback to the first row OnUpdateCommand checks
    // the button of the message really shown.
    m_kind = kind.command;
    m_subject = document.ReplacePlaceholders(TemplateOf(document, kind.section).m_subject, nullptr);
    if (m_subjectField)
        SetWindowTextIfChanged(*m_subjectField, m_subject);

    CTextEditRichText view(*this);
    document.ComposeMessage(nullptr, &view, nullptr, kind.action, m_details, &Spans());
    ApplyTextSize();
}

void CQNEmailPreview::ShowWebForm()
{
    CQNDoc& document = Document().m_qnDoc;
    // Only a notice: the page is still made and shown while attaching is switched off.
    if (!document.Settings<CPrefsWWW>(PREFS_WWW).m_bAttachWebForm)
        NotifyUser(WEB_FORMS_DISABLED, MB_HELP | MB_ICONINFORMATION, WEB_SETTINGS_HELP);
    const std::optional<std::string> page = document.CreateWebForm(m_subject, nullptr);
    // When the page cannot be made or written, ShowPage is not called and a window already open is
    // not told to load anything.
    if (!page || !WriteTextFile(m_webFormPath, *page, true))
        return;
    // The QPointer turns null when the window is destroyed, so the next call makes a new window
    // and does not use a dead pointer.
    if (!m_webForm)
        m_webForm = new CWebFormPreview(this);
    m_webForm->ShowPage(m_webFormPath, *page);
}

bool CQNEmailPreview::OnCommand(int id)
{
    switch (id) {
    case ID_PREVIEW_INITIAL:
    case ID_PREVIEW_REMINDER:
    case ID_PREVIEW_VERIFICATION:
        m_kind = id;
        BuildPreview();
        return true;
    case ID_SHOW_HIDE_DETAILS:
        m_details = !m_details;
        BuildPreview();
        return true;
    case ID_SHOW_WEB_FORM:
        ShowWebForm();
        return true;
    default:
        return CQNRichPreview::OnCommand(id);
    }
}

bool CQNEmailPreview::OnUpdateCommand(int id, CCommandState& state)
{
    switch (id) {
    case ID_PREVIEW_INITIAL:
    case ID_PREVIEW_REMINDER:
    case ID_PREVIEW_VERIFICATION:
        state.m_bChecked = m_kind == id;
        return true;
    case ID_SHOW_HIDE_DETAILS:
        state.m_bChecked = m_details;
        return true;
    case ID_SHOW_WEB_FORM:
        return true;
    default:
        return CQNRichPreview::OnUpdateCommand(id, state);
    }
}
