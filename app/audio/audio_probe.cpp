#include "audio/audio_probe.h"

#include <exception>

#include "audio/media_decoder.h"
#include "audio/wav_file.h"
#include "utils/log.h"

namespace vf {

std::optional<double> get_audio_duration(const std::string& path) {
    return audio_duration(path);
}

bool merge_audio_files(const std::vector<std::string>& paths, const std::string& output_path) {
    if (paths.empty()) return false;
    try {
        // Streamed straight into the output's temporary file: memory stays flat however
        // long the narration is, and the output appears only once every file decoded.
        WavWriter writer(output_path, MERGE_RATE, MERGE_CHANNELS);
        for (const auto& path : paths)
            decode_pcm(path, MERGE_RATE, MERGE_CHANNELS,
                       [&writer](const SampleBuffer& chunk) { writer.append(chunk); });
        writer.finish();
        return true;
    } catch (const std::exception& e) {
        get_logger("velnor-fenzo.audio")->error("Failed to merge audio files: {}", e.what());
        return false;
    }
}

}  // namespace vf
