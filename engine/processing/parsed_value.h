#pragma once
// Turns an answer found in an e-mail reply into the value of its Data column, by the type of its question: a tick
// for a choice, the response number for a single choice, the text, yes or no, a number. Every value fits its
// column, so that storing a reply never fails for what a respondent typed.

#include "engine/model/form_info.h"
#include "engine/processing/parse_info.h"
#include "platform/core/variant.h"

#include <cstdint>
#include <string>

struct CParsedValue
{
    enum Outcome
    {
        // Write the value into the column.
        WRITE,
        // Leave the column as it is: the question keeps its answers, the answer says neither yes nor no, or its
        // number is beyond what the column holds.
        SKIP,
        // The answer cannot be converted; the warning says why, and conversion stops.
        FAILED,
    };
    Outcome outcome = SKIP;
    CVariant value;
    std::string warning;
};

// The value of the answer by the question type kept in the field; an unknown type fails. A Text answer longer
// than columnSize (when above 0) is cut to columnSize - 1 characters and "]", in the field too. Numbers are read
// as people type them (typed_number.h).
CParsedValue ConvertParsedAnswer(CQNParsedFieldInfo& field, std::int32_t columnSize);

// The same, after finding the field's response and question in the form; a field whose response or question is
// missing, or whose type is not known, fails with the warning for the user. A question with the keep flag is
// skipped.
CParsedValue GetParsedValue(const CFormInfo& form, CQNParsedFieldInfo& field, std::int32_t columnSize);
