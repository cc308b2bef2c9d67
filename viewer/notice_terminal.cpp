#include "viewer/notice_terminal.h"

#include <algorithm>

#include "console/screen/screen_model.h"

namespace {

// The cursor with its colours saved and restored around the line (DECSC, DECRC).
constexpr std::string_view save_cursor = "\x1b\x37";
constexpr std::string_view restore_cursor = "\x1b[0m\x1b\x38";
// The row erased in the terminal's own colours, then reverse video for the text.
constexpr std::string_view plain_erased_row = "\x1b[0m\x1b[2K\x1b[7m";

}  // namespace

std::string NoticeTerminal::notice_bytes(std::string_view text, TerminalSize size) {
  const int row = size.rows > screen_rows ? screen_rows + 1 : std::max(size.rows, 1);
  const std::size_t width = static_cast<std::size_t>(std::max(size.columns, 1));
  std::string bytes(save_cursor);
  bytes += "\x1b[" + std::to_string(row) + ";1H";
  bytes += plain_erased_row;
  bytes.append(text.substr(0, width));
  bytes += restore_cursor;
  return bytes;
}

void NoticeTerminal::show_notice(std::string text) {
  notice_ = std::move(text);
  if (!notice_.empty()) inner_.write(notice_bytes(notice_, inner_.size()));
}

void NoticeTerminal::write(std::string_view bytes) {
  inner_.write(bytes);
  if (!notice_.empty()) inner_.write(notice_bytes(notice_, inner_.size()));
}
