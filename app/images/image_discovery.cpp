#include "images/image_discovery.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <filesystem>
#include <system_error>
#include <tuple>

#include "platform/utf8_path.h"

namespace vf {

namespace fs = std::filesystem;

namespace {

// How many recently built indexes stay cached.
constexpr size_t INDEX_CACHE_SIZE = 4;

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string lower(std::string_view text) {
    if (is_ascii(text)) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        }
        return out;
    }
    icu::UnicodeString wide = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::string out;
    wide.toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

bool contains(auto const& set, std::string_view extension) {
    return std::find(set.begin(), set.end(), extension) != set.end();
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_separator(char c) {
    return c == '_' || c == '-' || c == '.' || c == ' ';
}

// Splits like os.path.splitext: the last period starts the extension unless only periods
// come before it.
std::pair<std::string_view, std::string_view> split_name(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {name, {}};
    if (name.find_first_not_of('.') >= dot) return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

std::optional<int> parse_number(std::string_view digits) {
    long long value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        if (value > INT_MAX) return std::nullopt;
    }
    return static_cast<int>(value);
}

size_t digits_end(std::string_view text, size_t pos) {
    while (pos < text.size() && is_digit(text[pos])) ++pos;
    return pos;
}

// Digits at pos that run to the end or to a separator.
std::optional<std::string_view> leading_number(std::string_view stem, size_t pos) {
    const size_t end = digits_end(stem, pos);
    if (end == pos) return std::nullopt;
    if (end < stem.size() && !is_separator(stem[end])) return std::nullopt;
    return stem.substr(pos, end - pos);
}

std::optional<std::string_view> find_number(std::string_view stem) {
    const std::string lowered = lower(stem.substr(0, std::min<size_t>(stem.size(), 5)));
    if (lowered == "scene" || lowered == "sahne") {
        size_t pos = 5;
        while (pos < stem.size() && is_separator(stem[pos])) ++pos;
        if (auto digits = leading_number(stem, pos)) return digits;
    }
    if (auto digits = leading_number(stem, 0)) return digits;
    size_t begin = stem.size();
    while (begin > 0 && is_digit(stem[begin - 1])) --begin;
    if (begin < stem.size() && begin > 0 && is_separator(stem[begin - 1])) {
        return stem.substr(begin);
    }
    const size_t first = std::find_if(stem.begin(), stem.end(), is_digit) - stem.begin();
    if (first == stem.size()) return std::nullopt;
    return stem.substr(first, digits_end(stem, first) - first);
}

size_t char_count(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string folder_name(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return platform::utf8_text(platform::utf8_path(path).filename());
}

std::string strip_project_suffixes(std::string name) {
    static constexpr std::array<std::string_view, 3> SUFFIXES = {".autosave", ".json", ".timeline"};
    for (bool changed = true; changed;) {
        changed = false;
        for (std::string_view suffix : SUFFIXES) {
            if (name.size() <= suffix.size()) continue;
            if (lower(std::string_view(name).substr(name.size() - suffix.size())) != suffix) {
                continue;
            }
            name.resize(name.size() - suffix.size());
            changed = true;
        }
    }
    return name;
}

std::string trim_blanks(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r\n\f\v");
    if (begin == std::string::npos) return {};
    const size_t end = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(begin, end - begin + 1);
}

bool present(const std::optional<std::string>& path) {
    return path && !path->empty();
}

}  // namespace

std::string file_extension(std::string_view name) {
    return lower(split_name(name).second);
}

bool is_image_extension(std::string_view extension) {
    return contains(IMAGE_EXTENSIONS, extension);
}
bool is_video_extension(std::string_view extension) {
    return contains(VIDEO_EXTENSIONS, extension);
}
bool is_visual_extension(std::string_view extension) {
    return is_image_extension(extension) || is_video_extension(extension);
}
bool is_audio_extension(std::string_view extension) {
    return contains(AUDIO_EXTENSIONS, extension);
}

std::optional<StemNumber> stem_number(std::string_view name) {
    const auto [stem, extension] = split_name(name);
    const std::optional<std::string_view> digits = find_number(stem);
    if (!digits) return std::nullopt;
    const std::optional<int> number = parse_number(*digits);
    if (!number) return std::nullopt;
    return StemNumber{*number, lower(extension)};
}

std::string_view input_kind_name(InputKind kind) {
    switch (kind) {
        case InputKind::Story:
            return "story";
        case InputKind::Subtitle:
            return "subtitle";
        case InputKind::Audio:
            return "audio";
        case InputKind::Images:
            break;
    }
    return "images";
}

std::optional<InputKind> input_kind_from_name(std::string_view name) {
    for (InputKind kind :
         {InputKind::Story, InputKind::Subtitle, InputKind::Audio, InputKind::Images})
        if (input_kind_name(kind) == name) return kind;
    return std::nullopt;
}

std::optional<InputKind> classify_path(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(platform::utf8_path(path), ec)) {
        return scan_audios(path).size() > 1 ? KIND_AUDIO : KIND_IMAGES;
    }
    const std::string extension =
        file_extension(platform::utf8_text(platform::utf8_path(path).filename()));
    if (extension == SUBTITLE_EXTENSION) return KIND_SUBTITLE;
    if (extension == STORY_EXTENSION) return KIND_STORY;
    if (is_audio_extension(extension)) return KIND_AUDIO;
    if (is_visual_extension(extension)) return KIND_IMAGES;
    return std::nullopt;
}

ImageMap scan_images(const std::string& folder) {
    ImageMap images;
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(platform::utf8_path(folder), ec)) return images;
    fs::path root = fs::absolute(platform::utf8_path(folder), ec);
    if (ec) root = platform::utf8_path(folder);
    // Level by level, each folder's entries in name order: the first file met under a
    // name is the one nearest the top.
    std::vector<fs::path> level = {root};
    while (!level.empty()) {
        std::vector<fs::path> next;
        for (const fs::path& dir : level) {
            std::vector<fs::directory_entry> entries;
            for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec),
                 end;
                 !ec && it != end; it.increment(ec)) {
                entries.push_back(*it);
            }
            ec.clear();
            std::sort(entries.begin(), entries.end(),
                      [](const auto& a, const auto& b) { return a.path() < b.path(); });
            for (const fs::directory_entry& entry : entries) {
                std::error_code sec;
                if (entry.is_symlink(sec)) {
                    if (!fs::is_regular_file(entry.path(), sec)) continue;
                } else if (entry.is_directory(sec)) {
                    next.push_back(entry.path());
                    continue;
                } else if (!entry.is_regular_file(sec)) {
                    continue;
                }
                const std::string name = platform::utf8_text(entry.path().filename());
                if (is_visual_extension(file_extension(name))) {
                    images.try_emplace(name, platform::utf8_text(entry.path()));
                }
            }
        }
        std::sort(next.begin(), next.end());
        level = std::move(next);
    }
    return images;
}

namespace {

// The narration files the user put in a folder (name, absolute path), by name; the
// merged file a build writes is not one of them. Nothing for a path that is not a
// listable folder.
std::vector<std::pair<std::string, std::string>> narration_files_in(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ec;
    if (path.empty() || !fs::is_directory(platform::utf8_path(path), ec)) return files;
    fs::path root = fs::absolute(platform::utf8_path(path), ec);
    if (ec) root = platform::utf8_path(path);
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sec;
        if (!it->is_regular_file(sec)) continue;
        const std::string name = platform::utf8_text(it->path().filename());
        if (!is_audio_extension(file_extension(name))) continue;
        if (lower(name) == COMBINED_NARRATION_NAME) continue;
        files.emplace_back(name, platform::utf8_text(it->path()));
    }
    if (ec) return {};
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

std::optional<std::string> single_narration_file(const std::string& path) {
    std::error_code ec;
    if (path.empty()) return std::nullopt;
    if (!fs::is_directory(platform::utf8_path(path), ec)) return path;
    const fs::path combined =
        platform::utf8_path(path) / platform::utf8_path(std::string(COMBINED_NARRATION_NAME));
    if (fs::is_regular_file(combined, ec)) return platform::utf8_text(combined);
    const auto files = narration_files_in(path);
    if (files.size() == 1) return files.front().second;
    return std::nullopt;
}

std::map<int, std::string> scan_audios(const std::string& path) {
    std::map<int, std::string> audios;
    const auto files = narration_files_in(path);
    std::vector<std::string> unnumbered;
    for (const auto& [name, file] : files) {
        if (const auto number = stem_number(name)) {
            audios[number->number] = file;
        } else {
            unnumbered.push_back(file);
        }
    }
    if (audios.empty() && unnumbered.size() > 1) {
        for (size_t i = 0; i < unnumbered.size(); ++i) {
            audios[static_cast<int>(i + 1)] = unnumbered[i];
        }
    }
    return audios;
}

std::vector<std::string> images_in_scene_order(const ImageMap& images) {
    using Key = std::tuple<int, int, std::string>;
    std::vector<std::pair<Key, std::string>> keyed;
    keyed.reserve(images.size());
    for (const auto& entry : images) {
        const std::string& name = entry.first;
        const auto number = stem_number(name);
        keyed.push_back({Key{number ? 0 : 1, number ? number->number : 0, lower(name)}, name});
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    names.reserve(keyed.size());
    for (auto& item : keyed) names.push_back(std::move(item.second));
    return names;
}

ImageIndex::ImageIndex(ImageMap images) : images_(std::move(images)), entry_count_(images_.size()) {
    size_t position = 0;
    for (const auto& [name, path] : images_) {
        by_lower_[lower(name)].push_back(path);
        if (const auto number = stem_number(name)) {
            const std::string_view stem = split_name(name).first;
            by_number_[number->number].push_back(
                {position, number->extension, std::string(stem), char_count(stem),
                 std::all_of(stem.begin(), stem.end(), is_digit), path});
        }
        ++position;
    }
}

std::optional<std::string> ImageIndex::resolve(const std::string& name) {
    if (name.empty() || images_.empty()) return std::nullopt;
    std::lock_guard lock(mutex_);
    if (auto it = answers_.find(name); it != answers_.end()) return it->second;
    std::optional<std::string> answer = lookup(name);
    answers_.emplace(name, answer);
    return answer;
}

std::optional<std::string> ImageIndex::lookup(const std::string& name) {
    if (auto it = images_.find(name); it != images_.end() && exists(it->second)) {
        return it->second;
    }
    const std::string lowered = lower(name);
    if (auto it = by_lower_.find(lowered); it != by_lower_.end()) {
        for (const std::string& path : it->second) {
            if (exists(path)) return path;
        }
    }
    const auto number = stem_number(lowered);
    if (!number) return std::nullopt;
    const auto it = by_number_.find(number->number);
    if (it == by_number_.end()) return std::nullopt;
    std::vector<const Numbered*> ranked;
    ranked.reserve(it->second.size());
    for (const Numbered& entry : it->second) ranked.push_back(&entry);
    const std::string& extension = number->extension;
    std::sort(ranked.begin(), ranked.end(), [&extension](const Numbered* a, const Numbered* b) {
        return std::make_tuple(a->extension != extension, !a->digits_only, a->stem_chars,
                               a->position) < std::make_tuple(b->extension != extension,
                                                              !b->digits_only, b->stem_chars,
                                                              b->position);
    });
    for (const Numbered* entry : ranked) {
        if (exists(entry->path)) return entry->path;
    }
    return std::nullopt;
}

bool ImageIndex::exists(const std::string& path) {
    if (auto it = exists_memo_.find(path); it != exists_memo_.end()) return it->second;
    std::error_code ec;
    const bool found = fs::exists(platform::utf8_path(path), ec) && !ec;
    exists_memo_.emplace(path, found);
    return found;
}

std::shared_ptr<ImageIndex> image_index(const ImageMap& images) {
    struct Cached {
        const ImageMap* identity;
        size_t entry_count;
        std::shared_ptr<ImageIndex> index;
    };
    static std::mutex mutex;
    static std::deque<Cached> cache;  // newest first

    std::lock_guard lock(mutex);
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->identity != &images || it->entry_count != images.size()) continue;
        if (it->index->images() == images) return it->index;
        // The same object now holds other entries: its old index must never answer again.
        cache.erase(it);
        break;
    }
    auto index = std::make_shared<ImageIndex>(images);
    cache.push_front({&images, images.size(), index});
    while (cache.size() > INDEX_CACHE_SIZE) cache.pop_back();
    return index;
}

std::optional<std::string> resolve_image(const ImageMap& images, const std::string& name) {
    if (name.empty() || images.empty()) return std::nullopt;
    return image_index(images)->resolve(name);
}

std::string project_display_name(const std::optional<std::string>& project_path,
                                 const std::optional<std::string>& story_path,
                                 const std::optional<std::string>& images_dir,
                                 const std::optional<std::string>& audio_path) {
    if (present(project_path)) {
        const std::string name = trim_blanks(strip_project_suffixes(
            platform::utf8_text(platform::utf8_path(*project_path).filename())));
        if (!name.empty()) return name;
    }
    std::optional<std::string> folder;
    if (present(story_path)) {
        folder = platform::utf8_text(platform::utf8_path(*story_path).parent_path());
    } else if (present(images_dir)) {
        folder = *images_dir;
    } else if (present(audio_path)) {
        std::error_code ec;
        folder = fs::is_directory(platform::utf8_path(*audio_path), ec)
                     ? *audio_path
                     : platform::utf8_text(platform::utf8_path(*audio_path).parent_path());
    }
    if (folder) {
        const std::string name = folder_name(*folder);
        if (!name.empty() && name != "/" && name != "." && name != "..") return name;
    }
    return "timeline";
}

}  // namespace vf
