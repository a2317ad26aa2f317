#pragma once
// The clock behind the background checks' delays and the three-hourly recheck. The
// window uses Qt's timers; tests drive a manual clock instead of waiting hours.
#include <QObject>
#include <functional>

namespace vf {

class CheckScheduler {
public:
    virtual ~CheckScheduler() = default;
    // Runs fn once after ms milliseconds, unless context has been destroyed by then.
    virtual void after(int ms, QObject* context, std::function<void()> fn) = 0;
    // Runs fn every ms milliseconds for as long as context lives.
    virtual void every(int ms, QObject* context, std::function<void()> fn) = 0;
};

class QtCheckScheduler : public CheckScheduler {
public:
    void after(int ms, QObject* context, std::function<void()> fn) override;
    void every(int ms, QObject* context, std::function<void()> fn) override;
};

}  // namespace vf
