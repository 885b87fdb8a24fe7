# Cross-compiles for Windows x64 with Debian's mingw-w64 (posix thread model).
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
#
# The posix flavour is required: the win32 flavour's libstdc++ has no
# std::mutex or std::thread, which node-addon-api needs.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLE x86_64-w64-mingw32)
set(MINGW_SYSROOT /usr/${MINGW_TRIPLE})

find_program(CMAKE_C_COMPILER NAMES ${MINGW_TRIPLE}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${MINGW_TRIPLE}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${MINGW_TRIPLE}-windres)
find_program(CMAKE_DLLTOOL NAMES ${MINGW_TRIPLE}-dlltool REQUIRED)

# Header-only host packages the cross build may use. Their CMake configs
# export the host's whole /usr/include as include directory, which would put
# glibc's headers in front of mingw's; so each one is staged into a private
# prefix that holds only its own headers and config files.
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

# Libraries, headers and packages come from the mingw sysroot (and the staged
# header-only packages), never from the Linux host; programs from the host.
set(CMAKE_FIND_ROOT_PATH "${MINGW_SYSROOT}" ${CROSS_HOST_PACKAGES_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
