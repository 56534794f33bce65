#include "avocet/tile_scripts.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "avocet/input_files.h"
#include "avocet/position_field.h"
#include "avocet/setup_file.h"
#include "avocet/tile_layout.h"
#include "common/number_format.h"
#include "common/script_text.h"
#include "conprog/file_names.h"
#include "fortio/edit_fields.h"
#include "fortio/free_format.h"

namespace ostrel::avocet {
namespace {

bool is_number(std::string_view token) {
  double value = 0;
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
  return result.ec == std::errc() && result.ptr == token.data() + token.size();
}

std::string tidy_number(std::string token) {
  if (!is_number(token)) return token;
  auto ends_with = [&](std::string_view end) {
    return token.size() > end.size() &&
           token.compare(token.size() - end.size(), end.size(), end) == 0;
  };
  if (ends_with(".00")) token.resize(token.size() - 3);
  if (ends_with(".0")) token.resize(token.size() - 2);
  return token;
}

// An error percent or floor for the regional removal, in one decimal where that keeps its
// value, else whole: a floor of 0.004 written as 0.0 would give the tile's data no error.
std::string error_number(double value) {
  const std::string fixed = fortio::Record().f(value, 6, 1).str();
  const std::string_view digits = std::string_view(fixed).substr(fixed.find_first_not_of(' '));
  double back = 0;
  const auto read = std::from_chars(digits.data(), digits.data() + digits.size(), back);
  if (read.ec == std::errc() && read.ptr == digits.data() + digits.size() && back == value) {
    return fixed;
  }
  return " " + general_text(value);
}

std::string slashes(std::string line) {
  std::replace(line.begin(), line.end(), '\\', '/');
  return line;
}

// A command line in its two forms: the batch line as it stands, the shell line with every
// "\" turned into "/" and each name that comes from the inversion's files in single quotes,
// so that nothing in such a name is read as shell syntax.
class Command {
 public:
  Command& text(std::string_view words) {
    bat_ += words;
    sh_ += slashes(std::string(words));
    return *this;
  }
  Command& name(std::string_view prefix, std::string_view file) {
    bat_.append(prefix).append(file);
    sh_ += shell_quoted(slashes(std::string(prefix) + std::string(file)));
    return *this;
  }
  Command& numbers(const std::array<int, 6>& values) {
    fortio::Record record;
    for (const int v : values) record.i(v, 6);
    return text(record.str());
  }
  Command& numbers(double a, double b) { return text(error_number(a) + error_number(b)); }
  const std::string& bat() const { return bat_; }
  const std::string& sh() const { return sh_; }

 private:
  std::string bat_, sh_;
};

// The batch line after a step that stops the tile when the step failed: back to the
// output folder, whose script called this one, and out with a failure. The status is tested
// for any value but 0, as a program that crashes ends with a negative one.
constexpr std::string_view kBatchStopOnFailure = "if %errorlevel% neq 0 (cd .. & exit /b 1)";

// One tile's two scripts, each line written to both unless said otherwise. The shell script
// stops at its first failing step (set -e); the batch file tests each step's status.
class TileScripts {
 public:
  TileScripts(const std::filesystem::path& folder, const std::string& name)
      : bat_(folder / (name + ".bat")), sh_(folder / (name + ".sh")) {}
  void bat(std::string_view line) {
    bat_.write(line);
    bat_.write("\r\n");
  }
  void sh(std::string_view line) { sh_.line(line); }
  void both(std::string_view line) {
    bat(line);
    sh(line);
  }
  // A command line, tidied in both forms.
  void command(const Command& line) {
    bat(CLEAN(line.bat()));
    sh(CLEAN(line.sh()));
  }
  // A step whose failure stops the tile.
  void step(std::string_view line) {
    both(line);
    bat(kBatchStopOnFailure);
  }
  void step(const Command& line) {
    command(line);
    bat(kBatchStopOnFailure);
  }
  void close() {
    bat_.close();
    sh_.close();
  }

 private:
  fortio::OutputFile bat_, sh_;
};

// The inversion of a tile, between lines that make sure the model inserted after it is the
// one it wrote in this run: an earlier run's model is removed first, and a missing model
// stops the tile.
void invert(TileScripts& scripts, const std::string& tile, bool magnetic) {
  const std::string program = magnetic ? "maginv3d" : "gzinv3d";
  const std::string model = magnetic ? "maginv3d.sus" : "gzinv3d.den";
  const std::string missing =
      tile + ": " + program + " wrote no " + model + ", so nothing is inserted";
  scripts.sh("rm -f " + model);
  scripts.bat("if exist " + model + " del " + model);
  scripts.bat("if exist " + model + " (cd .. & exit /b 1)");
  scripts.step(magnetic ? "maginv3d maginv3d.inp 1" : "gzinv3d gzinv3d.inp");
  scripts.sh("test -f " + model + " || { echo " + shell_quoted(missing) + " >&2; exit 1; }");
  scripts.bat("if not exist " + model + " (echo " + missing + " & cd .. & exit /b 1)");
}

}  // namespace

std::string CLEAN(std::string_view line) {
  std::string out;
  std::string token;
  auto flush = [&] {
    out += tidy_number(token);
    token.clear();
  };
  for (const char c : line) {
    if (c == ' ') {
      flush();
      if (out.empty() || out.back() != ' ') out.push_back(' ');
    } else {
      token.push_back(c);
    }
  }
  flush();
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

void write_tile_scripts(const Setup& s, const InversionFiles& f, const TileLayout& t) {
  const auto folder = conprog::native_path(s.DATAD);
  const std::string& mesh = f.MESHF;
  for (int i = 1; i <= t.x.count; ++i)
    for (int j = 1; j <= t.y.count; ++j) {
      const auto& xi = t.x.index[static_cast<std::size_t>(i - 1)];
      const auto& yi = t.y.index[static_cast<std::size_t>(j - 1)];
      const std::string name = tile_folder_name(i, j);
      TileScripts scripts(folder, name);
      const std::string bounds = position_field(t.x.bounds[static_cast<std::size_t>(i - 1)], 12) +
                                 position_field(t.x.bounds[static_cast<std::size_t>(i)], 12) +
                                 position_field(t.y.bounds[static_cast<std::size_t>(j - 1)], 12) +
                                 position_field(t.y.bounds[static_cast<std::size_t>(j)], 12);
      scripts.bat("rem Boundaries: " + bounds);
      scripts.sh("# Boundaries: " + bounds);
      scripts.sh("set -e");
      scripts.bat("if not exist " + name + "\\ exit /b 1");
      scripts.both("cd " + name);
      if (s.REMREG) {
        const std::array<int, 6> whole = {xi[0], xi[3], yi[0], yi[3], 1, t.NUMZTILE};
        const std::string model = s.ISMAG ? " ..\\refined.sus" : " ..\\gzinv3d.den";
        scripts.step(Command()
                         .text("Petrel ")
                         .name("..\\", mesh)
                         .text(model + (s.ISMAG ? " maginv3d.mod " : " gzinv3d.mod "))
                         .numbers(whole));
        scripts.step(Command()
                         .text("Sparrow ")
                         .name("..\\", mesh)
                         .text(model + (s.ISMAG ? " tilenull.sus " : " tilenull.den "))
                         .numbers(whole));
        Command forward;
        forward.text(s.ISMAG ? "magfor3d " : "gzfor3d ")
            .name("..\\", mesh)
            .text(s.ISMAG ? " mag.dat tilenull.sus" : " grav.dat tilenull.den");
        if (s.has_topography()) forward.text(" ").name("..\\", f.OTOPOF);
        scripts.step(forward);
        scripts.step(
            Command()
                .text(s.ISMAG ? "Stilt mag.dat - magfor3d.mag " : "Stilt grav.dat - obs.grv ")
                .name("", f.OMAGF)
                .numbers(s.PCERR, s.ERROFF));
      }
      if (s.ISMAG) {
        scripts.bat("@if exist maginv3d.mtx goto skipsen:");
        scripts.step("magsen3d magsen3d.inp");
      } else {
        scripts.bat("@if exist gzinv3d.mtx goto skipsen:");
        Command sensitivity;
        sensitivity.text("gzsen3d ").name("", mesh).text(" ").name("", f.OMAGF);
        if (s.has_topography()) sensitivity.text(" ").name("", f.OTOPOF);
        scripts.step(sensitivity);
      }
      scripts.bat(":skipsen");
      invert(scripts, name, s.ISMAG);
      const std::array<int, 6> core = {xi[1], xi[2], yi[1], yi[2], 1, t.NUMZTILE};
      scripts.step(Command()
                       .text("Ferrule ")
                       .name("", mesh)
                       .text(s.ISMAG ? " maginv3d.sus " : " gzinv3d.den ")
                       .name("..\\", mesh)
                       .text(s.ISMAG ? " ..\\maginv3d.sus " : " ..\\gzinv3d.den ")
                       .numbers(core));
      scripts.both("cd ..");
      scripts.close();
    }
}

IterAll::IterAll(const Setup& s) {
  const auto folder = conprog::native_path(s.DATAD);
  bat_ = std::make_unique<fortio::OutputFile>(folder / "iter_all.bat");
  sh_ = std::make_unique<fortio::OutputFile>(folder / "iter_all.sh");
  // Every tile runs; those that failed are named at the end.
  bat(" setlocal");
  bat(" set failed=");
  sh_->line(" failed=");
}

void IterAll::bat(std::string_view line) {
  bat_->write(line);
  bat_->write("\r\n");
}

void IterAll::add_tile(const std::string& tile_folder, int data_count) {
  if (data_count <= 20) return;
  bat(fortio::FreeRecord().text("call " + tile_folder).str());
  bat(" if %errorlevel% neq 0 set failed=%failed% " + tile_folder);
  sh_->line(fortio::FreeRecord().text("chmod +x " + tile_folder + ".sh").str());
  sh_->line(fortio::FreeRecord().text("./" + tile_folder + ".sh").str());
  sh_->line(" [ $? -eq 0 ] || failed=\"$failed " + tile_folder + "\"");
}

void IterAll::close() {
  bat(" if defined failed (echo iter_all.bat: tiles that failed:%failed% & exit /b 1)");
  bat(" exit /b 0");
  sh_->line(
      " if [ -n \"$failed\" ]; then echo \"iter_all.sh: tiles that failed:$failed\" >&2; exit 1; "
      "fi");
  bat_->close();
  sh_->close();
}

}  // namespace ostrel::avocet
