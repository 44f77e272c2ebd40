#pragma once
// The Preview pane's view: the e-mail that the form would send, composed without a record, for the initial
// request, a reminder or a verification, with the responses' places empty or showing what the engine writes
// for them. It puts the message's subject into the pane's subject field, and shows the form's web page. The
// page is written to a temporary file of the view, which goes with the view.

#include "shell/views/rich_preview.h"
#include "shell/views/web_form_preview.h"

#include <QPointer>

#include <string>

class QLineEdit;

// The commands of the Preview pane's tool bar.
enum PreviewCommand : int
{
    ID_PREVIEW_INITIAL = 32919,
    ID_PREVIEW_REMINDER = 32920,
    ID_PREVIEW_VERIFICATION = 32921,
    ID_SHOW_HIDE_DETAILS = 32955,
    ID_SHOW_WEB_FORM = 32956,
};

// The help id of the message view.
constexpr unsigned PREVIEW_HELP_ID = 202;

class CQNEmailPreview : public CQNRichPreview
{
public:
    CQNEmailPreview(CQuorinDoc& document, QWidget* parent);
    ~CQNEmailPreview() override;

    // The field that shows the subject; the pane owns it.
    void SetSubjectField(QLineEdit* field) { m_subjectField = field; }

    // Composes the message of the chosen kind into the view, and its subject into the subject field.
    void BuildPreview();
    // Writes the web form to the view's file and shows it.
    void ShowWebForm();

    bool DetailsShown() const { return m_details; }
    // The command of the message kind shown.
    int Kind() const { return m_kind; }
    const std::string& Subject() const { return m_subject; }
    const std::string& WebFormPath() const { return m_webFormPath; }
    // The window that shows the web form; null until it was shown.
    CWebFormPreview* WebFormWindow() const { return m_webForm; }

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CCommandState& state) override;

private:
    bool m_details = false;
    int m_kind = ID_PREVIEW_INITIAL;
    std::string m_subject;
    std::string m_webFormPath;
    QLineEdit* m_subjectField = nullptr;
    QPointer<CWebFormPreview> m_webForm;
};
