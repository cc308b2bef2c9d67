// timeprobe-view: the command line is answered first; a refused argument or a request
// for help or the version ends the program before any file is opened.
#include <unistd.h>

#include <cstdio>
#include <span>

#include "console/program/terminal_environment.h"
#include "console/terminal/terminal_signals.h"
#include "viewer/options.h"
#include "viewer/view_modes.h"

int main(int argc, char* argv[]) {
  ignore_write_signals();
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0),
                                               argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
  const ParsedOptions parsed = parse_view_options(arguments);
  if (!parsed.run) {
    std::fputs(parsed.out.c_str(), stdout);
    std::fputs(parsed.err.c_str(), stderr);
    return std::fflush(stdout) == 0 ? parsed.status : 1;
  }
  ViewOptions options = parsed.options;
  options.look = terminal_look_from_environment();
  return run_view(options, stdout, stderr);
}
