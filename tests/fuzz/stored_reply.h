#pragma once
// The form's Data table as the targets that store replies find it and check it: between inputs it holds one row,
// that of a recipient whose request went out (STANDING_ROW_ID), so that a key naming that row is stored in it and
// any other reply in a new row.

#include <cstdint>
#include <string>

class CQNDoc;

inline constexpr std::int32_t STANDING_ROW_ID = 5;

// Empties the table but for the standing row, opening the database first when needed.
void ResetTable(CQNDoc& form);
// The reply is in exactly one row, whole, and no other row came or went.
void RequireStoredOnce(CQNDoc& form, const std::string& body);
