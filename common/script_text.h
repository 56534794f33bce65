// Names written into generated scripts. A shell script gets every name in single quotes,
// so no character of it is read as shell syntax; a batch line cannot quote its words
// safely, so a name that holds a character the command interpreter reads as an operator
// or a separator is refused before any script is written. No script line carries a line
// end inside a name.
#pragma once

#include <string>
#include <string_view>

namespace ostrel {

// Returns the text in single quotes for a POSIX shell, each single quote inside written
// as '\'' (a'b gives 'a'\''b').
std::string shell_quoted(std::string_view text);

// Returns true when a batch line carries the text as one word that the command
// interpreter takes as it stands: no blank, none of & | < > ^ % and no double quote, and no
// line end.
bool is_batch_safe_text(std::string_view text);

}  // namespace ostrel
