#pragma once
// A work pane: what fills the right side of a form window below the caption banner. Each kind gives the
// banner its title and description, may carry a dialog bar of labelled controls across its top, and registers one
// view as the document's pane view: the window focuses it when the pane is shown, and menu commands reach it
// through the pane. The window makes the pane for the navigation item chosen (CreatePane) and deletes the one it
// replaces. The empty pane stands where no pane of the kind exists.

#include "shell/frames/command_target.h"

#include <memory>
#include <string>

#include <QWidget>

class CPaneDialogBar;
class CQuorinDoc;
class QVBoxLayout;

class CQNPane : public QWidget, public CCommandTarget
{
public:
    CQNPane(CQuorinDoc& document, int index, std::string title, std::string description, QWidget* parent);

    // Builds the pane's bar and views; false when a part of it cannot be made (a failing record set has said why).
    virtual bool Create() = 0;
    // Lays the pane out again and repaints it and its views.
    virtual void Refresh();

    CQuorinDoc& Document() const { return m_document; }
    // The PaneIndex that the pane was made for.
    int Index() const { return m_index; }
    const std::string& Title() const { return m_title; }
    const std::string& Description() const { return m_description; }
    // The view that the pane registered with the document; null until Create made it.
    QWidget* PaneView() const { return m_paneView; }

    // Commands go to the pane view when it handles them.
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CCommandState& state) override;

protected:
    // The bar across the pane's top, made on first use.
    CPaneDialogBar& CreateDialogBar();
    // The widget below the bar that holds the pane's views; the pane owns it.
    void SetContent(QWidget* content);
    void SetPaneView(QWidget* view) { m_paneView = view; }

private:
    CQuorinDoc& m_document;
    int m_index;
    std::string m_title;
    std::string m_description;
    QVBoxLayout* m_column;
    CPaneDialogBar* m_dialogBar = nullptr;
    QWidget* m_paneView = nullptr;
};

// The empty pane: gray, with no bar and no view.
class CQNPaneNull : public CQNPane
{
public:
    CQNPaneNull(CQuorinDoc& document, int index, QWidget* parent) : CQNPane(document, index, {}, {}, parent) {}
    bool Create() override;
};

// The pane of the kind that the PaneIndex names, created; null when it could not be made. An index without a pane
// of its own gives the empty pane.
std::unique_ptr<CQNPane> CreatePane(CQuorinDoc& document, int index, QWidget* parent);
