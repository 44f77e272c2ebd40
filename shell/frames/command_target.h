#pragma once
// A window that handles menu commands of its own. The main frame routes a command to the active form window
// first, then handles it itself or hands it to the application. An MDI child whose widget is a command target
// is a form window: while it is active the main frame shows the form menu.

#include <optional>
#include <string>

struct CCommandState
{
    bool m_bEnabled = true;
    bool m_bChecked = false;
    // Replaces the menu text when set ("Lock Document" / "Unlock Document").
    std::optional<std::string> m_text;
};

class CCommandTarget
{
public:
    virtual ~CCommandTarget() = default;
    // True when the window handled the command.
    virtual bool OnCommand(int id) = 0;
    // Fills the state and gives true when the window handles the command.
    virtual bool OnUpdateCommand(int id, CCommandState& state) = 0;
};
