// Fixed-field writing of console and file lines, as layouts of edit codes: a text (a),
// an integer in N columns (iN), a fixed-point number in N columns with D decimals (fN.D),
// an exponent form in N columns with D digits (eN.D, e.g. " -0.100000E+01" for e14.6) and
// N blanks (Nx). Numbers are right-justified; one that does not fit fills its field with
// asterisks, so a line keeps its columns. No locale is consulted.
#pragma once

#include <string>
#include <string_view>

namespace ostrel::fortio {

// Each routine appends one field to `line`.
void put_text(std::string& line, std::string_view text);                    // a
void put_blanks(std::string& line, int count);                              // Nx
void put_integer(std::string& line, long long value, int width);            // iN
void put_fixed(std::string& line, double value, int width, int decimals);   // fN.D
void put_exponent(std::string& line, double value, int width, int digits);  // eN.D, D >= 1

// A line built field by field: Record().a("x").i(3, 6).f(2.5, 12, 2).str().
class Record {
 public:
  Record& a(std::string_view text) {
    put_text(line_, text);
    return *this;
  }
  Record& x(int count) {
    put_blanks(line_, count);
    return *this;
  }
  Record& i(long long value, int width) {
    put_integer(line_, value, width);
    return *this;
  }
  Record& f(double value, int width, int decimals) {
    put_fixed(line_, value, width, decimals);
    return *this;
  }
  Record& e(double value, int width, int digits) {
    put_exponent(line_, value, width, digits);
    return *this;
  }
  // Returns the line built so far.
  const std::string& str() const { return line_; }

 private:
  std::string line_;
};

}  // namespace ostrel::fortio
