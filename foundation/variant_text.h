#pragma once
// Database values (variants) as numbers and texts: the conversions that record readers use, and the text
// that the data views and the message placeholders show for a value.

#include "platform/core/date_time.h"
#include "platform/core/variant.h"

#include <optional>
#include <string>

// Rounds half away from zero: 2.5 gives 3, -2.5 gives -3.
long RoundToLong(double value);

// A text value's text; empty for an empty or Null value; nothing for any other type.
std::optional<std::string> VariantToString(const CVariant& value);

// 0 for an empty or Null value; integers as they are; a Boolean as -1 or 0; single, double and currency
// values rounded. Nothing for any other type (date, text, bytes ...).
std::optional<long> VariantToLong(const CVariant& value);

// A 32-bit integer, single, double or currency value; nothing for any other type.
std::optional<double> VariantToDouble(const CVariant& value);

// What the data views show: "%ld" for integers, two decimals for numbers, "$" and two decimals for currency,
// "mm/dd/yy hh:mm AM" for dates, "Y" or "N", and an error text with the type number for anything else.
std::string VariantToDisplayText(const CVariant& value);

// "mm/dd/yyyy hh:mm:ss", the form in which dates stand between # signs in queries.
std::string FormatTimestamp(const CDateTime& time);
