#pragma once
// Moving values between a settings page's controls and the settings: one pass either shows the values
// (save false) or stores what the controls hold (save true). A number outside its range, or no number at all,
// stops a storing pass with the usual message and puts the caret in the field; the values stored before it
// stay stored.

#include <cstdint>
#include <string>

class CTableComboBox;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

class CDataExchange
{
public:
    explicit CDataExchange(bool save) : m_save(save) {}

    // Thrown by a refused value; the pass that caught it ends without storing the rest.
    struct Refused
    {
    };

    void Text(QLineEdit& edit, std::string& value);
    // Paths are the system's bytes, not texts.
    void Path(QLineEdit& edit, std::string& value);
    // A multi-line note: its line breaks are stored as CR LF.
    void Note(QPlainTextEdit& edit, std::string& value);
    void Integer(QLineEdit& edit, std::int32_t& value, std::int32_t minimum, std::int32_t maximum);
    void Check(QCheckBox& box, bool& value);
    void TableValue(CTableComboBox& box, std::int32_t& value);
    // The chosen row's text of a drop-down list. Showing chooses the row with exactly that text (none when no
    // row has it); storing leaves the value alone when no row is chosen, so a name that this machine does not
    // offer survives.
    void ListText(QComboBox& box, std::string& value);

    const bool m_save;
};
