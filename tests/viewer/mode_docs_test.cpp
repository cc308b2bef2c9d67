// The README's table of the viewer's modes and the manual page's list of options name
// exactly the modes of the viewer's mode table, in its order, each with its file where it
// takes one: a mode added to the table and not documented, or documented and gone, fails.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/view_modes.h"

namespace {

std::string text_of(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of `text` from the line after the one that starts with `from` up to the next
// one that starts with `to`.
std::vector<std::string> section(const std::string& text, const std::string& from,
                                 const std::string& to) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (inside && line.starts_with(to)) break;
    if (inside) lines.push_back(line);
    if (line.starts_with(from)) inside = true;
  }
  return lines;
}

// The first cell of each row of the README's table of modes ("`--csv FILE`").
std::vector<std::string> readme_modes() {
  std::vector<std::string> names;
  for (const std::string& line :
       section(text_of(SOURCE_DIR "/README.md"), "## timeprobe-view", "Exit statuses:"))
    if (line.starts_with("| `")) names.push_back(line.substr(2, line.find(" | ") - 2));
  return names;
}

// Each option the manual page explains, as it spells it at the start of its entry.
std::vector<std::string> manual_options() {
  std::vector<std::string> names;
  for (const std::string& line :
       section(text_of(SOURCE_DIR "/man/timeprobe-view.1.scd.in"), "# OPTIONS", "# "))
    if (line.starts_with("*-")) names.push_back(line);
  return names;
}

std::string readme_spelling(const ViewModeRow& row) {
  if (row.option.empty()) return "`timeprobe-view`";
  return "`--" + std::string(row.option) + (row.takes_file ? " FILE`" : "`");
}

std::string manual_spelling(const ViewModeRow& row) {
  return "*--" + std::string(row.option) + (row.takes_file ? "* _FILE_" : "*");
}

TEST(ModeTable, TheReadmeAndTheManualPageListItsModes) {
  std::vector<std::string> in_readme;
  std::vector<std::string> in_manual;
  for (const ViewModeRow& row : view_modes()) {
    in_readme.push_back(readme_spelling(row));
    if (!row.option.empty()) in_manual.push_back(manual_spelling(row));
  }
  EXPECT_EQ(readme_modes(), in_readme);
  // The options that are not modes come after them.
  for (const char* other : {"*--speed* _N_", "*-h*, *--help*", "*-V*, *--version*"})
    in_manual.push_back(other);
  EXPECT_EQ(manual_options(), in_manual);
  // The synopsis offers every mode, last on the line of several folders where it takes
  // them.
  std::string synopsis;
  for (const std::string& line :
       section(text_of(SOURCE_DIR "/man/timeprobe-view.1.scd.in"), "# SYNOPSIS", "# "))
    synopsis += line + "\n";
  for (const ViewModeRow& row : view_modes()) {
    if (row.option.empty()) continue;
    const std::size_t at = synopsis.rfind(manual_spelling(row));
    ASSERT_NE(at, std::string::npos) << row.option;
    const std::string line = synopsis.substr(at, synopsis.find('\n', at) - at);
    EXPECT_EQ(line.ends_with("[_DIR_...]"), row.many_folders) << line;
  }
}

}  // namespace
