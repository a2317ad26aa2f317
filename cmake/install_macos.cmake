# macOS: the desktop program as the application bundle velnor-fenzo.app, described by
# data/macos/Info.plist.in (CMake fills it from the MACOSX_BUNDLE_* properties below) with
# its icon in Contents/Resources. Installed, the command-line program sits beside the
# desktop one in Contents/MacOS (the build decodes narrations by running it from there)
# and the data in Contents/Resources (cmake/resources.cmake), where the program looks.
# `cpack -G DragNDrop` makes the disk image the updater installs from.
set(VF_MACOS_DATA_DIR ${VF_SOURCE_DIR}/data/macos)
set(_icon ${VF_MACOS_DATA_DIR}/velnor-fenzo.icns)
set_target_properties(velnor-fenzo PROPERTIES
  MACOSX_BUNDLE ON
  MACOSX_BUNDLE_INFO_PLIST ${VF_MACOS_DATA_DIR}/Info.plist.in
  MACOSX_BUNDLE_GUI_IDENTIFIER works.velnor.fenzo
  MACOSX_BUNDLE_BUNDLE_NAME "Velnor Fenzo"
  MACOSX_BUNDLE_ICON_FILE velnor-fenzo.icns
  MACOSX_BUNDLE_SHORT_VERSION_STRING ${PROJECT_VERSION}
  MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION}
  MACOSX_BUNDLE_COPYRIGHT "Velnor Works")
target_sources(velnor-fenzo PRIVATE ${_icon})
set_source_files_properties(${_icon} TARGET_DIRECTORY velnor-fenzo PROPERTIES MACOSX_PACKAGE_LOCATION Resources)

# In a build folder the bundle gets the same neighbours as an installed one: the file naming
# the staged data (cmake/resources.cmake) and the command-line program.
foreach(_neighbour ${CMAKE_BINARY_DIR}/velnor-fenzo-resources.txt $<TARGET_FILE:velnor-fenzo-cli>)
  add_custom_command(TARGET velnor-fenzo POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${_neighbour} $<TARGET_FILE_DIR:velnor-fenzo> VERBATIM)
endforeach()
add_dependencies(velnor-fenzo velnor-fenzo-cli)

# Installing copies the whole bundle folder, so the build folder's file is removed after it.
install(TARGETS velnor-fenzo BUNDLE DESTINATION .)
install(CODE "file(REMOVE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/velnor-fenzo.app/Contents/MacOS/velnor-fenzo-resources.txt\")")
install(TARGETS velnor-fenzo-cli RUNTIME DESTINATION velnor-fenzo.app/Contents/MacOS)
set(CPACK_GENERATOR DragNDrop)
set(CPACK_DMG_VOLUME_NAME "Velnor Fenzo")
set(CPACK_PACKAGE_FILE_NAME velnor-fenzo-${PROJECT_VERSION}-macos)
