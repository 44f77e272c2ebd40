#pragma once
// The two fixtures of a form window around its work pane: the caption banner, which names the pane shown, and
// the navigation list, whose five items switch the document's panes (or open its settings or its report).

#include "shell/app/help_viewer.h"

#include <QListWidget>
#include <QWidget>

#include <string>

class CQuorinDoc;

// The icon of a navigation item (and of the banner while its pane is shown); a null icon for other indexes.
QIcon NavigationIcon(int index);

class CCaptionBanner : public QWidget
{
public:
    explicit CCaptionBanner(QWidget* parent = nullptr);

    // The title is shown with a colon after it; the icon is the navigation item's of that index.
    void SetCaption(int icon, const std::string& title, const std::string& text);
    const QString& Title() const { return m_title; }
    const QString& Text() const { return m_text; }
    int Icon() const { return m_icon; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_text;
    int m_icon = 0;
};

class CQNViewList : public QListWidget, public CContextHelp
{
public:
    static constexpr int IDD = 130;

    CQNViewList(CQuorinDoc& document, QWidget* parent = nullptr);

    // The item under a point of the viewport; -1 between items. Where items overlap the later one wins.
    int HitTestItem(const QPoint& point) const;
    // The item that carries the hover frame; -1 for none.
    int HoverItem() const { return m_hover; }
    // Help for an item: the pane bar's window help, or the command's for "Settings" and "Reports".
    unsigned HelpContextAt(const QPoint& point) const override;

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SetHover(int item);
    QRect IconRect(int item) const;

    CQuorinDoc& m_document;
    int m_hover = -1;
};
