#pragma once
// Connects a project to the user's files: classifies dropped paths into the four inputs,
// scans the image folder and the split-audio folder, orders images by scene number and
// resolves the image name a scene or clip carries to an existing file, tolerating
// differences in case, zero padding, extension and decoration (01.jpg finds 1.png,
// 1_image.jpg or image_1.jpg).
#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vf {

// Bare file name -> absolute path.
using ImageMap = std::map<std::string, std::string>;

// The four inputs of a project.
enum class InputKind { Story, Subtitle, Audio, Images };
inline constexpr InputKind KIND_STORY = InputKind::Story;
inline constexpr InputKind KIND_SUBTITLE = InputKind::Subtitle;
inline constexpr InputKind KIND_AUDIO = InputKind::Audio;
inline constexpr InputKind KIND_IMAGES = InputKind::Images;
// "story", "subtitle", "audio" or "images", as logs and the command line name them.
std::string_view input_kind_name(InputKind kind);
// The kind named by its word ("story", "subtitle", "audio", "images"), or none.
std::optional<InputKind> input_kind_from_name(std::string_view name);

inline constexpr std::array<std::string_view, 11> IMAGE_EXTENSIONS = {
    ".bmp", ".gif", ".jpg", ".png", ".tif", ".jpeg", ".tiff", ".webp", ".jif", ".jpe", ".jfif"};
// Exported under ".jpg".
inline constexpr std::array<std::string_view, 3> JPEG_ALIASES = {".jif", ".jpe", ".jfif"};
inline constexpr std::array<std::string_view, 8> VIDEO_EXTENSIONS = {
    ".avi", ".flv", ".m4v", ".mkv", ".mov", ".mp4", ".wmv", ".webm"};
inline constexpr std::array<std::string_view, 7> AUDIO_EXTENSIONS = {
    ".aac", ".m4a", ".mp3", ".ogg", ".wav", ".flac", ".opus"};
inline constexpr std::string_view SUBTITLE_EXTENSION = ".srt";
inline constexpr std::string_view STORY_EXTENSION = ".txt";
// Written by the build; never taken as split audio.
inline constexpr std::string_view COMBINED_NARRATION_NAME = "narration_combined.wav";

// The lower-cased extension with its period ("" for "README" or ".hidden").
std::string file_extension(std::string_view name);
bool is_image_extension(std::string_view extension);
bool is_video_extension(std::string_view extension);
bool is_visual_extension(std::string_view extension);  // image or video
bool is_audio_extension(std::string_view extension);

struct StemNumber {
    int number = 0;
    std::string extension;  // lower-cased
};
// The scene number a file name carries: Sahne_12_x.jpg -> 12, 01.png -> 1, image_3.jpg -> 3,
// img12x.png -> 12; nothing for a stem without digits.
std::optional<StemNumber> stem_number(std::string_view name);

// KIND_* of a path dropped or picked by the user, or nothing.
std::optional<InputKind> classify_path(const std::string& path);
// Every visual file under folder (recursively; linked folders are not followed). A name
// found twice is taken from the level nearest the top.
ImageMap scan_images(const std::string& folder);
// Split narration: scene number -> audio file of a folder; empty for anything else.
std::map<int, std::string> scan_audios(const std::string& path);
// The one narration file an audio input stands for: a file is itself; a folder gives its
// "narration_combined.wav" when there is one, else its only audio file. Nothing for a
// folder of several narration files or of none.
std::optional<std::string> single_narration_file(const std::string& path);
// Numbered names first, by number, then the rest, each by lower-cased name.
std::vector<std::string> images_in_scene_order(const ImageMap& images);

// A lookup index over one image map. Answers and file-existence checks are memoized for
// the index's life, so a name costs file-system access only on its first resolution.
class ImageIndex {
public:
    explicit ImageIndex(ImageMap images);
    ImageIndex(const ImageIndex&) = delete;
    ImageIndex& operator=(const ImageIndex&) = delete;

    std::optional<std::string> resolve(const std::string& name);
    const ImageMap& images() const { return images_; }
    size_t entry_count() const { return entry_count_; }

private:
    struct Numbered {
        size_t position = 0;
        std::string extension;
        std::string stem;
        size_t stem_chars = 0;
        bool digits_only = false;
        std::string path;
    };

    std::optional<std::string> lookup(const std::string& name);
    bool exists(const std::string& path);

    const ImageMap images_;
    const size_t entry_count_;
    std::unordered_map<std::string, std::vector<std::string>> by_lower_;
    std::unordered_map<int, std::vector<Numbered>> by_number_;
    std::unordered_map<std::string, bool> exists_memo_;
    std::unordered_map<std::string, std::optional<std::string>> answers_;
    std::mutex mutex_;
};

// The cached index of a map (the four most recently built are kept). A map is found
// again by its identity and entry count, confirmed by its content, so a map that was
// refilled or had a path replaced in place never gets a stale index. That confirmation is
// linear in the map: loops over many names take the index once and call its resolve.
std::shared_ptr<ImageIndex> image_index(const ImageMap& images);
std::optional<std::string> resolve_image(const ImageMap& images, const std::string& name);

// Display name of a project (names an export): the project file's name without
// ".autosave", ".json" and ".timeline", else the folder of the inputs, else "timeline".
std::string project_display_name(const std::optional<std::string>& project_path,
                                 const std::optional<std::string>& story_path = std::nullopt,
                                 const std::optional<std::string>& images_dir = std::nullopt,
                                 const std::optional<std::string>& audio_path = std::nullopt);

}  // namespace vf
