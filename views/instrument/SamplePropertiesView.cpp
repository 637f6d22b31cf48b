/*
 * Builds the panel that edits the selected samples' properties and keeps its widgets in step with
 * the song's selected instrument. Most controls hold a linked value that reads the current sample
 * of the navigator list and writes into every selected sample, so the panel keeps no copy of the
 * sample data. The modulation and effect choosers share one implementation, driven by two constant
 * tables, and their entries are rebuilt lazily while the view is hidden. Direct notifiers from the
 * song, the attached generator and the editor preferences call back into the view, so the
 * constructor registers them after the widgets exist and the destructor takes them off again. Runs
 * on the GUI thread.
 */
#include "views/instrument/SamplePropertiesView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/desktop/MessageBoxes.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "base/values/Range.h"
#include "dsp/converters/PanValueConverter.h"
#include "dsp/converters/ValueConverter.h"
#include "dsp/converters/VolumeValueConverter.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"
#include "gui/widgets/values/ValueDragger.h"
#include "model/AudioTypes.h"
#include "model/GlobalSongData.h"
#include "model/InstrumentTypes.h"
#include "model/hooks/EditorEngine.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/modulation/SampleModulationSet.h"
#include "model/song/KorvaneSong.h"
#include "views/instrument/SampleNavigatorListView.h"
#include "views/prefs/InstrumentEditorPrefs.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>

namespace {

constexpr int kSamplePropertiesHeight = TSamplePropertiesView::kControlHeight;
constexpr int kSamplePropertiesControlWidth = 80;
constexpr int kSamplePropertiesSwitchSize = 18;
constexpr int kSamplePropertiesEditWidth = 34;
constexpr int kSamplePropertiesChooserLabelWidth = 32;
// The modulation target that SetAutoseek counts devices of: one hit in one modulation set is
// enough for the pitch warning.
constexpr int kSamplePropertiesPitchTarget = 2;
constexpr int kSamplePropertiesMuteGroups = 15;
// Stands for "may grow without limit" in the length policies. As a quarter of the int maximum,
// four of these can still be added up without overflow.
constexpr int kSamplePropertiesUnlimited = std::numeric_limits<int>::max() / 4;

// Reads the timing through the given door. It returns false and leaves the three outputs untouched
// when the door yields no engine or no song is playing, so callers must test the result before
// they use the numbers.
bool SamplePropertiesDefaultTiming(const TDoor<TEngineTiming>& engineTiming, double& samplesPerLine,
                                   int& sampleRate, float& tempo) {
  const TEngineTiming* engine = engineTiming.Open();
  if (!engine) {
    return false;
  }
  const TEngineTiming::TEditorTiming timing = engine->EditorTiming();
  if (!timing.mHasPlayingSong) {
    return false;
  }
  samplesPerLine = timing.mSamplesPerLine;
  sampleRate = timing.mSampleRate;
  tempo = engine->CurrentTempo();
  return true;
}

// Null: the panel's own door.
TSamplePropertiesView::TEngineTimingQuery gSamplePropertiesTimingQuery = nullptr;

// The format must take exactly one int. "%.2d" turns 7 into "07", "%X" turns 15 into "F"; a result
// longer than 31 characters would be cut by snprintf.
TString SamplePropertiesNumber(const char* format, int value) {
  char text[32];
  std::snprintf(text, sizeof(text), format, value);
  return TString(text, TString::kEncodingUtf8);
}

// Each picture has its own owner type, as the bitmap cache keeps its pictures per owner.
template <int kPicture>
struct TSamplePropertiesPicture {};

// A function object behind a delegate: the view owns it for as long as its widgets call it.
template <class TSignature>
struct TSamplePropertiesHeld;
// TDelegate is built from an object pointer and a member function, so a lambda needs an object
// with a fixed address and a plain method. Call is that method and mFunction carries the lambda
// with its captures.
template <class R, class... A>
struct TSamplePropertiesHeld<R(A...)> {
  std::function<R(A...)> mFunction;
  R Call(A... args) { return mFunction(args...); }
};

// An int converter whose coarse step is the given one (the fine step stays 1).
class TSamplePropertiesStepConverter : public TValueConverter<int> {
public:
  // Only the large steps differ from the base converter; both ignore the current value and the
  // range they are given, so the step is the same everywhere in the range.
  TSamplePropertiesStepConverter(const TRange<int>& range, const TString& unit, int coarseStep)
      : TValueConverter<int>(range, unit, TString(), TString(u"%d"), TString(u"%d")), mCoarseStep(coarseStep) {}
  int LargeStepUp(int, const TRange<int>&) const override { return mCoarseStep; }
  int LargeStepDown(int, const TRange<int>&) const override { return mCoarseStep; }

private:
  int mCoarseStep;
};

// The picture number picks a distinct owner type at compile time. Two switches given the same
// number would share one cache slot although their file names differ, so each call needs its own
// number.
template <int kPicture>
void SamplePropertiesSwitchPicture(TSwitchButton<bool>& button, const char16_t* fileName) {
  // A skin without the picture keeps the switch's captions.
  if (TBitmap* picture =
          TBitmapCache::FindRecolorableBitmap<TSamplePropertiesPicture<kPicture>, 0>(TString(fileName))) {
    button.SetButtonBitmaps(picture, picture, true);
  }
}

// A row of the views side by side without gap, sized to its content.
TDynamicRowLayoutView* SamplePropertiesPair(std::initializer_list<TView*> views) {
  // The length policies freeze the size measured here, so the views must already have their final
  // size when they are passed in. Pairs can be nested: the beat sync row wraps an 18 and a 62 wide
  // view into an 80 wide pair and sets another 18 beside it, which gives 98.
  auto* row = new TDynamicRowLayoutView();
  row->SetSpacing(0);
  for (TView* view : views) {
    AppendChildView(*row, view);
  }
  const TPointT<int> size = row->ContentSize();
  row->SetLengthPolicies(new TFixedLength(size.mX), new TFixedLength(size.mY));
  return row;
}

// Number is counted from one, as shown to the user. An unnamed second modulation set reads "02:
// Set 02", and one named Lead reads "02: Lead".
TString SamplePropertiesChooserEntry(int number, const TString& name, const char16_t* fallback) {
  const TString numbered = SamplePropertiesNumber("%.2d", number);
  const TString shown = name.IsEmpty() ? FormatWithString(ExpandProductPlaceholders(fallback), numbered) : name;
  return numbered + TString(u": ") + shown;
}

}  // namespace

// Wraps a function in a heap object, stores a shared pointer to it in mHeld and returns a delegate
// that points at that object. The object stays put when mHeld grows, since only the pointers move.
// The delegate must not be called after mHeld is gone, and a function passed here must capture by
// value whatever it needs after the constructor has returned.
template <class TSignature, class TFunction>
TDelegate<TSignature> TSamplePropertiesView::Hold(TFunction function) {
  auto held = std::make_shared<TSamplePropertiesHeld<TSignature>>();
  held->mFunction = std::move(function);
  mHeld.push_back(held);
  return TDelegate<TSignature>(held.get(), &TSamplePropertiesHeld<TSignature>::Call);
}

// The query is shared by all panels, not kept per view. While it is set, EngineTiming asks it
// instead of the panel's door; null switches back to the door.
void TSamplePropertiesView::SetEngineTimingQuery(TEngineTimingQuery query) {
  gSamplePropertiesTimingQuery = query;
}

// Adds a line of height 2 with a gap of 6 above and below, 14 in all before any spacing of the
// column itself. The line starts at width 1 and stretches with the column.
void TSamplePropertiesView::AppendSeparator(TDynamicColumnLayoutView& column) {
  column.AddEmptyView({1, 6});
  auto* separator = new TBackgroundView(23);
  separator->SetSize(1, 2);
  separator->SetLengthPolicies(new TDynamicLength(1, kSamplePropertiesUnlimited), new TFixedLength(2));
  AppendChildView(column, separator);
  column.AddEmptyView({1, 6});
}

// A box without a dragger counts as not being edited.
bool IsValueBoxTextEditing(const TValueBox<float>& box) { return box.Dragger() && box.Dragger()->IsEditing(); }

bool IsValueBoxTextEditing(const TValueBox<int>& box) { return box.Dragger() && box.Dragger()->IsEditing(); }

// Fills the "%s" marks from left to right, one part per mark. Product placeholders are expanded
// before the parts go in, so the parts are inserted as they are. Each search starts again at the
// front of the text, so a part must not contain "%s" itself or the next part would land inside it.
// Callers with fewer marks pass empty strings for the rest.
TString FormatWithFourStrings(const TString& format, const TString& a, const TString& b, const TString& c,
                              const TString& d) {
  TString text = ExpandProductPlaceholders(format);
  for (const TString* part : {&a, &b, &c, &d}) {
    text.ReplaceFirst(TString(u"%s"), *part);
  }
  return text;
}

// The label takes up the spare width and the control keeps its own size, which lines the controls
// up at the right edge. The row's minimum width comes from its measured content, so the control
// must be sized before it is passed in.
TDynamicRowLayoutView* TSamplePropertiesView::MakeLabelledRow(const TString& label, TView* control,
                                                             int minimumLabelWidth) {
  auto* row = new TDynamicRowLayoutView();
  auto* text = new TTextView(label, 1, 2, 0);
  text->SetLengthPolicies(new TDynamicLength(minimumLabelWidth, kSamplePropertiesUnlimited),
                          new TFixedLength(kSamplePropertiesHeight));
  AppendChildView(*row, text);
  AppendChildView(*row, control);
  const TPointT<int> size = row->ContentSize();
  row->SetLengthPolicies(new TDynamicLength(size.mX, kSamplePropertiesUnlimited), new TFixedLength(size.mY));
  return row;
}

TSamplePropertiesView::TSamplePropertiesView(TSampleNavigatorListView* list, TSampleGeneratorPages* pages,
                                             TKorvaneSong* song, const TDoor<TEngineTiming>& timing)
    : mpSong(song), mpList(list), mpPages(pages), mTiming(timing) {
  using TSelf = TSamplePropertiesView;
  const auto current = [this] { return HasCurrentSample(); };
  // These two helpers return a reader for one member of the current sample. The sample is looked
  // up anew on each call, so a change of selection needs no rewiring here, and the fallback is
  // shown while there is no sample. The captures are copies because the readers outlive the
  // constructor.
  const auto sampleFloat = [this](auto member, float fallback) {
    return [this, member, fallback] {
      const TSample* sample = CurrentSample();
      return sample ? (sample->*member).Value() : fallback;
    };
  };
  const auto sampleInt = [this](auto member, int fallback) {
    return [this, member, fallback] {
      const TSample* sample = CurrentSample();
      return sample ? int((sample->*member).Value()) : fallback;
    };
  };
  // Each control's linked value: the current sample's member, written into every selected one.
  const auto floatValue = [this, sampleFloat](auto member, float fallback) {
    return new TLinkedViewValue<float>(this, Hold<float()>(sampleFloat(member, fallback)),
                                       Hold<void(float)>(
                                           [this, member](float value) { WriteToSelection(member, value); }));
  };
  const auto intValue = [this, sampleInt](auto member, int fallback) {
    return new TLinkedViewValue<int>(this, Hold<int()>(sampleInt(member, fallback)),
                                     Hold<void(int)>(
                                         [this, member](int value) { WriteToSelection(member, value); }));
  };
  const auto boolValue = [this](auto member) {
    return new TLinkedViewValue<bool>(
        this, Hold<bool()>([this, member] {
          const TSample* sample = CurrentSample();
          return sample && (sample->*member).Value();
        }),
        Hold<void(bool)>([this, member](bool value) { WriteToSelection(member, value); }));
  };
  // After a user action the shown value goes to every selected sample once more.
  const auto rewriteAfterTyping = [this](auto& box) {
    auto* raw = box.Get();
    const auto rewrite = [raw] {
      if (auto* value = raw->Dragger()->Value()) {
        value->SetValueAlways(value->Value());
      }
    };
    // The notification can arrive while the text field is still open, so the rewrite waits until
    // editing has ended. The lambda holds the plain box pointer and not the reference parameter,
    // which is gone once this helper returns.
    raw->Dragger()->mEditNotification = Hold<void()>([raw, rewrite] {
      if (!IsValueBoxTextEditing(*raw)) {
        rewrite();
      }
    });
    // Steps need no editing check: each one is a finished action, and its argument is not used.
    raw->mStepNotification = Hold<void(int)>([rewrite](int) { rewrite(); });
  };
  // Sets the plain "there is a sample" condition. Boxes with a stricter condition set theirs after
  // this call, as the later one replaces it.
  const auto valueBoxStyle = [current](auto& box, const char16_t* tooltip) {
    box->mFontStyle = 0;
    box->SetEnableCondition(current);
    box->SetTooltip(ExpandProductPlaceholders(tooltip));
    FixViewSize(*box, kSamplePropertiesControlWidth, kSamplePropertiesHeight);
  };
  const auto switchButton = [this, current](TLinkedViewValue<bool>* value, int width, const char16_t* tooltip) {
    TPtr<TSwitchButton<bool>> button = new TSwitchButton<bool>(value, 5);
    button->SetEnableCondition(current);
    button->SetTooltip(ExpandProductPlaceholders(tooltip));
    FixViewSize(*button, width, kSamplePropertiesHeight);
    TSwitchButton<bool>* raw = button.Get();
    // A click on the switch writes the resulting state to every selected sample once more, for the
    // same mixed selections as with the value boxes. A caller that assigns its own click
    // notification replaces this one and has to repeat the rewrite.
    button->mClickNotification =
        Hold<void(int)>([raw](int) { raw->Value()->SetValueAlways(raw->Value()->Value()); });
    return button;
  };
  // The entry number is what the linked value receives, so the order of the entries is part of the
  // data format. The entries are taken by value because they are expanded in place.
  const auto chooser = [current](TValue<int>* value, std::vector<TString> entries, const char16_t* tooltip) {
    TPtr<TPopUpMenu> menu = new TPopUpMenu(value);
    for (TString& entry : entries) {
      entry = ExpandProductPlaceholders(entry);
    }
    menu->SetItems(entries);
    menu->SetEnableCondition(current);
    menu->SetTooltip(ExpandProductPlaceholders(tooltip));
    FixViewSize(*menu, kSamplePropertiesControlWidth, kSamplePropertiesHeight);
    TPopUpMenu* raw = menu.Get();
    // Choosing the entry that is already shown still brings the other selected samples in line
    // with it.
    menu->mSelectionAction = [raw](int) { raw->Value()->SetValueAlways(raw->Value()->Value()); };
    return menu;
  };

  // ---- the two choosers
  mpModulationSetChooser = new TPopUpMenu(new TLinkedViewValue<int>(
      this, Hold<int()>([this] {
        const TInstrumentSampleGenerator* generator = Generator();
        const TSample* sample = generator ? generator->GetSelectedSample() : nullptr;
        return sample ? sample->mModulationSetIndex.Value() + 1 : 0;
      }),
      Hold<void(int)>([this](int entry) { ChooseModulationSet(entry); })));
  mpEffectChainChooser = new TPopUpMenu(new TLinkedViewValue<int>(
      this, Hold<int()>([this] {
        const TInstrumentSampleGenerator* generator = Generator();
        const TSample* sample = generator ? generator->GetSelectedSample() : nullptr;
        return sample ? sample->mDeviceChainIndex.Value() + 1 : 0;
      }),
      Hold<void(int)>([this](int entry) { ChooseEffectChain(entry); })));
  // Builds one chooser row from label, menu and Edit button. The menus must be assigned to their
  // members before this runs, because the choice flag is picked by comparing the menu with
  // mpModulationSetChooser.
  const auto chooserRow = [this, current](TPopUpMenu& menu, const char16_t* label, const char16_t* tooltip,
                                          const char16_t* editTooltip, void (TSelf::*open)()) {
    menu.mSeparatorAfterFirst = true;
    menu.mSeparatorBeforeLast = true;
    menu.SetEnableCondition(current);
    menu.SetTooltip(ExpandProductPlaceholders(tooltip));
    menu.SetSize(kSamplePropertiesControlWidth, kSamplePropertiesHeight);
    menu.SetLengthPolicies(new TDynamicLength(kSamplePropertiesControlWidth, kSamplePropertiesUnlimited),
                           new TFixedLength(kSamplePropertiesHeight));
    TPopUpMenu* raw = &menu;
    bool* fromList = raw == mpModulationSetChooser.Get() ? &mModulationSetChoiceFromList : &mEffectChainChoiceFromList;
    // A choice from the open list sets the value before the selection action; the step
    // buttons run the action first, which ends what the opening allowed.
    menu.mBeforeOpenAction = [fromList] { *fromList = true; };
    // The last entry creates something instead of naming an existing set or chain, so it is kept
    // out of the rewrite. The flag is cleared at the end in any case, so the permission given by
    // one opening does not last into later step clicks.
    menu.mSelectionAction = [raw, fromList](int) {
      // Re-choosing the shown entry makes every selected sample use it.
      if (raw->CurrentValue() != raw->EntryCount() - 1) {
        raw->Value()->SetValueAlways(raw->Value()->Value());
      }
      *fromList = false;
    };
    auto* row = new TDynamicRowLayoutView();
    auto* text = new TTextView(ExpandProductPlaceholders(label), 1, 2, 0);
    FixViewSize(*text, kSamplePropertiesChooserLabelWidth, kSamplePropertiesHeight);
    AppendChildView(*row, text);
    AppendChildView(*row, &menu);
    auto* edit = new TButton();
    edit->SetText(ExpandProductPlaceholders(u"Edit"));
    edit->SetTooltip(ExpandProductPlaceholders(editTooltip));
    edit->SetEnableCondition(current);
    // The button's action holds a weak pointer and does nothing if the view has gone by the time
    // it runs.
    const TWeakPtr<TSelf> self(this);
    edit->mLeftClickAction = [self, open] {
      if (TSelf* view = self.Get()) {
        (view->*open)();
      }
    };
    FixViewSize(*edit, kSamplePropertiesEditWidth, kSamplePropertiesHeight);
    AppendChildView(*row, edit);
    row->SetLengthPolicies(new TDynamicLength(row->ContentSize().mX, kSamplePropertiesUnlimited),
                           new TFixedLength(kSamplePropertiesHeight));
    return row;
  };

  // ---- the property controls
  mpVolumeBox = new TValueBox<float>(floatValue(&TSample::mVolume, 0.0f), TRange<float>(0.0f, 4.0f));
  mpVolumeBox->SetValueConverter(new TVolumeValueConverter(0.0f, 4.0f));
  valueBoxStyle(mpVolumeBox, u"Sample's output volume, applied before modulation is applied and before it gets "
                             u"sent to FX chains.");
  rewriteAfterTyping(mpVolumeBox);
  mpPanningBox = new TValueBox<float>(floatValue(&TSample::mPanning, 0.5f), TRange<float>(0.0f, 1.0f));
  mpPanningBox->SetValueConverter(new TPanValueConverter());
  valueBoxStyle(mpPanningBox, u"Sample's panning, like volume applied before the signal is sent to modulation "
                              u"and effect chains.");
  rewriteAfterTyping(mpPanningBox);
  // In Repitch mode beat sync sets the pitch itself from the number of lines, so transpose and
  // finetune are locked while it is active. The time-stretch modes leave both editable.
  const auto pitchEditable = [this] {
    const TSample* sample = CurrentSample();
    return sample && !(sample->mBeatSyncIsActive.Value() &&
                       sample->mBeatSyncMode.Value() == TAudioTypes::kSampleTimeStretchRepitch);
  };
  mpTransposeBox = new TValueBox<int>(intValue(&TSample::mTranspose, 0), TRange<int>(-120, 120));
  // A large step is 12 semitones, one octave, and a small one a single semitone.
  mpTransposeBox->SetValueConverter(new TSamplePropertiesStepConverter(TRange<int>(-120, 120), TString(u"st"), 12));
  valueBoxStyle(mpTransposeBox, u"Sample's transpose pitch in semitone steps.");
  // Must follow valueBoxStyle, which sets the weaker condition. The same order holds for the
  // finetune box below.
  mpTransposeBox->SetEnableCondition(pitchEditable);
  rewriteAfterTyping(mpTransposeBox);
  // A step is 1/128 semitone, so the range of 127 to either side stays just short of a full
  // semitone; transpose covers the rest.
  mpFinetuneBox = new TValueBox<int>(intValue(&TSample::mFinetune, 0), TRange<int>(-127, 127));
  mpFinetuneBox->SetValueConverter(
      new TValueConverter<int>(TRange<int>(-127, 127), TString(), TString(), TString(u"%d"), TString(u"%d")));
  valueBoxStyle(mpFinetuneBox, u"Sample's finetune pitch in steps of 1/128 semitone.");
  mpFinetuneBox->SetEnableCondition(pitchEditable);
  rewriteAfterTyping(mpFinetuneBox);

  mpBeatSyncSwitch = switchButton(boolValue(&TSample::mBeatSyncIsActive), kSamplePropertiesSwitchSize,
                                  u"When enabled, adjust sample's playback duration so that it lasts for the stated "
                                  u"amount of pattern lines. This is especially useful for syncing loops.");
  mpBeatSyncLinesBox = new TValueBox<int>(intValue(&TSample::mBeatSyncLines, 0), TRange<int>(1, 512));
  valueBoxStyle(mpBeatSyncLinesBox, u"When enabled, adjust sample's playback duration so that it lasts for the "
                                    u"stated amount of pattern lines. This is especially useful for syncing loops.");
  // Narrower than the other boxes so that the box and its 18 wide switch together fill the usual
  // control width of 80. This replaces the size set by valueBoxStyle.
  FixViewSize(*mpBeatSyncLinesBox, 62, kSamplePropertiesHeight);
  mpBeatSyncLinesBox->SetValueConverter(new TSamplePropertiesStepConverter(TRange<int>(1, 512), TString(), 16));
  rewriteAfterTyping(mpBeatSyncLinesBox);
  mpBeatSyncPitchButton = new TButton();
  mpBeatSyncPitchButton->SetText(TString(u"T"));
  mpBeatSyncPitchButton->SetEnableCondition(current);
  // The text is worked out when it is asked for, since it depends on the current sample and on the
  // song's tempo at that moment.
  mpBeatSyncPitchButton->SetTooltipProvider([this] { return BeatSyncButtonTooltip(); });
  {
    const TWeakPtr<TSelf> self(this);
    mpBeatSyncPitchButton->mLeftClickAction = [self] {
      if (TSelf* view = self.Get()) {
        view->ApplyBeatSyncAsPitch();
      }
    };
  }
  FixViewSize(*mpBeatSyncPitchButton, kSamplePropertiesSwitchSize, kSamplePropertiesHeight);
  // Created without entries because this menu needs two lists: the full names and shorter texts
  // for the same entries. Both must have the same order, and the entry number is stored unchanged
  // as the stretch mode.
  mpBeatSyncModeChooser = chooser(intValue(&TSample::mBeatSyncMode, 0), {}, u"Select time-stretching algorithm:\n"
      u"- Repitch: automatically adjust pitch to match the selected number of pattern lines.\n"
      u"- Percussion: RubberBand time-stretch, tweaked for percussion (sharp onsets).\n"
      u"- Texture: RubberBand time-stretch, tweaked for tonal sounds (soft onsets).");
  mpBeatSyncModeChooser->SetItems(
      {ExpandProductPlaceholders(u"Repitch"), ExpandProductPlaceholders(u"Time-Stretch (Percussion)"),
       ExpandProductPlaceholders(u"Time-Stretch (Texture)")},
      {ExpandProductPlaceholders(u"Repitch"), ExpandProductPlaceholders(u"Percussion"),
       ExpandProductPlaceholders(u"Texture")});
  mpBeatSyncModeChooser->SetEnableCondition([this] {
    const TSample* sample = CurrentSample();
    return sample && sample->mBeatSyncIsActive.Value();
  });

  mpOneShotSwitch = switchButton(boolValue(&TSample::mOneShotTrigger), kSamplePropertiesControlWidth,
                                 u"When enabled note-off messages are ignored.");
  mpOneShotSwitch->SetTexts(ExpandProductPlaceholders(u"One-Shot"), ExpandProductPlaceholders(u"One-Shot"));
  mpLoopReleaseSwitch =
      switchButton(boolValue(&TSample::mLoopRelease), kSamplePropertiesSwitchSize,
                   u"When enabled and a loop is set, samples will exit loop on note-off.");
  SamplePropertiesSwitchPicture<0>(*mpLoopReleaseSwitch, u"Icons/SampleEd_LoopRelease.bmp");
  // The switch acts on note-off, which a one-shot sample ignores, and it needs a loop to leave. It
  // is therefore enabled only with one-shot off and a loop mode set.
  mpLoopReleaseSwitch->SetEnableCondition([this] {
    const TSample* sample = CurrentSample();
    return sample && !sample->mOneShotTrigger.Value() && sample->mLoopMode.Value() != TAudioTypes::kLoopModeOff;
  });
  // Does not use the plain member writer: SetLoopMode also has to give each sample a valid loop
  // range.
  mpLoopModeChooser = chooser(
      new TLinkedViewValue<int>(this, Hold<int()>(sampleInt(&TSample::mLoopMode, 0)),
                                Hold<void(int)>([this](int mode) { SetLoopMode(mode); })),
      {TString(u"Off"), TString(u"Forward"), TString(u"Backward"), TString(u"PingPong")},
      u"Sample's loop mode. Adjust loop start/end points in the sample wave view, when enabled.");
  mpLoopModeChooser->mSeparatorAfterFirst = true;
  mpLoopModeChooser->SetEnableCondition([this] {
    const TSample* sample = CurrentSample();
    return sample && !sample->mOneShotTrigger.Value();
  });
  // Gives 16 entries, "None" and "Group 1" to "Group F" in hexadecimal. The sample stores the
  // entry minus one, so "None" is -1 and "Group F" is 14.
  std::vector<TString> groups{TString(u"None")};
  for (int group = 1; group <= kSamplePropertiesMuteGroups; ++group) {
    groups.push_back(TString(u"Group ") + SamplePropertiesNumber("%X", group));
  }
  mpMuteGroupChooser = chooser(
      new TLinkedViewValue<int>(this, Hold<int()>([this] {
                                  const TSample* sample = CurrentSample();
                                  return sample ? sample->mMuteGroupIndex.Value() + 1 : 0;
                                }),
                                Hold<void(int)>(
                                    [this](int entry) { WriteToSelection(&TSample::mMuteGroupIndex, entry - 1); })),
      groups, u"Samples which are set to the same mute group will cut off each others.");
  mpMuteGroupChooser->mSeparatorAfterFirst = true;
  // Without a sample the menu falls back to entry 1, "Note-Off".
  mpNewNoteActionChooser = chooser(intValue(&TSample::mNewNoteAction, 1),
                                   {TString(u"Cut"), TString(u"Note-Off"), TString(u"Continue")},
                                   u"Define the New Note Action, i.e. what happens to the previous note when a new "
                                   u"note is triggered in the same column.");
  {
    TPopUpMenu* raw = mpNewNoteActionChooser.Get();
    // Replaces the action set by chooser, hence the repeated rewrite. After it every selected
    // sample has the same action, so testing the current one is enough; autoseek can still differ
    // between them, so that test goes over the whole selection.
    mpNewNoteActionChooser->mSelectionAction = [this, raw](int) {
      raw->Value()->SetValueAlways(raw->Value()->Value());
      const TSample* sample = CurrentSample();
      if (!sample || sample->mNewNoteAction.Value() != TInstrumentTypes::kSampleNewNoteActionNone) {
        return;
      }
      const std::vector<TSample*> samples = SelectedSamples();
      if (std::any_of(samples.begin(), samples.end(), [](const TSample* s) { return s->mAutoSeek.Value(); })) {
        ShowAutoseekNnaWarning();
      }
    };
  }
  mpAutoFadeSwitch = switchButton(
      boolValue(&TSample::mAutoFade), kSamplePropertiesSwitchSize,
      u"When enabled: applies a quick fade to the beginning and end of the sample to prevent clicking. This can be "
      u"especially useful with sliced samples, when slice start/ends do not fall exactly on the DC line.");
  SamplePropertiesSwitchPicture<1>(*mpAutoFadeSwitch, u"Icons/SampleEd_Declick.bmp");
  // The writer goes through SetAutoseek for its pitch modulation warning. The tooltip is left
  // empty here because UpdateAutoseekTooltip fills it in at the end of the constructor and again
  // when the song's playback version changes.
  mpAutoseekSwitch = switchButton(
      new TLinkedViewValue<bool>(this, Hold<bool()>([this] {
                                   const TSample* sample = CurrentSample();
                                   return sample && sample->mAutoSeek.Value();
                                 }),
                                 Hold<void(bool)>([this](bool on) { SetAutoseek(on); })),
      kSamplePropertiesControlWidth, u"");
  mpAutoseekSwitch->SetTexts(ExpandProductPlaceholders(u"Autoseek"), ExpandProductPlaceholders(u"Autoseek"));
  mpAutoseekSwitch->SetEnableCondition([this] {
    return HasCurrentSample() && mpSong && mpSong->GlobalSongData().mPlaybackEngineVersion.Value() > 3;
  });
  {
    TSwitchButton<bool>* raw = mpAutoseekSwitch.Get();
    // Mirror image of the new note action menu: here autoseek is the same in all selected samples
    // after the rewrite, and the new note action is what may differ. Whichever of the two settings
    // is made last brings up the warning.
    mpAutoseekSwitch->mClickNotification = Hold<void(int)>([this, raw](int) {
      raw->Value()->SetValueAlways(raw->Value()->Value());
      const TSample* sample = CurrentSample();
      if (!sample || !sample->mAutoSeek.Value()) {
        return;
      }
      const std::vector<TSample*> samples = SelectedSamples();
      if (std::any_of(samples.begin(), samples.end(), [](const TSample* s) {
            return s->mNewNoteAction.Value() == TInstrumentTypes::kSampleNewNoteActionNone;
          })) {
        ShowAutoseekNnaWarning();
      }
    });
  }
  mpOversampleSwitch = switchButton(
      boolValue(&TSample::mOversample), kSamplePropertiesSwitchSize,
      u"When enabled, interpolation is oversampled and band limited. This helps reducing aliasing noise, especially "
      u"when using wave-table alike waveforms that are not multi-sampled, but also requires more CPU time.");
  SamplePropertiesSwitchPicture<2>(*mpOversampleSwitch, u"Icons/AntiAlias.bmp");
  // The entry number is stored unchanged as the interpolation mode, so the entries must keep this
  // order.
  mpInterpolationChooser = chooser(
      intValue(&TSample::mInterpolationMode, 0), {TString(u"None"), TString(u"Linear"), TString(u"Cubic"), TString(u"Sinc")},
      u"Define the interpolation method used when re-pitching the sample:\n'None': uses no interpolation at all "
      u"(crude)\n'Linear': interpolates between 2 sample points linearly (lofi)\n'Cubic': interpolates between 4 "
      u"sample points (good)\n'Sinc': interpolates between 64 sample points (HQ)\nLinear or None can be used as an "
      u"effect if you like the aliased sound.\nCubic sounds just great in most situations while also being very low "
      u"on CPU.\nSinc is the best and cleanest interpolation but is pretty high on the CPU.");

  // The toggle works directly on the preference, so a click needs no code of its own here: the
  // changed preference notifies UpdatePanelVisibility. Without preferences the toggle has no value
  // and the panel stays shown.
  TInstrumentEditorPrefs* prefs = TInstrumentEditorPrefs::Instance();
  mpPanelToggle = new TSwitchButton<bool>(prefs ? &prefs->mSamplePropertiesExpanded : nullptr, 5);
  mpPanelToggle->SetTooltip(ExpandProductPlaceholders(u"Hide/show the sample properties panel."));
  FixViewSize(*mpPanelToggle, kSamplePropertiesSwitchSize, kSamplePropertiesSwitchSize);
  {
    // A skin without the arrows keeps the switch's captions.
    TBitmap* down =
        TBitmapCache::FindRecolorableBitmap<TSamplePropertiesPicture<3>, 0>(TString(u"Icons/ArrowDown.bmp"));
    TBitmap* up =
        TBitmapCache::FindRecolorableBitmap<TSamplePropertiesPicture<3>, 1>(TString(u"Icons/ArrowUp.bmp"));
    // Both arrows or neither, so that the two states are not shown by a picture and a caption
    // mixed.
    if (down && up) {
      mpPanelToggle->SetButtonBitmaps(down, up, true);
    }
  }

  // ---- layout
  mpRootColumn = new TDynamicColumnLayoutView();
  auto* choosers = new TDynamicColumnLayoutView();
  AppendChildView(*choosers, chooserRow(*mpModulationSetChooser, u"Mod",
                                        u"Set which volume/pan/pitch/filter modulation the selected mapping(s) "
                                        u"should use. 'None' bypasses modulation.",
                                        u"Click to open the modulation editor.", &TSelf::OpenModulationEditor));
  choosers->AddEmptyView({2, 2});
  AppendChildView(*choosers, chooserRow(*mpEffectChainChooser, u"FX",
                                        u"Set which sample effect chain the selected mapping(s) should use. "
                                        u"'None' bypasses any FX.",
                                        u"Click to open the sample FX editor.", &TSelf::OpenSampleEffectsEditor));
  AppendChildView(*mpRootColumn, choosers);

  // The lower column holds the separator, the header with the toggle, and the property panel. Only
  // the panel is hidden later; the header stays, or there would be no way to open it again.
  mpLowerColumn = new TDynamicColumnLayoutView();
  AppendSeparator(*mpLowerColumn);
  auto* header = new TDynamicRowLayoutView();
  AppendChildView(*header, new TTextView(ExpandProductPlaceholders(u"Sample Properties"), 1, 1, 0));
  AppendChildView(*header, new TDynamicLayoutView::THorizontalSpring());
  AppendChildView(*header, mpPanelToggle.Get());
  header->SetLengthPolicies(new TDynamicLength(header->ContentSize().mX, kSamplePropertiesUnlimited),
                            new TFixedLength(header->ContentSize().mY));
  AppendChildView(*mpLowerColumn, header);

  mpPropertyPanel = new TDynamicColumnLayoutView();
  mpPropertyPanel->AddEmptyView({1, 4});
  // Each row is a label, its control and the label's minimum width. A minimum of 40 beside an 80
  // wide control and one of 22 beside a 98 wide pair both need 120 before spacing. The gap of 8
  // goes between groups and is left out after the last.
  const auto group = [this](std::initializer_list<std::pair<const char16_t*, std::pair<TView*, int>>> rows,
                            bool last) {
    auto* column = new TDynamicColumnLayoutView();
    for (const auto& [label, control] : rows) {
      AppendChildView(*column, MakeLabelledRow(ExpandProductPlaceholders(label), control.first, control.second));
    }
    const TPointT<int> size = column->ContentSize();
    column->SetLengthPolicies(new TDynamicLength(size.mX, kSamplePropertiesUnlimited), new TFixedLength(size.mY));
    AppendChildView(*mpPropertyPanel, column);
    if (!last) {
      mpPropertyPanel->AddEmptyView({8, 8});
    }
  };
  group({{u"Volume", {mpVolumeBox.Get(), 40}}, {u"Panning", {mpPanningBox.Get(), 40}}}, false);
  group({{u"Transpose", {mpTransposeBox.Get(), 40}}, {u"Finetune", {mpFinetuneBox.Get(), 40}}}, false);
  group({{u"Beatsync",
          {SamplePropertiesPair({SamplePropertiesPair({mpBeatSyncSwitch.Get(), mpBeatSyncLinesBox.Get()}),
                                 mpBeatSyncPitchButton.Get()}),
           22}},
         {u"Mode", {mpBeatSyncModeChooser.Get(), 22}}},
        false);
  group({{u"Trigger", {mpOneShotSwitch.Get(), 40}},
         {u"Loop", {SamplePropertiesPair({mpLoopReleaseSwitch.Get(), mpLoopModeChooser.Get()}), 22}},
         {u"Mute Group", {mpMuteGroupChooser.Get(), 40}},
         {u"NNA", {mpNewNoteActionChooser.Get(), 40}}},
        false);
  group({{u"Playback", {SamplePropertiesPair({mpAutoFadeSwitch.Get(), mpAutoseekSwitch.Get()}), 22}},
         {u"Interpolation", {SamplePropertiesPair({mpOversampleSwitch.Get(), mpInterpolationChooser.Get()}), 40}}},
        true);
  AppendChildView(*mpLowerColumn, mpPropertyPanel.Get());
  AppendChildView(*mpRootColumn, mpLowerColumn.Get());
  AppendChildView(*this, mpRootColumn.Get());

  // ---- notifiers
  if (mpSong) {
    // Direct delivery runs the handlers within the change itself, and they touch the switch, the
    // choosers and the layout, so everything above must be in place first.
    mpSong->GlobalSongData().mPlaybackEngineVersion.AddAttachAndDidChangeNotifier<&TSelf::UpdateAutoseekTooltip>(
        this, TObservable::kDeliverDirect);
    mpSong->SelectedInstrumentChangedObservable().AddDidChangeNotifier<&TSelf::AttachToSelectedInstrument>(
        this, TObservable::kDeliverDirect);
  }
  if (prefs) {
    prefs->mSamplePropertiesExpanded.AddDidChangeNotifier<&TSelf::UpdatePanelVisibility>(
        this, TObservable::kDeliverDirect);
  }
  // The notifiers report later changes, so the present state is taken over by hand. The visibility
  // comes last because it sizes the view from the finished layout, filled choosers included.
  UpdateAutoseekTooltip();
  AttachToSelectedInstrument();
  RebuildModulationSetChooser();
  RebuildEffectChainChooser();
  UpdatePanelVisibility();
}

// Takes off what the constructor and AttachToSelectedInstrument registered, using the same
// bindings. A notifier left behind would call into a destroyed view.
TSamplePropertiesView::~TSamplePropertiesView() {
  WatchGenerator(Generator(), false);
  if (mpSong) {
    mpSong->GlobalSongData().mPlaybackEngineVersion.RemoveNotifier(
        TObservable::BindAttachAndDidChange<&TSamplePropertiesView::UpdateAutoseekTooltip>(this));
    mpSong->SelectedInstrumentChangedObservable()
        .RemoveDidChangeNotifier<&TSamplePropertiesView::AttachToSelectedInstrument>(this);
  }
  if (TInstrumentEditorPrefs* prefs = TInstrumentEditorPrefs::Instance()) {
    prefs->mSamplePropertiesExpanded.RemoveDidChangeNotifier<&TSamplePropertiesView::UpdatePanelVisibility>(
        this);
  }
}

void TSamplePropertiesView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpRootColumn->SetPosition(0, 0);
  mpRootColumn->SetSize(Width(), Height());
}

// ---- state

TSample* TSamplePropertiesView::CurrentSample() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSampleNavigatorListView* list = mpList.Get();
  return list ? list->CurrentSample() : nullptr;
}

std::vector<TSample*> TSamplePropertiesView::SelectedSamples() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSampleNavigatorListView* list = mpList.Get();
  return list ? list->SelectedSamples() : std::vector<TSample*>();
}

// Null while no instrument is attached. It follows mpInstrument and not the song's selection, so
// AttachToSelectedInstrument can still reach the old generator after the song has moved on.
TInstrumentSampleGenerator* TSamplePropertiesView::Generator() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = mpInstrument.Get();
  return instrument ? &instrument->SampleGenerator() : nullptr;
}

bool TSamplePropertiesView::IsPanelShown() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mpPropertyPanel->IsVisible();
}

TView* TSamplePropertiesView::PropertyPanel() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mpPropertyPanel.Get();
}

// Casts the widget's value to whatever type the member stores, so one int chooser can serve
// members of different types. The loop runs over its own copy of the selection, so handlers that
// change the list's selection meanwhile do not disturb it. An empty selection writes nothing.
template <class TMember, class TValueType>
void TSamplePropertiesView::WriteToSelection(TMember member, TValueType value) {
  for (TSample* sample : SelectedSamples()) {
    auto& target = sample->*member;
    using TStored = std::decay_t<decltype(target.Value())>;
    target.SetValue(static_cast<TStored>(value));
  }
}

void TSamplePropertiesView::SetLoopMode(int mode) {
  for (TSample* sample : SelectedSamples()) {
    // A sample that never had a loop loops as a whole.
    if (sample->mLoopStart.Value() == 0 && sample->mLoopEnd.Value() <= 1) {
      // A loop from 0 to 0 or 1 counts as never set: for a sample of 44100 frames the end becomes
      // 44100. The lower bound of zero matters because a negative count cast to unsigned would
      // become a huge end position.
      sample->mLoopEnd.SetValue(unsigned(std::max<int64_t>(0, sample->FrameCount())));
    }
    // The range is put in order before the mode is written, so that whoever reacts to the new mode
    // already finds valid loop points.
    sample->ClampLoopRange();
    sample->mLoopMode.SetValue(mode);
  }
}

void TSamplePropertiesView::SetAutoseek(bool on) {
  const TSample* current = CurrentSample();
  // Must be read before the write. The click handler runs this setter a second time with the same
  // value; by then old equals on, so the pitch warning does not appear twice for one click.
  const bool old = current && current->mAutoSeek.Value();
  WriteToSelection(&TSample::mAutoSeek, on);
  const TInstrumentSampleGenerator* generator = Generator();
  if (!on || old == on || !generator) {
    return;
  }
  for (int index = 0; index < generator->GetModulationSetCount(); ++index) {
    // The first modulation set with a pitch device ends the search, so several such sets still
    // give one message.
    if (generator->ModulationSets().At(index)->CountDevicesOfTarget(kSamplePropertiesPitchTarget) > 0) {
      ShowWarningMessage(ExpandProductPlaceholders(
                             u"Please note: The sample autoseek feature unfortunately does not work together with "
                             u"instrument pitch modulation. Instrument pitch modulation will thus not be applied "
                             u"as long as autoseek is enabled."),
                         ExpandProductPlaceholders(u"Pitch envelope disabled"));
      return;
    }
  }
}

void TSamplePropertiesView::ShowAutoseekNnaWarning() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ShowWarningMessage(
      ExpandProductPlaceholders(u"Please note: Autoseek is not compatible with an NNA setting of 'Continue'. Regular "
                                u"playback will work as expected but autoseek samples that have 'continued' through "
                                u"several new note triggers might not get heard when the song is started somewhere in "
                                u"the middle."),
      ExpandProductPlaceholders(u"Autoseek & NNA Continue"));
}

void TSamplePropertiesView::UpdateAutoseekTooltip() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Without a song the version counts as 0, which selects the text for disabled autoseek.
  const int version = mpSong ? mpSong->GlobalSongData().mPlaybackEngineVersion.Value() : 0;
  mpAutoseekSwitch->SetTooltip(
      version < 3 ? ExpandProductPlaceholders(u"Autoseek is disabled for old-school 'speed' based songs. To use this "
                                              u"feature, upgrade the song in the 'Song'->'Playback & Compatibility "
                                              u"Options...' dialog to the latest playback format.")
                  : ExpandProductPlaceholders(u"If enabled, samples will continuously start playing, even if the Note "
                                              u"command is in a previous pattern. This is especially useful for large "
                                              u"samples like vocals or atmospheric sounds."));
}

// ---- beat sync

void TSamplePropertiesView::ApplyBeatSyncAsPitch() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSample* sample = CurrentSample();
  double samplesPerLine = 0.0;
  int rate = 0;
  float tempo = 0.0f;
  int transpose = 0;
  int finetune = 0;
  if (!sample || !sample->HasSampleData() || !EngineTiming(samplesPerLine, rate, tempo) ||
      !sample->BeatSyncToTranspose(int(samplesPerLine), rate, transpose, finetune)) {
    return;
  }
  WriteToSelection(&TSample::mTranspose, transpose);
  WriteToSelection(&TSample::mFinetune, finetune);
}

bool TSamplePropertiesView::EngineTiming(double& samplesPerLine, int& sampleRate, float& tempo) const {
  return gSamplePropertiesTimingQuery
             ? gSamplePropertiesTimingQuery(samplesPerLine, sampleRate, tempo)
             : SamplePropertiesDefaultTiming(mTiming, samplesPerLine, sampleRate, tempo);
}

// Ends after the first sentence when there is no sample data or no timing. Otherwise it adds
// either the values a click would set for the current sample or a note that the sample cannot be
// transposed.
TString TSamplePropertiesView::BeatSyncButtonTooltip() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TString text = ExpandProductPlaceholders(u"Apply current beatsync values as transpose and finetune settings.");
  const TSample* sample = CurrentSample();
  double samplesPerLine = 0.0;
  int rate = 0;
  float tempo = 0.0f;
  if (!sample || !sample->HasSampleData() || !EngineTiming(samplesPerLine, rate, tempo)) {
    return text;
  }
  const TString lines = SamplePropertiesNumber("%d", sample->mBeatSyncLines.Value());
  const TString tempoText = FloatToString(tempo, TString(u"%.9g"));
  int transpose = 0;
  int finetune = 0;
  if (sample->BeatSyncToTranspose(int(samplesPerLine), rate, transpose, finetune)) {
    return text + FormatWithFourStrings(TString(u"\nCurrent values for Sync '%s' at Note 'C-4', Tempo '%s':\n"
                                                u"Transpose: '%s', Finetune: '%s'"),
                                        lines, tempoText, SamplePropertiesNumber("%d", transpose),
                                        SamplePropertiesNumber("%d", finetune));
  }
  return text + FormatWithFourStrings(TString(u"\nCurrent values for Sync '%s' at Note 'C-4', Tempo '%s':\n"
                                              u"Sample is too large or to small to be transposed."),
                                      lines, tempoText, TString(), TString());
}

// ---- the choosers

// What the modulation set chooser and the effect chain chooser differ in: the generator's list
// they choose from (its elements' names, and the entry text of an unnamed one) and the
// sample's index into it.
struct TSamplePropertiesView::TSamplePartList {
  int (TInstrumentSampleGenerator::*mCount)() const;
  // Returns the name as stored, which may be empty; mUnnamedEntry is then the pattern for the
  // entry, with the number put in for "%s".
  TString (*mName)(const TInstrumentSampleGenerator& generator, int index);
  const char16_t* mUnnamedEntry;
  void (*mInsert)(TInstrumentSampleGenerator& generator, int index);
  void (TInstrumentSampleGenerator::*mSelect)(int index);
  // The sample's index into the list, -1 for none. Menu entries are one higher.
  TObservableBaseType<int> TSample::*mIndex;
  TPtr<TPopUpMenu> TSamplePropertiesView::*mChooser;
  // True from opening the menu until the selection action or the creation that uses it up. It
  // tells a deliberate choice of the last entry from a step that merely arrives there.
  bool TSamplePropertiesView::*mChoiceFromList;
  void (TSampleGeneratorPages::*mShowPage)();
  // Set when the generator's list or a name in it changed and the menu's entries no longer match
  // it.
  bool TSamplePropertiesView::*mStale;
};

// Filled in by position, so the order must follow the fields of TSamplePartList exactly; the same
// goes for the effect chain table. Two fields of the same type swapped by mistake would still
// compile.
const TSamplePropertiesView::TSamplePartList TSamplePropertiesView::kModulationSetList{
    &TInstrumentSampleGenerator::GetModulationSetCount,
    [](const TInstrumentSampleGenerator& generator, int index) {
      return generator.ModulationSets().At(index)->mName.Value();
    },
    u"Set %s",
    [](TInstrumentSampleGenerator& generator, int index) { generator.InsertModulationSet(index); },
    &TInstrumentSampleGenerator::SelectModulationSet,
    &TSample::mModulationSetIndex,
    &TSamplePropertiesView::mpModulationSetChooser,
    &TSamplePropertiesView::mModulationSetChoiceFromList,
    &TSampleGeneratorPages::ShowModulationPage,
    &TSamplePropertiesView::mModulationSetChooserStale};

const TSamplePropertiesView::TSamplePartList TSamplePropertiesView::kEffectChainList{
    &TInstrumentSampleGenerator::GetDeviceChainCount,
    [](const TInstrumentSampleGenerator& generator, int index) {
      return generator.DeviceChains().At(index)->mName.Value();
    },
    u"FX Chain %s",
    [](TInstrumentSampleGenerator& generator, int index) { generator.InsertDeviceChain(index); },
    &TInstrumentSampleGenerator::SelectDeviceChain,
    &TSample::mDeviceChainIndex,
    &TSamplePropertiesView::mpEffectChainChooser,
    &TSamplePropertiesView::mEffectChainChoiceFromList,
    &TSampleGeneratorPages::ShowEffectsPage,
    &TSamplePropertiesView::mEffectChainChooserStale};

void TSamplePropertiesView::RebuildSamplePartChooser(const TSamplePartList& list) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Cleared before the work starts, so a change reported during the rebuild marks the chooser
  // stale again instead of being lost.
  this->*list.mStale = false;
  // The menu has two entries more than the generator has parts: "None" in front and the creating
  // entry at the end. With three sets that makes five entries, and entry 4 creates.
  // ChooseSamplePart relies on this layout. Without a generator just the two fixed entries remain.
  std::vector<TString> entries{ExpandProductPlaceholders(u"None")};
  if (const TInstrumentSampleGenerator* generator = Generator()) {
    for (int index = 0; index < (generator->*list.mCount)(); ++index) {
      entries.push_back(
          SamplePropertiesChooserEntry(index + 1, list.mName(*generator, index), list.mUnnamedEntry));
    }
  }
  entries.push_back(ExpandProductPlaceholders(u"Create and assign new..."));
  (this->*list.mChooser)->SetItems(entries);
}

void TSamplePropertiesView::RebuildModulationSetChooser() { RebuildSamplePartChooser(kModulationSetList); }

void TSamplePropertiesView::RebuildEffectChainChooser() { RebuildSamplePartChooser(kEffectChainList); }

// Many changes to a hidden view cost one rebuild: the flag waits until OnUpdate, a chooser getter
// or a choice brings the menu up to date. A visible view is rebuilt at once.
void TSamplePropertiesView::MarkModulationSetChooserStale() {
  mModulationSetChooserStale = true;
  if (MainFrame() && IsVisibleInTree()) {
    RebuildStaleChoosers();
  }
}

void TSamplePropertiesView::MarkEffectChainChooserStale() {
  mEffectChainChooserStale = true;
  if (MainFrame() && IsVisibleInTree()) {
    RebuildStaleChoosers();
  }
}

void TSamplePropertiesView::RebuildStaleChoosers() const {
  // The choosers are the view's own widgets: bringing them up to date changes nothing the
  // view's callers see but the entries they would have had at once.
  auto* self = const_cast<TSamplePropertiesView*>(this);
  if (mModulationSetChooserStale) {
    self->RebuildSamplePartChooser(kModulationSetList);
  }
  if (mEffectChainChooserStale) {
    self->RebuildSamplePartChooser(kEffectChainList);
  }
}

void TSamplePropertiesView::OnUpdate() { RebuildStaleChoosers(); }

// The getters refresh first, so callers do not see entries that lag behind the generator. The
// effect chain getter does the same.
TPopUpMenu* TSamplePropertiesView::ModulationSetChooser() const {
  RebuildStaleChoosers();
  return mpModulationSetChooser.Get();
}

TPopUpMenu* TSamplePropertiesView::EffectChainChooser() const {
  RebuildStaleChoosers();
  return mpEffectChainChooser.Get();
}

void TSamplePropertiesView::ChooseSamplePart(int entry, const TSamplePartList& list) {
  // The meaning of the last entry depends on the entry count, so a stale menu has to be refreshed
  // before the entry is compared with it.
  RebuildStaleChoosers();
  TInstrumentSampleGenerator* generator = Generator();
  if (!generator) {
    return;
  }
  if (entry == (this->*list.mChooser)->EntryCount() - 1) {
    // Only a choice from the open list creates; the step buttons never do.
    if (!(this->*list.mChoiceFromList)) {
      return;
    }
    // Used up before anything is inserted, so one opening of the menu creates at most one part
    // even if the insertion leads back into this method.
    this->*list.mChoiceFromList = false;
    // Inserting at the present count appends at the end, so existing indices stay valid: with two
    // sets the new one gets index 2.
    list.mInsert(*generator, (generator->*list.mCount)());
    // The very first part is assigned to every sample of the instrument, selected or not. Later
    // ones go to the selected samples alone: with three parts after the insertion these get index
    // 2.
    if ((generator->*list.mCount)() == 1) {
      for (int index = 0; index < generator->GetSampleCount(); ++index) {
        (generator->GetSample(index)->*list.mIndex).SetValue(0);
      }
    } else {
      WriteToSelection(list.mIndex, (generator->*list.mCount)() - 1);
    }
    OpenSamplePartEditor(list);
    return;
  }
  const TSample* selected = generator->GetSelectedSample();
  for (TSample* sample : SelectedSamples()) {
    (sample->*list.mIndex).SetValue(entry - 1);
    // The generator keeps its own selected part. It follows the choice only if the generator's
    // selected sample is among those written; entry 0 passes on -1, for none.
    if (sample == selected) {
      (generator->*list.mSelect)(entry - 1);
    }
  }
}

void TSamplePropertiesView::ChooseModulationSet(int entry) { ChooseSamplePart(entry, kModulationSetList); }

void TSamplePropertiesView::ChooseEffectChain(int entry) { ChooseSamplePart(entry, kEffectChainList); }

// Selects the part used by the generator's selected sample before the page is shown, so that the
// page opens on it. A sample without a part leaves the generator's selection as it was, and the
// page is shown all the same.
void TSamplePropertiesView::OpenSamplePartEditor(const TSamplePartList& list) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSampleGeneratorPages* page = mpPages.Get();
  TInstrumentSampleGenerator* generator = Generator();
  if (!page || !generator) {
    return;
  }
  if (const TSample* sample = generator->GetSelectedSample(); sample && (sample->*list.mIndex).Value() >= 0) {
    (generator->*list.mSelect)((sample->*list.mIndex).Value());
  }
  (page->*list.mShowPage)();
}

void TSamplePropertiesView::OpenModulationEditor() { OpenSamplePartEditor(kModulationSetList); }

void TSamplePropertiesView::OpenSampleEffectsEditor() { OpenSamplePartEditor(kEffectChainList); }

// ---- attaching

void TSamplePropertiesView::WatchGenerator(TInstrumentSampleGenerator* generator, bool watch) {
  if (!generator) {
    return;
  }
  using TSelf = TSamplePropertiesView;
  const TObservable::TBoundNotifier sets =
      TObservable::BindDidChange<&TSelf::MarkModulationSetChooserStale>(this);
  const TObservable::TBoundNotifier chains =
      TObservable::BindDidChange<&TSelf::MarkEffectChainChooserStale>(this);
  const std::pair<TObservable*, TObservable::TBoundNotifier> sources[] = {
      {&generator->ModulationSets().GetAddedRemovedOrSwappedObservable(), sets},
      {&generator->ModulationSetNameChangedObservable(), sets},
      {&generator->DeviceChains().GetAddedRemovedOrSwappedObservable(), chains},
      {&generator->DeviceChainNameChangedObservable(), chains},
  };
  for (const auto& [source, notifier] : sources) {
    watch ? source->AddNotifier(notifier, TObservable::kDeliverDirect) : source->RemoveNotifier(notifier);
  }
}

void TSamplePropertiesView::AttachToSelectedInstrument() {
  TKorvaneInstrument* selected = mpSong ? mpSong->SelectedInstrument() : nullptr;
  // Ends early only for an instrument that is already attached; a second attachment would rebuild
  // both menus for nothing. With no instrument selected it goes on, which leaves the choosers with
  // their two fixed entries.
  if (selected == mpInstrument.Get() && selected) {
    return;
  }
  // The order matters: Generator() depends on mpInstrument, so the old generator must be released
  // before the member changes and the new one watched after it.
  WatchGenerator(Generator(), false);
  mpInstrument = selected;
  WatchGenerator(Generator(), true);
  RebuildModulationSetChooser();
  RebuildEffectChainChooser();
}

// Listeners to mPanelToggled are told before and after, so they can see the view in its old and
// its new size. This also runs once from the constructor to set the first size.
void TSamplePropertiesView::UpdatePanelVisibility() {
  const TInstrumentEditorPrefs* prefs = TInstrumentEditorPrefs::Instance();
  mPanelToggled.Notify(TObservable::kWillChange);
  mpPropertyPanel->SetVisible(!prefs || prefs->mSamplePropertiesExpanded.Value());
  // Measured after the visibility was switched, so that the height fits the new state. The width
  // may grow to the content but is never reduced here: a view 200 wide with content of 138 stays
  // at 200.
  const TPointT<int> size = mpRootColumn->ContentSize();
  SetSize(std::max(Width(), size.mX), size.mY);
  mPanelToggled.Notify(TObservable::kDidChange);
}

