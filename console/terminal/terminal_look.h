#pragma once
// What the terminal the console drives can do, as the program layer decided it once from
// the environment (console/program/terminal_environment.h) and handed down: to the
// terminal port, which needs to know whether it may send escape sequences at all, and
// through the console's platform to the renderer, which needs to know whether it may
// send colours. Nothing below the program layer looks at the environment.
struct TerminalLook {
  bool addressable = true;  // false: the plain transcript, as without a terminal
  bool colour = true;       // false: no colour in any sequence sent
};
