#include "engine/document/document_window.h"
#include "shell/frames/qn_pane.h"
#include "shell/views/qn_pane_db.h"
#include "shell/views/qn_pane_edit.h"
#include "shell/views/qn_pane_preview.h"

// The pane kinds, one for each navigation item that has a pane of its own.
std::unique_ptr<CQNPane> CreatePane(CQuorinDoc& document, int index, QWidget* parent)
{
    std::unique_ptr<CQNPane> pane;
    switch (index) {
    case PANE_EDIT:
        pane = std::make_unique<CQNPaneEdit>(document, index, parent);
        break;
    case PANE_PREVIEW:
        pane = std::make_unique<CQNPaneEmailPreview>(document, index, parent);
        break;
    case PANE_DATA:
        pane = std::make_unique<CQNPaneDB>(document, index, parent);
        break;
    default:
        pane = std::make_unique<CQNPaneNull>(document, index, parent);
        break;
    }
    if (!pane->Create())
        return nullptr;
    return pane;
}
