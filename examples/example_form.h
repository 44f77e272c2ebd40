#pragma once
// The example questionnaire of examples/: a staff survey with a question of each common type, every response
// framed by bracket delimiters so that replies parse well. Built as the form editor stores a form.

#include "engine/document/quorin_doc.h"

// Replaces the document's form and settings with the example's.
void BuildExampleForm(CQuorinDoc& document);
