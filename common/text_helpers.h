// Small text helpers shared by every reader and writer: blank trimming, case-blind
// comparison, fixed-width fields and the clean-up of texts that arrive with NUL padding.
//
// "Blank" means the space character only; tabs are not trimmed (readers turn tabs into
// blanks first where that matters).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// Returns the text without blanks at either end.
std::string_view trim_blanks(std::string_view text);
// Returns the text without blanks at its start.
std::string_view trim_leading_blanks(std::string_view text);
// Returns the text without blanks at its end.
std::string_view trim_trailing_blanks(std::string_view text);

// Returns the text with the ASCII letters in upper case; other bytes are kept.
std::string upper_case(std::string_view text);
// Returns true when the texts are equal with ASCII letters compared without case.
bool equal_case_blind(std::string_view a, std::string_view b);
// Returns true when the text begins with the prefix, letter case included.
bool starts_with_text(std::string_view text, std::string_view prefix);

// Returns the parts of the text between the separators (one more than the separators;
// one empty part for an empty text), as views into the text.
std::vector<std::string_view> split_text(std::string_view text, char separator);

// Returns the text with blanks added in front up to the width; a longer text is cut to
// its first width characters.
std::string right_justify_text(std::string_view text, int width);

// Returns the trimmed text cut before its first NUL and trimmed again (empty when the
// NUL comes first).
std::string cut_at_null(std::string_view text);
// Replaces the text by cut_at_null of it.
void clean_definition_text(std::string& text);

// Returns "Yes" when the flag is not 0, else "No".
std::string yes_no_text(int flag);

// Returns a text from outside (a server's reply, a line a program wrote to its standard
// error) with each control character shown as \xNN (C0, DEL, and U+0080 to U+009F written
// in UTF-8), so that no NUL byte, line end or terminal sequence reaches a log or a terminal.
std::string visible_characters(std::string_view text);

}  // namespace ostrel
