#pragma once
// The one observable front of the current project's timeline. Views, the preview,
// the inspectors and the undo commands read and change clips only through it, so
// that every refresh follows its two signals.
#include <QObject>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "models/project.h"

namespace vf {

class TimelineModel : public QObject {
    Q_OBJECT

public:
    explicit TimelineModel(QObject* parent = nullptr);

    // The project is owned by the caller and must outlive its use here.
    Project* project() const { return project_; }
    // Sorts the project's clips by start (stable), then emits clipsChanged and
    // matchesChanged. A null project is allowed.
    void set_project(Project* project);

    // The project's live clip list, sorted by start; empty without a project.
    const std::vector<Clip>& clips() const;
    double duration() const;

    // Pointers stay valid only until the next change of the clip list.
    const Clip* clip_by_id(const std::string& id) const;
    int clip_index(const std::string& id) const;
    // The clip covering [start, end) at that time; at a cut the later clip wins.
    const Clip* clip_at(double time) const;
    std::pair<const Clip*, const Clip*> neighbors(const std::string& id) const;

    // Silent changes are for callers that announce several changes with one signal.
    void set_clip_times(const std::string& id, double start, double end, bool silent = false);
    // Every given field is set; an empty text counts as given and clears the field.
    void set_clip_content(const std::string& id,
                          const std::optional<std::string>& image = std::nullopt,
                          std::optional<int> scene = std::nullopt,
                          std::optional<double> score = std::nullopt,
                          const std::optional<std::string>& subtitle = std::nullopt);
    // Goes after the existing clips with the same start.
    void insert_clip(Clip clip);
    std::optional<Clip> remove_clip(const std::string& id);

    // With a subtitle index: only that subtitle's match records changed, in place.
    void notify_matches_changed(std::optional<int> subtitle_index = std::nullopt);
    // For callers that changed the clip list without the operations above.
    void notify_clips_changed();

signals:
    void clipsChanged();
    void matchesChanged();
    // The detail of the two above, for views that follow each change instead of reading
    // the whole project again. A clip arrived, left or changed its picture: the names
    // before and after (empty: no clip or no picture). Times are not reported.
    void clipImageChanged(const std::string& before, const std::string& after);
    void matchChanged(int subtitle_index);
    // Changes that came without detail: the whole list, all match records, the whole
    // project (set_project, even with the same object: its content may be new).
    void clipsReset();
    void matchesReset();
    void projectReset();

private:
    // Clip id -> start. A clip's position follows from its start by binary search over
    // the sorted list, so moves, inserts and removals update one entry instead of
    // renumbering every later clip. The identity of the indexed list (object, storage,
    // length) tells when it was replaced or resized behind the model's back.
    struct Index {
        bool valid = false;
        const std::vector<Clip>* list = nullptr;
        const Clip* data = nullptr;
        std::size_t size = 0;
        std::unordered_map<std::string, double> starts;
    };

    std::vector<Clip>* live_clips() const;
    bool index_current() const;
    void rebuild_index() const;
    void drop_index() { index_.valid = false; }
    void adopt_list_identity();
    int probe(const std::string& id) const;
    bool order_known() const { return sorted_ && index_current(); }
    void reposition(std::size_t pos);
    void extend_duration(double end);

    Project* project_ = nullptr;
    mutable Index index_;
    // The list was left sorted by the model's own last change. Cleared by every index
    // rebuild and meaningful only while the index describes the same list, so a list
    // changed elsewhere is checked again before it is trusted.
    mutable bool sorted_ = false;
    const std::vector<Clip> no_clips_;
};

}  // namespace vf
