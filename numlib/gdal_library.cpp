#include "numlib/gdal_library.h"

#include <dlfcn.h>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <optional>
#include <string_view>

#include "failure/failure.h"
#include "numlib/gdal_local_files.h"

namespace ostrel::numlib {

namespace {

[[noreturn]] void fail(const std::string& file, const std::string& why) {
  throw Failure("the raster library " + file + " cannot be loaded: " + why, file);
}

// The drivers kept: raster grids in local files, and the pictures and point lists that
// the grid reader names when it refuses them. netCDF opens its file through a library of
// its own, outside the bounded file layer; it stays because GMT's grids are netCDF files,
// and the reader has checked that the name is a regular local file before GDAL sees it.
constexpr std::string_view kept_drivers[] = {
    "VRT",  "ERS",  "SRTMHGT", "GSAG", "GSBG",  "GS7BG", "AAIGrid", "GRASSASCIIGrid",
    "EHdr", "ENVI", "USGSDEM", "SAGA", "RST",   "BT",    "GTiff",   "XYZ",
    "PNG",  "JPEG", "GIF",     "BMP",  "netCDF"};

// Makes the loaded GDAL a reader of local grid files only.
void restrict_to_local_grids(const GdalLibrary& gdal) {
  // Read before the drivers are registered or used.
  gdal.CPLSetConfigOption("GDAL_VRT_ENABLE_PYTHON", "NO");
  gdal.CPLSetConfigOption("GDAL_DISABLE_READDIR_ON_OPEN", "TRUE");
  gdal.GDALAllRegister();
  for (int i = gdal.GDALGetDriverCount() - 1; i >= 0; --i) {
    GDALDriverH driver = gdal.GDALGetDriver(i);
    const std::string_view name = gdal.GDALGetDriverShortName(driver);
    if (std::find(std::begin(kept_drivers), std::end(kept_drivers), name) != std::end(kept_drivers))
      continue;
    gdal.GDALDeregisterDriver(driver);
    gdal.GDALDestroyDriver(driver);
  }
  install_local_files(gdal);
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
  OSTREL_RESOLVE(CPLPushErrorHandlerEx);
  OSTREL_RESOLVE(CPLGetErrorHandlerUserData);
  OSTREL_RESOLVE(CPLError);
  OSTREL_RESOLVE(CPLPopErrorHandler);
  OSTREL_RESOLVE(CPLQuietErrorHandler);
  OSTREL_RESOLVE(CPLErrorReset);
  OSTREL_RESOLVE(CPLGetLastErrorMsg);
  OSTREL_RESOLVE(CPLSetConfigOption);
  OSTREL_RESOLVE(CSLDestroy);
  OSTREL_RESOLVE(GDALGetDriverCount);
  OSTREL_RESOLVE(GDALGetDriver);
  OSTREL_RESOLVE(GDALDeregisterDriver);
  OSTREL_RESOLVE(GDALDestroyDriver);
  OSTREL_RESOLVE(GDALGetFileList);
  OSTREL_RESOLVE(GDALGetMetadata);
  OSTREL_RESOLVE(VSIGetFileSystemsPrefixes);
  OSTREL_RESOLVE(VSIAllocFilesystemPluginCallbacksStruct);
  OSTREL_RESOLVE(VSIFreeFilesystemPluginCallbacksStruct);
  OSTREL_RESOLVE(VSIInstallPluginHandler);
#undef OSTREL_RESOLVE
  return gdal;
}

const GdalLibrary& gdal_library() {
  static std::mutex mutex;
  static std::optional<GdalLibrary> loaded;
  const std::lock_guard lock(mutex);
  if (!loaded) {
    loaded = load_gdal_library(OSTREL_GDAL_LIBRARY);
    restrict_to_local_grids(*loaded);  // the local reader keeps the library's address
  }
  return *loaded;
}

}  // namespace ostrel::numlib
