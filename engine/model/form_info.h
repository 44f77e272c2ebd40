#pragma once
// The content of a form as the engine sees it: the targets in text order (owned), the plain text that is
// mailed, and the template text from which the editor rebuilds its rich text ("#" where each marker
// stands). The editor refills it whenever the form is stored; the processing reaches the form's columns
// through it.
//
// After loading, and after LinkTargets, the targets are linked and numbered in array order, and every
// marker position lies within the template text and every text position within the message text.

#include "engine/model/target.h"
#include "foundation/ks_array.h"

#include <string>
#include <string_view>

class CFormInfo
{
public:
    CFormInfo();
    CFormInfo(const CFormInfo&) = delete;
    CFormInfo& operator=(const CFormInfo&) = delete;

    // Empties both texts and the targets.
    void Clear();

    // Advances the cursor to the next response that has a question (a null cursor starts at the first) and
    // fills the description and definition (either may be null) of its column; false at the end. The
    // responses of a single choice share one column, so callers skip names they have seen.
    bool GetNextField(CQNResponse*& cursor, CFieldDesc* desc, DaoFieldDef* def) const;
    // The first response with a question whose column name is the name, ignoring case; null when none is.
    CQNResponse* FindResponse(std::string_view name) const;
    // Links the targets in array order and numbers them. Returns true.
    bool LinkTargets();

    CQNTarget* FirstTarget() const { return m_targets.GetAt(0); }

    // Schema word, the targets with their class tags, the message text, the template text. A damaged
    // archive throws CArchiveException and leaves the form as it was.
    void Serialize(CArchive& archive);

    // The form as mailed: a line break is one LF; each response stands between its question's delimiters.
    std::string m_messageText;
    // The editor's text with "#" for each marker; a line break is CR LF.
    std::string m_templateText;
    CKSArray<CQNTarget> m_targets;
};
