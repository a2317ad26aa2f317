# Lets CMake lay out the macOS application bundle and its install tree on Linux: the target
# system is Darwin and the "compiler" only writes empty outputs, so CMake's own bundle rules
# (Info.plist from the template, Contents/Resources, the install) run for real and no code
# is compiled. For scripts/check-macos-package only.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_CXX_COMPILER ${CMAKE_CURRENT_LIST_DIR}/empty-output-compiler)
set(CMAKE_CXX_COMPILER_ID AppleClang)
set(CMAKE_CXX_COMPILER_FORCED TRUE)
set(CMAKE_OSX_SYSROOT /)
set(CMAKE_CXX_SIZEOF_DATA_PTR 8)
