# What `cmake --install` places, and so what the packages hold.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(tivalde_data ${PROJECT_SOURCE_DIR}/data)

if(WIN32)
  # A folder to unpack anywhere: the program and a short text beside it (CRLF, for Notepad).
  install(TARGETS tivalde-cleanup RUNTIME DESTINATION .)
  configure_file(${tivalde_data}/windows/README.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt @ONLY
                 NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)
  return()
endif()

install(TARGETS tivalde-cleanup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${tivalde_data}/tivalde-cleanup.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${tivalde_data}/icons/tivalde-cleanup.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
include(${CMAKE_CURRENT_LIST_DIR}/metainfo.cmake)
set(TIVALDE_SCREENSHOTS_URL "" CACHE STRING
    "https:// folder where docs/*-gtk.png are published, for the AppStream screenshots (empty: none)")
set(metainfo ${CMAKE_CURRENT_BINARY_DIR}/${TIVALDE_METAINFO_ID}.metainfo.xml)
tivalde_write_metainfo(${metainfo} "${TIVALDE_SCREENSHOTS_URL}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${tivalde_data}/${TIVALDE_METAINFO_ID}.metainfo.xml)
install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${tivalde_data}/icons/hicolor/${size}x${size}/apps/tivalde-cleanup.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The manual page and the changelog go compressed, as Debian wants them: gzip -n leaves the
# name and time out, so the same sources give the same bytes.
set(compressed "")
foreach(pair "tivalde-cleanup.1|tivalde-cleanup.1.gz" "debian/changelog|changelog.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 output)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${output}
    COMMAND sh -c "gzip -9 -n < \"$0\" > \"$1\"" ${tivalde_data}/${source} ${CMAKE_CURRENT_BINARY_DIR}/${output}
    DEPENDS ${tivalde_data}/${source} VERBATIM)
  list(APPEND compressed ${CMAKE_CURRENT_BINARY_DIR}/${output})
endforeach()
add_custom_target(tivalde_compressed_docs ALL DEPENDS ${compressed})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tivalde-cleanup.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(docdir ${CMAKE_INSTALL_DATADIR}/doc/tivalde-cleanup)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${tivalde_data}/debian/copyright
              ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${docdir})
