/*
 * Moves single values between dialog fields and variables, in the direction that m_save gives:
 * from field to variable when set, the other way otherwise. Each value is stored as soon as its
 * field is read. A refused number throws, so the caller has to catch Refused, and fields exchanged
 * before it have already been stored.
 */
#include "shell/settings/data_exchange.h"

#include "foundation/errors.h"
#include "foundation/ui/qt_text.h"
#include "foundation/ui/table_combo_box.h"
#include "platform/core/format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace {

// As a C scan of "%d" with nothing but blanks after it.
bool ParseInteger(const std::string& text, std::int32_t& value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    // strtoll sets errno only on failure, so an old value has to be cleared first. " 42 " gives
    // 42; "42x" and an empty text are refused, and so is 3000000000, which fits the wide type but
    // not 32 bits.
    errno = 0;
    const long long parsed = std::strtoll(start, &end, 10);
    if (end == start || errno == ERANGE || parsed < std::numeric_limits<std::int32_t>::min() ||
        parsed > std::numeric_limits<std::int32_t>::max())
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    value = static_cast<std::int32_t>(parsed);
    return true;
}

[[noreturn]] void Refuse(QLineEdit& edit, const std::string& message)
{
    NotifyUser(message, MB_ICONEXCLAMATION);
    edit.setFocus(Qt::OtherFocusReason);
    edit.selectAll();
    // Throwing keeps Integer from going on to store the number it has just refused.
    throw CDataExchange::Refused{};
}

QString WithLineFeeds(const std::string& text)
{
    QString shown = ToQString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

std::string WithCrLf(const QString& text)
{
    QString stored = text;
    // Existing pairs are reduced first; otherwise the next step would turn "\r\n" into "\r\r\n".
    stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    stored.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return FromQString(stored);
}

} // namespace

void CDataExchange::Text(QLineEdit& edit, std::string& value)
{
    if (m_save)
        value = FromQString(edit.text());
    else
        edit.setText(ToQString(value));
}

void CDataExchange::Path(QLineEdit& edit, std::string& value)
{
    // Uses Qt's encoding for file names, which need not be that of other texts.
    if (m_save)
        value = QFile::encodeName(edit.text()).toStdString();
    else
        edit.setText(QFile::decodeName(QByteArray::fromStdString(value)));
}

void CDataExchange::Note(QPlainTextEdit& edit, std::string& value)
{
    if (m_save)
        value = WithCrLf(edit.toPlainText());
    else
        edit.setPlainText(WithLineFeeds(value));
}

void CDataExchange::Integer(QLineEdit& edit, std::int32_t& value, std::int32_t minimum, std::int32_t maximum)
{
    if (!m_save) {
        // Shown without a range check: a stored 0 in a field for 1 to 10 appears as it is and is
        // refused only on saving.
        edit.setText(QString::number(value));
        return;
    }
    std::int32_t typed = 0;
    if (!ParseInteger(FromQString(edit.text()), typed))
        Refuse(edit, "Please enter an integer.");
    if (typed < minimum || typed > maximum)
        Refuse(edit, Sprintf("Please enter an integer between %ld and %ld.", static_cast<long>(minimum),
                             static_cast<long>(maximum)));
    value = typed;
}

void CDataExchange::Check(QCheckBox& box, bool& value)
{
    if (m_save)
        value = box.isChecked();
    else
        box.setChecked(value);
}

void CDataExchange::TableValue(CTableComboBox& box, std::int32_t& value)
{
    box.ExchangeValue(m_save, value);
}

void CDataExchange::ListText(QComboBox& box, std::string& value)
{
    if (m_save) {
        // A value that is not in the list leaves nothing selected, and saving then keeps it
        // instead of replacing it with an empty text.
        if (box.currentIndex() >= 0)
            value = FromQString(box.currentText());
        return;
    }
    box.setCurrentIndex(box.findText(ToQString(value), Qt::MatchExactly | Qt::MatchCaseSensitive));
}
