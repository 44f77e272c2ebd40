#pragma once
// What the engine asks of the program above it: the application default settings, the list of open
// documents, the settings sheet, the Quick Add dialog, file dialogs, opening a file in the desktop, writing
// a report, and the note for a feature that is not there yet. The program installs its host at start-up;
// until then, and in tests and tools, a host without windows serves, whose settings are the defaults and
// whose dialogs answer "cancel".

#include "engine/document/prefs.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CQNDoc;
class CQuorinDoc;

// The help context of the box that says a feature is not there yet.
constexpr unsigned HELP_FEATURE_NOT_COMPLETE = 10002;

class EngineHost
{
public:
    virtual ~EngineHost() = default;

    // Opens the settings sheet for the document, or for the application defaults when it is null, on the page
    // (-1: the page last used). True when it was closed with OK.
    virtual bool EditSettings(CQuorinDoc* document, int page) = 0;
    // The dialog that adds recipients one at a time.
    virtual void QuickAdd(CQuorinDoc& document) = 0;
    // File dialogs whose title is the prompt; the filter is "Text|*.ext|...||". Nothing when cancelled.
    virtual std::optional<std::string> AskOpenFile(const std::string& title, const std::string& filter) = 0;
    // Asks before replacing an existing file.
    virtual std::optional<std::string> AskSaveFile(const std::string& title, const std::string& filter,
                                                   const std::string& suggestedName) = 0;
    // Opens the file with the desktop's program for it; tells the user where the file is when nothing opens it.
    virtual void ShellOpen(const std::string& path) = 0;
    // Writes the HTML report of the form to the path, restricted to the listed groups and questions (an empty
    // list: all of them), and returns the report generator's text. Throws CException.
    virtual std::string WriteReport(CQNDoc& document, const std::string& path, std::span<const long> groups,
                                    std::span<const long> questions) = 0;
    // Tells the operator that the feature is not there yet, with a help button.
    void FeatureNotComplete(const std::string& detail);
    // A document is going away: a processing cycle that may hold it stops.
    virtual void DocumentClosing(CQuorinDoc& document) = 0;
    // The busy cursor from Begin to the matching End, while the operator waits on an operation; calls nest.
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}

    // The settings that a new form starts with, and that a form's sections use when they say so.
    CPrefs m_defaultPrefs;
    // In the order they were made.
    std::vector<CQuorinDoc*> m_openDocs;
};

// The host that runs the engine with no windows: dialogs answer "cancel", and a report cannot be written.
class CHeadlessEngineHost : public EngineHost
{
public:
    bool EditSettings(CQuorinDoc*, int) override { return false; }
    void QuickAdd(CQuorinDoc&) override {}
    std::optional<std::string> AskOpenFile(const std::string&, const std::string&) override { return {}; }
    std::optional<std::string> AskSaveFile(const std::string&, const std::string&, const std::string&) override
    {
        return {};
    }
    void ShellOpen(const std::string&) override {}
    std::string WriteReport(CQNDoc& document, const std::string& path, std::span<const long> groups,
                            std::span<const long> questions) override;
    void DocumentClosing(CQuorinDoc&) override {}
};

// The installed host, or the engine's own headless one.
EngineHost& GetEngineHost();
// Installs a host (null: the headless one again); the caller keeps it alive while it is installed.
void SetEngineHost(EngineHost* host);

// Shows the installed host's busy cursor while it lives, for an operation that the operator waits on.
class CWaitCursor
{
public:
    CWaitCursor() : m_host(GetEngineHost()) { m_host.BeginWaitCursor(); }
    ~CWaitCursor() { m_host.EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    EngineHost& m_host;
};
