/*
 * Builds and runs three modal dialogs for mail: picking a profile, collecting recipients and
 * checking a draft. Each dialog lives on the stack and owns its controls through its layout, so
 * the controls are read after exec() and before the function returns. Lists are tied back to the
 * caller's data by index and not by their displayed text. Cancelling gives an empty optional or
 * false and leaves the caller's data unchanged.
 */
#include "shell/app/mail_dialog_windows.h"

#include "foundation/ui/qt_text.h"
#include "shell/app/help_viewer.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Help ids of the three windows; their topics explain the local mail system.
constexpr unsigned IDD_LOGON = 301;
constexpr unsigned IDD_ADDRESS_BOOK = 302;
constexpr unsigned IDD_SEND = 303;
// Sizes are counted in average characters and text lines and multiplied by the dialog's font
// metrics, so the windows grow with the font.
constexpr int LIST_CHARS = 44;
constexpr int LIST_LINES = 12;
constexpr int BODY_CHARS = 72;
constexpr int BODY_LINES = 16;

// An entry without a name of its own shows the bare address, which avoids "a@b <a@b>".
QString EntryText(const AddressEntry& entry)
{
    if (entry.name.empty() || entry.name == entry.address)
        return ToQString(entry.address);
    return QString("%1 <%2>").arg(ToQString(entry.name), ToQString(entry.address));
}

// The button box has no parent yet; the caller must add it to the dialog's layout, which takes
// ownership.
QDialogButtonBox* OkCancel(QDialog& dialog, const QString& okText)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(okText);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("ok");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancel");
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

} // namespace

std::optional<std::string> CMailDialogWindows::ChooseProfile(QWidget* parent, const std::vector<std::string>& profiles,
                                                             const std::string& proposed)
{
    QDialog dialog(parent);
    dialog.setWindowTitle("Choose Profile");
    dialog.setObjectName("mailLogon");
    SetHelpId(dialog, IDD_LOGON);
    auto* list = new QComboBox;
    list->setObjectName("profiles");
    for (const std::string& profile : profiles)
        list->addItem(ToQString(profile));
    // MatchFixedString ignores case, so a proposed "default" finds "Default". No match gives -1
    // and falls back to the first row.
    const int proposedRow = list->findText(ToQString(proposed), Qt::MatchFixedString);
    list->setCurrentIndex(proposedRow >= 0 ? proposedRow : 0);

    auto* label = new QLabel("&Profile Name:");
    label->setBuddy(list);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel("Choose the mail profile to log on with."));
    layout->addWidget(label);
    layout->addWidget(list);
    QDialogButtonBox* buttons = OkCancel(dialog, "OK");
    // With no profiles there is nothing to accept: the combo box has no current row and only
    // Cancel is left.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!profiles.empty());
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    list->setFocus();

    if (dialog.exec() != QDialog::Accepted || list->currentIndex() < 0)
        return std::nullopt;
    // Rows were added in the order of the vector, so the row is the index, and the caller gets its
    // own string back without a round trip through QString.
    return profiles[static_cast<std::size_t>(list->currentIndex())];
}

std::optional<std::vector<AddressEntry>> CMailDialogWindows::ChooseAddresses(QWidget* parent,
                                                                             const std::vector<AddressEntry>& book)
{
    QDialog dialog(parent);
    dialog.setWindowTitle("Address Book");
    dialog.setObjectName("addressBook");
    SetHelpId(dialog, IDD_ADDRESS_BOOK);

    const int width = dialog.fontMetrics().averageCharWidth() * LIST_CHARS;
    const int height = dialog.fontMetrics().height() * LIST_LINES;
    auto* entries = new QListWidget;
    entries->setObjectName("book");
    entries->setSelectionMode(QAbstractItemView::ExtendedSelection);
    entries->setMinimumSize(width, height);
    for (std::size_t i = 0; i < book.size(); ++i) {
        auto* item = new QListWidgetItem(EntryText(book[i]), entries);
        // The index into the book travels with the item, because two entries may show the same
        // text and the chosen list has an order of its own.
        item->setData(Qt::UserRole, static_cast<int>(i));
    }
    auto* chosen = new QListWidget;
    chosen->setObjectName("chosen");
    chosen->setSelectionMode(QAbstractItemView::ExtendedSelection);
    chosen->setMinimumSize(width, height);

    auto* add = new QPushButton("&To ->");
    add->setObjectName("add");
    auto* remove = new QPushButton("<- &Remove");
    remove->setObjectName("remove");
    // The clone carries the stored index along. Entries stay in the book, so one that is added
    // twice appears twice among the recipients.
    auto addSelected = [entries, chosen] {
        for (QListWidgetItem* item : entries->selectedItems())
            chosen->addItem(item->clone());
    };
    QObject::connect(add, &QPushButton::clicked, &dialog, addSelected);
    QObject::connect(entries, &QListWidget::itemDoubleClicked, &dialog, addSelected);
    // Deleting a list item also takes it out of its list. selectedItems() returns a separate list
    // of pointers, so the removals do not disturb the loop.
    QObject::connect(remove, &QPushButton::clicked, &dialog, [chosen] { qDeleteAll(chosen->selectedItems()); });

    auto* bookLabel = new QLabel("&Addresses:");
    bookLabel->setBuddy(entries);
    auto* chosenLabel = new QLabel("&Recipients:");
    chosenLabel->setBuddy(chosen);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addStretch();

    auto* layout = new QGridLayout(&dialog);
    layout->addWidget(bookLabel, 0, 0);
    layout->addWidget(chosenLabel, 0, 2);
    layout->addWidget(entries, 1, 0);
    layout->addLayout(middle, 1, 1);
    layout->addWidget(chosen, 1, 2);
    // Row 2 is used only for this note; the buttons sit in row 3 either way, and an unused row
    // takes no height of its own.
    if (book.empty())
        layout->addWidget(new QLabel("The address book of this profile is empty."), 2, 0, 1, 3);
    layout->addWidget(OkCancel(dialog, "OK"), 3, 0, 1, 3);
    // Left to right, as the addresses travel.
    QWidget::setTabOrder(entries, add);
    QWidget::setTabOrder(add, remove);
    QWidget::setTabOrder(remove, chosen);
    entries->setFocus();

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Read from top to bottom: adding entry 2 and then entry 0 of the book returns book[2],
    // book[0]. Accepting an empty list returns an empty vector, which differs from the empty
    // optional of a cancelled dialog.
    std::vector<AddressEntry> picked;
    for (int row = 0; row < chosen->count(); ++row)
        picked.push_back(book[static_cast<std::size_t>(chosen->item(row)->data(Qt::UserRole).toInt())]);
    return picked;
}

// The draft supplies the initial values and is written only after Send, so a cancelled dialog
// leaves it as it came. Attachments are listed by name and cannot be changed here.
bool CMailDialogWindows::ConfirmSend(QWidget* parent, MailDraft& draft)
{
    QDialog dialog(parent);
    dialog.setWindowTitle("Send Message");
    dialog.setObjectName("mailSend");
    SetHelpId(dialog, IDD_SEND);

    auto* recipient = new QLineEdit(ToQString(draft.recipient));
    recipient->setObjectName("recipient");
    auto* subject = new QLineEdit(ToQString(draft.subject));
    subject->setObjectName("subject");
    // The editor counts a line break as one character; the message keeps the breaks it came with.
    const bool crLf = draft.body.find("\r\n") != std::string::npos;
    // For example, "a\r\nb" is edited as "a\nb" and goes back as "a\r\nb". One CR LF pair in the
    // body is enough for every break to be written back that way.
    auto* body = new QPlainTextEdit(ToQString(draft.body).replace("\r\n", "\n"));
    body->setObjectName("body");
    // Tab moves on to the buttons instead of typing a tab into the message.
    body->setTabChangesFocus(true);
    body->setMinimumSize(dialog.fontMetrics().averageCharWidth() * BODY_CHARS,
                         dialog.fontMetrics().height() * BODY_LINES);

    auto* fields = new QFormLayout;
    fields->addRow("&To:", recipient);
    fields->addRow("&Subject:", subject);
    if (!draft.attachmentNames.empty()) {
        QStringList names;
        for (const std::string& name : draft.attachmentNames)
            names << ToQString(name);
        auto* attachments = new QLabel(names.join(", "));
        attachments->setObjectName("attachments");
        attachments->setWordWrap(true);
        fields->addRow("Attached:", attachments);
    }
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(fields);
    layout->addWidget(body, 1);
    QDialogButtonBox* buttons = OkCancel(dialog, "&Send");
    layout->addWidget(buttons);
    // A recipient of blanks alone counts as none, in line with the trimming when the draft is
    // written back.
    auto canSend = [recipient, buttons] {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!recipient->text().trimmed().isEmpty());
    };
    QObject::connect(recipient, &QLineEdit::textChanged, &dialog, canSend);
    // The text given to the constructor sent no signal to this connection, so the button's first
    // state has to be set by hand.
    canSend();
    (draft.recipient.empty() ? static_cast<QWidget*>(recipient) : body)->setFocus();

    if (dialog.exec() != QDialog::Accepted)
        return false;
    draft.recipient = FromQString(recipient->text().trimmed());
    draft.subject = FromQString(subject->text());
    // toPlainText() separates lines with '\n' alone, so this replacement cannot double an existing
    // CR.
    QString text = body->toPlainText();
    if (crLf)
        text.replace('\n', "\r\n");
    draft.body = FromQString(text);
    return true;
}
