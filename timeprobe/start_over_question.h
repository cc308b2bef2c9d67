#pragma once
// A new start empties its folder. Typed where --resume was meant, that would lose a run
// cut short, so on a keyboard the start asks first, before anything is touched.
#include "console/text_console/console.h"

// True when the start may go on: the folder holds no run cut short, or the user answered
// y (or Y). Any other key, Enter included, or the end of input says no. Reads only; on
// a no, the question's screen says that nothing was changed.
bool may_start_over(Console& console);
