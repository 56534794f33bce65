// Taking values off a line: tokens separated by blanks, tabs, commas, semicolons or
// apostrophes (double quotes keep a token whole), delimited fields, key=value pairs and
// head/rest splits. The routines never fail: any text, empty or not, gives a result.
//
// The "in and out" text keeps what follows the value taken. The string_view forms return
// views into the caller's text and allocate nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// Returns the next token, trimmed; the text keeps what follows the token and its one
// separator. An empty token comes back for an empty text and for a text that begins with
// a comma, semicolon or apostrophe.
std::string_view next_token(std::string_view& text);
std::string next_token(std::string& text);

// Returns up to `limit` fields (every field when the limit is 0) split at the delimiter,
// or, when the text holds no delimiter at all or a field begins with a double quote, taken
// by next_token. With a limit above 0 the result has exactly `limit` entries, the missing
// ones empty. The text keeps the trimmed rest.
std::vector<std::string> split_fields(std::string& text, char delimiter = ',', int limit = 0);

// Returns the trimmed text before the first delimiter; the text keeps the trimmed rest
// behind it (the whole trimmed text and an empty rest when there is no delimiter).
std::string split_head_before(std::string& text, char delimiter);

// Returns the trimmed text before the first delimiter and puts the trimmed rest behind it
// into `rest`; the text is left alone.
std::string split_head_at(char delimiter, std::string_view text, std::string& rest);

}  // namespace ostrel
