// Answering the command line. Invariants: answer_arguments is pure (it builds texts and
// a status and does nothing else), and answer_command_line adds only plain write(2)
// calls on descriptors 1 and 2, so neither the console nor any stream is started by a
// --help, a --version or a refused argument.
#include "console/program/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/base/descriptor_io.h"
#include "console/base/printable_text.h"

#ifndef PROGRAM_VERSION
#error "PROGRAM_VERSION must come from the build's project version"
#endif

namespace {

constexpr std::string_view options_text =
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the name and version and exit\n";

// The run option's value in the long-option table; no short option has it.
constexpr int run_option_code = 0x100;

std::string help_text(const ProgramDescription& program) {
  std::string text;
  text.append("Usage: ").append(program.name);
  if (program.run_option_short != 0)
    text.append(" [-").append(1, program.run_option_short).append(" |");
  if (!program.run_option.empty())
    text.append(program.run_option_short != 0 ? " " : " [").append(program.run_option).append("]");
  text.append(" [-h | --help] [-V | --version]\n\n");
  text.append(program.about).append(options_text).append(program.run_option_help);
  text.append("\nThe manual page ").append(program.name).append("(1) tells more.\n");
  return text;
}

CommandLineAnswer refusal(const ProgramDescription& program, std::string_view kind,
                          std::string_view argument) {
  std::string message(kind);
  // The argument goes out escaped, so that no control byte typed into it (or pasted) can
  // act on the user's terminal.
  message.append(" '").append(printable_text(argument)).append("'");
  return {false, usage_error_status, {}, refusal_text(program.name, message)};
}

}  // namespace

std::string_view program_version() { return PROGRAM_VERSION; }

std::string version_text(std::string_view program_name) {
  std::string text(program_name);
  return text.append(" ").append(program_version()).append("\n");
}

std::string refusal_text(std::string_view program_name, std::string_view message) {
  std::string text(program_name);
  text.append(": ").append(message).append("\n");
  return text.append("Try '").append(program_name).append(" --help' for more information.\n");
}

OptionScanner::OptionScanner(std::span<const char* const> arguments, const char* short_options,
                             const option* long_options)
    : short_options_(short_options), long_options_(long_options) {
  // getopt takes a mutable argv, but a scan that never permutes only reads it.
  static char name[] = "";
  argv_.reserve(arguments.size() + 2);
  argv_.push_back(name);
  for (const char* argument : arguments) argv_.push_back(const_cast<char*>(argument));
  argv_.push_back(nullptr);
  optind = 0;
  opterr = 0;
}

OptionScanner::Step OptionScanner::next() {
  const int argc = static_cast<int>(argv_.size() - 1);
  // optind is 0 only before the first step, which then starts at the first argument.
  const int at = optind == 0 ? 1 : optind;
  int code = getopt_long(argc, argv_.data(), short_options_, long_options_, nullptr);
  if (code == -1) return {-1, {}, nullptr};
  const std::string_view word = argv_[static_cast<std::size_t>(at)];
  const int lacking = code == ':' ? optopt : 0;
  if (code != '?' && code != 1 && !written_in_full(code == ':' ? lacking : code, word)) code = '?';
  return {code, word, optarg, code == ':' ? lacking : 0};
}

std::span<const char* const> OptionScanner::rest() const {
  const auto first = static_cast<std::size_t>(optind == 0 ? 1 : optind);
  return {argv_.data() + first, argv_.size() - 1 - first};
}

bool OptionScanner::written_in_full(int code, std::string_view word) const {
  if (!word.starts_with("--")) return word.size() == 2;
  for (const option* o = long_options_; o->name != nullptr; ++o) {
    if (o->val != code) continue;
    std::string_view name = word.substr(2);
    name = name.substr(0, name.find('='));
    return name == o->name;
  }
  return false;
}

CommandLineAnswer answer_arguments(std::span<const char* const> arguments,
                                   const ProgramDescription& program) {
  // The run option is a long one ("--resume"); the table names it without its dashes.
  const std::string run_option_name(program.run_option.empty() ? std::string_view()
                                                               : program.run_option.substr(2));
  const option long_options[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {program.run_option.empty() ? nullptr : run_option_name.c_str(), no_argument, nullptr,
       run_option_code},
      {nullptr, 0, nullptr, 0},
  };
  // '+': the first operand ends the scan, so arguments are judged in the order given.
  std::string short_options = "+hV";
  if (program.run_option_short != 0) short_options += program.run_option_short;
  OptionScanner scan(arguments, short_options.c_str(), long_options);
  int first = 0;
  bool run_option = false;
  for (OptionScanner::Step step = scan.next(); step.code != -1; step = scan.next()) {
    if (step.code == '?') return refusal(program, "unrecognized option", step.word);
    if (step.code == run_option_code ||
        (program.run_option_short != 0 && step.code == program.run_option_short))
      run_option = true;
    else if (first == 0)
      first = step.code;
  }
  if (!scan.rest().empty()) return refusal(program, "unexpected argument", scan.rest().front());
  if (first == 'h') return {false, 0, help_text(program), {}};
  if (first == 'V') return {false, 0, version_text(program.name), {}};
  CommandLineAnswer answer;
  answer.run_option = run_option;
  return answer;
}

std::optional<int> answer_command_line(int argc, const char* const* argv,
                                       const ProgramDescription& program, bool& run_option) {
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0),
                                               argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
  const CommandLineAnswer answer = answer_arguments(arguments, program);
  run_option = answer.run_option;
  if (answer.run) return std::nullopt;
  return write_final_answer(program.name, answer.status, answer.out, answer.err);
}

int write_final_answer(std::string_view program_name, int status, std::string_view out,
                       std::string err) {
  if (!write_all(STDOUT_FILENO, out)) {
    status = write_error_status;
    err.append(program_name).append(": write error: ").append(std::strerror(errno));
    err.append("\n");
  }
  write_all(STDERR_FILENO, err);
  return status;
}
