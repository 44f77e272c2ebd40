#include "shell/frames/form_documents.h"

#include "engine/document/quorin_doc.h"
#include "platform/core/format.h"
#include "shell/app/quorin_app.h"
#include "shell/frames/automation_document.h"
#include "shell/frames/child_frame.h"
#include "shell/frames/main_frame.h"
#include "shell/frames/qn_pane.h"
#include "shell/views/form_edit_view.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextEdit>

#include <algorithm>
#include <cstdint>

namespace {

constexpr int FRAME_WIDTH = 640;
constexpr int FRAME_HEIGHT = 480;
constexpr int FRAME_WIDTH_CHARS = 110;
constexpr int FRAME_HEIGHT_LINES = 34;
constexpr double AREA_SHARE = 0.9;

// Room for the banner, the list and a pane of useful size; most of the main window's area once it shows.
QSize FirstFrameSize(const QWidget& frame, const QMdiArea* area)
{
    const QFontMetrics metrics = frame.fontMetrics();
    QSize size =
        QSize(FRAME_WIDTH, FRAME_HEIGHT)
            .expandedTo({metrics.averageCharWidth() * FRAME_WIDTH_CHARS, metrics.height() * FRAME_HEIGHT_LINES});
    // Within the area, so that its borders and buttons can be reached even on a small screen.
    if (area && area->isVisible() && !area->viewport()->size().isEmpty())
        size = (area->viewport()->size() * AREA_SHARE).expandedTo(size).boundedTo(area->viewport()->size());
    return size;
}

// Moves the window so that it lies wholly in the area's visible part, its title bar and buttons too.
void KeepInside(QMdiSubWindow& window, const QMdiArea& area)
{
    const QSize room = area.viewport()->size();
    if (room.isEmpty())
        return;
    const QRect frame = window.geometry();
    const int x = std::clamp(frame.x(), 0, std::max(0, room.width() - frame.width()));
    const int y = std::clamp(frame.y(), 0, std::max(0, room.height() - frame.height()));
    if (x != frame.x() || y != frame.y())
        window.move(x, y);
}

} // namespace

CFormDocuments::~CFormDocuments()
{
    if (m_app.GetDocumentManager() == this)
        m_app.SetDocumentManager(nullptr);
    const std::vector<CChildFrame*> frames = m_frames;
    for (CChildFrame* frame : frames) {
        // The operator has been asked about unsaved changes; what is left is the window's state.
        frame->Document().OnCloseDocument();
        delete frame->parentWidget();
    }
}

CQuorinDoc* CFormDocuments::NewDocument()
{
    auto document = std::make_unique<CQuorinDoc>();
    if (!document->OnNewDocument())
        return nullptr;
    return &ShowInFrame(std::move(document))->Document();
}

CQuorinDoc* CFormDocuments::OpenDocument(const std::string& path)
{
    for (CChildFrame* frame : m_frames) {
        if (frame->Document().GetPathName() == path) {
            if (auto* window = qobject_cast<QMdiSubWindow*>(frame->parentWidget()))
                m_app.MainFrame()->MdiArea()->setActiveSubWindow(window);
            return &frame->Document();
        }
    }
    auto document = std::make_unique<CQuorinDoc>();
    // A file that cannot be read has been reported, and stays as it was.
    if (!document->OnOpenDocument(path))
        return nullptr;
    return &ShowInFrame(std::move(document))->Document();
}

CChildFrame* CFormDocuments::ShowInFrame(std::unique_ptr<CQuorinDoc> document)
{
    QMdiArea* area = m_app.MainFrame() ? m_app.MainFrame()->MdiArea() : nullptr;
    auto* window = new QMdiSubWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto* frame = new CChildFrame(std::move(document), *this);
    window->setWidget(frame);
    window->installEventFilter(frame);
    m_frames.push_back(frame);
    frame->SetTitle(frame->Document().GetTitle());
    frame->Document().UpdateLockIcon();
    // Sized before the area places it, so that its place is found for the size it shows at.
    window->resize(FirstFrameSize(*frame, area));
    if (area)
        area->addSubWindow(window);
    window->show();
    if (area)
        KeepInside(*window, *area);
    return frame;
}

QObject* CFormDocuments::CreateAutomationDocument()
{
    return new CAutomationDocument;
}

bool CFormDocuments::SaveAllModified()
{
    return std::all_of(m_frames.begin(), m_frames.end(), [](CChildFrame* frame) { return frame->SaveModified(); });
}

void CFormDocuments::TextSizeChanged()
{
    // Every text view of a pane shows its characters in the zoom; the grid takes it when its pane is refreshed.
    for (CChildFrame* frame : m_frames)
        if (CQNPane* pane = frame->CurrentPane()) {
            for (QTextEdit* text : pane->findChildren<QTextEdit*>()) {
                // The form editor sizes its text itself, as no edit of the operator's.
                if (auto* editor = dynamic_cast<CFormEditView*>(text))
                    editor->WrapChanged();
                else
                    m_app.ApplyTextSize(*text);
            }
            pane->Refresh();
        }
}

std::string CFormDocuments::DescribeDocument(const CQuorinDoc& document)
{
    return Sprintf("Name='%s'  State = %ld Doc='%lx'\n", document.GetTitle(),
                   static_cast<long>(document.m_qnDoc.m_bLocked ? 1 : 0),
                   static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(&document)));
}

bool CFormDocuments::Save(CChildFrame& frame, bool asNew)
{
    CQuorinDoc& document = frame.Document();
    const std::string before = document.GetPathName();
    const bool saved = asNew ? document.OnFileSaveAs() : document.DoFileSave();
    if (saved && document.GetPathName() != before)
        m_app.RecentFiles().Add(document.GetPathName());
    return saved;
}

void CFormDocuments::FrameGone(CChildFrame& frame)
{
    std::erase(m_frames, &frame);
}
