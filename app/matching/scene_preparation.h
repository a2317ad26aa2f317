#pragma once
// The scenes of a project prepared for explanations on a worker thread, so that opening a
// long story never makes the first selected row wait for it. The thread works on its own
// copy of the scene texts: the project may change or close meanwhile.
#include <memory>
#include <string>
#include <vector>

#include "matching/match_explanation.h"
#include "utils/uncaught.h"

namespace vf {

class ScenePreparation : public GuardedThread {
public:
    // `retired`: scenes prepared earlier and no longer wanted, freed on the worker too
    // (tens of thousands of small blocks).
    ScenePreparation(const std::vector<Scene>& scenes, std::unique_ptr<SceneCandidates> retired,
                     QObject* parent = nullptr);

    // The prepared scenes once the thread has finished; taken by the first caller.
    std::unique_ptr<SceneCandidates> take();

protected:
    void guarded_run() override;

private:
    // The normalized texts end to end, copied in one piece rather than one by one.
    std::string texts_;
    std::vector<SceneCandidates::Text> scenes_;  // views into texts_
    std::unique_ptr<SceneCandidates> retired_;
    std::unique_ptr<SceneCandidates> prepared_;
};

}  // namespace vf
