#pragma once
// The field list beside the form editor: one row per question and response in text order, with its kind, name,
// type, width, decimals, label and what is wrong with it. Selecting rows selects the fields' text in the editor;
// the editor's selection selects the rows of its targets.

#include "engine/model/target.h"
#include "foundation/ui/ks_ob_list.h"
#include "foundation/ui/tool_bar_image_list.h"

class CFormEditView;

class CFormEditListView : public CKSObListView<CQNTarget>
{
public:
    CFormEditListView(CFormEditView& editor, QWidget* parent = nullptr);

    // Selects the rows first to last (both -1 for none) and brings them into view.
    void SyncSelection(int first, int last);
    void RedrawItem(int index);

protected:
    void DrawSubItem(QPainter& painter, const QRect& cell, const CQNTarget& target, int row, int column) override;
    void OnItemChanged(int row) override;

private:
    CFormEditView& m_editor;
    bool m_bSyncing = false;
    CToolBarImageList m_kinds;
    CToolBarImageList m_types;
};
