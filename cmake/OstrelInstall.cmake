# cmake --install: the public headers, the library (static, or DLL with import
# library) and a package config so that find_package(Ostrel) works from another
# MinGW project. A static toolkit also brings the static dependency archives it
# was linked against, so that a consumer needs nothing else.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS ostrel
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(OSTREL_SYSTEM_LIBS user32 gdi32 comctl32 msimg32 ole32 oleaut32 uuid shell32 shlwapi comdlg32 winspool winmm bcrypt)
if(OSTREL_SHARED)
  set(OSTREL_CONFIG_KIND SHARED)
  set(OSTREL_CONFIG_DEP_ARCHIVES "")
else()
  set(OSTREL_CONFIG_KIND STATIC)
  # Order matters for a single-pass linker: libarchive before zlib, png before zlib.
  set(_deps ${ARCHIVE_STATIC})
  foreach(t expat::expat PCRE2::8BIT PNG::PNG JPEG::JPEG ZLIB::ZLIB)
    get_target_property(_loc ${t} IMPORTED_LOCATION_RELEASE)
    if(NOT _loc)
      get_target_property(_loc ${t} IMPORTED_LOCATION)
    endif()
    if(NOT _loc)
      get_target_property(_loc ${t} IMPORTED_LOCATION_NOCONFIG)
    endif()
    list(APPEND _deps ${_loc})
  endforeach()
  set(OSTREL_CONFIG_DEP_ARCHIVES "")
  foreach(a ${_deps})
    get_filename_component(a ${a} REALPATH)
    get_filename_component(_n ${a} NAME)
    install(FILES ${a} DESTINATION ${CMAKE_INSTALL_LIBDIR}/ostrel-deps)
    string(APPEND OSTREL_CONFIG_DEP_ARCHIVES "\${_ostrel_prefix}/${CMAKE_INSTALL_LIBDIR}/ostrel-deps/${_n};")
  endforeach()
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/OstrelConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/OstrelConfig.cmake @ONLY)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/OstrelConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/OstrelConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/OstrelConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Ostrel)
