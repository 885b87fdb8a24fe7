# Cross-compiles for Linux arm64 (glibc) with Debian's g++-aarch64-linux-gnu.
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake ...
#
# The target's C library and libstdc++ come from Debian's arm64 cross
# packages under /usr/aarch64-linux-gnu, which the compiler searches itself;
# a binary built here runs under qemu-aarch64 with -L /usr/aarch64-linux-gnu.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(AARCH64_TRIPLE aarch64-linux-gnu)
set(AARCH64_SYSROOT /usr/${AARCH64_TRIPLE})

find_program(CMAKE_C_COMPILER NAMES ${AARCH64_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${AARCH64_TRIPLE}-g++ REQUIRED)

# The sysroot's libraries and headers, the host's header-only packages
# (nlohmann_json) staged apart from the host's /usr/include, and the host's
# programs.
set(CROSS_SYSROOT "${AARCH64_SYSROOT}")
include(${CMAKE_CURRENT_LIST_DIR}/CrossToolchain.cmake)
