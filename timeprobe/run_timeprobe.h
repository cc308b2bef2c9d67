#pragma once
// The main routine of timeprobe, entered after console_start. Returns the exit status:
// 0, unless a latched input/output failure is reported at the very end (the status is
// then the failure code's low 8 bits, through check_io_error).
int run_timeprobe();
