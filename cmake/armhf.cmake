# Toolchain for a 32-bit ARM board with hardware floating point: Debian's cross-compiler, the
# libraries that tools/fetch-armhf-libraries unpacks, and qemu-arm to run the tests.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(triplet arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${triplet}-gcc) # for GoogleTest
set(CMAKE_CXX_COMPILER ${triplet}-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/${triplet})

cmake_path(SET libraries NORMALIZE ${CMAKE_CURRENT_LIST_DIR}/../build/armhf-libraries)
if(NOT EXISTS ${libraries}/packages)
    message(FATAL_ERROR "The board's libraries are missing: run tools/fetch-armhf-libraries")
endif()

set(ENV{PKG_CONFIG_SYSROOT_DIR} ${libraries})
set(ENV{PKG_CONFIG_LIBDIR} ${libraries}/usr/lib/${triplet}/pkgconfig)
