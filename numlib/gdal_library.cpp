#include "numlib/gdal_library.h"

#include <dlfcn.h>

#include <mutex>
#include <optional>
#include <stdexcept>

namespace ostrel::numlib {

namespace {

[[noreturn]] void fail(const std::string& file, const std::string& why) {
  throw std::runtime_error("the raster library " + file + " cannot be loaded: " + why);
}

template <typename Function>
void resolve(void* handle, const std::string& file, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(handle, name));
  if (function == nullptr) fail(file, std::string("it has no function ") + name);
}

}  // namespace

GdalLibrary load_gdal_library(const std::string& file) {
  // Kept loaded for the life of the process: GDAL's drivers are not made to be unloaded.
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    fail(file, why != nullptr ? why : "unknown error");
  }
  GdalLibrary gdal;
#define OSTREL_RESOLVE(name) resolve(handle, file, #name, gdal.name)
  OSTREL_RESOLVE(GDALAllRegister);
  OSTREL_RESOLVE(GDALIdentifyDriverEx);
  OSTREL_RESOLVE(GDALGetDriverShortName);
  OSTREL_RESOLVE(GDALOpenEx);
  OSTREL_RESOLVE(GDALClose);
  OSTREL_RESOLVE(GDALGetRasterBand);
  OSTREL_RESOLVE(GDALGetRasterXSize);
  OSTREL_RESOLVE(GDALGetRasterYSize);
  OSTREL_RESOLVE(GDALGetGeoTransform);
  OSTREL_RESOLVE(GDALGetRasterNoDataValue);
  OSTREL_RESOLVE(GDALGetRasterScale);
  OSTREL_RESOLVE(GDALGetRasterOffset);
  OSTREL_RESOLVE(GDALGetRasterStatistics);
  OSTREL_RESOLVE(GDALRasterIO);
  OSTREL_RESOLVE(CPLPushErrorHandler);
  OSTREL_RESOLVE(CPLPopErrorHandler);
  OSTREL_RESOLVE(CPLQuietErrorHandler);
  OSTREL_RESOLVE(CPLErrorReset);
  OSTREL_RESOLVE(CPLGetLastErrorMsg);
#undef OSTREL_RESOLVE
  return gdal;
}

const GdalLibrary& gdal_library() {
  static std::mutex mutex;
  static std::optional<GdalLibrary> loaded;
  const std::lock_guard lock(mutex);
  if (!loaded) {
    GdalLibrary gdal = load_gdal_library(OSTREL_GDAL_LIBRARY);
    gdal.GDALAllRegister();
    loaded = gdal;
  }
  return *loaded;
}

}  // namespace ostrel::numlib
