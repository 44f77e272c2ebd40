#pragma once
// "Quick Add": adds recipients to a locked form one address at a time. Each "Add" appends a row that the next
// send mails as an initial request, says "Record Added" for two seconds and leaves the address in the field,
// so that the operator can correct it and add the next. No check is made on the text: duplicates and an empty
// address are added as typed. Controls carry their ids as object names.

#include <QDialog>

class CQuorinDoc;
class QLineEdit;
class QTimer;

class CQuickAddDlg : public QDialog
{
public:
    static constexpr int IDD = 156;
    static constexpr int IDC_ADDRESS = 1048;
    static constexpr int IDC_CONFIRMATION = 1311;
    static constexpr int IDC_ADD = 1;
    static constexpr int IDC_CANCEL = 2;
    // How long "Record Added" stays.
    static constexpr int CONFIRMATION_MS = 2000;

    CQuickAddDlg(CQuorinDoc& document, QWidget* parent = nullptr);

    // "Add": one row with the typed address; false when the form's records could not be opened or written.
    bool OnAdd();
    QString Confirmation() const;

private:
    CQuorinDoc& m_document;
    QLineEdit* m_address;
    QLineEdit* m_confirmation;
    QTimer* m_clear;
};
