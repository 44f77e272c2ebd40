// The "[NAME]" placeholders of subjects and notes.

#include "engine/document/qn_doc.h"
#include "engine/processing/message_composer.h"
#include "foundation/dao_records.h"
#include "foundation/variant_text.h"
#include "platform/core/format.h"

namespace {

// Built-in names are tested first and without regard to case, so a column that shares one of them
// is never reached. Names beyond those are looked up in the record; a null record is allowed and
// yields fallback text.
std::string Replacement(CQNDoc& document, const std::string& name, CQNDataSet* record)
{
    const CPrefsReminder& reminder = document.Settings<CPrefsReminder>(PREFS_REMINDER);
    if (EqualNoCase(name, "FORMNAME"))
        return document.GetFormName();
    // The form's own title, never the defaults'.
    if (EqualNoCase(name, "FORMTITLE"))
        return document.m_prefs.m_formTitle;
    if (EqualNoCase(name, "EMAIL"))
        return document.Settings<CPrefsMail>(PREFS_MAIL).m_mail.m_address;
    if (EqualNoCase(name, "REMINDER")) {
        if (!record)
            return FormatOrdinal(1);
        // With a maximum of 3, counts 0 and 1 give the ordinals of 1 and 2, and count 2 gives
        // "Last".
        return record->m_e_CntRem < reminder.m_maxReminders - 1 ? FormatOrdinal(record->m_e_CntRem + 1) : "Last";
    }
    if (EqualNoCase(name, "VERIFICATION_CNT"))
        return FormatOrdinal(record ? record->m_e_CntVerify + 1 : 1);
    if (EqualNoCase(name, "REMINDER_MAX"))
        return Sprintf("%ld", reminder.m_maxReminders);
    if (!record)
        return "<<<DB FIELD:" + name + ">>>";
    CVariant value;
    // An unknown name leaves visible error text in the result instead of failing the whole
    // message.
    if (!DaoGetFieldValueByName(*record, name, value))
        return "<<<ERROR:Can't find field '" + name + "'>>>";
    return VariantToDisplayText(value);
}

} // namespace

// Works in one pass: replacements go straight to the result and are not scanned again, so brackets
// inside a field's value stay as they are.
std::string CQNDoc::ReplacePlaceholders(const std::string& text, CQNDataSet* record)
{
    std::string result;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find('[', pos);
        if (open == std::string::npos) {
            result.append(text, pos);
            break;
        }
        result.append(text, pos, open - pos);
        // The first "]" ends the name, so "[A[B]" asks for "A[B".
        const std::size_t close = text.find(']', open + 1);
        if (close == std::string::npos) {
            // The lone "[" is dropped.
            result.append(text, open + 1);
            break;
        }
        result += Replacement(*this, text.substr(open + 1, close - open - 1), record);
        pos = close + 1;
    }
    return result;
}
