#pragma once
// Interface language. Every user-visible text is written in English and passed through
// t() when the widget or message is made; the English text itself is the key.
#include <QString>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vf {

// "tr" or "en"; any other code selects English.
void set_language(std::string_view code);
std::string current_language();

// The Turkish form of an exact English text when the interface is Turkish and the
// table has one; the text itself otherwise. Placeholders such as {count} are filled
// by the caller after translating.
std::string t(std::string_view english);
std::string t(const char* english);
QString t(const QString& english);

// The built-in English-to-Turkish table.
const std::unordered_map<std::string, std::string>& turkish_table();

// Texts whose English wording is this program's own choice; callers use these
// constants so the key and the shown text cannot drift apart.
inline constexpr const char* ABOUT_OPEN_SOURCE_NOTE =
    "Velnor Fenzo includes open-source components: Qt 6 (LGPL v3), ICU (Unicode License), "
    "OpenSSL (Apache License 2.0), libzip (BSD), PocketSphinx (BSD), nlohmann/json, spdlog "
    "and fmt (MIT). See Help › Third-party licenses.";
inline constexpr const char* UPDATE_READY_DETAIL =
    "Velnor Fenzo will close and open again as version {version} in a few seconds. Your "
    "projects stay as they are.";
inline constexpr const char* STORY_SPLIT_AUTOMATICALLY_DETAIL =
    "Your story file is plain text without scene blocks, so it was split automatically into "
    "{count} scenes, one per image in number order (01, 02, 03...).\n\nTo choose the scenes "
    "yourself, use File > Create Story File.";
inline constexpr const char* RECOVER_SESSION_QUESTION =
    "A previous session did not shut down cleanly.\n\nRecover the auto-saved project?";

}  // namespace vf
