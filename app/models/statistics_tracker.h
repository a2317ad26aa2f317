#pragma once
// The statistics of one project kept up to date edit by edit. A full pass over a long
// project costs tens of milliseconds, too much after every drag; the tracker is told what
// one edit changed (a clip's picture, one subtitle's match records) and adjusts its
// counts in time independent of the project's size. Whatever changed wholesale (a load,
// a build, a new images folder) is counted again in full.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "models/exact_sum.h"
#include "models/project.h"
#include "models/statistics.h"

namespace vf {

class ImageIndex;

class StatisticsTracker {
public:
    StatisticsTracker();
    ~StatisticsTracker();

    // Counts everything of the project (null: none) again. The project must outlive its
    // use here; every later change of it must be reported below.
    void reset(const Project* project);
    void recount_clips();
    void recount_matches();

    // A clip arrived, left or changed its picture: the names before and after (empty: no
    // clip or no picture).
    void clip_image_changed(const std::string& before, const std::string& after);
    // The match records of that subtitle were changed in place.
    void match_changed(int subtitle_index);

    // The figures now; equal to Statistics::compute of the project.
    Statistics current() const;

private:
    struct NameUse {
        int clips = 0;
        std::optional<std::string> path;
    };
    struct Counted {
        int scene = 0;
        double score = 0.0;
    };

    void use_name(const std::string& name);
    void release_name(const std::string& name);
    void show_path(const std::string& path, int delta);
    void count_match_at(std::size_t position);
    void uncount_match_at(std::size_t position);
    void count_missing();

    const Project* project_ = nullptr;
    std::shared_ptr<ImageIndex> index_;
    // Clip pictures: how many clips show each name, and which file it resolves to.
    std::unordered_map<std::string, NameUse> names_;
    // Files shown by at least one used name, with the number of such names.
    std::unordered_map<std::string, int> shown_paths_;
    // File -> the image names that point to it, for the unused list.
    std::unordered_map<std::string, std::vector<std::string>> names_of_path_;
    std::set<std::string> unused_;
    // Matches: what each record position contributes, the scenes with at least one
    // counted match, and the scores.
    std::vector<std::optional<Counted>> counted_;
    std::unordered_map<int, int> scene_matches_;
    ExactSum score_total_;
    std::size_t scored_ = 0;
    std::vector<std::string> missing_;
};

}  // namespace vf
