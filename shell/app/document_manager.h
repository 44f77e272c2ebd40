#pragma once
// Where the application reaches the form documents and their windows: the form window side implements this
// and hands it to the application (CQuorinApp::SetDocumentManager). Until one is installed the file commands
// are disabled and a requested file is not opened.

#include <string>

class CQuorinDoc;
class QObject;

class CDocumentManager
{
public:
    virtual ~CDocumentManager() = default;

    // A new untitled form in a window of its own; null when it could not be made (already reported).
    virtual CQuorinDoc* NewDocument() = 0;
    // Opens the form file in a window, or activates the window that already shows it; null when it could not
    // be opened (already reported).
    virtual CQuorinDoc* OpenDocument(const std::string& path) = 0;
    // A form without a window for an automation client, as the object that serves it on the bus (interface
    // com.kestrane.Quorin.Document); the object is released by its client. Null when it could not be made.
    virtual QObject* CreateAutomationDocument() = 0;
    // Asks about every modified form whether to save it; false when the operator cancels.
    virtual bool SaveAllModified() = 0;
    // The text zoom changed: every view of every open form applies CQuorinApp::m_zoom.
    virtual void TextSizeChanged() = 0;
    // The diagnostic line of one open form, "Name='%s'  State = %ld Doc='%lx'\n".
    virtual std::string DescribeDocument(const CQuorinDoc& document) = 0;
};
