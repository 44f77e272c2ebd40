#pragma once
// The numbers and descriptions that the database engine shares with its callers: open types, field types and
// attributes, edit modes, the engine's error codes, and the descriptions of fields, indexes and tables.

#include <cstdint>
#include <string>
#include <vector>

// How a record set is opened.
enum DaoOpenType : int
{
    DAO_OPEN_DEFAULT = -1, // the record set's own default type
    DAO_OPEN_TABLE = 1,    // a whole table, in the order of its current index; Seek works
    DAO_OPEN_DYNASET = 2,  // the row keys of a query, fetched at open; rows read as they are visited
};

// Options of a record set's Open.
enum DaoOpenOption : int
{
    // Accepted for callers that ask other users not to write meanwhile; a record set here holds no lock
    // between calls, so the program's own record sets never shut each other out.
    DAO_DENY_WRITE = 1,
    DAO_READ_ONLY = 4,
};

// Field type codes, as stored in field descriptions.
enum DaoFieldType : std::int16_t
{
    DAO_BOOLEAN = 1,
    DAO_BYTE = 2,
    DAO_INTEGER = 3,
    DAO_LONG = 4,
    DAO_CURRENCY = 5,
    DAO_SINGLE = 6,
    DAO_DOUBLE = 7,
    DAO_DATE = 8,
    DAO_TEXT = 10,
    DAO_LONG_BINARY = 11,
    DAO_MEMO = 12,
};

// Field attribute bits. Only auto-increment is kept in the file; the others follow from the type.
constexpr std::int32_t DAO_AUTO_INCREMENT = 16;

// A Text field whose size is 0 or less holds this many characters.
constexpr std::int32_t DAO_DEFAULT_TEXT_SIZE = 255;

// The number of characters that a Text field of the size holds.
constexpr std::int32_t DaoTextSize(std::int32_t size)
{
    return size > 0 ? size : DAO_DEFAULT_TEXT_SIZE;
}

// The one collating order of the engine: case-insensitive.
constexpr std::int32_t DAO_SORT_GENERAL = 1033;

enum DaoEditMode : int
{
    DAO_EDIT_NONE = 0,
    DAO_EDIT_IN_PROGRESS = 1,
    DAO_EDIT_ADD = 2,
};

// Error codes of CDaoException. ITEM_NOT_FOUND (3265) is the one that means "absent".
enum DaoError : long
{
    DAO_ERROR_ENGINE = 3000,
    DAO_ERROR_INVALID_ARGUMENT = 3001,
    DAO_ERROR_TABLE_EXISTS = 3010,
    DAO_ERROR_OBJECT_EXISTS = 3012,
    DAO_ERROR_NO_CURRENT_INDEX = 3019,
    DAO_ERROR_UPDATE_WITHOUT_EDIT = 3020,
    DAO_ERROR_NO_CURRENT_RECORD = 3021,
    DAO_ERROR_DUPLICATE_VALUE = 3022,
    DAO_ERROR_FILE_NOT_FOUND = 3024,
    DAO_ERROR_DISK_FULL = 3026,
    DAO_ERROR_READ_ONLY = 3027,
    DAO_ERROR_DISK_IO = 3043,
    DAO_ERROR_CANNOT_OPEN = 3051,
    DAO_ERROR_CORRUPT = 3049,
    DAO_ERROR_UNKNOWN_NAME = 3061,
    DAO_ERROR_SYNTAX = 3075,
    DAO_ERROR_NO_SUCH_TABLE = 3078,
    DAO_ERROR_TOO_LONG = 3163,
    DAO_ERROR_NOT_UPDATABLE = 3164,
    DAO_ERROR_RECORD_DELETED = 3167,
    DAO_ERROR_DUPLICATE_FIELD = 3191,
    DAO_ERROR_DATABASE_EXISTS = 3204,
    DAO_ERROR_LOCKED = 3218,
    DAO_ERROR_NOT_SUPPORTED = 3251,
    DAO_ERROR_INVALID_FIELD_TYPE = 3259,
    DAO_ERROR_NO_FIELDS = 3264,
    DAO_ERROR_ITEM_NOT_FOUND = 3265,
    DAO_ERROR_REQUIRED = 3314,
    DAO_ERROR_UNRECOGNIZED_FORMAT = 3343,
    DAO_ERROR_OVERFLOW = 3349,
    DAO_ERROR_CONVERSION = 3421,
};

// One field of a table or record set.
struct CDaoFieldInfo
{
    std::string m_strName;
    std::int16_t m_nType = DAO_TEXT;
    std::int32_t m_lSize = 0; // characters of a Text field; the width in bytes of the fixed types
    std::int32_t m_lAttributes = 0;
    std::int16_t m_nOrdinalPosition = 0; // from 0
    bool m_bRequired = false;
    bool m_bAllowZeroLength = false;
    std::int32_t m_lCollatingOrder = DAO_SORT_GENERAL;
    std::string m_strForeignName;
    // The table and column that a record-set field comes from; empty for a computed one.
    std::string m_strSourceField;
    std::string m_strSourceTable;
    std::string m_strValidationRule;
    std::string m_strValidationText;
    // An expression in the query dialect; empty for none.
    std::string m_strDefaultValue;
};

struct CDaoIndexFieldInfo
{
    std::string m_strName;
    bool m_bDescending = false;
};

// One index of a table. Its name is the table's own: two tables may each have an index of the same name.
struct CDaoIndexInfo
{
    std::string m_strName;
    std::vector<CDaoIndexFieldInfo> m_fields;
    bool m_bPrimary = false;
    bool m_bUnique = false;
    bool m_bIgnoreNulls = false;
    bool m_bRequired = false;
};

struct CDaoTableDefInfo
{
    std::string m_strName;
    long m_lRecordCount = 0;
};
