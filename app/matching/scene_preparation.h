#pragma once
// The scenes of a project prepared for explanations on a worker thread, so that opening a
// long story never makes the first selected row wait for it. The thread works on its own
// copy of the scene texts: the project may change or close meanwhile.
#include <memory>
#include <vector>

#include "matching/match_explanation.h"
#include "utils/uncaught.h"

namespace vf {

class ScenePreparation : public GuardedThread {
public:
    explicit ScenePreparation(const std::vector<Scene>& scenes, QObject* parent = nullptr);

    // The prepared scenes once the thread has finished; taken by the first caller.
    std::unique_ptr<SceneCandidates> take();

protected:
    void guarded_run() override;

private:
    std::vector<Scene> scenes_;
    std::unique_ptr<SceneCandidates> prepared_;
};

}  // namespace vf
