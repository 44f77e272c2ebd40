#pragma once
// The window that shows a form's web page as the respondent would see it: the page rendered with its inputs
// drawn as text (boxes, choice marks, fields with their values). The page's hidden fields are left out. A
// button opens the page's file in the desktop's browser.

#include <QDialog>

#include <string>

class QTextBrowser;

// The page with every form control replaced by a picture of it in text that the rich-text renderer can show.
QString RenderFormControls(const QString& page);

class CWebFormPreview : public QDialog
{
public:
    explicit CWebFormPreview(QWidget* parent);

    // Shows the page that was written to the file, and brings the window to the front.
    void ShowPage(const std::string& path, const std::string& page);

    QTextBrowser& Browser() const { return *m_browser; }

private:
    QTextBrowser* m_browser;
    std::string m_path;
};
