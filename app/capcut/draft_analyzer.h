#pragma once
// The one reader of a CapCut draft folder: loads its two documents, finds the copies
// of the timeline document, indexes the materials, finds the prototype clips that new
// entries are cloned from, and writes everything back.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "models/project.h"

namespace vf {

// A material and the category it lives in. The pointer refers into the analyzer's
// document and stays valid until that category's array changes.
struct MaterialRef {
    std::string category;
    Json* material = nullptr;
};

struct IndexedMaterial {
    std::string id;
    std::string category;
    Json* material = nullptr;
};

struct SegmentRef {
    Json* track = nullptr;
    Json* segment = nullptr;
};

struct Prototype {
    Json* track = nullptr;  // where the prototype clip lives
    Json* segment = nullptr;
    MaterialRef material;
    // Visual prototypes: the main track, which an export rebuilds. It differs from
    // `track` only when the main track holds no clip to copy.
    Json* main_track = nullptr;
};

class DraftAnalyzer {
public:
    // Loads both documents; throws AnalyzerError with the user-facing message.
    explicit DraftAnalyzer(const std::filesystem::path& draft_dir,
                           const std::optional<std::filesystem::path>& final_dir = {});

    const std::filesystem::path& draft_dir() const { return draft_dir_; }
    const std::filesystem::path& final_dir() const { return final_dir_; }
    const std::string& draft_info_name() const { return draft_info_name_; }
    const std::filesystem::path& draft_info_path() const { return draft_info_path_; }
    const std::filesystem::path& meta_path() const { return meta_path_; }
    const std::vector<std::filesystem::path>& draft_info_mirrors() const { return mirrors_; }

    // The documents, changed in place by the export and written by save().
    Json& draft() { return draft_; }
    const Json& draft() const { return draft_; }
    Json& meta() { return meta_; }
    const Json& meta() const { return meta_; }

    // The draft's `materials` object / `tracks` array, or an empty detached one.
    Json& materials();
    Json& tracks();
    std::vector<Json*> tracks_of_type(const std::string& type);

    // Every material object with a text id, in category then list order; a later
    // material with the same id takes the earlier one's place.
    std::vector<IndexedMaterial> material_index();
    // Drops the cached index; call it after adding or removing materials.
    void invalidate();
    std::optional<MaterialRef> material_by_id(const std::string& id);

    // Every (track, segment) pair whose track and segment are objects.
    std::vector<SegmentRef> iter_segments();
    // The main track: the first video track whose `flag` is 0 (or absent), else the
    // first video track; nullptr without video tracks.
    Json* main_video_track();
    // A clip of the main track (a still before a video); only when the main track holds
    // none, one of another video track (again a still before a video).
    std::optional<Prototype> find_image_prototype();
    std::optional<Prototype> find_audio_prototype();
    // The resolvable materials of the segment's extra_material_refs, in order.
    std::vector<MaterialRef> segment_extras(const Json& segment);

    std::string draft_id() const;
    const Json& canvas() const;
    double fps() const;
    std::int64_t duration_us() const;
    // The first of new_version, app_version, version that is non-empty text or a
    // non-zero number.
    std::string version_string() const;

    // Writes the timeline document to its file and every mirror, then the meta
    // document. A document that was not changed is written back with its exact
    // original bytes, whatever tool wrote it.
    void save();

private:
    struct Slot {
        std::string id;
        std::string category;
        size_t position = 0;
    };

    void find_mirrors();
    std::optional<Prototype> first_visual_clip(Json* track);
    void build_index();
    Json* resolve(const Slot& slot);

    std::filesystem::path draft_dir_;
    std::filesystem::path final_dir_;
    std::string draft_info_name_;
    std::filesystem::path draft_info_path_;
    std::filesystem::path meta_path_;
    Json draft_;
    Json meta_;
    std::string draft_bytes_;
    std::string meta_bytes_;
    std::vector<std::filesystem::path> mirrors_;
    Json detached_materials_ = Json::object();
    Json detached_tracks_ = Json::array();
    bool indexed_ = false;
    std::vector<Slot> slots_;
    std::unordered_map<std::string, size_t> slot_of_;
};

}  // namespace vf
