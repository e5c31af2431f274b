# The release build's Windows half: the same sources cross-built with MinGW-w64 in windows/
# below this build (configure and build run as a step of this build), its whole suite run under
# Wine as one test of this build, and its CPack configuration there for the package preset.
include(ExternalProject)
set(TIVALDE_WINDOWS_BINARY_DIR ${CMAKE_BINARY_DIR}/windows)
ExternalProject_Add(windows_program
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${TIVALDE_WINDOWS_BINARY_DIR}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
             -DCMAKE_BUILD_TYPE=MinSizeRel -DTIVALDE_WERROR=${TIVALDE_WERROR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  USES_TERMINAL_CONFIGURE ON
  USES_TERMINAL_BUILD ON)

add_test(NAME windows_suite
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/test-windows.sh --build-dir ${TIVALDE_WINDOWS_BINARY_DIR})
set_tests_properties(windows_suite PROPERTIES TIMEOUT 2400 LABELS windows)
