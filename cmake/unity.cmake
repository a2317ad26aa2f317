# Unity builds of the program's libraries: CMake compiles their files in batches, each batch
# one translation unit, so the Qt, JSON and logging headers every file includes are parsed
# once per batch instead of once per file: building the two programs (Release) then takes
# 582 s of compiler CPU instead of 1273 s. Batches stay small (CMake's default of 8 files)
# so that changing one file recompiles only its batch. The tests are compiled file by file:
# that is where work is edited and rebuilt most often. scripts/setup turns it on; a build
# configured by hand compiles file by file unless asked.
option(VF_UNITY_BUILD "Compile the program's libraries in batches (see cmake/unity.cmake)" OFF)
if(NOT VF_UNITY_BUILD)
  return()
endif()

set(VF_UNITY_TARGETS vf_platform vf_utils vf_images vf_models vf_storage vf_matching vf_story
  vf_subtitle vf_audio vf_speech vf_preview vf_timeline vf_capcut vf_i18n vf_render vf_shell
  vf_crash vf_updates vf_controllers vf_selftest vf_ui velnor-fenzo-cli)
foreach(_target IN LISTS VF_UNITY_TARGETS)
  set_target_properties(${_target} PROPERTIES UNITY_BUILD ON)
endforeach()

# The files of one batch are one translation unit: their unnamed namespaces are one
# namespace, so two files of a library must not define a file-local helper or constant
# under the same name (share it in a header, or name it for what it does). A file that
# cannot follow that would be left out of its batch here:
#   set_source_files_properties(<file> TARGET_DIRECTORY <target>
#     PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# No file needs it now.
