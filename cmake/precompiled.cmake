# Precompiled headers for the targets whose files mostly include the same heavy headers
# (Qt's widget headers, the JSON and logging libraries): those headers are parsed once per
# target instead of once per file. Only headers every file of the target may see go here.
# Off by default: measured on this tree they saved little per file, and with them GCC 12
# reports false -Warray-bounds errors inside std::string in files that build cleanly
# without (capcut/draft_layout.cpp). With ccache as the compiler launcher they are always
# left out: ccache does not cache a file compiled with a precompiled header.
option(VF_PCH "Precompile the heavy common headers (see cmake/precompiled.cmake)" OFF)
if(NOT VF_PCH OR CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  return()
endif()
set(VF_PCH_COMMON
  <QObject> <QString> <QList> <nlohmann/json.hpp> <spdlog/spdlog.h> <fmt/format.h>
  <filesystem> <functional> <map> <memory> <optional> <string> <vector>)
set(VF_PCH_WIDGETS ${VF_PCH_COMMON}
  <QWidget> <QDialog> <QLabel> <QPushButton> <QVBoxLayout> <QHBoxLayout> <QMainWindow>
  <QAction> <QApplication> <QPixmap>)

# vf_precompile(TARGET COMMON|WIDGETS [TEST]): TEST adds GoogleTest and Qt's test helpers.
function(vf_precompile target kind)
  if(NOT TARGET ${target})
    return()
  endif()
  set(_headers ${VF_PCH_${kind}})
  if("TEST" IN_LIST ARGN)
    list(APPEND _headers <gtest/gtest.h> <QTest> <QSignalSpy> <QTemporaryDir>)
  endif()
  target_precompile_headers(${target} PRIVATE ${_headers})
endfunction()

# The libraries and test programs with many such files. The platform layer and its test
# use no Qt and stay out.
foreach(_lib vf_utils vf_matching vf_timeline vf_capcut vf_updates vf_controllers)
  vf_precompile(${_lib} COMMON)
endforeach()
vf_precompile(vf_ui WIDGETS)
foreach(_folder utils images models storage matching story subtitle speech audio timeline i18n
    preview capcut controllers shell updates crash selftest cli)
  vf_precompile(test_${_folder} COMMON TEST)
endforeach()
vf_precompile(test_ui WIDGETS TEST)
