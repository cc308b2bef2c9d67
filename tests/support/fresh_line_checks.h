#pragma once
// What every end of a program must leave on a terminal: the cursor at column 1 of the row
// right under the last row with text, nothing under it, and the colours reset as the
// last colour sequence sent, so that the shell's prompt starts plain on a line of its own.
#include <gtest/gtest.h>

#include "tests/support/pty_harness.h"

// After the child's exit: the cursor at (1, `row`), row `row` - 1 the last with text, and
// SGR 0 the last colour sequence.
testing::AssertionResult ends_on_fresh_line(Pty& pty, int row);
