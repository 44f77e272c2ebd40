#pragma once
// The Preview pane: the e-mail preview below a dialog bar with the detail and message-kind buttons and the
// read-only subject of the message shown.

#include "shell/frames/qn_pane.h"

class CPaneToolBar;
class CQNEmailPreview;
class QLineEdit;

// The pane's bar, which is also the help id of the pane, and its controls.
enum PreviewBarControl : int
{
    IDD_PREVIEW_BAR = 216,
    IDR_PREVIEW_TOOLBAR = 202,
    IDC_PREVIEW_SUBJECT = 1111,
};

class CQNPaneEmailPreview : public CQNPane
{
public:
    CQNPaneEmailPreview(CQuorinDoc& document, int index, QWidget* parent);

    bool Create() override;

    CQNEmailPreview& Preview() const { return *m_preview; }
    QLineEdit& SubjectField() const { return *m_subject; }
    // The button of a tool-bar command; null for another command.
    QAction* ButtonFor(int command) const;

private:
    // The buttons show the view's states: the message kind and the details.
    void UpdateButtons();

    CPaneToolBar* m_detailBar = nullptr;
    CPaneToolBar* m_kindBar = nullptr;
    QLineEdit* m_subject = nullptr;
    CQNEmailPreview* m_preview = nullptr;
};
