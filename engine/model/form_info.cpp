#include "engine/model/form_info.h"

#include "foundation/serialization.h"

namespace {

constexpr std::uint16_t FORM_SCHEMA = 1;

// A form is refused when a target is missing or a position lies outside the text it points into, so that
// nothing that reads the texts by those positions can read beyond them.
void CheckLoadedForm(CArchive& archive, const CKSArray<CQNTarget>& targets, const std::string& messageText,
                     const std::string& templateText)
{
    for (const CQNTarget* target : targets) {
        if (!target)
            archive.Fail(CArchiveException::BAD_CLASS);
        const bool markerInside =
            target->m_markerPos >= 0 && static_cast<std::size_t>(target->m_markerPos) < templateText.size();
        const bool fieldInside =
            target->m_textPos >= 0 && static_cast<std::size_t>(target->m_textPos) <= messageText.size();
        if (!markerInside || !fieldInside)
            archive.Fail(CArchiveException::BAD_INDEX);
    }
}

} // namespace

CFormInfo::CFormInfo()
{
    m_targets.SetOwnsElements(true);
}

void CFormInfo::Clear()
{
    m_messageText.clear();
    m_templateText.clear();
    m_targets.SetSize(0);
}

bool CFormInfo::GetNextField(CQNResponse*& cursor, CFieldDesc* desc, DaoFieldDef* def) const
{
    // A response before every question has no column.
    while (NextResponse(cursor, FirstTarget())) {
        if (cursor->GetFieldInfo(desc, def))
            return true;
    }
    return false;
}

CQNResponse* CFormInfo::FindResponse(std::string_view name) const
{
    for (CQNTarget* target : m_targets) {
        // A response before every question has no column, and so no name to be found by.
        auto* response = dynamic_cast<CQNResponse*>(target);
        if (response && response->m_question && EqualNoCase(response->GetName(), name))
            return response;
    }
    return nullptr;
}

bool CFormInfo::LinkTargets()
{
    CQNTarget* first = nullptr;
    CQNTarget* previous = nullptr;
    for (CQNTarget* target : m_targets) {
        if (!target)
            continue;
        target->m_prev = previous;
        target->m_next = nullptr;
        if (previous)
            previous->m_next = target;
        else
            first = target;
        previous = target;
    }
    NumberTargets(first);
    return true;
}

void CFormInfo::Serialize(CArchive& archive)
{
    std::uint16_t schema = FORM_SCHEMA;
    SerializeSchemaVersion(FORM_SCHEMA, schema, archive);
    if (archive.IsStoring()) {
        m_targets.Serialize(archive);
        archive << m_messageText << m_templateText;
        return;
    }
    CKSArray<CQNTarget> targets;
    targets.SetOwnsElements(true);
    targets.Serialize(archive);
    std::string messageText;
    std::string templateText;
    archive >> messageText >> templateText;
    CheckLoadedForm(archive, targets, messageText, templateText);

    m_targets = std::move(targets);
    m_messageText = std::move(messageText);
    m_templateText = std::move(templateText);
    LinkTargets();
}
