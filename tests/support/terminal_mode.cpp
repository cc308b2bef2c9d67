/*
 * Compares two termios records by value, the flag words first and then the control characters, and
 * returns at the first mismatch, so a failed test prints one field with its old and new value.
 */
#include "tests/support/terminal_mode.h"

#include <cstddef>
#include <sstream>

testing::AssertionResult same_terminal_mode(const termios& before, const termios& after) {
  struct Field {
    const char* name;
    tcflag_t termios::*member;
  };
  static constexpr Field fields[] = {{"c_iflag", &termios::c_iflag},
                                     {"c_oflag", &termios::c_oflag},
                                     {"c_cflag", &termios::c_cflag},
                                     {"c_lflag", &termios::c_lflag}};
  for (const Field& field : fields) {
    if (before.*field.member != after.*field.member) {
      std::ostringstream difference;
      // The text is built in a string stream because std::hex would not carry from one value to
      // the next in an AssertionResult.
      difference << field.name << " was " << std::hex << before.*field.member << ", is "
                 << after.*field.member;
      return testing::AssertionFailure() << difference.str();
    }
  }
  for (std::size_t i = 0; i < NCCS; ++i) {
    if (before.c_cc[i] != after.c_cc[i]) {
      // The control characters are bytes, so int{} prints Ctrl-C as 3 and not as a raw character.
      return testing::AssertionFailure()
             << "c_cc[" << i << "] was " << int{before.c_cc[i]} << ", is " << int{after.c_cc[i]};
    }
  }
  return testing::AssertionSuccess();
}
