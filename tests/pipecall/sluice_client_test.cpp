// Sluice's client side: misuse, reply sizes, single calls, failures returned as codes, and
// a pipe of another computer.
#include "pipecall/sluice.h"
#include "pipecall/sluice_test_support.h"
#include "support/test_support.h"

using namespace ostrel::pipecall;
using namespace ostrel::test;

TEST(SluiceClient, MisuseRaisesError5) {
  ServedSluice server;
  Bytes response(8);
  // A fresh Sluice has an empty PipeName, so calling is refused with error 5.
  EXPECT_EQ(raised_by([&] { Sluice().PipeCall(bytes_of("x"), response); }),
            std::pair(std::int32_t{5}, std::string("PipeName is required (cannot be empty) to "
                                                   "make calls while State = pstFree")));
  // Once listening, the server is no longer pstFree, so opening or calling through it is refused.
  server.sluice.Listen();
  const std::pair<std::int32_t, std::string> opened_while_busy{
      5, "Pipe can only be opened while State = pstFree"};
  EXPECT_EQ(raised_by([&] { server.sluice.OpenPipe(); }), opened_while_busy);
  EXPECT_EQ(raised_by([&] { server.sluice.PipeCall(bytes_of("x"), response); }),
            std::pair(std::int32_t{5}, std::string("Cannot make calls while listening")));

  auto client = make_client();
  // The server serves while the client opens; 0 means connected.
  ASSERT_EQ(server.serve_while([&] { return client->OpenPipe(); }), 0);
  EXPECT_EQ(raised_by([&] { client->OpenPipe(); }), opened_while_busy);
  // Listen on a connected client raises a different number, and only the number is checked.
  EXPECT_EQ(raised_by([&] { client->Listen(); }).first, static_cast<std::int32_t>(0x80048A04));
}

TEST(SluiceClient, ReplyIsShrunkToWhatArrivedAndALongerOneReturns234) {
  ServedSluice server;
  server.sluice.Listen();
  server.reply = [](const Bytes& request) { return request; };  // echo
  auto client = make_client();
  ASSERT_EQ(server.serve_while([&] { return client->OpenPipe(); }), 0);
  const auto call = [&](std::string_view request, size_t capacity) {
    // The buffer is filled with dots first, so an unshrunk buffer would show up: "OK!!" into 256
    // bytes must come back as exactly 4.
    Bytes response(capacity, '.');
    const auto code =
        server.serve_while([&] { return client->PipeCall(bytes_of(request), response); });
    return std::pair{code, text_of(response)};
  };
  EXPECT_EQ(call("OK!!", 256), std::pair(0, std::string("OK!!")));
  EXPECT_EQ(call("12345678", 8), std::pair(0, std::string("12345678")));
  // A nine-byte reply into an eight-byte buffer keeps the first eight bytes and returns 234; the
  // next call still succeeds over the same connection.
  EXPECT_EQ(call("123456789", 8), std::pair(234, std::string("12345678")));
  EXPECT_EQ(call("again", 8), std::pair(0, std::string("again")));
}

TEST(SluiceClient, FailuresComeBackAsCodes) {
  // Even with 2000 given to make_client, the missing pipe must fail within a second.
  auto client = make_client(2000);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client->OpenPipe(), 121);  // no such pipe: the wait fails at once
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(client->LastWaitError(), 2);  // ... and says why
  EXPECT_EQ(client->State(), PipeState::pstFree);
  Bytes response(8);
  // Calling with no open pipe returns 2 rather than raising, and leaves the response buffer at its
  // size of 8.
  EXPECT_EQ(client->PipeCall(bytes_of("x"), response), 2);
  EXPECT_EQ(response.size(), 8u);
  client->ClosePipe();
  EXPECT_EQ(client->State(), PipeState::pstFree);
}

TEST(SluiceClient, ReachesAPipeOfAnotherComputerThroughTheRelay) {
  ScratchFolder folder;
  const auto ssh = folder / "ssh";
  // The script given as the ssh program skips its arguments up to "--", shifts past it and the
  // argument that follows, and runs the rest through /bin/sh on this machine.
  write_file(
      ssh,
      "#!/bin/sh\nwhile [ \"$1\" != \"--\" ]; do shift; done\nshift 2\nexec /bin/sh -c \"$*\"\n");
  // owner_all makes the script executable.
  std::filesystem::permissions(ssh, std::filesystem::perms::owner_all);
  ostrel::platform::PipeOptions options;
  options.ssh_program = ssh.string();
  options.relay_command = {program_path("ostrel_pipe_relay").string()};

  ServedSluice server;
  server.sluice.Listen();
  auto client = make_client(0, options);
  // Naming another server makes the client go through ssh_program and relay_command.
  client->SetServer("node07");
  ASSERT_EQ(server.serve_while([&] { return client->OpenPipe(); }), 0);
  Bytes response(8);
  EXPECT_EQ(server.serve_while([&] { return client->PipeCall(bytes_of("Num pipes:"), response); }),
            0);
  EXPECT_EQ(text_of(response), "OK");
  client->ClosePipe();
  // After ClosePipe the server's third log entry records the disconnect, with reason
  // ClientDisconnect and 109.
  server.poll_until_logged(3);
  EXPECT_EQ(server.log.back(), "Disconnected 0 ClientDisconnect 109");
}
