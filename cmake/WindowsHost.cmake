# Binds the Node-API imports of every addon to the executable that hosts it.
#
# The addons import Node-API from a library named "node.exe", delay-loaded.
# native/windows/node_host_hook.cc answers the loader's request for that name
# with the process's own executable, so the functions resolve against node.exe,
# a renamed copy of it or any other host that exports Node-API.
#
# Defines node_host_binding, an OBJECT library: its object (the hook) is
# linked into each addon whole, which an archive member would not be, and its
# interface carries the delay-load import library and the link options.

set(_node_api_def "${NODE_API_HEADERS_DIR}/../def/node_api.def")
get_filename_component(_node_api_def "${_node_api_def}" ABSOLUTE)
if(NOT EXISTS "${_node_api_def}")
  message(FATAL_ERROR "node_api.def not found beside ${NODE_API_HEADERS_DIR}")
endif()
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_node_api_def}")

set(_node_host_dir "${PROJECT_BINARY_DIR}/node_host")
file(MAKE_DIRECTORY "${_node_host_dir}")

# MSVC: the static CRT for every target declared from here on (the hook, the
# addons, the stand-in libraries), so that none needs a Visual C++
# redistributable; mingw links statically through -static below.
if(MSVC)
  set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
endif()

add_library(node_host_binding OBJECT "${CMAKE_CURRENT_LIST_DIR}/../native/windows/node_host_hook.cc")

# The import library is made at configure time: it depends on the .def only,
# and having it before any target builds spares ordering rules between the
# addons' folders and this one.
if(MSVC)
  set(_node_import_lib "${_node_host_dir}/node.lib")
  execute_process(
    COMMAND "${CMAKE_AR}" /nologo "/def:${_node_api_def}" /name:node.exe /machine:x64
            "/out:${_node_import_lib}"
    RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "lib /def: failed for ${_node_api_def}")
  endif()
  target_link_libraries(node_host_binding INTERFACE "${_node_import_lib}" delayimp.lib)
  target_link_options(node_host_binding INTERFACE /DELAYLOAD:node.exe)
elseif(MINGW)
  if(NOT CMAKE_DLLTOOL)
    find_program(CMAKE_DLLTOOL NAMES ${CMAKE_CXX_COMPILER_TARGET}-dlltool dlltool REQUIRED)
  endif()
  set(_node_import_lib "${_node_host_dir}/libnode_delay.a")
  execute_process(
    COMMAND "${CMAKE_DLLTOOL}" --input-def "${_node_api_def}" --dllname node.exe
            --output-delaylib "${_node_import_lib}"
    RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "dlltool failed for ${_node_api_def}")
  endif()
  # The delay-load helper itself lives in libmingwex (linked by default).
  # -static: the addon then imports only system DLLs and the host, not
  # libstdc++/libgcc/libwinpthread DLLs that a user's machine does not have.
  # --exclude-all-symbols: the addons export only what is marked dllexport
  # (their registration entry point); without it ld would export every
  # global symbol.
  target_link_libraries(node_host_binding INTERFACE "${_node_import_lib}")
  target_link_options(node_host_binding INTERFACE -static -Wl,--exclude-all-symbols)
else()
  message(FATAL_ERROR "No Node-API host binding for this Windows toolchain")
endif()
