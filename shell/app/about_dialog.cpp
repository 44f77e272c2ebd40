/*
 * Builds a dialog of fixed size, with icon, name, version and contacts above two buttons. "Ok"
 * ends it through accept, while a key press or a left or right click that reaches the dialog
 * itself ends it with result 0, which is QDialog::Rejected. The web-site button has its own
 * connection and closes nothing. The constructor names that button by its id, and keyPressEvent
 * depends on the name to find it.
 */
#include "shell/app/about_dialog.h"

#include "foundation/ui/svg_icon.h"
#include "shell/app/build_settings.h"
#include "shell/app/help_viewer.h"
#include "shell/app/quorin_app.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int ICON_SIZE = 64;

// The maker's contacts that were built in, one a line; the help that ships with the program otherwise.
QString ContactLines()
{
    QStringList lines;
    // A contact that was not built in is an empty string, whose first character is the closing
    // zero, so it gets no line.
    for (const char* contact : {QUORIN_WEB_SITE, QUORIN_CONTACT_EMAIL, QUORIN_CONTACT_PHONE})
        if (*contact)
            lines << QString::fromUtf8(contact);
    if (lines.isEmpty())
        lines << "the help that comes with Quorin (Help > Help Topics)";
    return lines.join('\n');
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("About Quorin");
    SetHelpId(*this, IDD);

    auto* icon = new QLabel;
    icon->setPixmap(SvgIcon(":/icons/quorin.svg").pixmap(ICON_SIZE, ICON_SIZE));
    icon->setAlignment(Qt::AlignTop);

    auto* name = new QLabel("Quorin, By Kestrane");
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    auto* version = new QLabel(QString("Version %1").arg(QUORIN_VERSION));
    auto* contactLabel = new QLabel("For support or sales contact:");
    auto* contacts = new QLabel(ContactLines());
    contacts->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* ok = new QPushButton("Ok");
    ok->setObjectName(QString::number(IDC_OK));
    ok->setDefault(true);
    auto* webSite = new QPushButton("Visit our web site...");
    webSite->setObjectName(QString::number(IDC_WEB_SITE));
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(webSite, QDialogButtonBox::ActionRole);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(webSite, &QPushButton::clicked, this, [] {
        if (theApp)
            theApp->OpenWebSite();
    });

    auto* text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(version);
    text->addSpacing(fontMetrics().height());
    text->addWidget(contactLabel);
    text->addWidget(contacts);
    text->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(fontMetrics().averageCharWidth() * 2);
    top->addLayout(text, 1);

    // Putting the layouts on the dialog also makes it the parent of the labels and the button box,
    // which were created without one, so they are deleted with it.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // The dialog follows its layout's size hint, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CAboutDlg::keyPressEvent(QKeyEvent* event)
{
    // Escape is the web-site button's key.
    if (event->key() == Qt::Key_Escape) {
        // The search goes down through the button box too. QDialog's own handling, by which Escape
        // rejects the dialog, is not reached.
        findChild<QPushButton*>(QString::number(IDC_WEB_SITE))->click();
        return;
    }
    done(0);
}

void CAboutDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        done(0);
    else
        QDialog::mousePressEvent(event);
}
