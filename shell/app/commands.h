#pragma once
// Every command of the menus and the tool bar, declared once by id. The ids are the program's own: help
// topics are found by them (command help is 0x10000 + id) and widgets carry them as object names.

#include <span>

enum CommandId : int
{
    ID_DUMP_DOCUMENTS = 144,
    ID_INSERT_RESPONSE = 1000,
    ID_INSERT_QUESTION = 1001,
    ID_DEFAULT_SETTINGS = 32772,
    ID_MAIL_AND_PROCESSING = 32819,
    ID_DELETE_RECORDS = 32880,
    ID_LOCK = 32931,
    ID_TEXT_SIZE_50 = 32943,
    ID_TEXT_SIZE_100 = 32944,
    ID_TEXT_SIZE_150 = 32945,
    ID_TEXT_SIZE_200 = 32946,
    ID_SEND_ANONYMOUS_FORM = 32953,
    ID_IMPORT_TEXT_FILE = 32969,
    ID_IMPORT_DATABASE = 32970,
    ID_IMPORT_SINGLE = 32971,
    ID_CHECK_FOR_CURRENT_VERSION = 33000,
    ID_SUPPORT = 33001,
    ID_IMPORT_ADDRESS_BOOK = 33004,
    ID_PUBLISH_FTP_DIRECTORY = 33006,
    ID_EXPORT_WEB_FORM = 33007,
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_FILE_SEND_MAIL = 57612,
    ID_FILE_MRU_FILE1 = 57616,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_FIND = 57636,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_PASTE_SPECIAL = 57639,
    ID_EDIT_FIND_NEXT = 57640,
    ID_EDIT_REPLACE = 57641,
    ID_EDIT_SELECT_ALL = 57642,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
    ID_WINDOW_ARRANGE = 57649,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE_HORZ = 57651,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_FINDER = 57667,
    ID_CONTEXT_HELP = 57669,
    ID_HELP = 57670,
    ID_VIEW_STATUS_BAR = 59393,
};

constexpr unsigned COMMAND_HELP_BASE = 0x10000;
constexpr unsigned WINDOW_HELP_BASE = 0x20000;

struct Command
{
    int id;
    // The menu text, with its mnemonic.
    const char* text;
    // The shortcut in QKeySequence's portable form; empty for none.
    const char* key;
    // Shown in the status bar while the item is highlighted.
    const char* prompt;
    // The tool tip; empty for commands that have no tool-bar button.
    const char* tip;
    // The icon in the resources; empty for none.
    const char* icon;

    constexpr unsigned HelpContext() const { return COMMAND_HELP_BASE + static_cast<unsigned>(id); }
};

std::span<const Command> Commands();
// The command of that id; null for an unknown one.
const Command* FindCommand(int id);

// The rows of a menu bar, top to bottom: a MENU row opens a menu of the bar, SUBMENU and END bracket a
// submenu, RECENT_FILES and WINDOW_LIST mark where those lists go.
enum class MenuRowKind
{
    MENU,
    SUBMENU,
    END,
    ITEM,
    SEPARATOR,
    RECENT_FILES,
    WINDOW_LIST,
};

struct MenuRow
{
    MenuRowKind kind;
    int id = 0;
    const char* title = nullptr;
};

// The menus while no form window is active.
std::span<const MenuRow> NoDocumentMenu();
// The menus while a form window is active.
std::span<const MenuRow> FormMenu();
