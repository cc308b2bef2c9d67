#pragma once
// How a step finishes with its file. A failure anywhere in the step (the open, a write,
// the close) ends the run right there with the report: a run that goes on without its
// files would pause for weeks and record nothing. Everything the earlier steps wrote
// stays, and the file that failed is cut back to its last whole step by the stream.
#include "console/streams/text_stream.h"

// Ends the run with the report if an operation has failed; returns otherwise.
void end_run_if_failed();

// Closes the step's file, then end_run_if_failed.
void close_run_file(TextStream& file);
