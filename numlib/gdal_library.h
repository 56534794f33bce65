// GDAL's C interface, loaded the first time a raster grid other than a Geosoft grid is
// opened. Linking GDAL would make every program load it and its hundred dependencies at
// start, though most runs never open such a grid.
#pragma once

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>

#include <string>

namespace ostrel::numlib {

// The functions of GDAL's C interface that the grid reader calls, under their own names.
struct GdalLibrary {
  decltype(&::GDALAllRegister) GDALAllRegister = nullptr;
  decltype(&::GDALIdentifyDriverEx) GDALIdentifyDriverEx = nullptr;
  decltype(&::GDALGetDriverShortName) GDALGetDriverShortName = nullptr;
  decltype(&::GDALOpenEx) GDALOpenEx = nullptr;
  decltype(&::GDALClose) GDALClose = nullptr;
  decltype(&::GDALGetRasterBand) GDALGetRasterBand = nullptr;
  decltype(&::GDALGetRasterXSize) GDALGetRasterXSize = nullptr;
  decltype(&::GDALGetRasterYSize) GDALGetRasterYSize = nullptr;
  decltype(&::GDALGetGeoTransform) GDALGetGeoTransform = nullptr;
  decltype(&::GDALGetRasterNoDataValue) GDALGetRasterNoDataValue = nullptr;
  decltype(&::GDALGetRasterScale) GDALGetRasterScale = nullptr;
  decltype(&::GDALGetRasterOffset) GDALGetRasterOffset = nullptr;
  decltype(&::GDALGetRasterStatistics) GDALGetRasterStatistics = nullptr;
  decltype(&::GDALRasterIO) GDALRasterIO = nullptr;
  decltype(&::CPLPushErrorHandler) CPLPushErrorHandler = nullptr;
  decltype(&::CPLPushErrorHandlerEx) CPLPushErrorHandlerEx = nullptr;
  decltype(&::CPLGetErrorHandlerUserData) CPLGetErrorHandlerUserData = nullptr;
  decltype(&::CPLError) CPLError = nullptr;
  decltype(&::CPLPopErrorHandler) CPLPopErrorHandler = nullptr;
  decltype(&::CPLQuietErrorHandler) CPLQuietErrorHandler = nullptr;
  decltype(&::CPLErrorReset) CPLErrorReset = nullptr;
  decltype(&::CPLGetLastErrorMsg) CPLGetLastErrorMsg = nullptr;
  decltype(&::CPLSetConfigOption) CPLSetConfigOption = nullptr;
  decltype(&::CSLDestroy) CSLDestroy = nullptr;
  decltype(&::GDALGetDriverCount) GDALGetDriverCount = nullptr;
  decltype(&::GDALGetDriver) GDALGetDriver = nullptr;
  decltype(&::GDALDeregisterDriver) GDALDeregisterDriver = nullptr;
  decltype(&::GDALDestroyDriver) GDALDestroyDriver = nullptr;
  decltype(&::GDALGetFileList) GDALGetFileList = nullptr;
  decltype(&::GDALGetMetadata) GDALGetMetadata = nullptr;
  decltype(&::VSIGetFileSystemsPrefixes) VSIGetFileSystemsPrefixes = nullptr;
  decltype(&::VSIAllocFilesystemPluginCallbacksStruct) VSIAllocFilesystemPluginCallbacksStruct =
      nullptr;
  decltype(&::VSIFreeFilesystemPluginCallbacksStruct) VSIFreeFilesystemPluginCallbacksStruct =
      nullptr;
  decltype(&::VSIInstallPluginHandler) VSIInstallPluginHandler = nullptr;
};

// Returns GDAL's functions, loading the library the build found on the first call, made a
// reader of local grid files only: the drivers of raster grids (and of the pictures that
// are refused as grids) are kept, every other driver (network services, databases, formats
// read by libraries of their own) is dropped, VRT Python code is off, and
// GDAL's file layer reaches plain local files only (gdal_local_files.h). Throws Failure,
// naming the library and why, when it cannot be loaded (and tries again on the next call).
const GdalLibrary& gdal_library();

// Returns the functions of the GDAL library `file` (a name the dynamic loader searches for,
// or a path); throws Failure naming `file` when it cannot be loaded or lacks one of them.
GdalLibrary load_gdal_library(const std::string& file);

}  // namespace ostrel::numlib
