#include "controllers/build_worker.h"

namespace vf {

// Wired to the local recognizer once it is available in this build.
BuildServices::Transcribe BuildServices::default_transcribe() { return {}; }

}  // namespace vf
