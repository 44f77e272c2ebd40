#pragma once
// What the document tests share: a form with one question of every type built in code, a window and a host
// that record what the document asks of them, and a document that uses both.

#include "engine/document/engine_host.h"
#include "engine/document/quorin_doc.h"
#include "platform/core/date_time.h"
#include "tests/support/file_bytes.h"
#include "tests/support/notifications.h"
#include "tests/support/temp_home.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Appends a question and its responses to the form; each target's label is its text, and both texts grow so
// that every position lies within them.
void AddQuestion(CFormInfo& form, std::int16_t type, const std::string& label,
                 const std::vector<std::string>& responses,
                 const std::optional<std::string>& customName = std::nullopt);
// Multiple choice (2 responses), single choice (3), text, memo, yes/no, float, currency: the Data columns
// Q1_1, Q1_2, Q2 ... Q7.
void BuildSevenTypeForm(CFormInfo& form);

// Stands the program's clock at a time of the test's choosing for as long as it lives.
class CFixedClock
{
public:
    explicit CFixedClock(CDateTime time) : m_time(time)
    {
        SetClockSource([this] { return m_time; });
    }
    ~CFixedClock() { SetClockSource({}); }
    CFixedClock(const CFixedClock&) = delete;
    CFixedClock& operator=(const CFixedClock&) = delete;

    void Set(CDateTime time) { m_time = time; }
    void Pass(double seconds) { m_time = m_time.AddSeconds(seconds); }

private:
    CDateTime m_time;
};

// Records the step texts of a status bar.
class CTestProgress : public Progress
{
public:
    void PushStatus(const std::string&, std::uint32_t, long) override {}
    void PopStatus() override {}
    void SetPos(long) override {}
    void SetStatus(const std::string& step, long position, long maximum) override
    {
        m_steps.push_back({step, position, maximum});
    }
    void StartProgress(long) override {}
    void ClearStatus() override {}

    struct Step
    {
        std::string text;
        long position;
        long maximum;
        bool operator==(const Step&) const = default;
    };
    std::vector<Step> m_steps;
};

class CTestWindow : public DocumentWindow
{
public:
    void ShowPane(int index) override { m_panes.push_back(index); }
    void SetTitle(const std::string& title) override { m_title = title; }
    void SetLockIcon(bool locked) override { m_lockIcons.push_back(locked); }
    void StoreEditor() override
    {
        ++m_stores;
        if (m_onStore)
            m_onStore();
    }
    void ReloadEditor() override { ++m_reloads; }
    Progress* GetStatusBar() override { return &m_status; }
    FrameSize GetFrameSize() const override { return {800, 600}; }
    QWidget* DialogParent() override { return nullptr; }

    CTestProgress m_status;
    std::vector<int> m_panes;
    std::string m_title;
    std::vector<bool> m_lockIcons;
    int m_stores = 0;
    int m_reloads = 0;
    // What the editor puts into the form when it stores its text.
    std::function<void()> m_onStore;
};

class CTestHost : public CHeadlessEngineHost
{
public:
    CTestHost() { SetEngineHost(this); }
    ~CTestHost() override { SetEngineHost(nullptr); }

    std::optional<std::string> AskOpenFile(const std::string& title, const std::string&) override
    {
        return Next(title);
    }
    std::optional<std::string> AskSaveFile(const std::string& title, const std::string&, const std::string&) override
    {
        return Next(title);
    }
    bool EditSettings(CQuorinDoc* document, int page) override
    {
        m_settingsOpened.push_back({document, page});
        return false;
    }
    void QuickAdd(CQuorinDoc&) override { ++m_quickAdds; }
    void ShellOpen(const std::string& path) override { m_opened.push_back(path); }
    std::string WriteReport(CQNDoc&, const std::string& path, std::span<const long> groups,
                            std::span<const long> questions) override
    {
        m_reports.push_back({path, {groups.begin(), groups.end()}, {questions.begin(), questions.end()}});
        return "report written";
    }

    struct Report
    {
        std::string path;
        std::vector<long> groups;
        std::vector<long> questions;
    };
    // The answers of the file dialogs, in order; an empty queue cancels.
    std::deque<std::string> m_paths;
    std::vector<std::string> m_dialogTitles;
    std::vector<std::pair<CQuorinDoc*, int>> m_settingsOpened;
    std::vector<std::string> m_opened;
    std::vector<Report> m_reports;
    int m_quickAdds = 0;

private:
    std::optional<std::string> Next(const std::string& title)
    {
        m_dialogTitles.push_back(title);
        if (m_paths.empty())
            return std::nullopt;
        std::string path = m_paths.front();
        m_paths.pop_front();
        return path;
    }
};

// A document in a window, under a test host, in a temporary home.
struct CDocumentFixture
{
    CDocumentFixture();
    // Saves the document under the name inside the home folder; returns the path.
    std::string SaveAs(const std::string& name);

    CTempHome home;
    CNotifications boxes;
    CTestHost host;
    CTestWindow window;
    std::unique_ptr<CQuorinDoc> document;
};

// The names of a table's columns, in their order.
std::vector<std::string> ColumnNames(CDaoDatabase& database, const std::string& table);
