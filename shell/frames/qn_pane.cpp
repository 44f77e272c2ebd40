#include "shell/frames/qn_pane.h"

CQNPane::CQNPane(CQuorinDoc& document, int index, std::string title, std::string description, QWidget* parent)
    : QWidget(parent), m_document(document), m_index(index), m_title(std::move(title)),
      m_description(std::move(description))
{
}
