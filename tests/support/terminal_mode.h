#pragma once
// Whether a terminal mode is the one found before a program ran: every flag word and
// every control character, with the first difference named.
#include <termios.h>

#include <gtest/gtest.h>

testing::AssertionResult same_terminal_mode(const termios& before, const termios& after);
