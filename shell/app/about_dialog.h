#pragma once
// "About Quorin": the program's name, version and icon, and how to reach its maker. "Ok" closes it, "Visit our
// web site..." opens the maker's site and leaves it open; a key press or a click on the dialog itself closes it.
// Controls carry their ids as object names.

#include <QDialog>

class CAboutDlg : public QDialog
{
public:
    static constexpr int IDD = 100;
    static constexpr int IDC_OK = 1;
    static constexpr int IDC_WEB_SITE = 2;

    explicit CAboutDlg(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
