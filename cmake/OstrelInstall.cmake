# cmake --install: the public headers, the library (static, or DLL with import
# library) and a package config so that find_package(Ostrel) works from another
# MinGW project. A static toolkit also brings the static dependency archives it
# was linked against, so that a consumer needs nothing else.
#
# A DLL build (OSTREL_SHARED) installs the DLL by default and the static
# library, made from the same objects, with `--component static` alone: one
# build gives both packages, each into a prefix of its own.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(_ostrel_install_templates ${CMAKE_CURRENT_LIST_DIR})
set(OSTREL_SYSTEM_LIBS user32 gdi32 comctl32 msimg32 ole32 oleaut32 uuid shell32 shlwapi comdlg32 winspool winmm bcrypt)

# ostrel_install_package(TARGET KIND [COMPONENT NAME]): installs TARGET as the
# package of KIND (SHARED or STATIC); with COMPONENT, only when that component
# is asked for by name.
function(ostrel_install_package target kind)
  cmake_parse_arguments(arg "" "COMPONENT" "" ${ARGN})
  set(only)
  if(arg_COMPONENT)
    set(only COMPONENT ${arg_COMPONENT} EXCLUDE_FROM_ALL)
  endif()
  install(TARGETS ${target}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} ${only}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} ${only}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} ${only})
  install(FILES ${OSTREL_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} ${only})

  set(OSTREL_CONFIG_KIND ${kind})
  set(OSTREL_CONFIG_DEP_ARCHIVES "")
  if(kind STREQUAL "STATIC")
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
    foreach(a ${_deps})
      get_filename_component(a ${a} REALPATH)
      get_filename_component(_n ${a} NAME)
      install(FILES ${a} DESTINATION ${CMAKE_INSTALL_LIBDIR}/ostrel-deps ${only})
      string(APPEND OSTREL_CONFIG_DEP_ARCHIVES "\${_ostrel_prefix}/${CMAKE_INSTALL_LIBDIR}/ostrel-deps/${_n};")
    endforeach()
  endif()

  string(TOLOWER ${kind} _dir)
  set(_config ${CMAKE_CURRENT_BINARY_DIR}/package-${_dir})
  configure_file(${_ostrel_install_templates}/OstrelConfig.cmake.in ${_config}/OstrelConfig.cmake @ONLY)
  write_basic_package_version_file(${_config}/OstrelConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${_config}/OstrelConfig.cmake ${_config}/OstrelConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Ostrel ${only})
endfunction()

if(OSTREL_SHARED)
  ostrel_install_package(ostrel SHARED)
  ostrel_install_package(ostrel_static STATIC COMPONENT static)
else()
  ostrel_install_package(ostrel STATIC)
endif()
