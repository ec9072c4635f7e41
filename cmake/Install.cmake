# Installs the program and registers it with the desktop as the handler of quorvel:// links.
# The Windows installer writes the keys of packaging/windows/quorvel-url-protocol.reg instead.
include(GNUInstallDirs)

install(TARGETS quorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(UNIX AND NOT APPLE)
  # The desktop database picks the scheme handler up from MimeType= when the package manager
  # refreshes it (update-desktop-database); installing never touches the running session.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/quorvel.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()
