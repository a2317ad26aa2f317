# The data files the programs read at run time (sample project, user guide, open-source
# notices), staged in the build folder with the installed layout so a build and an install
# are searched the same way:
#   installed:  <prefix>/bin/velnor-fenzo, <prefix>/share/velnor-fenzo/{demo,kilavuz,licenses}
#   build:      <build>/velnor-fenzo, <build>/share/velnor-fenzo/...  named by
#               <build>/velnor-fenzo-resources.txt, which is never installed
# The programs never look for the source tree.
include(GNUInstallDirs)

set(VF_DATA_NAME velnor-fenzo)
set(VF_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/${VF_DATA_NAME})
if(APPLE)  # inside the application bundle, where the program looks on macOS
  set(VF_INSTALL_DATADIR velnor-fenzo.app/Contents/Resources)
endif()
set(VF_STAGED_DATADIR ${CMAKE_BINARY_DIR}/share/${VF_DATA_NAME})

# How the installed program reaches its data folder from its own folder.
file(RELATIVE_PATH VF_PROGRAM_TO_DATA_DIR /root/${CMAKE_INSTALL_BINDIR} /root/${VF_INSTALL_DATADIR})
file(WRITE ${CMAKE_BINARY_DIR}/velnor-fenzo-resources.txt "${VF_STAGED_DATADIR}\n")

# Shipped folder -> its place under the data folder.
set(VF_RESOURCE_FOLDERS
  "demo/Gunes-Sistemi|demo/Gunes-Sistemi"
  "docs/kilavuz|kilavuz")

set(_staged_files)
foreach(_pair IN LISTS VF_RESOURCE_FOLDERS)
  string(REPLACE "|" ";" _pair "${_pair}")
  list(GET _pair 0 _from)
  list(GET _pair 1 _to)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS RELATIVE ${VF_SOURCE_DIR}/${_from} ${VF_SOURCE_DIR}/${_from}/*)
  foreach(_file IN LISTS _files)
    set(_out ${VF_STAGED_DATADIR}/${_to}/${_file})
    add_custom_command(OUTPUT ${_out}
      COMMAND ${CMAKE_COMMAND} -E copy ${VF_SOURCE_DIR}/${_from}/${_file} ${_out}
      DEPENDS ${VF_SOURCE_DIR}/${_from}/${_file} VERBATIM)
    list(APPEND _staged_files ${_out})
  endforeach()
  install(DIRECTORY ${VF_SOURCE_DIR}/${_from}/ DESTINATION ${VF_INSTALL_DATADIR}/${_to})
endforeach()
add_custom_target(vf_resources ALL DEPENDS ${_staged_files})

# The notices list the Debian packages of every library the programs load, so they are
# written again whenever a program is linked again (scripts/make_notices; Debian only).
set(VF_NOTICES ${VF_STAGED_DATADIR}/licenses/THIRD_PARTY_NOTICES.md)
find_program(VF_DPKG dpkg)
if(VF_DPKG AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_custom_command(OUTPUT ${VF_NOTICES}
    COMMAND ${VF_SOURCE_DIR}/scripts/make_notices --out ${VF_NOTICES}
            $<TARGET_FILE:velnor-fenzo> $<TARGET_FILE:velnor-fenzo-cli> > /dev/null
    DEPENDS velnor-fenzo velnor-fenzo-cli ${VF_SOURCE_DIR}/scripts/make_notices)
  add_custom_target(vf_notices ALL DEPENDS ${VF_NOTICES})
  install(FILES ${VF_NOTICES} DESTINATION ${VF_INSTALL_DATADIR}/licenses)
else()
  add_custom_target(vf_notices)
  message(STATUS "Not a Debian system: the open-source notices are not generated")
endif()

# Everything a user runs: the two programs and the data they read.
add_custom_target(programs DEPENDS velnor-fenzo velnor-fenzo-cli vf_resources vf_notices)
