// Answering the command line. Invariants: answer_arguments is pure (it builds texts and
// a status and does nothing else), and answer_command_line adds only plain write(2)
// calls on descriptors 1 and 2, so neither the console nor any stream is started by a
// --help, a --version or a refused argument.
#include "console/program/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/base/descriptor_io.h"

#ifndef PROGRAM_VERSION
#error "PROGRAM_VERSION must come from the build's project version"
#endif

namespace {

enum class Request { none, help, version, run_option, bad_option, bad_operand };

struct Option {
  std::string_view short_name;
  std::string_view long_name;
  Request request;
};

constexpr Option options[] = {
    {"-h", "--help", Request::help},
    {"-V", "--version", Request::version},
};

constexpr std::string_view options_text =
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the name and version and exit\n";

Request classify(std::string_view argument, const ProgramDescription& program) {
  if (!program.run_option.empty() && argument == program.run_option) return Request::run_option;
  for (const Option& option : options)
    if (argument == option.short_name || argument == option.long_name) return option.request;
  // A lone "-" names no option; like any word it is an argument the program does not take.
  return argument.size() > 1 && argument[0] == '-' ? Request::bad_option : Request::bad_operand;
}

std::string help_text(const ProgramDescription& program) {
  std::string text;
  text.append("Usage: ").append(program.name);
  if (!program.run_option.empty()) text.append(" [").append(program.run_option).append("]");
  text.append(" [-h | --help] [-V | --version]\n\n");
  text.append(program.about).append(options_text).append(program.run_option_help);
  text.append("\nThe manual page ").append(program.name).append("(1) tells more.\n");
  return text;
}

CommandLineAnswer refusal(const ProgramDescription& program, Request request,
                          std::string_view argument) {
  std::string message(request == Request::bad_option ? "unrecognized option '"
                                                     : "unexpected argument '");
  message.append(argument).append("'");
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

CommandLineAnswer answer_arguments(std::span<const char* const> arguments,
                                   const ProgramDescription& program) {
  Request first = Request::none;
  bool run_option = false;
  bool after_end_of_options = false;
  for (const char* raw : arguments) {
    const std::string_view argument = raw;
    if (!after_end_of_options && argument == "--") {
      after_end_of_options = true;
      continue;
    }
    const Request request =
        after_end_of_options ? Request::bad_operand : classify(argument, program);
    if (request == Request::bad_option || request == Request::bad_operand)
      return refusal(program, request, argument);
    if (request == Request::run_option) {
      run_option = true;
      continue;
    }
    if (first == Request::none) first = request;
  }
  switch (first) {
    case Request::help: return {false, 0, help_text(program), {}};
    case Request::version: return {false, 0, version_text(program.name), {}};
    default: {
      CommandLineAnswer answer;
      answer.run_option = run_option;
      return answer;
    }
  }
}

std::optional<int> answer_command_line(int argc, const char* const* argv,
                                       const ProgramDescription& program, bool& run_option) {
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0),
                                               argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
  CommandLineAnswer answer = answer_arguments(arguments, program);
  run_option = answer.run_option;
  if (answer.run) return std::nullopt;
  if (!write_all(STDOUT_FILENO, answer.out)) {
    answer.status = write_error_status;
    answer.err.append(program.name).append(": write error: ").append(std::strerror(errno));
    answer.err.append("\n");
  }
  write_all(STDERR_FILENO, answer.err);
  return answer.status;
}

std::optional<int> answer_command_line(int argc, const char* const* argv,
                                       const ProgramDescription& program) {
  bool ignored = false;
  return answer_command_line(argc, argv, program, ignored);
}
