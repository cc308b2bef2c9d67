/*
 * Checks how terminal_look turns a TERM and a NO_COLOR value, passed as plain strings, into its
 * two answers, without touching the process's environment.
 */
#include "console/program/terminal_environment.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalLook, TermDumbTakesThePlainPathAndAnyNoColorValueTakesTheColours) {
  const struct {
    const char* term;
    const char* no_color;
    // Independent of colour: "dumb" clears it by whole name, so "dumb-emacs" keeps it, and "dumb"
    // with "yes" loses both.
    bool addressable;
    bool colour;
  } cases[] = {
      {"xterm-256color", nullptr, true, true},
      {nullptr, nullptr, true, true},  // unset: a terminal that can
      {"", "", true, true},            // an empty NO_COLOR asks for nothing
      {"dumb", nullptr, false, true},
      {"dumb-emacs", nullptr, true, true},
      {"linux", "1", true, false},
      {"xterm", "0", true, false},  // any value but the empty one
      {"dumb", "yes", false, false},
  };
  for (const auto& c : cases) {
    // Names the failing row; "(unset)" keeps a null pointer apart from an empty string.
    SCOPED_TRACE(testing::Message() << (c.term ? c.term : "(unset)") << " / "
                                    << (c.no_color ? c.no_color : "(unset)"));
    const TerminalLook look = terminal_look(c.term, c.no_color);
    EXPECT_EQ(look.addressable, c.addressable);
    EXPECT_EQ(look.colour, c.colour);
  }
}

}  // namespace
