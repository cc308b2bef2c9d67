/*
 * Decides cursor addressing and colour from two strings that may be null; only the last function
 * reads the environment.
 */
#include "console/program/terminal_environment.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace {

// TERM values of terminals that cannot place the cursor.
constexpr std::array<std::string_view, 1> unaddressable_terminals = {"dumb"};

bool names_unaddressable(std::string_view term) {
  for (std::string_view name : unaddressable_terminals) {
    if (term == name) return true;
  }
  return false;
}

}  // namespace

TerminalLook terminal_look(const char* term, const char* no_color) {
  TerminalLook look;
  // Null is tested first because a string_view must not be built from a null pointer.
  look.addressable = term == nullptr || !names_unaddressable(term);
  // Only emptiness counts, so NO_COLOR=0 turns colour off too.
  look.colour = no_color == nullptr || *no_color == '\0';
  return look;
}

TerminalLook terminal_look_from_environment() {
  return terminal_look(std::getenv("TERM"), std::getenv("NO_COLOR"));
}
