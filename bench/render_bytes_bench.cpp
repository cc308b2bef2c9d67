// Terminal bytes per single-cell update: one mark (a block glyph in a random PC colour at
// a random cell) followed by a frame, as the sampling run draws them. Our screen model and
// renderer and ncurses make the same updates from one list; ncurses writes to an 80x25
// pseudo terminal and we count what arrives at the master. The first frame of each
// (clearing the screen, entering modes) is not counted. The bottom-right cell is left out
// of the positions, because drawing there scrolls our screen, and ncurses' does not.
// ncurses runs twice per terminal type: with its pairs on black, which looks like our
// screen, and on the terminal's default background (use_default_colors), which sends
// fewer bytes; the target is checked against the smaller figure.
//
// Then the bytes of one scroll of a screen full of marks: a mark in the bottom-right cell
// (which scrolls the PC screen), one line feed and three line feeds on the last row, on
// 80x25 and on 80x26 with a status line under the screen, which the scroll must leave
// where it is. ncurses (a scrolling 25-row window, idlok, its pairs on black) is the
// baseline, the terminal's own scroll as a screen library finds it; beside it, what our
// renderer sent before it let the terminal scroll (the model's rows rewritten), which
// is what it still sends with the scroll left out. Target: no more than ncurses.
//
// Last, the passes of a run: a mark, as above, in a frame of its own, then the progress
// line of timeprobe's run in the next frame, on 80x25 (where the line is not shown) and
// on 80x26, ours and ncurses' (the line a one-row window under the screen). Target: on
// 80x26 a pass costs at most 40 bytes more than on 80x25.
//
// Every figure is a count of bytes from a fixed list of updates, so the quick run
// (--quick: 2000 updates instead of 20000) judges the same targets.
#define NCURSES_WIDECHAR 1
#include <fcntl.h>
#include <ncursesw/curses.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_mode.h"
#include "console/base/cp437.h"
#include "console/screen/pc_palette.h"
#include "console/screen/renderer.h"
#include "console/screen/screen_model.h"
#include "run_format/model/progress_line.h"

namespace {

constexpr double target_ratio = 0.75;
constexpr uint8_t marks[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDD};

struct Update {
  int x, y;  // 1-based
  uint8_t colour;
  uint8_t mark;
};

std::vector<Update> make_updates(std::size_t update_count) {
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

constexpr uint32_t planned_passes = 5000;
constexpr double pass_seconds = 18.434;  // the pause and a pass's own time
constexpr double most_extra_per_pass = 40;

// The progress line after `done` passes of a run that began at 10:00:00, in UTC so that
// the figures do not depend on the machine's zone.
ProgressText progress_of(uint32_t done) {
  const auto at = [](double seconds) {
    const auto t = static_cast<std::time_t>(1798192800 + seconds);
    std::tm broken{};
    gmtime_r(&t, &broken);
    return broken;
  };
  return progress_line(done, planned_passes, at(done * pass_seconds),
                       at(planned_passes * pass_seconds));
}

// Our bytes per update on a terminal of 80 x `rows`; with `progress`, each mark is a
// pass: the progress line follows in a frame of its own, and its bytes count too.
double our_bytes_per_update(const std::vector<Update>& updates, int rows = screen_rows,
                            bool progress = false) {
  ScreenModel model;
  Renderer renderer;
  renderer.invalidate(screen_columns, rows);
  std::string frame;
  renderer.render(model, frame);
  std::size_t total = 0;
  uint32_t done = 0;
  for (const Update& u : updates) {
    model.move_cursor(u.x, u.y);
    model.set_text_colour(u.colour);
    model.put(u.mark);
    frame.clear();
    renderer.render(model, frame);
    if (progress) {
      renderer.set_status(progress_of(++done).view());
      renderer.render(model, frame);
    }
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

bool open_curses(CursesTerminal& t, const char* term, int rows = screen_rows) {
  int slave = -1;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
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

// One scroll, on a screen of `rows` rows filled with marks in random colours first.
struct ScrollScene {
  const char* label;
  int rows;   // 26: a status line on the row under the screen
  int lines;  // line feeds on the last row; 0: a mark in the bottom-right cell
};

constexpr ScrollScene scroll_scenes[] = {
    {"mark in the last cell, 80x25", 25, 0}, {"mark in the last cell, 80x26", 26, 0},
    {"one line feed, 80x25", 25, 1},         {"one line feed, 80x26", 26, 1},
    {"three line feeds, 80x26", 26, 3},
};

constexpr std::string_view status_text = "pass 3 of 9  next pass 10:00:18  end 10:02:08";
constexpr uint8_t last_mark_colour = 14;

// The cells of the full screen, the bottom-right one left out (a write there scrolls).
struct FilledCell {
  int x, y;
  uint8_t colour, mark;
};

std::vector<FilledCell> screen_of_marks() {
  std::mt19937 random(25);
  std::uniform_int_distribution<int> colour(1, 15), mark(0, 4);
  std::vector<FilledCell> cells;
  for (int y = 1; y <= screen_rows; ++y)
    for (int x = 1; x <= screen_columns; ++x)
      if (x != screen_columns || y != screen_rows)
        cells.push_back({x, y, static_cast<uint8_t>(colour(random)), marks[mark(random)]});
  return cells;
}

void apply_scroll(ScreenModel& model, const ScrollScene& scene) {
  if (scene.lines == 0) {
    model.move_cursor(screen_columns, screen_rows);
    model.set_text_colour(last_mark_colour);
    model.put(marks[3]);
    return;
  }
  model.move_cursor(1, screen_rows);
  for (int i = 0; i < scene.lines; ++i) model.put('\n');
}

struct OurScroll {
  std::size_t now;     // with the terminal's scroll
  std::size_t before;  // the rows rewritten, as before the renderer let the terminal scroll
};

OurScroll our_scroll_bytes(const std::vector<FilledCell>& cells, const ScrollScene& scene) {
  ScreenModel model;
  Renderer renderer;
  renderer.invalidate(screen_columns, scene.rows);
  if (scene.rows > screen_rows) renderer.set_status(status_text);
  std::string frame;
  renderer.render(model, frame);
  for (const FilledCell& c : cells) {
    model.move_cursor(c.x, c.y);
    model.set_text_colour(c.colour);
    model.put(c.mark);
  }
  renderer.render(model, frame);
  ScreenModel rewritten = model;
  Renderer rewriting = renderer;
  apply_scroll(model, scene);
  frame.clear();
  renderer.render(model, frame);
  const std::size_t now = frame.size();
  apply_scroll(rewritten, scene);
  rewritten.mark_all_dirty();  // says nothing of the scroll: every row is compared as it is
  frame.clear();
  rewriting.render(rewritten, frame);
  return {now, frame.size()};
}

long ncurses_scroll_bytes(const std::vector<FilledCell>& cells, const ScrollScene& scene) {
  CursesTerminal t;
  if (!open_curses(t, "xterm-256color", scene.rows)) return close_curses(t), -1;
  cbreak(), noecho(), nonl(), typeahead(-1);
  init_pc_pairs(false);
  WINDOW* screen = newwin(screen_rows, screen_columns, 0, 0);
  scrollok(screen, TRUE);
  idlok(screen, TRUE);
  if (scene.rows > screen_rows) mvaddstr(screen_rows, 0, std::string(status_text).c_str());
  refresh();
  // A row at a time, read off the master after each: the whole screen at once would fill
  // the pty's buffer and hold ncurses' write up.
  for (const FilledCell& c : cells) {
    const cchar_t glyph = wide_mark(c.mark);
    wmove(screen, c.y - 1, c.x - 1);
    wcolor_set(screen, static_cast<short>(c.colour + 1), nullptr);
    wadd_wch(screen, &glyph);
    if (c.x == screen_columns) wrefresh(screen), drain(t.master);
  }
  wrefresh(screen);
  drain(t.master);
  if (scene.lines == 0) {
    const cchar_t glyph = wide_mark(marks[3]);
    wmove(screen, screen_rows - 1, screen_columns - 1);
    wcolor_set(screen, static_cast<short>(last_mark_colour + 1), nullptr);
    wadd_wch(screen, &glyph);  // the last cell of a scrolling window: it scrolls
  } else {
    wscrl(screen, scene.lines);
    wmove(screen, screen_rows - 1, 0);
  }
  wrefresh(screen);
  const std::size_t total = drain(t.master);
  delwin(screen);
  close_curses(t);
  return static_cast<long>(total);
}

constexpr double scroll_target_ratio = 1.0;

bool report_scrolls() {
  const std::vector<FilledCell> cells = screen_of_marks();
  std::printf("\nterminal bytes for one scroll of a screen full of marks\n");
  std::printf("%-32s %8s %8s %8s %7s\n", "scroll", "ncurses", "ours", "before", "ratio");
  bool met = true;
  for (const ScrollScene& scene : scroll_scenes) {
    const OurScroll ours = our_scroll_bytes(cells, scene);
    const long theirs = ncurses_scroll_bytes(cells, scene);
    if (theirs <= 0) {
      std::printf("%-32s %8s %8zu %8zu\n", scene.label, "failed", ours.now, ours.before);
      met = false;
      continue;
    }
    const double ratio = static_cast<double>(ours.now) / static_cast<double>(theirs);
    std::printf("%-32s %8ld %8zu %8zu %7.3f\n", scene.label, theirs, ours.now, ours.before, ratio);
    met = met && ratio <= scroll_target_ratio;
  }
  std::printf("ours / ncurses per scroll, target <= %.1f: %s\n", scroll_target_ratio,
              met ? "met" : "NOT met");
  return met;
}

double ncurses_bytes_per_pass(const std::vector<Update>& updates, int rows) {
  CursesTerminal t;
  if (!open_curses(t, "xterm-256color", rows)) return close_curses(t), -1;
  cbreak(), noecho(), nonl(), typeahead(-1);
  init_pc_pairs(false);
  WINDOW* screen = newwin(screen_rows, screen_columns, 0, 0);
  WINDOW* line = rows > screen_rows ? newwin(1, screen_columns, screen_rows, 0) : nullptr;
  refresh();
  drain(t.master);
  std::size_t total = 0;
  uint32_t done = 0;
  for (const Update& u : updates) {
    const cchar_t glyph = wide_mark(u.mark);
    wmove(screen, u.y - 1, u.x - 1);
    wcolor_set(screen, static_cast<short>(u.colour + 1), nullptr);
    wadd_wch(screen, &glyph);
    wrefresh(screen);
    ++done;
    if (line != nullptr) {
      mvwaddstr(line, 0, 0, std::string(progress_of(done).view()).c_str());
      wclrtoeol(line);
      wnoutrefresh(line);
      wnoutrefresh(screen);  // the cursor back on the screen
      doupdate();
    }
    total += drain(t.master);
  }
  if (line != nullptr) delwin(line);
  delwin(screen);
  close_curses(t);
  return static_cast<double>(total) / static_cast<double>(updates.size());
}

bool report_passes(const std::vector<Update>& updates) {
  const std::vector<Update> passes(updates.begin(),
                                   updates.begin() + std::min<std::ptrdiff_t>(
                                                         planned_passes, std::ssize(updates)));
  std::printf("\nterminal bytes per pass (a mark, then the progress line), %zu passes\n",
              passes.size());
  std::printf("%-10s %8s %8s\n", "terminal", "ncurses", "ours");
  const double ours_25 = our_bytes_per_update(passes, 25, true);
  const double ours_26 = our_bytes_per_update(passes, 26, true);
  std::printf("%-10s %8.2f %8.2f\n", "80x25", ncurses_bytes_per_pass(passes, 25), ours_25);
  std::printf("%-10s %8.2f %8.2f\n", "80x26", ncurses_bytes_per_pass(passes, 26), ours_26);
  const bool met = ours_26 - ours_25 <= most_extra_per_pass;
  std::printf("ours on 80x26 less on 80x25 = %.2f, target <= %.0f: %s\n", ours_26 - ours_25,
              most_extra_per_pass, met ? "met" : "NOT met");
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  setlocale(LC_ALL, "C.UTF-8");
  unsetenv("LINES"), unsetenv("COLUMNS");  // ncurses must take the pty's size
  const std::vector<Update> updates = make_updates(quick_run(argc, argv) ? 2000 : 20000);
  const double ours = our_bytes_per_update(updates);
  std::printf("terminal bytes per single-cell update, %zu updates on 80x25\n", updates.size());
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
  const bool scrolls_met = report_scrolls();
  const bool passes_met = report_passes(updates);
  return met && scrolls_met && passes_met ? 0 : 1;
}
