// Sluice's properties: fresh values, setter rules and texts.
#include "pipecall/sluice.h"
#include "pipecall/sluice_test_support.h"
#include "platform/pipe_transport/pipe_names.h"
#include "support/test_support.h"

using namespace ostrel::pipecall;
using namespace ostrel::test;

// A fresh Sluice is pstFree, which is 0, with server "." and limits of 1 client and 1024 bytes
// each way; Version is 1.0001 while major and minor are both 1.
TEST(SluiceProperties, FreshValues) {
  Sluice sluice;
  EXPECT_EQ(sluice.State(), PipeState::pstFree);
  EXPECT_EQ(static_cast<int>(sluice.State()), 0);
  EXPECT_EQ(sluice.Timeout(), 0);
  EXPECT_EQ(sluice.Server(), ".");
  EXPECT_EQ(sluice.PipeName(), "");
  EXPECT_EQ(sluice.MaxClients(), 1);
  EXPECT_EQ(sluice.MaxRequest(), 1024);
  EXPECT_EQ(sluice.MaxResponse(), 1024);
  EXPECT_DOUBLE_EQ(sluice.Version(), 1.0001);
  EXPECT_EQ(sluice.VersionMajor(), 1);
  EXPECT_EQ(sluice.VersionMinor(), 1);
  EXPECT_EQ(sluice.ComputerName(), ostrel::platform::local_computer_name());
  EXPECT_FALSE(sluice.tmrPoll().enabled());
}

// Each setter either accepts, raising nothing so the number is 0, or raises 5 with a description
// and leaves all four properties as they were.
TEST(SluiceProperties, SettersCheckTheirRulesAndKeepTheOldValue) {
  Sluice sluice;
  struct Case {
    std::function<void()> set;
    std::string description;  // empty: accepted
  };
  // MaxClients runs from 1 to 255, with 255 described as unlimited.
  const std::string clients = "MaxClients must be from 1 to 255 (unlimited)";
  const std::string request = "MaxRequest must be from 1 to 65536";
  const std::string response = "MaxResponse must be from 1 to 65536";
  const std::string name = "Cannot contain \"\\\" or NUL characters";
  // The cases run in order on one object, so the last value each setter accepted is what remains
  // afterwards.
  const Case cases[] = {
      {[&] { sluice.SetMaxClients(0); }, clients},
      {[&] { sluice.SetMaxClients(256); }, clients},
      {[&] { sluice.SetMaxClients(-1); }, clients},
      {[&] { sluice.SetMaxClients(255); }, ""},
      {[&] { sluice.SetMaxClients(1); }, ""},
      {[&] { sluice.SetMaxRequest(0); }, request},
      {[&] { sluice.SetMaxRequest(65537); }, request},
      {[&] { sluice.SetMaxRequest(65536); }, ""},
      {[&] { sluice.SetMaxResponse(0); }, response},
      {[&] { sluice.SetMaxResponse(65537); }, response},
      {[&] { sluice.SetMaxResponse(65536); }, ""},
      {[&] { sluice.SetPipeName("a\\b"); }, name},
      {[&] { sluice.SetPipeName(std::string("a\0b", 3)); }, name},
      {[&] { sluice.SetPipeName(""); }, ""},
      {[&] { sluice.SetPipeName("Pelorus_Server"); }, ""},
  };
  for (const auto& c : cases) {
    // The snapshot is taken before every case, so it can be compared after a refusal.
    const auto before = std::tuple(sluice.MaxClients(), sluice.MaxRequest(), sluice.MaxResponse(),
                                   sluice.PipeName());
    const auto [number, description] = raised_by(c.set);
    if (c.description.empty()) {
      // The description is printed, in case an accepted value is unexpectedly refused.
      EXPECT_EQ(number, 0) << description;
    } else {
      EXPECT_EQ(number, 5);
      EXPECT_EQ(description, c.description);
      EXPECT_EQ(before, std::tuple(sluice.MaxClients(), sluice.MaxRequest(), sluice.MaxResponse(),
                                   sluice.PipeName()));
    }
  }
  EXPECT_EQ(sluice.MaxClients(), 1);
  EXPECT_EQ(sluice.MaxRequest(), 65536);
  EXPECT_EQ(sluice.MaxResponse(), 65536);
  EXPECT_EQ(sluice.PipeName(), "Pelorus_Server");
  // Timeout and Server check no rule here: a negative timeout such as -7 is kept.
  sluice.SetTimeout(-7);
  sluice.SetServer("node07");
  EXPECT_EQ(sluice.Timeout(), -7);
}

// While the server listens and the client is connected, neither is pstFree, so every setter on
// both raises 5 with the same text.
TEST(SluiceProperties, EverySetterRefusesWhileListeningOrConnected) {
  ServedSluice server;
  server.sluice.Listen();
  auto client = make_client();
  ASSERT_EQ(server.serve_while([&] { return client->OpenPipe(); }), 0);
  for (Sluice* sluice : {&server.sluice, client.get()}) {
    const std::function<void()> setters[] = {
        [&] { sluice->SetMaxClients(2); },   [&] { sluice->SetMaxRequest(10); },
        [&] { sluice->SetMaxResponse(10); }, [&] { sluice->SetPipeName("other"); },
        [&] { sluice->SetServer("."); },     [&] { sluice->SetTimeout(5); }};
    for (const auto& set : setters) {
      EXPECT_EQ(
          raised_by(set),
          std::pair(std::int32_t{5}, std::string("Can only be changed while State = pstFree")));
    }
  }
  // Refused setters changed nothing: MaxClients is still 1 and the client keeps the test pipe's
  // name.
  EXPECT_EQ(server.sluice.MaxClients(), 1);
  EXPECT_EQ(client->PipeName(), test_pipe);
}

TEST(SluiceProperties, ReasonNames) {
  const char* names[] = {"NoReason",       "ConnectFailed",    "ClientDisconnect", "ClosePipe",
                         "RequestTooLong", "ResponseTooShort", "ReadError",        "WriteError"};
  for (int i = 0; i < 8; ++i) {
    // The cast relies on the reasons being numbered 0 to 7 in this order.
    EXPECT_EQ(disconnect_reason_name(static_cast<DisconnectReason>(i)), names[i]);
  }
}
