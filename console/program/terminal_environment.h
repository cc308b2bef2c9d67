#pragma once
// What the environment tells a program about the terminal it drives: TERM says whether
// the terminal can place its cursor, NO_COLOR whether the user wants colours at all. A
// program reads it once, here, and hands the look down; nothing else reads them.
//
// TERM=dumb names a terminal that cannot place the cursor (an editor's shell buffer, a
// printing terminal): the console writes it the plain transcript it writes without a
// terminal, and still reads its keys. An unset or empty TERM is taken as a terminal that
// can: the console sends only the basic cursor, erase and colour sequences that every
// terminal emulator in use understands, and TERM goes missing mostly where the
// environment was cleared on the way to a real terminal (env -i, su, a service manager),
// while a terminal that cannot place its cursor says so by setting TERM=dumb.
// NO_COLOR set to anything but the empty text turns colours off: the screen keeps its
// characters, blink and reverse video, but no colour is ever sent.
#include "console/terminal/terminal_look.h"

// The look that the values of TERM and NO_COLOR give; null means unset.
TerminalLook terminal_look(const char* term, const char* no_color);

// The look that this process's environment gives.
TerminalLook terminal_look_from_environment();
