// gtest before Xlib, whose None macro would break it.
#include <gtest/gtest.h>

#include "tests/app/AppTestSupport.h"

#include "app/platform/x11/X11Clipboard.h"

#include "app/application/Clipboard.h"
#include "app/clipboard/Clipboards.h"
#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "base/core/LogEntry.h"
#include "base/files/FileOperations.h"
#include "base/folders/TemporaryFolders.h"
#include "tests/app/X11OtherProgram.h"
#include "tests/support/XvfbServer.h"

#include <X11/Xatom.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <future>
#include <random>
#include <thread>

#include <poll.h>

namespace {

// The log observer is a free function, so it reaches the running test's list through this pointer.
// Null drops the entries.
std::vector<std::string>* gX11ClipboardLog = nullptr;

void RecordX11ClipboardLog(const TString& category, const TString& text) {
  if (gX11ClipboardLog && category == TString(u"Clipboard")) {
    gX11ClipboardLog->push_back(text.ToStdString(TString::kEncodingUtf8));
  }
}

class X11ClipboardTest : public AppFrameworkTest {
protected:
  // GoogleTest calls TearDown even when this is left early by a skip or a failed assertion, so the
  // members set further down may still be null there.
  void SetUp() override {
    AppFrameworkTest::SetUp();
    if (!mServer.Start()) {
      GTEST_SKIP() << mServer.Failure();
    }
    mDisplay = XOpenDisplay(mServer.DisplayName().c_str());
    ASSERT_NE(mDisplay, nullptr);
    mClipboard = std::make_unique<TX11SystemClipboard>(mDisplay);
    // The system clipboard is in place before the windowing layer starts, and the XML clipboard is
    // registered after it.
    SetSystemClipboard(mClipboard.get());
    gX11ClipboardLog = &mLog;
    SetLogEntryObserver(&RecordX11ClipboardLog);
    StartWindowing();
    RegisterXmlClipboard(TString(u"FilterDeviceClipboard"));
  }
  void TearDown() override {
    // The framework is taken down while the system clipboard is still installed. After that the
    // global pointer is cleared before the object goes, and the object goes before the display it
    // was made with is closed.
    AppFrameworkTest::TearDown();
    SetLogEntryObserver(nullptr);
    gX11ClipboardLog = nullptr;
    SetSystemClipboard(nullptr);
    mClipboard.reset();
    if (mDisplay) {
      XCloseDisplay(mDisplay);
    }
  }

  static TClipboard& Text() { return *TClipboardGlobals::Instance()->TextClipboard(); }
  static TClipboard& Audio() { return *TClipboardGlobals::Instance()->AudioClipboard(); }
  static void Send(TApplicationEvent* event) { TApplicationEventQueue::Instance()->SendEvent(event); }

  // Runs the other program's step on its thread while the program's loop serves the clipboard.
  template <class TStep>
  auto WhileServing(TStep step) {
    // An X selection is not stored in the server: its owner has to answer each request. The step
    // therefore waits on its own thread while this one answers every 2 milliseconds or so.
    // Variables the step writes may be read once get() has returned.
    auto result = std::async(std::launch::async, step);
    while (result.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
      mClipboard->ProcessPendingEvents();
    }
    return result.get();
  }

  TXvfbServer mServer;
  Display* mDisplay = nullptr;
  std::unique_ptr<TX11SystemClipboard> mClipboard;
  std::vector<std::string> mLog;
};

TEST_F(X11ClipboardTest, TheExportedTextIsReadByAnotherProgramAsUtf8) {
  TOtherX11Program other(mServer.DisplayName());
  ASSERT_TRUE(other.IsOpen());
  // 13 characters, of which ü and ß take two bytes each in UTF-8, so 15 bytes are expected below.
  Text().SetText(TString(u"Gr\u00fc\u00dfe, C-4 01"));
  // Deactivation is what exports the text and makes this program the owner of the selection.
  Send(new TAppDeactivatedEvent());
  EXPECT_TRUE(mClipboard->OwnsSelection());

  std::vector<uint8_t> bytes;
  std::string type;
  bool incremental = false;
  const auto offeredTargets = [&] {
    EXPECT_TRUE(WhileServing([&] { return other.Read("TARGETS", bytes, type, incremental); }));
    std::vector<std::string> targets;
    // Xlib delivers 32-bit property items as an array of long, so the count comes from
    // sizeof(long). With 8-byte longs, 24 bytes are three targets.
    for (size_t index = 0; index < bytes.size() / sizeof(long); ++index) {
      targets.push_back(other.NameOf(static_cast<Atom>(reinterpret_cast<const long*>(bytes.data())[index])));
    }
    return targets;
  };
  SetClipboardUsesPrivateFormat(false);
  EXPECT_EQ(offeredTargets(), (std::vector<std::string>{"TARGETS", "UTF8_STRING", "text/plain;charset=utf-8"}));
  // Nothing is exported again between the two reads: the switch alone adds the fourth target.
  SetClipboardUsesPrivateFormat(true);
  EXPECT_EQ(offeredTargets(), (std::vector<std::string>{"TARGETS", "UTF8_STRING", "text/plain;charset=utf-8",
                                                        "application/x-korvane-lumbo-text"}));
  ASSERT_TRUE(WhileServing([&] { return other.Read("application/x-korvane-lumbo-text", bytes, type, incremental); }));
  EXPECT_EQ(bytes.size(), 15u);

  ASSERT_TRUE(WhileServing([&] { return other.Read("UTF8_STRING", bytes, type, incremental); }));
  EXPECT_EQ(type, "UTF8_STRING");
  // The literal is split because a hex escape takes all hex digits that follow, and the e would
  // become part of it.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Gr\xc3\xbc\xc3\x9f" "e, C-4 01");
  // The audio clipboard was given nothing, so this target was not in the list and the request has
  // to fail.
  EXPECT_FALSE(WhileServing([&] { return other.Read("audio/wav", bytes, type, incremental); }));
}

TEST_F(X11ClipboardTest, AnotherProgramsTextIsImportedOnActivationButTheOwnExportIsNot) {
  TOtherX11Program other(mServer.DisplayName());
  ASSERT_TRUE(other.IsOpen());
  // The import runs inside Send on this thread and waits for the owner, so the other program has
  // to answer on a second one. The thread is joined before the lambda returns, since it uses the
  // local stop flag.
  const auto activateWhileOtherServes = [&](const std::string& text) {
    other.Own(text);
    std::atomic<bool> stop{false};
    std::thread server([&] { other.Serve(stop); });
    Send(new TAppActivatedEvent());
    stop = true;
    server.join();
  };

  activateWhileOtherServes("from the other program");
  EXPECT_EQ(Text().GetText(), TString(u"from the other program"));

  // The line break before the declaration must not hide that this is XML. The root element's name
  // matches the clipboard registered in SetUp.
  activateWhileOtherServes("\n<?xml version=\"1.0\"?><FilterDeviceClipboard doc_version=\"1\"/>");
  EXPECT_EQ(Text().GetText(), TString(u"from the other program")) << "XML goes to its own clipboard";
  EXPECT_TRUE(FindXmlClipboard(TString(u"FilterDeviceClipboard"))->HasContent());

  // An answer of another type than asked is dropped.
  other.mReplyType = XA_INTEGER;
  activateWhileOtherServes("typed wrongly");
  EXPECT_EQ(Text().GetText(), TString(u"from the other program"));
  // One entry in total also shows that the two imports before this one logged nothing.
  EXPECT_EQ(mLog, std::vector<std::string>{"The system clipboard's content has an unexpected type: it is ignored"});

  Text().SetText(TString(u"our own"));
  Send(new TAppDeactivatedEvent());
  const int32_t sequence = mClipboard->SequenceNumber();
  // This program owns the selection after the export, so even a direct import is turned down, and
  // the sequence number stays where it was.
  EXPECT_FALSE(Text().ImportFromSystemClipboard(0));
  EXPECT_EQ(mClipboard->SequenceNumber(), sequence);
  EXPECT_EQ(Text().GetText(), TString(u"our own"));
}

// The size an incremental owner announces is a lower bound: a longer transfer is taken whole.
TEST_F(X11ClipboardTest, AnIncrementalTransferLongerThanAnnouncedIsTakenWhole) {
  TOtherX11Program other(mServer.DisplayName());
  ASSERT_TRUE(other.IsOpen());
  std::string text;
  while (text.size() < 10000) {
    // Each line carries the length reached so far, so the lines differ and a lost, doubled or
    // swapped chunk would show in the comparison.
    text += "C-4 01 .. " + std::to_string(text.size()) + "\n";
  }
  // The text has at least 10000 bytes, so it takes ten chunks or more and is at least a hundred
  // times as long as announced.
  other.mIncrementalChunk = 1000;
  other.mIncrementalAnnounced = 100;
  other.Own(text);
  std::atomic<bool> stop{false};
  std::thread server([&] { other.Serve(stop); });
  Send(new TAppActivatedEvent());
  stop = true;
  server.join();
  // The message is evaluated on failure alone, so front() is not called on an empty list.
  EXPECT_TRUE(mLog.empty()) << mLog.front();
  EXPECT_EQ(Text().GetText(), TString(text.c_str()));
}

// An owner that never ends its incremental transfer, each chunk in time: the import gives up
// once the transfer's bound is over, and the clipboard keeps what it had.
TEST_F(X11ClipboardTest, AnIncrementalTransferWithoutEndIsGivenUp) {
  TOtherX11Program other(mServer.DisplayName());
  ASSERT_TRUE(other.IsOpen());
  Text().SetText(TString(u"unchanged"));
  // Exported first, so the other program takes the selection away from this one and the activation
  // has something foreign to import.
  Send(new TAppDeactivatedEvent());
  other.mIncrementalChunk = 100;
  other.mIncrementalAnnounced = 100;
  other.mIncrementalEndless = true;
  other.Own("C-4 01 .. again and again\n");
  std::atomic<bool> stop{false};
  std::thread server([&] { other.Serve(stop); });
  Send(new TAppActivatedEvent());
  stop = true;
  server.join();
  EXPECT_EQ(Text().GetText(), TString(u"unchanged"));
  EXPECT_EQ(mLog,
            std::vector<std::string>{
                "The system clipboard's owner did not end its transfer in time: its content is ignored"});
}

TEST_F(X11ClipboardTest, AFourMegabyteWaveCrossesIncrementallyBothWays) {
  std::vector<uint8_t> wave = {'R', 'I', 'F', 'F', 0, 0, 0x40, 0, 'W', 'A', 'V', 'E'};
  // The fixed seed gives the same bytes in each run. The standard defines the sequence of this
  // generator.
  std::mt19937 random(1234);
  while (wave.size() < 4u * 1024 * 1024) {
    wave.push_back(static_cast<uint8_t>(random()));
  }
  const TString path = UniqueTempFilePath(TemporaryDirectory(), TString(u".wav"));
  WriteTextFile(path.ToStdString(TString::kEncodingUtf8), std::string(wave.begin(), wave.end()));

  // Out: to a client reading "audio/wav".
  TOtherX11Program other(mServer.DisplayName());
  ASSERT_TRUE(other.IsOpen());
  // The audio clipboard is given a path, while the other program receives the bytes of the file.
  Audio().SetFilePath(path);
  Send(new TAppDeactivatedEvent());
  std::vector<uint8_t> bytes;
  std::string type;
  bool incremental = false;
  ASSERT_TRUE(WhileServing([&] { return other.Read("audio/wav", bytes, type, incremental); }))
      << "incremental " << incremental << " bytes " << bytes.size() << " owner " << mClipboard->OwnsSelection();
  EXPECT_TRUE(incremental) << "larger than the server's request size";
  EXPECT_EQ(type, "audio/wav");
  EXPECT_TRUE(bytes == wave);

  // In: from another program that offers it incrementally too.
  Display* theirDisplay = XOpenDisplay(mServer.DisplayName().c_str());
  ASSERT_NE(theirDisplay, nullptr);
  {
    // Works on a second connection, so to the server it is a separate client. The block ends its
    // life before that connection is closed.
    TX11SystemClipboard theirs(theirDisplay);
    // Everything after the 12 header bytes is turned round, so the import cannot pass by handing
    // back the wave exported above.
    std::reverse(wave.begin() + 12, wave.end());
    ASSERT_TRUE(theirs.Write(TSystemClipboardFormat::kWave, wave));
    std::atomic<bool> stop{false};
    std::thread server([&] {
      while (!stop.load()) {
        theirs.ProcessPendingEvents();
        // Waits up to 2 milliseconds for data from the server, so the loop neither spins nor
        // notices the stop flag late.
        pollfd descriptor{ConnectionNumber(theirDisplay), POLLIN, 0};
        poll(&descriptor, 1, 2);
      }
    });
    Send(new TAppActivatedEvent());
    stop = true;
    server.join();
  }
  XCloseDisplay(theirDisplay);
  EXPECT_TRUE(mLog.empty()) << mLog.front();
  const std::string imported = ReadTextFile(Audio().GetFilePath().ToStdString(TString::kEncodingUtf8));
  // The import gets a file of its own, and the exported file is not the one the clipboard names
  // afterwards.
  EXPECT_NE(Audio().GetFilePath(), path);
  // Compared as a plain condition, because a failing EXPECT_EQ would print both strings of four
  // megabytes.
  EXPECT_TRUE(imported == std::string(wave.begin(), wave.end()));
  // The length is given because the header holds zero bytes, and the first would end the literal.
  EXPECT_EQ(imported.substr(0, 12), std::string("RIFF\0\0\x40\0WAVE", 12));
}

TEST_F(X11ClipboardTest, AnOwnerThatNeverAnswersCostsOneBoundedWait) {
  TOtherX11Program other(mServer.DisplayName());
  ASSERT_TRUE(other.IsOpen());
  Text().SetText(TString(u"unchanged"));
  Send(new TAppDeactivatedEvent());
  // Takes the selection, but no thread calls Serve, so requests stay unanswered.
  other.Own("never sent");

  const auto start = std::chrono::steady_clock::now();
  Send(new TAppActivatedEvent());
  // Timed together with the activation: the refresh must not wait for the silent owner a second
  // time. The lower bound shows that one wait did happen, with 20 milliseconds of slack.
  RefreshClipboardsFromSystem();
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(elapsed, TX11SystemClipboard::kReadTimeoutMilliseconds - 20);
  EXPECT_LT(elapsed, TX11SystemClipboard::kReadTimeoutMilliseconds + 700);
  EXPECT_EQ(Text().GetText(), TString(u"unchanged"));
  ASSERT_FALSE(mLog.empty());
  EXPECT_EQ(mLog.front(), "The system clipboard's owner did not answer in time: its content is ignored");
}

}  // namespace
