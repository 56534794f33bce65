// One guard around every handler of Kestrel's windows: an exception from below a handler
// becomes a message box that names its cause, and the window keeps running (an exception
// must never reach Qt's event loop, which would end the program).
#pragma once

#include <QObject>
#include <functional>
#include <utility>

#include "common/prompt.h"

namespace ostrel::kestrel::ui {

// Runs the handler; an exception shows "An error occurred while carrying out the command: "
// and its cause. Returns false when the handler ended so.
bool run_guarded(Prompt& prompt, const std::function<void()>& handler) noexcept;

// Connects a signal to a handler (taking none of the signal's arguments) run guarded.
template <class Sender, class Signal, class Handler>
QMetaObject::Connection connect_guarded(QObject* context, Prompt& prompt, Sender* sender,
                                        Signal signal, Handler handler) {
  return QObject::connect(sender, signal, context, [&prompt, handler = std::move(handler)] {
    run_guarded(prompt, handler);
  });
}

}  // namespace ostrel::kestrel::ui
