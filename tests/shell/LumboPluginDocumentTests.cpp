// The plug-in document: the instance's one-instrument song, the instrument's phrases as host
// programs, its macros as host parameters, and the instrument as the state chunk.

#include "shell/instance/LumboPluginDocument.h"

#include "formats/audio/AudioStream.h"
#include "formats/audio/WaveFile.h"
#include "formats/zip/ZipArchive.h"
#include "model/GlobalSongData.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/devices/AudioPluginDevice.h"
#include "hosting/vst2/VstPlug.h"
#include "model/pattern/PatternPool.h"
#include "tests/shell/ShellSineInstrument.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// The code-3 notifications the observer received.
int DocumentChangeCount(const TRecordingObserver& observer) {
  // Only entries equal to kDidChange are counted, so other codes the observer recorded leave the
  // result alone. The cast narrows std::count's signed difference to int, which callers compare
  // with plain int totals.
  const std::vector<int> codes = observer.Codes();
  return static_cast<int>(std::count(codes.begin(), codes.end(), static_cast<int>(TObservable::kDidChange)));
}

// A host shell that logs the parameter-change brackets.
class TBracketLoggingShell : public TAudioPluginShell {
public:
  explicit TBracketLoggingShell(TDocument* document) : TAudioPluginShell(document, nullptr, nullptr) {}
  // Neither override calls the base class; each just appends a word, so mBrackets shows both the
  // number of calls and their order.
  void BeginParameterChanges() override { mBrackets.push_back("begin"); }
  void EndParameterChanges() override { mBrackets.push_back("end"); }
  std::vector<std::string> mBrackets;
};

// Gives each test a document of its own, created after the base fixture is ready and released
// before the base fixture is torn down. Tests may replace mDocument at any point, so the helpers
// go through the member on every call rather than keeping a pointer to the instrument.
class LumboPluginDocumentTest : public PluginInstanceTest {
protected:
  void SetUp() override {
    // The base set-up has to come first: the document is constructed in the environment that it
    // prepares.
    PluginInstanceTest::SetUp();
    mDocument = new TLumboPluginDocument();
  }
  void TearDown() override {
    // The reference is dropped here because the member's own destructor runs only after TearDown
    // has returned, when the base fixture has already been taken down.
    mDocument = nullptr;
    PluginInstanceTest::TearDown();
  }

  // Looks the instrument up anew on each call, so it follows a load or a change of selection. A
  // reference kept from before such a change may belong to the old instrument. There is no null
  // check, so a test that leaves the song without instruments must not call this.
  TKorvaneInstrument& Instrument() const { return *mDocument->Instrument(); }
  // The index is the host's parameter index, counted from 0: parameter 3 is macro 3 here, although
  // its default display name counts from 1.
  TInstrumentMacroParameter& Macro(int index) const { return *Instrument().GlobalProperties().GetMacro(index); }
  // Appends in the order given, so in an instrument without phrases the first name becomes phrase
  // 0, which the host sees as program 1. The method can be const because it changes what mDocument
  // points to, not the pointer.
  void AddPhrases(const std::vector<const char16_t*>& names) const {
    for (const char16_t* name : names) {
      // The local pointer holds the phrase while it is named and appended. It goes out of scope
      // with each pass, after which the phrase list is what keeps the phrase.
      const TPtr<TInstrumentPhrase> phrase(new TInstrumentPhrase());
      phrase->mName = TString(name);
      Instrument().PhraseGenerator().Phrases().AppendNode(phrase.Get());
    }
  }
  // Loads the chunk into this document, or into a fresh one in its place, as a host does.
  void Reload(const std::vector<uint8_t>& chunk, bool fresh) {
    // The order matters for a fresh instance: drop the old document, let its pending work run, and
    // only then create the next, so that the two do not overlap.
    if (fresh) {
      mDocument = nullptr;
      PumpUntilIdle();
      mDocument = new TLumboPluginDocument();
    }
    mDocument->LoadState(chunk);
    // Work that the load has queued is run before the caller compares anything.
    PumpUntilIdle();
  }
  // Returns the whole log so far, not just what this load added. A caller that wants the new part
  // must note the length beforehand and search from there.
  std::string LoadGarbage(const std::vector<uint8_t>& bytes) {
    mDocument->LoadState(bytes);
    return LogText();
  }

  TPtr<TLumboPluginDocument> mDocument;
};

// Pins the shape of a newly made document and the fixed facts a host asks for. The other tests
// rely on it, above all on there being one instrument and on it being the selected one.
TEST_F(LumboPluginDocumentTest, HoldsAOneTrackOneInstrumentSong) {
  TLumboSong& song = mDocument->Song();
  EXPECT_EQ(Utf8(song.DocumentTypeName()), "LumboSong");
  // The product songs' MIDI output devices, and the instruments' own plug-ins kept on a load.
  EXPECT_EQ(song.SongFlags(), TKorvaneSong::kSongFlagKeepMidiOutputDevices | TKorvaneSong::kSongFlagKeepInstrumentPlugins);
  EXPECT_EQ(song.GetSequencerTrackCount(), 1);
  EXPECT_EQ(song.GetMasterAndSendTrackCount(), 1);
  EXPECT_EQ(song.Instruments().Count(), 1);
  EXPECT_EQ(song.PatternPool().NumberOfPatterns(), 1);
  // Compares pointers: the document hands out the song's selected instrument itself, not a copy.
  EXPECT_EQ(mDocument->Instrument(), song.SelectedInstrument());
  EXPECT_EQ(Utf8(mDocument->CppTypeName()), "TLumboPluginDocument");
  EXPECT_EQ(mDocument->PluginVersion(), 0x10404);
  EXPECT_EQ(mDocument->PluginUniqueId(), 0x4B4C4258);
  EXPECT_TRUE(mDocument->IsInstrument());
  // Programs 0 and 127 are the fixed entries "No Phrase" and "Phrase Keymap"; the ones between
  // them stand for phrases.
  EXPECT_EQ(mDocument->ProgramCount(), 128);
  EXPECT_EQ(mDocument->ParameterCount(), 8);
}

// Program n stands for phrase n - 1, and its name starts with the program number as two
// hexadecimal digits: program 3 is phrase 2, "03 - Pad", and program 10 is "0A". A program past
// the last phrase still has a name, ending in "Empty".
TEST_F(LumboPluginDocumentTest, NamesProgramsAfterThePhrases) {
  AddPhrases({u"Bass", u"Lead", u"Pad"});
  struct TProgramNameCase {
    int mProgram;
    const char* mName;
  };
  const TProgramNameCase cases[] = {
      {0, "No Phrase"}, {1, "01 - Bass"}, {3, "03 - Pad"}, {4, "04 - Empty"}, {10, "0A - Empty"}, {127, "Phrase Keymap"},
  };
  for (const TProgramNameCase& nameCase : cases) {
    EXPECT_EQ(Utf8(mDocument->ProgramName(nameCase.mProgram)), nameCase.mName) << nameCase.mProgram;
  }
}

// Nothing pumps the queue in this test, so the mode, the phrase index and the notification must
// all be in place when SetCurrentProgram returns.
TEST_F(LumboPluginDocumentTest, SelectingAProgramOnTheGuiThreadSetsThePlaybackAtOnce) {
  AddPhrases({u"Bass", u"Lead", u"Pad"});
  TInstrumentPhraseGenerator& generator = Instrument().PhraseGenerator();
  const TPtr<TRecordingObserver> changes(new TRecordingObserver(kThreadRoleGui));
  mDocument->ProgramChangedObservable().AddNotifier(changes.Get(), &TRecordingObserver::OnNotify);
  struct TProgramCase {
    int mProgram;
    int mPlaybackMode;
    int mPhraseIndex;
  };
  // The rows build on each other. With three phrases, program 10 would mean phrase 9 and is held
  // to the last one, index 2. Program 2 gives index 1. Programs 0 and 127 change only the mode, to
  // 0 and 2, so the index stays at 1 from the row before. Program 1 then gives index 0.
  const TProgramCase cases[] = {{10, 1, 2}, {2, 1, 1}, {0, 0, 1}, {127, 2, 1}, {1, 1, 0}};
  int expectedChanges = 0;
  for (const TProgramCase& programCase : cases) {
    SCOPED_TRACE(programCase.mProgram);
    mDocument->SetCurrentProgram(programCase.mProgram);
    // The document reports the program that was asked for, even where the phrase index was
    // limited: after program 10 this is 10 while the selected phrase is 2.
    EXPECT_EQ(mDocument->CurrentProgram(), programCase.mProgram);
    EXPECT_EQ(generator.mPlaybackMode.Value(), programCase.mPlaybackMode);
    EXPECT_EQ(generator.mSelectedPhraseIndex.Value(), programCase.mPhraseIndex);
    // The expected total grows by one per row, so each selection must notify exactly once,
    // including those that leave the phrase index alone.
    EXPECT_EQ(DocumentChangeCount(*changes), ++expectedChanges);
  }
}

TEST_F(LumboPluginDocumentTest, SelectingAProgramFromAnotherThreadWaitsForTheGuiRole) {
  AddPhrases({u"Bass", u"Lead", u"Pad"});
  // Stands in for a host that changes programs on a thread of its own.
  std::thread host([this] { mDocument->SetCurrentProgram(3); });
  // After the join the call has certainly returned, so a program still at 0 means the change is
  // waiting, not that the thread is late. Destroying a std::thread that is still joinable would
  // end the process.
  host.join();
  EXPECT_EQ(mDocument->CurrentProgram(), 0);
  // Pumping on this thread carries out the queued change; program 3 then selects phrase index 2.
  PumpUntilIdle();
  EXPECT_EQ(mDocument->CurrentProgram(), 3);
  EXPECT_EQ(Instrument().PhraseGenerator().mSelectedPhraseIndex.Value(), 2);
}

TEST_F(LumboPluginDocumentTest, RenamesOnlyProgramsThatHaveAPhrase) {
  AddPhrases({u"Bass", u"Lead", u"Pad"});
  const TPtr<TRecordingObserver> names(new TRecordingObserver(kThreadRoleGui));
  mDocument->ProgramNamesObservable().AddNotifier(names.Get(), &TRecordingObserver::OnNotify);
  // Programs 0 and 127 have fixed names, and 4 is the first program past the three phrases.
  // Renaming any of them must change nothing and send no notification.
  for (int program : {0, 4, 127}) {
    mDocument->SetProgramName(program, TString(u"X"));
  }
  EXPECT_EQ(DocumentChangeCount(*names), 0);
  EXPECT_EQ(Utf8(mDocument->ProgramName(0)), "No Phrase");
  EXPECT_EQ(Utf8(mDocument->ProgramName(127)), "Phrase Keymap");
  mDocument->SetProgramName(2, TString(u"Strings"));
  EXPECT_EQ(DocumentChangeCount(*names), 1);
  // Program 2 is phrase 1. The phrase stores the bare name; the "02 - " in front is added when the
  // program name is read, so it must not end up in the phrase.
  EXPECT_EQ(Utf8(Instrument().PhraseGenerator().Phrases().At(1)->mName.Value()), "Strings");
  EXPECT_EQ(Utf8(mDocument->ProgramName(2)), "02 - Strings");
}

// A macro shows its own display name to the host only once it has a mapping. Until then the host
// sees a numbered placeholder, counted from 1, whatever the display name is.
TEST_F(LumboPluginDocumentTest, NamesMacrosByTheirMappings) {
  const TPtr<TRecordingObserver> infos(new TRecordingObserver(kThreadRoleGui));
  mDocument->ParameterInfosObservable().AddNotifier(infos.Get(), &TRecordingObserver::OnNotify);
  Macro(0).DisplayName() = TString(u"Cutoff");
  EXPECT_EQ(Utf8(mDocument->ParameterInfo(0).mName), "Macro 1 (N/A)");
  EXPECT_EQ(Utf8(mDocument->ParameterInfo(7).mName), "Macro 8 (N/A)");
  Macro(0).AddMapping(new TInstrumentParameterMapping());
  // The name given before the mapping existed was kept and appears now without being set again.
  EXPECT_EQ(Utf8(mDocument->ParameterInfo(0).mName), "Cutoff");
  const int afterMapping = DocumentChangeCount(*infos);
  // Only a lower bound is set for the rename and the new mapping together. The next check
  // therefore counts from this total instead of from a fixed number.
  EXPECT_GE(afterMapping, 2);
  Macro(0).DisplayName() = TString(u"Resonance");
  EXPECT_EQ(DocumentChangeCount(*infos), afterMapping + 1);
  EXPECT_EQ(Utf8(mDocument->ParameterInfo(0).mName), "Resonance");
  EXPECT_EQ(mDocument->ParameterInfo(0).mUnit, Macro(0).ValueConverter()->Unit());
}

// The host works with values from 0 to 1 while the macros here run from 0 to 100, so 0.25 is
// stored as 25 and read back as 0.25.
TEST_F(LumboPluginDocumentTest, ParameterValuesAreNormalisedMacroValues) {
  mDocument->SetParameterValue(3, 0.25f);
  EXPECT_FLOAT_EQ(Macro(3).mValue.Value(), 25.0f);
  EXPECT_FLOAT_EQ(mDocument->ParameterValue(3), 0.25f);
  // Compares addresses: the observable given to the host is the macro's own value object, so a
  // change made to the macro is seen there directly.
  EXPECT_EQ(&mDocument->ParameterObservable(3), &Macro(3).mValue);
  EXPECT_EQ(mDocument->ParameterValueText(2, 0.5f),
            Macro(2).ValueConverter()->ValueToString(50.0f, Macro(2).ValueRange()));

  struct TValueTextCase {
    const char16_t* mText;
    bool mReads;
    float mNormalised;
  };
  // The text is read in the macro's own units, limited to its range and then normalised: "25"
  // gives 0.25, "1000" is held to 100 and gives 1, "-5" is held to 0. Text that is no number is
  // refused instead of being read as 0.
  const TValueTextCase cases[] = {
      {u"25", true, 0.25f}, {u"1000", true, 1.0f}, {u"-5", true, 0.0f}, {u"100", true, 1.0f}, {u"abc", false, 0.0f},
  };
  for (const TValueTextCase& textCase : cases) {
    SCOPED_TRACE(Utf8(TString(textCase.mText)));
    // Starts outside the range 0 to 1, so a call that reports success without writing a value is
    // noticed.
    float value = -1.0f;
    EXPECT_EQ(mDocument->ParameterValueFromText(0, TString(textCase.mText), value), textCase.mReads);
    if (textCase.mReads) {
      EXPECT_FLOAT_EQ(value, textCase.mNormalised);
    }
  }
}

// Changes made within one undoable step are grouped for the host: two macros change, yet the shell
// is told of one beginning and one end.
TEST_F(LumboPluginDocumentTest, AnUndoableStepReachesTheShellAsOneBracket) {
  const TPtr<TBracketLoggingShell> shell(new TBracketLoggingShell(mDocument.Get()));
  {
    // The step ends when this object is destroyed at the closing brace, which is why the brackets
    // are checked outside the block.
    const TManeuverScope step(&mDocument->Song());
    Macro(0).mValue = 10.0f;
    Macro(1).mValue = 20.0f;
  }
  EXPECT_EQ(shell->mBrackets, (std::vector<std::string>{"begin", "end"}));
}

// Checks the chunk with unzip and xmllint rather than with the program's own reader, so an error
// shared by its writer and reader cannot hide.
TEST_F(LumboPluginDocumentTest, ChunkIsAnInstrumentFileThatOutsideToolsRead) {
  SKIP_WITHOUT_TOOL("unzip");
  Macro(0).mValue = 12.5f;
  const std::vector<uint8_t> chunk = mDocument->SaveState();
  ASSERT_FALSE(chunk.empty());
  EXPECT_EQ(TemporaryChunkFileCount(), 0);
  const std::string path = WrittenBytes("chunk.zip", chunk);
  std::string listing;
  // The -t option makes unzip read every entry and check its CRC without extracting anything.
  EXPECT_EQ(RunCommand("unzip -t '" + path + "'"), 0);
  EXPECT_EQ(RunCommand("unzip -Z1 '" + path + "'", &listing), 0);
  // The listing has one name per line, so this exact match also proves that the archive holds no
  // second entry.
  EXPECT_EQ(listing, "Instrument.xml\n");
  const std::string extracted = TemporaryFolder() + "extracted/";
  ASSERT_EQ(RunCommand("unzip -q '" + path + "' -d '" + extracted + "'"), 0);
  // With --noout xmllint prints no document; its exit status tells whether the XML is well formed.
  EXPECT_EQ(XmllintExitStatus({"--noout", extracted + "Instrument.xml"}), 0);
}

TEST_F(LumboPluginDocumentTest, ChunkRestoresTheInstrumentInAFreshDocument) {
  AddPhrases({u"Bass"});
  // A loaded generator with phrases always selects one.
  Instrument().PhraseGenerator().SelectPhrase(0);
  Macro(0).mValue = 12.5f;
  Macro(5).mValue = 80.0f;
  Instrument().mName = TString(u"Keys");
  // A loaded instrument holds at least one modulation set and one sample effect chain, as the
  // product's own instruments do.
  TInstrumentSampleGenerator& generator = Instrument().SampleGenerator();
  // Added only where missing. Otherwise the loaded instrument would have a set or a chain that the
  // saved one lacked, and the two XML texts compared below would differ.
  if (generator.ModulationSets().Count() == 0) {
    generator.InsertModulationSet(0);
  }
  if (generator.DeviceChains().Count() == 0) {
    generator.InsertDeviceChain(0);
  }
  const std::vector<uint8_t> chunk = mDocument->SaveState();
  // Kept as text because the instrument itself goes away with its document before the comparison.
  const std::string saved = InstrumentXml(Instrument());
  mDocument = nullptr;
  PumpUntilIdle();

  // The fresh document's song draws another tempo, which the instrument does not take.
  mDocument = new TLumboPluginDocument();
  // Attached before the load, so that the single notification for the replaced parameters is
  // caught.
  const TPtr<TRecordingObserver> replaced(new TRecordingObserver(kThreadRoleGui));
  mDocument->ParametersReplacedObservable().AddNotifier(replaced.Get(), &TRecordingObserver::OnNotify);
  mDocument->LoadStateFrom(chunk);
  EXPECT_EQ(DocumentChangeCount(*replaced), 1);
  // Asserted rather than expected, since Instrument() below dereferences this pointer.
  ASSERT_NE(mDocument->Instrument(), nullptr);
  EXPECT_EQ(mDocument->Instrument(), mDocument->Song().SelectedInstrument());
  // The loaded instrument takes the place of the one the new document came with; it is not added
  // beside it.
  EXPECT_EQ(mDocument->Song().Instruments().Count(), 1);
  EXPECT_EQ(InstrumentXml(Instrument()), saved);
  EXPECT_FLOAT_EQ(mDocument->ParameterValue(5), 0.8f);
  EXPECT_EQ(Utf8(mDocument->ProgramName(1)), "01 - Bass");
  EXPECT_EQ(TemporaryChunkFileCount(), 0);
}

// Saving must be repeatable: equal content gives equal bytes, whichever instance saves and
// whenever. Anything in the chunk that depended on the clock or on the instance would break this.
TEST_F(LumboPluginDocumentTest, AChunkSavesBackByteForByteAsItWasLoaded) {
  Macro(0).mValue = 12.7f;
  // An explicit tempo on the instrument, which is looked for in the XML after each reload below.
  Instrument().GlobalProperties().mBeatsPerMin = 132.0f;
  TInstrumentSampleGenerator& generator = Instrument().SampleGenerator();
  generator.InsertModulationSet(0);
  generator.InsertDeviceChain(0);
  const std::vector<uint8_t> chunk = mDocument->SaveState();
  ASSERT_FALSE(chunk.empty());
  // Saved again: the same bytes (no entry carries the clock's time).
  EXPECT_EQ(mDocument->SaveState(), chunk);
  {
    TZipArchive archive(TString(WrittenBytes("dated.zip", chunk).c_str()));
    ASSERT_TRUE(archive.Open(TZipArchive::kModeRead));
    // 1980 is the first year a zip entry's date can express, so the entry carries a constant date
    // and not the time of saving.
    EXPECT_EQ(archive.EntryInfo(0).mYear, 1980);
    archive.Close(true);
  }
  // Two fresh documents, each with a tempo of its own drawn, give the chunk back unchanged;
  // the tempo stored is the instrument's, not a drawn one.
  for (int instance = 0; instance < 2; ++instance) {
    SCOPED_TRACE(instance);
    mDocument = nullptr;
    PumpUntilIdle();
    mDocument = new TLumboPluginDocument();
    mDocument->LoadState(chunk);
    EXPECT_EQ(mDocument->SaveState(), chunk);
    EXPECT_NE(InstrumentXml(Instrument()).find("<BeatsPerMin>132</BeatsPerMin>"), std::string::npos);
  }
  // Once the host has told its tempo, that one is written.
  mDocument->Song().GlobalSongData().mBeatsPerMin = 90.0f;
  // This flag decides which tempo is written: before it is set the instrument's stored 132 goes
  // out, afterwards the song's 90.
  mDocument->Song().GlobalSongData().SetTempoKnown(true);
  EXPECT_NE(InstrumentXml(Instrument()).find("<BeatsPerMin>90</BeatsPerMin>"), std::string::npos);
  EXPECT_NE(mDocument->SaveState(), chunk);
}

// What a musician does in the editor (a sample loaded from the browser, a range selected)
// survives a reload, through a fresh instance and through the same one.
TEST_F(LumboPluginDocumentTest, AnEditedInstrumentSavesBackByteForByteThroughAnyInstance) {
  // Ends in a slash because file names are appended to it directly.
  const std::string folder = TemporaryFolder() + "Samples/";
  std::filesystem::create_directories(folder);
  {
    const TPtr<TWaveFile> wave(new TWaveFile());
    wave->Create(TString((folder + "Loop.wav").c_str()), 44100, kSampleFormatInt16, 1);
    std::vector<float> frames(3000);
    for (std::size_t frame = 0; frame < frames.size(); ++frame) {
      // A sawtooth that repeats every 200 frames and rises from -10000 to 9900 in steps of 100,
      // which fits in 16 bits. The 3000 frames hold 15 periods.
      frames[frame] = static_cast<float>(static_cast<int>(frame % 200) * 100 - 10000);
    }
    float* channels[] = {frames.data()};
    wave->Stream()->WriteFloatFrames({channels, 1}, static_cast<int>(frames.size()));
    // The file has to be finished before the file handler reads it below.
    wave->Close();
  }
  // The sample goes in through the file handler, so the instrument also picks up the file's path
  // and date, which creating the sample directly would not show.
  ASSERT_TRUE(TFileHandler::Instance()->LoadFile(TDirectory(TString(folder.c_str())), TString(u"Loop.wav"),
                                                 TFileHandlerHook::kFileKindSample, TFileHandler::kDefaultOptions,
                                                 false, false));
  TInstrumentSampleGenerator& generator = Instrument().SampleGenerator();
  ASSERT_EQ(generator.Samples().Count(), 1);
  // As the product's own instruments: one modulation set and one sample effect chain.
  generator.InsertModulationSet(0);
  generator.InsertDeviceChain(0);
  generator.SelectSample(0);
  // Both ends lie inside the 3000 frames written above.
  generator.Samples().At(0)->SetSelectionRange(400, 1700);
  const std::vector<uint8_t> chunk = mDocument->SaveState();
  const std::string xml = InstrumentXml(Instrument());
  // These three checks make sure that the path, the file date and the selection are in the saved
  // text at all. Without them the comparisons after the reload could pass while saying nothing
  // about these values.
  ASSERT_NE(xml.find("<FileName>//File:"), std::string::npos) << xml;
  ASSERT_NE(xml.find("<FileModificationDate>"), std::string::npos);
  ASSERT_NE(xml.find("<SelectionRangeStart>400</SelectionRangeStart>"), std::string::npos);

  // The same instance first (the host reverting to its saved state), then a fresh one.
  for (const bool fresh : {false, true}) {
    SCOPED_TRACE(fresh ? "fresh instance" : "same instance");
    Reload(chunk, fresh);
    EXPECT_EQ(InstrumentXml(Instrument()), xml);
    EXPECT_EQ(mDocument->SaveState(), chunk);
    EXPECT_EQ(mDocument->Song().SelectedSampleIndex(), 0);
  }
}

// A host may read all parameters and write them straight back. The normalised value is less exact
// than the macro's own, so storing it again would shift the macro; a value equal to the one just
// read must leave it alone.
TEST_F(LumboPluginDocumentTest, AHostWritingBackTheValuesItReadChangesNoMacro) {
  // 12.7 does not survive the way there and back through its normalised value.
  Macro(0).mValue = 12.7f;
  // Makes sure that 12.7 really changes on the way through its normalised value. If it did not,
  // the test would pass without trying the case it is for.
  ASSERT_NE(Macro(0).NormalizedToValue(Macro(0).ValueToNormalized(12.7f)), 12.7f);
  Macro(3).mValue = 33.3f;
  std::vector<float> before;
  for (int index = 0; index < mDocument->ParameterCount(); ++index) {
    before.push_back(Macro(index).mValue.Value());
    mDocument->SetParameterValue(index, mDocument->ParameterValue(index));
  }
  for (int index = 0; index < mDocument->ParameterCount(); ++index) {
    // Compared exactly on purpose: EXPECT_FLOAT_EQ accepts a difference of a few last digits,
    // which is the very drift this looks for.
    EXPECT_EQ(Macro(index).mValue.Value(), before[static_cast<std::size_t>(index)]) << index;
  }
  // Another value is set as before.
  mDocument->SetParameterValue(0, 0.5f);
  EXPECT_EQ(Macro(0).mValue.Value(), 50.0f);
}

TEST_F(LumboPluginDocumentTest, AnEmptyChunkChangesNothing) {
  TKorvaneInstrument* before = mDocument->Instrument();
  mDocument->LoadState({});
  EXPECT_EQ(mDocument->Instrument(), before);
  EXPECT_EQ(TemporaryChunkFileCount(), 0);
  // Unlike bytes that cannot be read, an empty chunk is not reported as a failure.
  EXPECT_EQ(LogText(), "");
}

// Two ways to fail, bytes that are no archive and a valid archive without the expected entry, must
// both be logged and leave the same instrument object in place. The rows also differ in the
// prehear preference, which must end as it began.
TEST_F(LumboPluginDocumentTest, BytesThatAreNoInstrumentFileKeepTheInstrument) {
  // A zip archive without the instrument document.
  const std::string otherArchive = TemporaryFolder() + "other.zip";
  {
    TZipArchive archive(TString(otherArchive.c_str()));
    ASSERT_TRUE(archive.Open(TZipArchive::kModeCreate));
    TZipEntryRecord record;
    record.SetName(TString(u"Other.txt"));
    const char text[] = "other";
    ASSERT_TRUE(archive.BeginEntry(record, 9, TString()));
    ASSERT_TRUE(archive.WriteEntryData(text, sizeof(text)));
    ASSERT_TRUE(archive.EndEntry());
    archive.Close();
  }
  std::ifstream otherFile(otherArchive, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<uint8_t> archiveBytes((std::istreambuf_iterator<char>(otherFile)), std::istreambuf_iterator<char>());

  struct TGarbageCase {
    const char* mName;
    std::vector<uint8_t> mBytes;
    bool mPrehearing;
    const char* mLogged;
  };
  // For plain text only the start of the message is checked; for the archive the reason is checked
  // too.
  const TGarbageCase cases[] = {
      {"text", {'n', 'o', ' ', 'z', 'i', 'p'}, true, "Lumbo: Instr chunk reading FAILED: "},
      {"archive without document", archiveBytes, false,
       "Lumbo: Instr chunk reading FAILED: The specified file does not contain a Korvane document!"},
  };
  for (const TGarbageCase& garbage : cases) {
    SCOPED_TRACE(garbage.mName);
    // Set before the observer is attached, so that this assignment is not among the changes
    // counted.
    Prefs().mPrehearSampleFiles = garbage.mPrehearing;
    const TPtr<TRecordingObserver> prehearing(new TRecordingObserver(kThreadRoleGui));
    Prefs().mPrehearSampleFiles.AddNotifier(prehearing.Get(), &TRecordingObserver::OnNotify);
    TKorvaneInstrument* before = mDocument->Instrument();
    // The log grows from row to row. Its length here is where the search below starts, so a
    // message from an earlier row cannot satisfy a later one.
    const std::string before_log = LogText();
    const std::string log = LoadGarbage(garbage.mBytes);
    EXPECT_NE(log.find(garbage.mLogged, before_log.size()), std::string::npos) << log;
    EXPECT_EQ(mDocument->Instrument(), before);
    EXPECT_EQ(TemporaryChunkFileCount(), 0);
    EXPECT_EQ(Prefs().mPrehearSampleFiles.Value(), garbage.mPrehearing);
    // Held off during the load and back afterwards: two changes; none when it was off.
    EXPECT_EQ(DocumentChangeCount(*prehearing), garbage.mPrehearing ? 2 : 0);
    // The preference lives longer than this pass, while the observer goes away at the end of it,
    // so it is detached first.
    Prefs().mPrehearSampleFiles.RemoveNotifier(prehearing.Get(), &TRecordingObserver::OnNotify);
  }
}

TEST_F(LumboPluginDocumentTest, AFailedSaveHandsOutNoChunk) {
  // Without an instrument the file handler has nothing to save.
  mDocument->Song().SetNumberOfInstruments(0);
  // Starts with a byte in it, so that finding it empty afterwards proves the failed save cleared
  // it.
  std::vector<uint8_t> chunk = {1};
  EXPECT_FALSE(mDocument->SaveStateInto(chunk));
  EXPECT_TRUE(chunk.empty());
  EXPECT_EQ(TemporaryChunkFileCount(), 0);
}

TEST_F(LumboPluginDocumentTest, TheChunkIsMadeInMemoryWhateverTheDiskOrTheTemporaryFolderAllow) {
  FillWithSineSample(Instrument());
  Macro(0).mValue = 12.7f;
  const std::vector<uint8_t> chunk = mDocument->SaveState();
  // The chunk must be larger than the 2048 bytes allowed below; a tiny one could be written to a
  // file without ever meeting the limit.
  ASSERT_GT(chunk.size(), 10000u) << "the sample's data is in it";
  // A limit of 0 stops the first byte written to a file, while 2048 lets a write begin and then
  // fail part of the way.
  for (const rlim_t limit : {rlim_t(0), rlim_t(2048)}) {
    SCOPED_TRACE(limit);
    const TFileSizeLimit full(limit);
    EXPECT_EQ(mDocument->SaveState(), chunk) << "a full disk costs the host nothing";
  }
  // A temporary folder that cannot be made (a file stands in its way).
  const std::string temporary = TemporaryFolder();
  // TemporaryFolder() ends in a slash, which substr cuts off, so that "x/tmp/" is moved to
  // "x/tmp.away" and leaves the name "x/tmp" free.
  std::filesystem::rename(temporary, temporary.substr(0, temporary.size() - 1) + ".away");
  // The stream is a temporary that is destroyed at the end of this statement, so the file is
  // written and closed before the save starts.
  std::ofstream(temporary.substr(0, temporary.size() - 1)) << "in the way";
  // Only the save runs while the folder is blocked. The result is compared after the folder is
  // back, and the count of leftover files then looks in the real folder.
  const std::vector<uint8_t> without = mDocument->SaveState();
  std::filesystem::remove(temporary.substr(0, temporary.size() - 1));
  std::filesystem::rename(temporary.substr(0, temporary.size() - 1) + ".away", temporary);
  EXPECT_EQ(without, chunk);
  EXPECT_EQ(TemporaryChunkFileCount(), 0);
}

// A project opened while the disk is full or the temporary folder cannot be written still gets
// its instrument: the chunk is read from memory.
TEST_F(LumboPluginDocumentTest, AChunkLoadsFromMemoryWhateverTheDiskOrTheTemporaryFolderAllow) {
  FillWithSineSample(Instrument());
  Macro(0).mValue = 12.7f;
  TInstrumentSampleGenerator& generator = Instrument().SampleGenerator();
  generator.InsertModulationSet(0);
  generator.InsertDeviceChain(0);
  const std::vector<uint8_t> chunk = mDocument->SaveState();
  // Kept as a number because the sample it describes goes away with the first document.
  const int frames = generator.Samples().At(0)->FrameCount();
  ASSERT_GT(frames, 0);
  // Captures by reference, so each call examines the document mDocument points to at that moment.
  // An ASSERT in here leaves only the lambda, not the test.
  const auto expectLoaded = [&] {
    ASSERT_EQ(Instrument().SampleGenerator().Samples().Count(), 1);
    EXPECT_EQ(Instrument().SampleGenerator().Samples().At(0)->FrameCount(), frames);
    EXPECT_EQ(Macro(0).mValue.Value(), 12.7f);
    EXPECT_EQ(mDocument->SaveState(), chunk);
  };
  for (const rlim_t limit : {rlim_t(0), rlim_t(2048)}) {
    SCOPED_TRACE(limit);
    mDocument = nullptr;
    PumpUntilIdle();
    // Created before the limit applies, so that the load alone runs under it. The checks, which
    // save again, come after the limit is gone.
    mDocument = new TLumboPluginDocument();
    {
      const TFileSizeLimit full(limit);
      mDocument->LoadState(chunk);
    }
    expectLoaded();
  }
  // A temporary folder that cannot be made (a file stands in its way).
  const std::string temporary = TemporaryFolder();
  const std::string blocked = temporary.substr(0, temporary.size() - 1);
  mDocument = nullptr;
  PumpUntilIdle();
  mDocument = new TLumboPluginDocument();
  std::filesystem::rename(temporary, blocked + ".away");
  std::ofstream(blocked) << "in the way";
  // The document already exists when the folder is blocked, so this load is the only step that has
  // to do without it.
  mDocument->LoadState(chunk);
  std::filesystem::remove(blocked);
  std::filesystem::rename(blocked + ".away", temporary);
  expectLoaded();
  EXPECT_EQ(TemporaryChunkFileCount(), 0);
}

// A chunk that does not load is told to the user and goes back to the host as it came, until
// the user puts another instrument in its place.
TEST_F(LumboPluginDocumentTest, ARefusedChunkIsShownAndHandedBackUntilAnotherInstrumentIsLoaded) {
  // As the product's own instruments (and so every loaded one): what reloads byte for byte.
  Instrument().SampleGenerator().InsertModulationSet(0);
  Instrument().SampleGenerator().InsertDeviceChain(0);
  const std::vector<uint8_t> own = mDocument->SaveState();
  // An instrument file whose document does not parse: a project of a damaged or newer kind.
  const std::string broken = TemporaryFolder() + "broken.zip";
  {
    TZipArchive archive(TString(broken.c_str()));
    ASSERT_TRUE(archive.Open(TZipArchive::kModeCreate));
    // The closing tag is missing: the archive opens and the entry is found, but the XML in it
    // cannot be parsed.
    const char text[] = "<KorvaneInstrument doc_version=\"0\"><Name>x</Name>";
    // The length leaves out the string's terminating zero, so the missing tag is the only thing
    // wrong with the document.
    ASSERT_TRUE(archive.AddBytes(text, sizeof(text) - 1, TString(u"Instrument.xml"), 9));
    archive.Close();
  }
  std::ifstream brokenFile(broken, std::ios::binary);
  const std::vector<uint8_t> hostChunk((std::istreambuf_iterator<char>(brokenFile)), std::istreambuf_iterator<char>());
  TKorvaneInstrument* before = mDocument->Instrument();
  // Empties the list of earlier messages, so that what is taken after the load comes from the
  // load.
  TakeStatusMessages();
  mDocument->LoadStateFrom(hostChunk);
  EXPECT_EQ(mDocument->Instrument(), before);
  const std::vector<TRecordedStatus> status = TakeStatusMessages();
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back().mSeverity, 2);
  // Searching backwards from position 0 can match only at the start, so this checks that the text
  // begins with the message.
  EXPECT_EQ(status.back().mText.rfind("Failed to load the instrument the host saved:\n", 0), 0u) << status.back().mText;
  EXPECT_NE(status.back().mText.find("Instrument.xml"), std::string::npos) << status.back().mText;
  // Saved again and again: the host's bytes, through the host shells' path too.
  EXPECT_EQ(mDocument->SaveState(), hostChunk);
  std::vector<uint8_t> saved;
  EXPECT_TRUE(mDocument->SaveStateInto(saved));
  EXPECT_EQ(saved, hostChunk);
  // A chunk that loads ends it.
  mDocument->LoadState(own);
  // After a successful load the document saves its own instrument again and the refused bytes are
  // forgotten.
  EXPECT_EQ(mDocument->SaveState(), own);
  // So does another instrument the user loads.
  mDocument->LoadState(hostChunk);
  // Asserts that the document is back in the refused state, which the steps below start from.
  ASSERT_EQ(mDocument->SaveState(), hostChunk);
  WrittenBytes("Kit.xkvi", own);
  // Also serves as a mark: if 33 is gone after the file has been loaded, the instrument really was
  // replaced.
  Macro(0).mValue = 33.0f;
  ASSERT_EQ(mDocument->SaveState(), hostChunk) << "an edit alone does not replace the instrument";
  ASSERT_TRUE(TFileHandler::Instance()->LoadFile(TDirectory(TString(TemporaryFolder().c_str())), TString(u"Kit.xkvi"),
                                                 TFileHandlerHook::kFileKindInstrument, TFileHandler::kDefaultOptions,
                                                 false, false));
  PumpUntilIdle();
  EXPECT_NE(Macro(0).mValue.Value(), 33.0f);
  EXPECT_EQ(mDocument->SaveState(), own);
}

// Hosting is off in the product: a chunk made where a plug-in was hosted must still load.
TEST_F(LumboPluginDocumentTest, AHostedPluginDeviceLoadsUninstantiatedAndSavesBackUnchanged) {
  FillWithSineSample(Instrument());
  TInstrumentSampleGenerator& generator = Instrument().SampleGenerator();
  generator.InsertModulationSet(0);
  generator.InsertDeviceChain(0);
  // Routes the sample through the chain that is to hold the plug-in device.
  generator.Samples().At(0)->mDeviceChainIndex = 0;
  TPtr<TAudioPluginDevice> plugin(new TAudioPluginDevice(TAudioPlugin::kVST, TString(u"1F2E3D4C"),
                                                         TString(u"Far Echo"), TString(u"Echo"), false));
  // Holds a zero in the middle and a value above 127, so that handling the state as text, or
  // stopping at a zero, would show.
  const uint8_t pluginState[] = {'s', 't', 'a', 't', 'e', 0, 1, 2, 250};
  plugin->ParameterChunk().SetData(pluginState, sizeof pluginState);
  generator.DeviceChains().At(0)->Devices().AppendNode(plugin.Get());
  // Gives up the test's own reference, so that the device belongs to the chain alone and goes away
  // with the document.
  plugin = nullptr;
  const std::vector<uint8_t> chunk = mDocument->SaveState();
  ASSERT_FALSE(chunk.empty());
  mDocument = nullptr;
  PumpUntilIdle();

  mDocument = new TLumboPluginDocument();
  const std::string before = LogText();
  mDocument->LoadStateFrom(chunk);
  EXPECT_EQ(LogText().find("FAILED", before.size()), std::string::npos) << LogText().substr(before.size());
  TInstrumentSampleGenerator& loaded = Instrument().SampleGenerator();
  ASSERT_EQ(loaded.Samples().Count(), 1);
  EXPECT_GT(loaded.Samples().At(0)->FrameCount(), 0);
  ASSERT_EQ(loaded.DeviceChains().Count(), 1);
  TSampleFilterDeviceChain& chain = *loaded.DeviceChains().At(0);
  const TAudioPluginDevice* device = nullptr;
  for (int index = 0; index < chain.Devices().Count(); ++index) {
    // Keeps the first match: once device is set, later passes leave it as it is. The chain may
    // hold other devices, so the plug-in is searched for by type and not by position.
    device = device ? device : dynamic_cast<const TAudioPluginDevice*>(chain.Devices().At(index));
  }
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(device->HasPluginInstance());
  EXPECT_EQ(device->mPluginType.EnumValue(), TAudioPlugin::kVST);
  EXPECT_EQ(Utf8(device->mPluginIdentifier.Value()), "1F2E3D4C");
  EXPECT_EQ(std::vector<uint8_t>(device->ParameterChunk().Data(), device->ParameterChunk().Data() + device->ParameterChunk().Size()),
            std::vector<uint8_t>(std::begin(pluginState), std::end(pluginState)));
  EXPECT_EQ(mDocument->SaveState(), chunk) << "the plug-in's document goes back as it came";
}

// The instrument's own plug-in slot keeps its device through a reload into a fresh and into
// the same instance, as a sample effect chain keeps one.
TEST_F(LumboPluginDocumentTest, APluginDeviceInTheInstrumentsSlotSurvivesAReload) {
  // As a chunk made where hosting was on brings it: a device of no instance.
  TPtr<TAudioPluginDevice> plugin(new TAudioPluginDevice());
  // This device is default-constructed and filled in field by field, where the chain's device got
  // its type and names from the constructor.
  plugin->mPluginType.SetEnumValue(TAudioPlugin::kVST);
  plugin->mPluginIdentifier = TString(u"5A6B7C8D");
  plugin->mPluginDisplayName = TString(u"Far Synth");
  const uint8_t pluginState[] = {'s', 'y', 'n', 't', 'h', 0, 7, 255};
  plugin->ParameterChunk().SetData(pluginState, sizeof pluginState);
  Instrument().PluginGenerator().PluginDevice().SetNode(plugin.Get());
  plugin = nullptr;
  TInstrumentSampleGenerator& generator = Instrument().SampleGenerator();
  generator.InsertModulationSet(0);
  generator.InsertDeviceChain(0);
  const std::vector<uint8_t> chunk = mDocument->SaveState();
  // Confirms that the device is written at all, before the reloads are judged by it.
  ASSERT_NE(InstrumentXml(Instrument()).find("5A6B7C8D"), std::string::npos);
  for (const bool fresh : {false, true}) {
    SCOPED_TRACE(fresh ? "fresh instance" : "same instance");
    Reload(chunk, fresh);
    // Fetched again in each pass, since a reload may replace the instrument and the device with
    // it.
    const TAudioPluginDevice* device = Instrument().PluginGenerator().PluginDevice().Node();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(Utf8(device->mPluginIdentifier.Value()), "5A6B7C8D");
    EXPECT_EQ(std::vector<uint8_t>(device->ParameterChunk().Data(), device->ParameterChunk().Data() + device->ParameterChunk().Size()),
              std::vector<uint8_t>(std::begin(pluginState), std::end(pluginState)));
    EXPECT_EQ(mDocument->SaveState(), chunk);
  }
}

// An installed VST 2.4 effect (scripts/install-deps installs it) hosted in the instrument's own
// plug-in slot, as a chunk made where hosting is on brings it: the product, which hosts nothing,
// reloads the device with the effect's own state and hands both back unchanged, and that state
// still restores the effect.
TEST_F(LumboPluginDocumentTest, AnInstalledEffectInTheInstrumentsSlotRoundTripsWithItsState) {
  const char* const effectPath = "/usr/lib/lxvst/DragonflyRoomReverb-vst.so";
  // The effect is an optional installation, so its absence skips the test instead of failing it.
  if (!std::filesystem::exists(effectPath)) {
    GTEST_SKIP() << "not installed: " << effectPath << " (scripts/install-deps installs it)";
  }
  // Kept loaded for the rest of the process, so that the leak check still knows the effect's
  // own leftovers by their module.
  ::dlopen(effectPath, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  const auto openEffect = [&] {
    // ASSERT macros need a function that returns void, so a failure to open is only recorded here
    // and callers assert IsOpened() themselves.
    TPtr<TVstPlug> effect(new TVstPlug());
    EXPECT_TRUE(effect->Open(TString(effectPath), TString(), nullptr, 1, 48000, 64));
    return effect;
  };
  // These outlive the block below, at whose end the hosted effect is already closed.
  std::vector<uint8_t> effectState;
  TString identifier;
  std::vector<uint8_t> chunk;
  {
    const TPtr<TVstPlug> effect = openEffect();
    ASSERT_TRUE(effect->IsOpened());
    ASSERT_TRUE(effect->UsesChunks());
    // The parameter is changed before the state is read, so 0.25 is part of the state that travels
    // through the chunk.
    effect->HandleParameterAutomated(0, 0.25f);
    effectState = effect->GetStateChunk();
    ASSERT_FALSE(effectState.empty());
    identifier = effect->PluginName();
    TPtr<TAudioPluginDevice> device(new TAudioPluginDevice(TAudioPlugin::kVST, identifier, effect->DisplayName(),
                                                           effect->DisplayName(), false));
    // With the instance attached, saving can ask the effect for its state; the test never hands
    // the bytes to the device itself.
    device->SetPluginInstance(effect.Get());
    Instrument().PluginGenerator().PluginDevice().SetNode(device.Get());
    TInstrumentSampleGenerator& generator = Instrument().SampleGenerator();
    generator.InsertModulationSet(0);
    generator.InsertDeviceChain(0);
    // The chunk the hosting instance saves holds the effect's own state.
    chunk = mDocument->SaveState();
    EXPECT_EQ(std::vector<uint8_t>(device->ParameterChunk().Data(), device->ParameterChunk().Data() + device->ParameterChunk().Size()),
              effectState);
    // Detached before closing, so that the device does not keep pointing to a closed effect.
    device->SetPluginInstance(nullptr);
    effect->Close();
  }
  for (const bool fresh : {false, true}) {
    SCOPED_TRACE(fresh ? "fresh instance" : "same instance");
    Reload(chunk, fresh);
    const TAudioPluginDevice* device = Instrument().PluginGenerator().PluginDevice().Node();
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->HasPluginInstance());
    EXPECT_EQ(device->mPluginType.EnumValue(), TAudioPlugin::kVST);
    EXPECT_EQ(device->mPluginIdentifier.Value(), identifier);
    EXPECT_EQ(std::vector<uint8_t>(device->ParameterChunk().Data(), device->ParameterChunk().Data() + device->ParameterChunk().Size()),
              effectState);
    EXPECT_EQ(mDocument->SaveState(), chunk);
  }
  // The state the device kept puts the effect back where it was.
  const TPtr<TVstPlug> again = openEffect();
  ASSERT_TRUE(again->IsOpened());
  // Moves the new effect away from 0.25 first, so that finding 0.25 below can only come from the
  // restored state.
  again->HandleParameterAutomated(0, 0.75f);
  const TAudioPluginDevice* device = Instrument().PluginGenerator().PluginDevice().Node();
  again->SetStateChunk(std::vector<uint8_t>(device->ParameterChunk().Data(), device->ParameterChunk().Data() + device->ParameterChunk().Size()));
  // Allows a small difference, since the value has passed through the effect's own state format.
  EXPECT_NEAR(again->ParameterValue(0), 0.25f, 1e-4f);
  again->Close();
}

TEST_F(LumboPluginDocumentTest, FollowsTheSongsSelectedInstrument) {
  const TPtr<TRecordingObserver> replaced(new TRecordingObserver(kThreadRoleGui));
  mDocument->ParametersReplacedObservable().AddNotifier(replaced.Get(), &TRecordingObserver::OnNotify);
  TKorvaneInstrument* first = mDocument->Instrument();
  // This reference stays valid after the switch, because the first instrument remains in the song
  // at index 0.
  TInstrumentMacroParameter& firstMacro = Macro(0);
  mDocument->Song().SetNumberOfInstruments(2);
  mDocument->Song().SetSelectedInstrumentIndex(1);
  // One notification covers both calls above: going from one instrument to two and then selecting
  // the second.
  EXPECT_EQ(DocumentChangeCount(*replaced), 1);
  EXPECT_NE(mDocument->Instrument(), first);
  EXPECT_EQ(mDocument->Instrument(), mDocument->Song().SelectedInstrument());
  // The old instrument's macros no longer reach the host.
  const TPtr<TRecordingObserver> infos(new TRecordingObserver(kThreadRoleGui));
  // Attached only after the switch, so its count starts at zero and shows just the two renames
  // that follow.
  mDocument->ParameterInfosObservable().AddNotifier(infos.Get(), &TRecordingObserver::OnNotify);
  firstMacro.DisplayName() = TString(u"Old");
  EXPECT_EQ(DocumentChangeCount(*infos), 0);
  Macro(0).DisplayName() = TString(u"New");
  EXPECT_EQ(DocumentChangeCount(*infos), 1);
}

}  // namespace
