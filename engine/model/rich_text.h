#pragma once
// The rich-text control as the engine sees it is declared with the foundation, where the windows implement it.

#include "foundation/rich_text.h"
