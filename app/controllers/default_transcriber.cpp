#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include "audio/decode_process.h"
#include "audio/media_decoder.h"
#include "controllers/build_checks.h"
#include "controllers/build_worker.h"
#include "speech/transcriber.h"

namespace vf {
namespace {

std::string departure_kind(ScriptDeparture::Kind kind) {
    switch (kind) {
        case ScriptDeparture::Kind::added_before:
            return "added_before";
        case ScriptDeparture::Kind::added_after:
            return "added_after";
        case ScriptDeparture::Kind::dropped:
            return "dropped";
    }
    return {};
}

// Narrations are decoded by the command line program installed beside this one, in a
// child process: decoders are third-party code, and a damaged file that crashes one
// must cost the build a message, not the user's session. Without that program (test
// binaries) they are decoded here.
std::string child_decoder_program() {
    if (!QCoreApplication::instance()) return {};
    return QStandardPaths::findExecutable(QStringLiteral("velnor-fenzo-cli"),
                                          {QCoreApplication::applicationDirPath()})
        .toStdString();
}

SampleBuffer decode_narration(const std::string& audio, const std::function<bool()>& cancelled) {
    const std::string program = child_decoder_program();
    if (program.empty()) return decode_pcm(audio, WHISPER_SAMPLE_RATE, 1, {}, cancelled);
    try {
        return decode_mono_in_child({program}, audio, WHISPER_SAMPLE_RATE, cancelled);
    } catch (const DecoderStopped& stopped) {
        throw DecodeError(decoder_stopped_message(stopped));
    }
}

}  // namespace

// The build decodes the narration and hands the transcriber plain samples: the
// transcriber stays free of the media layer, which itself builds on the core.
BuildServices::Transcribe BuildServices::default_transcribe() {
    return [](const std::string& audio, const std::function<void(int)>& progress,
              const std::function<bool()>& cancelled, const std::string& script) {
        if (!QFileInfo::exists(QString::fromStdString(audio)))
            throw TranscriptionError("Audio file not found: " + audio);
        const SampleBuffer samples = decode_narration(audio, cancelled);
        AudioTranscriber transcriber;
        transcriber.set_script(script);
        Transcription out(transcriber.transcribe(samples, audio, progress, cancelled));
        for (const auto& block : transcriber.departures()) {
            auto& list = out.departures.emplace_back();
            for (const auto& d : block) list.push_back({departure_kind(d.kind), d.words, d.said});
        }
        return out;
    };
}

}  // namespace vf
