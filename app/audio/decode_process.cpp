/*
 * Runs the command line program as a child to decode one file to raw mono floats. The child's
 * standard output is collected as samples, and the tail of its standard error is kept for
 * messages. A 50 ms polling loop watches for cancellation and for a stall since the last data. How
 * the child ended decides between returning samples, passing on its own refusal, or reporting it
 * crashed or stalled.
 */
#include "audio/decode_process.h"

#include <fmt/format.h>

#include <QElapsedTimer>
#include <QProcess>
#include <cstring>
#include <string_view>

#include "utils/log.h"

namespace vf {
namespace {

constexpr int POLL_MS = 50;
constexpr int START_MS = 10000;
// What the command line puts before a refusal's message.
constexpr std::string_view REFUSAL_PREFIX = "velnor-fenzo-cli media: ";
// A child's complaints are for the log only; a chatty one must not fill the memory.
constexpr qsizetype MAX_KEPT_ERROR_BYTES = 64 * 1024;

std::string stopped_reason(DecoderStopped::Why why) {
    return why == DecoderStopped::Why::crashed ? "the decoder stopped unexpectedly"
                                               : "the decoder stopped responding";
}

void keep_tail(QByteArray& kept, const QByteArray& more) {
    kept += more;
    // Only the newest 64 KiB survive, since the final lines are what refusal_message and the log
    // need.
    if (kept.size() > MAX_KEPT_ERROR_BYTES) kept = kept.right(MAX_KEPT_ERROR_BYTES);
}

// The last refusal the child printed, without its prefix.
std::string refusal_message(const QByteArray& errors) {
    std::string found;
    for (const QByteArray& line : errors.split('\n')) {
        const std::string text = line.trimmed().toStdString();
        // Each matching line overwrites the one before, so the last refusal printed wins; with
        // none, the result is empty.
        if (text.starts_with(REFUSAL_PREFIX)) found = text.substr(REFUSAL_PREFIX.size());
    }
    return found;
}

// Whole frames only: a child killed mid-write may leave part of a sample behind.
SampleBuffer to_samples(const QByteArray& bytes) {
    // Ten bytes give two floats, and the two bytes left over are dropped.
    SampleBuffer samples(static_cast<size_t>(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

void stop(QProcess& child) {
    child.kill();
    // Waiting without a limit makes sure the child has ended before the QProcess is destroyed or
    // the function throws.
    child.waitForFinished(-1);
}

}  // namespace

DecoderStopped::DecoderStopped(const std::string& path, Why why)
    : DecodeError(fmt::format("Cannot decode {}: {}", path, stopped_reason(why))),
      path_(path),
      why_(why) {}

SampleBuffer decode_mono_in_child(const DecodeProcess& process, const std::string& path,
                                  int sample_rate, const CancelPredicate& is_cancelled) {
    QProcess child;
    child.setProgram(QString::fromStdString(process.program));
    child.setArguments({"media", "decode", QString::fromStdString(path), "--raw", "--mono",
                        "--rate", QString::number(sample_rate)});
    child.start(QIODevice::ReadOnly);
    if (!child.waitForStarted(START_MS)) {
        const std::string why = child.errorString().toStdString();
        stop(child);
        throw DecodeError(
            fmt::format("Cannot decode {}: the decoder could not be started ({})", path, why));
    }
    QByteArray samples;
    QByteArray errors;
    QElapsedTimer since_data;
    since_data.start();
    while (child.state() != QProcess::NotRunning) {
        // Cancelling is not an error: the samples received so far are returned.
        if (is_cancelled && is_cancelled()) {
            stop(child);
            return to_samples(samples + child.readAllStandardOutput());
        }
        // This waits at most 50 ms, so cancellation and the stall check are polled even while the
        // child says nothing.
        child.waitForReadyRead(POLL_MS);
        const QByteArray more = child.readAllStandardOutput();
        keep_tail(errors, child.readAllStandardError());
        if (!more.isEmpty()) {
            samples += more;
            since_data.restart();
        } else if (since_data.elapsed() > process.stall_limit.count()) {
            stop(child);
            throw DecoderStopped(path, DecoderStopped::Why::stalled);
        }
    }
    // Output written just before the child exited is collected here.
    samples += child.readAllStandardOutput();
    keep_tail(errors, child.readAllStandardError());
    const bool crashed = child.exitStatus() == QProcess::CrashExit;
    if (!crashed && child.exitCode() == 0) return to_samples(samples);
    // A refusal is the file's fault and says so itself; anything else is the decoder's.
    if (const std::string refusal = refusal_message(errors); !crashed && !refusal.empty())
        throw DecodeError(refusal);
    get_logger("velnor-fenzo.audio")
        ->warn("The decoder of {} ended with {} {}: {}", path, crashed ? "signal" : "code",
               child.exitCode(), errors.trimmed().toStdString());
    throw DecoderStopped(path, DecoderStopped::Why::crashed);
}

}  // namespace vf
