#pragma once
// The report's three charts as hand-written SVG elements for an HTML page: the gaps
// between passes, the hundredths, and the classes hour by hour. Each has axes with
// units, a <title> and a <desc> that say in words what it shows, and at most a few
// hundred shapes whatever the length of the run. Coordinates are pixels of a chart of
// chart_width x chart_height; the plot area starts at (plot_left, plot_top), is
// plot_width x plot_height, and values grow upwards from its bottom edge. Colours come
// from the page's style (custom properties, so they follow its colour scheme), except
// the classes' own PC colours.
#include <string>

#include "run_format/model/event_classes.h"
#include "viewer/pass_timing.h"

inline constexpr int chart_width = 680;
inline constexpr int chart_height = 250;
inline constexpr int plot_left = 64;
inline constexpr int plot_top = 16;
inline constexpr int plot_width = 600;
inline constexpr int plot_height = 180;
// The hundredths histogram: one bar per value, bar_width wide, bar_step apart.
inline constexpr int bar_step = plot_width / hundredths_values;
inline constexpr int bar_width = bar_step - 1;
// Gaps and hours are shown in at most this many stretches.
inline constexpr std::size_t max_chart_buckets = 300;

// `stats` are timing.gap_stats(), which the caller has already worked out for its table.
std::string gap_chart(const PassTiming& timing, const GapStats& stats);
std::string hundredths_chart(const PassTiming& timing);
std::string hourly_chart(const PassTiming& timing);

// The class whose colour a hundredths value's bar has: the first class test it meets.
EventClass class_of_hundredths(int value);
