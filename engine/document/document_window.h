#pragma once
// What a form document asks of the window that shows it: its work panes, title, lock icon, the editor that
// keeps the form's text, the status bar and the frame's size. A hidden document, one that an automation
// client opened, has no window.

#include "foundation/progress.h"

#include <cstdint>

class QWidget;

// The items of a form window's navigation list, and the argument of CQuorinDoc::SwitchPane.
enum PaneIndex : int
{
    PANE_EDIT = 0,
    PANE_PREVIEW = 1,
    PANE_DATA = 2,
    PANE_SETTINGS = 3,
    PANE_REPORTS = 4,
};

struct FrameSize
{
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class DocumentWindow
{
public:
    virtual ~DocumentWindow() = default;

    // Replaces the work pane by the editor, the preview or the Data pane (any other index: an empty pane; a
    // pane that cannot be made: the preview), after the editor has stored its text.
    virtual void ShowPane(int index) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetLockIcon(bool locked) = 0;
    // The editor stores its text and markers into the document's form.
    virtual void StoreEditor() = 0;
    // The editor rebuilds its text and markers from the document's form.
    virtual void ReloadEditor() = 0;
    // The frame's status bar; null when it has none.
    virtual Progress* GetStatusBar() = 0;
    virtual FrameSize GetFrameSize() const = 0;
    // The frame, as the parent of the mail system's dialogs.
    virtual QWidget* DialogParent() = 0;
};
