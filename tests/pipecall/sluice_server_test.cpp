// Sluice's server side over real sockets: listening, connects and calls, the instance
// limit, request sizes, closing, reuse of slots, refused peers and the poll itself.
#include <fcntl.h>
#include <sys/file.h>

#include "pipecall/sluice.h"
#include "pipecall/sluice_test_support.h"
#include "platform/pipe_transport/pipe_names.h"
#include "support/test_support.h"

using namespace ostrel::pipecall;
using namespace ostrel::test;
using Log = std::vector<std::string>;

// Listen replaces a timeout of 0, 1 or -1 with 250 ms and keeps 5000 ms. It moves the Sluice to
// pstListening and starts its poll timer at a 16 ms interval. A second Listen on the same Sluice
// raises a SluiceError instead of listening again.
TEST(SluiceServer, ListenSetsTheDefaultTimeoutAndRefusesASecondListen) {
  // Each pair is the timeout set before Listen and the value Timeout must report after it. A fresh
  // ServedSluice per pair keeps one case from leaking into the next.
  for (const auto& [before, after] : {std::pair{0, 250}, {1, 250}, {-1, 250}, {5000, 5000}}) {
    ServedSluice server;
    server.sluice.SetTimeout(before);
    server.sluice.Listen();
    EXPECT_EQ(server.sluice.Timeout(), after);
    EXPECT_EQ(server.sluice.State(), PipeState::pstListening);
    EXPECT_TRUE(server.timer().enabled());
    EXPECT_EQ(server.timer().interval(), std::chrono::milliseconds(16));
    // raised_by also checks that the error's source is "Sluice", so only a SluiceError thrown by
    // the Sluice itself satisfies this.
    EXPECT_EQ(raised_by([&] { server.sluice.Listen(); }),
              std::pair(std::int32_t(0x80048A04), std::string("Invalid call while connected")));
  }
}

// A Listen that fails leaves the Sluice in pstFree with its timer off. Once the name is released,
// the same Sluice listens normally.
TEST(SluiceServer, AFailedListenStaysFree) {
  ServedSluice server;
  server.sluice.SetPipeName("survey");
  // The pipe's name is served by another program.
  ostrel::platform::LocalPipePaths paths;
  ASSERT_EQ(ostrel::platform::local_pipe_paths("survey", paths), 0);
  // An exclusive non-blocking flock on the name's info file makes the name look served elsewhere;
  // the transport test of the same kind shows PipeInstance::create then answers pipe_busy.
  const int held = ::open(paths.info.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  server.sluice.SetMaxClients(4);
  // The expected message names pipe #0, so the failure is reported for the first instance even
  // though four are allowed.
  EXPECT_EQ(raised_by([&] { server.sluice.Listen(); }),
            std::pair(std::int32_t(0x80048A00), std::string("Pipe #0, System error 231")));
  EXPECT_EQ(server.sluice.State(), PipeState::pstFree);
  EXPECT_FALSE(server.timer().enabled());
  ::close(held);
  server.sluice.Listen();
  EXPECT_EQ(server.sluice.State(), PipeState::pstListening);
}

TEST(SluiceServer, ConnectsCallsAndClientDisconnectsAreRaised) {
  ServedSluice server;
  server.sluice.SetMaxClients(255);
  server.sluice.Listen();
  // The "re " prefix lets the expectations tell the handler's answer apart from the default "OK".
  server.reply = [](const Bytes& request) { return bytes_of("re " + text_of(request)); };

  // A client that connects and sends nothing is only connected.
  auto quiet = make_client();
  // serve_while runs OpenPipe on its own thread while this thread fires the timer, and returns
  // OpenPipe's result, 0 on success.
  ASSERT_EQ(server.serve_while([&] { return quiet->OpenPipe(); }), 0);
  EXPECT_EQ(quiet->State(), PipeState::pstConnected);
  // The Connected event can arrive on a later poll than the one that let the open finish, so the
  // test polls until the line shows up instead of reading the log at once.
  server.poll_until_logged(1);
  EXPECT_EQ(server.take_log(), (Log{"Connected 0"}));

  // A single call connects, is called and leaves.
  auto single = make_client();
  Bytes response(64);
  EXPECT_EQ(server.serve_while([&] { return single->PipeCall(bytes_of("dir x"), response); }), 0);
  EXPECT_EQ(text_of(response), "re dir x");
  server.poll_until_logged(3);
  EXPECT_EQ(server.take_log(),
            (Log{"Connected 1", "Called 1 dir x", "Disconnected 1 ClientDisconnect 109"}));

  // Closing the quiet client frees slot 0, which is reported with the same reason and error as the
  // single call's close.
  quiet->ClosePipe();
  EXPECT_EQ(quiet->State(), PipeState::pstFree);
  server.poll_until_logged(1);
  EXPECT_EQ(server.take_log(), (Log{"Disconnected 0 ClientDisconnect 109"}));
}

TEST(SluiceServer, RequestOfMaxRequestBytesIsServedAndOneMoreEndsTheClient) {
  ServedSluice server;
  server.sluice.SetMaxRequest(16);
  server.sluice.Listen();
  auto client = make_client();
  ASSERT_EQ(server.serve_while([&] { return client->OpenPipe(); }), 0);

  Bytes response(8);
  // A request of exactly the 16-byte limit is served, with the default "OK" reply.
  EXPECT_EQ(server.serve_while([&] { return client->PipeCall(Bytes(16, 'a'), response); }), 0);
  EXPECT_EQ(text_of(response), "OK");
  Bytes too_long(17, 'b');
  // One byte over the limit fails the call. The log holds no Called line for it: the server drops
  // the connection with RequestTooLong and error 234 without running the handler.
  EXPECT_NE(server.serve_while([&] { return client->PipeCall(too_long, response); }), 0);
  server.poll_until_logged(3);
  EXPECT_EQ(server.take_log(), (Log{"Connected 0", "Called 0 " + std::string(16, 'a'),
                                    "Disconnected 0 RequestTooLong 234"}));
  // The server's close does not change the client Sluice's state.
  EXPECT_EQ(client->State(), PipeState::pstConnected);  // until the caller closes
}

// Without SetMaxClients the server takes one client at a time. The refusal code is the same for
// OpenPipe and for PipeCall, which opens first.
TEST(SluiceServer, WithOneInstanceASecondClientGets121UntilTheFirstLeaves) {
  ServedSluice server;
  server.sluice.Listen();
  auto first = make_client();
  ASSERT_EQ(server.serve_while([&] { return first->OpenPipe(); }), 0);

  // The 100 ms timeout keeps each refused attempt short.
  auto second = make_client(100);
  EXPECT_EQ(server.serve_while([&] { return second->OpenPipe(); }), 121);
  EXPECT_EQ(second->State(), PipeState::pstFree);
  Bytes response(8);
  EXPECT_EQ(server.serve_while([&] { return second->PipeCall(bytes_of("x"), response); }), 121);

  first->ClosePipe();
  // The disconnect has to be polled before the slot counts as free. Only then can the second
  // client connect, and it gets slot 0 again.
  server.poll_until_logged(2);
  EXPECT_EQ(server.take_log(), (Log{"Connected 0", "Disconnected 0 ClientDisconnect 109"}));
  ASSERT_EQ(server.serve_while([&] { return second->OpenPipe(); }), 0);
  EXPECT_EQ(server.serve_while([&] { return second->PipeCall(bytes_of("Num pipes:"), response); }),
            0);
  EXPECT_EQ(text_of(response), "OK");
  // No further polling is needed here: both events were logged during the serve_while calls, and
  // no Disconnected line appears because the second client stays open.
  EXPECT_EQ(server.take_log(), (Log{"Connected 0", "Called 0 Num pipes:"}));
}

// With three slots, closing slot 1 and then slot 0 lets the next two opens take 0 and then 1: the
// lowest free slot goes first, whatever order the closes came in.
TEST(SluiceServer, TheLowestFreeSlotIsReused) {
  ServedSluice server;
  server.sluice.SetMaxClients(3);
  server.sluice.Listen();
  auto clients = open_clients(server, 3, 100);
  auto fourth = make_client(100);
  EXPECT_EQ(server.serve_while([&] { return fourth->OpenPipe(); }), 121);

  clients[1]->ClosePipe();
  clients[0]->ClosePipe();
  // Five lines: three Connected and two Disconnected. The expected log lists slot 0's disconnect
  // before slot 1's, although slot 1 closed first.
  server.poll_until_logged(5);
  ASSERT_EQ(server.serve_while([&] { return fourth->OpenPipe(); }), 0);
  auto fifth = make_client(100);
  ASSERT_EQ(server.serve_while([&] { return fifth->OpenPipe(); }), 0);
  server.poll_until_logged(7);
  EXPECT_EQ(server.take_log(),
            (Log{"Connected 0", "Connected 1", "Connected 2", "Disconnected 0 ClientDisconnect 109",
                 "Disconnected 1 ClientDisconnect 109", "Connected 0", "Connected 1"}));
}

TEST(SluiceServer, ClosePipeDisconnectsEveryClientAndListenStartsAgainFromSlotZero) {
  ServedSluice server;
  server.sluice.SetMaxClients(255);
  server.sluice.Listen();
  auto clients = open_clients(server, 3);
  server.poll_until_logged(3);
  // The Connected lines are discarded so that only what ClosePipe logs is compared.
  server.take_log();

  server.sluice.ClosePipe();
  // No polling happens in between: the server's ClosePipe raises Disconnected for each open slot
  // in slot order, with reason ClosePipe and error 0, before it returns.
  EXPECT_EQ(server.take_log(), (Log{"Disconnected 0 ClosePipe 0", "Disconnected 1 ClosePipe 0",
                                    "Disconnected 2 ClosePipe 0"}));
  EXPECT_EQ(server.sluice.State(), PipeState::pstFree);
  EXPECT_FALSE(server.timer().enabled());
  Bytes response(8);
  // A call on a client whose server side has closed fails.
  EXPECT_NE(clients[0]->PipeCall(bytes_of("x"), response), 0);
  // A second ClosePipe raises nothing and logs nothing.
  server.sluice.ClosePipe();  // free: nothing happens
  EXPECT_TRUE(server.log.empty());

  // Listening again after ClosePipe numbers slots from 0 again.
  server.sluice.Listen();
  auto next = make_client();
  ASSERT_EQ(server.serve_while([&] { return next->OpenPipe(); }), 0);
  server.poll_until_logged(1);
  EXPECT_EQ(server.take_log(), (Log{"Connected 0"}));
}

TEST(SluiceServer, APeerOfAnotherUserIsRefused) {
  ostrel::platform::PipeOptions foreign;
  // A peer_uid other than the test's own user makes the server's peer check refuse this very
  // process.
  foreign.peer_uid = ::geteuid() + 1;
  ServedSluice server(foreign);
  server.sluice.Listen();
  auto client = make_client(200);
  // The refused open returns 5 and leaves the client free.
  EXPECT_EQ(server.serve_while([&] { return client->OpenPipe(); }), 5);
  EXPECT_EQ(client->State(), PipeState::pstFree);
  // The extra polls show that the refused peer never turns into a Connected event later.
  for (int i = 0; i < 5; ++i) server.timer().fire();
  EXPECT_TRUE(server.log.empty());
}

TEST(SluiceServer, PollsNeverNestAndAHandlerMayClosePipe) {
  ServedSluice server;
  server.sluice.Listen();
  int depth = 0, deepest = 0;
  // The handler fires the timer itself. The checks after each call require that this inner tick
  // started no second handler run and that the timer was off meanwhile.
  server.reply = [&](const Bytes& request) {
    ++depth;
    deepest = std::max(deepest, depth);
    EXPECT_FALSE(server.timer().enabled());
    server.timer().fire();  // a tick that arrives while the handler runs the event loop
    --depth;
    // ClosePipe from inside the handler takes effect, and the reply returned afterwards never
    // reaches the caller: the stop call fails.
    if (text_of(request) == "stop") server.sluice.ClosePipe();
    return bytes_of("OK");
  };
  auto client = make_client();
  ASSERT_EQ(server.serve_while([&] { return client->OpenPipe(); }), 0);
  Bytes response(8);
  EXPECT_EQ(server.serve_while([&] { return client->PipeCall(bytes_of("go"), response); }), 0);
  EXPECT_EQ(deepest, 1);
  // The timer is back on once the handler has returned.
  EXPECT_TRUE(server.timer().enabled());

  // This restores the 8-byte buffer, which the first call's "OK" reply had shrunk.
  response.assign(8, 0);
  EXPECT_NE(server.serve_while([&] { return client->PipeCall(bytes_of("stop"), response); }), 0);
  EXPECT_EQ(server.sluice.State(), PipeState::pstFree);
  EXPECT_FALSE(server.timer().enabled());
  EXPECT_EQ(server.take_log(),
            (Log{"Connected 0", "Called 0 go", "Called 0 stop", "Disconnected 0 ClosePipe 0"}));
}

TEST(SluiceServer, EmptyRequestsAndRepliesTravel) {
  ServedSluice server;
  server.sluice.Listen();
  // The handler returns no bytes, so the empty request and the empty reply both make the round
  // trip.
  server.reply = [](const Bytes&) { return Bytes{}; };
  auto client = make_client();
  Bytes response(8);
  EXPECT_EQ(server.serve_while([&] { return client->PipeCall({}, response); }), 0);
  // The response buffer shrinks to zero to match the empty reply.
  EXPECT_TRUE(response.empty());
  server.poll_until_logged(3);
  // The log holds Connected, Called and Disconnected. The Called line ends right after the space
  // because the request had no text.
  EXPECT_EQ(server.take_log()[1], "Called 0 ");
}

TEST(SluiceServer, AFirstRequestTooLongEndsOnlyItsOwnConnection) {
  ServedSluice server;
  server.sluice.SetMaxRequest(16);
  server.sluice.Listen();
  // Both clients wait in the pipe's queue before the server polls.
  auto greedy = make_client(2000);
  auto patient = make_client(2000);
  Bytes response(8);
  auto greedy_call =
      std::async(std::launch::async, [&] { return greedy->PipeCall(Bytes(17, 'b'), response); });
  // The sleeps set the order in the pipe's queue. The greedy client connects and sends its 17
  // bytes first, the patient one starts its open 50 ms later, and polling begins after another 50
  // ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  auto patient_open = std::async(std::launch::async, [&] { return patient->OpenPipe(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The loop polls until the patient open finishes or 5 s pass.
  while (patient_open.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready &&
         std::chrono::steady_clock::now() < limit) {
    server.timer().fire();
  }
  // Only the greedy call fails. The patient client's open succeeds and its later call is served
  // normally.
  EXPECT_NE(greedy_call.get(), 0);
  EXPECT_EQ(patient_open.get(), 0);
  Bytes reply(8);
  EXPECT_EQ(server.serve_while([&] { return patient->PipeCall(bytes_of("hello"), reply); }), 0);
  EXPECT_EQ(text_of(reply), "OK");
}

TEST(SluiceServer, AHandlerSeesWhetherItsCallerStillWaitsForTheReply) {
  ServedSluice server;
  server.sluice.SetMaxClients(4);
  server.sluice.Listen();
  std::vector<bool> gone;
  // This replaces ServedSluice's logging handler, so no Called lines are logged in this test.
  server.sluice.Called = [&](std::int32_t pipe, const Bytes&, Bytes& response) {
    gone.push_back(server.sluice.ClientGone(pipe));
    response = bytes_of("OK");
  };
  auto waiting = make_client();
  ASSERT_EQ(server.serve_while([&] { return waiting->OpenPipe(); }), 0);
  Bytes response(16);
  EXPECT_EQ(server.serve_while([&] { return waiting->PipeCall(bytes_of("start"), response); }), 0);

  // A caller whose wait for the reply runs out before the server reads its request.
  ostrel::platform::PipeOptions impatient;
  // A 50 ms reply allowance makes the caller give up on the reply soon after sending.
  impatient.reply_allowance = std::chrono::milliseconds(50);
  auto hasty = make_client(100, impatient);
  ASSERT_EQ(server.serve_while([&] { return hasty->OpenPipe(); }), 0);
  // Nobody polls during this call, so it times out with 121 while its request is still unread by
  // the server.
  EXPECT_EQ(hasty->PipeCall(bytes_of("start"), response), 121);
  // Polling afterwards lets the server read the abandoned request and run the handler for it, at
  // most 100 ticks.
  for (int poll = 0; poll < 100 && gone.size() < 2; ++poll) server.timer().fire();
  // ClientGone is false for the caller that waited and true for the one whose wait had run out.
  EXPECT_EQ(gone, (std::vector<bool>{false, true}));
  // Slot 99 lies beyond the four slots allowed and also counts as gone.
  EXPECT_TRUE(server.sluice.ClientGone(99));
}
