#pragma once
// "Send...": mails the form file itself, as it stands in the window, to someone the operator names in the send
// dialog, through the form's mail system. The file on disk and the document's unsaved state are not touched.

class CQuorinDoc;
class QWidget;

void SendFormFile(CQuorinDoc& document, QWidget* parent);
