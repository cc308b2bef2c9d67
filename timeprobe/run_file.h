#pragma once
// How a step opens and finishes with its file. A failure anywhere in the step (the open,
// a write, the close) ends the run right there with the report: a run that goes on
// without its files would pause for weeks and record nothing. Everything the earlier
// steps wrote stays, and the file that failed is cut back to its last whole step by the
// stream.
//
// The run also guards its output files against changes from outside: run.file_sizes
// holds the size each had after the run's own last write to it (0 after it was
// created), and a step that finds another size when it opens the file ends the run with
// code 20 before writing to it. Files are named by their index into output_files.
#include <cstddef>

#include "console/streams/text_stream.h"
#include "console/text_console/console.h"
#include "timeprobe/run_state.h"

// Each takes the run's console: its stream set is where run.file is bound, its latch
// what check_io_error looks at.

// Creates (or empties) output file `file` on run.file, ending the run if that fails.
void create_run_file(Console& console, RunState& run, std::size_t file);
// Opens output file `file` on run.file for appending, ending the run if the open fails
// or the file's size is not run.file_sizes[file].
void append_run_file(Console& console, RunState& run, std::size_t file);
// Closes it, ends the run if anything failed, else keeps its new size in run.file_sizes.
void close_run_file(Console& console, RunState& run, std::size_t file);

// Closes a step's file that the guard does not cover (the input log, written in one
// opening), then check_io_error.
void close_run_file(Console& console, TextStream& file);

// Takes every output file's size as it is on disk now as the size the run left, so that
// a run continued in a folder of earlier results (cut back to a whole pass first) is
// guarded from there on. A file that cannot be opened ends the run with its report, as
// in any step. Touches no byte of the files.
void expect_sizes_from_disk(Console& console, RunState& run);
