/*
 * Keeps a working target for a marker in the text and moves it to and from the marker's bytes.
 * GetTarget builds the target once and then returns the cached one; SetTarget replaces the cache
 * and writes the image back. Marker failures are swallowed here, so callers see a default target
 * or an unchanged cache and no exception.
 */
#include "engine/model/marker_item.h"

namespace {

std::vector<std::uint8_t> ReadBytes(const MarkerObject& marker)
{
    try {
        return marker.GetBytes();
    } catch (const CException&) {
        return {};
    }
}

std::int16_t ReadKind(const MarkerObject& marker)
{
    try {
        return marker.GetKind();
    } catch (const CException&) {
        return TARGET_RESPONSE;
    }
}

std::unique_ptr<CQNTarget> NewTarget(std::int16_t kind)
{
    if (kind == TARGET_QUESTION)
        return std::make_unique<CQNQuestion>();
    return std::make_unique<CQNResponse>();
}

} // namespace

CQuorinCntrItem::CQuorinCntrItem(std::unique_ptr<MarkerObject> marker) : m_marker(std::move(marker))
{
}

CQNTarget* CQuorinCntrItem::GetTarget()
{
    if (m_target || !m_marker)
        return m_target.get();
    const std::vector<std::uint8_t> bytes = ReadBytes(*m_marker);
    const std::int16_t kind = ReadKind(*m_marker);
    m_target = NewTarget(kind);
    if (!bytes.empty()) {
        // A damaged image is not applied by halves: the marker then stands for a target with initial values.
        std::unique_ptr<CQNTarget> loaded = NewTarget(kind);
        // Loading fills members as it goes, so it works on a second object that replaces the
        // default one only after a complete read.
        try {
            CArchive archive(bytes);
            loaded->Serialize(archive);
            m_target = std::move(loaded);
        } catch (const CException&) {
        }
    }
    return m_target.get();
}

// Changes made through the pointer from GetTarget reach the marker by a call with null. A call
// with a target releases the former cached one, so earlier pointers from GetTarget end here.
void CQuorinCntrItem::SetTarget(const CQNTarget* target)
{
    if (target)
        m_target = CloneTarget(*target);
    if (!m_marker || !m_target)
        return;
    try {
        // The image is made in memory first; if that throws, the marker has not been touched.
        CArchive archive;
        m_target->Serialize(archive);
        m_marker->SetKind(static_cast<std::int16_t>(m_target->GetType()));
        m_marker->SetSymbol(m_target->GetSymbol());
        m_marker->SetBytes(archive.Bytes());
    } catch (const CException&) {
    }
}
