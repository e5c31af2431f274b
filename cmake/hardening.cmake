# Debian's hardening for the release build of the Linux program: the flags dpkg-buildflags gives
# with every hardening feature on (fortified C library calls, the stack protector, read-only
# relocations bound at start: relro and now), and a position-independent executable. The release
# preset has CMake read this file right after project(); the flags go on the program and on each
# library of this tree it is built from (so the tests run that same code), once every target is
# defined. The build type keeps its say over optimisation and debug information.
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

include(CheckPIESupported)
check_pie_supported()

# The program's compiled libraries of this tree, found through its link libraries.
function(tivalde_libraries_of target out)
  set(found "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    get_target_property(links ${current} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(NOT TARGET ${link} OR link IN_LIST found)
        continue()
      endif()
      get_target_property(type ${link} TYPE)
      get_target_property(dir ${link} SOURCE_DIR)
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${dir}" NORMALIZE inside)
      if(inside AND type MATCHES "^(STATIC|OBJECT|SHARED)_LIBRARY$")
        list(APPEND found ${link})
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(tivalde_harden_program)
  tivalde_libraries_of(tivalde-cleanup libraries)
  foreach(target tivalde-cleanup ${libraries})
    target_compile_options(${target} PRIVATE ${tivalde_hardening_CPPFLAGS} ${tivalde_hardening_CXXFLAGS})
    set_property(TARGET ${target} PROPERTY POSITION_INDEPENDENT_CODE ON)
  endforeach()
  target_link_options(tivalde-cleanup PRIVATE ${tivalde_hardening_LDFLAGS})
  list(JOIN libraries ", " shown)
  message(STATUS "Hardened: tivalde-cleanup and ${shown}")
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL tivalde_harden_program)
