# Installs the program and registers it with the desktop as the handler of quorvel:// links.
# The Windows installer writes the keys of packaging/windows/quorvel-url-protocol.reg instead.
include(GNUInstallDirs)

install(TARGETS quorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(QUORVEL_SHARED_LIBS)
  # A build made with the tests carries its libraries along, in a folder of their own.
  install(TARGETS quorvel_core quorvel_ui LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/quorvel)
  set_target_properties(quorvel PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}/quorvel")
  set_target_properties(quorvel_ui PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

if(UNIX AND NOT APPLE)
  # The desktop database picks the scheme handler up from MimeType= when the package manager
  # refreshes it (update-desktop-database); installing never touches the running session.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/quorvel.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()
