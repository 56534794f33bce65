/*
 * Keeps settings in an INI-like text file. get and list parse the whole file on every call and
 * take no lock. Every change goes through update_store, which takes an exclusive flock on a
 * sibling ".lock" file, rereads and parses the store, and applies the change. When the change
 * reports one, it writes the formatted store to a temporary file in the same folder, syncs it and
 * renames it over the store. Names and values are escaped when written and unescaped when parsed,
 * and section and key lookups ignore letter case.
 */
#include "common/settings_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "common/text_helpers.h"
#include "fileio/input_file.h"

namespace ostrel {
namespace {

// The file: "[section]" lines, each followed by its "key=value" lines. A backslash escapes
// the characters that would end or confuse a name or a value.
struct Section {
  std::string name;
  std::vector<Setting> settings;
};
using Store = std::vector<Section>;

// Backslash, line ends and NUL always become two-character escapes, so each setting stays on one
// line; a character listed in `special` gets a backslash before it. With kNameSpecials, "a=b"
// becomes "a\=b".
std::string escape(std::string_view text, std::string_view special) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (special.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
  }
  return out;
}

constexpr std::string_view kNameSpecials = "=[];";

std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lone backslash at the very end of the text is kept as it stands.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    // Any other escaped character stands for itself: "\=" gives "=", and "\\" gives one backslash.
    out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == '0' ? '\0' : c;
  }
  return out;
}

// Returns the index of the first unescaped `mark`, or npos.
std::size_t find_unescaped(std::string_view text, char mark, std::size_t from = 0) {
  for (std::size_t i = from; i < text.size(); ++i) {
    // The character after a backslash is skipped, so an escaped mark is never found: in "a\=b=c"
    // the "=" found is at index 4.
    if (text[i] == '\\')
      ++i;
    else if (text[i] == mark)
      return i;
  }
  return std::string_view::npos;
}

// The store's bytes; a missing store is an empty one. The store must be a plain file: a
// pipe would hold the program before its window appears and a link to a device would be
// read without end, so such a store throws FileError.
std::string read_store_file(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0 && errno == ENOENT) return {};
  return read_text_file(file);
}

// The store as the readers see it: one that cannot be read is read as empty, so every value
// takes its default; the cause is said once on the standard error, and a save names it.
std::string read_store_for_values(const std::filesystem::path& file) {
  try {
    return read_store_file(file);
  } catch (const FileError& error) {
    // The flag is static, so only the first unreadable store in the process is reported.
    static std::once_flag said;
    std::call_once(said, [&] {
      std::fprintf(stderr, "%s; the settings take their defaults\n", error.what());
    });
    return {};
  }
}

// A trailing CR is dropped, so CRLF files parse alike. Key lines before any header, and lines with
// no unescaped "=", are dropped. Duplicate sections stay separate, and lookups find the first.
Store parse_store(std::string_view bytes) {
  Store store;
  while (!bytes.empty()) {
    const auto end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view{} : bytes.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() == '[') {
      const auto close = find_unescaped(line, ']', 1);
      store.push_back(
          {unescape(line.substr(1, close == std::string_view::npos ? line.npos : close - 1)), {}});
      continue;
    }
    const auto equals = find_unescaped(line, '=');
    if (equals == std::string_view::npos || store.empty()) continue;
    store.back().settings.push_back(
        {unescape(line.substr(0, equals)), unescape(line.substr(equals + 1))});
  }
  return store;
}

std::string format_store(const Store& store) {
  std::string bytes;
  for (const auto& section : store) {
    // A section with no settings is left out, so deleting its last value drops its header at the
    // next write.
    if (section.settings.empty()) continue;
    bytes += "[" + escape(section.name, kNameSpecials) + "]\n";
    for (const auto& setting : section.settings) {
      // Values need no escaping of "=", because parse splits at the first unescaped "=", which
      // lies in the escaped name.
      bytes += escape(setting.name, kNameSpecials) + "=" + escape(setting.value, {}) + "\n";
    }
  }
  return bytes;
}

Section* find_section(Store& store, std::string_view name) {
  for (auto& section : store)
    if (equal_case_blind(section.name, name)) return &section;
  return nullptr;
}

Setting* find_setting(Section& section, std::string_view key) {
  for (auto& setting : section.settings)
    if (equal_case_blind(setting.name, key)) return &setting;
  return nullptr;
}

// "a\0b" gives "a"; text without a NUL is kept whole, since npos takes the rest.
std::string up_to_nul(std::string_view text) {
  return std::string(text.substr(0, text.find('\0')));
}

// errno is read when the exception is built, so any call that may change it must come after, or
// save and restore it as the rename path does.
[[noreturn]] void fail(const std::filesystem::path& path, const char* what) {
  throw FileError(what, path, errno);
}

// Holds the store's lock (a separate file, so that replacing the store keeps the lock).
class StoreLock {
 public:
  explicit StoreLock(const std::filesystem::path& file) {
    const auto lock_path = file.string() + ".lock";
    fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) fail(lock_path, "open the settings lock");
    // The flock waits for any other holder. An interrupted wait is retried, and any other error
    // closes the descriptor and throws.
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fail(lock_path, "lock");
      }
    }
  }
  // Closing the descriptor releases the flock.
  ~StoreLock() { ::close(fd_); }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

 private:
  int fd_ = -1;
};

void write_all(int fd, std::string_view bytes, const std::filesystem::path& path) {
  while (!bytes.empty()) {
    // A short write loops over the rest; a write of zero bytes counts as failure.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(path, "write");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Locks the store, reads it, lets `change` alter it and writes it back when it changed.
template <class Change>
void update_store(const std::filesystem::path& file, Change change) {
  std::error_code ignored;
  // A folder that cannot be created is not reported here; the lock's open then fails with its own
  // cause.
  std::filesystem::create_directories(file.parent_path(), ignored);
  StoreLock lock(file);
  // Unlike the readers, an unreadable store throws here, so a save fails instead of writing back a
  // store holding only the new value.
  Store store = parse_store(read_store_file(file));
  // A change that reports nothing makes no temporary file and no write.
  if (!change(store)) return;
  std::string temporary = (file.parent_path() / ".settings-XXXXXX").string();
  // mkstemp fills the XXXXXX in place, hence the writable buffer. Being in the store's folder
  // keeps the rename within one file system.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) fail(temporary, "create");
  try {
    write_all(fd, format_store(store), temporary);
    // The bytes are synced before the rename makes them the store.
    if (::fsync(fd) != 0) fail(temporary, "write");
  } catch (...) {
    ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  ::close(fd);
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    // errno is restored after unlink, so the FileError names rename's cause.
    errno = error;
    fail(file, "replace");
  }
}

std::filesystem::path configuration_folder() {
  // XDG_CONFIG_HOME counts only when it is an absolute path. Otherwise the folder is
  // $HOME/.config, or /.config when HOME is unset.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
    return config;
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr ? home : "/") / ".config";
}

void set_value(Store& store, std::string_view section_name, std::string_view key,
               std::string_view text) {
  Section* section = find_section(store, section_name);
  if (section == nullptr) {
    store.push_back({std::string(section_name), {}});
    section = &store.back();
  }
  // An existing key keeps its place and the letter case of its first saved name; a new key is
  // added at the end.
  if (Setting* setting = find_setting(*section, key)) {
    setting->value = text;
  } else {
    section->settings.push_back({std::string(key), std::string(text)});
  }
}

// An application name is one folder name; separators in it are not followed.
std::string application_folder_name(std::string_view application) {
  // "a/b" becomes "a_b", and "", "." and ".." become "_".
  std::string name(application);
  for (char& c : name)
    if (c == '/' || c == '\0') c = '_';
  if (name.empty() || name == "." || name == "..") name = "_";
  return name;
}

}  // namespace

SettingsStore::SettingsStore(std::string_view application)
    : file_(configuration_folder() / application_folder_name(application) / "settings.ini") {}

SettingsStore SettingsStore::in_file(std::filesystem::path file) {
  return SettingsStore(std::move(file), 0);
}

std::string SettingsStore::get(std::string_view section, std::string_view key,
                               std::string_view default_text) const {
  // There is no lock here; since writers replace the file by rename, a reader sees either the old
  // store or the new one whole.
  Store store = parse_store(read_store_for_values(file_));
  if (Section* s = find_section(store, section)) {
    if (Setting* setting = find_setting(*s, key)) return up_to_nul(setting->value);
  }
  return std::string(default_text);
}

void SettingsStore::save(std::string_view section, std::string_view key,
                         std::string_view text) const {
  update_store(file_, [&](Store& store) {
    set_value(store, section, key, text);
    return true;
  });
}

void SettingsStore::save_all(std::string_view section, const std::vector<Setting>& settings) const {
  update_store(file_, [&](Store& store) {
    for (const auto& setting : settings) set_value(store, section, setting.name, setting.value);
    return true;
  });
}

void SettingsStore::remove(std::string_view section, std::string_view key) const noexcept {
  try {
    // A missing store returns before update_store, so no folder or lock file is created just to
    // delete.
    if (!std::filesystem::exists(file_)) return;
    update_store(file_, [&](Store& store) {
      Section* s = find_section(store, section);
      if (s == nullptr) return false;
      const auto before = s->settings.size();
      std::erase_if(s->settings,
                    [&](const Setting& setting) { return equal_case_blind(setting.name, key); });
      // True only when something was erased, so an unchanged store is not rewritten.
      return s->settings.size() != before;
    });
  } catch (...) {
    // Deleting is best effort: a value that cannot be deleted is simply left.
  }
}

void SettingsStore::remove_all(std::string_view section,
                               const std::vector<std::string>& keys) const noexcept {
  try {
    if (keys.empty() || !std::filesystem::exists(file_)) return;
    std::vector<std::string> wanted;
    wanted.reserve(keys.size());
    // Wanted keys and each setting name are upper-cased the same way, so one sorted list serves a
    // binary search per setting.
    for (const auto& key : keys) wanted.push_back(upper_case(key));
    std::sort(wanted.begin(), wanted.end());
    update_store(file_, [&](Store& store) {
      Section* s = find_section(store, section);
      if (s == nullptr) return false;
      const auto before = s->settings.size();
      std::erase_if(s->settings, [&](const Setting& setting) {
        return std::binary_search(wanted.begin(), wanted.end(), upper_case(setting.name));
      });
      return s->settings.size() != before;
    });
  } catch (...) {
    // As with remove: values that cannot be deleted are left.
  }
}

std::vector<Setting> SettingsStore::list(std::string_view section) const {
  std::vector<Setting> result;
  Store store = parse_store(read_store_for_values(file_));
  if (Section* s = find_section(store, section)) {
    for (const auto& setting : s->settings) {
      std::string name = up_to_nul(setting.name);
      // The name is tested after its cut at the first NUL, so a name that is blank up to its NUL
      // is skipped too.
      if (trim_blanks(name).empty()) continue;
      result.push_back({std::move(name), up_to_nul(setting.value)});
    }
  }
  return result;
}

std::string get_setting(std::string_view section, std::string_view key,
                        std::string_view default_text) {
  // Each call builds a new store for kApplicationName and rereads its file.
  return SettingsStore().get(section, key, default_text);
}

void save_setting(std::string_view section, std::string_view key, std::string_view text) {
  SettingsStore().save(section, key, text);
}

}  // namespace ostrel
