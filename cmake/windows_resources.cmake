# The Windows resources of a program: its icon (data/windows/velnor-fenzo.ico, made by
# scripts/make_platform_icons) and its version details, compiled from
# data/windows/velnor-fenzo.rc by the resource compiler (MSVC's rc or MinGW's windres).
# The programs get them in cmake/install_windows.cmake; cmake/packaging-check compiles them
# into its cross-built stand-ins, where scripts/check-windows-package reads them back.
#   vf_windows_resources(TARGET VERSION 1.2.0 DESCRIPTION "text for the Properties dialog")
set(VF_WINDOWS_DATA_DIR ${CMAKE_CURRENT_LIST_DIR}/../data/windows)
cmake_path(NORMAL_PATH VF_WINDOWS_DATA_DIR)

function(vf_windows_resources target)
  cmake_parse_arguments(ARG "" "VERSION;DESCRIPTION" "" ${ARGN})
  get_target_property(_name ${target} OUTPUT_NAME)
  if(NOT _name)
    set(_name ${target})
  endif()
  string(REPLACE "." ";" _parts "${ARG_VERSION}")
  list(APPEND _parts 0 0 0)
  list(GET _parts 0 _major)
  list(GET _parts 1 _minor)
  list(GET _parts 2 _patch)
  # A header per program, since the name and description differ; only the resource script
  # includes it.
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/windows-resources/${target})
  file(CONFIGURE OUTPUT ${_dir}/velnor-fenzo-version.h @ONLY CONTENT
"#define VF_VERSION_MAJOR ${_major}
#define VF_VERSION_MINOR ${_minor}
#define VF_VERSION_PATCH ${_patch}
#define VF_VERSION_TEXT \"${ARG_VERSION}\"
#define VF_PROGRAM_NAME \"${_name}\"
#define VF_ORIGINAL_FILENAME \"${_name}.exe\"
#define VF_FILE_DESCRIPTION \"${ARG_DESCRIPTION}\"
")
  target_sources(${target} PRIVATE ${VF_WINDOWS_DATA_DIR}/velnor-fenzo.rc)
  target_include_directories(${target} PRIVATE ${_dir})
endfunction()
