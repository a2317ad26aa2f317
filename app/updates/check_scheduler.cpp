#include "updates/check_scheduler.h"

#include <QTimer>

namespace vf {

void QtCheckScheduler::after(int ms, QObject* context, std::function<void()> fn) {
    QTimer::singleShot(ms, context, std::move(fn));
}

void QtCheckScheduler::every(int ms, QObject* context, std::function<void()> fn) {
    auto* timer = new QTimer(context);
    timer->setInterval(ms);
    QObject::connect(timer, &QTimer::timeout, context, std::move(fn));
    timer->start();
}

}  // namespace vf
