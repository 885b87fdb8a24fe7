# Declares Node-API addon targets and the folders the packages load them from.
#
# What a package ships lands in packages/<package>/prebuilds/<platform>-<arch>/,
# where node-gyp-build (each package's loader) looks for it, so a Linux and a
# Windows build sit side by side in one checkout and are packed as they are.
# Test builds land in packages/<package>/build/<platform>-<arch>/, which is
# never packed and never loaded by a package entry.

# <platform>-<arch> as Node names them (process.platform, process.arch).
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(_node_arch "arm64")
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|amd64|AMD64)$")
  set(_node_arch "x64")
else()
  message(FATAL_ERROR "No Node architecture name for processor ${CMAKE_SYSTEM_PROCESSOR}: "
                      "the addons are built for x64 and arm64 only")
endif()
if(WIN32)
  set(NODE_PLATFORM_TAG "win32-${_node_arch}")
else()
  set(NODE_PLATFORM_TAG "linux-${_node_arch}")
endif()
# The file name node-gyp-build picks for any Node-API host of this platform.
set(NODE_ADDON_SUFFIX ".napi.node")

# Where package folders are mirrored for outputs: the source tree itself, or
# a staging tree that a sanitizer build fills (scripts/sanitize.js).
set(ADDON_OUTPUT_ROOT "${PROJECT_SOURCE_DIR}" CACHE PATH
  "root under which packages/<package>/build/<platform>-<arch>/ receive the outputs")

# package_output_path(<var> <path>): <path> inside the calling package's
# folder under ADDON_OUTPUT_ROOT. Every output of a package goes through it.
function(package_output_path var relative)
  file(RELATIVE_PATH package "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(${var} "${ADDON_OUTPUT_ROOT}/${package}/${relative}" PARENT_SCOPE)
endfunction()

# addon_output_dir(<var>): the build output folder of the calling package.
function(addon_output_dir var)
  package_output_path(dir "build/${NODE_PLATFORM_TAG}")
  set(${var} "${dir}" PARENT_SCOPE)
endfunction()

set(NODE_API_VERSION 8 CACHE STRING "Node-API version the addons are built against")

# Locate the npm-provided headers when the build script did not pass them.
function(_node_resolve_include var module expr)
  if(NOT ${var})
    find_program(NODE_EXECUTABLE NAMES node nodejs REQUIRED)
    execute_process(
      COMMAND "${NODE_EXECUTABLE}" -p "require('path').resolve(require('${module}').${expr})"
      WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
      OUTPUT_VARIABLE _dir OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0 OR NOT EXISTS "${_dir}")
      message(FATAL_ERROR "Cannot find the npm package ${module}: run npm install at the repository root")
    endif()
    set(${var} "${_dir}" CACHE PATH "include folder of ${module}" FORCE)
  endif()
endfunction()
_node_resolve_include(NODE_API_HEADERS_DIR node-api-headers include_dir)
_node_resolve_include(NODE_ADDON_API_DIR node-addon-api include_dir)

# Interface target with everything an addon translation unit needs.
add_library(node_addon_base INTERFACE)
target_include_directories(node_addon_base SYSTEM INTERFACE
  "${NODE_API_HEADERS_DIR}" "${NODE_ADDON_API_DIR}")
target_include_directories(node_addon_base INTERFACE "${PROJECT_SOURCE_DIR}/native/common")
target_compile_definitions(node_addon_base INTERFACE
  NAPI_VERSION=${NODE_API_VERSION}
  NODE_ADDON_API_CPP_EXCEPTIONS
  NODE_ADDON_API_DISABLE_DEPRECATED
  NODE_API_SWALLOW_UNTHROWABLE_EXCEPTIONS
  BUILDING_NODE_EXTENSION)

# The Windows binding of Node-API to the hosting executable, if the platform
# needs one (cmake/WindowsHost.cmake defines node_host_binding there).
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsHost.cmake OPTIONAL RESULT_VARIABLE _windows_host)
endif()

# Release binaries are linked without symbols: they are shipped as they are.
function(strip_release_binary target)
  if(NOT MSVC)
    target_link_options(${target} PRIVATE "$<$<CONFIG:Release,MinSizeRel>:-s>")
  endif()
endfunction()

# add_node_addon(<target> OUTPUT_NAME <name> OUTPUT_DIR <dir> [SHIPPED] SOURCES <files>...)
# A SHIPPED addon is named <name>.napi.node for the loader; others <name>.node.
function(add_node_addon target)
  cmake_parse_arguments(ARG "SHIPPED" "OUTPUT_NAME;OUTPUT_DIR" "SOURCES" ${ARGN})
  set(ARG_SUFFIX ".node")
  if(ARG_SHIPPED)
    set(ARG_SUFFIX "${NODE_ADDON_SUFFIX}")
  endif()
  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE node_addon_base)
  if(TARGET node_host_binding)
    target_link_libraries(${target} PRIVATE node_host_binding)
  endif()
  strip_release_binary(${target})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX "${ARG_SUFFIX}"
    OUTPUT_NAME "${ARG_OUTPUT_NAME}"
    # The generator expression keeps multi-config generators (Visual Studio)
    # from adding a per-configuration folder: the loader looks right here.
    LIBRARY_OUTPUT_DIRECTORY "$<1:${ARG_OUTPUT_DIR}>"
    RUNTIME_OUTPUT_DIRECTORY "$<1:${ARG_OUTPUT_DIR}>")
endfunction()
