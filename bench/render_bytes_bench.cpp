// Terminal bytes per single-cell update: one mark (a block glyph in a random PC colour at
// a random cell) followed by a frame, as the sampling run draws them. Our screen model and
// renderer and ncurses make the same updates from one list; ncurses writes to an 80x25
// pseudo terminal and we count what arrives at the master. The first frame of each
// (clearing the screen, entering modes) is not counted. The bottom-right cell is left out
// of the positions, because drawing there scrolls our screen, and ncurses' does not.
// ncurses runs twice per terminal type: with its pairs on black, which looks like our
// screen, and on the terminal's default background (use_default_colors), which sends
// fewer bytes; the target is checked against the smaller figure.
#define NCURSES_WIDECHAR 1
#include <fcntl.h>
#include <ncursesw/curses.h>
#include <pty.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "console/base/cp437.h"
#include "console/screen/pc_palette.h"
#include "console/screen/renderer.h"
#include "console/screen/screen_model.h"

namespace {

constexpr int update_count = 20000;
constexpr double target_ratio = 0.75;
constexpr uint8_t marks[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDD};

struct Update {
  int x, y;  // 1-based
  uint8_t colour;
  uint8_t mark;
};

std::vector<Update> make_updates() {
  std::mt19937 random(2024);
  std::uniform_int_distribution<int> column(1, screen_columns), row(1, screen_rows);
  std::uniform_int_distribution<int> colour(0, 15), mark(0, 4);
  std::vector<Update> updates;
  while (updates.size() < update_count) {
    const Update u{column(random), row(random), static_cast<uint8_t>(colour(random)),
                   marks[mark(random)]};
    if (u.x != screen_columns || u.y != screen_rows) updates.push_back(u);
  }
  return updates;
}

double our_bytes_per_update(const std::vector<Update>& updates) {
  ScreenModel model;
  Renderer renderer;
  std::string frame;
  renderer.render(model, frame);
  std::size_t total = 0;
  for (const Update& u : updates) {
    model.move_cursor(u.x, u.y);
    model.set_text_colour(u.colour);
    model.put(u.mark);
    frame.clear();
    renderer.render(model, frame);
    total += frame.size();
  }
  return static_cast<double>(total) / static_cast<double>(updates.size());
}

std::size_t drain(int master) {
  std::size_t total = 0;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return total;
    total += static_cast<std::size_t>(n);
  }
}

// One pair per PC colour, numbered colour + 1, on black or on the default background.
void init_pc_pairs(bool default_background) {
  start_color();
  if (default_background) use_default_colors();
  const short background = default_background ? short{-1} : short{COLOR_BLACK};
  for (short pc = 0; pc < 16; ++pc) {
    init_pair(static_cast<short>(pc + 1), static_cast<short>(pc_to_ansi(static_cast<uint8_t>(pc))),
              background);
  }
}

cchar_t wide_mark(uint8_t mark) {
  const wchar_t text[] = {static_cast<wchar_t>(cp437_to_unicode(mark)), L'\0'};
  cchar_t glyph;
  setcchar(&glyph, text, A_NORMAL, 0, nullptr);
  return glyph;
}

// ncurses on the slave side of an 80x25 pseudo terminal; we read the master.
struct CursesTerminal {
  int master = -1;
  FILE* out = nullptr;
  FILE* in = nullptr;
  SCREEN* screen = nullptr;
};

bool open_curses(CursesTerminal& t, const char* term) {
  int slave = -1;
  winsize size{};
  size.ws_row = screen_rows;
  size.ws_col = screen_columns;
  if (openpty(&t.master, &slave, nullptr, nullptr, &size) != 0) return false;
  fcntl(t.master, F_SETFL, fcntl(t.master, F_GETFL) | O_NONBLOCK);
  t.out = fdopen(slave, "w");
  t.in = fdopen(dup(slave), "r");
  t.screen = newterm(term, t.out, t.in);
  return t.screen != nullptr;
}

void close_curses(CursesTerminal& t) {
  if (t.screen != nullptr) endwin(), delscreen(t.screen);
  if (t.out != nullptr) fclose(t.out);
  if (t.in != nullptr) fclose(t.in);
  if (t.master >= 0) close(t.master);
}

double ncurses_bytes_per_update(const std::vector<Update>& updates, const char* term,
                                bool default_background) {
  CursesTerminal t;
  if (!open_curses(t, term)) return close_curses(t), -1;
  cbreak(), noecho(), nonl(), typeahead(-1);
  init_pc_pairs(default_background);
  refresh();
  drain(t.master);
  std::size_t total = 0;
  for (const Update& u : updates) {
    const cchar_t glyph = wide_mark(u.mark);
    move(u.y - 1, u.x - 1);
    color_set(static_cast<short>(u.colour + 1), nullptr);
    add_wch(&glyph);
    refresh();
    total += drain(t.master);
  }
  close_curses(t);
  return static_cast<double>(total) / static_cast<double>(updates.size());
}

struct Variant {
  const char* term;
  bool default_background;
  const char* label;
};

constexpr Variant variants[] = {
    {"xterm-256color", false, "xterm-256color, on black"},
    {"xterm-256color", true, "xterm-256color, default bg"},
    {"xterm", false, "xterm, on black"},
    {"xterm", true, "xterm, default bg"},
};

}  // namespace

int main() {
  setlocale(LC_ALL, "C.UTF-8");
  unsetenv("LINES"), unsetenv("COLUMNS");  // ncurses must take the pty's 80x25
  const std::vector<Update> updates = make_updates();
  const double ours = our_bytes_per_update(updates);
  std::printf("terminal bytes per single-cell update, %d updates on 80x25\n", update_count);
  std::printf("%-28s %8s %8s %7s\n", "ncurses variant", "ncurses", "ours", "ratio");
  double fewest = 0;
  for (const Variant& v : variants) {
    const double theirs = ncurses_bytes_per_update(updates, v.term, v.default_background);
    if (theirs <= 0) {
      std::printf("%-28s %8s %8.2f\n", v.label, "failed", ours);
      continue;
    }
    std::printf("%-28s %8.2f %8.2f %7.3f\n", v.label, theirs, ours, ours / theirs);
    if (fewest == 0 || theirs < fewest) fewest = theirs;
  }
  if (fewest == 0) return 1;
  const bool met = ours <= target_ratio * fewest;
  std::printf("ours / fewest ncurses = %.3f, target <= %.2f: %s\n", ours / fewest, target_ratio,
              met ? "met" : "NOT met");
  return met ? 0 : 1;
}
