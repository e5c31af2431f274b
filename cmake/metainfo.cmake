# The AppStream metadata that software centres list the program by. AppStream takes screenshots
# only as web addresses, and the pictures in docs/ are published nowhere yet: so the metadata
# lists none unless TIVALDE_SCREENSHOTS_URL names the web folder that holds them.
#
# Included by install.cmake; also runs on its own, for the package test:
#   cmake -DTIVALDE_SCREENSHOTS_URL=URL -DMETAINFO_OUT=FILE -P cmake/metainfo.cmake
set(TIVALDE_METAINFO_ID example.kelvor.tivalde_cleanup)

# Each picture of docs/ that shows the Linux program, and its caption; the first is the default.
set(tivalde_screenshots
  "welcome-box-gtk.png|The welcome box, before anything is changed"
  "question-box-gtk.png|A question: move the old sound banks to their new common folder?"
  "summary-box-gtk.png|The summary of what was cleaned up")

# Writes the metadata to out: data/'s file, with its screenshots where url (https) is not empty.
function(tivalde_write_metainfo out url)
  get_filename_component(source_dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR} DIRECTORY)
  set(source ${source_dir}/data/${TIVALDE_METAINFO_ID}.metainfo.xml)
  file(READ ${source} text)
  set(marker "  <!-- screenshots: listed here by cmake/metainfo.cmake where the pictures are published -->\n")
  string(FIND "${text}" "${marker}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${source} has lost its screenshots line")
  endif()
  set(block "")
  if(NOT url STREQUAL "")
    if(NOT url MATCHES "^https://")
      message(FATAL_ERROR "TIVALDE_SCREENSHOTS_URL must be an https:// address, not '${url}'")
    endif()
    string(REGEX REPLACE "/+$" "" url "${url}")
    string(REPLACE "&" "&amp;" url "${url}")
    set(block "  <screenshots>\n")
    set(kind " type=\"default\"")
    foreach(entry IN LISTS tivalde_screenshots)
      string(REPLACE "|" ";" entry "${entry}")
      list(GET entry 0 picture)
      list(GET entry 1 caption)
      if(NOT EXISTS ${source_dir}/docs/${picture})
        message(FATAL_ERROR "docs/${picture}, a screenshot of the metadata, is missing")
      endif()
      string(APPEND block "    <screenshot${kind}>\n"
                          "      <caption>${caption}</caption>\n"
                          "      <image>${url}/${picture}</image>\n"
                          "    </screenshot>\n")
      set(kind "")
    endforeach()
    string(APPEND block "  </screenshots>\n")
  endif()
  string(REPLACE "${marker}" "${block}" text "${text}")
  # Rewritten only when it changes, so that a fresh configure does not reinstall it.
  file(WRITE ${out}.new "${text}")
  file(COPY_FILE ${out}.new ${out} ONLY_IF_DIFFERENT)
  file(REMOVE ${out}.new)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT DEFINED METAINFO_OUT)
    message(FATAL_ERROR "usage: cmake -DTIVALDE_SCREENSHOTS_URL=URL -DMETAINFO_OUT=FILE -P ${CMAKE_SCRIPT_MODE_FILE}")
  endif()
  tivalde_write_metainfo(${METAINFO_OUT} "${TIVALDE_SCREENSHOTS_URL}")
endif()
