// The client's two writers and the handler's two sides at once: the GUI thread sends requests
// and registers their reply handlers while the event thread dispatches the replies and answers
// the server's own requests through the same pipe.

#include "gui/text/lsp/LspClient.h"

#include "gui/text/lsp/LspMessageHandler.h"
#include "tests/gui/text/LspServiceTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using LspClientConcurrencyTest = LspServiceTest;

TEST_F(LspClientConcurrencyTest, RequestsFromTheGuiThreadAndAnswersFromTheEventThreadKeepTheirFrames) {
  using json = nlohmann::json;
  constexpr int kRequests = 300;
  WriteStandInRules(mFolder, {{"replies",
                               {{"test/echo",
                                 {{"result", 1},
                                  {"thenSend", json::array({{{"id", "configuration"},
                                                             {"jsonrpc", "2.0"},
                                                             {"method", "workspace/configuration"},
                                                             {"params", {{"items", json::array()}}}}})}}}}}});
  const TPtr<TLspClient> client = StartStandIn();
  const TPtr<TLspMapMessageHandler> handler = new TLspMapMessageHandler();
  std::atomic<int> configurationAnswers{0};
  handler->SetConfigurationRequestHandler([&](json, const json&) {
    ++configurationAnswers;
    return json::array({json::object()});
  });
  std::thread events([client, handler] { RunLspMessageLoop(*client, *handler); });

  std::atomic<int> answered{0};
  for (int index = 0; index < kRequests; ++index) {
    client->SendRequest("test/echo", {{"n", index}}, {handler.Get(), [&](const json&) { ++answered; }});
  }
  EXPECT_TRUE(WaitUntil([&] { return answered.load() == kRequests && configurationAnswers.load() == kRequests; },
                        nullptr));
  EXPECT_TRUE(WaitUntil([&] { return int(StandInMessages(mFolder, "test/echo").size()) == kRequests; }, nullptr));
  client->SendNotification("exit", json());
  client->Stop(2000);
  events.join();

  int configurationFrames = 0;
  for (const TLspLoggedFrame& frame : ReadStandInFrames(mFolder)) {
    ASSERT_FALSE(frame.mMessage.is_discarded()) << "a frame was interleaved: " << frame.mBody;
    configurationFrames += frame.mMessage.value("id", json()) == json("configuration") ? 1 : 0;
  }
  EXPECT_EQ(configurationFrames, kRequests);
}

// A server that reads nothing, written to from two threads (the GUI thread's notifications, the
// event thread's answers) while a third gives it up: every write returns, no frame is cut into
// another, and once it is given up nothing more is taken and nothing waits.
TEST_F(LspClientConcurrencyTest, WritersOnTwoThreadsAndAGiveUpOnAThirdLeaveNothingWaiting) {
  using json = nlohmann::json;
  WriteStandInRules(mFolder, {{"stopReadingAfter", "test/hold"}});
  const TPtr<TLspClient> client = StartStandIn();
  client->SendNotification("test/hold", json());
  ASSERT_TRUE(WaitForMessage("test/hold"));
  std::atomic<bool> stopped{false};
  const auto write = [&](const char* method) {
    const std::string filler(4096, 'w');
    while (!stopped.load()) {
      client->SendNotification(method, filler);
    }
  };
  std::thread gui([&] { write("test/gui"); });
  std::thread events([&] { write("test/events"); });
  // Well past what the pipe holds, then given up from a third thread.
  EXPECT_TRUE(WaitUntil([&] { return client->QueuedBytes() > 2 * 1048576; }, nullptr));
  std::thread([&] { client->Stop(0); }).join();
  EXPECT_FALSE(client->IsRunning());
  EXPECT_EQ(client->Write("late"), 0u);
  stopped = true;
  gui.join();
  events.join();
  EXPECT_TRUE(WaitUntil([&] { return client->QueuedBytes() == 0; }, nullptr));
}
