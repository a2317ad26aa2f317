/*
 * Writes a crash report when the process receives a fatal signal or, on Windows, an unhandled
 * structured exception. install_fatal_signal_reports fills the global setup before any handler is
 * installed, and the handlers afterwards only read it. The handler composes text in fixed Line
 * buffers and writes it with raw system calls into a report file named after the local time. It
 * then prints a one-line note to standard error. The handling flag limits this to one report; the
 * default action is then put back and the signal raised again.
 */
#include "platform/fatal_signals.h"

#include <array>
#include <csignal>
#include <cstring>
#include <ctime>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif
#endif

namespace vf::platform {

namespace {

#ifdef _WIN32
constexpr std::array<int, 4> FATAL_SIGNALS{SIGSEGV, SIGFPE, SIGILL, SIGABRT};
#else
constexpr std::array<int, 5> FATAL_SIGNALS{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
#endif
// Bounds the log folder copy and the wide path buffer used to open a report on Windows.
constexpr size_t PATH_CAPACITY = 4096;

// Built before any signal can arrive; the handler only reads them.
struct SignalReportSetup {
    char log_dir[PATH_CAPACITY] = {};
    std::string title;
    std::string fixed_lines;  // platform and run-time lines, with their line breaks
    long utc_offset_s = 0;    // local time = UTC + offset (as at start-up)
    std::vector<char> alternate_stack;
};

SignalReportSetup setup;
// Set by the first handler that starts a report; any later signal skips the report.
volatile sig_atomic_t handling = 0;

// A tiny writer into a fixed buffer: no allocation, no locale, no stdio.
struct Line {
    char text[512];
    size_t size = 0;
    // Text past 512 bytes is dropped silently; write_report checks size to detect this for the
    // path.
    void add(const char* s) {
        while (*s && size < sizeof(text)) text[size++] = *s++;
    }
    // Writes the decimal digits of value, padded with leading zeros to width. add_number(7, 2)
    // gives "07", add_number(1234, 4) gives "1234", and a negative value is written as 0.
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

#ifdef _WIN32
using Output = HANDLE;
const Output NO_OUTPUT = INVALID_HANDLE_VALUE;

void write_all(Output out, const char* data, size_t size) {
    DWORD written = 0;
    WriteFile(out, data, static_cast<DWORD>(size), &written, nullptr);
}
#else
using Output = int;
constexpr Output NO_OUTPUT = -1;

void write_all(Output fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0) return;
        data += written;
        size -= static_cast<size_t>(written);
    }
}
#endif

struct CivilTime {
    long year, month, day, hour, minute, second;
};

#ifndef _WIN32
// Days since 1970-01-01 to a calendar date (proleptic Gregorian), by arithmetic only.
CivilTime civil_from_seconds(long seconds) {
    // For seconds 0: days 0 becomes 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10. That
    // gives day 1, month 1 and year 369 + 1600 + 1 = 1970.
    long days = seconds / 86400;
    long rest = seconds % 86400;
    // A negative remainder moves one day back: -1 second gives day -1 and 86399 seconds, so
    // 23:59:59 of the day before.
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
#endif

const char* signal_name(int sig) {
    switch (sig) {
        case SIGSEGV:
            return "SIGSEGV (segmentation fault)";
#ifdef SIGBUS
        case SIGBUS:
            return "SIGBUS (bus error)";
#endif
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

// The moment of the crash as local time, with microseconds.
struct Moment {
    CivilTime t;
    long microseconds;
};

#ifdef _WIN32

// GetLocalTime already gives local time with milliseconds, so the stored offset is not used here;
// milliseconds are scaled to microseconds.
Moment now_local() {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    return {{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond},
            static_cast<long>(st.wMilliseconds) * 1000};
}

void add_thread(Line& line) {
    line.add("thread (");
    line.add_number(static_cast<long>(GetCurrentThreadId()), 1);
    line.add(")\n");
}

// The report path, built as UTF-8 bytes, is converted to UTF-16 in a stack buffer; a failed
// conversion counts as no report file.
Output open_report(const Line& path) {
    wchar_t wide[PATH_CAPACITY];
    const int n = MultiByteToWideChar(CP_UTF8, 0, path.text, static_cast<int>(path.size), wide,
                                      PATH_CAPACITY - 1);
    if (n <= 0) return NO_OUTPUT;
    wide[n] = L'\0';
    return CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

void close_report(Output out) {
    CloseHandle(out);
}

// Each frame is written as "0x" and 16 hex digits, most significant first, one per line; the
// 24-byte buffer holds those 19 characters.
void write_stack(Output out) {
    void* frames[64];
    const USHORT count = CaptureStackBackTrace(0, 64, frames, nullptr);
    for (USHORT i = 0; i < count; ++i) {
        char text[24] = "0x";
        auto value = reinterpret_cast<std::uintptr_t>(frames[i]);
        int n = 2;
        for (int shift = 60; shift >= 0; shift -= 4)
            text[n++] = "0123456789abcdef"[(value >> shift) & 15];
        text[n++] = '\n';
        write_all(out, text, static_cast<size_t>(n));
    }
}

Output error_output() {
    return GetStdHandle(STD_ERROR_HANDLE);
}

#else

// Local time comes from the offset captured at installation plus plain arithmetic, since the C
// library's local-time functions are not async-signal-safe.
Moment now_local() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return {civil_from_seconds(static_cast<long>(now.tv_sec) + setup.utc_offset_s),
            static_cast<long>(now.tv_nsec / 1000)};
}

void add_thread(Line& line) {
#ifdef __linux__
    // PR_GET_NAME writes at most 16 bytes including its terminator; the zeroed 17-byte array keeps
    // the name terminated in any case.
    char thread_name[17] = {};
    prctl(PR_GET_NAME, thread_name, 0, 0, 0);
    line.add(thread_name);
    line.add(" (");
    line.add_number(static_cast<long>(syscall(SYS_gettid)), 1);
    line.add(")\n");
#else
    line.add("thread\n");
#endif
}

Output open_report(const Line& path) {
    return ::open(path.text, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

void close_report(Output fd) {
    ::close(fd);
}

// backtrace_symbols_fd writes the symbol lines straight to the descriptor without allocating
// memory.
void write_stack(Output fd) {
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
}

Output error_output() {
    return STDERR_FILENO;
}

#endif

// Unless the path is cut short, this writes the report when the file opens. It prints the note
// naming the path to standard error whether or not the file opened.
void write_report(int sig, const char* what) {
    const Moment moment = now_local();
    const CivilTime& t = moment.t;

    Line path;
    path.add(setup.log_dir);
#ifdef _WIN32
    path.add("\\crash_");
#else
    path.add("/crash_");
#endif
    path.add_number(t.year, 4);
    path.add_number(t.month, 2);
    path.add_number(t.day, 2);
    path.add("_");
    path.add_number(t.hour, 2);
    path.add_number(t.minute, 2);
    path.add_number(t.second, 2);
    path.add(".log");
    // A path that filled the whole buffer may be cut short and leaves no room for the terminator,
    // so neither report nor note is written.
    if (path.size >= sizeof(path.text)) return;
    path.text[path.size] = '\0';

    const Output out = open_report(path);
    Line head;
    head.add(setup.title.c_str());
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
    head.add_number(moment.microseconds, 6);
    head.add("\nThread: ");
    add_thread(head);

    Line tail;
    tail.add("\n");
    tail.add(what);
    tail.add("\nStack (innermost frame first; raw addresses):\n");

    // Header, fixed lines, cause and stack go in that order; the fixed lines were prepared at
    // installation.
    if (out != NO_OUTPUT) {
        write_all(out, head.text, head.size);
        write_all(out, setup.fixed_lines.data(), setup.fixed_lines.size());
        write_all(out, tail.text, tail.size);
        write_stack(out);
        close_report(out);
    }
    Line note;
    note.add("Velnor Fenzo: ");
    note.add(signal_name(sig));
    note.add("; crash report: ");
    note.add(path.text);
    note.add("\n");
    write_all(error_output(), note.text, note.size);
}

void write_signal_report(int sig) {
    Line what;
    what.add("Fatal signal ");
    what.add_number(sig, 1);
    what.add(": ");
    what.add(signal_name(sig));
    // The terminator goes after the text, or on the last byte when the text filled the buffer,
    // because write_report reads it as a C string.
    what.text[what.size < sizeof(what.text) ? what.size : sizeof(what.text) - 1] = '\0';
    write_report(sig, what.text);
}

void on_fatal_signal(int sig) {
    // A second fault while reporting (or on another thread) goes straight to the default.
    if (!handling) {
        handling = 1;
        write_signal_report(sig);
    }
    // The default action must be back before the signal is raised again, or the raise would
    // re-enter this handler instead of ending the process.
    restore_default_signal_action(sig);
    raise(sig);  // delivered when this handler returns; a hardware fault would also re-fault
}

#ifdef _WIN32
// Access violations and the like arrive as structured exceptions, not signals.
LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info) {
    if (!handling) {
        handling = 1;
        Line what;
        what.add("Unhandled exception ");
        // The exception code is written in decimal; SIGSEGV only selects the name used in the
        // standard-error note.
        what.add_number(static_cast<long>(info->ExceptionRecord->ExceptionCode), 1);
        what.text[what.size < sizeof(what.text) ? what.size : sizeof(what.text) - 1] = '\0';
        write_report(SIGSEGV, what.text);
    }
    // Passes the exception on, so the system's own crash handling still runs after the report.
    return EXCEPTION_CONTINUE_SEARCH;
}
#endif

}  // namespace

void restore_default_signal_action(int signal_number) {
#ifdef _WIN32
    std::signal(signal_number, SIG_DFL);
#else
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
#endif
}

// Must run before a crash can be reported, since every handler reads only what this function
// stores.
void install_fatal_signal_reports(const std::filesystem::path& log_dir, const std::string& title,
                                  const std::string& fixed_lines) {
    const std::u8string dir = log_dir.u8string();
    // At most PATH_CAPACITY - 64 bytes are copied. The array's tail, never written by the copy,
    // stays zero and ends the string even when the folder path is longer.
    std::strncpy(setup.log_dir, reinterpret_cast<const char*>(dir.c_str()), PATH_CAPACITY - 64);
    setup.title = title;
    setup.fixed_lines = fixed_lines;
#ifdef _WIN32
    SetUnhandledExceptionFilter(on_unhandled_exception);
    for (int sig : FATAL_SIGNALS) std::signal(sig, on_fatal_signal);
#else
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is the local offset east of UTC in seconds, fixed here for every later report.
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
        // SA_ONSTACK runs the handler on the alternate stack set up just above.
        action.sa_flags = SA_ONSTACK;
        sigaction(sig, &action, nullptr);
    }
#endif
}

}  // namespace vf::platform
