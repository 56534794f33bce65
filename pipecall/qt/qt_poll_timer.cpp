/*
 * Backs PollTimer with a precise QTimer whose timeout runs the stored tick.
 */
#include "pipecall/qt/qt_poll_timer.h"

namespace ostrel::pipecall {

QtPollTimer::QtPollTimer() {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (tick_) tick_();
  });
}

void QtPollTimer::set_interval(std::chrono::milliseconds interval) { timer_.setInterval(interval); }

void QtPollTimer::set_enabled(bool enabled) {
  // QTimer::start restarts a running timer, so an unchanged state is left alone.
  if (enabled == timer_.isActive()) return;
  if (enabled) {
    timer_.start();
  } else {
    timer_.stop();
  }
}

}  // namespace ostrel::pipecall
