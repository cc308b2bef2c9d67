#include "viewer/notice_terminal.h"

#include <algorithm>

#include "console/screen/screen_model.h"

std::string NoticeTerminal::notice_bytes(std::string_view text, TerminalSize size) {
  const int row = size.rows > screen_rows ? screen_rows + 1 : std::max(size.rows, 1);
  const std::size_t width = static_cast<std::size_t>(std::max(size.columns, 1));
  std::string bytes = "\x1b" "7\x1b[" + std::to_string(row) + ";1H\x1b[0m\x1b[2K\x1b[7m";
  bytes.append(text.substr(0, width));
  bytes += "\x1b[0m\x1b" "8";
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
