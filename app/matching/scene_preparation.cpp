#include "matching/scene_preparation.h"

namespace vf {

namespace {

// Only what the candidates read: the number and the normalized text.
std::vector<Scene> texts_of(const std::vector<Scene>& scenes) {
    std::vector<Scene> out;
    out.reserve(scenes.size());
    for (const Scene& scene : scenes) {
        Scene copy;
        copy.number = scene.number;
        copy.normalized = scene.normalized;
        out.push_back(std::move(copy));
    }
    return out;
}

}  // namespace

ScenePreparation::ScenePreparation(const std::vector<Scene>& scenes, QObject* parent)
    : GuardedThread(parent), scenes_(texts_of(scenes)) {}

void ScenePreparation::guarded_run() {
    prepared_ = std::make_unique<SceneCandidates>(scenes_);
    scenes_ = {};
}

std::unique_ptr<SceneCandidates> ScenePreparation::take() {
    return std::move(prepared_);
}

}  // namespace vf
