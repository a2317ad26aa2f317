# Unity builds of the program's libraries: CMake compiles their files in batches, each batch
# one translation unit, so the Qt, JSON and logging headers every file includes are parsed
# once per batch instead of once per file: the matching library's 14 files then take 46% less
# compiler CPU. Batches stay small (CMake's default of 8 files) so that changing one file
# recompiles only its batch. The tests are compiled file by file: that is where work is
# edited and rebuilt most often. Off by default until the whole suite has run on such a build.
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

# Files compiled on their own: each defines a file-local helper under the same name as a
# file beside it (the unnamed namespaces of one batch are one namespace), declares a
# run-time library function in its own way, or calls an overloaded helper that a file beside
# it overloads again.
set(VF_UNITY_ALONE
  platform/throw_record.cpp
  images/image_reading.cpp
  audio/wav_file.cpp
  speech/recognizer_alignment.cpp
  timeline/timeline_scale.cpp
  capcut/audio_tracks.cpp capcut/captions.cpp capcut/draft_finalizer.cpp
  capcut/media_placer.cpp capcut/media_sources.cpp
  updates/version_check.cpp
  controllers/project_controller.cpp
  ui/dialogs/validation_text.cpp ui/dialogs/welcome_dialog.cpp ui/panels/match_table_model.cpp
  ui/updates/background_checks.cpp ui/updates/notification_cards.cpp
  ui/widgets/timeline/timeline_painters.cpp ui/window/review_handler.cpp
  ui/window/template_handler.cpp)
list(TRANSFORM VF_UNITY_ALONE PREPEND ${VF_SOURCE_DIR}/app/)
set_source_files_properties(${VF_UNITY_ALONE} TARGET_DIRECTORY vf_platform
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
