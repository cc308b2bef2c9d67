// The memory terminal's script semantics: wait_input reaches the marks in order. A break
// mark calls request_break() and ends the wait early (as SIGINT ends a poll); a resize
// mark raises the event and ends the wait early, as SIGWINCH does; a gap ends a wait that
// has a time-out, the whole time-out passing on the attached clock, and simply passes for
// a wait without one. drop_input drops
// the bytes queued up to the next gap: keys typed after a gap were not yet typed when
// the queue was flushed.
#include "tests/support/memory_terminal.h"

#include "console/terminal/break_request.h"
#include "tests/support/scripted_clock.h"

MemoryTerminal::MemoryTerminal(bool terminal) : terminal_(terminal) {}

void MemoryTerminal::type(std::string_view bytes) {
  for (const char byte : bytes) script_.push_back({Mark::Byte, byte});
}

void MemoryTerminal::press_break() { script_.push_back({Mark::BreakKey, 0}); }
void MemoryTerminal::pause_input() { script_.push_back({Mark::Gap, 0}); }

void MemoryTerminal::resize_during_wait(TerminalSize new_size, std::chrono::milliseconds after) {
  script_.push_back({Mark::Resize, 0, new_size, after});
}

void MemoryTerminal::pass_time(std::chrono::milliseconds span) {
  if (clock_ != nullptr) clock_->advance(span);
}

void MemoryTerminal::resize(TerminalSize new_size) {
  size_ = new_size;
  events_ |= terminal_resized;
}

void MemoryTerminal::resume() { events_ |= terminal_resumed; }

std::string MemoryTerminal::pending_input() const {
  std::string bytes;
  for (const Item& item : script_)
    if (item.mark == Mark::Byte) bytes += item.byte;
  return bytes;
}

void MemoryTerminal::write(std::string_view bytes) {
  const std::size_t room = output_room_ > output_.size() ? output_room_ - output_.size() : 0;
  if (bytes.size() > room) output_lost_ = true;
  output_.append(bytes.substr(0, room));
}

void MemoryTerminal::enter() {
  ++enter_count_;
  in_mode_ = true;
}

void MemoryTerminal::restore() {
  if (!in_mode_) return;
  output_.append(exit_prefix_);
  ++restore_count_;
  in_mode_ = false;
}

bool MemoryTerminal::wait_input(int timeout_ms) {
  wait_timeouts_.push_back(timeout_ms);
  while (!script_.empty() && script_.front().mark != Mark::Byte) {
    const Item item = script_.front();
    script_.pop_front();
    if (item.mark == Mark::BreakKey) {
      request_break();
      return false;
    }
    if (item.mark == Mark::Resize) {
      resize(item.size);
      pass_time(item.after);
      return false;
    }
    if (timeout_ms >= 0) {
      pass_time(std::chrono::milliseconds(timeout_ms));
      return false;
    }
  }
  return true;
}

int MemoryTerminal::read_byte() {
  if (script_.empty() || script_.front().mark != Mark::Byte) return -1;
  const auto byte = static_cast<unsigned char>(script_.front().byte);
  script_.pop_front();
  return byte;
}

void MemoryTerminal::drop_input() {
  while (!script_.empty() && script_.front().mark != Mark::Gap) {
    script_.pop_front();
  }
}

uint32_t MemoryTerminal::take_events() {
  const uint32_t events = events_;
  events_ = 0;
  return events;
}
