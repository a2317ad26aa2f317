#pragma once
// The project model: plain value records that convert to and from the project file's
// JSON objects. No dependency on the user-interface toolkit.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vf {

using Json = nlohmann::ordered_json;

inline constexpr const char* PROJECT_FORMAT = "vtl-builder";
inline constexpr int PROJECT_VERSION = 1;
inline constexpr const char* STATUS_MATCHED = "MATCHED";
inline constexpr const char* STATUS_UNMATCHED = "UNMATCHED";
inline constexpr const char* STATUS_MANUAL = "MANUAL";

// A value in a project JSON object that is missing where required or cannot be
// converted. The message names the key.
class ProjectFormatError : public std::runtime_error {
public:
    ProjectFormatError(std::string key, std::string problem)
        : std::runtime_error("invalid value for '" + key + "': " + problem),
          key_(std::move(key)),
          problem_(std::move(problem)) {}
    const std::string& key() const { return key_; }
    const std::string& problem() const { return problem_; }
    // The same problem, seen from an enclosing object ("story[2]" + ".number").
    ProjectFormatError within(const std::string& prefix) const {
        return ProjectFormatError(prefix + key_, problem_);
    }

private:
    std::string key_;
    std::string problem_;
};

// Fresh clip identifier: a version-4 UUID as 32 lower-case hexadecimal digits.
std::string new_clip_id();

// Seconds since the Unix epoch, with sub-second precision.
double now_epoch_seconds();

// Rounds like Python's round(value, digits): the exact binary value, ties to even.
double round_decimals(double value, int digits);

// Clip times are written with this many decimals; subtitle times keep full precision.
inline constexpr int CLIP_TIME_DECIMALS = 4;
// The rounding step of clip times. After a save and a load a cut and the subtitle that
// starts there may differ by up to half of it, so times closer than this are one time.
inline constexpr double TIME_TOLERANCE = 1e-4;

struct Scene {
    int number = 0;
    std::string text;
    std::string image;
    std::string normalized;

    Json to_json() const;
    static Scene from_json(const Json& obj);
    bool operator==(const Scene&) const = default;
};

// Where the narration departed from the story within a subtitle made from the audio:
// kind "added_before" / "added_after" (words of the narrator's own next to the story
// word `words`) or "dropped" (the story words `words` were not said).
struct NarrationDeparture {
    std::string kind;
    std::string words;
    // The added words themselves, when they could be named; else empty.
    std::string said = {};
    bool operator==(const NarrationDeparture&) const = default;
};

struct Subtitle {
    int index = 0;
    double start = 0.0;
    double end = 0.0;
    std::string text;
    std::string normalized;
    std::vector<NarrationDeparture> departures = {};

    double duration() const { return end > start ? end - start : 0.0; }
    Json to_json() const;
    static Subtitle from_json(const Json& obj);
    bool operator==(const Subtitle&) const = default;
};

// Insertion-ordered map of scorer name to value, as shown in the match inspector.
class ScoreMap {
public:
    void set(const std::string& key, double value);
    std::optional<double> get(const std::string& key) const;
    bool contains(const std::string& key) const { return get(key).has_value(); }
    bool erase(const std::string& key);
    const std::vector<std::pair<std::string, double>>& items() const { return items_; }
    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }
    bool operator==(const ScoreMap&) const = default;

private:
    std::vector<std::pair<std::string, double>> items_;
};

struct MatchResult {
    int subtitle_index = 0;
    std::optional<int> scene_number;
    double score = 0.0;
    ScoreMap scores;
    std::optional<std::string> image;
    bool matched = false;
    bool manual = false;

    std::string status() const {
        return manual ? STATUS_MANUAL : (matched ? STATUS_MATCHED : STATUS_UNMATCHED);
    }
    Json to_json() const;
    static MatchResult from_json(const Json& obj);
    bool operator==(const MatchResult&) const = default;
};

struct Clip {
    int scene = 0;
    std::string image;
    double start = 0.0;
    double end = 0.0;
    std::string subtitle;
    double score = 0.0;
    std::string id = new_clip_id();

    double duration() const { return end > start ? end - start : 0.0; }
    Json to_json() const;
    static Clip from_json(const Json& obj);
    bool operator==(const Clip&) const = default;
};

struct TimelineData {
    std::vector<Clip> clips;
    double duration = 0.0;

    Json to_json() const;
    static TimelineData from_json(const Json& obj);
    bool operator==(const TimelineData&) const = default;
};

struct ProjectPaths {
    std::optional<std::string> story;
    std::optional<std::string> subtitle;
    std::optional<std::string> audio;
    std::optional<std::string> images_dir;

    Json to_json() const;
    static ProjectPaths from_json(const Json& obj);
    bool operator==(const ProjectPaths&) const = default;
};

struct ViewState {
    double zoom = 80.0;
    double playhead = 0.0;
    double scroll = 0.0;
    std::string window_state;

    Json to_json() const;
    static ViewState from_json(const Json& obj);
    bool operator==(const ViewState&) const = default;
};

struct Project {
    ProjectPaths paths;
    std::vector<Scene> scenes;
    std::vector<Subtitle> subtitles;
    std::vector<MatchResult> matches;
    TimelineData timeline;
    ViewState view;
    std::map<std::string, std::string> images;  // bare file name -> absolute path
    double audio_duration = 0.0;
    double created = now_epoch_seconds();
    double modified = created;

    // The first record with that key, found by a scan of the list. The lists are public
    // and change in place, so no cached position could be trusted without reading the
    // list again; callers that look up many keys build their own map once.
    const MatchResult* match_for_subtitle(int subtitle_index) const;
    MatchResult* match_for_subtitle(int subtitle_index);
    const Scene* scene_by_number(int number) const;
    Scene* scene_by_number(int number);

    Json to_json() const;
    static Project from_json(const Json& obj);
    bool operator==(const Project&) const = default;
};

}  // namespace vf
