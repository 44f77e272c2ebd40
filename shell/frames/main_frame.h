#pragma once
// The main window: a multi-document area for the form windows and the processing monitor, with the menus,
// the tool bar and a status bar that shows each command's prompt. It shows one of two menus: the form menu
// while a form window is active (see CCommandTarget), the short one otherwise. Commands go to the active form
// window first, then to the frame and the application. Dropped files are opened as forms.

#include "shell/app/commands.h"

#include <QMainWindow>

#include <map>
#include <span>
#include <vector>

class CQuorinApp;
class CCommandTarget;
class QMdiArea;
class QMenu;

class CMainFrame : public QMainWindow
{
public:
    static constexpr int IDR_MAINFRAME = 128;

    explicit CMainFrame(CQuorinApp& app);
    ~CMainFrame() override;

    QMdiArea* MdiArea() const { return m_mdiArea; }
    // The action of a command; the same action serves both menus and the tool bar.
    QAction* Action(int id) const;

    void OnCommand(int id);
    // Reads every command's enabled and checked state again; a form window calls it when its state changes.
    void UpdateCommandStates();

    // F1: the help of the highlighted menu item, else of the window that has the focus.
    void OnHelp();
    // Shift+F1: the next click chooses the window, button or menu item whose help opens.
    void OnContextHelp();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A place in a menu where a list is rebuilt each time the menu opens.
    struct ListSlot
    {
        QMenu* menu;
        QAction* marker;
        MenuRowKind kind;
        std::vector<QAction*> entries;
    };

    void CreateActions();
    std::vector<QMenu*> CreateMenus(std::span<const MenuRow> rows);
    void ShowMenu(bool formMenu);
    void RebuildList(ListSlot& slot);
    void OnSubWindowActivated();
    void ArrangeIcons();
    CCommandTarget* ActiveTarget() const;
    // Whether the frame or the application can carry out the command now.
    bool CanHandle(int id) const;
    bool HandleCommand(int id);

    CQuorinApp& m_app;
    QMdiArea* m_mdiArea;
    std::map<int, QAction*> m_actions;
    std::vector<QMenu*> m_noDocumentMenus;
    std::vector<QMenu*> m_formMenus;
    std::vector<ListSlot> m_listSlots;
    bool m_bFormMenu = false;
};
