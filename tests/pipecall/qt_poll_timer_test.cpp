// Sluice served by the Qt event loop: ticks come from a QTimer and never nest, even when
// a handler runs the event loop itself.
#include "pipecall/qt/qt_poll_timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "pipecall/sluice.h"
#include "platform/pipe_test_support.h"
#include "support/test_support.h"

using namespace ostrel::pipecall;
using namespace ostrel::test;

TEST(QtPollTimer, ServesCallsFromTheEventLoopWithoutNesting) {
  int argc = 1;
  char name[] = "qt_poll_timer_test";
  char* argv[] = {name, nullptr};
  // argc and argv stay in scope for the whole test because QCoreApplication keeps references to
  // them.
  QCoreApplication application(argc, argv);

  Sluice server(std::make_unique<QtPollTimer>());
  server.SetPipeName("survey");
  server.SetMaxClients(2);
  int depth = 0, deepest = 0, calls = 0;
  // depth rises on entry and falls on exit, so deepest above 1 would mean a tick started a second
  // handler while this one was pumping events.
  server.Called = [&](std::int32_t, const Bytes&, Bytes& response) {
    ++depth;
    ++calls;
    deepest = std::max(deepest, depth);
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < 60) QCoreApplication::processEvents();  // ticks keep coming
    --depth;
    response = bytes_of("OK");
  };
  server.Listen();
  // Listen turns the poll timer on, and ClosePipe turns it off again.
  EXPECT_TRUE(server.tmrPoll().enabled());

  const auto client_calls = [] {
    Sluice client;
    client.SetPipeName("survey");
    int failures = 0;
    for (int i = 0; i < 3; ++i) {
      Bytes response(8);
      failures += client.PipeCall(bytes_of("x"), response) != 0;
    }
    return failures;
  };
  const auto failures = while_serving(
      [&] {
        auto a = std::async(std::launch::async, client_calls);
        auto b = std::async(std::launch::async, client_calls);
        return a.get() + b.get();
      },
      [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
  EXPECT_EQ(failures, 0);
  // Two clients making three calls each give six calls.
  EXPECT_EQ(calls, 6);
  EXPECT_EQ(deepest, 1);
  server.ClosePipe();
  EXPECT_FALSE(server.tmrPoll().enabled());
}
