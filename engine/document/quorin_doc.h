#pragma once
// A form document: the ".qnf" file with the form, its settings and its locked flag, its life from new to
// closed, locking and unlocking, and the switch between the panes of its window. The data half (CQNDoc)
// holds the form's database and processing. A document joins the host's list of open documents while it
// lives. It may have no window (an automation client's document); then every question to the window is
// skipped.
//
// Jobs in files of their own: quorin_doc.cpp (file, life, lock, panes), address_import.cpp (imports).

#include "engine/document/document_window.h"
#include "engine/document/qn_doc.h"
#include "foundation/ks_array.h"
#include "platform/core/archive.h"
#include "platform/core/variant.h"

#include <memory>
#include <span>
#include <string>

class CMailService;

// One named piece of window state, kept in the ".vew" file.
class CViewSettings : public CObject
{
    QN_DECLARE_SERIAL(CViewSettings)
public:
    CViewSettings() = default;
    CViewSettings(std::string name, ByteArray bytes) : m_name(std::move(name)), m_bytes(std::move(bytes)) {}
    void Serialize(CArchive& archive) override;

    std::string m_name;
    ByteArray m_bytes;
};

// Command ids that name the help contexts of the document's boxes; the program's commands carry the same ids.
enum DocumentCommand : unsigned
{
    COMMAND_IMPORT_TEXT_FILE = 32969,
    COMMAND_LOCK = 32931,
};

class CQuorinDoc
{
public:
    CQuorinDoc();
    ~CQuorinDoc();
    CQuorinDoc(const CQuorinDoc&) = delete;
    CQuorinDoc& operator=(const CQuorinDoc&) = delete;

    // An empty, untitled form with the default settings.
    bool OnNewDocument();
    // Reads the form from the file; a file that cannot be read is reported, and the document and the file stay
    // as they were.
    bool OnOpenDocument(const std::string& path);
    // Writes the form to the file, replacing it as one step; a failure is reported and leaves the old file
    // whole.
    bool OnSaveDocument(const std::string& path);
    // Saves under the document's path, or under a name asked for when it has none. False when cancelled or
    // failed.
    bool DoFileSave();
    // Saves under a new name: the file written is unlocked, the document in memory keeps its state and takes
    // the new path. The database of the old path is closed.
    bool OnFileSaveAs();
    // Writes the view settings beside the document and closes its database.
    void OnCloseDocument();
    // The document's archive: schema word 1, then the data half. The window's editor stores its text first,
    // and rebuilds it after loading.
    void Serialize(CArchive& archive);

    // Automation: opens the file into this document.
    bool Open(const std::string& path) { return OnOpenDocument(path); }
    // Automation: writes the report to the path for the listed group and question ids (values that are no
    // number are skipped; an empty list means all). Never throws; the text of a failure is
    // "Some kind of error occured.".
    std::string RunReports(const std::string& path, std::span<const CVariant> groups,
                           std::span<const CVariant> questions);

    const std::string& GetPathName() const { return m_pathName; }
    void SetPathName(const std::string& path);
    const std::string& GetTitle() const { return m_title; }
    // Also the window's title.
    void SetTitle(const std::string& title);
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
    // Save is offered only for a modified document.
    bool CanSave() const { return m_bModified; }

    // The window sets itself when it has built its panes, and null when it goes.
    void SetWindow(DocumentWindow* window) { m_window = window; }
    DocumentWindow* GetWindow() const { return m_window; }
    // Shows a pane (PaneIndex), the settings sheet or the report. False without a window.
    bool SwitchPane(int index);

    // "Lock": builds the database and locks the form, or, when it is locked, unlocks it after asking.
    void OnLock();
    // The text of the Lock command.
    std::string GetLockCommandText() const;
    void UpdateLockIcon();

    // The imports are offered once the form has been saved.
    bool CanImport() const;
    void OnImportSingle();
    void OnImportTextFile();
    void OnImportDatabase();
    void OnImportAddressBook();

    // The transport of the mail settings in use. When it cannot be made, the settings sheet opens once on the
    // mail page of the section in use and it is tried again; a second failure throws.
    std::unique_ptr<CMailService> CreateMailService();

    CQNDoc m_qnDoc;
    CKSArray<CViewSettings> m_viewSettings;

private:
    // False, after naming the question, when a custom column name cannot serve as a column name.
    bool CheckColumnNames();
    bool Lock();
    bool DoSave(const std::string& path);
    // Replaces the entry of that name (ignoring case) or adds one.
    bool SetViewSetting(const std::string& name, const ByteArray& bytes);

    std::string m_pathName;
    std::string m_title;
    bool m_bModified = false;
    DocumentWindow* m_window = nullptr;
};

// The filter of the form document's file dialogs.
extern const char* const FORM_FILE_FILTER;
