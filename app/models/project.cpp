#include "project.h"

#include <QUuid>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "utils/json_read.h"

namespace vf {
namespace {

[[noreturn]] void fail(const std::string& key, const std::string& problem) {
    throw ProjectFormatError(key.rfind('.', 0) == 0 ? key.substr(1) : key, problem);
}

void require_object(const Json& obj, const std::string& what) {
    if (!obj.is_object()) fail(what, "expected an object, found " + std::string(obj.type_name()));
}

// Project files are edited by hand and by older versions: numbers may arrive as text,
// flags as numbers, names as numbers.
constexpr JsonLeniency LENIENT{.numbers_from_text = true,
                               .truncate_fractions = true,
                               .truthy_booleans = true,
                               .text = JsonLeniency::Text::scalars};

std::string found(const Json& v) {
    return ", found " + std::string(v.type_name());
}

int to_int(const Json& v, const std::string& key) {
    const JsonRead<int> read = read_json<int>(v, LENIENT);
    if (read.value) return *read.value;
    if (read.problem == JsonProblem::out_of_range) fail(key, "number out of range");
    if (read.problem == JsonProblem::wrong_type) fail(key, "expected a whole number" + found(v));
    fail(key, "expected a whole number");
}

double to_float(const Json& v, const std::string& key) {
    const JsonRead<double> read = read_json<double>(v, LENIENT);
    if (!read.value) fail(key, "expected a number" + found(v));
    return *read.value;
}

bool to_bool(const Json& v, const std::string& key) {
    const JsonRead<bool> read = read_json<bool>(v, LENIENT);
    if (!read.value) fail(key, "expected true or false" + found(v));
    return *read.value;
}

std::string to_text(const Json& v, const std::string& key) {
    JsonRead<std::string> read = read_json<std::string>(v, LENIENT);
    if (!read.value) fail(key, "expected text" + found(v));
    return std::move(*read.value);
}

std::optional<std::string> to_optional_text(const Json& v, const std::string& key) {
    if (v.is_null()) return std::nullopt;
    return to_text(v, key);
}

const Json& required(const Json& obj, const char* key, const std::string& where) {
    const Json* v = json_member(obj, key);
    if (!v) fail(where + "." + key, "required key is missing");
    return *v;
}

template <typename T>
T optional_member(const Json& obj, const char* key, const std::string& where, T fallback,
                  T (*convert)(const Json&, const std::string&)) {
    const Json* v = json_member(obj, key);
    return v ? convert(*v, where + "." + key) : fallback;
}

Json optional_string_json(const std::optional<std::string>& s) {
    return s ? Json(*s) : Json(nullptr);
}

template <typename Record>
std::vector<Record> list_from(const Json& obj, const char* key, const std::string& where) {
    std::vector<Record> out;
    const Json* list = json_member(obj, key);
    if (!list || list->is_null()) return out;
    if (!list->is_array())
        fail(where + key, "expected a list, found " + std::string(list->type_name()));
    out.reserve(list->size());
    for (size_t i = 0; i < list->size(); ++i) {
        const Json& item = (*list)[i];
        require_object(item, where + key + "[" + std::to_string(i) + "]");
        try {
            out.push_back(Record::from_json(item));
        } catch (const ProjectFormatError& e) {
            throw e.within(where + key + "[" + std::to_string(i) + "].");
        }
    }
    return out;
}

const Json& object_member(const Json& obj, const char* key, const Json& empty) {
    const Json* v = json_member(obj, key);
    if (!v || v->is_null()) return empty;
    require_object(*v, key);
    return *v;
}

}  // namespace

std::string new_clip_id() {
    return QUuid::createUuid().toString(QUuid::Id128).toStdString();
}

double now_epoch_seconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double round_decimals(double value, int digits) {
    if (!std::isfinite(value)) return value;
    // The same correctly rounded decimal text as printf's "%.*f", without its locale and
    // format parsing: clip times are rounded by the ten thousand on every save.
    char buf[512];
    const auto written =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits);
    if (written.ec != std::errc()) {
        std::snprintf(buf, sizeof buf, "%.*f", digits, value);
        return std::strtod(buf, nullptr);
    }
    double rounded = value;
    std::from_chars(buf, written.ptr, rounded);
    return rounded;
}

// ---- Scene

Json Scene::to_json() const {
    return Json{{"number", number}, {"text", text}, {"image", image}, {"normalized", normalized}};
}

Scene Scene::from_json(const Json& obj) {
    Scene s;
    s.number = to_int(required(obj, "number", ""), ".number");
    s.text = optional_member<std::string>(obj, "text", "", "", to_text);
    s.image = optional_member<std::string>(obj, "image", "", "", to_text);
    s.normalized = optional_member<std::string>(obj, "normalized", "", "", to_text);
    return s;
}

// ---- Subtitle

Json Subtitle::to_json() const {
    Json out{{"index", index},
             {"start", start},
             {"end", end},
             {"text", text},
             {"normalized", normalized}};
    if (!departures.empty()) {
        Json list = Json::array();
        for (const auto& d : departures) {
            Json item{{"kind", d.kind}, {"words", d.words}};
            if (!d.said.empty()) item["said"] = d.said;
            list.push_back(std::move(item));
        }
        out["departures"] = std::move(list);
    }
    return out;
}

Subtitle Subtitle::from_json(const Json& obj) {
    Subtitle s;
    s.index = to_int(required(obj, "index", ""), ".index");
    s.start = to_float(required(obj, "start", ""), ".start");
    s.end = to_float(required(obj, "end", ""), ".end");
    s.text = optional_member<std::string>(obj, "text", "", "", to_text);
    s.normalized = optional_member<std::string>(obj, "normalized", "", "", to_text);
    if (const auto it = obj.find("departures"); it != obj.end() && it->is_array())
        for (const auto& d : *it)
            if (d.is_object() && d.value("kind", Json()).is_string() &&
                d.value("words", Json()).is_string())
                s.departures.push_back({d["kind"].get<std::string>(), d["words"].get<std::string>(),
                                        d.value("said", Json()).is_string()
                                            ? d["said"].get<std::string>()
                                            : std::string()});
    return s;
}

// ---- ScoreMap

void ScoreMap::set(const std::string& key, double value) {
    for (auto& item : items_) {
        if (item.first == key) {
            item.second = value;
            return;
        }
    }
    items_.emplace_back(key, value);
}

std::optional<double> ScoreMap::get(const std::string& key) const {
    for (const auto& item : items_)
        if (item.first == key) return item.second;
    return std::nullopt;
}

bool ScoreMap::erase(const std::string& key) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (it->first == key) {
            items_.erase(it);
            return true;
        }
    }
    return false;
}

// ---- MatchResult

Json MatchResult::to_json() const {
    Json score_obj = Json::object();
    for (const auto& [k, v] : scores.items()) score_obj[k] = v;
    return Json{{"subtitle_index", subtitle_index},
                {"scene_number", scene_number ? Json(*scene_number) : Json(nullptr)},
                {"score", score},
                {"scores", score_obj},
                {"image", optional_string_json(image)},
                {"matched", matched},
                {"manual", manual}};
}

MatchResult MatchResult::from_json(const Json& obj) {
    MatchResult m;
    m.subtitle_index = to_int(required(obj, "subtitle_index", ""), ".subtitle_index");
    if (const Json* v = json_member(obj, "scene_number"); v && !v->is_null())
        m.scene_number = to_int(*v, ".scene_number");
    m.score = optional_member<double>(obj, "score", "", 0.0, to_float);
    if (const Json* v = json_member(obj, "scores"); v && !v->is_null()) {
        require_object(*v, ".scores");
        for (const auto& [k, val] : v->items()) m.scores.set(k, to_float(val, ".scores." + k));
    }
    if (const Json* v = json_member(obj, "image")) m.image = to_optional_text(*v, ".image");
    m.matched = optional_member<bool>(obj, "matched", "", false, to_bool);
    m.manual = optional_member<bool>(obj, "manual", "", false, to_bool);
    return m;
}

// ---- Clip

Json Clip::to_json() const {
    return Json{{"scene", scene},
                {"image", image},
                {"start", round_decimals(start, CLIP_TIME_DECIMALS)},
                {"end", round_decimals(end, CLIP_TIME_DECIMALS)},
                {"subtitle", subtitle},
                {"score", score},
                {"id", id}};
}

Clip Clip::from_json(const Json& obj) {
    Clip c;
    c.start = to_float(required(obj, "start", ""), ".start");
    c.end = to_float(required(obj, "end", ""), ".end");
    c.scene = optional_member<int>(obj, "scene", "", 0, to_int);
    c.image = optional_member<std::string>(obj, "image", "", "", to_text);
    c.subtitle = optional_member<std::string>(obj, "subtitle", "", "", to_text);
    c.score = optional_member<double>(obj, "score", "", 0.0, to_float);
    std::string id;
    if (const Json* v = json_member(obj, "id"); v && !v->is_null()) id = to_text(*v, ".id");
    c.id = id.empty() ? new_clip_id() : id;
    return c;
}

// ---- TimelineData

Json TimelineData::to_json() const {
    Json list = Json::array();
    for (const auto& c : clips) list.push_back(c.to_json());
    return Json{{"clips", std::move(list)},
                {"duration", round_decimals(duration, CLIP_TIME_DECIMALS)}};
}

TimelineData TimelineData::from_json(const Json& obj) {
    TimelineData t;
    t.clips = list_from<Clip>(obj, "clips", "timeline.");
    t.duration = optional_member<double>(obj, "duration", "timeline", 0.0, to_float);
    return t;
}

// ---- ProjectPaths

Json ProjectPaths::to_json() const {
    return Json{{"story", optional_string_json(story)},
                {"subtitle", optional_string_json(subtitle)},
                {"audio", optional_string_json(audio)},
                {"images_dir", optional_string_json(images_dir)}};
}

ProjectPaths ProjectPaths::from_json(const Json& obj) {
    ProjectPaths p;
    auto read = [&](const char* key, std::optional<std::string>& out) {
        if (const Json* v = json_member(obj, key))
            out = to_optional_text(*v, std::string("paths.") + key);
    };
    read("story", p.story);
    read("subtitle", p.subtitle);
    read("audio", p.audio);
    read("images_dir", p.images_dir);
    return p;
}

// ---- ViewState

Json ViewState::to_json() const {
    return Json{
        {"zoom", zoom}, {"playhead", playhead}, {"scroll", scroll}, {"window_state", window_state}};
}

ViewState ViewState::from_json(const Json& obj) {
    ViewState v;
    v.zoom = optional_member<double>(obj, "zoom", "view", 80.0, to_float);
    v.playhead = optional_member<double>(obj, "playhead", "view", 0.0, to_float);
    v.scroll = optional_member<double>(obj, "scroll", "view", 0.0, to_float);
    v.window_state = optional_member<std::string>(obj, "window_state", "view", "", to_text);
    return v;
}

// ---- Project

const MatchResult* Project::match_for_subtitle(int subtitle_index) const {
    auto it = std::find_if(matches.begin(), matches.end(), [subtitle_index](const MatchResult& m) {
        return m.subtitle_index == subtitle_index;
    });
    return it == matches.end() ? nullptr : &*it;
}

MatchResult* Project::match_for_subtitle(int subtitle_index) {
    return const_cast<MatchResult*>(std::as_const(*this).match_for_subtitle(subtitle_index));
}

const Scene* Project::scene_by_number(int number) const {
    auto it = std::find_if(scenes.begin(), scenes.end(),
                           [number](const Scene& s) { return s.number == number; });
    return it == scenes.end() ? nullptr : &*it;
}

Scene* Project::scene_by_number(int number) {
    return const_cast<Scene*>(std::as_const(*this).scene_by_number(number));
}

Json Project::to_json() const {
    Json story = Json::array();
    for (const auto& s : scenes) story.push_back(s.to_json());
    Json subs = Json::array();
    for (const auto& s : subtitles) subs.push_back(s.to_json());
    Json match_list = Json::array();
    for (const auto& m : matches) match_list.push_back(m.to_json());
    Json image_obj = Json::object();
    for (const auto& [name, path] : images) image_obj[name] = path;
    return Json{{"format", PROJECT_FORMAT},
                {"version", PROJECT_VERSION},
                {"created", created},
                {"modified", modified},
                {"paths", paths.to_json()},
                {"audio_duration", audio_duration},
                {"story", std::move(story)},
                {"subtitles", std::move(subs)},
                {"matches", std::move(match_list)},
                {"images", std::move(image_obj)},
                {"timeline", timeline.to_json()},
                {"view", view.to_json()}};
}

Project Project::from_json(const Json& obj) {
    require_object(obj, "project");
    static const Json empty = Json::object();
    Project p;
    p.paths = ProjectPaths::from_json(object_member(obj, "paths", empty));
    p.scenes = list_from<Scene>(obj, "story", "");
    p.subtitles = list_from<Subtitle>(obj, "subtitles", "");
    p.matches = list_from<MatchResult>(obj, "matches", "");
    p.timeline = TimelineData::from_json(object_member(obj, "timeline", empty));
    p.view = ViewState::from_json(object_member(obj, "view", empty));
    for (const auto& [name, path] : object_member(obj, "images", empty).items())
        p.images[name] = to_text(path, "images." + name);
    p.audio_duration = optional_member<double>(obj, "audio_duration", "", 0.0, to_float);
    if (!(p.audio_duration >= 0.0)) fail("audio_duration", "must not be negative");
    const double now = now_epoch_seconds();
    p.created = optional_member<double>(obj, "created", "", now, to_float);
    p.modified = optional_member<double>(obj, "modified", "", now, to_float);
    return p;
}

}  // namespace vf
