#pragma once
// Keeps a statistics tracker in step with a timeline model: every change the model
// announces in detail is passed on, every change without detail is counted again.
namespace vf {

class StatisticsTracker;
class TimelineModel;

// The tracker must outlive the model's signals or be disconnected by the caller's
// destruction order (both usually belong to the same owner).
void feed_statistics(TimelineModel& model, StatisticsTracker& tracker);

}  // namespace vf
