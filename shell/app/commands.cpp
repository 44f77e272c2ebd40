/*
 * Holds the program's commands and its two menu bars as constant tables, and gives read-only
 * access to them. A menu table carries only the order and nesting of its rows; an item names its
 * command by id, and FindCommand leads from that id to the row with the wording and the key. A
 * command's text is therefore written once, though both menu bars may show it. The tables have
 * static storage, so the spans and pointers given out stay valid for the whole run.
 */
#include "shell/app/commands.h"

#include <algorithm>

namespace {

// One row for each command: its id, menu text, key, a sentence on what it does, and two more
// strings that are either both filled or both empty. The & stands before the letter that picks the
// item from the keyboard. That letter has to be unique only within one menu: "&Close" and "&Copy"
// share C because one is under File and the other under Edit. No two rows share a key, and a new
// row should keep it so. The order here does not set the order in the menus.
constexpr Command COMMANDS[] = {
    // File
    {ID_FILE_NEW, "&New", "Ctrl+N", "Create a new form", "New", "new"},
    {ID_FILE_OPEN, "&Open...", "Ctrl+O", "Open an existing form", "Open", "open"},
    {ID_FILE_CLOSE, "&Close", "", "Close the active form", "", ""},
    {ID_FILE_SAVE, "&Save", "Ctrl+S", "Save the active form", "Save", "save"},
    {ID_FILE_SAVE_AS, "Save &As...", "", "Save the active form under a new name", "", ""},
    {ID_SEND_ANONYMOUS_FORM, "Send Anonymous Form", "", "Send one copy of the form that belongs to no recipient", "",
     ""},
    {ID_EXPORT_WEB_FORM, "Export Web Form", "", "Write the form's web page to a file", "", ""},
    {ID_PUBLISH_FTP_DIRECTORY, "Publish FTP Directory", "", "Upload the report folder to the web server",
     "Publish FTP Directory", "publish"},
    {ID_FILE_PRINT, "&Print...", "Ctrl+P", "Print the active view", "Print", "print"},
    {ID_FILE_PRINT_PREVIEW, "Print Pre&view", "", "Show the pages as they will be printed", "", ""},
    {ID_FILE_PRINT_SETUP, "P&rint Setup...", "", "Choose the printer and its options", "", ""},
    {ID_FILE_SEND_MAIL, "Sen&d...", "", "Send the form file by mail", "", ""},
    {ID_APP_EXIT, "E&xit", "", "Quit the program; asks to save changed forms", "", ""},
    // Edit
    {ID_EDIT_UNDO, "&Undo", "Ctrl+Z", "Undo the last action", "", ""},
    {ID_EDIT_CUT, "Cu&t", "Ctrl+X", "Cut the selection to the clipboard", "Cut", "cut"},
    {ID_EDIT_COPY, "&Copy", "Ctrl+C", "Copy the selection to the clipboard", "Copy", "copy"},
    {ID_EDIT_PASTE, "&Paste", "Ctrl+V", "Insert the clipboard's contents", "Paste", "paste"},
    {ID_EDIT_PASTE_SPECIAL, "Paste &Special...", "", "Insert the clipboard's contents in a chosen format", "", ""},
    {ID_EDIT_FIND, "&Find...", "Ctrl+F", "Find text", "", ""},
    {ID_EDIT_FIND_NEXT, "Find &Next", "F3", "Find the next place of the text last looked for", "", ""},
    {ID_EDIT_REPLACE, "R&eplace...", "Ctrl+H", "Replace text with other text", "", ""},
    {ID_DELETE_RECORDS, "Delete Record(s)", "", "Delete the selected records of the form's data", "", ""},
    {ID_DEFAULT_SETTINGS, "Default Settings...", "", "Edit the settings that new forms start with", "Default Settings",
     "settings"},
    // View
    {ID_VIEW_STATUS_BAR, "&Status Bar", "", "Show or hide the status bar", "", ""},
    {ID_TEXT_SIZE_50, "50%", "", "Show the form's text small", "", ""},
    {ID_TEXT_SIZE_100, "100%", "", "Show the form's text at its normal size", "", ""},
    {ID_TEXT_SIZE_150, "150%", "", "Show the form's text large", "", ""},
    {ID_TEXT_SIZE_200, "200%", "", "Show the form's text very large", "", ""},
    // Form
    {ID_LOCK, "Lock", "", "Lock the form for mailing, or unlock it for editing", "", ""},
    {ID_IMPORT_SINGLE, "Single...", "", "Add one recipient", "", ""},
    {ID_IMPORT_TEXT_FILE, "Text File...", "", "Add the recipients listed in a text file", "", ""},
    {ID_IMPORT_DATABASE, "Import Database...", "", "Add the recipients of a database", "", ""},
    {ID_IMPORT_ADDRESS_BOOK, "Address Book...", "", "Add recipients from the address book", "", ""},
    // Window
    {ID_MAIL_AND_PROCESSING, "Mail and Processing...", "", "Open the window that sends and reads the forms' mail",
     "Mail and Processing", "mail"},
    {ID_WINDOW_CASCADE, "&Cascade", "", "Arrange the windows so that they overlap", "", ""},
    {ID_WINDOW_TILE_HORZ, "&Tile", "", "Arrange the windows side by side", "", ""},
    {ID_WINDOW_ARRANGE, "&Arrange Icons", "", "Line up the minimised windows", "", ""},
    // Help
    {ID_HELP_FINDER, "&Help Topics", "", "List the help topics", "", ""},
    {ID_HELP, "Help for Current Window", "F1", "Show the help for what you are looking at", "", ""},
    {ID_CONTEXT_HELP, "Context Sensitive Help", "Shift+F1", "Click a window, button or menu item for its help", "Help",
     "context_help"},
    {ID_CHECK_FOR_CURRENT_VERSION, "Check for Current Version", "", "Open the page with the current version", "", ""},
    {ID_SUPPORT, "Support", "", "Open the support page", "", ""},
    {ID_APP_ABOUT, "&About Quorin...", "", "Show the program's version and how to reach its maker", "About", "about"},
    // No menu item; a diagnostic for whoever supports the program.
    {ID_DUMP_DOCUMENTS, "List Open Forms", "Ctrl+Alt+Shift+F1", "List the open forms", "", ""},
};

using enum MenuRowKind;

// The menu bar without a form. A MENU row opens a top-level menu that runs to the next MENU row or
// the end of the table, so it needs no END; a SUBMENU row does. Under Help, the submenu holds the
// two rows up to END, and the separator and "About" after it belong to Help again. RECENT_FILES
// has neither id nor text, as it only marks a place. Each command here is also in FORM_MENU, so a
// change to a shared menu usually concerns both tables.
constexpr MenuRow NO_DOCUMENT_MENU[] = {
    {MENU, 0, "&File"},
    {ITEM, ID_FILE_NEW},
    {ITEM, ID_FILE_OPEN},
    {SEPARATOR},
    {ITEM, ID_PUBLISH_FTP_DIRECTORY},
    {SEPARATOR},
    {ITEM, ID_FILE_PRINT_SETUP},
    {RECENT_FILES},
    {SEPARATOR},
    {ITEM, ID_APP_EXIT},
    {MENU, 0, "&Edit"},
    {ITEM, ID_DEFAULT_SETTINGS},
    {MENU, 0, "&View"},
    {ITEM, ID_VIEW_STATUS_BAR},
    {MENU, 0, "&Help"},
    {ITEM, ID_HELP_FINDER},
    {ITEM, ID_HELP},
    {ITEM, ID_CONTEXT_HELP},
    {SEPARATOR},
    {SUBMENU, 0, "Kestrane on the Web"},
    {ITEM, ID_CHECK_FOR_CURRENT_VERSION},
    {ITEM, ID_SUPPORT},
    {END},
    {SEPARATOR},
    {ITEM, ID_APP_ABOUT},
};

// The menu bar with a form, built by the same rules. Its three submenus each have their own END;
// without it, the rows that follow would count as part of the submenu. "F&orm" takes O as its
// letter because F belongs to "&File". WINDOW_LIST marks a place, as RECENT_FILES does. Each ITEM
// id here has its row in COMMANDS, and a new item needs one too, or FindCommand gives null for it.
constexpr MenuRow FORM_MENU[] = {
    {MENU, 0, "&File"},
    {ITEM, ID_FILE_NEW},
    {ITEM, ID_FILE_OPEN},
    {ITEM, ID_FILE_CLOSE},
    {ITEM, ID_FILE_SAVE},
    {ITEM, ID_FILE_SAVE_AS},
    {SEPARATOR},
    {ITEM, ID_SEND_ANONYMOUS_FORM},
    {ITEM, ID_EXPORT_WEB_FORM},
    {ITEM, ID_PUBLISH_FTP_DIRECTORY},
    {SEPARATOR},
    {ITEM, ID_FILE_PRINT},
    {ITEM, ID_FILE_PRINT_PREVIEW},
    {ITEM, ID_FILE_PRINT_SETUP},
    {SEPARATOR},
    {ITEM, ID_FILE_SEND_MAIL},
    {RECENT_FILES},
    {SEPARATOR},
    {ITEM, ID_APP_EXIT},
    {MENU, 0, "&Edit"},
    {ITEM, ID_EDIT_UNDO},
    {SEPARATOR},
    {ITEM, ID_EDIT_CUT},
    {ITEM, ID_EDIT_COPY},
    {ITEM, ID_EDIT_PASTE},
    {ITEM, ID_EDIT_PASTE_SPECIAL},
    {SEPARATOR},
    {ITEM, ID_EDIT_FIND},
    {ITEM, ID_EDIT_FIND_NEXT},
    {ITEM, ID_EDIT_REPLACE},
    {SEPARATOR},
    {ITEM, ID_DELETE_RECORDS},
    {SEPARATOR},
    {ITEM, ID_DEFAULT_SETTINGS},
    {MENU, 0, "&View"},
    {ITEM, ID_VIEW_STATUS_BAR},
    {SEPARATOR},
    {SUBMENU, 0, "Text Size"},
    {ITEM, ID_TEXT_SIZE_50},
    {ITEM, ID_TEXT_SIZE_100},
    {ITEM, ID_TEXT_SIZE_150},
    {ITEM, ID_TEXT_SIZE_200},
    {END},
    {MENU, 0, "F&orm"},
    {ITEM, ID_LOCK},
    {SEPARATOR},
    {SUBMENU, 0, "&Import"},
    {ITEM, ID_IMPORT_SINGLE},
    {ITEM, ID_IMPORT_TEXT_FILE},
    {ITEM, ID_IMPORT_DATABASE},
    {ITEM, ID_IMPORT_ADDRESS_BOOK},
    {END},
    {MENU, 0, "&Window"},
    {ITEM, ID_MAIL_AND_PROCESSING},
    {SEPARATOR},
    {ITEM, ID_WINDOW_CASCADE},
    {ITEM, ID_WINDOW_TILE_HORZ},
    {ITEM, ID_WINDOW_ARRANGE},
    {WINDOW_LIST},
    {MENU, 0, "&Help"},
    {ITEM, ID_HELP_FINDER},
    {ITEM, ID_HELP},
    {ITEM, ID_CONTEXT_HELP},
    {SEPARATOR},
    {SUBMENU, 0, "Kestrane on the Web"},
    {ITEM, ID_CHECK_FOR_CURRENT_VERSION},
    {ITEM, ID_SUPPORT},
    {END},
    {SEPARATOR},
    {ITEM, ID_APP_ABOUT},
};

} // namespace

std::span<const Command> Commands()
{
    return COMMANDS;
}

// Goes through the table from the top, so the first row with the id counts and a second one with
// the same id would never be found. An unknown id gives null, which the caller has to check. The
// pointer leads into the table itself and must not be deleted.
const Command* FindCommand(int id)
{
    const auto found =
        std::find_if(std::begin(COMMANDS), std::end(COMMANDS), [id](const Command& c) { return c.id == id; });
    return found == std::end(COMMANDS) ? nullptr : &*found;
}

std::span<const MenuRow> NoDocumentMenu()
{
    return NO_DOCUMENT_MENU;
}

std::span<const MenuRow> FormMenu()
{
    return FORM_MENU;
}
