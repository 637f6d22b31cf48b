// The "*Instr. Macros" panel: what it shows for no instrument, no phrases and mapped or unmapped
// macros; the 1000 ms refresh of names, mappings and phrases; the hexadecimal instrument box;
// the spring-back of the wheels on release; the sample effect chain's form; its golden image.

#include "tests/views/devices/meta/MetaDeviceViewTestSupport.h"

#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/Sliders.h"
#include "gui/widgets/values/ValueBox.h"
#include "gui/widgets/values/ValueDragger.h"
#include "gui/widgets/values/ValueField.h"
#include "gui/widgets/text/TextField.h"
#include "model/devices/meta/InstrumentMacroDevice.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/meta/InstrumentMacroDeviceView.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Style that ColourStyle() gives for the label of a mapped macro.
constexpr int kMacroViewTestStrongFont = 2;
// Style for the label of a macro without a mapping, and for every label when no instrument is
// linked.
constexpr int kMacroViewTestBodyFont = 1;

// The members are public because the set-up lambdas in the case table reach them through a
// reference to this class. A test body belongs to a class derived from it, and C++ does not allow
// protected access through a base reference from there.
class InstrumentMacroDeviceViewTest : public MetaDeviceViewTest {
public:
  // Fills the song up to the index, so Instrument(0x1A) leaves at least 27 instruments, most of
  // them untouched.
  TKorvaneInstrument& Instrument(int index) {
    while (mSong->Instruments().Count() <= index) {
      mSong->InsertInstrument(mSong->Instruments().Count());
    }
    return *mSong->Instruments().At(index);
  }
  // A device in the track chain linked to the index, no undo history.
  TInstrumentMacroDevice& LinkedTo(int index) {
    TInstrumentMacroDevice& device = InsertMeta<TInstrumentMacroDevice>(Chain(), 1);
    device.mLinkedInstrument.SetValue(index);
    mSong->ClearUndoHistory();
    return device;
  }
  // Makes a macro count as mapped. The destination is the same for all callers, since these tests
  // ask only whether a mapping exists. Being static, it can be called from lambdas that capture
  // nothing.
  static void Map(TKorvaneInstrument& instrument, int macro) {
    const TPtr<TInstrumentParameterMapping> mapping(new TInstrumentParameterMapping());
    mapping->mDestChainType.SetValue(0);
    mapping->mDestChainIndex = 0;
    mapping->mDestDeviceIndex = 0;
    mapping->mDestParameterIndex = 0;
    instrument.GlobalProperties().GetMacro(macro)->AddMapping(mapping.Get());
  }
  static std::string Label(TInstrumentMacroDeviceView& view, int macro) {
    return Text(view.MacroLabel(macro)->CurrentText());
  }
  // Goes through the box's own converter, so it returns the text a user reads: 26 comes back as
  // "1A" and -1 as "NA".
  static std::string Shown(TValueBox<int>& box) {
    return Text(box.ValueConverter()->ValueToString(box.CurrentValue(), box.Range()));
  }
  // Past every earlier frame: the GUI timers start a fresh interval.
  static void SettleTimers() { Tick(5000); }
};

// One state of the song and the panel expected for it. The three lists hold one entry for each of
// the eight macros.
struct TInstrumentMacroPanelCase {
  const char* mName;
  // Sets up the song; gives the linked index.
  std::function<int(InstrumentMacroDeviceViewTest&)> mSetUp;
  // "(N/A)" stands for a missing instrument and "Unmapped" for an instrument whose macro has no
  // mapping.
  std::vector<std::string> mLabels;
  std::vector<bool> mEnabled;
  std::vector<int> mColours;
  // False without an instrument: the value fields are hidden then, while the rotaries stay
  // enabled.
  bool mFieldsShown;
  const char* mInstrumentName;
};

TEST_F(InstrumentMacroDeviceViewTest, TheLabelsEnabledControlsAndPhrasesFollowTheLinkedInstrument) {
  const std::vector<std::string> unmapped(8, "Unmapped");
  const std::vector<std::string> notAvailable(8, "(N/A)");
  const std::vector<bool> allEnabled(8, true);
  // Once any macro is mapped, the unmapped ones are disabled. With none mapped all eight stay
  // enabled, which is why the third case expects allEnabled.
  std::vector<bool> onlyThree(8, false);
  onlyThree[3] = true;
  std::vector<int> strongThree(8, kMacroViewTestBodyFont);
  strongThree[3] = kMacroViewTestStrongFont;
  std::vector<std::string> threeNamed = unmapped;
  const std::vector<TInstrumentMacroPanelCase> cases = {
      {"no instrument", [](InstrumentMacroDeviceViewTest&) { return -1; }, notAvailable, allEnabled,
       std::vector<int>(8, kMacroViewTestBodyFont), false, "None"},
      {"an index without instrument", [](InstrumentMacroDeviceViewTest&) { return 9; }, notAvailable, allEnabled,
       std::vector<int>(8, kMacroViewTestBodyFont), false, "None"},
      {"no macro mapped",
       [](InstrumentMacroDeviceViewTest& test) {
         test.Instrument(0).mName = TString(u"Organ");
         return 0;
       },
       unmapped, allEnabled, std::vector<int>(8, kMacroViewTestBodyFont), true, "Organ"},
      {"only macro 3 mapped",
       [](InstrumentMacroDeviceViewTest& test) {
         TKorvaneInstrument& instrument = test.Instrument(0);
         instrument.mName = TString(u"Organ");
         instrument.GlobalProperties().GetMacro(3)->DisplayName().SetValue(TString(u"Drive"));
         Map(instrument, 3);
         return 0;
       },
       {"Unmapped", "Unmapped", "Unmapped", "Drive", "Unmapped", "Unmapped", "Unmapped", "Unmapped"}, onlyThree,
       strongThree, true, "Organ"},
  };
  // The song is shared by all cases, and nothing removes a mapping or a name from instrument 0. A
  // case that needs an unmapped instrument therefore has to stand before the one that maps macro
  // 3.
  for (const TInstrumentMacroPanelCase& panel : cases) {
    SCOPED_TRACE(panel.mName);
    // The set-up runs before LinkedTo(), so the cleared undo history covers its edits too.
    TInstrumentMacroDevice& device = LinkedTo(panel.mSetUp(*this));
    // A program that no phrase answers to. Showing the panel must not reset it to an entry the
    // chooser has.
    device.PhraseProgram().mValue.SetValue(5.0f);
    mSong->ClearUndoHistory();
    TInstrumentMacroDeviceView& view = ShowView<TInstrumentMacroDeviceView>(device);
    view.RefreshLinkedValues();
    std::vector<std::string> labels;
    std::vector<bool> enabled;
    std::vector<int> colours;
    for (int macro = 0; macro < 8; ++macro) {
      labels.push_back(Label(view, macro));
      enabled.push_back(view.MacroRotary(macro)->IsEnabled());
      colours.push_back(view.MacroLabel(macro)->ColourStyle());
      EXPECT_EQ(view.MacroField(macro)->IsVisible(), panel.mFieldsShown) << macro;
      // The enabled state of a field is compared only where the field is shown; the rotaries are
      // checked in every case.
      if (panel.mFieldsShown) {
        EXPECT_EQ(view.MacroField(macro)->IsEnabled(), panel.mEnabled[size_t(macro)]) << macro;
      }
    }
    EXPECT_EQ(labels, panel.mLabels);
    EXPECT_EQ(enabled, panel.mEnabled);
    EXPECT_EQ(colours, panel.mColours);
    EXPECT_EQ(Text(view.InstrumentNameView()->CurrentText()), panel.mInstrumentName);
    // No instrument has phrases here: the chooser offers nothing, the program stays.
    EXPECT_TRUE(!view.PhraseChooser()->HasEntries());
    EXPECT_EQ(Text(view.PhraseChooser()->PlaceholderText()), "No phrase");
    EXPECT_EQ(device.PhraseProgram().mValue.Value(), 5.0f);
    EXPECT_FALSE(mSong->CanUndo()) << "showing the panel edits nothing";
    // Closed before the device is removed, since the view refers to the device.
    CloseMeta();
    Chain().RemoveDevice(&device, true);
    mSong->ClearUndoHistory();
  }
}

TEST_F(InstrumentMacroDeviceViewTest, NamesMappingsAndAFirstPhraseShowAfterTheNextSecond) {
  TKorvaneInstrument& instrument = Instrument(0);
  // One mapping from the start, so that the other macros begin disabled and macro 5 can be seen to
  // become enabled later.
  Map(instrument, 0);
  TInstrumentMacroDevice& device = LinkedTo(0);
  TInstrumentMacroDeviceView& view = ShowView<TInstrumentMacroDeviceView>(device);
  // After this each pair of 999 and 1 ms below makes up one full interval, and a change must
  // appear exactly with the last millisecond.
  SettleTimers();
  const std::string before = Label(view, 0);

  instrument.GlobalProperties().GetMacro(0)->DisplayName().SetValue(TString(u"Cutoff"));
  Tick(999);
  EXPECT_EQ(Label(view, 0), before);
  Tick(1);
  EXPECT_EQ(Label(view, 0), "Cutoff");

  Map(instrument, 5);
  Tick(999);
  EXPECT_EQ(view.MacroLabel(5)->ColourStyle(), kMacroViewTestBodyFont);
  EXPECT_FALSE(view.MacroRotary(5)->IsEnabled()) << "not yet known as mapped while macro 0 is";
  Tick(1);
  EXPECT_TRUE(view.MacroRotary(5)->IsEnabled());
  EXPECT_EQ(view.MacroLabel(5)->ColourStyle(), kMacroViewTestStrongFont);
  // Macro 5 was given no name here, so its label has to be the name the macro reports for itself.
  EXPECT_EQ(Label(view, 5), Text(instrument.GlobalProperties().GetMacro(5)->GetShownName()));
  EXPECT_FALSE(view.MacroRotary(1)->IsEnabled());

  instrument.PhraseGenerator().InsertPhrase(0);
  Tick(999);
  EXPECT_TRUE(!view.PhraseChooser()->HasEntries());
  Tick(1);
  const std::vector<TString>& entries = view.PhraseChooser()->Entries();
  // The position in the list is the program number: 0 is "No Phrase", 1 to 126 are phrases and 127
  // is the keymap, which makes 128. Only one phrase was inserted, so entry 2 already reads as
  // empty.
  ASSERT_EQ(entries.size(), 128u);
  EXPECT_EQ(Text(entries[0]), "No Phrase");
  EXPECT_EQ(Text(entries[1]), Text(instrument.PhraseGenerator().PhraseProgramName(1)));
  EXPECT_EQ(Text(entries[2]), "02 - Empty");
  EXPECT_EQ(Text(entries[127]), "Phrase Keymap");

  // A chosen entry is the program, as one undo step, told to the parameter-edit hook.
  mEdits.clear();
  ChooseIn(*view.PhraseChooser(), 1);
  EXPECT_EQ(device.PhraseProgram().mValue.Value(), 1.0f);
  // Checked before back() is used, which needs at least one recorded edit.
  ASSERT_FALSE(mEdits.empty());
  EXPECT_EQ(mEdits.back().mParameters, std::vector<TFilterDeviceParameter*>{&device.PhraseProgram()});
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(device.PhraseProgram().mValue.Value(), 0.0f);
  // A program between two entries reads as the lower one.
  device.PhraseProgram().mValue.SetValue(1.75f);
  view.RefreshLinkedValues();
  EXPECT_EQ(view.PhraseChooser()->CurrentValue(), 1);
}

TEST_F(InstrumentMacroDeviceViewTest, TheInstrumentBoxReadsHexAndTheLinkChangeRefreshesAtOnce) {
  Instrument(0);
  // The index is hexadecimal, so this is instrument 26.
  TKorvaneInstrument& eleventh = Instrument(0x1A);
  eleventh.mName = TString(u"Bass");
  Map(eleventh, 2);
  TInstrumentMacroDevice& device = LinkedTo(-1);
  TInstrumentMacroDeviceView& view = ShowView<TInstrumentMacroDeviceView>(device);
  ASSERT_NE(view.InstrumentBox(), nullptr);
  EXPECT_EQ(Shown(*view.InstrumentBox()), "NA");

  const TPointT<int> at = CentreOf(*view.InstrumentBox()->Dragger());
  LetTimePass();
  BeginGesture();
  // The double click opens the text editor of the dragger, which the next lines need; the
  // assertion stops the test before a null editor would be used.
  DoubleClick(at.mX, at.mY);
  ASSERT_NE(view.InstrumentBox()->Dragger()->Editor(), nullptr);
  // Lower case is accepted on input: "1a" is 1 * 16 + 10 = 26, and the box shows it as "1A".
  view.InstrumentBox()->Dragger()->Editor()->SetText(TString(u"1a"));
  // Ending the edit stores the value. It happens inside the gesture, and a single Undo() below
  // leads back to -1.
  view.InstrumentBox()->Dragger()->Editor()->EndEditing();
  EndGesture();
  EXPECT_EQ(device.mLinkedInstrument.Value(), 0x1A);
  EXPECT_EQ(Shown(*view.InstrumentBox()), "1A");
  // The toolkit's update pass sees the other instrument: no timer needed.
  view.RefreshLinkedValues();
  EXPECT_EQ(Text(view.InstrumentNameView()->CurrentText()), "Bass");
  EXPECT_EQ(view.MacroLabel(2)->ColourStyle(), kMacroViewTestStrongFont);
  EXPECT_TRUE(view.MacroField(2)->IsVisible());
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(device.mLinkedInstrument.Value(), -1);
  // Undo changes only the stored link; the name and the fields follow with this refresh, as they
  // did after the edit.
  view.RefreshLinkedValues();
  EXPECT_EQ(Text(view.InstrumentNameView()->CurrentText()), "None");
  EXPECT_FALSE(view.MacroField(2)->IsVisible());
}

TEST_F(InstrumentMacroDeviceViewTest, PitchbendAndPressureSpringBackOnReleaseAndModulationStays) {
  TInstrumentMacroDevice& device = LinkedTo(-1);
  TInstrumentMacroDeviceView& view = ShowView<TInstrumentMacroDeviceView>(device);
  // One slider with the parameter it drives. A negative mAfterRelease is no value to compare with:
  // it marks a wheel that stays where it was let go.
  struct TWheel {
    const char* mName;
    TView* mSlider;
    TFilterDeviceParameter* mParameter;
    float mAfterRelease;
  };
  const std::vector<TWheel> wheels = {
      {"Pitchbend", view.PitchbendSlider(), device.ControllerParameter(-1), 0.5f},
      {"Channel Pressure", view.ChannelPressureSlider(), device.ControllerParameter(-3), 0.0f},
      {"Modulation", view.ModulationSlider(), device.ControllerParameter(-2), -1.0f},
  };
  for (const TWheel& wheel : wheels) {
    SCOPED_TRACE(wheel.mName);
    // Each wheel starts without history, so the undo checks count its steps alone.
    mSong->ClearUndoHistory();
    const float before = wheel.mParameter->mValue.Value();
    const TRectT<int> rect = wheel.mSlider->AbsoluteRect();
    // The direction is read from the shape, so the same press works for upright and flat bars.
    const bool vertical = rect.mHeight > rect.mWidth;
    // Near the maximum end: the top of an upright bar, the right of a flat one.
    const int x = vertical ? rect.mX + rect.mWidth / 2 : rect.mX + rect.mWidth - 1;
    const int y = vertical ? rect.mY + 1 : rect.mY + rect.mHeight / 2;
    UserPress(x, y);
    // A drag to the same point: it adds a move event without changing the position.
    UserDrag(x, y);
    EXPECT_GT(wheel.mParameter->mValue.Value(), before) << "the press moves it";
    UserRelease();
    const float released = wheel.mParameter->mValue.Value();
    if (wheel.mAfterRelease >= 0.0f) {
      EXPECT_EQ(released, wheel.mAfterRelease);
      // A value that springs back may leave no undo step at all. If there is one, a single Undo()
      // must restore the value from before the press and leave nothing behind it.
      if (mSong->CanUndo()) {
        mSong->Undo();
        EXPECT_EQ(wheel.mParameter->mValue.Value(), before);
        EXPECT_FALSE(mSong->CanUndo()) << "one step at most";
      }
    } else {
      // Modulation has to keep the pressed value, and that change has to be undoable.
      EXPECT_GT(released, before);
      ExpectUndoRestores(*wheel.mParameter, before);
    }
  }
}

TEST_F(InstrumentMacroDeviceViewTest, InASampleEffectChainTheInstrumentIsTheChainsOwnerAndNoBoxIsShown) {
  TKorvaneInstrument& instrument = Instrument(0);
  instrument.mName = TString(u"Strings");
  Map(instrument, 1);
  TInstrumentSampleGenerator& generator = instrument.SampleGenerator();
  if (generator.DeviceChains().Count() == 0) {
    generator.InsertDeviceChain(0);
  }
  // No link is set on this device, unlike with LinkedTo(): the instrument has to be found through
  // the chain that the device sits in.
  TInstrumentMacroDevice& device = InsertMeta<TInstrumentMacroDevice>(*generator.DeviceChains().At(0), 0);
  TInstrumentMacroDeviceView& view = ShowView<TInstrumentMacroDeviceView>(device);
  EXPECT_EQ(view.InstrumentBox(), nullptr);
  EXPECT_EQ(view.InstrumentNameView(), nullptr);
  const std::vector<TTextView*> texts = ViewsOf<TTextView>(*view.TopRow());
  ASSERT_FALSE(texts.empty());
  // With no instrument box or name before it, the phrase label is the first text in the row.
  EXPECT_EQ(Text(texts[0]->CurrentText()), "Phrase Program");
  // Macro 1 is the one mapped on the owner, so its strong label and the disabled rotary 0 prove
  // that the right instrument was found.
  EXPECT_EQ(view.MacroLabel(1)->ColourStyle(), kMacroViewTestStrongFont);
  EXPECT_FALSE(view.MacroRotary(0)->IsEnabled());
  // The top row sits at the right of the header line.
  EXPECT_EQ(view.TopRow()->Position().mX + view.TopRow()->Width() + 4, view.MainColumn()->Width());
}

TEST_F(InstrumentMacroDeviceViewTest, TheRegistryBuildsThePanelAndTheTimerGoesWithIt) {
  ExpectKindMakesView<TInstrumentMacroDeviceView, TInstrumentMacroDevice>(u"TInstrumentMacroDevice");
  TInstrumentMacroDevice& device = LinkedTo(-1);
  // Built on a null view only because the variable has to outlive the block below; it is replaced
  // there before its first use.
  TTimerHandler handler(static_cast<TInstrumentMacroDeviceView*>(nullptr),
                        &TInstrumentMacroDeviceView::RefreshFromInstrument);
  {
    const TPtr<TInstrumentMacroDeviceView> view(new TInstrumentMacroDeviceView(&device));
    // An equal handler made from the same view and method is enough to ask the dispatcher about
    // the timer that the view started for itself.
    handler = TTimerHandler(view.Get(), &TInstrumentMacroDeviceView::RefreshFromInstrument);
    EXPECT_TRUE(TTimerDispatcher::Instance()->HasTimer(handler));
  }
  // The view's only holder ended with the block. The handler still carries its address but is only
  // compared here, not called.
  EXPECT_FALSE(TTimerDispatcher::Instance()->HasTimer(handler));
}

// Covers drawing that the other tests do not look at: one mapped and named macro among seven
// unmapped ones, with a value away from the start.
TEST_F(InstrumentMacroDeviceViewTest, ThePanelWithOneMappedMacroMatchesItsGoldenImage) {
  TKorvaneInstrument& instrument = Instrument(0);
  instrument.mName = TString(u"Organ");
  instrument.GlobalProperties().GetMacro(2)->DisplayName().SetValue(TString(u"Drive"));
  Map(instrument, 2);
  TInstrumentMacroDevice& device = LinkedTo(0);
  // Index 2 is the macro mapped above; the wheels have negative indices.
  device.ControllerParameter(2)->mValue.SetValue(0.75f);
  TInstrumentMacroDeviceView& view = ShowView<TInstrumentMacroDeviceView>(device);
  // Names, styles and enabled states must be current before the picture is taken, or it would
  // depend on the timer.
  view.RefreshLinkedValues();
  ExpectViewMatchesGoldenImage(view, "InstrumentMacroView");
}

}  // namespace
