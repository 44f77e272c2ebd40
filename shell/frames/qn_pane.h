#pragma once
// A work pane: what fills the right side of a form window below the caption banner. Each kind gives the
// banner its title and description; the window makes the pane for the navigation item chosen and deletes the
// one it replaces. The empty pane stands where no pane of the kind exists.

#include <string>

#include <QWidget>

class CQuorinDoc;

class CQNPane : public QWidget
{
public:
    CQNPane(CQuorinDoc& document, int index, std::string title, std::string description, QWidget* parent);

    CQuorinDoc& Document() const { return m_document; }
    // The PaneIndex that the pane was made for.
    int Index() const { return m_index; }
    const std::string& Title() const { return m_title; }
    const std::string& Description() const { return m_description; }

private:
    CQuorinDoc& m_document;
    int m_index;
    std::string m_title;
    std::string m_description;
};

class CQNPaneNull : public CQNPane
{
public:
    CQNPaneNull(CQuorinDoc& document, int index, QWidget* parent) : CQNPane(document, index, {}, {}, parent) {}
};
