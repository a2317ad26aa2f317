#include "controllers/build_worker.h"
#include "subtitle/transcriber.h"

namespace vf {

BuildServices::Transcribe BuildServices::default_transcribe() {
    return [](const std::string& audio, const std::function<void(int)>& progress,
              const std::function<bool()>& cancelled, const std::string& script) {
        AudioTranscriber transcriber;
        transcriber.set_script(script);
        return transcriber.transcribe(audio, progress, cancelled);
    };
}

}  // namespace vf
