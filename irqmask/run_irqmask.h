#pragma once
// The interrupt-mask viewer's main routine. It runs once `console` is started: clears the
// screen, shows the mask as one decimal number on row 1 with the cursor left at the start
// of row 2, and waits until a key is waiting without taking it from the queue. It never
// changes the colours and writes no file. `verbose` adds, under the number, the line
// naming the mask's source and one line per request line (mask_details.h); the cursor is
// then left at the start of the row after them.
#include "console/text_console/console.h"
#include "irqmask/interrupt_mask.h"

// Exit status 0; the break key (255) and a latched output error (its low 8 bits, with
// the run-time error report) end it early through the console's program end.
int run_irqmask(Console& console, InterruptMaskSource& source, bool verbose = false);
