/*
 * Checks loading and saving the parts of an instrument or track as files of their own: device
 * chains, modulation sets, phrases and effect presets. Most tests write a file from a freshly
 * built model object, load it through the part functions and look at what the selected instrument
 * or track now holds. Saved XML is examined from outside with xmllint, and failures through the
 * recorded status messages or message boxes. The loaders work on the current selection, so tests
 * set it up first, and a bool argument picks the selected track's chain over the instrument's
 * sample chain.
 */
#include "base/desktop/MessageBoxes.h"
#include "base/files/Path.h"
#include "formats/documents/DocumentFiles.h"
#include "formats/documents/DocumentTranslators.h"
#include "formats/documents/PartFiles.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/KorvaneDeviceChain.h"
#include "model/devices/FilterDevicePreset.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "model/tracks/TrackMixerDevice.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/phrase/InstrumentPhraseMapping.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"
#include "model/modulation/SampleModulationSet.h"
#include "tests/formats/documents/DocumentFilesTestSupport.h"

namespace {

// A plain device of an effect preset file.
class TPresetFileTestDevice : public TFilterDevice {
public:
  // InitTypeName() is called from the constructor of the concrete class because, during the base
  // constructor, the object is not yet of this type.
  TPresetFileTestDevice() : TFilterDevice(TString(u"Gainer"), TString(u"Gainer"), TString(u"Gain")) { InitTypeName(); }
  TString PresetTypeName() const override { return TString(u"DSP Device"); }
};

// A device of no kind the factory files: every chain with a kind list refuses it.
class TUnfiledPresetTestDevice : public TFilterDevice {
public:
  TUnfiledPresetTestDevice()
      : TFilterDevice(TString(u"Unfiled"), TString(u"Unfiled"), TString(u"Unf")) {
    InitTypeName();
  }
  TString PresetTypeName() const override { return TString(u"DSP Device"); }
};

// Sets up a song with one instrument stripped of its modulation sets and device chains, so that
// tests can see the loaders create them. The document classes are registered first, since a loader
// can build a device from XML only when its class is known.
class PartFilesTest : public DocumentFilesTest {
protected:
  void SetUp() override {
    DocumentFilesTest::SetUp();
    RegisterAllDocumentTranslators();
    RegisterDocumentClass<TPresetFileTestDevice>(TString(u"TPresetFileTestDevice"));
    // Registered as a document class but not with the device factory. A preset holding it can
    // therefore be read, and only the chain it is meant for turns it down.
    RegisterDocumentClass<TUnfiledPresetTestDevice>(TString(u"TUnfiledPresetTestDevice"));
    RegisterDocumentClass<TFilterDevicePreset>(TString(u"TFilterDevicePreset"));
    TDeviceDescription gainer;
    gainer.mDevicePath = TString(u"Audio/Effects/Native");
    gainer.mDeviceName = TString(u"Gainer");
    gainer.mTypeName = TString(u"TPresetFileTestDevice");
    // Filing the device under a path is what makes a chain with a kind list accept it; the class
    // registration above only makes it loadable.
    TFilterDeviceFactory::Instance()->RegisterDevices({gainer}, TString(u"Audio/Effects/Native"));
    mSong = NewSong();
    mInstrument = AddInstrumentWithSamples(*mSong, u"Parts", {});
    // The loaders are tried on an instrument without sets and chains of its own.
    mInstrument->SampleGenerator().ModulationSets().Clear();
    mInstrument->SampleGenerator().DeviceChains().Clear();
  }
  void TearDown() override {
    SetMessageBoxHandler(nullptr);
    // This setting is shared by the whole process, and some tests turn it off. Without the reset,
    // later tests would append where they expect devices to be replaced.
    SetReplaceExistingDevicesOnChainLoad(true);
    mInstrument = nullptr;
    mSong = nullptr;
    DocumentFilesTest::TearDown();
  }

  // The preset name a file outside every preset folder is remembered under: its name without
  // an extension of the node's own preset patterns.
  static std::string RememberedName(const TPresetDocumentNode& node, const char16_t* fileName) {
    return Utf8(RemoveMatchingFileExtension(TString(fileName), node.PresetFileExtensions()));
  }

  // Boxes are answered and recorded as (caption, text).
  void RecordMessageBoxes() {
    // The lambda writes to this fixture's mBoxes, so TearDown removes it again.
    SetMessageBoxHandler([this](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      mBoxes.emplace_back(Utf8(caption), Utf8(text));
      result = TString(u"OK");
    });
  }
  // Hands out the boxes recorded so far and leaves the list empty, so the next call returns only
  // newer ones.
  std::vector<std::pair<std::string, std::string>> TakeMessageBoxes() { return std::exchange(mBoxes, {}); }

  TPtr<TKorvaneSong> mSong;
  TKorvaneInstrument* mInstrument = nullptr;
  std::vector<std::pair<std::string, std::string>> mBoxes;
};

TEST_F(PartFilesTest, AChainFileIsPlainXmlOfTheCurrentVersionAndLoadsPlainOrZipped) {
  TInstrumentSampleGenerator& generator = mInstrument->SampleGenerator();
  generator.InsertDeviceChain(0);
  // Saving and loading use the selected chain, so the inserted one is selected explicitly.
  generator.mSelectedDeviceChainIndex = 0;
  ASSERT_TRUE(SaveSelectedSampleDeviceChainFile(UserFolder(), TString(u"Chain")));
  // The name was given without an extension, and the save adds the one for chains.
  const std::string path = UserPath("Chain.xkvt");
  const std::string text = DocumentFileBytes(path);
  EXPECT_EQ(text.rfind("<?xml", 0), 0u);
  EXPECT_EQ(XmllintValue(path, "string(/KorvaneDeviceChain/@doc_version)"), "22");
  // The save writes to a temporary file beside the target first; none may be left behind after
  // success.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  ASSERT_TRUE(LoadDeviceChainFile(UserFolder(), TString(u"Chain.xkvt"), false));
  EXPECT_EQ(Utf8(generator.GetSelectedDeviceChain()->GetSelectedPresetName()),
            RememberedName(*generator.GetSelectedDeviceChain(), u"Chain.xkvt"));

  // The archive holds the same XML under an entry name in mixed case, which the loader must still
  // find.
  WriteTestArchive(UserPath("Zipped.xkvt"), {{"devicechain.XML", text}});
  ASSERT_TRUE(LoadDeviceChainFile(UserFolder(), TString(u"Zipped.xkvt"), false));
  EXPECT_EQ(Utf8(generator.GetSelectedDeviceChain()->GetSelectedPresetName()),
            RememberedName(*generator.GetSelectedDeviceChain(), u"Zipped.xkvt"));
  // Whatever was unpacked for the load must be gone again: no entry with an extension may remain
  // in the temporary folder.
  for (const auto& entry : std::filesystem::directory_iterator(TemporaryFolder())) {
    EXPECT_EQ(entry.path().extension(), "") << entry.path();
  }
  // The contents are a valid chain, but the entry has another name. The load must fail, which
  // shows that the entry is picked by name and not by what it contains.
  WriteTestArchive(UserPath("Empty.xkvt"), {{"Other.xml", text}});
  TakeStatusMessages();
  EXPECT_FALSE(LoadDeviceChainFile(UserFolder(), TString(u"Empty.xkvt"), false));
  EXPECT_EQ(TakeStatusMessages().back(),
            (TRecordedStatus{"Loading failed with the error:\nThe specified archive does not contain a document!.", 2}));
}

TEST_F(PartFilesTest, AppendingKeepsTheChainsPresetAndAnInstrumentWithoutChainsGetsOne) {
  TInstrumentSampleGenerator& generator = mInstrument->SampleGenerator();
  ASSERT_EQ(generator.DeviceChains().Count(), 0);
  const TPtr<TKorvaneDeviceChain> source(new TKorvaneDeviceChain());
  ASSERT_TRUE(SaveDeviceChainFile(*source, UserFolder(), TString(u"Source")));
  ASSERT_TRUE(LoadDeviceChainFile(UserFolder(), TString(u"Source.xkvt"), false));
  // With no chain to load into, the loader creates one and selects it.
  ASSERT_EQ(generator.DeviceChains().Count(), 1);
  EXPECT_EQ(generator.mSelectedDeviceChainIndex.Value(), 0);
  const std::string remembered = RememberedName(*generator.GetSelectedDeviceChain(), u"Source.xkvt");
  EXPECT_EQ(Utf8(generator.GetSelectedDeviceChain()->GetSelectedPresetName()), remembered);

  // With replacing off, the loaded devices join the existing ones. The chain is then no longer
  // what the file describes, so it keeps the name Source and does not take Other.
  SetReplaceExistingDevicesOnChainLoad(false);
  ASSERT_TRUE(SaveDeviceChainFile(*source, UserFolder(), TString(u"Other")));
  ASSERT_TRUE(LoadDeviceChainFile(UserFolder(), TString(u"Other.xkvt"), false));
  EXPECT_EQ(Utf8(generator.GetSelectedDeviceChain()->GetSelectedPresetName()), remembered);
}

TEST_F(PartFilesTest, AFailedChainSaveLeavesThePreviousFile) {
  const TPtr<TKorvaneDeviceChain> chain(new TKorvaneDeviceChain());
  ASSERT_TRUE(SaveDeviceChainFile(*chain, UserFolder(), TString(u"Kept.xkvt")));
  const std::string before = DocumentFileBytes(UserPath("Kept.xkvt"));
  // The save goes through a temporary file beside the final one: a folder in its way fails it.
  std::filesystem::create_directory(UserPath("Kept.xkvt.tmp"));
  TakeStatusMessages();
  // "Kept" and "Kept.xkvt" lead to the same file, so this save would replace the first one if it
  // got through.
  EXPECT_FALSE(SaveDeviceChainFile(*chain, UserFolder(), TString(u"Kept")));
  // The old bytes are intact because the final file is touched only after the temporary one has
  // been written.
  EXPECT_EQ(DocumentFileBytes(UserPath("Kept.xkvt")), before);
  const TRecordedStatus status = TakeStatusMessages().back();
  EXPECT_EQ(status.mSeverity, 2);
  EXPECT_EQ(status.mText.rfind("Saving failed with the error:\n", 0), 0u) << status.mText;
}

TEST_F(PartFilesTest, ASetOrPhraseLoadsIntoAnInstrumentWithoutOneCreatingIt) {
  const TPtr<TSampleModulationSet> set(new TSampleModulationSet());
  // Written directly by the model object, not by the part functions, so that the load below is
  // tested apart from their saving.
  set->SaveToXmlFile(TString(UserPath("Set.xkvo").c_str()), 0);
  ASSERT_EQ(mInstrument->SampleGenerator().ModulationSets().Count(), 0);
  ASSERT_TRUE(LoadModulationSetFile(UserFolder(), TString(u"Set.xkvo")));
  EXPECT_EQ(mInstrument->SampleGenerator().ModulationSets().Count(), 1);
  EXPECT_EQ(mInstrument->SampleGenerator().mSelectedModulationSetIndex.Value(), 0);
  TSampleModulationSet* loadedSet = mInstrument->SampleGenerator().GetSelectedModulationSet();
  EXPECT_EQ(Utf8(loadedSet->GetSelectedPresetName()), RememberedName(*loadedSet, u"Set.xkvo"));

  const TPtr<TInstrumentPhrase> phrase(new TInstrumentPhrase());
  // A line count chosen to be recognised after loading, which shows that the phrase's contents
  // arrived and not just a new empty phrase.
  phrase->mNumberOfLines = 48;
  phrase->SaveToXmlFile(TString(UserPath("Riff.xkvz").c_str()), 0);
  ASSERT_EQ(mInstrument->PhraseGenerator().Phrases().Count(), 0);
  ASSERT_TRUE(LoadPhraseFile(UserFolder(), TString(u"Riff.xkvz")));
  ASSERT_EQ(mInstrument->PhraseGenerator().Phrases().Count(), 1);
  TInstrumentPhrase* loaded = mInstrument->PhraseGenerator().SelectedPhrase();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->mNumberOfLines.Value(), 48);
  EXPECT_EQ(Utf8(loaded->GetSelectedPresetName()), RememberedName(*loaded, u"Riff.xkvz"));

  // Saved again they are plain XML of their registered versions.
  ASSERT_TRUE(SavePhraseFile(UserFolder(), TString(u"Again")));
  EXPECT_EQ(XmllintValue(UserPath("Again.xkvz"), "string(/InstrumentPhrase/@doc_version)"), "3");
  // The base name is the same as for the phrase; the extensions keep the two files apart.
  ASSERT_TRUE(SaveModulationSetFile(UserFolder(), TString(u"Again")));
  EXPECT_EQ(XmllintValue(UserPath("Again.xkvo"), "string(/SampleModulationSet/@doc_version)"), "5");
}

TEST_F(PartFilesTest, SavingWithNothingSelectedWritesNothing) {
  RecordMessageBoxes();
  // The fixture's instrument has no set, phrase or chain, so each save has nothing to write. Each
  // must say so in a box of its own and return false before it creates a file.
  EXPECT_FALSE(SaveModulationSetFile(UserFolder(), TString(u"None")));
  EXPECT_FALSE(SavePhraseFile(UserFolder(), TString(u"None")));
  EXPECT_FALSE(SaveSelectedSampleDeviceChainFile(UserFolder(), TString(u"None")));
  EXPECT_EQ(TakeMessageBoxes(),
            (std::vector<std::pair<std::string, std::string>>{
                {"Modulation set export failed", "No modulation set selected. Don't know what to save."},
                {"Phrase export failed", "No phrase selected. Don't know what to save."},
                {"DSP chain export failed", "No sample device chain selected. Don't know what to save."}}));
  EXPECT_FALSE(std::filesystem::exists(UserPath("None.xkvo")));
  EXPECT_FALSE(std::filesystem::exists(UserPath("None.xkvz")));
  EXPECT_FALSE(std::filesystem::exists(UserPath("None.xkvt")));
}

TEST_F(PartFilesTest, AnEffectPresetIsInsertedAtTheEndSelectedAndRemembered) {
  const TPtr<TFilterDevicePreset> preset(new TFilterDevicePreset());
  // The temporary TPtr ends with this statement, so the slot itself has to keep the device alive
  // until the preset is saved.
  preset->DeviceSlot().SetNode(TPtr<TPresetFileTestDevice>(new TPresetFileTestDevice()).Get());
  preset->SaveToXmlFile(TString(UserPath("Warm.xkdp").c_str()), 0);
  ASSERT_TRUE(LoadEffectPresetFile(UserFolder(), TString(u"Warm.xkdp"), false));
  TFilterDeviceContainer* chain = mInstrument->SampleGenerator().GetSelectedDeviceChain();
  ASSERT_TRUE(chain);
  // The chain made for it starts with its mixer.
  ASSERT_EQ(chain->DeviceCount(), 2);
  TFilterDevice* device = chain->GetDevice(1);
  EXPECT_EQ(Utf8(device->DeviceName()), "Gainer");
  EXPECT_EQ(Utf8(device->GetSelectedPresetName()), RememberedName(*device, u"Warm.xkdp"));
  ASSERT_TRUE(LoadEffectPresetFile(UserFolder(), TString(u"Warm.xkdp"), false));
  // Loading the same preset again adds a second device and does not replace the first: 2 + 1 = 3.
  EXPECT_EQ(chain->DeviceCount(), 3);

  // A preset without a device fails like an unreadable file and inserts nothing.
  std::ofstream(UserPath("Empty.xkdp")) << "<FilterDevicePreset doc_version=\"14\"/>";
  // Clears the messages of the loads above, so that the list compared below holds only this
  // failure.
  TakeStatusMessages();
  EXPECT_FALSE(LoadEffectPresetFile(UserFolder(), TString(u"Empty.xkdp"), false));
  EXPECT_EQ(chain->DeviceCount(), 3);
  EXPECT_EQ(TakeErrorStatusTexts(), std::vector<std::string>{"Loading failed with the error:\nFailed to load the file '" +
                                                             UserPath("Empty.xkdp") + "'.."});
}

TEST_F(PartFilesTest, ChainsAndPresetsLoadIntoTheSelectedTracksChain) {
  TSequencerTrack* track = InsertTrack(*mSong, 0, u"Drums");
  // The last argument of the loads below is true, which directs them to the selected track, so the
  // selection has to be made first.
  mSong->SetSelectedTrackIndex(0);
  ASSERT_EQ(mSong->SelectedTrack(), track);
  const TPtr<TKorvaneDeviceChain> source(new TKorvaneDeviceChain());
  ASSERT_TRUE(SaveDeviceChainFile(*source, UserFolder(), TString(u"Bus")));
  ASSERT_TRUE(LoadDeviceChainFile(UserFolder(), TString(u"Bus.xkvt"), true));
  EXPECT_EQ(Utf8(track->FilterDevices().GetSelectedPresetName()), RememberedName(track->FilterDevices(), u"Bus.xkvt"));
  // The instrument was not touched.
  EXPECT_EQ(mInstrument->SampleGenerator().DeviceChains().Count(), 0);

  // The track's chain takes only the kinds the factory files for tracks.
  const TPtr<TFilterDevicePreset> preset(new TFilterDevicePreset());
  // The preset file itself is valid and its class is known, so the only thing left to refuse the
  // device is the track's chain.
  preset->DeviceSlot().SetNode(TPtr<TUnfiledPresetTestDevice>(new TUnfiledPresetTestDevice()).Get());
  preset->SaveToXmlFile(TString(UserPath("Warm.xkdp").c_str()), 0);
  const int devices = track->FilterDevices().DeviceCount();
  TakeStatusMessages();
  EXPECT_FALSE(LoadEffectPresetFile(UserFolder(), TString(u"Warm.xkdp"), true));
  // The count is compared with the one taken before the load, since the track's chain may already
  // hold devices of its own.
  EXPECT_EQ(track->FilterDevices().DeviceCount(), devices);
  EXPECT_EQ(TakeErrorStatusTexts(),
            std::vector<std::string>{
                "Loading failed with the error:\nThe selected DSP chain does not accept a device of type: 'Unfiled'."});
}

TEST_F(PartFilesTest, PluginsThatDidNotOpenAreNamedAfterTheChainLoads) {
  RecordMessageBoxes();
  // The target chain's plug-in devices after the load are listed: here the load appends
  // nothing to two devices that hold no plug-in.
  const TPtr<TKorvaneDeviceChain> target(new TKorvaneDeviceChain());
  for (const char16_t* name : {u"Synth One", u"Verb"}) {
    // These plug-in devices get a display name but no plug-in, which is the state a device is in
    // when its plug-in could not be opened.
    const TPtr<TAudioPluginDevice> plugin(new TAudioPluginDevice());
    plugin->mPluginDisplayName = TString(name);
    target->InsertDevice(plugin.Get(), target->DeviceCount(), true);
  }
  // Replacing has to be off, or the empty loaded chain would clear the two devices the test wants
  // listed.
  SetReplaceExistingDevicesOnChainLoad(false);
  const TPtr<TKorvaneDeviceChain> loaded(new TKorvaneDeviceChain());
  ApplyLoadedChainToChain(*loaded, *target, UserFolder(), TString(u"Plugins.xkvt"));
  EXPECT_EQ(target->DeviceCount(), 2);
  // One box names both devices in chain order, separated by a comma.
  EXPECT_EQ(TakeMessageBoxes(),
            (std::vector<std::pair<std::string, std::string>>{
                {"Missing plugins", "The following plugins failed to open or could not be found:\n\nSynth One, Verb"}}));
  // Nothing missing, no box.
  const TPtr<TKorvaneDeviceChain> empty(new TKorvaneDeviceChain());
  const TPtr<TKorvaneDeviceChain> plain(new TKorvaneDeviceChain());
  ApplyLoadedChainToChain(*empty, *plain, UserFolder(), TString(u"Plain.xkvt"));
  // The earlier box was already taken, so an empty list here speaks for the second load alone.
  EXPECT_TRUE(TakeMessageBoxes().empty());
}

TEST_F(PartFilesTest, TheModelsPresetSlotsWriteChainSetAndPhraseFilesThroughTheDocumentFiles) {
  // Present for what its construction sets up, and kept alive until all the saves below are done.
  const TDocumentFiles documentFiles;
  TSequencerTrack* track = InsertTrack(*mSong, 0, u"Keys");
  // The track's chain holds its mixer; the file does not.
  track->FilterDevices().Devices().AppendNode(TPtr<TFilterDevice>(new TTrackMixerDevice()).Get());
  EXPECT_TRUE(track->FilterDevices().SavePreset(TString(UserPath("Track").c_str())));
  EXPECT_EQ(XmllintValue(UserPath("Track.xkvt"), "string(/KorvaneDeviceChain/@doc_version)"), "22");
  EXPECT_EQ(XmllintValue(UserPath("Track.xkvt"), "count(//TrackMixerDevice)"), "0");

  TInstrumentSampleGenerator& generator = mInstrument->SampleGenerator();
  TSampleModulationSet* set = generator.InsertModulationSet(0);
  EXPECT_TRUE(set->SavePreset(TString(UserPath("Set.xkvo").c_str())));
  EXPECT_EQ(XmllintValue(UserPath("Set.xkvo"), "string(/SampleModulationSet/@doc_version)"), "5");

  mInstrument->PhraseGenerator().Phrases().InsertNode(TPtr<TInstrumentPhrase>(new TInstrumentPhrase()).Get(), 0);
  // The phrase was inserted straight into the list, so the selection is set by hand before the
  // phrase is written.
  mInstrument->PhraseGenerator().mSelectedPhraseIndex = 0;
  EXPECT_TRUE(WritePhraseFileThroughHook(UserFolder(), TString(u"Riff")));
  EXPECT_EQ(XmllintValue(UserPath("Riff.xkvz"), "string(/InstrumentPhrase/@doc_version)"), "3");
}

TEST_F(PartFilesTest, ALoadedPhraseHandsItsLoopToTheSelectedMapEntry) {
  TInstrumentPhraseGenerator& generator = mInstrument->PhraseGenerator();
  TInstrumentPhraseMapping* mapping = generator.PhraseMap().CreateInitialPhrase();
  ASSERT_NE(mapping, nullptr);
  // The loop is handed to the selected entry, so the entry is looked up by index and selected
  // before the load.
  generator.PhraseMap().SelectMapping(generator.PhraseMap().IndexOfMapping(mapping));
  ASSERT_EQ(generator.PhraseMap().GetSelectedMapping(), mapping);
  const TPtr<TInstrumentPhrase> phrase(new TInstrumentPhrase());
  phrase->mNumberOfLines = 32;
  phrase->TriggerOptions().mLoop = false;
  phrase->TriggerOptions().mLoopStart = 4;
  phrase->TriggerOptions().mLoopEnd = 12;
  phrase->SaveToXmlFile(TString(UserPath("Loop.xkvz").c_str()), 0);
  ASSERT_TRUE(LoadPhraseFile(UserFolder(), TString(u"Loop.xkvz")));
  ASSERT_NE(generator.SelectedPhrase(), nullptr);
  EXPECT_EQ(generator.SelectedPhrase()->mNumberOfLines.Value(), 32);
  // The pointer was obtained before the load, so this also relies on the load keeping the map
  // entry in place and changing only its options.
  EXPECT_FALSE(mapping->TriggerOptions().mLoop.Value());
  EXPECT_EQ(mapping->TriggerOptions().mLoopStart.Value(), 4);
  EXPECT_EQ(mapping->TriggerOptions().mLoopEnd.Value(), 12);
}

}  // namespace
