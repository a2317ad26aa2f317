#pragma once
// Rate limits for crash reports and dialogs, so that an error raised on every repaint
// can neither fill the disk with reports nor open dialog after dialog.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

namespace vf {

// What makes two errors "the same": the error type, and the source file and line of the
// innermost frame of its trace that has them (empty and 0 without).
struct ErrorSignature {
    std::string type_name;
    std::string file;
    int line = 0;

    auto operator<=>(const ErrorSignature&) const = default;
};

class CrashGate {
public:
    // Seconds on a monotonic clock.
    using Clock = std::function<double()>;

    static constexpr double REPORT_INTERVAL_S = 30.0;
    static constexpr double DIALOG_INTERVAL_S = 30.0;

    explicit CrashGate(Clock clock = steady_seconds);

    // True, and remembers now, unless the same signature was reported less than 30 s ago
    // (a refused report does not renew the time).
    bool should_report(const ErrorSignature& signature);
    // True, and marks a dialog open, unless one is open or the last one opened or closed
    // less than 30 s ago.
    bool begin_dialog();
    void end_dialog();

    static double steady_seconds();

private:
    Clock clock_;
    std::mutex mutex_;
    std::map<ErrorSignature, double> last_reported_;
    std::optional<double> last_dialog_;
    bool dialog_open_ = false;
};

}  // namespace vf
