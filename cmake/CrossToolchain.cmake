# Included by the cross toolchain files, which set CROSS_SYSROOT, the
# target's sysroot, first.
#
# Header-only host packages a cross
# build may use: their CMake configs export the host's whole /usr/include as
# include directory, which would put the host's C library headers in front of
# the target's; so each one is staged into a private prefix that holds only
# its own headers and config files, CROSS_HOST_PACKAGES_PREFIX.
set(_cross_header_packages
  "nlohmann_json|/usr/share/cmake/nlohmann_json|/usr/include/nlohmann")

if(NOT CMAKE_IN_TRY_COMPILE)
  set(_stage "${CMAKE_BINARY_DIR}/cross-host-packages")
  foreach(_entry IN LISTS _cross_header_packages)
    string(REPLACE "|" ";" _entry "${_entry}")
    list(GET _entry 0 _name)
    list(GET _entry 1 _config_dir)
    list(GET _entry 2 _include_dir)
    if(NOT EXISTS "${_config_dir}")
      continue()  # find_package reports the missing package itself
    endif()
    get_filename_component(_include_name "${_include_dir}" NAME)
    file(MAKE_DIRECTORY "${_stage}/include" "${_stage}/share/cmake")
    file(COPY "${_config_dir}" DESTINATION "${_stage}/share/cmake")
    if(NOT EXISTS "${_stage}/include/${_include_name}")
      file(CREATE_LINK "${_include_dir}" "${_stage}/include/${_include_name}" SYMBOLIC)
    endif()
    set(${_name}_DIR "${_stage}/share/cmake/${_name}" CACHE PATH "staged host config of ${_name}" FORCE)
  endforeach()
  set(CROSS_HOST_PACKAGES_PREFIX "${_stage}")
endif()

# Libraries, headers and packages come from the target's sysroot (and the
# staged header-only packages), never from the host; programs from the host.
set(CMAKE_FIND_ROOT_PATH "${CROSS_SYSROOT}" ${CROSS_HOST_PACKAGES_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
