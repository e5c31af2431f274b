# The project's warnings live on one interface target that each of our own targets links, so
# that GoogleTest, built from its sources in the cross build, is compiled with its own flags.
add_library(tivalde_warnings INTERFACE)
if(MSVC)
  target_compile_options(tivalde_warnings INTERFACE /W4 /utf-8 /permissive-
                         $<$<BOOL:${TIVALDE_WERROR}>:/WX>)
else()
  target_compile_options(tivalde_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    $<$<BOOL:${TIVALDE_WERROR}>:-Werror>)
endif()

# Called at the end of the top-level list: every compiled target defined in this source tree
# must link tivalde_warnings, so that a new target cannot build without them unnoticed.
function(tivalde_check_warnings_everywhere)
  set(dirs ${PROJECT_SOURCE_DIR})
  set(unwarned "")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${sub}" NORMALIZE inside)
      if(inside)
        list(APPEND dirs ${sub})
      endif()
    endforeach()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        get_target_property(links ${target} LINK_LIBRARIES)
        if(NOT "tivalde_warnings" IN_LIST links)
          list(APPEND unwarned ${target})
        endif()
      endif()
    endforeach()
  endwhile()
  if(unwarned)
    message(FATAL_ERROR "These targets build without the project's warnings; link them to "
                        "tivalde_warnings (PRIVATE): ${unwarned}")
  endif()
endfunction()
