#pragma once
// The form documents of the program and their windows: makes and opens forms, each in a form window inside the
// main frame, saves them (asking for a name where needed) and keeps the recent files up to date.

#include "shell/app/document_manager.h"

#include <memory>
#include <vector>

class CChildFrame;
class CQuorinApp;
class CQuorinDoc;

class CFormDocuments : public CDocumentManager
{
public:
    explicit CFormDocuments(CQuorinApp& app) : m_app(app) {}
    // Closes the forms and windows that are left, without asking, and leaves the application.
    ~CFormDocuments() override;
    CFormDocuments(const CFormDocuments&) = delete;
    CFormDocuments& operator=(const CFormDocuments&) = delete;

    CQuorinDoc* NewDocument() override;
    CQuorinDoc* OpenDocument(const std::string& path) override;
    QObject* CreateAutomationDocument() override;
    bool SaveAllModified() override;
    void TextSizeChanged() override;
    std::string DescribeDocument(const CQuorinDoc& document) override;

    // Saves the window's document, under a new name when asked or when it has none; a file saved under a new
    // name joins the recent files. False when cancelled or failed.
    bool Save(CChildFrame& frame, bool asNew);
    const std::vector<CChildFrame*>& Frames() const { return m_frames; }
    // The window has gone with its document.
    void FrameGone(CChildFrame& frame);

private:
    CChildFrame* ShowInFrame(std::unique_ptr<CQuorinDoc> document);

    CQuorinApp& m_app;
    std::vector<CChildFrame*> m_frames;
};
