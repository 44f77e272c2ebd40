#pragma once
// The form window: the content of the MDI child that shows one form document, which it owns. The caption
// banner runs across the top; below it the navigation list stands beside the current work pane, and the
// window's own status bar shows the document's long operations. It answers the form commands of its document
// (Save, Save As, Close, Lock, the imports).

#include "engine/document/document_window.h"
#include "foundation/ui/progress_status_bar.h"
#include "shell/frames/command_target.h"

#include <QStatusBar>
#include <QWidget>

#include <memory>

class CCaptionBanner;
class CFormDocuments;
class CQNPane;
class CQNViewList;
class CQuorinDoc;
class QHBoxLayout;

class CChildFrame : public QWidget, public DocumentWindow, public CCommandTarget
{
public:
    // Becomes the document's window and shows the preview.
    CChildFrame(std::unique_ptr<CQuorinDoc> document, CFormDocuments& documents, QWidget* parent = nullptr);
    ~CChildFrame() override;

    CQuorinDoc& Document() const { return *m_document; }
    CQNPane* CurrentPane() const { return m_pane; }
    CCaptionBanner& Banner() const { return *m_banner; }
    CQNViewList& ViewList() const { return *m_viewList; }
    CProgressStatusBar& StatusBar() { return m_statusBar; }

    // Asks whether to save a modified document; false when the operator cancels or the save failed.
    bool SaveModified();

    void ShowPane(int index) override;
    void SetTitle(const std::string& title) override;
    void SetLockIcon(bool locked) override;
    // While the Edit pane is shown its editor holds the form's working copy; otherwise the document's form is
    // the only one.
    void StoreEditor() override;
    void ReloadEditor() override;
    Progress* GetStatusBar() override { return &m_statusBar; }
    FrameSize GetFrameSize() const override;
    QWidget* DialogParent() override { return this; }

    // Rows were added to the form's data: the Data pane, when it is shown, shows them at once.
    void ShowNewRecords();

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CCommandState& state) override;

    // The MDI child's close: asks about unsaved changes, then closes the document.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<CQuorinDoc> m_document;
    CFormDocuments& m_documents;
    CProgressStatusBar m_statusBar;
    CCaptionBanner* m_banner;
    CQNViewList* m_viewList;
    QHBoxLayout* m_paneRow;
    CQNPane* m_pane = nullptr;
    bool m_bClosed = false;
};
