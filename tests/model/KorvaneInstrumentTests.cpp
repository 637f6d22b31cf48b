// The instrument document: its XML form, display name and empty test, clear and copy with
// undo, preset load and save through the file handler, and the comments of instrument files.

#include "base/folders/TemporaryFolders.h"
#include "base/threads/ThreadCommunicator.h"
#include "document/Maneuver.h"
#include "formats/zip/ZipArchive.h"
#include "model/devices/AudioPlugin.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/hooks/DocumentFilesHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/KorvaneInstrument.h"
#include "tests/model/InstrumentFileHooksSpy.h"
#include "tests/model/SongTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

// An opened plug-in that renders nothing.
class TKeysTestPlugin : public TAudioPlugin {
protected:
  // Leaves its buffers untouched, which is enough here: the fixture's tests ask whether a plug-in
  // is open and never look at its audio.
  void Process(float* const*, float* const*, int) override {}
};

// A sample of a class no registry knows: a document holding one cannot be read back.
class TCopyTestUnregisteredSample : public TSample {
public:
  // Sets the type name in this class's own constructor, because while TSample's constructor runs
  // the object's dynamic type is still TSample.
  TCopyTestUnregisteredSample() { InitTypeName(); }
};

}  // namespace

// Builds instruments outside any song, writes small archives and lists the temporary folder.
// Songs, XML text and status messages come from SongTest.
class KorvaneInstrumentTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    // Reading creates child nodes by their registered class, so both mapping classes must be known
    // before a test loads or copies an instrument that has mappings.
    RegisterDocumentClass<TMidiMapping>(TString(u"TMidiMapping"));
    RegisterDocumentClass<TInstrumentParameterMapping>(TString(u"TInstrumentParameterMapping"));
  }

  // The instrument has no song yet. The returned TPtr keeps it alive, and a test that needs it in
  // a song appends it there.
  static TPtr<TKorvaneInstrument> NewInstrument() { return TPtr<TKorvaneInstrument>(new TKorvaneInstrument()); }

  // An archive holding the named entries with their texts.
  std::string WrittenArchive(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
    // Plain concatenation works because the folder's path ends with a separator.
    const std::string path = TemporaryFolder() + name;
    TZipArchive archive(TString(path.c_str()));
    // EXPECT is used throughout instead of ASSERT, since ASSERT needs a function that returns void
    // and this one returns the path.
    EXPECT_TRUE(archive.Open(TZipArchive::kModeCreate));
    for (const auto& [entryName, text] : entries) {
      TZipEntryRecord record;
      record.SetName(TString(entryName.c_str()));
      // An entry is begun, written and ended before the next one starts. Entries therefore lie in
      // the archive in the order of the list.
      EXPECT_TRUE(archive.BeginEntry(record, 6, TString()));
      EXPECT_TRUE(archive.WriteEntryData(text.data(), text.size()));
      EXPECT_TRUE(archive.EndEntry());
    }
    // A zip file's directory stands at its end, so the archive must be closed before a reader gets
    // the path.
    EXPECT_TRUE(archive.Close());
    return path;
  }

  // The files and folders the instance's temporary folder holds, sorted.
  static std::vector<std::string> TemporaryFolderEntries() {
    std::vector<std::string> names;
    // Lists one level and does not descend, so a folder left behind shows up by its own name,
    // whatever it holds.
    for (const auto& entry : std::filesystem::directory_iterator(SongUtf8(TemporaryDirectory().Path()))) {
      names.push_back(entry.path().filename().string());
    }
    // A directory iterator promises no order. Without the sort, two listings of an unchanged
    // folder could compare unequal.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Checks the written order with all members saved, then compares two instruments by their saved
// text, which covers every saved member at once.
TEST_F(KorvaneInstrumentTest, ANewInstrumentIsSavedWithItsChildrenInMemberOrderAndReadsBackEqual) {
  const TPtr<TKorvaneInstrument> instrument = NewInstrument();
  const std::string path = WrittenFile("new.xml", SavedText(*instrument, TDocumentNode::kSaveAllMembers));
  EXPECT_EQ(XmllintValue(path, "name(/*)"), "KorvaneInstrument");
  const std::vector<std::string> children = XmllintElementNames(path, "/KorvaneInstrument/*");
  const std::vector<std::string> tableOrder = {"Name",
                                               "CopyIntoNewSampleNameCounter",
                                               "CopyIntoNewInstrumentNameCounter",
                                               "GlobalProperties",
                                               "MidiInputProperties",
                                               "PhraseGenerator",
                                               "SampleGenerator",
                                               "PluginGenerator",
                                               "MidiGenerator",
                                               "ActiveGeneratorTab"};
  // The preset selection of the preset node comes first; the instrument's own members follow
  // in their table's order, and nothing after them.
  ASSERT_GE(children.size(), tableOrder.size());
  // Compares the last ten children. With twelve children, for example, the range starts at the
  // third. The size check above keeps the start from falling before the first child, and the cast
  // makes the subtraction signed.
  EXPECT_EQ(std::vector<std::string>(children.end() - static_cast<std::ptrdiff_t>(tableOrder.size()), children.end()),
            tableOrder);
  // The first two are searched at any depth. SplitMap is looked for directly under the root,
  // because the sample generator writes an element of that name further down.
  for (const char* absent : {"//PhraseEditorVisible", "//TriggerTrack", "/KorvaneInstrument/SplitMap"}) {
    EXPECT_EQ(XmllintValue(path, std::string("count(") + absent + ")"), "0") << absent;
  }

  const TPtr<TKorvaneInstrument> copy = NewInstrument();
  // The flags are 0 here, unlike above, so the round trip also covers the text that a save without
  // kSaveAllMembers gives.
  LoadText(*copy, SavedText(*instrument, 0));
  EXPECT_EQ(SavedText(*copy, 0), SavedText(*instrument, 0));
}

TEST_F(KorvaneInstrumentTest, TheLegacySplitMapIsReadButNeverWritten) {
  const TPtr<TKorvaneInstrument> instrument = NewInstrument();
  int table[TKorvaneInstrument::kLegacySplitMapSize];
  for (int i = 0; i < TKorvaneInstrument::kLegacySplitMapSize; ++i) {
    // The values run from 0 to 6 and repeat, so a shifted entry shows: entry 13 must be 6, and
    // entry 119 must be 0, as 119 is 17 times 7.
    table[i] = i % 7;
  }
  instrument->SetLegacySplitMap(table);
  ASSERT_EQ(instrument->LegacySplitMap().Count(), 120);
  EXPECT_EQ(instrument->LegacySplitMap().At(0)->Value(), 0);
  EXPECT_EQ(instrument->LegacySplitMap().At(13)->Value(), 6);
  EXPECT_EQ(instrument->LegacySplitMap().At(119)->Value(), 119 % 7);
  // A second table overwrites the entries; the list keeps its length.
  table[5] = 42;
  // Entry 5 held 5 after the first call and must now hold 42. Appending instead of overwriting
  // would give 240 entries.
  instrument->SetLegacySplitMap(table);
  EXPECT_EQ(instrument->LegacySplitMap().Count(), 120);
  EXPECT_EQ(instrument->LegacySplitMap().At(5)->Value(), 42);
  // The old table's entries; the sample generator's own split map is another element.
  const std::string item = SongUtf8(ItemNameFromListName(TString(u"SplitMap")));
  // The item's element name is derived from the list's name by the model's own function, so this
  // search follows the naming rule instead of repeating it.
  EXPECT_EQ(SavedText(*instrument, TDocumentNode::kSaveAllMembers).find("<" + item + ">"), std::string::npos);

  // An old document's table is read.
  std::string text = SavedText(*NewInstrument(), 0);
  // The search runs from the end to find the root's closing tag, which makes the table the last
  // child of the root.
  text.insert(text.rfind("</KorvaneInstrument>"),
              "<SplitMap><" + item + ">3</" + item + "><" + item + ">4</" + item + "></SplitMap>");
  const TPtr<TKorvaneInstrument> old = NewInstrument();
  LoadText(*old, text);
  // Two items in the text give a list of two. Reading does not fill the list up to the 120 entries
  // that SetLegacySplitMap makes.
  ASSERT_EQ(old->LegacySplitMap().Count(), 2);
  EXPECT_EQ(old->LegacySplitMap().At(1)->Value(), 4);
  // Loading an old table and saving again drops it.
  EXPECT_EQ(SavedText(*old, 0).find("<" + item + ">"), std::string::npos);
}

TEST_F(KorvaneInstrumentTest, TheDisplayNameFallsBackToTheMidiOutput) {
  struct TDisplayNameCase {
    const char16_t* mName;
    const char16_t* mDevice;
    int mChannel;
    int mProgram;
    int mBank;
    const char* mExpected;
  };
  // Channel, program and bank are stored from zero and shown from one, so bank 299 reads as 300. A
  // value of -1 leaves its part out. A name hides the MIDI output entirely, and without a device
  // name the result is empty although channel, program and bank are set.
  const TDisplayNameCase cases[] = {
      {u"", u"Out", 0, 4, -1, "MIDI: Out (Cha 1, Prg 5)"},
      {u"", u"Out", 0, 4, 0, "MIDI: Out (Cha 1, Prg 5, Bank 1)"},
      {u"", u"Out", 0, -1, -1, "MIDI: Out (Cha 1)"},
      {u"", u"Synth", 15, -1, 299, "MIDI: Synth (Cha 16, Bank 300)"},
      {u"Lead", u"Out", 0, 4, 0, "Lead"},
      {u"", u"", 3, 4, 5, ""},
  };
  for (const TDisplayNameCase& c : cases) {
    // A new instrument for each row keeps the settings of one row out of the next.
    const TPtr<TKorvaneInstrument> instrument = NewInstrument();
    instrument->mName = TString(c.mName);
    TInstrumentMidiGenerator& midi = instrument->MidiGenerator();
    midi.mDeviceName = TString(c.mDevice);
    midi.mChannel = c.mChannel;
    midi.mProgram = c.mProgram;
    midi.mBank = c.mBank;
    EXPECT_EQ(SongUtf8(instrument->GetDisplayName()), c.mExpected);
  }
}

TEST_F(KorvaneInstrumentTest, EverySourceOfTheDisplayNameAnnouncesItsChange) {
  const TPtr<TKorvaneInstrument> instrument = NewInstrument();
  // The recorder collects the codes the observable sends. TakeCodes hands them over and empties
  // the recorder, so each check sees what came since the last one.
  TModelBangRecorder recorder(instrument->DisplayNameChangedObservable());
  TInstrumentMidiGenerator& midi = instrument->MidiGenerator();
  midi.mProgram = 4;
  // One change gives the pair 2 and 3.
  EXPECT_EQ(recorder.TakeCodes(), (std::vector<int>{2, 3}));
  instrument->mName = TString(u"Lead");
  midi.mDeviceName = TString(u"Out");
  midi.mChannel = 3;
  midi.mBank = 1;
  // Four changes, to the name, device, channel and bank, give four pairs.
  EXPECT_EQ(recorder.TakeCodes(), (std::vector<int>{2, 3, 2, 3, 2, 3, 2, 3}));
  // Settings the name does not show stay quiet.
  midi.mTranspose = 12;
  midi.mLength = 100;
  EXPECT_TRUE(recorder.TakeCodes().empty());
}

TEST_F(KorvaneInstrumentTest, ANewInstrumentIsEmptyAndEachKindOfContentMakesItNot) {
  EXPECT_TRUE(NewInstrument()->IsEmpty());
  struct TContentCase {
    const char* mLabel;
    void (*mFill)(TKorvaneInstrument&);
  };
  // The lambdas capture nothing and so convert to the plain function pointer mFill. Each fills one
  // kind of content, so the label in a failure names the kind that IsEmpty overlooked.
  const TContentCase cases[] = {
      {"name", [](TKorvaneInstrument& i) { i.mName = TString(u"Lead"); }},
      {"MIDI output", [](TKorvaneInstrument& i) { i.MidiGenerator().mDeviceName = TString(u"Out"); }},
      {"effect chain",
       [](TKorvaneInstrument& i) { i.SampleGenerator().DeviceChains().AppendNode(new TSampleFilterDeviceChain()); }},
      {"phrase", [](TKorvaneInstrument& i) { i.PhraseGenerator().Phrases().AppendNode(new TInstrumentPhrase()); }},
      {"plug-in", [](TKorvaneInstrument& i) { i.PluginGenerator().PluginDevice().SetNode(new TAudioPluginDevice()); }},
  };
  for (const TContentCase& c : cases) {
    const TPtr<TKorvaneInstrument> instrument = NewInstrument();
    c.mFill(*instrument);
    // A plug-in device counts as content even with no plug-in open in it, as the last row shows.
    EXPECT_FALSE(instrument->IsEmpty()) << c.mLabel;
  }
}

TEST_F(KorvaneInstrumentTest, OutsideSamplesThePreviewAndTheKeysFollowThePluginAndTheMidiOutput) {
  const TPtr<TKorvaneInstrument> instrument = NewInstrument();
  TKorvaneInstrument::TSoundingKeys keys;
  // Seven is neither of the two answers, so counting 120 zeros proves that the call wrote those
  // entries and did not just leave them.
  keys.fill(7);
  instrument->GetSoundingKeys(keys);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), 0), 120);
  EXPECT_TRUE(instrument->PreviewEndsByItself());

  instrument->MidiGenerator().mDeviceName = TString(u"Out");
  instrument->GetSoundingKeys(keys);
  // With a MIDI output named, all 120 keys sound, though the instrument has no sample content.
  EXPECT_EQ(std::count(keys.begin(), keys.end(), 1), 120);
  // Automatic note-offs are off at the length 8000.
  EXPECT_FALSE(instrument->PreviewEndsByItself());
  // At 500 the note-offs come on their own, so the preview can end without a key release.
  instrument->MidiGenerator().mLength = 500;
  EXPECT_TRUE(instrument->PreviewEndsByItself());

  // A plug-in device plays every key and holds the preview once its plug-in is open; kept
  // without one (as loaded where no plug-in opens) it renders nothing and changes neither.
  instrument->MidiGenerator().mDeviceName = TString();
  // The test keeps its own reference, because it opens a plug-in in this device after the device
  // has gone into the instrument.
  const TPtr<TAudioPluginDevice> device(new TAudioPluginDevice());
  instrument->PluginGenerator().PluginDevice().SetNode(device.Get());
  instrument->GetSoundingKeys(keys);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), 0), 120);
  EXPECT_TRUE(instrument->PreviewEndsByItself());
  // The temporary TPtr keeps the new plug-in alive until the call has returned.
  device->SetPluginInstance(TPtr<TAudioPlugin>(new TKeysTestPlugin()).Get());
  instrument->GetSoundingKeys(keys);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), 1), 120);
  EXPECT_FALSE(instrument->PreviewEndsByItself());
}

TEST_F(KorvaneInstrumentTest, ClearMakesAnEditedInstrumentNewInOneUndoStepNamedClearInstrument) {
  const TPtr<TKorvaneSong> song = NewSong();
  AppendInstrument(*song, u"Drums");
  TKorvaneInstrument* instrument = AppendInstrument(*song, u"Lead");
  instrument->MidiGenerator().mDeviceName = TString(u"Out");
  instrument->GlobalProperties().mTranspose = 5;
  instrument->GlobalProperties().mComments.Append(TString(u"a comment"));
  instrument->mCopyIntoNewSampleNameCounter = 3;
  instrument->MarkPresetModified();
  // Drops the steps that the setup recorded, so that the count below concerns the clear alone.
  song->ClearUndoHistory();

  {
    // The step ends with this scope, which is why the undo chain is examined after the closing
    // brace.
    const TManeuverScope step(song.Get());
    instrument->ResetToDefaults();
  }
  ASSERT_EQ(UndoStepCount(*song), 1);
  EXPECT_EQ(SongUtf8(song->UndoChain().UndoName()), "Clear Instrument");
  // Members and children as in a new instrument of the song, the preset no longer modified.
  const TPtr<TKorvaneInstrument> fresh = NewInstrument();
  // The comparison instrument joins the same song first, at index 2, so that both texts come from
  // instruments that belong to a song.
  song->Instruments().AppendNode(fresh.Get());
  EXPECT_EQ(SavedText(*instrument, 0), SavedText(*fresh, 0));
  // Takes the comparison instrument out again, which leaves the two instruments that the count
  // below expects.
  song->Instruments().RemoveAt(2);
  EXPECT_FALSE(instrument->IsPresetModified());
  EXPECT_TRUE(instrument->IsEmpty());
  // Its index and its place in the song stay.
  EXPECT_EQ(instrument->InstrumentIndex(), 1);
  EXPECT_EQ(song->GetInstrument(1), instrument);
  EXPECT_EQ(song->Instruments().Count(), 2);

  // One undo must bring back everything the clear changed, including the modified mark, although
  // another instrument was appended and removed in between.
  song->Undo();
  // Empties the list of messages; what the undo reported is not checked here.
  TakeStatusMessages();
  EXPECT_EQ(SongUtf8(instrument->mName.Value()), "Lead");
  EXPECT_EQ(SongUtf8(instrument->MidiGenerator().mDeviceName.Value()), "Out");
  EXPECT_EQ(instrument->GlobalProperties().mTranspose.Value(), 5);
  EXPECT_EQ(instrument->GlobalProperties().CommentLines().size(), 1u);
  EXPECT_EQ(instrument->mCopyIntoNewSampleNameCounter.Value(), 3);
  EXPECT_EQ(instrument->SampleGenerator().Samples().Count(), 1);
  EXPECT_TRUE(instrument->IsPresetModified());
}

TEST_F(KorvaneInstrumentTest, CopyingNamesItsOwnStepAndCopyingIntoItselfRecordsNothing) {
  const TPtr<TKorvaneSong> song = NewSong();
  TKorvaneInstrument* drums = AppendInstrument(*song, u"Drums");
  TKorvaneInstrument* lead = AppendInstrument(*song, u"Lead");
  lead->GlobalProperties().mVolume = 0.5f;
  song->ClearUndoHistory();

  {
    const TManeuverScope step(song.Get());
    // The scope around the call would record a step if copying an instrument into itself changed
    // anything, so a count of 0 shows that nothing was touched.
    lead->CopyFrom(*lead);
  }
  EXPECT_EQ(UndoStepCount(*song), 0);

  {
    const TManeuverScope step(song.Get());
    drums->CopyFrom(*lead);
  }
  ASSERT_EQ(UndoStepCount(*song), 1);
  EXPECT_EQ(SongUtf8(song->UndoChain().UndoName()), "Copy Instrument");
  EXPECT_EQ(SongUtf8(drums->mName.Value()), "Lead");
  EXPECT_EQ(drums->GlobalProperties().mVolume.Value(), 0.5f);
  // The copy takes over the name and the settings but not the place: the source has index 1, and
  // the target keeps 0.
  EXPECT_EQ(drums->InstrumentIndex(), 0);
  EXPECT_TRUE(TakeStatusMessages().empty());
}

TEST_F(KorvaneInstrumentTest, ACopyThatFailsShowsTheReasonAndReleasesTheQueueHold) {
  // The source holds a sample of a class that reading cannot create.
  const TPtr<TKorvaneSong> song = NewSong();
  TKorvaneInstrument* target = AppendInstrument(*song, u"Target");
  const TPtr<TKorvaneInstrument> source = NewInstrument();
  source->mName = TString(u"Source");
  // Appending works, since the object exists already. The failure comes when the copy has to
  // create a sample of this class by reading.
  source->SampleGenerator().Samples().AppendNode(new TCopyTestUnregisteredSample());

  target->CopyFrom(*source);
  const std::vector<TRecordedStatus> messages = TakeStatusMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].mSeverity, 2);
  // A reverse search limited to position 0 tests for a prefix. Together with the next two checks
  // it demands a reason between the parentheses without fixing its wording.
  EXPECT_EQ(messages[0].mText.rfind("Failed to copy an instrument (", 0), 0u) << messages[0].mText;
  EXPECT_GT(messages[0].mText.size(), std::string("Failed to copy an instrument ().").size());
  EXPECT_EQ(messages[0].mText.substr(messages[0].mText.size() - 2), ").");

  // The hold ended: commands posted from the GUI role run at the next drain.
  TThreadCommunicator& communicator = *TThreadCommunicator::Instance();
  // A hold left behind by the failed copy would keep commands waiting, so the flag is checked
  // first and then a real command is sent through.
  EXPECT_FALSE(communicator.Queue(kThreadRoleGui, kThreadRoleGui).IsHeld());
  bool ran = false;
  // The lambda writes to a local variable by reference, so the command has to run before the test
  // returns.
  communicator.PostFunction(kThreadRoleGui, [&ran] { ran = true; });
  communicator.FlushCommands(kThreadRoleGui);
  PumpUntilIdle();
  EXPECT_TRUE(ran);
}

TEST_F(KorvaneInstrumentTest, PresetsLoadAndSaveOnlyInASongWithThisInstrumentSelected) {
  // The spy answers as the file handler for as long as it lives and records each call.
  TInstrumentFileHooksSpy files;
  const TPtr<TKorvaneInstrument> alone = NewInstrument();
  // Without a song both calls return false before they reach the file handler, as the empty call
  // list shows.
  EXPECT_FALSE(alone->LoadPreset(TString(u"/presets/Lead.xkvi")));
  EXPECT_FALSE(alone->SavePreset(TString(u"/presets/Lead.xkvi")));
  EXPECT_TRUE(files.mCalls.empty());

  const TPtr<TKorvaneSong> song = NewSong();
  files.mSong = song.Get();
  AppendInstrument(*song, u"Drums");
  TKorvaneInstrument* lead = AppendInstrument(*song, u"Lead");
  AppendInstrument(*song, u"Bass");
  // Selects Bass at index 2, so that the index 1 recorded during the calls can only come from the
  // switch to Lead.
  song->SetSelectedInstrumentIndex(2);
  // The preference has to be on at the start, or finding it off during a load would prove nothing.
  ASSERT_TRUE(Prefs().mPrehearSampleFiles.Value());

  EXPECT_TRUE(lead->LoadPreset(TString(u"/presets/Keys/Lead.xkvi")));
  EXPECT_TRUE(lead->SavePreset(TString(u"/presets/Keys/Saved.xkvi")));
  // Makes the handler report failure. The preset call must pass that on and still restore the
  // selection and the preference.
  files.mAnswer = false;
  EXPECT_FALSE(lead->LoadPreset(TString(u"/presets/Keys/Broken.xkvi")));
  ASSERT_EQ(files.mCalls.size(), 3u);
  EXPECT_EQ(files.mCalls[0].mPath, "/presets/Keys/Lead.xkvi");
  EXPECT_EQ(files.mCalls[0].mKind, TFileHandlerHook::kFileKindInstrument);
  EXPECT_EQ(files.mCalls[0].mSelectedInstrument, 1);
  EXPECT_FALSE(files.mCalls[0].mPrehearing);
  EXPECT_EQ(files.mCalls[1].mPath, "/presets/Keys/Saved.xkvi");
  EXPECT_EQ(files.mCalls[1].mSelectedInstrument, 1);
  // This is the load that failed: prehearing was off during it too.
  EXPECT_FALSE(files.mCalls[2].mPrehearing);
  // Afterwards the song's selection and the preference are as before.
  EXPECT_EQ(song->mSelectedInstrumentIndex.Value(), 2);
  EXPECT_TRUE(Prefs().mPrehearSampleFiles.Value());
  // The preference is put back to what it was, also when it was off.
  Prefs().mPrehearSampleFiles = false;
  // The handler still answers with failure, and the result is of no interest here. What counts is
  // that a preference that was off does not come back on.
  lead->LoadPreset(TString(u"/presets/Keys/Lead.xkvi"));
  EXPECT_FALSE(Prefs().mPrehearSampleFiles.Value());
}

TEST_F(KorvaneInstrumentTest, PresetFilesAreInstrumentFilesOfTheFileHandler) {
  const TPtr<TKorvaneInstrument> instrument = NewInstrument();
  EXPECT_EQ(SongUtf8(instrument->PresetTypeName()), "Instrument");
  EXPECT_EQ(SongUtf8(instrument->PresetFileFilter()), "*.xkvi");
  // The patterns come from the file handler, so with none present the list is empty. Inside the
  // block below the spy supplies two.
  EXPECT_TRUE(instrument->PresetFileExtensions().empty());
  {
    TInstrumentFileHooksSpy files;
    const TStringDeque patterns = instrument->PresetFileExtensions();
    ASSERT_EQ(patterns.size(), 2u);
    EXPECT_EQ(SongUtf8(patterns[1]), "*.other");
  }
  // Only the end of the path is compared, since the folders above it depend on the machine.
  EXPECT_TRUE(SongUtf8(instrument->PresetFolderName().Path()).ends_with("/Instruments/"));
  const std::vector<TPresetFolder> factory = instrument->PresetFolderNames();
  ASSERT_FALSE(factory.empty());
  EXPECT_EQ(SongUtf8(factory[0].library), "Bundled Content");
  EXPECT_TRUE(SongUtf8(factory[0].folder.Path()).ends_with("/Instruments/"));
}

TEST_F(KorvaneInstrumentTest, TheCommentsOfAnInstrumentFileAreReadWithoutLoadingIt) {
  const TPtr<TKorvaneInstrument> instrument = NewInstrument();
  instrument->mName = TString(u"Commented");
  instrument->GlobalProperties().mComments.Append(TString(u"first line"));
  instrument->GlobalProperties().mComments.Append(TString(u"second line"));
  EXPECT_TRUE(instrument->HasPresetComments());
  ASSERT_EQ(instrument->PresetComments().size(), 2u);

  // The instrument's XML is the sole entry, so the comments must be readable without any sample
  // file in the archive.
  const std::string path = WrittenArchive("Commented.xkvi", {{"Instrument.xml", SavedText(*instrument, 0)}});
  // Taken after the archive was written, so that anything new in the second listing was left by
  // reading the comments.
  const std::vector<std::string> before = TemporaryFolderEntries();
  // A different, new instrument is asked. It has no comments of its own, so both lines must come
  // from the file.
  const TStringDeque comments = NewInstrument()->PresetFileComments(TString(path.c_str()));
  ASSERT_EQ(comments.size(), 2u);
  EXPECT_EQ(SongUtf8(comments[0]), "first line");
  EXPECT_EQ(SongUtf8(comments[1]), "second line");
  EXPECT_EQ(TemporaryFolderEntries(), before);
}

TEST_F(KorvaneInstrumentTest, AFileThatHoldsNoReadableInstrumentGivesOneFailureLine) {
  struct TCommentsFailureCase {
    const char* mLabel;
    std::string mPath;
  };
  // Each row stops at another stage: opening the archive, finding the entry, parsing its text and
  // finding the file. The last path is never written.
  const TCommentsFailureCase cases[] = {
      {"text file", WrittenFile("text.xkvi", "not a zip archive at all")},
      {"no entry", WrittenArchive("other.xkvi", {{"Song.xml", "<KorvaneSong/>"}})},
      {"broken XML", WrittenArchive("broken.xkvi", {{"Instrument.xml", "<KorvaneInstrument><Name>x</Nam"}})},
      {"missing file", TemporaryFolder() + "missing.xkvi"},
  };
  const std::vector<std::string> before = TemporaryFolderEntries();
  for (const TCommentsFailureCase& c : cases) {
    const TStringDeque comments = NewInstrument()->PresetFileComments(TString(c.mPath.c_str()));
    ASSERT_EQ(comments.size(), 1u) << c.mLabel;
    // The failure comes back as the single comment line, and the empty message list at the end
    // shows that no status message goes with it.
    EXPECT_EQ(SongUtf8(comments[0]), "Failed to load comments") << c.mLabel;
    EXPECT_EQ(TemporaryFolderEntries(), before) << c.mLabel;
  }
  EXPECT_TRUE(TakeStatusMessages().empty());
}

TEST_F(KorvaneInstrumentTest, ACopyCarriesNoMidiMappingOfItsMacros) {
  const TPtr<TKorvaneSong> song = NewSong();
  TKorvaneInstrument* target = AppendInstrument(*song, u"Target");
  const TPtr<TKorvaneInstrument> source = NewInstrument();
  for (const int index : TInstrumentGlobalProperties::kMacroIndicesInOrder) {
    // The last argument differs for each macro, for example 17 for index -3 and 27 for index 7.
    source->GlobalProperties().GetMacro(index)->AddMidiMapping(TMidiMapping::kControllers, 0, 20 + index);
  }
  ASSERT_NE(source->GlobalProperties().GetMacro(-3)->GetMidiMapping(), nullptr);
  // The mappings are part of the saved text. That the copy has none is therefore due to copying
  // and not to saving.
  ASSERT_NE(SavedText(*source, 0).find("MidiMapping"), std::string::npos);

  target->CopyFrom(*source);
  for (const int index : TInstrumentGlobalProperties::kMacroIndicesInOrder) {
    EXPECT_EQ(target->GlobalProperties().GetMacro(index)->GetMidiMapping(), nullptr) << index;
  }
  // The source keeps its own.
  EXPECT_NE(source->GlobalProperties().GetMacro(7)->GetMidiMapping(), nullptr);
  EXPECT_TRUE(TakeStatusMessages().empty());
}
