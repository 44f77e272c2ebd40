/*
 * Stores an object as a byte image in one field of a record set and reads it back.
 * CDAOSerializable pairs the field with a loaded flag: Save writes the image while the flag is set
 * and otherwise goes through Reset. A failed load or save leaves the flag cleared.
 */
#include "foundation/dao_serializable.h"

#include "foundation/dao_records.h"
#include "foundation/errors.h"

bool DaoSaveObjectToField(CDaoRecordset& recordset, const std::string& fieldName, CSerializableRef object)
{
    // Made before the field is touched, so a failure here leaves the field as it was.
    const ByteArray image = SaveObjectToBytes(object);
    try {
        recordset.SetFieldValue("[" + fieldName + "]", CVariant(image));
        return true;
    } catch (const CException& e) {
        ReportException(e, true);
    }
    return false;
}

bool DaoLoadObjectFromField(CDaoRecordset& recordset, const std::string& fieldName, CSerializableRef object)
{
    CVariant value;
    if (!DaoGetFieldValueByName(recordset, "[" + fieldName + "]", value))
        return false;
    const auto image = VariantToByteArray(value);
    // A Null or empty field holds no object, which gives false without a message.
    if (!image || image->empty())
        return false;
    return LoadObjectFromBytes(*image, object, true);
}

void CDAOSerializable::Reset()
{
    m_bLoaded = false;
    // A field can be set only while its row is being edited or added; at other times just the flag
    // changes.
    if (m_pOwner && m_pOwner->IsOpen() && m_pOwner->GetEditMode() != DAO_EDIT_NONE)
        DaoSetFieldValue(*m_pOwner, "[" + m_strFieldName + "]", CVariant::MakeNull());
}

bool CDAOSerializable::Load()
{
    Reset();
    m_bLoaded = m_pOwner && DaoLoadObjectFromField(*m_pOwner, m_strFieldName, *this);
    return m_bLoaded;
}

bool CDAOSerializable::Save(std::int32_t setLoaded)
{
    // A negative argument leaves the flag alone, 0 clears it and a positive one sets it.
    if (setLoaded >= 0)
        SetLoaded(setLoaded != 0);
    if (!m_bLoaded) {
        Reset();
        return true;
    }
    if (!m_pOwner || !DaoSaveObjectToField(*m_pOwner, m_strFieldName, *this)) {
        Reset();
        return false;
    }
    return true;
}

void CDAOSerializable::SetLoaded(bool loaded)
{
    m_bLoaded = loaded;
    if (!loaded)
        Reset();
}
