#include "shell/frames/child_frame.h"

#include "engine/document/quorin_doc.h"
#include "foundation/errors.h"
#include "foundation/ui/svg_icon.h"
#include "platform/core/format.h"
#include "shell/app/commands.h"
#include "shell/frames/form_documents.h"
#include "shell/frames/form_mail.h"
#include "shell/frames/navigation.h"
#include "shell/frames/qn_pane.h"
#include "shell/views/document_commands.h"
#include "shell/views/form_edit_view.h"
#include "shell/views/qn_pane_db.h"
#include "shell/views/qn_pane_edit.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// The message pane, the counter and the spare pane take room while nothing runs.
constexpr std::uint32_t IDLE_PANES = 25;
constexpr const char* LOCKED_ICON = ":/icons/form_locked.svg";
constexpr const char* UNLOCKED_ICON = ":/icons/form_unlocked.svg";

} // namespace

CChildFrame::CChildFrame(std::unique_ptr<CQuorinDoc> document, CFormDocuments& documents, QWidget* parent)
    : QWidget(parent), m_document(std::move(document)), m_documents(documents)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_banner = new CCaptionBanner(this);
    column->addWidget(m_banner);
    m_paneRow = new QHBoxLayout;
    m_paneRow->setSpacing(0);
    m_viewList = new CQNViewList(*m_document, this);
    m_viewList->setFixedWidth(m_viewList->sizeHint().width());
    m_paneRow->addWidget(m_viewList);
    column->addLayout(m_paneRow, 1);
    column->addWidget(m_statusBar.Create(this));
    m_statusBar.PushStatus({}, IDLE_PANES, -1);

    m_document->SetWindow(this);
    m_document->SwitchPane(PANE_PREVIEW);
    SetTitle(m_document->GetTitle());
    m_document->UpdateLockIcon();
}

CChildFrame::~CChildFrame()
{
    m_document->SetWindow(nullptr);
    m_documents.FrameGone(*this);
    // A pane may hold the document's record sets; it goes before the document.
    delete m_pane;
    m_pane = nullptr;
}

void CChildFrame::ShowPane(int index)
{
    // The editor's text reaches the form before the new pane reads it.
    StoreEditor();
    std::unique_ptr<CQNPane> pane = CreatePane(*m_document, index, this);
    // A pane that cannot be made gives way to the preview, and that to the empty pane.
    if (!pane && index != PANE_PREVIEW)
        pane = CreatePane(*m_document, PANE_PREVIEW, this);
    if (!pane)
        pane = CreatePane(*m_document, -1, this);
    if (m_pane) {
        // The layout hands back the item that held the old pane.
        delete m_paneRow->replaceWidget(m_pane, pane.get());
        delete m_pane;
    } else {
        m_paneRow->addWidget(pane.get(), 1);
    }
    m_pane = pane.release();
    m_banner->SetCaption(index, m_pane->Title(), m_pane->Description());
    m_pane->show();
    m_pane->Refresh();
    if (QWidget* view = m_pane->PaneView())
        view->setFocus(Qt::OtherFocusReason);
}

void CChildFrame::StoreEditor()
{
    if (auto* edit = dynamic_cast<CQNPaneEdit*>(m_pane))
        edit->Editor().DoDataExchange(true);
}

void CChildFrame::ReloadEditor()
{
    if (auto* edit = dynamic_cast<CQNPaneEdit*>(m_pane))
        edit->Editor().DoDataExchange(false);
}

void CChildFrame::SetTitle(const std::string& title)
{
    setWindowTitle(QString::fromStdString(title));
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->setWindowTitle(windowTitle());
}

void CChildFrame::SetLockIcon(bool locked)
{
    // A new window is told twice, before and after it has its sub-window: the icon is read once.
    const QVariant shown = property("locked");
    if (!shown.isValid() || shown.toBool() != locked) {
        setWindowIcon(SvgIcon(locked ? LOCKED_ICON : UNLOCKED_ICON));
        setProperty("locked", locked);
    }
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->setWindowIcon(windowIcon());
}

FrameSize CChildFrame::GetFrameSize() const
{
    const QWidget* frame = parentWidget() ? parentWidget() : this;
    return {frame->width(), frame->height()};
}

bool CChildFrame::SaveModified()
{
    if (!m_document->IsModified())
        return true;
    const std::string question = Sprintf("Save changes to %s?", m_document->GetTitle());
    switch (NotifyUser(question, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDYES:
        return m_documents.Save(*this, false);
    case IDNO:
        return true;
    default:
        return false;
    }
}

bool CChildFrame::OnCommand(int id)
{
    if (m_pane && m_pane->OnCommand(id))
        return true;
    switch (id) {
    case ID_FILE_SAVE:
        m_documents.Save(*this, false);
        return true;
    case ID_FILE_SAVE_AS:
        m_documents.Save(*this, true);
        return true;
    case ID_FILE_CLOSE:
        if (parentWidget())
            parentWidget()->close();
        return true;
    case ID_LOCK:
        m_document->OnLock();
        return true;
    case ID_FILE_SEND_MAIL:
        SendFormFile(*m_document, this);
        return true;
    case ID_IMPORT_SINGLE:
        m_document->OnImportSingle();
        ShowNewRecords();
        return true;
    case ID_IMPORT_TEXT_FILE:
        m_document->OnImportTextFile();
        ShowNewRecords();
        return true;
    case ID_IMPORT_DATABASE:
        m_document->OnImportDatabase();
        return true;
    case ID_IMPORT_ADDRESS_BOOK:
        m_document->OnImportAddressBook();
        ShowNewRecords();
        return true;
    case ID_SEND_ANONYMOUS_FORM:
        SendAnonymousForm(*m_document);
        return true;
    case ID_EXPORT_WEB_FORM:
        ExportWebForm(*m_document);
        return true;
    default:
        return false;
    }
}

void CChildFrame::ShowNewRecords()
{
    if (auto* data = dynamic_cast<CQNPaneDB*>(m_pane))
        data->ShowNewRecords();
}

bool CChildFrame::OnUpdateCommand(int id, CCommandState& state)
{
    if (m_pane && m_pane->OnUpdateCommand(id, state))
        return true;
    switch (id) {
    case ID_FILE_SAVE:
        state.m_bEnabled = m_document->CanSave();
        return true;
    case ID_FILE_SAVE_AS:
    case ID_FILE_CLOSE:
    case ID_SEND_ANONYMOUS_FORM:
    case ID_EXPORT_WEB_FORM:
    case ID_FILE_SEND_MAIL:
        return true;
    case ID_LOCK:
        state.m_text = m_document->GetLockCommandText();
        return true;
    case ID_IMPORT_SINGLE:
    case ID_IMPORT_TEXT_FILE:
    case ID_IMPORT_DATABASE:
    case ID_IMPORT_ADDRESS_BOOK:
        state.m_bEnabled = m_document->CanImport();
        return true;
    default:
        return false;
    }
}

bool CChildFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Close && !m_bClosed) {
        if (!SaveModified()) {
            event->ignore();
            return true;
        }
        m_bClosed = true;
        m_document->OnCloseDocument();
    }
    return QWidget::eventFilter(watched, event);
}
