#pragma once
// replaced by foundation/dao_schema.h: the part of a database field definition that a response column
// fills, until the schema helpers declare the whole record.

#include <cstdint>
#include <string>

// The database engine's field type codes that response columns use.
enum DaoFieldType : std::int16_t
{
    DAO_NO_TYPE = 0,
    DAO_BOOLEAN = 1,
    DAO_LONG = 4,
    DAO_CURRENCY = 5,
    DAO_DOUBLE = 7,
    DAO_TEXT = 10,
    DAO_MEMO = 12,
};

// One column of a table definition.
struct DaoFieldDef
{
    // The name field holds this many characters.
    static constexpr std::size_t MAX_NAME = 59;

    std::string name;
    std::int16_t type = DAO_NO_TYPE;
    std::int32_t size = 0;
};
