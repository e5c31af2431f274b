# Checks the import table of a Windows program: it may name only DLLs that every Windows has,
# and its subsystem must be the GUI one (no console window).
#   cmake -DOBJDUMP=<objdump> -DPROGRAM=<exe> -P check_imports.cmake
#
# Allowed: the system DLLs the program calls (KERNEL32, USER32, SHELL32, SHLWAPI, ole32), ADVAPI32
# (which the runtime may use), and msvcrt.dll, the C runtime that MinGW-w64 links against by
# default and that every Windows carries in System32. The runtime libraries of GCC
# (libstdc++-6, libgcc_s_seh-1, libwinpthread-1) must be linked in, so they are not allowed.
# The policies of the version the project requires (the top-level CMakeLists.txt).
cmake_policy(VERSION 3.25)

set(allowed kernel32.dll user32.dll shell32.dll shlwapi.dll ole32.dll advapi32.dll msvcrt.dll)

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump -p ${PROGRAM} failed (${rc})")
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
if(NOT lines)
  message(FATAL_ERROR "no import table found in ${PROGRAM}")
endif()
set(bad "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" lower)
  message(STATUS "imports ${dll}")
  if(NOT lower IN_LIST allowed)
    list(APPEND bad ${dll})
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "${PROGRAM} imports DLLs outside the allow-list: ${bad}")
endif()

if(NOT dump MATCHES "Subsystem[ \t]+00000002")
  message(FATAL_ERROR "${PROGRAM} is not a GUI-subsystem program")
endif()
