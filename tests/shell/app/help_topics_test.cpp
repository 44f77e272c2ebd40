// Every help context that the program can ask for leads to a topic that is there, and the topics' links lead to
// topics that are there too.

#include "engine/document/prefs.h"
#include "engine/document/quorin_doc.h"
#include "reports/ftp/ftp_dlg.h"
#include "shell/app/about_dialog.h"
#include "shell/app/commands.h"
#include "shell/app/help_viewer.h"
#include "shell/frames/main_frame.h"
#include "shell/settings/mail_systems.h"
#include "shell/settings/prefs_sheet.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <set>

namespace {

// A help context is a base plus the window's or command's own id, which keeps a window and a
// command of the same number apart.
constexpr unsigned WINDOW = WINDOW_HELP_BASE;
constexpr unsigned COMMAND = COMMAND_HELP_BASE;

// Gives an empty string both for a file that is not there and for one without text; ExpectTopic
// counts either as a missing topic.
QString Topic(const QString& file)
{
    QFile topic(":/help/" + file);
    if (!topic.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(topic.readAll());
}

// Checks both halves of the way to a topic: the context has a file name, and that file has text.
// The ASSERT leaves only this function, so a caller's loop goes on and reports every missing topic
// in one run.
void ExpectTopic(unsigned context, const char* what)
{
    const auto topic = CHelpViewer::TopicOf(context);
    ASSERT_TRUE(topic) << what << " (context 0x" << std::hex << context << ") has no topic";
    EXPECT_FALSE(Topic(*topic).isEmpty()) << what << ": " << topic->toStdString() << " is not in the resources";
}

// Collects the targets of Markdown links in order, repeats included, without their anchors:
// "[Lock](lock.md#unlock)" gives "lock.md". A link within the page, such as "(#top)", does not
// match, since something must stand before the "#".
std::vector<QString> Links(const QString& text)
{
    static const QRegularExpression link(R"(\]\(([^)#]+)(#[^)]*)?\))");
    std::vector<QString> links;
    for (auto match = link.globalMatch(text); match.hasNext();)
        links.push_back(match.next().captured(1));
    return links;
}

TEST(HelpTopics, EveryPageOfBothSettingsSheetsHasATopic)
{
    CPrefs defaults;
    CPrefs document;
    CTransportMailSystems mailSystems;
    // On the second pass the edited settings and the defaults are the same object, which covers
    // the sheet for the defaults as well as that for a document.
    for (CPrefs* edited : {&document, &defaults}) {
        CPrefsSheetContext context{*edited, defaults, mailSystems, {}};
        CPrefsSheet sheet(context, 0, {});
        // Without this, a sheet with no pages would pass the loop below unchecked.
        ASSERT_GT(sheet.PageCount(), 0);
        // The caption's temporary bytes last until the whole call has ended, so the pointer stays
        // valid inside ExpectTopic.
        for (int page = 0; page < sheet.PageCount(); ++page)
            ExpectTopic(sheet.Page(page)->HelpContext(), sheet.Page(page)->Caption().toLatin1().constData());
    }
}

TEST(HelpTopics, EveryWindowAndMessageBoxHasATopic)
{
    const struct
    {
        // The complete value as handed to TopicOf: entries for windows and commands include their
        // base, while the numbers given by message boxes stand alone.
        unsigned context;
        const char* what;
    } contexts[] = {
        {WINDOW + CMainFrame::IDR_MAINFRAME, "the main window"},
        {WINDOW + CAboutDlg::IDD, "About Quorin"},
        {CFTPDlg::HELP_CONTEXT, "the FTP session"},
        // The windows of an open form, and the monitor: their help ids are those of their dialog templates.
        {WINDOW + 130, "the form window's navigation list"},
        {WINDOW + 138, "the Edit pane"},
        {WINDOW + 216, "the Preview pane"},
        {WINDOW + 202, "the Preview pane's view"},
        {WINDOW + 186, "the Data pane"},
        {WINDOW + 146, "Mail And Processing"},
        {WINDOW + 156, "Quick Add"},
        {WINDOW + 301, "the local mail system's Choose Profile"},
        {WINDOW + 302, "the local mail system's Address Book"},
        {WINDOW + 303, "the local mail system's Send Message"},
        // The navigation list's "Settings" and "Reports" items lead to command help.
        {COMMAND + ID_DEFAULT_SETTINGS, "the Settings item"},
        {COMMAND + 32776, "the Reports item"},
        // Message boxes with a Help button give their own numbers.
        {COMMAND_LOCK, "the questions of Lock"},
        {COMMAND_IMPORT_TEXT_FILE, "the import messages"},
        {10000, "a value that cannot be shown"},
        {10001, "no saved settings"},
        {10002, "saving the settings, the FTP session, a feature not complete"},
        {153, "no reply address, web forms not attached"},
        {ID_MAIL_AND_PROCESSING, "no mail actions"},
    };
    for (const auto& c : contexts)
        ExpectTopic(c.context, c.what);
}

TEST(HelpTopics, EveryButtonOfThePanesToolBarsHasATopic)
{
    const struct
    {
        // Both ends belong to the range: 32825 to 32831 checks seven ids. A button added to a tool
        // bar outside these ranges needs an entry here.
        int first;
        int last;
        const char* what;
    } buttons[] = {
        {1000, 1001, "Insert Response, Insert Question"},
        {32825, 32831, "the question types"},
        {32850, 32854, "the delimiters"},
        {1240, 1242, "the label modes"},
        {32955, 32956, "Show/Hide Details, Show Web Form"},
        {32919, 32921, "the three previews"},
        {59648, 59651, "the record buttons"},
    };
    for (const auto& b : buttons)
        for (int id = b.first; id <= b.last; ++id)
            ExpectTopic(COMMAND + static_cast<unsigned>(id), b.what);
}

TEST(HelpTopics, EveryLinkLeadsToATopicAndEveryTopicCanBeReachedFromTheContents)
{
    // Comes before the listing, because this test reads the resources directly and creates no
    // application object that might load them.
    InitQuorinResources();
    const QStringList files = QDir(":/help").entryList({"*.md"});
    ASSERT_FALSE(files.isEmpty());
    const std::set<QString> topics(files.begin(), files.end());

    // Walks the links starting from the contents. A topic enters the queue only when it is first
    // put into the reached set, so pages that link to each other do not keep the loop going.
    std::set<QString> reached = {CHelpViewer::CONTENTS};
    std::vector<QString> queue = {CHelpViewer::CONTENTS};
    while (!queue.empty()) {
        const QString file = queue.back();
        queue.pop_back();
        for (const QString& link : Links(Topic(file))) {
            // Web addresses are left out; any other target must be the name of a topic file.
            if (link.startsWith("http"))
                continue;
            EXPECT_TRUE(topics.count(link)) << file.toStdString() << " links to " << link.toStdString();
            // A broken link is reported above but not followed, so it cannot count as reached.
            if (topics.count(link) && reached.insert(link).second)
                queue.push_back(link);
        }
    }
    // Finds the opposite fault: a topic that exists but that no chain of links leads to.
    for (const QString& topic : topics)
        EXPECT_TRUE(reached.count(topic)) << topic.toStdString() << " cannot be reached from the contents";

    // Every file that the index names is in the resources.
    QFile index(":/help/index.txt");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly | QIODevice::Text));
    for (const QString& line : QString::fromUtf8(index.readAll()).split('\n')) {
        // Cuts the remark after "#" and splits the rest at white space: "10001 first_start.md #
        // note" gives two fields, of which the second is the file.
        const QStringList fields = line.section('#', 0, 0).simplified().split(' ', Qt::SkipEmptyParts);
        if (fields.size() == 2) {
            EXPECT_TRUE(topics.count(fields[1])) << line.toStdString();
        } else {
            // Blank lines and pure remarks leave no fields and pass; one field, or three and more,
            // is an error in the index.
            EXPECT_TRUE(fields.isEmpty()) << "not a line of the index: " << line.toStdString();
        }
    }
}

} // namespace
