#pragma once
// The field definition that a response column fills is the schema helpers' own record; the model adds the
// type code of a question type that has no column.

#include "foundation/dao_schema.h"
#include "platform/database/dao_types.h"

#include <cstdint>

constexpr std::int16_t DAO_NO_TYPE = 0;

// The definition's name field holds this many characters.
constexpr std::size_t DAO_MAX_FIELD_NAME = sizeof(DaoFieldDef::m_name) - 1;
