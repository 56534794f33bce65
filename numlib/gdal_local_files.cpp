/*
 * Replaces GDAL's file layer so that it reads only regular local files. Every registered prefix
 * except /vsimem/ gets handlers that refuse each open and fail each stat, and the empty prefix
 * gets a read-only reader over plain descriptors. Refusals are raised as CPLError warnings
 * numbered local_file_refused, which the grid reader's error handler records as the cause. Each
 * successful open allocates a LocalFile that local_close frees.
 */
#include "numlib/gdal_local_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace ostrel::numlib {
namespace {

// Reports a refused file to the error handler of the reader that asked.
void refuse(void* library, const char* name, std::string_view why) {
  const std::string text = "'" + std::string(name) + "' " + std::string(why);
  // `library` is the GdalLibrary set as pUserData in install_local_files; passing the text through
  // "%s" keeps a name containing '%' from being read as a format.
  static_cast<const GdalLibrary*>(library)->CPLError(CE_Warning, local_file_refused, "%s",
                                                     text.c_str());
}

// The descriptor is owned and closed by local_close. `position` is where the next read starts, and
// `at_end` is set by a short read and cleared by any seek.
struct LocalFile {
  int descriptor = -1;
  vsi_l_offset position = 0;
  bool at_end = false;
};

// Only the copied fields are filled and the rest are zeroed; the flags argument is ignored, and -1
// means the name cannot be stat'ed.
int local_stat(void*, const char* name, VSIStatBufL* out, int) {
  struct stat status {};
  if (::stat(name, &status) != 0) return -1;
  std::memset(out, 0, sizeof *out);
  out->st_dev = status.st_dev;
  out->st_ino = status.st_ino;
  out->st_mode = status.st_mode;
  out->st_nlink = status.st_nlink;
  out->st_size = status.st_size;
  out->st_mtime = status.st_mtime;
  return 0;
}

void* local_open(void* library, const char* name, const char* access) {
  // Any mode containing w, a or + is refused: "rb" passes, "r+b" does not.
  if (std::string_view(access).find_first_of("wa+") != std::string_view::npos) {
    refuse(library, name, "is not written: grids are only read");
    return nullptr;
  }
  // Non-blocking, so that opening a pipe returns at once (and is then refused).
  int descriptor;
  do {
    descriptor = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    const int error = errno;
    // A missing file returns null without a refusal, so only other failures reach the handler;
    // errno is restored for GDAL.
    if (error != ENOENT)
      refuse(library, name, std::string("cannot be opened: ") + std::strerror(error));
    errno = error;
    return nullptr;
  }
  struct stat status {};
  // fstat on the opened descriptor checks the very object that was opened, not the name a second
  // time.
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    refuse(library, name, "is not a regular file");
    errno = EACCES;
    return nullptr;
  }
  return new LocalFile{descriptor};
}

vsi_l_offset local_tell(void* file) { return static_cast<LocalFile*>(file)->position; }

int local_seek(void* file, vsi_l_offset offset, int whence) {
  auto* f = static_cast<LocalFile*>(file);
  if (whence == SEEK_SET) {
    f->position = offset;
  } else if (whence == SEEK_CUR) {
    f->position += offset;
  } else {
    struct stat status {};
    if (::fstat(f->descriptor, &status) != 0) return -1;
    // For SEEK_END the position is the current size plus the offset; seeking past the end
    // succeeds, and later reads there return 0.
    f->position = static_cast<vsi_l_offset>(status.st_size) + offset;
  }
  f->at_end = false;
  return 0;
}

std::size_t local_read(void* file, void* buffer, std::size_t size, std::size_t count) {
  auto* f = static_cast<LocalFile*>(file);
  if (size == 0 || count == 0) return 0;
  const std::size_t wanted = size * count;
  std::size_t done = 0;
  while (done < wanted) {
    // pread at position + done leaves the descriptor's own offset unused, so `position` is the
    // only file pointer. Example: size 4, count 3 with 10 bytes left gives done = 10, a return of
    // 2 and at_end set.
    const ssize_t got = ::pread(f->descriptor, static_cast<char*>(buffer) + done, wanted - done,
                                static_cast<off_t>(f->position + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  f->position += done;
  if (done < wanted) f->at_end = true;
  return done / size;
}

int local_eof(void* file) { return static_cast<LocalFile*>(file)->at_end ? 1 : 0; }

int local_close(void* file) {
  auto* f = static_cast<LocalFile*>(file);
  ::close(f->descriptor);
  delete f;
  return 0;
}

void* virtual_open(void* library, const char* name, const char*) {
  refuse(library, name, "is not a local file: network and virtual file systems are not read");
  errno = EACCES;
  return nullptr;
}

// Failing every stat makes any name under a refused prefix look absent.
int virtual_stat(void*, const char*, VSIStatBufL*, int) { return -1; }

}  // namespace

void install_local_files(const GdalLibrary& gdal) {
  // The const is cast away only to pass the library as void* user data; refuse casts it back to
  // const.
  void* library = const_cast<GdalLibrary*>(&gdal);
  VSIFilesystemPluginCallbacksStruct* local = gdal.VSIAllocFilesystemPluginCallbacksStruct();
  local->pUserData = library;
  local->stat = local_stat;
  local->open = local_open;
  local->tell = local_tell;
  local->seek = local_seek;
  local->read = local_read;
  local->eof = local_eof;
  local->close = local_close;
  // Every other file system first, then the local one under the empty prefix (GDAL's
  // default, for every name that no other prefix takes).
  VSIFilesystemPluginCallbacksStruct* none = gdal.VSIAllocFilesystemPluginCallbacksStruct();
  none->pUserData = library;
  none->stat = virtual_stat;
  none->open = virtual_open;
  char** prefixes = gdal.VSIGetFileSystemsPrefixes();
  for (char** prefix = prefixes; prefix != nullptr && *prefix != nullptr; ++prefix)
    if (std::string_view(*prefix) != "/vsimem/") gdal.VSIInstallPluginHandler(*prefix, none);
  gdal.CSLDestroy(prefixes);
  gdal.VSIInstallPluginHandler("", local);
  // GDAL keeps its own copies of the callbacks.
  gdal.VSIFreeFilesystemPluginCallbacksStruct(none);
  gdal.VSIFreeFilesystemPluginCallbacksStruct(local);
}

}  // namespace ostrel::numlib
