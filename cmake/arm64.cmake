# Cross-builds for arm64 with Debian's cross compiler against the :arm64 libraries of the multiarch packages, which
# install beside the machine's own (scripts/setup --arm64). The programs that the build runs come from the native
# build in CORVANTA_HOST_TOOLS; the tests run under qemu-aarch64, which loads the multiarch packages' arm64 C library
# from /lib/aarch64-linux-gnu, never the cross compiler's own copy. Its root is given as the machine's own, so that a
# QEMU_LD_PREFIX in the environment cannot send it to another.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)

# Libraries and headers from the multiarch folders, programs from the machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
