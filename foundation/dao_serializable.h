#pragma once
// Objects that live as their byte image in a long-binary column of the current row of a record set, such as
// a row's parse result. A subclass names its column and owner record set when it is bound, and writes its
// own data in Serialize.

#include "foundation/serialization.h"
#include "platform/database/dao_recordset.h"

#include <cstdint>
#include <string>

// Sets the column of the current row (in edit or add mode) to the object's image; a failure is shown.
bool DaoSaveObjectToField(CDaoRecordset& recordset, const std::string& fieldName, CSerializableRef object);
// Fills the object from the column of the current row; false for a closed record set, a row past the end,
// a Null or empty column or a damaged image (that one shown).
bool DaoLoadObjectFromField(CDaoRecordset& recordset, const std::string& fieldName, CSerializableRef object);

class CDAOSerializable : public CObject
{
public:
    // Not loaded: the column is set to Null when the owner is in edit or add mode.
    virtual void Reset();
    // Resets, then loads from the owner's current row; returns the loaded flag.
    virtual bool Load();
    // With setLoaded 0 or more, sets the loaded flag first (-1 leaves it). A loaded object is stored into the
    // column (a failure resets it and gives false); one that isn't sets the column to Null.
    virtual bool Save(std::int32_t setLoaded = -1);
    void SetLoaded(bool loaded);
    bool IsLoaded() const { return m_bLoaded; }

    bool m_bLoaded = false;
    std::string m_strFieldName;
    CDaoRecordset* m_pOwner = nullptr; // not owned
};
