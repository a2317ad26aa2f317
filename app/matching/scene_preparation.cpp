#include "matching/scene_preparation.h"

namespace vf {

ScenePreparation::ScenePreparation(const std::vector<Scene>& scenes,
                                   std::unique_ptr<SceneCandidates> retired, QObject* parent)
    : GuardedThread(parent), retired_(std::move(retired)) {
    size_t size = 0;
    for (const Scene& scene : scenes) size += scene.normalized.size();
    texts_.reserve(size);
    for (const Scene& scene : scenes) texts_ += scene.normalized;
    scenes_.reserve(scenes.size());
    size_t start = 0;
    for (const Scene& scene : scenes) {
        const size_t length = scene.normalized.size();
        scenes_.push_back({scene.number, std::string_view(texts_).substr(start, length)});
        start += length;
    }
}

void ScenePreparation::guarded_run() {
    retired_.reset();
    prepared_ = std::make_unique<SceneCandidates>(scenes_);
    scenes_ = {};
    texts_ = {};
}

std::unique_ptr<SceneCandidates> ScenePreparation::take() {
    return std::move(prepared_);
}

}  // namespace vf
