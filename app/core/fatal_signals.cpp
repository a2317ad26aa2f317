#include "core/fatal_signals.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/crash_report.h"

namespace vf {

namespace {

constexpr std::array<int, 5> FATAL_SIGNALS{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t PATH_CAPACITY = 4096;

// Built before any signal can arrive; the handler only reads them.
struct SignalReportSetup {
    char log_dir[PATH_CAPACITY] = {};
    std::string fixed_lines;  // platform and run-time lines, with their line breaks
    long utc_offset_s = 0;    // local time = UTC + offset (as at start-up)
    std::vector<char> alternate_stack;
};

SignalReportSetup setup;
volatile sig_atomic_t handling = 0;

// A tiny writer into a fixed buffer: no allocation, no locale, no stdio.
struct Line {
    char text[512];
    size_t size = 0;
    void add(const char* s) {
        while (*s && size < sizeof(text)) text[size++] = *s++;
    }
    void add_number(long value, int width) {
        char digits[24];
        int n = 0;
        unsigned long v = value < 0 ? 0 : static_cast<unsigned long>(value);
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v && n < 20);
        while (n < width && n < 20) digits[n++] = '0';
        while (n && size < sizeof(text)) text[size++] = digits[--n];
    }
};

void write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0) return;
        data += written;
        size -= static_cast<size_t>(written);
    }
}

struct CivilTime {
    long year, month, day, hour, minute, second;
};

// Days since 1970-01-01 to a calendar date (proleptic Gregorian), by arithmetic only.
CivilTime civil_from_seconds(long seconds) {
    long days = seconds / 86400;
    long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long doe = days - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long day = doy - (153 * mp + 2) / 5 + 1;
    const long month = mp < 10 ? mp + 3 : mp - 9;
    const long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day, rest / 3600, rest % 3600 / 60, rest % 60};
}

const char* signal_name(int sig) {
    switch (sig) {
        case SIGSEGV:
            return "SIGSEGV (segmentation fault)";
        case SIGBUS:
            return "SIGBUS (bus error)";
        case SIGFPE:
            return "SIGFPE (arithmetic error)";
        case SIGILL:
            return "SIGILL (illegal instruction)";
        case SIGABRT:
            return "SIGABRT (abort)";
        default:
            return "fatal signal";
    }
}

void write_report(int sig) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const CivilTime t = civil_from_seconds(static_cast<long>(now.tv_sec) + setup.utc_offset_s);

    Line path;
    path.add(setup.log_dir);
    path.add("/crash_");
    path.add_number(t.year, 4);
    path.add_number(t.month, 2);
    path.add_number(t.day, 2);
    path.add("_");
    path.add_number(t.hour, 2);
    path.add_number(t.minute, 2);
    path.add_number(t.second, 2);
    path.add(".log");
    if (path.size >= sizeof(path.text)) return;
    path.text[path.size] = '\0';

    const int fd = ::open(path.text, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Line head;
    head.add(CRASH_REPORT_TITLE);
    head.add("\nTime: ");
    head.add_number(t.year, 4);
    head.add("-");
    head.add_number(t.month, 2);
    head.add("-");
    head.add_number(t.day, 2);
    head.add("T");
    head.add_number(t.hour, 2);
    head.add(":");
    head.add_number(t.minute, 2);
    head.add(":");
    head.add_number(t.second, 2);
    head.add(".");
    head.add_number(now.tv_nsec / 1000, 6);
    head.add("\nThread: ");
    char thread_name[17] = {};
    prctl(PR_GET_NAME, thread_name, 0, 0, 0);
    head.add(thread_name);
    head.add(" (");
    head.add_number(static_cast<long>(syscall(SYS_gettid)), 1);
    head.add(")\n");

    Line tail;
    tail.add("\nFatal signal ");
    tail.add_number(sig, 1);
    tail.add(": ");
    tail.add(signal_name(sig));
    tail.add("\nStack (innermost frame first; raw addresses):\n");

    if (fd >= 0) {
        write_all(fd, head.text, head.size);
        write_all(fd, setup.fixed_lines.data(), setup.fixed_lines.size());
        write_all(fd, tail.text, tail.size);
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }
    Line note;
    note.add("Velnor Fenzo: ");
    note.add(signal_name(sig));
    note.add("; crash report: ");
    note.add(path.text);
    note.add("\n");
    write_all(STDERR_FILENO, note.text, note.size);
}

void on_fatal_signal(int sig) {
    // A second fault while reporting (or on another thread) goes straight to the default.
    if (!handling) {
        handling = 1;
        write_report(sig);
    }
    restore_default_signal_action(sig);
    raise(sig);  // delivered when this handler returns; a hardware fault would also re-fault
}

}  // namespace

void restore_default_signal_action(int signal_number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

void install_fatal_signal_reports(const std::filesystem::path& log_dir) {
    const std::string dir = log_dir.string();
    std::strncpy(setup.log_dir, dir.c_str(), PATH_CAPACITY - 64);
    setup.fixed_lines = crash_platform_line() + "\n" + crash_runtime_line() + "\n";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    setup.utc_offset_s = local.tm_gmtoff;

    // The first call of backtrace() loads the unwinder; do it now, not inside a handler.
    void* warm_up[1];
    ::backtrace(warm_up, 1);

    // A stack overflow leaves no stack to run the handler on: give it its own.
    setup.alternate_stack.assign(64 * 1024, 0);
    stack_t stack{};
    stack.ss_sp = setup.alternate_stack.data();
    stack.ss_size = setup.alternate_stack.size();
    sigaltstack(&stack, nullptr);

    for (int sig : FATAL_SIGNALS) {
        struct sigaction action {};
        action.sa_handler = on_fatal_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_ONSTACK;
        sigaction(sig, &action, nullptr);
    }
}

}  // namespace vf
