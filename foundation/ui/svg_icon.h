#pragma once
// The program's SVG icons. The toolkit's own engine parses the file when the icon is made, to see that it is valid,
// and again for each size it draws; this one keeps what it parsed and draws every size from it, the same pixels.

#include <QIcon>

// The icon of the file (a resource path too); a file that is not SVG is read as the toolkit reads it.
QIcon SvgIcon(const QString& path);
