#pragma once
// replaced by foundation/dao_schema.h: the part of a database field definition that a response column
// fills, until the schema helpers declare the whole record.

#include "platform/database/dao_types.h"

#include <cstdint>
#include <string>

// The engine's field type codes; a response column without a question type has none.
constexpr DaoFieldType DAO_NO_TYPE = static_cast<DaoFieldType>(0);

// One column of a table definition.
struct DaoFieldDef
{
    // The name field holds this many characters.
    static constexpr std::size_t MAX_NAME = 59;

    std::string name;
    std::int16_t type = DAO_NO_TYPE;
    std::int32_t size = 0;
};
