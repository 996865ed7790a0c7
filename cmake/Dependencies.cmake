# The libraries KVO links, as the targets kvo::zip, kvo::curl and kvo::xlsxwriter. On Linux they
# come from the distribution through pkg-config; a Windows build finds the static libraries
# scripts/windows-deps built, through their own CMake packages (which carry the system
# libraries a static link needs).
if(WIN32)
  find_package(libzip CONFIG REQUIRED)
  find_package(CURL CONFIG REQUIRED)
  add_library(kvo::zip ALIAS libzip::zip)
  add_library(kvo::curl ALIAS CURL::libcurl)
  if(KVO_BUILD_GUI)
    find_library(KVO_XLSXWRITER_LIBRARY NAMES xlsxwriter REQUIRED)
    find_path(KVO_XLSXWRITER_INCLUDE xlsxwriter.h REQUIRED)
    add_library(kvo::xlsxwriter STATIC IMPORTED)
    set_target_properties(kvo::xlsxwriter PROPERTIES IMPORTED_LOCATION ${KVO_XLSXWRITER_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES ${KVO_XLSXWRITER_INCLUDE})
    target_link_libraries(kvo::xlsxwriter INTERFACE ZLIB::ZLIB)
  endif()
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(KVO_ZIP REQUIRED IMPORTED_TARGET libzip)
  pkg_check_modules(KVO_CURL REQUIRED IMPORTED_TARGET libcurl)
  pkg_check_modules(KVO_XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
  add_library(kvo::zip ALIAS PkgConfig::KVO_ZIP)
  add_library(kvo::curl ALIAS PkgConfig::KVO_CURL)
  add_library(kvo::xlsxwriter ALIAS PkgConfig::KVO_XLSXWRITER)
endif()
find_package(nlohmann_json REQUIRED)
find_package(ZLIB REQUIRED)
