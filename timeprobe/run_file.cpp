// The steps' file operations with the run's guard on its output files. The guard costs
// no system call of its own: the size comes with the open (the stream takes it from the
// fstat that checks the file's kind), and the new size is what the stream wrote.
#include "timeprobe/run_file.h"

#include "console/program/program.h"
#include "run_format/model/output_files.h"

void create_run_file(Console& console, RunState& run, std::size_t file) {
  bind_stream(console.streams(), run.file, output_files[file]);
  create_stream(run.file);
  check_io_error(console);
}

void append_run_file(Console& console, RunState& run, std::size_t file) {
  bind_stream(console.streams(), run.file, output_files[file]);
  append_stream_at(run.file, run.file_sizes[file]);
  check_io_error(console);
}

void close_run_file(Console& console, RunState& run, std::size_t file) {
  close_run_file(console, run.file);
  run.file_sizes[file] = stream_file_size(run.file);
}

void close_run_file(Console& console, TextStream& file) {
  close_stream(file);
  check_io_error(console);
}

void expect_sizes_from_disk(Console& console, RunState& run) {
  for (std::size_t file = 0; file < output_files.size(); ++file) {
    bind_stream(console.streams(), run.file, output_files[file]);
    append_stream(run.file);
    close_run_file(console, run, file);
  }
}
