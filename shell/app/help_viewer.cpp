/*
 * Finds the help context for a widget, maps it to a topic file and shows that topic in a small
 * browser window. A context is looked up from the widget outwards through its parents, then in an
 * index read from the resources on first use and kept for the life of the program. ShowContext
 * ties the two together and falls back to the contents page, so an unlisted context still opens
 * something.
 */
#include "shell/app/help_viewer.h"

#include "shell/app/commands.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Q_INIT_RESOURCE must not be used inside a namespace, so this function stands at global scope,
// ahead of the unnamed one. The static runs the registration once, however often callers ask.
void InitQuorinResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(quorin);
        Q_INIT_RESOURCE(quorin_help);
        return true;
    }();
    (void)done;
}

namespace {

constexpr const char* HELP_ID_PROPERTY = "quorinHelpId";
constexpr const char* HELP_CONTEXT_PROPERTY = "helpContext";
constexpr const char* HELP_ROOT = "qrc:/help/";
// Window help ids stay below this, so that 0x20000 plus an id never runs past 0x2FFFF.
constexpr unsigned HELP_ID_LIMIT = 0x10000;

const std::map<unsigned, QString>& Index()
{
    static const std::map<unsigned, QString> index = [] {
        std::map<unsigned, QString> topics;
        InitQuorinResources();
        QFile file(":/help/index.txt");
        file.open(QIODevice::ReadOnly | QIODevice::Text);
        QTextStream lines(&file);
        while (!lines.atEnd()) {
            // Text behind a '#' is a comment. Base 0 lets the number carry a 0x prefix: "0x1E100
            // new.md" would give New (57600 is 0xE100) the topic new.md. Blank lines, and lines
            // that have not exactly two fields, are skipped; a repeated context takes the later
            // file.
            const QString line = lines.readLine().section('#', 0, 0).trimmed();
            const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
            bool ok = false;
            const unsigned context = fields.value(0).toUInt(&ok, 0);
            if (ok && fields.size() == 2)
                topics[context] = fields[1];
        }
        return topics;
    }();
    return index;
}

// Shows the program's topics; a topic whose file is missing gets a page that says so and leads on.
class CHelpBrowser : public QTextBrowser
{
public:
    // The missing page is returned as Markdown text, which fits because ShowTopic loads its
    // sources as Markdown. Its link is relative and so resolves beside the missing topic.
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (name.scheme() == "qrc" && name.path().startsWith("/help/") && !QFile::exists(':' + name.path()))
            return MissingTopicPage(name.fileName());
        return QTextBrowser::loadResource(type, name);
    }

private:
    static QString MissingTopicPage(const QString& file)
    {
        return QString("# Topic not available\n\n"
                       "The help topic \"%1\" is not part of this installation of Quorin.\n\n"
                       "See the [Contents](%2) for the topics that are.\n")
            .arg(file, CHelpViewer::CONTENTS);
    }
};

} // namespace

void SetHelpId(QWidget& widget, unsigned helpId)
{
    widget.setProperty(HELP_ID_PROPERTY, helpId);
}

unsigned WindowHelpContext(const QWidget* widget)
{
    // The nearest widget with an id wins. An unset property reads as 0 and passes the search on to
    // the parent; id 301 gives 0x2012D.
    for (; widget; widget = widget->parentWidget()) {
        // Windows of the lower layers name their whole help context.
        if (const unsigned context = widget->property(HELP_CONTEXT_PROPERTY).toUInt())
            return context;
        const unsigned id = widget->property(HELP_ID_PROPERTY).toUInt();
        if (id != 0 && id < HELP_ID_LIMIT)
            return WINDOW_HELP_BASE + id;
    }
    return 0;
}

unsigned HelpContextAt(QWidget* widget, const QPoint& point)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto* own = dynamic_cast<const CContextHelp*>(w)) {
            // The point is in the coordinates of the widget asked about, so it is mapped anew for
            // each ancestor. An answer of 0 lets the next one outwards try.
            if (const unsigned context = own->HelpContextAt(widget->mapTo(w, point)))
                return context;
        }
    }
    if (const auto* button = qobject_cast<QToolButton*>(widget))
        if (const QAction* action = button->defaultAction(); action && action->data().toInt() > 0)
            return COMMAND_HELP_BASE + static_cast<unsigned>(action->data().toInt());
    return WindowHelpContext(widget);
}

// Qt::Window keeps the viewer a window of its own even when it has a parent; the parent then only
// owns it.
CHelpViewer::CHelpViewer(QWidget* parent) : QWidget(parent, Qt::Window), m_browser(new CHelpBrowser)
{
    InitQuorinResources();
    setWindowTitle("Quorin Help");
    setObjectName("help");
    m_browser->setOpenExternalLinks(true);
    m_browser->setSearchPaths({":/help"});

    auto* tools = new QToolBar;
    QAction* back = tools->addAction("Back", m_browser, &QTextBrowser::backward);
    QAction* forward = tools->addAction("Forward", m_browser, &QTextBrowser::forward);
    tools->addAction("Contents", this, &CHelpViewer::ShowContents);
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(m_browser);

    const int em = fontMetrics().averageCharWidth();
    resize(em * 80, fontMetrics().height() * 36);
}

std::optional<QString> CHelpViewer::TopicOf(unsigned context)
{
    const auto& index = Index();
    if (const auto found = index.find(context); found != index.end())
        return found->second;
    return std::nullopt;
}

void CHelpViewer::ShowContext(unsigned context)
{
    const QString topic = TopicOf(context).value_or(CONTENTS);
    QWidget* modal = QApplication::activeModalWidget();
    // A modal dialog blocks input to windows that are not its children, so the topic gets a new
    // viewer parented to the dialog. That viewer deletes itself on closing instead of lingering
    // until the dialog goes.
    if (modal && modal != this && !isAncestorOf(modal)) {
        auto* viewer = new CHelpViewer(modal);
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->ShowTopic(topic);
        return;
    }
    ShowTopic(topic);
}

void CHelpViewer::ShowContents()
{
    ShowContext(0);
}

QString CHelpViewer::CurrentTopic() const
{
    return m_browser->source().fileName();
}

void CHelpViewer::ShowTopic(const QString& file)
{
    m_browser->setSource(QUrl(HELP_ROOT + file), QTextDocument::MarkdownResource);
    // The viewer may already be open behind other windows, where show() alone would change
    // nothing.
    show();
    raise();
    activateWindow();
}
