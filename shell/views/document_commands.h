#pragma once
// The form document's commands that send the form out of the program: one copy that belongs to no recipient,
// addressed by the operator in the mail system's send dialog, and the form's web page written to a file. Both
// take the form as the editor shows it, and both go on, after a warning, with a form that is unsaved or unlocked.

class CQuorinDoc;

// Composes the initial request without a record and sends it interactively through the form's transport. A
// message that the transport refuses is reported with the transport's error text.
void SendAnonymousForm(CQuorinDoc& document);
// Asks for a file and writes the form's web page there.
void ExportWebForm(CQuorinDoc& document);
