#include "timeprobe/run_file.h"

#include "console/program/program.h"

void end_run_if_failed() { check_io_error(); }

void close_run_file(TextStream& file) {
  close_stream(file);
  end_run_if_failed();
}
