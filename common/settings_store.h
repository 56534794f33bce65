// The per-user settings store shared by Kestrel, Heron and Skua: sections of named text
// values, kept in one text file per application,
// ${XDG_CONFIG_HOME:-~/.config}/<application>/settings.ini.
//
// Section and key names are compared without letter case and may hold any character
// ("/", "|", "=", ";" included: the file escapes them); values are text of any bytes.
// Values keep the order in which they were first saved. Every save locks the store,
// reads it afresh, changes the one value and replaces the file in one rename, so two
// programs saving at the same moment both keep their values. The store must be a plain
// file: one that cannot be read (a pipe, a device) reads as empty, so every value takes its
// default, and saving to it fails with its cause.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// The text a missing setting reads as.
inline constexpr std::string_view kNoValue = "<no value>";
// The application name under which every program of the system keeps its settings.
inline constexpr std::string_view kApplicationName = "Ostrel";

struct Setting {
  std::string name;
  std::string value;
  bool operator==(const Setting&) const = default;
};

class SettingsStore {
 public:
  // The store of an application, in the user's configuration folder.
  explicit SettingsStore(std::string_view application = kApplicationName);
  // Returns a store kept in the given file.
  static SettingsStore in_file(std::filesystem::path file);

  // Returns the file that holds the store.
  const std::filesystem::path& file() const { return file_; }

  // Returns the value, or the default text when the section or the key is missing. A value
  // that holds a NUL character reads up to it.
  std::string get(std::string_view section, std::string_view key,
                  std::string_view default_text = kNoValue) const;
  // Saves the value, creating the section when missing. Throws FileError when the store
  // cannot be read or written.
  void save(std::string_view section, std::string_view key, std::string_view text) const;
  // Saves several values of one section at once, in order.
  void save_all(std::string_view section, const std::vector<Setting>& settings) const;
  // Deletes one value; a missing value, section or store is no error, and no error is
  // reported.
  void remove(std::string_view section, std::string_view key) const noexcept;
  // Deletes several values of one section in one write; the same rules as remove.
  void remove_all(std::string_view section, const std::vector<std::string>& keys) const noexcept;
  // Returns every value of the section in store order, names and values cut at their first
  // NUL, skipping names that are blank; empty for a missing section.
  std::vector<Setting> list(std::string_view section) const;

 private:
  explicit SettingsStore(std::filesystem::path file, int) : file_(std::move(file)) {}
  std::filesystem::path file_;
};

// The routines on the store of the application "Ostrel":
// Returns the value of the key, or the default text ("<no value>") when it is missing.
std::string get_setting(std::string_view section, std::string_view key,
                        std::string_view default_text = kNoValue);
// Saves the value (throws FileError when the store cannot be read or written).
void save_setting(std::string_view section, std::string_view key, std::string_view text);

}  // namespace ostrel
