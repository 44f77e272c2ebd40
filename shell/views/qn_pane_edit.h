#pragma once
// The Edit pane: the form editor on the left two thirds and its field list on the right third, under a dialog
// bar with the buttons that insert questions and responses, the tool bars of question types, delimiters and
// label modes, and the fields of the selected question. The editor is the pane's view: menu commands reach it.

#include "shell/frames/qn_pane.h"

#include <QSplitter>

class CFormEditListView;
class CFormEditView;
class CPaneToolBar;
class CToolBarImageList;

class CQNPaneEdit : public CQNPane
{
public:
    CQNPaneEdit(CQuorinDoc& document, int index, QWidget* parent);
    ~CQNPaneEdit() override;

    // Builds the bar and the two views and fills the editor from the document's form.
    bool Create() override;

    CFormEditView& Editor() const { return *m_editor; }
    CFormEditListView& FieldList() const { return *m_fieldList; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateBar();
    // The editor takes two thirds of the width, the field list one.
    void LayoutPanes(int width);

    std::unique_ptr<CToolBarImageList> m_fieldImages;
    std::unique_ptr<CToolBarImageList> m_locationImages;
    std::unique_ptr<CToolBarImageList> m_kindImages;
    CPaneToolBar* m_fieldTools = nullptr;
    CPaneToolBar* m_locationTools = nullptr;
    QSplitter* m_splitter = nullptr;
    CFormEditView* m_editor = nullptr;
    CFormEditListView* m_fieldList = nullptr;
};
