/*
 * Tests the instrument macro device from both sides: the document that is saved, linked and named,
 * and the audio device that sends parameter values to a player instrument's macros and mirrors
 * them back on each tick. AddToTrack puts a document into a real track of the song, while AddDsp
 * builds an audio device in a private chain. Parameter writes through SetAudio reach the
 * instrument at once, but changes to links and bypass need PumpUntilIdle before the audio device
 * sees them. Controllers share one index scale: 0 to 7 are the macros, and -3 to -1 are pitchbend
 * and the other two channel controllers.
 */
#include "devices/meta/InstrumentMacroDspDevice.h"
#include "model/InstrumentTypes.h"
#include "model/devices/RodudiDevice.h"
#include "model/devices/SubChainDeviceChain.h"
#include "model/devices/meta/InstrumentMacroDevice.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentGlobalProperties.h"
#include "player/instrument/PlayerInstrumentMacroParameter.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/routing/SubChainDspDevice.h"
#include "tests/devices/NativeDeviceTestKit.h"
#include "tests/model/SongTestSupport.h"

namespace {

// The smallest concrete container a player chain can be built on, for audio devices that need no
// real track behind them.
class TMacroDeviceTestContainer : public TFilterDeviceContainer {
public:
  TMacroDeviceTestContainer() { InitTypeName(); }
};

// Counts the notifications of one observable.
class TMacroNotificationCounter : public TObserver {
public:
  TMacroNotificationCounter() : TObserver(kThreadRoleAudio) {}
  void OnChanged(TObservable* sender, int code) {
    // A change is announced before and after it happens; counting only the second code gives one
    // count per change.
    if (code == TObservable::kDidChange) {
      ++mCount;
    }
  }
  int mCount = 0;
};

// Records the delay an instrument macro applies its value with, while the value changes.
class TMacroDelayRecorder : public TObserver {
public:
  explicit TMacroDelayRecorder(TPlayerInstrumentMacroParameter* macro) : TObserver(kThreadRoleAudio), mpMacro(macro) {}
  void OnChanged(TObservable* sender, int code) {
    if (code == TObservable::kDidChange) {
      // Read inside the notification, because the delay belongs to the change being applied and
      // may be different once the write has returned.
      mLineDelay = mpMacro->LineDelay();
    }
  }
  TPlayerInstrumentMacroParameter* mpMacro;
  // No real delay is negative, so -1 tells a recorder that was never notified from one that saw
  // delay 0.
  int mLineDelay = -1;
};

// Valid links are therefore 0 to 3, and the constant itself is the first index past the end.
constexpr int kMacroTestInstruments = 4;

class InstrumentMacroDeviceTest : public NativeDeviceKitTest {
protected:
  void SetUp() override {
    NativeDeviceKitTest::SetUp();
    Song().SetNumberOfInstruments(kMacroTestInstruments);
    for (int index = 0; index < kMacroTestInstruments; ++index) {
      // The short names expected below are built from these, for example "Instrument 2" for index
      // 2.
      Song().GetInstrument(index)->mName.SetValue(TString(u"Instrument ") + TString(std::to_string(index).c_str()));
    }
    PumpUntilIdle();
  }
  // Takes down the audio side first. The chains were built on the containers and the devices on
  // the documents, so both vectors may be cleared only after the chains are empty and gone.
  void TearDown() override {
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      for (const TPtr<TPlayerDspDeviceChain>& chain : mChains) {
        while (chain->DeviceCount() > 0) {
          chain->RemoveDevice(0);
        }
      }
      mChains.clear();
    }
    mContainers.clear();
    mDocuments.clear();
    PumpUntilIdle();
    NativeDeviceKitTest::TearDown();
  }

  TPtr<TInstrumentMacroDevice> NewDocument() {
    // Creates the device by its type name instead of with new, so the tests also depend on that
    // name being registered.
    return CreateAs<TInstrumentMacroDevice>("InstrumentMacroDevice");
  }
  // A new device at the end of a new track's chain.
  TInstrumentMacroDevice& AddToTrack() {
    // Inserting at the current count makes this the last sequencer track, which is where the XML
    // test looks for it after loading.
    TSequencerTrack* track = InsertTrack(Song(), Song().GetSequencerTrackCount(), u"Track");
    const TPtr<TInstrumentMacroDevice> device = NewDocument();
    track->FilterDevices().Devices().InsertNode(device.Get(), track->FilterDevices().Devices().Count());
    PumpUntilIdle();
    return *device;
  }

  // An audio device in a chain of its own: of the instrument (an instrument's sample effect
  // chain) or of none (a track chain).
  TInstrumentMacroDspDevice& AddDsp(TPlayerInstrument* instrument, int linked) {
    // An engine the test has already made is kept as it is.
    if (!TPlayerEngine::Instance()) {
      TPlayerEngine& engine = MakeEngine();
      SetBlockSize(engine, 256);
    }
    TPlayerEngine& engine = *TPlayerEngine::Instance();
    mDocuments.push_back(NewDocument());
    mDocuments.back()->mLinkedInstrument.SetValue(linked);
    mContainers.emplace_back(new TMacroDeviceTestContainer());
    // Settles the document and its link before the audio device is built from it. This has to
    // happen before the audio role is taken.
    PumpUntilIdle();
    const TScopedThreadRole audio(kThreadRoleAudio);
    TPtr<TPlayerDspDeviceChain> chain(
        new TPlayerDspDeviceChain(&engine.PlayerSong(), nullptr, instrument, nullptr, mContainers.back().Get()));
    chain->Build();
    auto* device = new TInstrumentMacroDspDevice(mDocuments.back().Get());
    // The device takes position 0, so a test that adds another one to the same chain puts it at 1.
    chain->InsertDevice(device, 0);
    mChains.push_back(chain);
    return *device;
  }
  // Needs a running engine, since Instance() is dereferenced unchecked: call MakeEngine or AddDsp
  // first.
  static TPlayerInstrument& PlayerInstrument(int index) {
    return *TPlayerEngine::Instance()->PlayerSong().Instrument(index);
  }
  // The unchecked cast holds because AddDsp builds these devices only from TInstrumentMacroDevice
  // documents.
  static TInstrumentMacroDevice& DocumentOf(TInstrumentMacroDspDevice& device) {
    return static_cast<TInstrumentMacroDevice&>(*device.Document());
  }
  // The device sends during this write, so a test may check the macro right after it, without a
  // tick or a pump.
  static void SetAudio(TFilterDeviceParameter& parameter, float value) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    parameter.AudioValue().SetValue(value);
  }
  static void Tick(TInstrumentMacroDspDevice& device) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    device.OnTick();
  }
  static float Macro(int instrument, int controller) {
    return PlayerInstrument(instrument).GlobalProperties().MacroAt(controller)->NormalizedValue();
  }
  // Moves the macro on the instrument itself, behind the device's back. The device's parameter
  // follows only at the next OnTick.
  static void SetMacro(int instrument, int controller, float value) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    PlayerInstrument(instrument).GlobalProperties().MacroAt(controller)->SetValueWithDelay(value, 0);
  }

  // Keep alive what AddDsp made. Each call adds one entry to all three, so equal indices belong
  // together.
  std::vector<TPtr<TInstrumentMacroDevice>> mDocuments;
  std::vector<TPtr<TMacroDeviceTestContainer>> mContainers;
  std::vector<TPtr<TPlayerDspDeviceChain>> mChains;
};

// ---- the document

TEST_F(InstrumentMacroDeviceTest, BuildsItsTwelveParametersUnderTheirSavedNamesAndSlots) {
  const TPtr<TInstrumentMacroDevice> device = NewDocument();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->DeviceName(), TString("*Instr. Macros"));
  EXPECT_EQ(device->DisplayName(), TString("*Instr. Macros"));
  // Index 0 comes before the twelve: macros are at 1 to 8, the three controllers at 9 to 11 and
  // the phrase program at 12.
  ASSERT_EQ(device->ParameterCount(), 13);
  EXPECT_EQ(device->ParameterAt(1)->KeyName(), TString("Macro 0"));
  EXPECT_EQ(device->ParameterAt(8)->KeyName(), TString("Macro 7"));
  EXPECT_EQ(device->ParameterAt(9)->KeyName(), TString("Pitchbend"));
  EXPECT_EQ(device->ParameterAt(12)->KeyName(), TString("Phrase Program"));
  EXPECT_EQ(device->ParameterAt(9)->Polarity(), TFilterDeviceParameter::kBipolar);
  EXPECT_EQ(device->ParameterAt(12)->ParameterType(), TFilterDeviceParameter::kQuantized);
  EXPECT_EQ(device->ParameterAt(12)->ValueRange().Max(), 127.0f);
  for (int index = 1; index < 13; ++index) {
    EXPECT_EQ(device->ParameterAt(index)->AppliedImmediately(), 1) << index;
  }
  EXPECT_EQ(device->ParameterAt(11)->AutomationSlot(), 11);
  // The phrase program breaks the pattern of slot equal to index: it sits at index 12 but answers
  // to slot 35, so the two must not be mixed up.
  EXPECT_EQ(device->ParameterAt(12)->AutomationSlot(), 35);
  EXPECT_EQ(device->GetParameterBySlot(35), device->ParameterAt(12));

  device->ParameterAt(3)->AudioValue().SetValue(0.25f);
  device->mLinkedInstrument.SetValue(2);
  const std::string path = WrittenXml(*device, "InstrumentMacroDevice.xml");
  EXPECT_EQ(XmlValue(path, "name(/*)"), "InstrumentMacroDevice");
  // These are the element names in saved files, including the double m in PhraseProgrammValue.
  // Renaming one would stop existing songs from finding their value.
  for (const char* element : {"ParameterValue0", "ParameterValue7", "PitchbendValue", "ModulationValue",
                              "ChannelPressureValue", "PhraseProgrammValue", "LinkedInstrument"}) {
    EXPECT_EQ(XmlValue(path, std::string("count(/*/") + element + ")"), "1") << element;
  }
  const TPtr<TFilterDevice> copy = RoundTrip(*device);
  ASSERT_NE(copy, nullptr);
  auto& macros = static_cast<TInstrumentMacroDevice&>(*copy);
  EXPECT_EQ(macros.mLinkedInstrument.Value(), 2);
  EXPECT_FLOAT_EQ(macros.ParameterAt(3)->AudioValue().Value(), 0.25f);
}

TEST_F(InstrumentMacroDeviceTest, LinksTheSelectedInstrumentAndShowsItsNameWithoutPluginPrefix) {
  // Selected before the device is added, because the new device takes its link from the selection.
  Song().SetSelectedInstrumentIndex(2);
  TInstrumentMacroDevice& device = AddToTrack();
  EXPECT_EQ(device.mLinkedInstrument.Value(), 2);
  EXPECT_EQ(device.ResolveLinkedInstrument(), Song().GetInstrument(2));
  EXPECT_EQ(device.ShortName(), TString("*IM>Instrument 2"));

  // The followed instrument's renames show at once.
  Song().GetInstrument(2)->mName.SetValue(TString(u"VST: Strings"));
  EXPECT_EQ(device.ShortName(), TString("*IM>Strings"));

  // Once the prefix is cut nothing is left of this name, so the short name falls back to the index
  // in two digits, "Instr.03".
  Song().GetInstrument(3)->mName.SetValue(TString(u"VST: "));
  device.mLinkedInstrument.SetValue(3);
  EXPECT_EQ(device.ShortName(), TString("*IM>Instr.03"));

  // One past the last instrument. It must resolve to null and show "None" just as -1 does.
  device.mLinkedInstrument.SetValue(kMacroTestInstruments);
  EXPECT_EQ(device.ResolveLinkedInstrument(), nullptr);
  EXPECT_EQ(device.ShortName(), TString("*IM>None"));
  device.mLinkedInstrument.SetValue(-1);
  EXPECT_EQ(device.ShortName(), TString("*IM>None"));
}

TEST_F(InstrumentMacroDeviceTest, ASongKeepsTheLinkAndValuesThroughItsXml) {
  TInstrumentMacroDevice& device = AddToTrack();
  device.mLinkedInstrument.SetValue(1);
  device.ControllerParameter(-2)->AudioValue().SetValue(0.625f);
  device.PhraseProgram().AudioValue().SetValue(7.0f);
  PumpUntilIdle();
  std::vector<uint8_t> bytes;
  Song().SaveToXmlMemory(bytes, 0);

  const TPtr<TKorvaneSong> read = NewSong();
  read->LoadFromXmlMemory(bytes.data(), bytes.size());
  PumpUntilIdle();
  // AddToTrack appended both the track and the device, so the loaded ones are the last sequencer
  // track and the last device in its chain.
  auto* track = dynamic_cast<TSequencerTrack*>(read->Tracks().At(read->GetSequencerTrackCount() - 1));
  ASSERT_NE(track, nullptr);
  TTrackFilterDeviceChain& chain = track->FilterDevices();
  auto* loaded = dynamic_cast<TInstrumentMacroDevice*>(chain.Devices().At(chain.Devices().Count() - 1));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->mLinkedInstrument.Value(), 1);
  EXPECT_FLOAT_EQ(loaded->ControllerParameter(-2)->AudioValue().Value(), 0.625f);
  EXPECT_FLOAT_EQ(loaded->PhraseProgram().AudioValue().Value(), 7.0f);
  // The link is saved as an index, so it has to resolve to the instrument of the loaded song, not
  // of the one it was saved from.
  EXPECT_EQ(loaded->ResolveLinkedInstrument(), read->GetInstrument(1));
  EXPECT_EQ(loaded->ShortName(), TString("*IM>Instrument 1"));
}

TEST_F(InstrumentMacroDeviceTest, InASampleEffectChainControlsThatInstrumentWhateverTheLink) {
  TKorvaneInstrument& instrument = *Song().GetInstrument(1);
  TSampleFilterDeviceChain* chain = instrument.SampleGenerator().InsertDeviceChain(0);
  ASSERT_NE(chain, nullptr);
  const TPtr<TInstrumentMacroDevice> direct = NewDocument();
  // Neither this link nor the inner device's -1 names instrument 1, so the expected result can
  // only come from the owner of the chain.
  direct->mLinkedInstrument.SetValue(3);
  chain->Devices().InsertNode(direct.Get(), chain->Devices().Count());
  const TPtr<TRodudiDevice> rodudi(new TRodudiDevice());
  chain->Devices().InsertNode(rodudi.Get(), chain->Devices().Count());
  const TPtr<TInstrumentMacroDevice> inner = NewDocument();
  inner->mLinkedInstrument.SetValue(-1);
  // One level deeper, inside another device's own chain: the search for the owner has to climb
  // through that device to the instrument.
  rodudi->Chain(0).Devices().InsertNode(inner.Get(), 0);
  PumpUntilIdle();
  EXPECT_EQ(direct->ResolveLinkedInstrument(), &instrument);
  EXPECT_EQ(inner->ResolveLinkedInstrument(), &instrument);
  EXPECT_EQ(direct->ShortName(), TString("*IM>Instrument 1"));
}

TEST_F(InstrumentMacroDeviceTest, IndexHooksMoveTheLinkAndPastingElsewhereDropsIt) {
  struct TCase {
    const char* mName;
    std::function<void(TInstrumentMacroDevice&)> mHook;
    int mExpected;
  };
  // Every case starts from link 4. An insert shifts the link only if the range covers it: with 2
  // to 6 and an offset of 1 it becomes 5, with 5 to 6 it stays 4. Removing instrument 4 itself
  // clears the link to -1. A swap of 4 and 1 moves it to 1 in whichever order the two are given.
  const TCase cases[] = {
      {"inserted in range", [](TInstrumentMacroDevice& d) { d.OnSampleInserted(TRange<int>(2, 6), 1); }, 5},
      {"inserted after", [](TInstrumentMacroDevice& d) { d.OnSampleInserted(TRange<int>(5, 6), 1); }, 4},
      {"removed", [](TInstrumentMacroDevice& d) { d.OnSampleRemoved(4); }, -1},
      {"other removed", [](TInstrumentMacroDevice& d) { d.OnSampleRemoved(3); }, 4},
      {"swapped first", [](TInstrumentMacroDevice& d) { d.OnSamplesSwapped(4, 1); }, 1},
      {"swapped second", [](TInstrumentMacroDevice& d) { d.OnSamplesSwapped(1, 4); }, 1},
      {"pasted elsewhere", [](TInstrumentMacroDevice& d) { d.OnMovedToOtherChain(); }, -1},
      {"reset", [](TInstrumentMacroDevice& d) { d.ResetPropertiesToDefaults(); }, -1},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mName);
    // A new device per case, so no hook works on the result of an earlier one.
    const TPtr<TInstrumentMacroDevice> device = NewDocument();
    device->mLinkedInstrument.SetValue(4);
    test.mHook(*device);
    EXPECT_EQ(device->mLinkedInstrument.Value(), test.mExpected);
  }
}

TEST_F(InstrumentMacroDeviceTest, PresetFilesCarryNeitherLinkNorValuesButComparePresetsDo) {
  const TPtr<TInstrumentMacroDevice> device = NewDocument();
  device->mLinkedInstrument.SetValue(1);
  for (const int mode : {TFilterDevice::kStripForPresetFile, TFilterDevice::kStripForCompare}) {
    SCOPED_TRACE(mode);
    // Stripping changes the device, so each mode gets its own copy and the original keeps its link
    // and values.
    const TPtr<TFilterDevice> copy = RoundTrip(*device);
    ASSERT_NE(copy, nullptr);
    copy->StripForPresetData(mode);
    const std::string path = WrittenXml(*copy, "InstrumentMacroPreset.xml");
    // The XPath count comes back as text: "0" means the element was left out, "1" that it was
    // written once.
    const char* expected = mode == TFilterDevice::kStripForPresetFile ? "0" : "1";
    for (const char* element : {"ParameterValue0", "ParameterValue7", "PitchbendValue", "ModulationValue",
                                "ChannelPressureValue", "PhraseProgrammValue", "LinkedInstrument"}) {
      EXPECT_EQ(XmlValue(path, std::string("count(/*/") + element + ")"), expected) << element;
    }
  }
}

TEST_F(InstrumentMacroDeviceTest, NamesItsControllersAfterTheInstrumentsMacros) {
  TInstrumentMacroDevice& device = AddToTrack();
  device.mLinkedInstrument.SetValue(0);
  TInstrumentGlobalProperties& properties = Song().GetInstrument(0)->GlobalProperties();
  properties.GetMacro(0)->DisplayName().SetValue(TString(u"Cutoff"));
  // Macro 0 has a name and a mapping and shows its name. Macro 1 has only a mapping and falls back
  // to its key name. Macro 2 has no mapping and becomes "Unmapped". The negative controllers, also
  // without mappings, keep their name with " (N/A)" added.
  properties.GetMacro(0)->AddMapping(new TInstrumentParameterMapping());
  properties.GetMacro(1)->AddMapping(new TInstrumentParameterMapping());
  properties.GetMacro(-1)->DisplayName().SetValue(TString(u"Pitchbend"));
  device.UpdateParameterNames();
  EXPECT_EQ(device.ControllerParameter(0)->DisplayName().Value(), TString("Cutoff"));
  EXPECT_EQ(device.ControllerParameter(1)->DisplayName().Value(), properties.GetMacro(1)->KeyName());
  EXPECT_EQ(device.ControllerParameter(2)->DisplayName().Value(), TString("Unmapped"));
  EXPECT_EQ(device.ControllerParameter(-1)->DisplayName().Value(), TString("Pitchbend (N/A)"));
  EXPECT_EQ(device.ControllerParameter(-2)->DisplayName().Value(),
            properties.GetMacro(-2)->KeyName() + TString(u" (N/A)"));

  // Without an instrument there is no name to borrow, so all eleven controllers read just "(N/A)".
  device.mLinkedInstrument.SetValue(-1);
  device.UpdateParameterNames();
  for (int controller = -3; controller < TInstrumentMacroDevice::kMacroCount; ++controller) {
    EXPECT_EQ(device.ControllerParameter(controller)->DisplayName().Value(), TString("(N/A)")) << controller;
  }
  EXPECT_EQ(device.PhraseProgram().KeyName(), TString("Phrase Program"));
}

// ---- the audio device

TEST_F(InstrumentMacroDeviceTest, SendsControllerValuesToTheLinkedInstrumentAndMirrorsThemBack) {
  TInstrumentMacroDspDevice& device = AddDsp(nullptr, 2);
  TInstrumentMacroDevice& document = DocumentOf(device);
  ASSERT_EQ(device.TargetInstrument(), &PlayerInstrument(2));
  SetAudio(*document.ControllerParameter(-1), 0.9f);
  EXPECT_FLOAT_EQ(Macro(2, -1), 0.9f);
  SetAudio(*document.ControllerParameter(-1), 0.5f);
  EXPECT_FLOAT_EQ(Macro(2, -1), 0.5f);
  SetAudio(*document.ControllerParameter(4), 0.75f);
  EXPECT_FLOAT_EQ(Macro(2, 4), 0.75f);
  EXPECT_FLOAT_EQ(Macro(1, 4), PlayerInstrument(1).GlobalProperties().MacroAt(4)->NormalizedValue());

  // Moved on the instrument, the device follows on the next tick.
  SetMacro(2, -2, 0.3f);
  // Nothing is mirrored at the moment of the change; the parameter keeps its old value until
  // OnTick compares the two.
  EXPECT_NE(document.ControllerParameter(-2)->AudioValue().Value(), 0.3f);
  Tick(device);
  EXPECT_FLOAT_EQ(document.ControllerParameter(-2)->AudioValue().Value(), 0.3f);
  EXPECT_FLOAT_EQ(device.LastControllerValue(-2), 0.3f);
  // Mirroring writes to the same parameter that sends to the instrument, so the macro is checked
  // again to still hold 0.3.
  EXPECT_FLOAT_EQ(Macro(2, -2), 0.3f);
}

TEST_F(InstrumentMacroDeviceTest, SendsAtTheChainsPendingLineDelay) {
  TInstrumentMacroDspDevice& device = AddDsp(nullptr, 1);
  TPlayerInstrumentMacroParameter* macro = PlayerInstrument(1).GlobalProperties().MacroAt(-1);
  TMacroDelayRecorder recorder(macro);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    macro->Document().AudioValue().AddNotifier(&recorder, &TMacroDelayRecorder::OnChanged);
    // Has to be pending before the value is written, since the device reads it while sending. It
    // is reset afterwards, so the recorder's 96 can only come from the write in between.
    device.ParentChain()->SetPendingLineDelay(96);
    DocumentOf(device).ControllerParameter(-1)->AudioValue().SetValue(0.25f);
    device.ParentChain()->SetPendingLineDelay(0);
  }
  EXPECT_EQ(recorder.mLineDelay, 96);
  EXPECT_FLOAT_EQ(macro->NormalizedValue(), 0.25f);
}

TEST_F(InstrumentMacroDeviceTest, InAnInstrumentsChainDrivesThatInstrumentWhateverTheLink) {
  // The engine must exist before the next line, because PlayerInstrument(1) is evaluated as an
  // argument before AddDsp could make one.
  MakeEngine();
  TInstrumentMacroDspDevice& device = AddDsp(&PlayerInstrument(1), 3);
  EXPECT_EQ(device.TargetInstrument(), &PlayerInstrument(1));
  SetAudio(*DocumentOf(device).ControllerParameter(0), 0.2f);
  EXPECT_FLOAT_EQ(Macro(1, 0), 0.2f);
}

TEST_F(InstrumentMacroDeviceTest, PhraseProgramsSwitchPhrasesOffToTheKeyMapOrToAPhrase) {
  TInstrumentPhraseGenerator& phrases = Song().GetInstrument(0)->PhraseGenerator();
  // Program 3 selects the phrase at index 2, so the phrases have to exist before any program is
  // sent.
  for (int index = 0; index < 4; ++index) {
    phrases.InsertPhrase(phrases.Phrases().Count());
  }
  PumpUntilIdle();
  TInstrumentMacroDspDevice& device = AddDsp(nullptr, 0);
  TFilterDeviceParameter& program = DocumentOf(device).PhraseProgram();
  TPlayerInstrumentPhraseGenerator& generator = PlayerInstrument(0).PhraseGenerator();
  struct TCase {
    float mValue;
    int mMode;
    int mSelected;
  };
  // Programs count phrases from 1, so 3 selects index 2. The values 0 and 127 change only the mode
  // and leave the selection at 2 from the first row, which makes the order of the rows matter. 2.9
  // is cut to 2 and selects index 1; rounding it to 3 would give index 2.
  const TCase cases[] = {
      {3.0f, TInstrumentTypes::kPhrasePlaybackSelective, 2},
      {0.0f, TInstrumentTypes::kPhrasePlaybackOff, 2},
      {127.0f, TInstrumentTypes::kPhrasePlaybackKeymap, 2},
      {2.9f, TInstrumentTypes::kPhrasePlaybackSelective, 1},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mValue);
    SetAudio(program, test.mValue);
    EXPECT_EQ(generator.PlaybackMode(), test.mMode);
    EXPECT_EQ(generator.SelectedPhraseIndex(), test.mSelected);
    PumpUntilIdle();
  }
}

TEST_F(InstrumentMacroDeviceTest, UnlinkedTicksForgetTheValuesAndLinkingCopiesThemAll) {
  TInstrumentMacroDspDevice& device = AddDsp(nullptr, -1);
  TInstrumentMacroDevice& document = DocumentOf(device);
  EXPECT_EQ(device.TargetInstrument(), nullptr);
  SetAudio(*document.ControllerParameter(1), 0.6f);
  Tick(device);
  for (int controller = -3; controller < TInstrumentMacroDspDevice::kMacroCount; ++controller) {
    // -1 lies outside the normalized range, so after linking no instrument value can equal the
    // remembered one and every controller is copied.
    EXPECT_EQ(device.LastControllerValue(controller), -1.0f) << controller;
  }
  EXPECT_EQ(device.LastPhraseProgram(), -1);

  // Set before the link is made. On linking the instrument wins: controller 1 holds 0.6 from above
  // and must end up at 0.1.
  SetMacro(3, 1, 0.1f);
  SetMacro(3, -3, 0.4f);
  document.mLinkedInstrument.SetValue(3);
  // Carries the new link over to the audio device; LinkedIndex and the next tick depend on it.
  PumpUntilIdle();
  EXPECT_EQ(device.LinkedIndex(), 3);
  Tick(device);
  for (int controller = -3; controller < TInstrumentMacroDspDevice::kMacroCount; ++controller) {
    EXPECT_FLOAT_EQ(document.ControllerParameter(controller)->AudioValue().Value(), Macro(3, controller))
        << controller;
  }
  EXPECT_FLOAT_EQ(document.ControllerParameter(1)->AudioValue().Value(), 0.1f);
  EXPECT_EQ(device.LastPhraseProgram(), Song().GetInstrument(3)->PhraseGenerator().ActivePhraseProgramValue());

  // Idle, a tick notifies nothing; the mirror's own write-back changes nothing either.
  TMacroNotificationCounter counter;
  for (int controller = -3; controller < TInstrumentMacroDspDevice::kMacroCount; ++controller) {
    document.ControllerParameter(controller)->AudioValue().AddNotifier(&counter, &TMacroNotificationCounter::OnChanged);
  }
  document.PhraseProgram().AudioValue().AddNotifier(&counter, &TMacroNotificationCounter::OnChanged);
  // Starts from zero after the observers are attached, so only the ticks below can add to the
  // count.
  counter.mCount = 0;
  for (int tick = 0; tick < 4; ++tick) {
    Tick(device);
  }
  EXPECT_EQ(counter.mCount, 0);
  SetMacro(3, 5, 0.8f);
  Tick(device);
  // The first tick copies 0.8 and notifies once. The second finds both sides equal and must stay
  // silent, so the count ends at 1.
  Tick(device);
  EXPECT_EQ(counter.mCount, 1);
  EXPECT_FLOAT_EQ(Macro(3, 5), 0.8f);
}

TEST_F(InstrumentMacroDeviceTest, SendsNothingWhileBypassedButTicksStillMirror) {
  TInstrumentMacroDspDevice& device = AddDsp(nullptr, 1);
  TInstrumentMacroDevice& document = DocumentOf(device);
  SetMacro(1, 0, 0.5f);
  document.SetActiveAudioValue(false);
  // Bypass is set on the document and reaches the audio device only through the pump.
  PumpUntilIdle();
  ASSERT_FALSE(device.IsEffectivelyActive());
  // While bypassed, 0.9 stays in the document. Neither this write nor the resend may pass it on,
  // so the macro remains at 0.5.
  SetAudio(*document.ControllerParameter(0), 0.9f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    device.ResendAllOutputs();
  }
  EXPECT_FLOAT_EQ(Macro(1, 0), 0.5f);
  // The tick works the other way round and still runs: the instrument's 0.5 replaces the 0.9 in
  // the document.
  Tick(device);
  EXPECT_FLOAT_EQ(document.ControllerParameter(0)->AudioValue().Value(), 0.5f);

  document.SetActiveAudioValue(true);
  PumpUntilIdle();
  SetMacro(1, 0, 0.2f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Written without a notification, so only ResendAllOutputs can bring 0.7 to the macro. No tick
    // may come between, as it would mirror the macro's 0.2 over it.
    document.ControllerParameter(0)->AudioValue().SetValueSilently(0.7f);
    device.ResendAllOutputs();
  }
  EXPECT_FLOAT_EQ(Macro(1, 0), 0.7f);
}

TEST_F(InstrumentMacroDeviceTest, SendsNothingInsideABypassedSubChainDevice) {
  // Supplies the engine and the chain that the sub-chain device is inserted into, behind this one.
  TInstrumentMacroDspDevice& outer = AddDsp(nullptr, 1);
  const TPtr<TSubChainDevice> holder(new TSubChainDevice(1, 0, TString(u"Sub"), TString(u"Sub"), TString()));
  const TPtr<TInstrumentMacroDevice> document = NewDocument();
  document->mLinkedInstrument.SetValue(1);
  holder->Chain(0).Devices().InsertNode(document.Get(), 0);
  PumpUntilIdle();
  TSubChainDspDevice* sub = nullptr;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    sub = new TSubChainDspDevice(holder.Get());
    outer.ParentChain()->InsertDevice(sub, 1);
  }
  PumpUntilIdle();
  // The sub-chain device makes the inner audio device from the holder's document chain; the test
  // never creates it itself.
  ASSERT_EQ(sub->Chain(0)->DeviceCount(), 1);
  auto* inner = dynamic_cast<TInstrumentMacroDspDevice*>(sub->Chain(0)->Device(0));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->TargetInstrument(), &PlayerInstrument(1));
  SetAudio(*document->ControllerParameter(2), 0.3f);
  EXPECT_FLOAT_EQ(Macro(1, 2), 0.3f);

  // Only the holder is switched off, while the inner document stays active. The inner device has
  // to take the state of the device around it into account, so 0.8 is not sent and the macro keeps
  // 0.3.
  holder->SetActiveAudioValue(false);
  PumpUntilIdle();
  SetAudio(*document->ControllerParameter(2), 0.8f);
  EXPECT_FLOAT_EQ(Macro(1, 2), 0.3f);
}

TEST_F(InstrumentMacroDeviceTest, SendsAndTicksAllocateNothing) {
  TInstrumentMacroDspDevice& device = AddDsp(nullptr, 2);
  TInstrumentMacroDevice& document = DocumentOf(device);
  // The first tick copies the instrument's values into the document. Doing it here leaves only the
  // running state to be measured.
  Tick(device);
  const TScopedThreadRole audio(kThreadRoleAudio);
  // The count is kept per thread, so the difference covers only what this thread allocates between
  // the two readings.
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  {
    const AllocationTrap::TScopedRealtimeThread realtime;
    for (int step = 0; step < 8; ++step) {
      // Over the eight steps this walks controllers -3 to 4, while the next line moves macros 0 to
      // 7 on the instrument. Each round thus has both a value to send and one for the tick to
      // mirror.
      document.ControllerParameter(step % 11 - 3)->AudioValue().SetValue(0.1f * static_cast<float>(step));
      PlayerInstrument(2).GlobalProperties().MacroAt(step % 8)->SetValueWithDelay(0.05f * static_cast<float>(step), 0);
      // Repeats programs 0, 1 and 2, so switching phrases off and selecting them are both covered.
      document.PhraseProgram().AudioValue().SetValue(static_cast<float>(step % 3));
      device.OnTick();
    }
    device.ResendAllOutputs();
  }
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
}

}  // namespace
