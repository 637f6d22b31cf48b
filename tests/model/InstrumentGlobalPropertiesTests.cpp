// The instrument's global properties: the eleven macros and their XML, the tuning and its
// events, the macro mappings with their curves, value texts, mapped flags and the upkeep of
// their stored positions.

#include "base/text/ReadableException.h"
#include "document/Maneuver.h"
#include "dsp/converters/EnumValueConverter.h"
#include "dsp/converters/ScalingCurves.h"
#include "model/devices/FilterDevice.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentTuningChangedObservable.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/song/GlobalSongData.h"
#include "tests/model/SongTestSupport.h"

#include <cmath>
#include <map>

namespace {

// A device with a ramped "Cutoff" from 0 to 1000 and a quantized "Mode" selector of three
// entries.
class TMacroTargetDevice : public TFilterDevice {
public:
  // The base class gets the same name twice plus a short one. Cutoff starts at 500, the middle of
  // its range, so a target value of 400 or 600 in the curve test shows that the mapping has moved
  // it.
  TMacroTargetDevice()
      : TFilterDevice(TString(u"Filter"), TString(u"Filter"), TString(u"Flt")),
        mpCutoff(new TFilterDeviceParameter(TString(u"Cutoff"), TRange<float>(0.0f, 1000.0f), 500.0f,
                                            TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                                            TFilterDeviceParameter::kDeviceOnly)),
        mpMode(new TFilterDeviceParameter(TString(u"Mode"), TRange<float>(0.0f, 2.0f), 0.0f,
                                          TFilterDeviceParameter::kQuantized, TFilterDeviceParameter::kUnipolar,
                                          TFilterDeviceParameter::kDeviceOnly)) {
    // The tests address these by parameter index, Cutoff as 1 and Mode as 2. Keep the two calls in
    // this order, since stored mappings name a parameter by number and not by name.
    AddParameterMember(mpCutoff.Get(), TString(u"mpCutoff"));
    AddParameterMember(mpMode.Get(), TString(u"mpMode"));
    // Three texts for the three steps 0, 1 and 2 of the range. A macro that borrows this converter
    // shows Band for step 1.
    mpMode->SetValueConverter(TPtr<TValueConverter<float>>(
        new TEnumValueConverter<float>({TString(u"Low"), TString(u"Band"), TString(u"High")})));
    InitTypeName();
  }
  TString PresetTypeName() const override { return TString(u"DSP Device"); }

  TPtr<TFilterDeviceParameter> mpCutoff;
  TPtr<TFilterDeviceParameter> mpMode;
};

// {chain type, chain index, device index}
struct TStoredPosition {
  // 0 stands for a modulation set, 1 for a sample effect chain and 2 for a phrase.
  int mType;
  // Counted from 0 within its own type, so {0, 1, 2} and {1, 1, 2} are unrelated places.
  int mChain;
  int mDevice;
  // Memberwise equality lets EXPECT_EQ compare whole vectors, which makes the order of the
  // mappings count as well as their contents.
  bool operator==(const TStoredPosition&) const = default;
};

}  // namespace

// Gives each test a fresh instrument without effect chains or modulation sets, and helpers that
// build targets and mappings and read the stored positions back. Mappings refer to their targets
// by index, so the helpers and expectations depend on counting from an empty instrument.
class InstrumentGlobalPropertiesTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    // Loading creates nodes from their class names, so both classes are registered before a test
    // reads back a document that contains them.
    RegisterDocumentClass<TInstrumentParameterMapping>(TString(u"TInstrumentParameterMapping"));
    RegisterDocumentClass<TMacroTargetDevice>(TString(u"TMacroTargetDevice"));
    // Sample effect chains read only the kinds filed under "Audio/Effects".
    TDeviceDescription kind;
    // The type name has to equal the name registered above, as it ties the device kind to the
    // class.
    kind.mDevicePath = TString(u"Audio/Effects/Native");
    kind.mDeviceName = TString(u"Filter");
    kind.mTypeName = TString(u"TMacroTargetDevice");
    TFilterDeviceFactory::Instance()->RegisterDevices({kind}, TString(u"Audio/Effects/Native"));
    // Made after the registrations. The root also serves as the owner of the undo steps in the
    // tuning test.
    mRoot = TPtr<TModelTestRoot<TKorvaneInstrument>>(new TModelTestRoot<TKorvaneInstrument>());
    // The chains and sets under test are the only ones, counted from index 0.
    Instrument().SampleGenerator().DeviceChains().Clear();
    Instrument().SampleGenerator().ModulationSets().Clear();
  }
  void TearDown() override {
    // The instrument is released before the base fixture is taken down, the reverse of the order
    // in SetUp.
    mRoot = TPtr<TModelTestRoot<TKorvaneInstrument>>();
    SongTest::TearDown();
  }

  TKorvaneInstrument& Instrument() const { return mRoot->Node(); }
  TInstrumentGlobalProperties& Properties() const { return Instrument().GlobalProperties(); }

  // An effect chain appended to the instrument with `count` target devices.
  TSampleFilterDeviceChain& AppendChain(int count) {
    // The local pointer keeps the chain alive while it is filled. The reference returned at the
    // end stays valid because the instrument's list holds the chain from then on.
    const TPtr<TSampleFilterDeviceChain> chain(new TSampleFilterDeviceChain());
    // The name reappears in the display names of mappings, as in "Sample FX: ".
    chain->mName = TString(u"FX");
    for (int i = 0; i < count; ++i) {
      // Inserting at i puts the devices at 0 to count - 1, the numbers that mDestDeviceIndex uses.
      chain->InsertDevice(new TMacroTargetDevice(), i, false);
    }
    Instrument().SampleGenerator().DeviceChains().AppendNode(chain.Get());
    return *chain;
  }
  // The cast is unchecked, so the index must be that of a device AppendChain made.
  static TMacroTargetDevice& DeviceOf(TSampleFilterDeviceChain& chain, int index) {
    return *static_cast<TMacroTargetDevice*>(chain.GetDevice(index));
  }
  // Stores a position without checking that anything exists there, which lets tests build
  // unresolvable mappings too. The default parameter 0 suits tests that look at chain and device
  // numbers alone.
  static TInstrumentParameterMapping* AddMapping(TInstrumentMacroParameter& macro, int type, int chain, int device,
                                                 int parameter = 0) {
    const TPtr<TInstrumentParameterMapping> mapping(new TInstrumentParameterMapping());
    // All four numbers are set before the mapping joins the macro. The macro then marks the target
    // on adding, and listeners hear of one change instead of several.
    mapping->mDestChainType.SetValue(type);
    mapping->mDestChainIndex = chain;
    mapping->mDestDeviceIndex = device;
    mapping->mDestParameterIndex = parameter;
    macro.AddMapping(mapping.Get());
    // A plain pointer that is good for as long as the macro keeps the mapping; don't use it after
    // the mapping has been removed.
    return mapping.Get();
  }
  // Copies the numbers in list order, so a later change to the macro does not alter a result
  // already taken. The parameter index is left out.
  static std::vector<TStoredPosition> Positions(const TInstrumentMacroParameter& macro) {
    std::vector<TStoredPosition> positions;
    for (const TInstrumentParameterMapping* mapping : macro.GetMappings()) {
      positions.push_back(
          {mapping->mDestChainType.Value(), mapping->mDestChainIndex.Value(), mapping->mDestDeviceIndex.Value()});
    }
    return positions;
  }
  // A Scala file in the temporary folder.
  TString ScaleFile(const std::string& name, const std::string& text) const {
    return TString(WrittenFile(name, text).c_str());
  }

  TPtr<TModelTestRoot<TKorvaneInstrument>> mRoot;
};

TEST_F(InstrumentGlobalPropertiesTest, ANewInstanceHoldsTheElevenMacrosWithTheirIndicesAndValues) {
  struct TMacroCase {
    int mIndex;
    const char* mName;
    float mDefault;
    int mFlags;
  };
  const TMacroCase cases[] = {
      {0, "Macro 1", 50.0f, TFilterDeviceParameter::kAllFlags}, {1, "Macro 2", 50.0f, TFilterDeviceParameter::kAllFlags},
      {2, "Macro 3", 50.0f, TFilterDeviceParameter::kAllFlags}, {3, "Macro 4", 50.0f, TFilterDeviceParameter::kAllFlags},
      {4, "Macro 5", 50.0f, TFilterDeviceParameter::kAllFlags}, {5, "Macro 6", 50.0f, TFilterDeviceParameter::kAllFlags},
      {6, "Macro 7", 50.0f, TFilterDeviceParameter::kAllFlags}, {7, "Macro 8", 50.0f, TFilterDeviceParameter::kAllFlags},
      {-1, "Pitchbend", 50.0f, 0},                               {-2, "Modulation", 0.0f, 0},
      {-3, "Channel Pressure", 0.0f, 0},
  };
  for (const TMacroCase& c : cases) {
    // Macros 1 to 8 are found under 0 to 7, the three controllers under negative numbers: -1 is
    // the bend, -2 the wheel and -3 the pressure.
    const TInstrumentMacroParameter* macro = Properties().GetMacro(c.mIndex);
    ASSERT_NE(macro, nullptr) << c.mIndex;
    EXPECT_EQ(SongUtf8(macro->GetShownName()), c.mName);
    EXPECT_EQ(macro->GetMacroIndex(), c.mIndex);
    // On a scale up to 100, the bend rests in the middle at 50, while wheel and pressure rest at
    // 0.
    EXPECT_EQ(macro->DefaultValue(), c.mDefault) << c.mName;
    EXPECT_EQ(macro->mValue.Value(), c.mDefault) << c.mName;
    EXPECT_EQ(macro->AudioValue().Value(), c.mDefault) << c.mName;
    EXPECT_EQ(macro->Flags(), c.mFlags) << c.mName;
    EXPECT_EQ(macro->ValueRange().Max(), 100.0f);
    EXPECT_EQ(macro->AppliedImmediately(), 1);
  }
  // -4 and 8 are the first numbers beyond either end of the valid range -3 to 7, and give null
  // instead of a neighbouring macro.
  EXPECT_EQ(Properties().GetMacro(-4), nullptr);
  EXPECT_EQ(Properties().GetMacro(8), nullptr);
  // The initial value lies outside -3 to 7. It can't be -1, which would mean the pitchbend macro.
  EXPECT_EQ(Properties().mCurrentlyMappedMacro.Value(), -66);
  EXPECT_EQ(Properties().GetInstrument(), &Instrument());
  EXPECT_EQ(Properties().GetMacro(3)->GetInstrument(), &Instrument());
}

TEST_F(InstrumentGlobalPropertiesTest, TheMacrosAreWrittenFirstAndEachHoldsItsMembersInOrder) {
  // Written with all members, so those still at their defaults appear in the list too.
  const std::string path = WrittenFile("properties.xml", SavedText(Properties(), TDocumentNode::kSaveAllMembers));
  // The path selects the direct children of the root element, whatever that element is called.
  const std::vector<std::string> children = XmllintElementNames(path, "/*/*");
  const std::vector<std::string> expected = {
      "Macro0",      "Macro1",       "Macro2",    "Macro3",    "Macro4",     "Macro5",
      "Macro6",      "Macro7",       "PitchbendMacro", "ModulationWheelMacro", "ChannelPressureMacro",
      "MacrosVisible", "Volume",     "Transpose", "MtsEspTuning", "Tuning",   "TuningName",
      "Scale",       "ScaleKey",     "Quantize",  "Monophonic", "MonophonicGlide", "Comments",
      "ShowCommentsAfterLoading",    "BeatsPerMin"};
  EXPECT_EQ(children, expected);
  // The macro being mapped is left out even when all members are saved.
  EXPECT_EQ(XmllintValue(path, "count(//CurrentlyMappedMacro)"), "0");
  // Element numbers start at 0, so Macro3 is the macro shown as "Macro 4". Its value members come
  // before its name and mappings.
  EXPECT_EQ(XmllintElementNames(path, "/*/Macro3/*"),
            (std::vector<std::string>{"Value", "Visualization", "MidiMappings", "Name", "Mappings"}));
  EXPECT_EQ(XmllintValue(path, "string(/*/ChannelPressureMacro/Name)"), "Channel Pressure");
}

TEST_F(InstrumentGlobalPropertiesTest, LoadingResetsTheBendAndPressureButKeepsTheWheel) {
  // All three values differ from their defaults, so a value that was reset can be told from one
  // that was kept.
  Properties().GetMacro(-1)->mValue = 80.0f;
  Properties().GetMacro(-2)->mValue = 70.0f;
  Properties().GetMacro(-3)->mValue = 60.0f;
  Properties().mCurrentlyMappedMacro = 3;
  const std::string text = SavedText(Properties(), 0);

  const TPtr<TModelTestRoot<TKorvaneInstrument>> other(new TModelTestRoot<TKorvaneInstrument>());
  TInstrumentGlobalProperties& loaded = other->Node().GlobalProperties();
  // 5 is neither the saved instance's 3 nor the initial -66, so finding it afterwards proves that
  // loading neither read nor reset this member.
  loaded.mCurrentlyMappedMacro = 5;
  LoadText(loaded, text);
  // The bend goes back to 50 and the pressure to 0, their resting values, although 80 and 60 were
  // set before saving. The wheel's 70 comes through.
  EXPECT_EQ(loaded.GetMacro(-1)->AudioValue().Value(), 50.0f);
  EXPECT_EQ(loaded.GetMacro(-2)->AudioValue().Value(), 70.0f);
  EXPECT_EQ(loaded.GetMacro(-3)->AudioValue().Value(), 0.0f);
  EXPECT_EQ(loaded.mCurrentlyMappedMacro.Value(), 5);
}

TEST_F(InstrumentGlobalPropertiesTest, SavingInASongStoresTheSongsTempo) {
  const TPtr<TKorvaneSong> song = NewSong();
  TKorvaneInstrument* instrument = AppendInstrument(*song, u"Lead");
  song->GlobalSongData().mBeatsPerMin = 135.0f;
  // The instrument starts with tempo 0, so the 135 found in the file can only have come from the
  // song.
  ASSERT_EQ(instrument->GlobalProperties().mBeatsPerMin.Value(), 0.0f);
  const std::string path = WrittenFile("song-instrument.xml", SavedText(*instrument, 0));
  EXPECT_EQ(XmllintValue(path, "string(//GlobalProperties/BeatsPerMin)"), "135");
  // Outside a song nothing is copied.
  Properties().mBeatsPerMin = 99.0f;
  const std::string alone = WrittenFile("alone.xml", SavedText(Instrument(), 0));
  EXPECT_EQ(XmllintValue(alone, "string(//GlobalProperties/BeatsPerMin)"), "99");
  // A song whose tempo is not known (a plug-in's before its host told it) leaves the
  // instrument's own tempo; once known, the song's is stored again.
  instrument->GlobalProperties().mBeatsPerMin = 128.0f;
  // With the tempo unknown, 128 is written even though the song still holds 135. The two numbers
  // differ to show which one was used.
  song->GlobalSongData().SetTempoKnown(false);
  const std::string unknown = WrittenFile("unknown-tempo.xml", SavedText(*instrument, 0));
  EXPECT_EQ(XmllintValue(unknown, "string(//GlobalProperties/BeatsPerMin)"), "128");
  song->GlobalSongData().SetTempoKnown(true);
  const std::string known = WrittenFile("known-tempo.xml", SavedText(*instrument, 0));
  EXPECT_EQ(XmllintValue(known, "string(//GlobalProperties/BeatsPerMin)"), "135");
}

TEST_F(InstrumentGlobalPropertiesTest, AMacroShowsItsCustomNameAndADocumentWithoutOneLeavesItEmpty) {
  TInstrumentMacroParameter& macro = *Properties().GetMacro(2);
  // The custom name is stored apart from the built-in one, and clearing it brings "Macro 3" back.
  macro.DisplayName() = TString(u"Brightness");
  EXPECT_EQ(SongUtf8(macro.GetShownName()), "Brightness");
  macro.DisplayName() = TString();
  EXPECT_EQ(SongUtf8(macro.GetShownName()), "Macro 3");

  // The document has a value and no name. The missing element must leave the stored name empty,
  // not fill it with the built-in text, and the shown name then falls back by itself.
  LoadText(macro, "<InstrumentMacroParameter><Value>20</Value></InstrumentMacroParameter>");
  EXPECT_TRUE(macro.DisplayName().Value().IsEmpty());
  EXPECT_EQ(SongUtf8(macro.GetShownName()), "Macro 3");
  EXPECT_EQ(macro.mValue.Value(), 20.0f);
}

TEST_F(InstrumentGlobalPropertiesTest, TuningFilesBecomeRatiosAnnouncedOncePerChange) {
  std::vector<std::vector<double>> announced;
  struct TTuningListener : public TObserver {
    // The sink is held by reference, so the vector is declared before the listener and outlives
    // it.
    explicit TTuningListener(std::vector<std::vector<double>>& sink) : TObserver(kThreadRoleGui), mSink(sink) {}
    void OnTuning(TObservable* sender, int code) {
      // The ratios are read from the event object itself. Other senders and codes are ignored, so
      // they can't add to the count.
      if (auto* event = dynamic_cast<TInstrumentTuningChangedObservable*>(sender); event && code == 3) {
        mSink.push_back(event->Ratios());
      }
    }
    std::vector<std::vector<double>>& mSink;
  };
  const TPtr<TTuningListener> listener(new TTuningListener(announced));
  Properties().TuningChangedObservable().AddNotifier(listener.Get(), &TTuningListener::OnTuning);

  // Clearing an empty tuning announces nothing.
  Properties().ClearTuning();
  EXPECT_TRUE(announced.empty());

  // In a Scala file, lines starting with "!" are comments, followed by a description, the number
  // of entries and the entries. One with a decimal point is in cents: 1200.0 gives 2^(1200/1200) =
  // 2.0. One with a slash is a ratio: 3/2 gives 1.5.
  const TString fifths = ScaleFile("Fifths.scl", "! Fifths.scl\nFifths\n2\n1200.0\n3/2\n");
  {
    // The scope makes the load one undoable step, which ends at the closing brace. The
    // announcements are checked after that.
    const TManeuverScope step(mRoot.Get());
    Properties().LoadTuningFile(fifths);
  }
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0], (std::vector<double>{2.0, 1.5}));
  EXPECT_EQ(SongUtf8(Properties().mTuningName.Value()), "Fifths");
  ASSERT_EQ(Properties().mTuning.Count(), 2);
  EXPECT_EQ(Properties().mTuning.At(0)->Value(), 2.0);

  // The same file again changes nothing that is announced.
  {
    const TManeuverScope step(mRoot.Get());
    Properties().LoadTuningFile(fifths);
  }
  // The count stays at 1 because the same ratios were loaded again.
  EXPECT_EQ(announced.size(), 1u);

  const TString thirds = ScaleFile("Thirds.scl", "Thirds\n1\n5/4\n");
  {
    const TManeuverScope step(mRoot.Get());
    Properties().LoadTuningFile(thirds);
  }
  ASSERT_EQ(announced.size(), 2u);
  EXPECT_EQ(announced[1], (std::vector<double>{1.25}));

  // Undo announces the ratios that come back, and at the end the empty list.
  while (mRoot->CanUndo()) {
    // Two announcements are added on the way back: the fifths return when the thirds are undone,
    // then the list is empty as it was at the start. With the two from loading that makes four.
    mRoot->Undo();
  }
  TakeStatusMessages();
  ASSERT_EQ(announced.size(), 4u);
  EXPECT_EQ(announced[2], (std::vector<double>{2.0, 1.5}));
  EXPECT_TRUE(announced[3].empty());
  EXPECT_TRUE(Properties().mTuningName.Value().IsEmpty());
  // Detached before the listener and its sink go out of scope.
  Properties().TuningChangedObservable().RemoveNotifier(listener.Get(), &TTuningListener::OnTuning);
}

TEST_F(InstrumentGlobalPropertiesTest, AnUnreadableTuningFileRaisesTheReadersTextAndChangesNothing) {
  // A valid tuning is loaded first, so that the checks below can tell an unchanged tuning from a
  // cleared one.
  Properties().LoadTuningFile(ScaleFile("Fifths.scl", "Fifths\n1\n3/2\n"));
  struct TBadScaleCase {
    const char* mLabel;
    std::string mText;
  };
  const TBadScaleCase cases[] = {
      {"no entries", "Empty\n0\n"},
      {"count mismatch", "Short\n3\n3/2\n"},
  };
  for (const TBadScaleCase& c : cases) {
    const TString path = ScaleFile("bad.scl", c.mText);
    // Caught by hand instead of with EXPECT_THROW because the message is checked too.
    try {
      Properties().LoadTuningFile(path);
      ADD_FAILURE() << c.mLabel;
    } catch (const TReadableException& exception) {
      // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
      // rest of the message open.
      EXPECT_EQ(SongUtf8(exception.Message()).rfind("Failed to read scale file.", 0), 0u) << c.mLabel;
    }
    EXPECT_EQ(SongUtf8(Properties().mTuningName.Value()), "Fifths") << c.mLabel;
    ASSERT_EQ(Properties().mTuning.Count(), 1) << c.mLabel;
    EXPECT_EQ(Properties().mTuning.At(0)->Value(), 1.5);
  }
  // A file that does not exist raises the same exception type as one with bad contents.
  EXPECT_THROW(Properties().LoadTuningFile(TString((TemporaryFolder() + "missing.scl").c_str())), TReadableException);
  EXPECT_EQ(SongUtf8(Properties().mTuningName.Value()), "Fifths");
}

TEST_F(InstrumentGlobalPropertiesTest, TheCurvesShapeTheMacroOntoItsTargetsRange) {
  struct TCurveCase {
    float mMacro;
    int mScaling;
    float mMin;
    float mMax;
    float mTarget;
  };
  // The curve bends the macro's 0 to 1 position, which is then spread from mMin to mMax and scaled
  // to Cutoff's 0 to 1000. Linear at 50: 0.2 + 0.5 * 0.4 = 0.4, so 400. The fast exponential curve
  // turns 0.5 into about 0.067: 0.2 + 0.067 * 0.4 gives 226.67. With mMin above mMax the direction
  // reverses, so macro 0 gives 600.
  const TCurveCase cases[] = {
      {50.0f, TAudioTypes::kSignalScalingLinear, 0.2f, 0.6f, 400.0f},
      {50.0f, TAudioTypes::kSignalScalingExpFast, 0.2f, 0.6f, 226.67f},
      {50.0f, TAudioTypes::kSignalScalingLinear, 0.6f, 0.2f, 400.0f},
      {0.0f, TAudioTypes::kSignalScalingLinear, 0.6f, 0.2f, 600.0f},
      {100.0f, TAudioTypes::kSignalScalingLogFast, 0.1f, 0.9f, 900.0f},
      // Results past the target's range are clamped.
      {100.0f, TAudioTypes::kSignalScalingLinear, 0.5f, 1.5f, 1000.0f},
  };
  TSampleFilterDeviceChain& chain = AppendChain(1);
  TMacroTargetDevice& device = DeviceOf(chain, 0);
  TInstrumentMacroParameter& macro = *Properties().GetMacro(0);
  TInstrumentParameterMapping* mapping = AddMapping(macro, 1, 0, 0, 1);
  // Stops here if the position does not lead to Cutoff, as the numbers below would then mean
  // nothing.
  ASSERT_EQ(mapping->GetTargetParameter(), device.mpCutoff.Get());
  for (const TCurveCase& c : cases) {
    mapping->mScaling.SetValue(c.mScaling);
    mapping->mMin = c.mMin;
    mapping->mMax = c.mMax;
    macro.mValue = c.mMacro;
    // The mapping is applied by hand: the macro's value as 0 to 1 goes through the mapping and
    // into the target.
    device.mpCutoff->SetAudioValueNormalized(mapping->MapNormalizedValue(macro.NormalizedAudioValue()));
    EXPECT_NEAR(device.mpCutoff->AudioValue().Value(), c.mTarget, 0.01f) << c.mMacro << " " << c.mScaling;
  }
  // Each of the curves 0 to 4 keeps the end points, so a mapping reaches its full mMin and mMax
  // whichever curve is chosen.
  for (int scaling = 0; scaling < 5; ++scaling) {
    EXPECT_EQ(ApplyScalingCurve(0.0f, scaling), 0.0f) << scaling;
    EXPECT_NEAR(ApplyScalingCurve(1.0f, scaling), 1.0f, 1e-6f) << scaling;
    for (const float x : {0.05f, 0.25f, 0.5f, 0.75f, 0.95f}) {
      // The inverse has to undo the curve, since a text typed for a macro is turned back into a
      // macro value. The tolerance allows for float rounding on steep parts.
      EXPECT_NEAR(InvertScalingCurve(ApplyScalingCurve(x, scaling), scaling), x, 1e-4f) << scaling << " " << x;
    }
  }
}

TEST_F(InstrumentGlobalPropertiesTest, ASingleSteppedTargetLendsItsTextsToTheMacro) {
  TSampleFilterDeviceChain& chain = AppendChain(1);
  TInstrumentMacroParameter& macro = *Properties().GetMacro(1);
  const TRange<float> range(0.0f, 100.0f);
  // Without mappings: one decimal.
  EXPECT_EQ(SongUtf8(macro.ValueConverter()->ValueToString(42.25f, range)), "42.2");

  AddMapping(macro, 1, 0, 0, 2);  // "Mode": Low, Band, High
  ASSERT_EQ(macro.GetMappings()[0]->GetTargetParameter(), DeviceOf(chain, 0).mpMode.Get());
  // Macro 0, 50 and 100 become 0, 0.5 and 1 through the mapping, and so steps 0, 1 and 2 of Mode.
  EXPECT_EQ(SongUtf8(macro.ValueConverter()->ValueToString(0.0f, range)), "Low");
  EXPECT_EQ(SongUtf8(macro.ValueConverter()->ValueToString(50.0f, range)), "Band");
  EXPECT_EQ(SongUtf8(macro.ValueConverter()->ValueToString(100.0f, range)), "High");
  float value = -1.0f;
  // The way back: High is step 2 of 2, which is 1.0 within the target and 100 on the macro.
  ASSERT_TRUE(macro.ValueConverter()->StringToValue(value, TString(u"High"), range));
  EXPECT_NEAR(value, 100.0f, 1e-3f);
  // A text that is not among the target's entries is refused.
  EXPECT_FALSE(macro.ValueConverter()->StringToValue(value, TString(u"Notch"), range));

  // An inverted mapping reads typed texts back to the macro value that shows them.
  macro.GetMappings()[0]->mMin = 1.0f;
  macro.GetMappings()[0]->mMax = 0.0f;
  // With the ends swapped, High is reached at the low end of the macro, so the text now reads back
  // as 0 instead of 100.
  ASSERT_TRUE(macro.ValueConverter()->StringToValue(value, TString(u"High"), range));
  EXPECT_NEAR(value, 0.0f, 1e-3f);
  EXPECT_EQ(SongUtf8(macro.ValueConverter()->ValueToString(value, range)), "High");

  // A second mapping, or a ramped target, brings the numbers back.
  AddMapping(macro, 1, 0, 0, 1);
  EXPECT_EQ(SongUtf8(macro.ValueConverter()->ValueToString(50.0f, range)), "50.0");
  // Removes the Mode mapping, leaving Cutoff as the single target. One mapping alone is therefore
  // not enough: its target must be stepped to lend its texts.
  macro.Mappings().RemoveAt(0);
  EXPECT_EQ(SongUtf8(macro.ValueConverter()->ValueToString(50.0f, range)), "50.0");
}

TEST_F(InstrumentGlobalPropertiesTest, MappingsResolveTheirPositionAndNameTheirTarget) {
  TSampleFilterDeviceChain& chain = AppendChain(2);
  TInstrumentMacroParameter& macro = *Properties().GetMacro(0);
  TInstrumentParameterMapping* mapping = AddMapping(macro, 1, 0, 1, 1);
  EXPECT_EQ(mapping->GetTargetChain(), &chain);
  EXPECT_EQ(mapping->GetTargetDevice(), &DeviceOf(chain, 1));
  EXPECT_EQ(mapping->GetTargetParameter(), DeviceOf(chain, 1).mpCutoff.Get());
  // Built from the chain's kind and name, the device's display name and the parameter's name.
  EXPECT_EQ(SongUtf8(mapping->GetDisplayName()), "Sample FX: " + SongUtf8(DeviceOf(chain, 1).GetDisplayName()) + ": Cutoff");
  EXPECT_EQ(SongUtf8(mapping->GetShortDisplayName()).rfind("Smpl. FX: ", 0), 0u);

  struct TUnresolvedCase {
    int mType;
    int mChain;
    int mDevice;
    int mParameter;
  };
  // In order: a negative chain, a chain past the end, a device past the two present, a parameter
  // past the last, a modulation set when SetUp has cleared them all, and a phrase, which has no
  // device parameter to offer.
  const TUnresolvedCase unresolved[] = {
      {1, -1, 0, 1}, {1, 1, 0, 1}, {1, 0, 2, 1}, {1, 0, 0, 3}, {0, 0, 0, 1}, {2, 0, 0, 1},
  };
  for (const TUnresolvedCase& c : unresolved) {
    TInstrumentParameterMapping* stray = AddMapping(macro, c.mType, c.mChain, c.mDevice, c.mParameter);
    EXPECT_EQ(stray->GetTargetParameter(), nullptr) << c.mType << c.mChain << c.mDevice << c.mParameter;
    EXPECT_TRUE(stray->GetDisplayName().IsEmpty());
    EXPECT_TRUE(stray->GetShortDisplayName().IsEmpty());
  }
  // They stay in the list and are skipped by the queries.
  EXPECT_EQ(macro.Mappings().Count(), 7);
  EXPECT_EQ(Properties().CountMappingsTo(DeviceOf(chain, 1).mpCutoff.Get()), 1);
  // Six mappings resolve to null at this point, yet asking for null must count none of them.
  EXPECT_EQ(Properties().CountMappingsTo(nullptr), 0);

  // Setting a target stores its position.
  const TPtr<TInstrumentParameterMapping> fresh(new TInstrumentParameterMapping());
  // This mapping belongs to no macro, so the position has to be found from the parameter.
  fresh->SetTarget(DeviceOf(chain, 1).mpMode.Get());
  EXPECT_EQ(fresh->mDestChainType.Value(), 1);
  EXPECT_EQ(fresh->mDestChainIndex.Value(), 0);
  EXPECT_EQ(fresh->mDestDeviceIndex.Value(), 1);
  EXPECT_EQ(fresh->mDestParameterIndex.Value(), 2);
  // A parameter outside every chain clears only the parameter index.
  TMacroTargetDevice loose;
  fresh->SetTarget(loose.mpCutoff.Get());
  EXPECT_EQ(fresh->mDestChainIndex.Value(), 0);
  // A parameter index of -1 leaves the mapping without a target, while the chain number from the
  // earlier call stays in place.
  EXPECT_EQ(fresh->mDestParameterIndex.Value(), -1);
}

TEST_F(InstrumentGlobalPropertiesTest, TheMappedFlagFollowsTheLastMappingOfAnyMacro) {
  TSampleFilterDeviceChain& chain = AppendChain(1);
  TFilterDeviceParameter& cutoff = *DeviceOf(chain, 0).mpCutoff;
  // Listens to macro 0 alone, so the mapping added to the wheel further down leaves no code here.
  TModelBangRecorder mappingsChanged(Properties().GetMacro(0)->MappingsChangedObservable());
  TInstrumentParameterMapping* first = AddMapping(*Properties().GetMacro(0), 1, 0, 0, 1);
  EXPECT_EQ(mappingsChanged.TakeCodes(), (std::vector<int>{3}));
  EXPECT_TRUE(cutoff.IsMacroMapped());
  EXPECT_EQ(cutoff.MacroIndex(), 0);
  AddMapping(*Properties().GetMacro(-2), 1, 0, 0, 1);
  // The mapping added last decides the index, although macro 0 is still mapped as well.
  EXPECT_EQ(cutoff.MacroIndex(), -2);
  // The names follow the fixed macro order, with the controllers before the numbered macros, and
  // not the order in which the mappings were added.
  EXPECT_EQ(SongUtf8(Properties().GetMacroNamesMappedTo(&cutoff)), "Modulation, Macro 1");
  EXPECT_EQ(Properties().GetMacrosMappedTo(&cutoff).size(), 2u);

  first->mMax = 0.5f;
  first->mScaling.SetEnumValue(TAudioTypes::kSignalScalingExpSlow);
  first->mDestDeviceIndex = 0;  // not a shape change
  // Two codes for three assignments: the maximum and the curve change the shape, the device index
  // does not.
  EXPECT_EQ(mappingsChanged.TakeCodes(), (std::vector<int>{3, 3}));

  Properties().GetMacro(0)->RemoveMappingsTo(&cutoff);
  EXPECT_EQ(mappingsChanged.TakeCodes(), (std::vector<int>{3}));
  // The wheel still maps the parameter, so removing the first macro's mapping must not clear the
  // flag.
  EXPECT_TRUE(cutoff.IsMacroMapped());
  Properties().GetMacro(-2)->RemoveMappingsTo(&cutoff);
  EXPECT_FALSE(cutoff.IsMacroMapped());
  // -1 is also the pitchbend's index, so IsMacroMapped has to be asked before this number means
  // anything.
  EXPECT_EQ(cutoff.MacroIndex(), -1);
  EXPECT_TRUE(Properties().GetMacroNamesMappedTo(&cutoff).IsEmpty());
}

TEST_F(InstrumentGlobalPropertiesTest, AfterLoadingEveryMacroMarksItsTargets) {
  TSampleFilterDeviceChain& chain = AppendChain(1);
  AddMapping(*Properties().GetMacro(5), 1, 0, 0, 2);
  // The whole instrument is saved, as a mapping and the chain it points into are both needed to
  // resolve it again.
  const std::string text = SavedText(Instrument(), 0);

  const TPtr<TModelTestRoot<TKorvaneInstrument>> other(new TModelTestRoot<TKorvaneInstrument>());
  LoadText(other->Node(), text);
  TSampleFilterDeviceChain* loadedChain = other->Node().SampleGenerator().DeviceChains().At(0);
  ASSERT_NE(loadedChain, nullptr);
  const TFilterDeviceParameter& mode = *DeviceOf(*loadedChain, 0).mpMode;
  EXPECT_TRUE(mode.IsMacroMapped());
  EXPECT_EQ(mode.MacroIndex(), 5);
  // Cutoff sits in the same device and stays unmarked, which shows that the parameter index is
  // honoured too.
  EXPECT_FALSE(DeviceOf(*loadedChain, 0).mpCutoff->IsMacroMapped());
  EXPECT_EQ(other->Node().GlobalProperties().CountMappingsTo(&mode), 1);
  (void)chain;
}

TEST_F(InstrumentGlobalPropertiesTest, UpkeepRewritesTheStoredPositionsOfOneChainType) {
  struct TUpkeepCase {
    const char* mLabel;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*mApply)(TInstrumentMacroParameter&);
    std::vector<TStoredPosition> mExpected;
  };
  // Before every case: set chains 0, 1, 1, 2, 3 on device 2 and one FX mapping on chain 1,
  // devices 0 .. 3 on FX chain 0 and one set mapping on set 0, device 3.
  const std::vector<TStoredPosition> before = {{0, 0, 2}, {0, 1, 2}, {0, 1, 2}, {0, 2, 2}, {0, 3, 2}, {1, 1, 2},
                                               {1, 0, 0}, {1, 0, 1}, {1, 0, 2}, {1, 0, 3}, {0, 0, 3}};
  // Ranges include both ends, and a mapping moves once per call: shifting 1..2 by 1 turns 1 into 2
  // and not on into 3. Positions outside the range stay, so two may end up equal. Removing drops
  // the matching mappings, neighbours included, without renumbering later ones; closing the gap
  // takes a separate shift. Swapping works when one side has no mappings, as with devices 3 and 4.
  const TUpkeepCase cases[] = {
      {"shift sets 1..2 +1", [](TInstrumentMacroParameter& m) { m.ShiftChainMappings(0, TRange<int>(1, 2), 1); },
       {{0, 0, 2}, {0, 2, 2}, {0, 2, 2}, {0, 3, 2}, {0, 3, 2}, {1, 1, 2}, {1, 0, 0}, {1, 0, 1}, {1, 0, 2}, {1, 0, 3}, {0, 0, 3}}},
      {"shift sets 2..3 -1", [](TInstrumentMacroParameter& m) { m.ShiftChainMappings(0, TRange<int>(2, 3), -1); },
       {{0, 0, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 2, 2}, {1, 1, 2}, {1, 0, 0}, {1, 0, 1}, {1, 0, 2}, {1, 0, 3}, {0, 0, 3}}},
      {"remove set 1 (adjacent)", [](TInstrumentMacroParameter& m) { m.RemoveChainMappings(0, 1); },
       {{0, 0, 2}, {0, 2, 2}, {0, 3, 2}, {1, 1, 2}, {1, 0, 0}, {1, 0, 1}, {1, 0, 2}, {1, 0, 3}, {0, 0, 3}}},
      {"swap sets 0 and 1", [](TInstrumentMacroParameter& m) { m.SwapChainMappings(0, 0, 1); },
       {{0, 1, 2}, {0, 0, 2}, {0, 0, 2}, {0, 2, 2}, {0, 3, 2}, {1, 1, 2}, {1, 0, 0}, {1, 0, 1}, {1, 0, 2}, {1, 0, 3}, {0, 1, 3}}},
      {"shift FX 0 devices 1..2 +1",
       [](TInstrumentMacroParameter& m) { m.ShiftDeviceMappings(1, 0, TRange<int>(1, 2), 1); },
       {{0, 0, 2}, {0, 1, 2}, {0, 1, 2}, {0, 2, 2}, {0, 3, 2}, {1, 1, 2}, {1, 0, 0}, {1, 0, 2}, {1, 0, 3}, {1, 0, 3}, {0, 0, 3}}},
      {"remove FX 0 device 2", [](TInstrumentMacroParameter& m) { m.RemoveDeviceMappings(1, 0, 2); },
       {{0, 0, 2}, {0, 1, 2}, {0, 1, 2}, {0, 2, 2}, {0, 3, 2}, {1, 1, 2}, {1, 0, 0}, {1, 0, 1}, {1, 0, 3}, {0, 0, 3}}},
      {"swap FX 0 devices 3 and 4", [](TInstrumentMacroParameter& m) { m.SwapDeviceMappings(1, 0, 3, 4); },
       {{0, 0, 2}, {0, 1, 2}, {0, 1, 2}, {0, 2, 2}, {0, 3, 2}, {1, 1, 2}, {1, 0, 0}, {1, 0, 1}, {1, 0, 2}, {1, 0, 4}, {0, 0, 3}}},
  };
  for (const TUpkeepCase& c : cases) {
    // The macro belongs to no instrument, so none of its mappings can resolve. The upkeep has to
    // work on the stored numbers alone.
    const TPtr<TInstrumentMacroParameter> macro(new TInstrumentMacroParameter(TString(u"Upkeep")));
    for (const TStoredPosition& position : before) {
      AddMapping(*macro, position.mType, position.mChain, position.mDevice);
    }
    c.mApply(*macro);
    EXPECT_EQ(Positions(*macro), c.mExpected) << c.mLabel;
  }
}

TEST_F(InstrumentGlobalPropertiesTest, ThePhraseOperationsVisitAllMacrosFromChannelPressureToMacro8) {
  // Every macro gets phrase mappings to 0, 1 and 2 and one FX mapping to chain 1.
  std::map<const TObservable*, int> macroOfMember;
  for (const int index : TInstrumentGlobalProperties::kMacroIndicesInOrder) {
    TInstrumentMacroParameter& macro = *Properties().GetMacro(index);
    for (int phrase = 0; phrase < 3; ++phrase) {
      // The address of the chain index member identifies the macro later, when that member
      // announces a change.
      macroOfMember[&AddMapping(macro, 2, phrase, 0)->mDestChainIndex] = index;
    }
    AddMapping(macro, 1, 1, 0);
  }
  std::vector<int> visited;
  struct TVisitListener : public TObserver {
    TVisitListener(std::map<const TObservable*, int>& owners, std::vector<int>& sink)
        : TObserver(kThreadRoleGui), mOwners(owners), mSink(sink) {}
    void OnChange(TObservable* sender, int code) {
      // Successive changes within one macro count as one visit. A macro visited again after
      // another would be listed twice and fail the comparison.
      if (code == 3 && (mSink.empty() || mSink.back() != mOwners[sender])) {
        mSink.push_back(mOwners[sender]);
      }
    }
    std::map<const TObservable*, int>& mOwners;
    std::vector<int>& mSink;
  };
  const TPtr<TVisitListener> listener(new TVisitListener(macroOfMember, visited));
  for (auto& [member, index] : macroOfMember) {
    // The map's keys are const pointers, but the members themselves are not const, so the cast is
    // allowed.
    const_cast<TObservable*>(member)->AddNotifier(listener.Get(), &TVisitListener::OnChange);
  }

  Properties().ShiftPhraseMappings(TRange<int>(1, 2), 1);
  const std::vector<int> order(TInstrumentGlobalProperties::kMacroIndicesInOrder.begin(),
                               TInstrumentGlobalProperties::kMacroIndicesInOrder.end());
  EXPECT_EQ(visited, order);
  for (const int index : order) {
    // Phrases 1 and 2 become 2 and 3, and phrase 0 lies outside the range. The effect mapping also
    // has chain 1 and stays, because its type differs.
    EXPECT_EQ(Positions(*Properties().GetMacro(index)),
              (std::vector<TStoredPosition>{{2, 0, 0}, {2, 2, 0}, {2, 3, 0}, {1, 1, 0}}))
        << index;
  }
  // Has to come before the removal below, since the map holds bare addresses of members whose
  // mappings are about to go.
  for (auto& [member, index] : macroOfMember) {
    const_cast<TObservable*>(member)->RemoveNotifier(listener.Get(), &TVisitListener::OnChange);
  }

  // Together the two calls do what deleting phrase 2 needs: drop its mappings, then move those of
  // phrase 3 down to 2.
  Properties().RemovePhraseMappings(2);
  Properties().ShiftPhraseMappings(TRange<int>(3, 3), -1);
  for (const int index : order) {
    EXPECT_EQ(Positions(*Properties().GetMacro(index)),
              (std::vector<TStoredPosition>{{2, 0, 0}, {2, 2, 0}, {1, 1, 0}}))
        << index;
  }
}

TEST_F(InstrumentGlobalPropertiesTest, TheDeviceUpkeepOfTheGlobalPropertiesKeepsToItsChainType) {
  for (const int index : TInstrumentGlobalProperties::kMacroIndicesInOrder) {
    TInstrumentMacroParameter& macro = *Properties().GetMacro(index);
    // Both mappings have chain 0 and device 3 and differ in type alone, so a shift that ignored
    // the type would move both.
    AddMapping(macro, 1, 0, 3);
    AddMapping(macro, 0, 0, 3);
  }
  Properties().ShiftFxChainDeviceMappings(0, TRange<int>(3, 5), 1);
  // The range ends at 2, just below the set mapping's device 3, so nothing moves. The effect
  // mapping went from 3 to 4 in the call before.
  Properties().ShiftModulationSetDeviceMappings(0, TRange<int>(0, 2), 1);
  for (const int index : TInstrumentGlobalProperties::kMacroIndicesInOrder) {
    EXPECT_EQ(Positions(*Properties().GetMacro(index)), (std::vector<TStoredPosition>{{1, 0, 4}, {0, 0, 3}})) << index;
  }
  // Now the range covers device 3 and the set mapping drops to 2, while the effect mapping stays
  // at 4.
  Properties().ShiftModulationSetDeviceMappings(0, TRange<int>(3, 3), -1);
  for (const int index : TInstrumentGlobalProperties::kMacroIndicesInOrder) {
    EXPECT_EQ(Positions(*Properties().GetMacro(index)), (std::vector<TStoredPosition>{{1, 0, 4}, {0, 0, 2}})) << index;
  }
}
