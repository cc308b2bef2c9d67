#pragma once
// The arguments every program answers before its console starts: -h/--help,
// -V/--version, the one option that changes how the program runs where it has one, and
// a refusal of anything else. Invariants: answering never opens the terminal, never
// reads standard input and never touches a file; the only output is the help or version
// text on standard output, or one error line and the usage hint on standard error.
#include <getopt.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Status for an argument the program does not understand, as for any Linux command.
inline constexpr int usage_error_status = 2;
// Status when the help or version text could not be written (a full disk, a closed pipe).
inline constexpr int write_error_status = 1;

struct ProgramDescription {
  std::string_view name;  // as the user types it, also the name of its manual page
  // The help text between the usage line and the options: what the program does, where
  // its files go, its keys and its exit statuses, each line ended by '\n'.
  std::string_view about;
  // One long option that changes how the program runs ("--resume"), with its help line
  // ("  --resume       ...\n"); empty when the program takes none. It may have a short
  // form too ('v' for "-v"); 0 when it has none.
  std::string_view run_option = {};
  std::string_view run_option_help = {};
  char run_option_short = 0;
};

// What the arguments come to: either the program runs (run is true and the texts are
// empty), or it ends at once with `status` after `out` went to standard output and `err`
// to standard error.
struct CommandLineAnswer {
  bool run = true;
  int status = 0;
  std::string out;
  std::string err;
  bool run_option = false;  // the program's run option was given
};

// What a program's own parser makes of its arguments: either it runs with `options`, or
// it ends at once with `status` after `out` went to standard output and `err` to standard
// error.
template <class Options>
struct ParsedCommandLine {
  bool run = true;
  int status = 0;
  std::string out;
  std::string err;
  Options options;
};

// The release, the build's project version ("1.0.0").
std::string_view program_version();
// The --version answer: the name, a space, the version and a line end.
std::string version_text(std::string_view program_name);
// The answer to an argument that is refused: "NAME: MESSAGE" and the usage hint, two lines.
std::string refusal_text(std::string_view program_name, std::string_view message);
// An argument refused: the program ends with the usage error and refusal_text.
template <class Options>
ParsedCommandLine<Options> refused_command_line(std::string_view program_name,
                                                std::string_view message) {
  ParsedCommandLine<Options> p;
  p.run = false;
  p.status = usage_error_status;
  p.err = refusal_text(program_name, message);
  return p;
}

// getopt_long(3) over `arguments` (argv without argv[0]), one result at a time, with
// getopt's own messages off so that each program words its refusals itself. The scan
// never permutes (the short options start with '+' or '-'), so every result comes from
// the word optind pointed at when the step began; that word is kept, and an option is
// taken only as written out in full: an abbreviated long option ("--hel") or a bundle of
// short ones ("-hV") comes back as '?', unrecognized. A scanner resets getopt's state
// when made (optind = 0, glibc's full reset), so the parsers can run again in-process;
// only one may scan at a time.
class OptionScanner {
 public:
  struct Step {
    // The option's value; '?' unrecognized, ':' its value missing, 1 an operand (in a
    // '-' scan), -1 the end of the options.
    int code;
    std::string_view word;  // the argument the result came from
    const char* value;      // the option's value (or the word, for code 1), or null
    int lacking = 0;        // for code ':', the value of the option whose value is missing
  };

  OptionScanner(std::span<const char* const> arguments, const char* short_options,
                const option* long_options);
  Step next();
  // The arguments not scanned: after a "--", or from the first operand of a '+' scan.
  std::span<const char* const> rest() const;

 private:
  bool written_in_full(int code, std::string_view word) const;

  std::vector<char*> argv_;
  const char* short_options_;
  const option* long_options_;
};

// The answer to `arguments` (argv without argv[0]). Every argument is checked before any
// is acted on, so a bad one anywhere is refused; otherwise the first decides.
CommandLineAnswer answer_arguments(std::span<const char* const> arguments,
                                   const ProgramDescription& program);

// Answers main's arguments and writes the texts. Returns the exit status when the program
// is to end now, nothing when it is to run; `run_option` then says whether the program's
// run option was given.
std::optional<int> answer_command_line(int argc, const char* const* argv,
                                       const ProgramDescription& program, bool& run_option);

// Writes the answer of a command line that ends the program: `out` on standard output,
// `err` on standard error. Returns `status`, or write_error_status (with "NAME: write
// error: REASON" added to standard error) when `out` could not be written whole.
int write_final_answer(std::string_view program_name, int status, std::string_view out,
                       std::string err);
