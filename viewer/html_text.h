#pragma once
// Text for an HTML page that must also parse as XML: &, <, > and " become entities,
// control bytes and bytes that do not form UTF-8 become U+FFFD, so a directory name or
// any text taken from a file can neither end an element nor make the page unreadable.
#include <string>
#include <string_view>

std::string html_escaped(std::string_view text);
