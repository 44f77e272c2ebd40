#include "shell/frames/qn_pane.h"

#include "engine/document/document_window.h"
#include "shell/frames/pane_dialog_bar.h"

#include <QVBoxLayout>

CQNPane::CQNPane(CQuorinDoc& document, int index, std::string title, std::string description, QWidget* parent)
    : QWidget(parent), m_document(document), m_index(index), m_title(std::move(title)),
      m_description(std::move(description))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

void CQNPane::Refresh()
{
    if (layout())
        layout()->activate();
    update();
    if (m_paneView)
        m_paneView->update();
}

bool CQNPane::OnCommand(int id)
{
    auto* target = dynamic_cast<CCommandTarget*>(m_paneView);
    return target && target->OnCommand(id);
}

bool CQNPane::OnUpdateCommand(int id, CCommandState& state)
{
    auto* target = dynamic_cast<CCommandTarget*>(m_paneView);
    return target && target->OnUpdateCommand(id, state);
}

CPaneDialogBar& CQNPane::CreateDialogBar()
{
    if (!m_dialogBar) {
        m_dialogBar = new CPaneDialogBar(this);
        m_column->insertWidget(0, m_dialogBar);
    }
    return *m_dialogBar;
}

void CQNPane::SetContent(QWidget* content)
{
    content->setParent(this);
    m_column->addWidget(content, 1);
}

bool CQNPaneNull::Create()
{
    setAutoFillBackground(true);
    QPalette gray = palette();
    gray.setColor(QPalette::Window, gray.color(QPalette::Mid));
    setPalette(gray);
    return true;
}
