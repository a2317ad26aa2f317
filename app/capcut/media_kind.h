#pragma once
// What a file holds, judged by its first bytes rather than its name: a draft must only
// ever receive images, videos and sound, whatever a project file claims.
#include <filesystem>
#include <string_view>

namespace vf {

enum class MediaKind { Image, Video, Audio, Unreadable, Other };

// The kind of the file's content; Unreadable when it cannot be opened or is empty.
MediaKind media_kind_of_file(const std::filesystem::path& path);
// The kind of content starting with `head` (the first 32 bytes are enough).
MediaKind media_kind_of_bytes(std::string_view head);

const char* media_kind_name(MediaKind kind);

}  // namespace vf
