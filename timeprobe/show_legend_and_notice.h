#pragma once
// The fixed texts of the opening dialogue, before and after the parameter entry.
#include "console/text_console/console.h"

void show_banner(Console& console);
// Returns once a key is waiting; the key stays queued.
void show_legend_and_notice(Console& console);
