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

# The sysroot's libraries and headers, the host's header-only packages
# (nlohmann_json) staged apart from the host's /usr/include, and the host's
# programs.
set(CROSS_SYSROOT "${MINGW_SYSROOT}")
include(${CMAKE_CURRENT_LIST_DIR}/CrossToolchain.cmake)
