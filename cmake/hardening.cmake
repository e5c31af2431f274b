# Debian's hardening for the release build of the Linux program: the flags dpkg-buildflags gives
# with every hardening feature on (fortified C library calls, the stack protector, read-only
# relocations bound at start: relro and now), and a position-independent executable. The release
# preset has CMake read this file right after project(), so every target of that build, the
# tests too, is built as the program is shipped. The build type keeps its say over optimisation
# and debug information.
if(WIN32)
  return()
endif()
find_program(TIVALDE_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT TIVALDE_DPKG_BUILDFLAGS)
  message(FATAL_ERROR "The release build takes its hardening flags from dpkg-buildflags "
                      "(Debian package dpkg-dev), which is not installed")
endif()

foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  # Run in the source folder, so that the path map it gives makes the build folder's paths
  # relative in what the compiler writes.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${TIVALDE_DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed: ${status}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^(-O.*|-g)$")
  set(tivalde_hardening_${kind} ${flags})
endforeach()
list(JOIN tivalde_hardening_CPPFLAGS " " shown_cpp)
list(JOIN tivalde_hardening_CXXFLAGS " " shown_cxx)
list(JOIN tivalde_hardening_LDFLAGS " " shown_ld)
message(STATUS "Hardening from dpkg-buildflags: ${shown_cpp} ${shown_cxx}; link: ${shown_ld}")
add_compile_options(${tivalde_hardening_CPPFLAGS} ${tivalde_hardening_CXXFLAGS})
add_link_options(${tivalde_hardening_LDFLAGS})

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()
