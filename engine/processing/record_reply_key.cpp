#include "engine/document/qn_doc.h"
#include "engine/processing/reply_key.h"

namespace {

// A Null column counts as 0.
std::int32_t ValueOf(const CQNDataSet& record, const long& member)
{
    return record.IsFieldNull(&member) ? 0 : static_cast<std::int32_t>(member);
}

} // namespace

std::string MakeRecordReplyKey(CQNDoc& document, CQNDataSet* record, std::int32_t formIncluded, bool noWrap)
{
    // A form without a name is written as one blank, which keeps the key's fields apart.
    const std::string formName = document.GetFormName();
    const std::string name = formName.empty() ? std::string(1, ' ') : formName;
    std::int32_t recordId = 0;
    std::int32_t action = 0;
    std::int32_t receiveCount = 0;
    if (record) {
        // A row being sent gets its counters set, so that the reply that comes back counts from 0.
        if (record->GetEditMode() != DAO_EDIT_NONE) {
            if (record->IsFieldNull(&record->m_e_CntRecv)) {
                record->m_e_CntRecv = 0;
                record->SetFieldNull(&record->m_e_CntRecv, false);
            }
            if (record->IsFieldNull(&record->m_e_WWW)) {
                record->m_e_WWW = false;
                record->SetFieldNull(&record->m_e_WWW, false);
            }
        }
        recordId = ValueOf(*record, record->m_e_Id);
        action = ValueOf(*record, record->m_e_Action);
        receiveCount = ValueOf(*record, record->m_e_CntRecv);
    }
    return FormatReplyKey(noWrap, name, recordId, action, formIncluded, receiveCount, 0);
}
