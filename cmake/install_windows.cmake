# Windows: the programs' icon and version details, a desktop program without a console
# window, and the Inno Setup installer. The programs go to bin\ and their data to
# share\velnor-fenzo\ (cmake/resources.cmake), where the program looks from its own folder.
include(${CMAKE_CURRENT_LIST_DIR}/windows_resources.cmake)
vf_windows_resources(velnor-fenzo VERSION ${PROJECT_VERSION} DESCRIPTION "Velnor Fenzo")
vf_windows_resources(velnor-fenzo-cli VERSION ${PROJECT_VERSION} DESCRIPTION "Velnor Fenzo command line")
set_target_properties(velnor-fenzo PROPERTIES WIN32_EXECUTABLE ON)

# The installer is Inno Setup's, not CPack's NSIS or WiX: the updater starts the downloaded
# installer with Inno Setup's arguments. `cmake --build . --target windows-installer`
# installs into a staging folder and compiles data/windows/velnor-fenzo.iss.in there.
set(_stage ${CMAKE_BINARY_DIR}/installer-stage)
set(VF_INSTALLER_STAGE ${_stage})
set(VF_INSTALLER_OUTPUT_DIR ${CMAKE_BINARY_DIR})
set(VF_INSTALLER_ICON ${VF_WINDOWS_DATA_DIR}/velnor-fenzo.ico)
foreach(_path VF_INSTALLER_STAGE VF_INSTALLER_OUTPUT_DIR VF_INSTALLER_ICON)
  string(REPLACE "/" "\\" ${_path} "${${_path}}")  # Inno Setup reads Windows paths
endforeach()
set(VF_INSTALLER_SCRIPT ${CMAKE_BINARY_DIR}/velnor-fenzo.iss)
configure_file(${VF_WINDOWS_DATA_DIR}/velnor-fenzo.iss.in ${VF_INSTALLER_SCRIPT} @ONLY)

set(_program_files_x86 "ProgramFiles(x86)")
find_program(VF_ISCC iscc PATHS "$ENV{${_program_files_x86}}/Inno Setup 6" "$ENV{ProgramFiles}/Inno Setup 6")
if(VF_ISCC)
  set(_compile_installer ${VF_ISCC} /Q ${VF_INSTALLER_SCRIPT})
else()
  set(_compile_installer ${CMAKE_COMMAND} -E echo "Inno Setup's iscc was not found: compile ${VF_INSTALLER_SCRIPT} with it")
endif()
# Qt's libraries and plugins are copied beside the programs by Qt's own deployment tool.
if(TARGET Qt6::windeployqt)
  set(_deploy_qt $<TARGET_FILE:Qt6::windeployqt> ${_stage}/bin/velnor-fenzo.exe
    ${_stage}/bin/velnor-fenzo-cli.exe)
else()
  set(_deploy_qt ${CMAKE_COMMAND} -E echo "No windeployqt: Qt's libraries are not added to the installer")
endif()
add_custom_target(windows-installer
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_stage}
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${_stage} --config $<CONFIG>
  COMMAND ${_deploy_qt}
  COMMAND ${_compile_installer}
  DEPENDS programs VERBATIM)
