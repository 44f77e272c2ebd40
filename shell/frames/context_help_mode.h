#pragma once
// The help cursor: after Shift+F1 the next click is not carried out but shows the help of what was clicked
// (a menu item, a tool-bar button, a window). Escape leaves the mode. Deletes itself when done.

#include <QObject>

#include <functional>

class CContextHelpMode : public QObject
{
public:
    using ShowHelp = std::function<void(unsigned context)>;

    // Enters the mode; fallback is the help context for a click on nothing that has help.
    static void Start(unsigned fallback, ShowHelp showHelp);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CContextHelpMode(unsigned fallback, ShowHelp showHelp);
    ~CContextHelpMode() override;
    void Finish(unsigned context);

    unsigned m_fallback;
    ShowHelp m_showHelp;
};
