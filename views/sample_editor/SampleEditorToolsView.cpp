/*
 * Builds the row of sample tools as nine groups of controls and a text for the selection, and
 * supplies the values and menus behind them. Local helpers in the constructor make each control,
 * give it a tooltip and an enable condition and append it to the current group, so the order of
 * the calls is the order on screen. The processing buttons run the actions of the key bindings; no
 * audio is processed here. Conditions, linked values and menus look up the page, its sample and
 * the preferences when they run. On a resize the gaps between the groups shrink until the row
 * fits.
 */
#include "views/sample_editor/SampleEditorToolsView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/threads/ThreadManager.h"
#include "document/ObservableValue.h"
#include "gui/widgets/Control.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "model/instrument/Sample.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/sample_editing/SampleProcessor.h"
#include "model/song/KorvaneSong.h"
#include "model/song/LumboSong.h"
#include "views/prefs/SampleEditorPrefs.h"
#include "views/sample_editor/SampleEditorKeyBindings.h"
#include "views/sample_editor/SampleEditorStripHost.h"
#include "views/sample_editor/SampleTimeRuler.h"
#include "views/sample_editor/SampleWaveView.h"


namespace {
// Named, so that its short names stay apart from those of the files a unity build joins.
namespace sample_editor_tools {

using TTools = TSampleEditorToolsView;
using TCondition = bool (*)(const TTools&, const TSampleEditorStripHost&);

constexpr int kToolsDividerStyle = 22;
constexpr int kToolsSelectionTextWidth = 200;

// A null path is allowed for a button that gets no picture when it is made, as the DSP FX button
// does.
TBitmap* ToolsBitmap(const char16_t* path) {
  return path ? TBitmapCache::FindRecolorableBitmap<TSampleEditorToolsView, 0>(TString(path)) : nullptr;
}

void FixToolsSize(::TView& view, int width, int height) { view.SetSize(width, height); }

// The song has sequencer tracks whose chains can render into a sample: the product's own song
// has none.
bool SongHasTracks(const TSampleEditorStripHost& editor) {
  // A page without a song counts as having no tracks. Otherwise the type of the song decides, not
  // the number of tracks it holds at the moment.
  return editor.GetSong() && !dynamic_cast<const TLumboSong*>(editor.GetSong());
}

// Halves away from zero onto the grid; a grid of 0 keeps the position.
double SnapToolsPosition(double position, double grid) {
  // Also keeps the division below away from a grid of 0.
  if (grid <= 0) {
    return position;
  }
  const double steps = position / grid;
  // The cast cuts towards zero, so the half is added with the sign of the position. On a grid of
  // 100, 149 gives 1.99 and lands on 100, 150 gives 2 and lands on 200, and -150 lands on -200.
  return double(int64_t(steps < 0 ? steps - 0.5 : steps + 0.5)) * grid;
}

// Passed by address to OptionsMenuEntries, whose first item calls it with true and whose second
// with false. This is why it is a plain function without a captured state.
void SetRenderTrackDsps(bool tracks) {
  if (TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance()) {
    prefs->mRenderSampleFxUseTrackDsps = tracks;
  }
}

// The counterpart for the prehear menu, with the master as the first item.
void SetPrehearOnMaster(bool master) {
  if (TPlayerPrefs* prefs = TPlayerPrefs::Instance()) {
    prefs->mSampleEditorPrehearSampleFilesOnMaster = master;
  }
}

}  // namespace sample_editor_tools
}  // namespace

using namespace sample_editor_tools;

// A null editor is accepted: the wrapped conditions then answer false, including the one called
// always, and the row is built as for a song without tracks.
TSampleEditorToolsView::TSampleEditorToolsView(TSampleEditorStripHost* editor)
    : mEditor(editor), mEditorObject(editor ? editor->StripHostObject() : nullptr) {
  mBackground = new TBackgroundView(0);
  InsertChild(mBackground.Get(), 0);
  mRack = new TUniformedRowRack();
  mRack->SetUniformMargin(0);
  mRack->SetSpacing(kWidestSpacing, 0);

  const TWeakPtr<TSampleEditorToolsView> self(this);
  // Turns a plain test into an enable condition. The view and its page are checked first, so the
  // tests below receive valid references and need no null checks for them.
  const auto condition = [self](TCondition test) {
    return [self, test] {
      const TSampleEditorToolsView* tools = self.Get();
      const TSampleEditorStripHost* page = tools ? tools->Editor() : nullptr;
      return page && test(*tools, *page);
    };
  };
  // Static, so that the lambdas further down can use the tests without capturing them. Through the
  // wrapper this one means "as long as the page is there".
  static constexpr TCondition always = [](const TTools&, const TSampleEditorStripHost&) { return true; };
  static constexpr TCondition never = [](const TTools&, const TSampleEditorStripHost&) { return false; };
  static constexpr TCondition data = [](const TTools& t, const TSampleEditorStripHost&) {
    return t.HasData();
  };
  static constexpr TCondition editable = [](const TTools& t, const TSampleEditorStripHost&) {
    return t.IsEditable();
  };
  // IsEditable is asked first, so the wave view is queried just for a sample with data that is no
  // alias.
  static constexpr TCondition selection = [](const TTools& t, const TSampleEditorStripHost& page) {
    return t.IsEditable() && page.WaveView().HasProperSelection();
  };
  // IsEditable also proves that SelectedSample is not null, so it has to stay in front of the
  // channel count.
  static constexpr TCondition stereo = [](const TTools& t, const TSampleEditorStripHost&) {
    return t.IsEditable() && t.SelectedSample()->ChannelCount() == 2;
  };
  // Asks for data but not for an editable sample, so the loop settings remain available for an
  // alias.
  static constexpr TCondition looped = [](const TTools& t, const TSampleEditorStripHost&) {
    return t.HasData() && t.SelectedSample()->mLoopMode.Value() != TAudioTypes::kLoopModeOff;
  };

  // The group being filled. The helpers capture it by reference and dereference it, so beginGroup
  // has to run before the first control or spacer is added.
  TPtr<TRowRack> group;
  const auto beginGroup = [this, &group] {
    // A divider goes in front of each group but the first.
    if (group) {
      TView* divider = mRack->AddBackgroundView({0, 0}, {3, kHeight}, kToolsDividerStyle);
      (void)divider;
    }
    group = new TRowRack();
    group->SetUniformMargin(0);
    group->SetSpacing(0, 0);
    mRack->InsertChild(group.Get(), mRack->ChildCount());
  };
  // The caller keeps the control in a TPtr until it has reached the group and mControls. What is
  // not added here, such as spacers and the selection text, cannot be found by ControlWithTooltip.
  const auto add = [this, &group](TControl* control, const char16_t* tooltip, TControl::TEnableCondition enabled) {
    control->SetTooltip(TString(tooltip));
    control->SetEnableCondition(std::move(enabled));
    group->InsertChild(control, group->ChildCount());
    mControls.push_back(TPtr<TControl>(control));
    return control;
  };
  const auto button = [&add, &condition](int width, const char16_t* bitmap, const char16_t* tooltip,
                                         const char16_t* action, TCondition enabled) {
    TPtr<TButton> made(new TButton());
    if (TBitmap* picture = ToolsBitmap(bitmap)) {
      made->SetBitmaps(picture, picture, true);
    }
    FixToolsSize(*made, width, kHeight);
    // The key binding's own function: the click runs what the key runs, the hint names the key.
    // A binding without a function (its command is not offered yet) leaves the button disabled.
    const TKeyBindingFunction function = action ? FindSampleEditorKeyBindingAction(TString(action)) : nullptr;
    if (function) {
      made->SetAction(function);
    }
    // No action name at all is a different case: the options buttons pass null, keep the condition
    // they were given and get their click action afterwards.
    add(made.Get(), tooltip, condition(action && !function ? never : enabled));
    return made;
  };
  const auto spacer = [&group](int size) {
    TView* empty = group->AddEmptyView({size, size});
    (void)empty;
  };
  // Unlike a button, a switch without a binding function stays enabled, since a click still
  // changes the value it edits. That value may be a preference or one linked to the sample, as for
  // the loop release.
  const auto prefSwitch = [&add, &condition](TValue<bool>* value, int width, const char16_t* bitmap,
                                             const char16_t* tooltip, const char16_t* action, TCondition enabled) {
    TPtr<TSwitchButton<bool>> made(new TSwitchButton<bool>(value, 2));
    if (TBitmap* picture = ToolsBitmap(bitmap)) {
      made->SetButtonBitmaps(picture, picture, true);
    }
    FixToolsSize(*made, width, kHeight);
    if (action) {
      made->SetKeyBindingAction(FindSampleEditorKeyBindingAction(TString(action)));
    }
    add(made.Get(), tooltip, condition(enabled));
    return made;
  };

  TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance();
  TPlayerPrefs* playerPrefs = TPlayerPrefs::Instance();
  // Decided once, here. It selects the DSP FX tooltip and whether the two options buttons exist,
  // so the methods that open their menus test the button for null.
  const bool tracks = editor && SongHasTracks(*editor);

  // 1: undo.
  beginGroup();
  if (prefs) {
    TPtr<TSwitchButton<bool>> undo(new TSwitchButton<bool>(&prefs->mUndoInSampleEditor, 2));
    FixToolsSize(*undo, kHeight, kHeight);
    undo->SetKeyBindingAction(FindSampleEditorKeyBindingAction(TString(u"Toggle Undo Enabled")));
    // The switch is wrapped with its caption, and the pair is what gets added, so tooltip and
    // condition belong to the pair.
    TPtr<TSwitchButtonViewPair<bool>> pair(new TSwitchButtonViewPair<bool>(undo.Get(), TString(u"Undo"), -1));
    add(pair.Get(), u"Enable/disable undo in the sample editor.", condition(always));
  }
  // 2: cut and trim.
  beginGroup();
  // Editable is enough, because without a selection the command takes the whole sample; trimming
  // below needs a real selection.
  button(22, u"Icons/Cut.bmp", u"Cut the selection, or delete the whole sample if there is no selection.", u"Cut",
         editable);
  button(22, u"Icons/Trim.bmp", u"Trim: deletes everything outside the selection.", u"Trim", selection);
  // 3: volume.
  beginGroup();
  button(26, u"Icons/SampleEd_AdjustVolume.bmp", u"Adjust the volume of the sample.", u"Adjust Volume", editable);
  button(26, u"Icons/SampleEd_Maximize.bmp", u"Maximize the volume of the sample.", u"Normalize Volume", editable);
  button(26, u"Icons/SampleEd_Mute.bmp", u"Silence selection.", u"Mute", editable);
  // 4: fades.
  beginGroup();
  button(22, u"Icons/SampleEd_Fadein.bmp", u"Fade In", u"Fade In", editable);
  button(22, u"Icons/SampleEd_Fadeout.bmp", u"Fade Out", u"Fade Out", editable);
  // 5: reverse and friends.
  beginGroup();
  button(22, u"Icons/SampleEd_Reverse.bmp", u"Reverse", u"Reverse", editable);
  button(26, u"Icons/SampleEd_DCAdjust.bmp", u"Adjust DC Offset.", u"DC Adjust", editable)->mAutoRepeat = true;
  button(22, u"Icons/SampleEd_Invert.bmp", u"Invert phase.", u"Invert Phase", editable);
  button(22, u"Icons/SampleEd_SwapStereo.bmp", u"Swap stereo channels.", u"Swap Stereo Channels", stereo);
  // 6: DSP rendering and smoothing.
  beginGroup();
  // Made without a picture, because that depends on a preference. The member is kept so that
  // UpdateDspFxButtonBitmap can set it at the end of the constructor and after each change.
  mDspFxButton =
      button(26, nullptr,
             tracks ? u"Apply track or sample DSP FX to the sample waveform. See option on the right. When "
                      u"applying sample FX, the sample gets unlinked from the DSP chain after rendering too."
                    : u"Apply sample's DSP FX to the sample waveform, then unlink it from the DSP chain.",
             u"Process DSP FX", [](const TTools& t, const TSampleEditorStripHost&) {
               // Besides an editable sample, the processor must offer the device chain operation;
               // this is asked again at each evaluation.
               return t.IsEditable() &&
                      TSampleProcessor::IsOperationAvailable(TSampleProcessor::kProcessDeviceChain);
             });
  // Without tracks only the sample's own chain can be rendered, so there is nothing to choose and
  // no options button.
  if (tracks) {
    mRenderOptions = button(kHeight, u"Icons/Options.bmp", u"Setup sample FX rendering options.", nullptr, data);
    // Held weakly, since the view owns the button and a strong pointer back would keep both alive.
    mRenderOptions->mLeftClickAction = [self] {
      if (TSampleEditorToolsView* tools = self.Get()) {
        tools->ShowRenderOptionsMenu();
      }
    };
    spacer(4);
  }
  button(26, u"Icons/SampleEd_Smooth.bmp", u"Smooth", u"Smooth", editable)->mAutoRepeat = true;
  // 7: the cross-fade loop.
  beginGroup();
  button(22, u"Icons/SampleEd_XFade.bmp", u"Create cross-fading loop.", u"Cross Fade Loop", editable);
  // 8: the loop.
  beginGroup();
  // Linked to the methods and not to one sample's value, so the control follows the selection
  // without being rebuilt.
  auto* loopRelease = new TLinkedViewValue<bool>(this, {this, &TSampleEditorToolsView::LoopRelease},
                                                 {this, &TSampleEditorToolsView::SetLoopRelease});
  prefSwitch(loopRelease, kHeight, u"Icons/SampleEd_LoopRelease.bmp",
             u"When enabled and a loop is set, samples will exit loop on note-off.", nullptr, looped);
  auto* loopMode = new TLinkedViewValue<int>(this, {this, &TSampleEditorToolsView::LoopMode},
                                             {this, &TSampleEditorToolsView::SetLoopMode});
  mLoopMode = new TPopUpMenu(loopMode);
  // The index of an item is the mode that SetLoopMode casts to the enum, so the order of these
  // texts must match the order of the loop modes.
  mLoopMode->SetItems({TString(u"No Loop"), TString(u"Forward"), TString(u"Backward"), TString(u"PingPong")});
  FixToolsSize(*mLoopMode, 74, kHeight);
  add(mLoopMode.Get(), u"Set a loop mode for the sample.", condition(data));
  // 9: prehearing.
  beginGroup();
  if (playerPrefs) {
    prefSwitch(&playerPrefs->mSampleEditorPrehearSampleSelections, 22, u"Icons/SampleEd_PlaySelections.bmp",
               u"When enabled, the computer keyboard and MIDI note input plays the currently selected or displayed "
               u"region in the sample editor, bypassing phrases, keyzones, modulation and sample DSP effects.",
               u"Toggle Play Selection Enabled", always);
  }
  spacer(2);
  button(kHeight, u"Icons/SampleEd_Playsample.bmp", u"Play the selected area.", u"Play Selection", data);
  button(kHeight, u"Icons/SampleEd_StopPlaying.bmp", u"Stop playing the selected area.", u"Stop Playing Selection",
         data);
  if (tracks) {
    // Its menu edits a preference, so it is available without a sample, unlike the rendering
    // options above.
    mPrehearOptions = button(kHeight, u"Icons/Options.bmp", u"Setup prehear options.", nullptr, always);
    mPrehearOptions->mLeftClickAction = [self] {
      if (TSampleEditorToolsView* tools = self.Get()) {
        tools->ShowPrehearOptionsMenu();
      }
    };
  }
  // The selection text.
  auto* text = new TConstLinkedViewValue<TString>(this, {this, &TSampleEditorToolsView::SelectionText});
  // Goes straight into the rack, not into a group, and no enable condition is set for it.
  TPtr<TTextView> selectionText(new TTextView(text, 1, 0));
  FixToolsSize(*selectionText, kToolsSelectionTextWidth, kHeight);
  mRack->InsertChild(selectionText.Get(), mRack->ChildCount());

  InsertChild(mRack.Get(), 1);
  // The rack has its widest spacing here, so the initial width of the row is the one at which no
  // gap needs to shrink.
  SetSize(mRack->Width(), kHeight);
  if (prefs) {
    // The destructor removes this again with the same method and object.
    prefs->mRenderSampleFxUseTrackDsps.AddDidChangeNotifier<&TSampleEditorToolsView::UpdateDspFxButtonBitmap>(
        this);
  }
  // Gives the DSP FX button its first picture; the notifier above covers later changes.
  UpdateDspFxButtonBitmap();
}

// The view registers no notifier on the page, so the one on the preferences is all that has to be
// removed.
TSampleEditorToolsView::~TSampleEditorToolsView() {
  if (TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance()) {
    prefs->mRenderSampleFxUseTrackDsps
        .RemoveDidChangeNotifier<&TSampleEditorToolsView::UpdateDspFxButtonBitmap>(this);
  }
}

TSample* TSampleEditorToolsView::SelectedSample() const {
  const TSampleEditorStripHost* editor = Editor();
  return editor ? editor->SelectedSample() : nullptr;
}

// A true result proves that SelectedSample is not null; IsEditable and the conditions in the
// constructor depend on this. A sample with zero frames counts as no data.
bool TSampleEditorToolsView::HasData() const {
  const TSample* sample = SelectedSample();
  return sample && sample->FrameCount() > 0;
}

bool TSampleEditorToolsView::IsEditable() const { return HasData() && !SelectedSample()->IsAlias(); }

TControl* TSampleEditorToolsView::ControlWithTooltip(const TString& tooltipStart) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Searches in the order of creation and returns the first match, so the start must be long
  // enough: "Adjust" finds the volume button, "Adjust DC" the one for the offset.
  for (const TPtr<TControl>& control : mControls) {
    if (control->Tooltip().StartsWith(tooltipStart)) {
      return control.Get();
    }
  }
  return nullptr;
}

TString TSampleEditorToolsView::SelectionText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSampleEditorStripHost* editor = Editor();
  const TString none(u"(no selection)");
  if (!editor || !HasData()) {
    return none;
  }
  const TSampleWaveView& wave = editor->WaveView();
  // There are three results: a cursor gives "[start]", a proper selection gives "[start - end]
  // (length)", and anything else gives the text for no selection.
  const bool cursorOnly = wave.HasCursorOnly();
  if (!cursorOnly && !wave.HasProperSelection()) {
    return none;
  }
  const TSample& sample = *SelectedSample();
  const double start = sample.mSelectionRangeStart.Value();
  const double end = sample.mSelectionRangeEnd.Value();
  // With snapping off the grid is 0, for which SnapToolsPosition returns the position unchanged.
  const double grid = wave.SnapSettings().mEnabled ? wave.SnapGridFrames() : 0.0;
  TSampleTimePixelConverter& converter = editor->UpperRuler().Converter();
  const TString startText = converter.TimeToText(SnapToolsPosition(start, grid));
  if (cursorOnly) {
    return TString(u"[") + startText + TString(u"]");
  }
  // Start and end are shown on the grid, the length comes from the exact positions. On a grid of
  // 100, a range from 140 to 260 is shown from 100 to 300 with a length of 120.
  return TString(u"[") + startText + TString(u" - ") + converter.TimeToText(SnapToolsPosition(end, grid)) +
         TString(u"] (") + converter.TimeToText(end - start) + TString(u")");
}

bool TSampleEditorToolsView::LoopRelease() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSample* sample = SelectedSample();
  return sample && sample->mLoopRelease.Value();
}

void TSampleEditorToolsView::SetLoopRelease(bool release) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TSample* sample = SelectedSample()) {
    sample->mLoopRelease = release;
  }
}

int TSampleEditorToolsView::LoopMode() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSample* sample = SelectedSample();
  // No sample reads as 0, the item "No Loop".
  return sample ? int(sample->mLoopMode.Value()) : 0;
}

void TSampleEditorToolsView::SetLoopMode(int mode) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSample* sample = SelectedSample();
  // The range check protects the cast to the enum below, which would accept any number.
  if (!sample || mode < 0 || mode > 3) {
    return;
  }
  // Both ends at 0 stand for a loop that was not set yet, so it is made to span the sample: with
  // 48000 frames it becomes 0 to 48000. An existing range is kept.
  if (sample->mLoopStart.Value() == 0 && sample->mLoopEnd.Value() == 0) {
    sample->mLoopEnd = unsigned(sample->FrameCount());
  }
  // The range is put in order before the mode is set, so that anything reacting to the mode change
  // finds a usable loop.
  sample->ClampLoopRange();
  sample->mLoopMode.SetEnumValue(TAudioTypes::TLoopMode(mode));
}

void TSampleEditorToolsView::UpdateDspFxButtonBitmap() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSampleEditorStripHost* editor = Editor();
  const TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance();
  // The preference can still ask for track DSPs while the page's song has none, so the song is
  // tested as well and the sample picture is shown then.
  const bool trackFx = editor && SongHasTracks(*editor) && prefs && prefs->mRenderSampleFxUseTrackDsps.Value();
  // If the picture is not found, the button keeps the one it had.
  if (TBitmap* picture = ToolsBitmap(trackFx ? u"Icons/SampleEd_TrackFX.bmp" : u"Icons/SampleEd_SampleFX.bmp")) {
    mDspFxButton->SetBitmaps(picture, picture, true);
  }
  mDspFxButton->Invalidate();
}

TMenuEntry::TEntries TSampleEditorToolsView::OptionsMenuEntries(const TString& first, const TString& second,
                                                              bool firstChecked, void (*choose)(bool first)) {
  TMenuEntry::TEntries entries;
  for (const bool isFirst : {true, false}) {
    TPtr<TMenuEntry> entry(new TMenuEntry(TMenuEntry::TAction([choose, isFirst] { choose(isFirst); })));
    entry->mName = isFirst ? first : second;
    // Exactly one of the two items is ticked: with firstChecked false the comparison fails for the
    // first item and holds for the second.
    entry->mIsChecked = isFirst == firstChecked;
    entries.push_back(entry);
  }
  return entries;
}

TMenuEntry::TEntries TSampleEditorToolsView::RenderOptionsMenuEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance();
  // Without the preferences the second item is ticked, and choosing either one changes nothing.
  return OptionsMenuEntries(TString(u"Render Track DSP chain"), TString(u"Render Sample DSP chain"),
                            prefs && prefs->mRenderSampleFxUseTrackDsps.Value(), &SetRenderTrackDsps);
}

TMenuEntry::TEntries TSampleEditorToolsView::PrehearOptionsMenuEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  return OptionsMenuEntries(TString(u"Prehear on Master"), TString(u"Prehear on Selected Track"),
                            prefs && prefs->mSampleEditorPrehearSampleFilesOnMaster.Value(), &SetPrehearOnMaster);
}

// At the button's lower right corner.
void TSampleEditorToolsView::ShowOptionsMenu(TButton& button, const TMenuEntry::TEntries& entries) {
  // The point comes from the button's absolute rectangle: a button at 300, 20 that measures 18 by
  // 18 opens its menu at 318, 38.
  const TRectT<int> rect = button.AbsoluteRect();
  new TContextMenu(this, TString(), entries, TPointT<int>(rect.mX + rect.mWidth, rect.mY + rect.mHeight), false);
}

void TSampleEditorToolsView::ShowRenderOptionsMenu() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The button exists only for a song with tracks. The entries are built at each opening, so the
  // tick shows the current preference.
  if (mRenderOptions) {
    ShowOptionsMenu(*mRenderOptions, RenderOptionsMenuEntries());
  }
}

void TSampleEditorToolsView::ShowPrehearOptionsMenu() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mPrehearOptions) {
    ShowOptionsMenu(*mPrehearOptions, PrehearOptionsMenuEntries());
  }
}

void TSampleEditorToolsView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The background is stretched to the full area, while the rack is not resized but adapts through
  // its spacing.
  mBackground->SetSize(Width(), Height());
  FitSpacing();
}

// Narrower gaps before anything is cut off: 8, then 6, 4 and 2 until the groups fit.
void TSampleEditorToolsView::FitSpacing() {
  // Should a change of the spacing lead back to a resize, the nested call returns at once and the
  // running loop stays in charge.
  if (mFitting) {
    return;
  }
  mFitting = true;
  // Starts from the widest gap each time, not from the last one, so that a row made wider again
  // gets its gaps back.
  mSpacing = kWidestSpacing;
  mRack->SetSpacing(mSpacing, 0);
  // The rack's width is read again after each step. With ten gaps a step saves 20 pixels, so a row
  // 30 pixels too wide goes from 8 to 4. At the narrowest gap the loop ends even if the rack is
  // still too wide.
  while (Width() < mRack->Width() && mSpacing > kNarrowestSpacing) {
    mSpacing -= 2;
    mRack->SetSpacing(mSpacing, 0);
  }
  mFitting = false;
}
