// The break request is one flag that the SIGINT handler sets and the console clears when
// it carries the break out. A volatile sig_atomic_t is the only object a handler may
// write that the interrupted code is guaranteed to see whole. It is the process's, not a
// console's: a handler is handed no object, so what it writes must be static, and a
// SIGINT is one request to the whole program whichever console is running.
#include "console/terminal/break_request.h"

#include <csignal>

namespace {
volatile std::sig_atomic_t break_flag = 0;
}  // namespace

void request_break() noexcept { break_flag = 1; }
bool break_requested() noexcept { return break_flag != 0; }
void clear_break_request() noexcept { break_flag = 0; }
