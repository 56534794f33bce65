// Reading text files line by line, tolerant of what real files hold: LF, CR or CR LF line
// ends, tabs, stray control bytes and a leading UTF-8 byte-order mark.
//
// read_text_line keeps printable ASCII and every byte from 128 to 255 (so UTF-8 file names
// survive), turns a tab into one blank and drops the other control bytes. A line longer
// than 10240 characters is cut there; the rest of it comes back as the following lines.
// The usual reader: open a TextFile, take detect_carriage_returns, then read each line
// with read_line_with_flag until the file is at its end.
#pragma once

#include <string>

#include "fileio/text_file.h"

namespace ostrel {

// The longest line read_text_line returns; a longer one goes on in the next line.
inline constexpr std::size_t kLongestTextLine = 10240;

// Returns the next line without its line end, control bytes dropped and tabs made blanks;
// empty for an empty line and at the end of the file.
std::string read_text_line(TextFile& file);
// The same, into a string whose storage is reused from call to call.
void read_text_line(TextFile& file, std::string& line);

// Returns empty at the end of the file; otherwise the characters up to the next CR, LF or
// CR LF, unchanged.
std::string read_line_if_not_eof(TextFile& file);
// The same, into a string whose storage is reused from call to call.
void read_line_if_not_eof(TextFile& file, std::string& line);

// Returns the next line read by read_text_line that is not blank, untrimmed; the last line
// read (blank or empty) when the file ends first.
std::string read_next_nonblank_line(TextFile& file);

// Returns the next line read by read_text_line, trimmed, that is neither blank nor begins
// with "#" or "!"; empty at the end of the file.
std::string read_next_data_line(TextFile& file);

// Returns 0 when the first 512 bytes from the current position hold a CR, else 1 (also 1
// at once for a file that begins with a UTF-8 byte-order mark); rewinds to the first byte.
int detect_carriage_returns(TextFile& file);

// Returns the next line as the usual reader reads it: read_text_line when the flag of
// detect_carriage_returns is 1, read_line_if_not_eof when it is 0.
std::string read_line_with_flag(TextFile& file, int carriage_return_flag);
// The same, into a string whose storage is reused from call to call.
void read_line_with_flag(TextFile& file, int carriage_return_flag, std::string& line);

}  // namespace ostrel
