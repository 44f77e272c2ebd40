#pragma once
// Counting a group reads a few short columns of every row it selects, while each row also holds a long
// message. The report therefore keeps an index of its own over the short columns of Data, which answers the
// counting queries without reading the messages.

#include "platform/database/dao_database.h"

// Makes or refreshes the index; a database where it cannot be made is counted without it.
void KeepReportIndex(CDaoDatabase& database);
