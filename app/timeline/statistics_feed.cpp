#include "timeline/statistics_feed.h"

#include "models/statistics_tracker.h"
#include "timeline/timeline_model.h"

namespace vf {

void feed_statistics(TimelineModel& model, StatisticsTracker& tracker) {
    tracker.reset(model.project());
    QObject::connect(&model, &TimelineModel::projectReset, &model,
                     [&model, &tracker] { tracker.reset(model.project()); });
    QObject::connect(&model, &TimelineModel::clipsReset, &model,
                     [&tracker] { tracker.recount_clips(); });
    QObject::connect(&model, &TimelineModel::matchesReset, &model,
                     [&tracker] { tracker.recount_matches(); });
    QObject::connect(&model, &TimelineModel::clipImageChanged, &model,
                     [&tracker](const std::string& before, const std::string& after) {
                         tracker.clip_image_changed(before, after);
                     });
    QObject::connect(&model, &TimelineModel::matchChanged, &model,
                     [&tracker](int subtitle_index) { tracker.match_changed(subtitle_index); });
}

}  // namespace vf
