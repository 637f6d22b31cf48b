/*
 * Drives the text, audio and XML clipboards through the program's start-up, activation and
 * deactivation, and checks what crosses over to a fake desktop clipboard. Deactivation exports
 * what was written last, and activation imports when the desktop's sequence number differs from
 * the one recorded. The fixture observes this from three sides: the fake's call counters, a
 * listener that counts change events, and the log lines of one category. The fake has to be
 * installed before windowing starts, because the start-up itself already imports.
 */
#include "app/clipboard/Clipboards.h"

#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "app/platform/SystemClipboard.h"
#include "base/core/LogEntry.h"
#include "base/files/FileOperations.h"
#include "base/folders/TemporaryFolders.h"
#include "base/globals/GlobalStorage.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// The desktop's clipboard as another program sees it: its copies raise the sequence number,
// the program's own writes do not.
class TFakeSystemClipboard : public TSystemClipboard {
public:
  bool CanOpen() override { return mCanOpen; }
  int32_t SequenceNumber() override { return mSequence; }
  // Notes the format before answering, so a test can prove that a format was not even asked for.
  // The fake holds one format at a time.
  bool IsFormatAvailable(TSystemClipboardFormat format) override {
    mAskedFormats.push_back(format);
    return mHasContent && mFormat == format;
  }
  bool Read(TSystemClipboardFormat format, std::vector<uint8_t>& bytes) override {
    // Counted before the check, so an unchanged count means that no read was attempted at all, not
    // merely that none succeeded.
    ++mReads;
    if (!mHasContent || mFormat != format) {
      return false;
    }
    bytes = mBytes;
    return true;
  }
  bool Write(TSystemClipboardFormat format, std::vector<uint8_t> bytes) override {
    // Counts attempts, refused ones included. A refused write leaves the format and bytes as they
    // were.
    ++mWrites;
    if (mRefusesWrites) {
      return false;
    }
    mFormat = format;
    mBytes = std::move(bytes);
    mHasContent = true;
    return true;
  }

  void OtherProgramCopies(TSystemClipboardFormat format, const std::string& bytes) {
    // Without the new number the next activation would find the one it already knows and skip the
    // import.
    ++mSequence;
    mFormat = format;
    mBytes.assign(bytes.begin(), bytes.end());
    mHasContent = true;
  }
  std::string Content() const { return std::string(mBytes.begin(), mBytes.end()); }

  bool mCanOpen = true;
  bool mRefusesWrites = false;
  int32_t mSequence = 7;
  bool mHasContent = false;
  TSystemClipboardFormat mFormat = TSystemClipboardFormat::kText;
  std::vector<uint8_t> mBytes;
  std::vector<TSystemClipboardFormat> mAskedFormats;
  int mReads = 0;
  int mWrites = 0;
};

// Counts the clipboard change events that reach it. Tests compare differences of mChanges, not
// totals, since preparing a test can raise events too.
class TClipboardChangeCounter : public TApplicationEventListener {
public:
  int32_t EventMask() const override { return TApplicationEvent::kApplicationEvents; }
  int32_t HandleEvent(TApplicationEvent* event) override {
    // Compares the exact dynamic type, so an event class derived from
    // TClipboardContentChangedEvent would not be counted.
    if (typeid(*event) == typeid(TClipboardContentChangedEvent)) {
      ++mChanges;
    }
    return 1;
  }
  int mChanges = 0;
};

// Points to the running test's mLog. It is global because the log observer is a plain function
// without a context argument. While it is null, lines are dropped.
std::vector<std::string>* gClipboardLogLines = nullptr;

// Keeps only the category \"Clipboard\", so that other parts of the program may log without
// upsetting tests that compare the whole list.
void RecordClipboardLog(const TString& category, const TString& text) {
  if (gClipboardLogLines && category == TString(u"Clipboard")) {
    gClipboardLogLines->push_back(text.ToStdString(TString::kEncodingUtf8));
  }
}

class ClipboardTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    AppFrameworkTest::SetUp();
    // The fake must be in place before a test calls Start() or StartWindowing(), or the start-up
    // would not talk to it.
    SetSystemClipboard(&mSystem);
    gClipboardLogLines = &mLog;
    SetLogEntryObserver(&RecordClipboardLog);
  }
  // The counter is released first. The fake, the observer and the log pointer stay until the base
  // class is done, so anything its tear-down still logs or exchanges ends in this fixture. They
  // must then be cleared, because they point into members that die with the fixture.
  void TearDown() override {
    mCounter = nullptr;
    AppFrameworkTest::TearDown();
    SetLogEntryObserver(nullptr);
    gClipboardLogLines = nullptr;
    SetSystemClipboard(nullptr);
  }

  // The start-up with two registered document types.
  void Start() {
    StartWindowing();
    RegisterXmlClipboard(TString(u"FilterDeviceClipboard"));
    RegisterXmlClipboard(TString(u"PatternClipboard.BlockBuffer"));
    // Created last, so it cannot count the events of the start-up itself.
    mCounter = TPtr<TClipboardChangeCounter>(new TClipboardChangeCounter());
  }

  // These helpers look the clipboard up on each call instead of keeping a reference, because
  // Instance() depends on the current global storage. It is null after ShutDownClipboardGlobals(),
  // so none of them may be used from then on.
  static TClipboardGlobals& Globals() { return *TClipboardGlobals::Instance(); }
  static TClipboard& Text() { return *Globals().TextClipboard(); }
  static TClipboard& Audio() { return *Globals().AudioClipboard(); }
  // FindXmlClipboard() gives null for a name that is not registered, so this helper and the next
  // one need Start() first.
  static TClipboard& Devices() { return *FindXmlClipboard(TString(u"FilterDeviceClipboard")); }
  static TClipboard& Blocks() { return *FindXmlClipboard(TString(u"PatternClipboard.BlockBuffer")); }

  static void Send(TApplicationEvent* event) { TApplicationEventQueue::Instance()->SendEvent(event); }

  // Creates a .wav file under a unique name and returns its path. The test does not delete it:
  // once the path is set on the audio clipboard, that clipboard removes the file.
  std::string WriteWaveFile(const std::string& bytes) {
    const TString path = UniqueTempFilePath(TemporaryDirectory(), TString(u".wav"));
    WriteTextFile(path.ToStdString(TString::kEncodingUtf8), bytes);
    return path.ToStdString(TString::kEncodingUtf8);
  }

  TFakeSystemClipboard mSystem;
  std::vector<std::string> mLog;
  TPtr<TClipboardChangeCounter> mCounter;
};

TEST_F(ClipboardTest, TheSlotsAreSharedByAllClipboardsAndSelectingOneSendsOneEvent) {
  Start();
  Text().SetText(TString(u"C-4 01"));
  Devices().SetContent("<x/>", 4);
  // Taken after the two writes, so that only the selection below is measured.
  const int changes = mCounter->mChanges;

  Blocks().SelectSlot(3);
  EXPECT_EQ(mCounter->mChanges, changes + 1);
  EXPECT_EQ(Globals().SelectedSlot(), 3);
  EXPECT_FALSE(Text().HasContent());
  EXPECT_FALSE(Devices().HasContent());
  // Slot 3 was chosen through another clipboard, yet it is already current here too, which shows
  // that the selection is shared.
  Text().SelectSlot(3);
  EXPECT_EQ(mCounter->mChanges, changes + 1) << "selecting the current slot changes nothing";

  Text().SetText(TString(u"in slot 3 \u00e9"));
  Text().SelectSlot(0);
  EXPECT_EQ(Text().GetText(), TString(u"C-4 01"));
  EXPECT_EQ(Devices().GetContent(), (std::vector<uint8_t>{'<', 'x', '/', '>'}));
  Text().SelectSlot(3);
  EXPECT_EQ(Text().GetText(), TString(u"in slot 3 \u00e9"));
  // \"in slot 3 \" takes 10 bytes and the accented letter takes 2, which makes 12.
  EXPECT_EQ(Text().GetContent().size(), 12u) << "UTF-8 bytes without terminator";
}

TEST_F(ClipboardTest, OnlyTheLastWriterIsExportedFromTheSlotItWrote) {
  Start();
  // This text stays in slot 0 but is not exported, because the write to Devices() below takes over
  // as the last one.
  Text().SetText(TString(u"first"));
  Text().SelectSlot(2);
  const std::string document = "<?xml version=\"1.0\"?><FilterDeviceClipboard/>";
  Devices().SetContent(document.data(), document.size());
  // Moves on to a third slot, so that the selected slot (1) differs from the written one (2). An
  // export that used the selected slot would find nothing there.
  Text().SelectSlot(1);
  ASSERT_EQ(Globals().LastWriter(), &Devices());
  EXPECT_EQ(Globals().LastWriterSlot(), 2);

  Send(new TAppDeactivatedEvent());
  EXPECT_EQ(mSystem.mWrites, 1);
  EXPECT_EQ(mSystem.Content(), document);
  // The export clears the last writer, which is why the second deactivation below writes nothing.
  EXPECT_EQ(Globals().LastWriter(), nullptr);
  // The number is recorded at export, so the activation below finds it unchanged and does not
  // read.
  EXPECT_EQ(Globals().LastSequenceNumber(), mSystem.mSequence);

  Send(new TAppDeactivatedEvent());
  EXPECT_EQ(mSystem.mWrites, 1) << "nothing new to export";

  // The program's own export does not come back on activation.
  const int reads = mSystem.mReads;
  const int changes = mCounter->mChanges;
  Send(new TAppActivatedEvent());
  EXPECT_EQ(mSystem.mReads, reads);
  EXPECT_EQ(mCounter->mChanges, changes);
}

TEST_F(ClipboardTest, AnImportedTextGoesToTheTextClipboardOrOnlyToTheXmlClipboardOfItsRoot) {
  Start();
  struct TCase {
    std::string mText;
    // The trailing underscore keeps the flag apart from mText, the string that is copied.
    bool mText_, mDevices, mBlocks;
  };
  // White space before the XML declaration is skipped, and the root's name alone picks the
  // clipboard, whatever its attributes. A text that starts with the full \"<?xml\" but has an
  // unknown root or cannot be parsed goes nowhere. \"<?xm\" lacks the last letter of that mark and
  // so counts as plain text.
  const std::vector<TCase> cases = {
      {"plain text", true, false, false},
      {" \r\n\t<?xml version=\"1.0\"?><FilterDeviceClipboard doc_version=\"3\"/>", false, true, false},
      {"<?xml version=\"1.0\"?><PatternClipboard.BlockBuffer/>", false, false, true},
      {"<?xml version=\"1.0\"?><SomethingElse/>", false, false, false},
      {"<?xml broken", false, false, false},
      {"<?xm", true, false, false},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mText);
    // Empty slots, and nothing left to export.
    Text().SetText(TString());
    Devices().SetContent("", 0);
    Blocks().SetContent("", 0);
    Send(new TAppDeactivatedEvent());
    mSystem.OtherProgramCopies(TSystemClipboardFormat::kText, test.mText);
    const int changes = mCounter->mChanges;
    Send(new TAppActivatedEvent());
    EXPECT_EQ(Text().HasContent(), test.mText_);
    EXPECT_EQ(Devices().HasContent(), test.mDevices);
    EXPECT_EQ(Blocks().HasContent(), test.mBlocks);
    // The flags add up as 0 or 1, so an import that is taken raises one event and one that is
    // dropped raises none.
    EXPECT_EQ(mCounter->mChanges - changes, test.mText_ + test.mDevices + test.mBlocks);
    if (test.mText_) {
      EXPECT_EQ(Text().GetText(), TString(test.mText.c_str())) << "stored as it came";
    }
  }
}

TEST_F(ClipboardTest, TheStartUpImportsTextFirstAndAudioOnlyWhenTheTextClipboardTookNothing) {
  mSystem.OtherProgramCopies(TSystemClipboardFormat::kText, "from another program");
  // Calls StartWindowing() directly, as the import under test happens inside it and needs neither
  // XML types nor the counter.
  StartWindowing();
  EXPECT_EQ(Text().GetText(), TString(u"from another program"));
  for (TSystemClipboardFormat format : mSystem.mAskedFormats) {
    EXPECT_NE(format, TSystemClipboardFormat::kWave);
  }
  // The second start-up has to begin with empty clipboards, otherwise the text imported above
  // would still be there.
  ShutDownWindowingAndGraphics();

  mSystem.mAskedFormats.clear();
  mSystem.OtherProgramCopies(TSystemClipboardFormat::kWave, "RIFF....WAVE");
  StartWindowing();
  EXPECT_FALSE(Text().HasContent());
  ASSERT_TRUE(Audio().HasContent());
  EXPECT_EQ(ReadTextFile(Audio().GetFilePath().ToStdString(TString::kEncodingUtf8)), "RIFF....WAVE");
}

TEST_F(ClipboardTest, AnAudioImportReplacesTheSlotsEarlierFileAndTheClipboardDeletesItsFile) {
  Start();
  mSystem.OtherProgramCopies(TSystemClipboardFormat::kWave, "RIFF first");
  Send(new TAppActivatedEvent());
  // The path is kept as a string because the next import replaces it in the slot and deletes the
  // file.
  const std::string first = Audio().GetFilePath().ToStdString(TString::kEncodingUtf8);
  ASSERT_TRUE(std::filesystem::exists(first));

  mSystem.OtherProgramCopies(TSystemClipboardFormat::kWave, "RIFF second");
  Send(new TAppActivatedEvent());
  const std::string second = Audio().GetFilePath().ToStdString(TString::kEncodingUtf8);
  EXPECT_NE(second, first);
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_EQ(ReadTextFile(second), "RIFF second");

  // Exported unchanged, from the file.
  const std::string own = WriteWaveFile("RIFF own bytes");
  // Setting a path also hands over the file: the clipboard deletes it at shut-down, although the
  // test created it.
  Audio().SetFilePath(TString(own.c_str()));
  EXPECT_FALSE(std::filesystem::exists(second)) << "the path set replaces the earlier file";
  Send(new TAppDeactivatedEvent());
  EXPECT_EQ(mSystem.mFormat, TSystemClipboardFormat::kWave);
  EXPECT_EQ(mSystem.Content(), "RIFF own bytes");

  ShutDownWindowingAndGraphics();
  EXPECT_FALSE(std::filesystem::exists(own));
}

TEST_F(ClipboardTest, FailedExchangesAreLoggedAndLeaveTheSlotAsItWas) {
  Start();
  // The attempt ends at opening, so Write() is not reached and mWrites stays 0.
  mSystem.mCanOpen = false;
  Text().SetText(TString(u"kept"));
  Send(new TAppDeactivatedEvent());
  mSystem.mCanOpen = true;
  mSystem.mRefusesWrites = true;
  Devices().SetContent("<y/>", 4);
  Send(new TAppDeactivatedEvent());
  // The audio file is gone: nothing is placed, nothing is logged.
  Audio().SetFilePath(TString(u"/nonexistent/lumbo-clipboard.wav"));
  // Writes are still refused here, so an attempt would have raised mWrites to 2 and added a third
  // log line.
  Send(new TAppDeactivatedEvent());
  EXPECT_EQ(mLog, (std::vector<std::string>{"FAILED to open the system clipboard (Unknown reason)!",
                                            "FAILED to update the system clipboard (Format: XML data)!"}));
  EXPECT_EQ(mSystem.mWrites, 1);

  mSystem.mRefusesWrites = false;
  // The root has no registered clipboard, so the import is dropped and both earlier contents must
  // survive it.
  mSystem.OtherProgramCopies(TSystemClipboardFormat::kText, "<?xml version=\"1.0\"?><Unregistered/>");
  Send(new TAppActivatedEvent());
  EXPECT_EQ(Text().GetText(), TString(u"kept"));
  EXPECT_EQ(Devices().GetContent(), (std::vector<uint8_t>{'<', 'y', '/', '>'}));
}

TEST_F(ClipboardTest, ALaterInstanceGetsItsOwnClipboardsWithTheRegisteredXmlTypes) {
  Start();
  Text().SetText(TString(u"first instance"));
  TClipboardGlobals* const first = TClipboardGlobals::Instance();

  const int32_t second = CreateGlobalStorage();
  {
    // Makes the second storage current for this block only. The block has to end before the
    // storage is destroyed, and Text() then finds the first instance again.
    const TGlobalStorageScope secondInstance(second);
    TClipboardGlobals* const globals = TClipboardGlobals::Instance();
    ASSERT_NE(globals, nullptr);
    EXPECT_NE(globals, first);
    EXPECT_FALSE(globals->TextClipboard()->HasContent());
    ASSERT_EQ(globals->XmlClipboards().size(), 2u);
    // The list keeps the order of registration, so index 1 is the type that Start() registered
    // second.
    EXPECT_EQ(globals->XmlClipboards()[1]->Name(), TString(u"PatternClipboard.BlockBuffer"));
    EXPECT_NE(FindXmlClipboard(TString(u"FilterDeviceClipboard")), nullptr);
    EXPECT_EQ(FindXmlClipboard(TString(u"filterdeviceclipboard")), nullptr) << "names compare exactly";
  }
  DestroyGlobalStorage(second);
  EXPECT_EQ(Text().GetText(), TString(u"first instance"));

  // This drops the registered names as well as the current instance, so XML types must be
  // registered again before further use.
  ShutDownClipboardGlobals();
  EXPECT_TRUE(RegisteredXmlClipboardNames().empty());
  EXPECT_EQ(TClipboardGlobals::Instance(), nullptr);
}

}  // namespace
