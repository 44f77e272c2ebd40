/*
 * Adds addresses to a form's records one after another without closing the dialog. Each press of
 * Add opens the data set for appending, stores one record, refreshes the form's window and shows a
 * confirmation that a timer clears. The address then stays selected and focused, ready for the
 * next one.
 */
#include "shell/app/quick_add_dialog.h"

#include "engine/database/data_set.h"
#include "engine/document/quorin_doc.h"
#include "foundation/errors.h"
#include "foundation/ui/qt_text.h"
#include "shell/app/help_viewer.h"
#include "shell/app/quorin_app.h"
#include "shell/frames/child_frame.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr const char* RECORD_ADDED = "Record Added";
constexpr int ADDRESS_CHARS = 40;
constexpr int CONFIRMATION_CHARS = 16;

} // namespace

CQuickAddDlg::CQuickAddDlg(CQuorinDoc& document, QWidget* parent)
    : QDialog(parent), m_document(document), m_address(new QLineEdit), m_confirmation(new QLineEdit),
      m_clear(new QTimer(this))
{
    setWindowTitle("Quick Add");
    setObjectName(QString::number(IDD));
    SetHelpId(*this, IDD);

    m_confirmation->setObjectName(QString::number(IDC_CONFIRMATION));
    m_confirmation->setReadOnly(true);
    // Keeps the read-only field out of the tab order and stops a click from taking the focus off
    // the address.
    m_confirmation->setFocusPolicy(Qt::NoFocus);
    m_confirmation->setAlignment(Qt::AlignCenter);
    m_confirmation->setMinimumWidth(fontMetrics().averageCharWidth() * CONFIRMATION_CHARS);

    auto* label = new QLabel("&Address to Add");
    label->setBuddy(m_address);
    m_address->setObjectName(QString::number(IDC_ADDRESS));
    m_address->setMinimumWidth(fontMetrics().averageCharWidth() * ADDRESS_CHARS);

    auto* buttons = new QDialogButtonBox;
    // The role only places the button: the box's accepted() signal is not connected, so Add runs
    // OnAdd and the dialog stays open. As the default button it also answers Return in the address
    // field.
    QPushButton* add = buttons->addButton("Add", QDialogButtonBox::AcceptRole);
    add->setObjectName(QString::number(IDC_ADD));
    add->setDefault(true);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QString::number(IDC_CANCEL));
    QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
    help->setObjectName("help");
    connect(add, &QPushButton::clicked, this, &CQuickAddDlg::OnAdd);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] {
        // The context is 0x20000 plus the id set above. While this dialog is modal the viewer
        // opens as its child and stays usable.
        if (theApp)
            theApp->Help().ShowContext(WindowHelpContext(this));
    });

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_confirmation, 0, 1, Qt::AlignRight);
    layout->addWidget(label, 1, 0, 1, 2);
    layout->addWidget(m_address, 2, 0, 1, 2);
    layout->addWidget(buttons, 3, 0, 1, 2);
    layout->setColumnStretch(0, 1);
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    // setTabOrder needs widgets of one window, and the layout has made them children of this
    // dialog by now.
    setTabOrder(m_address, add);
    setTabOrder(add, cancel);
    setTabOrder(cancel, help);
    m_address->setFocus();

    m_clear->setSingleShot(true);
    m_clear->setInterval(CONFIRMATION_MS);
    connect(m_clear, &QTimer::timeout, m_confirmation, &QLineEdit::clear);
}

QString CQuickAddDlg::Confirmation() const
{
    return m_confirmation->text();
}

// Returns true only once the record is stored. On failure the address is left in place for another
// try, and no confirmation, beep or refresh follows; the button ignores the result.
bool CQuickAddDlg::OnAdd()
{
    CQNDataSet records;
    // A failed open is not reported here, unlike an exception from the steps below.
    if (!m_document.m_qnDoc.OpenQuery(&records, QUERY_APPEND))
        return false;
    try {
        records.AddNew();
        records.m_e_Action = ACTION_INITIAL;
        records.m_e_Addr = FromQString(m_address->text());
        // AddNew starts the record, the fields are filled, and Update stores it; the refresh
        // further down relies on that having succeeded.
        records.Update();
    } catch (const CException& e) {
        ReportException(e, true);
        return false;
    }
    // The Data pane behind the dialog shows the new row at once.
    if (auto* frame = dynamic_cast<CChildFrame*>(m_document.GetWindow()))
        frame->ShowNewRecords();
    m_confirmation->setText(RECORD_ADDED);
    // A second press within the two seconds keeps the text for two more.
    m_clear->start();
    records.Close();
    // The address stays for another look; typing the next one replaces it.
    m_address->selectAll();
    m_address->setFocus();
    QApplication::beep();
    return true;
}
