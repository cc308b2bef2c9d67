#pragma once
// Text as a JSON string (RFC 8259): quoted, with the quotation mark, the backslash and
// every control character (C0, DEL) escaped, whole UTF-8 sequences kept as they are and
// every byte that is not part of one replaced by U+FFFD, so the document is UTF-8 for any
// folder name or file text.
#include <string>
#include <string_view>

std::string json_string(std::string_view text);
