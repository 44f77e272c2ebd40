#pragma once
// The two fixtures of a form window around its work pane: the caption banner, which names the pane shown, and
// the navigation list, whose five items switch the document's panes (or open its settings or its report).

#include <QListWidget>
#include <QWidget>

#include <string>

class CQuorinDoc;

class CCaptionBanner : public QWidget
{
public:
    explicit CCaptionBanner(QWidget* parent = nullptr);

    // The title is shown with a colon after it.
    void SetCaption(int icon, const std::string& title, const std::string& text);
    const QString& Title() const { return m_title; }
    const QString& Text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_text;
    int m_icon = 0;
};

class CQNViewList : public QListWidget
{
public:
    CQNViewList(CQuorinDoc& document, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    CQuorinDoc& m_document;
};
