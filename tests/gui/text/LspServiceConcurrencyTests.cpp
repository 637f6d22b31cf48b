// The service's threads at once: its handshake and the configuration answers on the event
// thread while the GUI thread sends requests through the same client, then the stop, which
// waits for the event thread.

#include "gui/text/lsp/LspService.h"

#include "gui/text/lsp/LspClient.h"
#include "gui/text/lsp/LspMessageHandler.h"
#include "tests/gui/text/LspServiceTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using LspServiceConcurrencyTest = LspServiceTest;

TEST_F(LspServiceConcurrencyTest, TheHandshakeAnswersAndRequestsRunSideBySideAndTheStopWaitsForTheThread) {
  using json = nlohmann::json;
  constexpr int kRequests = 100;
  const json configuration = {{"id", "configuration"},
                              {"jsonrpc", "2.0"},
                              {"method", "workspace/configuration"},
                              {"params", {{"items", json::array({json::object()})}}}};
  WriteStandInRules(mFolder, {{"afterInitialized", json::array({configuration})},
                              {"replies", {{"test/echo", {{"result", 1}, {"thenSend", json::array({configuration})}}}}}});
  TPtr<TLspService> service = TLspService::Acquire(Settings(u"/concurrent/"));
  const auto answered = std::make_shared<std::atomic<int>>(0);
  // Sent at once, while the handshake is still under way on the event thread.
  for (int index = 0; index < kRequests; ++index) {
    service->Client()->SendRequest("test/echo", json(), {service->MessageHandler(), [answered](const json&) { ++*answered; }});
  }
  EXPECT_TRUE(WaitUntilGui([&] { return service->IsReady() && answered->load() == kRequests; }));
  EXPECT_TRUE(WaitUntilGui([&] {
    int answers = 0;
    for (const TLspLoggedFrame& frame : ReadStandInFrames(mFolder)) {
      answers += frame.mMessage.value("id", json()) == json("configuration") && frame.mMessage.contains("result") ? 1 : 0;
    }
    return answers == kRequests + 1;
  }));
  const int threads = TLspService::LiveEventThreadCount();
  TLspService::ReleaseAll();
  service = nullptr;
  EXPECT_EQ(mLog.Count("LSP-Service", "Timeout"), 0);
  EXPECT_TRUE(WaitUntilGui([&] { return TLspService::LiveEventThreadCount() == threads - 1; }));
}
