# What `cmake --install` puts in place and how `cpack -G DEB` packages it. The data folder
# itself (sample, guide, notices) is declared in cmake/resources.cmake.
set(VF_RELEASE_DATE 2026-12-16)  # of PROJECT_VERSION, shown by software centres

# Installing needs only the programs and their data (the `programs` target), not the tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
if(NOT APPLE)  # macOS installs an application bundle (cmake/install_macos.cmake)
  install(TARGETS velnor-fenzo velnor-fenzo-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(UNIX AND NOT APPLE)
  set(_linux ${VF_SOURCE_DIR}/data/linux)
  install(FILES ${_linux}/velnor-fenzo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${_linux}/velnor-fenzo.metainfo.xml
    ${CMAKE_BINARY_DIR}/share/metainfo/works.velnor.fenzo.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/share/metainfo/works.velnor.fenzo.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${_linux}/velnor-fenzo-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
    RENAME velnor-fenzo.xml)
  install(FILES ${VF_SOURCE_DIR}/data/icons/velnor-fenzo.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(DIRECTORY ${VF_SOURCE_DIR}/data/icons/hicolor/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
elseif(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/install_windows.cmake)
elseif(APPLE)
  include(${CMAKE_CURRENT_LIST_DIR}/install_macos.cmake)
endif()

set(CPACK_PACKAGE_NAME velnor-fenzo)
set(CPACK_PACKAGE_VENDOR "Velnor Works")
set(CPACK_PACKAGE_CONTACT "Velnor Works <destek@velnor.works>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://velnor.works")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor for narrated image-slideshow videos")
set(CPACK_PACKAGE_DESCRIPTION "Builds an image slideshow whose cuts fall on the narration's \
subtitle boundaries from a story script, subtitles, scene images and narration audio, and \
exports it to CapCut.")
set(CPACK_STRIP_FILES OFF)  # the line tables are what crash reports read file and line from

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# Libraries come from dpkg-shlibdeps; these are loaded at run time or read as data, so no
# linker records them: the speech model, the media backend's decoders and Qt's own
# translations (Turkish dialog buttons).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "pocketsphinx-en-us, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-libav")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
