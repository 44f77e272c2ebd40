#pragma once
// The program's help: Markdown topics in resources/help/, one file a topic, found by help context through
// resources/help/index.txt ("0x<context> <file>" lines). Command help is 0x10000 + the command id, window help
// 0x20000 + the window's help id; a context without a topic shows the contents.
//
// Windows carry their help id as a property (SetHelpId), or, below the shell, their whole help context as the
// property "helpContext"; a widget whose parts have help of their own (a list whose items are commands)
// implements CContextHelp. A topic file that is missing shows a page that says so.

#include <QWidget>

#include <map>
#include <optional>

class QPoint;
class QTextBrowser;

class CContextHelp
{
public:
    virtual ~CContextHelp() = default;
    // The help context of what lies at the point (in the widget's coordinates); 0 for none.
    virtual unsigned HelpContextAt(const QPoint& point) const = 0;
};

// Makes the program's icons and help topics available; called by whoever needs them first.
void InitQuorinResources();

void SetHelpId(QWidget& widget, unsigned helpId);
// The help context of the widget or the nearest of its parents that has one (0x20000 + its help id); 0 for none.
unsigned WindowHelpContext(const QWidget* widget);
// The help context at a point of the widget: its own CContextHelp, a tool-bar button's command, or its window's.
unsigned HelpContextAt(QWidget* widget, const QPoint& point);

class CHelpViewer : public QWidget
{
public:
    static constexpr const char* CONTENTS = "contents.md";

    explicit CHelpViewer(QWidget* parent = nullptr);

    // Shows the topic of the help context, the contents when it has none. While a modal dialog is open the
    // topic opens in a viewer of that dialog, so that the dialog does not block it.
    void ShowContext(unsigned context);
    void ShowContents();

    // The topic file of a help context, if it has one.
    static std::optional<QString> TopicOf(unsigned context);
    // The topic that is shown, as its file name.
    QString CurrentTopic() const;

private:
    void ShowTopic(const QString& file);

    QTextBrowser* m_browser;
};
