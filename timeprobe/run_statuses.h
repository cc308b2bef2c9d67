#pragma once
// timeprobe's own exit statuses beyond the error codes of a failed file, each with one
// meaning (docs/exit-status/timeprobe.txt says it for the help, the manual page and the
// README). None of them is an error code of a run, so a service can tell them apart.

// Without a keyboard, an answer of the dialogue was refused: nobody can be asked again,
// so the run ends there, before its first pass (EX_DATAERR).
inline constexpr int refused_answer_status = 65;
// On a terminal, the folder holds a run cut short and the start was not confirmed with y:
// nothing was changed.
inline constexpr int run_kept_status = 66;
// --start-or-resume found a run it must not touch: other numbers than the ones given, or
// files that disagree. Nothing was changed.
inline constexpr int other_run_status = 67;
