#pragma once
// An icon that reads its file when it is first drawn, not when it is made. A menu's icons are drawn only when the
// menu opens, and reading an SVG file means parsing it, so the program's start need not wait for them.

#include <QIcon>

// The icon of the file (a resource path too), read on its first use.
QIcon DeferredIcon(const QString& path);
