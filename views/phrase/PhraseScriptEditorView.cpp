/*
 * Builds the editor's views for the song's selected phrase and tears them down again, lays them
 * out, and provides the commands behind its buttons and keys. The splitter and the lower parameter
 * panel last as long as the view, while the toolbar, collapsed area and preview column are made
 * anew for each phrase. A change of selection leads to Rebuild, which releases the old phrase,
 * observes the new phrase's script device, builds the columns and then runs the Update methods to
 * fill them. User actions mostly travel the other way: widgets write straight to device or
 * preference values, whose notifiers bring the change back here. Commands that render or start
 * playback commit pending edits first.
 */
#include "views/phrase/PhraseScriptEditorView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/desktop/Shell.h"
#include "base/text/Placeholders.h"
#include "base/text/String.h"
#include "dsp/converters/SentinelValueConverter.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/core/ViewKeyBindings.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/text/MultilineScriptTextField.h"
#include "gui/widgets/SplitterView.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/links/TextLinkView.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "gui/widgets/values/ValueBox.h"
#include "gui/windows/text/MultilineTextView.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseScriptDevice.h"
#include "model/phrase/InstrumentPhraseScriptParameter.h"
#include "model/song/InstrumentPhraseEditor.h"
#include "model/song/KorvaneSong.h"
#include "views/common/ScriptLanguageSettings.h"
#include "views/phrase/InstrumentPhraseEditorPartsHost.h"
#include "views/phrase/PhraseEditorKeyBindings.h"
#include "views/phrase/PhraseScriptEditorKeyBindings.h"
#include "views/phrase/PhraseScriptInputParameterViews.h"
#include "views/phrase/PhraseScriptPreviewView.h"
#include "views/prefs/InstrumentEditorPrefs.h"
#include "views/prefs/PatternEditorPrefs.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

namespace {

constexpr int kEditorSplitterGap = 2;
constexpr int kEditorRowHeight = 18;
constexpr int kEditorToolbarSpacing = 4;
constexpr int kEditorColumnSpacing = 2;
constexpr int kEditorSwitchStyle = 5;
constexpr int kEditorSeparatorStyle = 23;
constexpr int kEditorPreviewBackground = 2;
constexpr int kEditorDescriptionStyle = 27;
constexpr int kEditorDescriptionFontRole = 5;
constexpr int kEditorPendingColour = 2;
constexpr int kEditorLinkColour = 1;
// Both limits feed the range of a value box and the range of its converter, so the two agree on
// what can be entered.
constexpr int kEditorMaxLinesPerBeat = 256;
constexpr int kEditorMaxEventCount = 512;
// Where the pattern library's guide lives below the product's home page.
constexpr const char16_t* kEditorGuidePath = u"/docs/phrase-scripts";

TLengthPolicy* EditorFlexible(int minimum = 0) { return new TDynamicLength(minimum, -1); }

TBitmap* EditorIcon(const char16_t* path) {
  return TBitmapCache::FindRecolorableBitmap<TPhraseScriptEditorView, 0>(TString(path));
}

TInstrumentEditorPrefs* EditorPrefs() { return TInstrumentEditorPrefs::Instance(); }

// With no preferences object this answers true, so the Commit button is then disabled like it is
// with the preference switched on.
bool IsAutoCommitOn() {
  const TInstrumentEditorPrefs* prefs = EditorPrefs();
  return !prefs || prefs->mPhraseScriptEditorAutoCommit.Value();
}

// Attaching and detaching share one function so that a caller can list its observables once and
// run the same list in both directions.
void EditorObserve(TObservable& observable, const TObservable::TBoundNotifier& notifier, bool attach) {
  if (attach) {
    observable.AddNotifierWithoutAttachCall(notifier);
  } else {
    observable.RemoveNotifier(notifier);
  }
}

}  // namespace

// ---- construction

TPhraseScriptEditorView::TPhraseScriptEditorView(TKorvaneSong* song, const TEditorDoors& doors)
    : mSong(song), mDoors(doors) {
  mEditStopwatch.Restart();

  mSplitter = new TSplitterView();
  mSplitter->SetGap(kEditorSplitterGap);
  // The anchored side is the preview's, so mAnchoredSize holds the preview's width, 260 at the
  // start.
  mSplitter->mAnchor = 1;
  mSplitter->mAnchoredSize.SetValue(kPreviewStartWidth);
  // An empty view fills the left side until Rebuild has an editor column to put there;
  // ReleaseShownPhrase does the same when a phrase goes.
  const TPtr<TView> placeholder = new TView();
  mSplitter->SetFirstView(placeholder.Get());
  InsertChild(mSplitter.Get(), 0);

  // This panel belongs to the view, not to a phrase, so mPanelParameters exists even with nothing
  // selected. The second set of widgets, mCollapsedParameters, comes and goes with the phrase and
  // may be null.
  mParameterPanel = new TDynamicColumnLayoutView();
  mParameterPanel->SetMargins(0, 0, 4, 0);
  mPanelParameters = new TPhraseScriptInputParameterViews();
  AppendChildView(*mParameterPanel, mPanelParameters.Get());
  const TPtr<TView> gap = new TView();
  FixViewSize(*gap, 4, 4);
  AppendChildView(*mParameterPanel, gap.Get());
  const TPtr<TBackgroundView> line = new TBackgroundView(kEditorSeparatorStyle);
  line->SetSize(2, 2);
  line->SetLengthPolicies(EditorFlexible(), new TFixedLength(2));
  AppendChildView(*mParameterPanel, line.Get());
  // Starts hidden, so OnResized gives it no height until UpdateParameterPanelVisibility has had
  // its say.
  mParameterPanel->SetVisible(false);
  InsertChild(mParameterPanel.Get(), 1);

  // None of these notifiers runs on being attached. The explicit Rebuild below does the first
  // update once, when everything it touches exists.
  mSplitter->mAnchoredSize.AddNotifierWithoutAttachCall(
      TObservable::BindDidChange<&TPhraseScriptEditorView::UpdateDescription>(this));
  if (mSong) {
    mSong->SelectedPhraseChangedObservable().AddNotifierWithoutAttachCall(
        TObservable::BindDidChange<&TPhraseScriptEditorView::Rebuild>(this));
  }
  if (TPatternEditorPrefs* prefs = TPatternEditorPrefs::Instance()) {
    prefs->mPatternNrFormatIsHex.AddNotifierWithoutAttachCall(
        TObservable::BindDidChange<&TPhraseScriptEditorView::UpdateEventCountDisplay>(this));
  }
  if (TInstrumentEditorPrefs* prefs = EditorPrefs()) {
    prefs->mPhraseScriptEditorAutoCommit.AddNotifierWithoutAttachCall(
        TObservable::Bind(this, &TPhraseScriptEditorView::OnAutoCommitChanged));
  }
  // Picks up a phrase that was selected before this view existed. It needs the splitter and the
  // parameter panel from above, and the timer starts only after it, so the first tick finds a
  // finished view.
  Rebuild();
  StartTimer(kTimerMilliseconds);
}

// Undoes each registration made by the constructor, ObserveDevice and BuildPreviewColumn. The
// song, preferences and device can outlive the view, and their notifiers hold a pointer to it. A
// notifier is removed by binding the same method to the same object again, so a change to a
// binding above must be repeated here.
TPhraseScriptEditorView::~TPhraseScriptEditorView() {
  StopTimer();
  // The device is held weakly: if it has already died, its observables went with it and there is
  // nothing to detach from.
  if (TInstrumentPhraseScriptDevice* device = mObservedDevice.Get()) {
    ObserveDevice(*device, false);
  }
  if (mPreview) {
    mPreview->ErrorObservable().RemoveNotifier(
        TObservable::BindDidChange<&TPhraseScriptEditorView::UpdateErrorMarkers>(this));
  }
  // The hook's user data is a plain pointer to this view, so it is cleared in case another holder
  // keeps the field alive longer.
  if (mScriptField) {
    mScriptField->mKeyCallback = nullptr;
    mScriptField->mKeyCallbackUserData = nullptr;
  }
  mSplitter->mAnchoredSize.RemoveNotifier(
      TObservable::BindDidChange<&TPhraseScriptEditorView::UpdateDescription>(this));
  if (mSong) {
    mSong->SelectedPhraseChangedObservable().RemoveNotifier(
        TObservable::BindDidChange<&TPhraseScriptEditorView::Rebuild>(this));
  }
  if (TPatternEditorPrefs* prefs = TPatternEditorPrefs::Instance()) {
    prefs->mPatternNrFormatIsHex.RemoveNotifier(
        TObservable::BindDidChange<&TPhraseScriptEditorView::UpdateEventCountDisplay>(this));
  }
  if (TInstrumentEditorPrefs* prefs = EditorPrefs()) {
    prefs->mPhraseScriptEditorAutoCommit.RemoveNotifier(
        TObservable::Bind(this, &TPhraseScriptEditorView::OnAutoCommitChanged));
  }
}

TString TPhraseScriptEditorView::GuideAddress() {
  TString address(ProductHomeUrl());
  address += TString(kEditorGuidePath);
  return address;
}

TLspService::TSettings TPhraseScriptEditorView::LanguageSettings() {
  return ScriptLanguageSettings(u"Motivix", u"Motivix/", u"Scripts/Types/motivix/library/",
                                {u"debug", u"os", u"io", u"package", u"jit", u"ffi", u"bit"});
}

TInstrumentPhrase* TPhraseScriptEditorView::SelectedPhrase() const { return mSong ? mSong->SelectedPhrase() : nullptr; }

// ---- rebuilding for the selected phrase

void TPhraseScriptEditorView::Rebuild() {
  TInstrumentPhrase* selected = SelectedPhrase();
  // A shown phrase that died leaves its views behind until the next rebuild.
  if (selected != mPhrase.Get() || (!mPhrase && mEditorColumn)) {
    // Must come before mPhrase changes, because releasing commits the pending edits of the phrase
    // that mPhrase still names.
    ReleaseShownPhrase();
    mPhrase = selected;
    if (selected) {
      TInstrumentPhraseScriptDevice& device = selected->ScriptDevice();
      // Everything from here on reads mPhrase or its device, so both are set before the first
      // Build method. The toolbar comes first since it creates mEditorColumn, to which the
      // collapsed area is appended.
      ObserveDevice(device, true);
      BuildToolbar();
      BuildCollapsedArea();
      UpdateScriptField();
      BuildPreviewColumn();
      mSplitter->SetFirstView(mEditorColumn.Get());
      mSplitter->SetSecondView(mPreviewColumn.Get());
      // The tools row may need more than the fixed minimum: a content width of 150 gives 150, one
      // of 90 gives 120.
      mSplitter->mMinimum.SetValue(std::max(kPreviewMinimumWidth, mPreviewColumn->ContentSize().mX));
      // The position was valid for the previous phrase's limits, so it is clamped again now that
      // the minimum may have grown.
      mSplitter->SetSplitPosition(mSplitter->ClampPosition(mSplitter->SplitPosition()));
    }
  }
  // These run even when the phrase is unchanged or null. With no phrase, they have to cope with
  // the released views being null, and UpdateParameters empties the panel that remains.
  UpdateParameters();
  UpdateErrorMarkers();
  UpdatePendingChanges();
  UpdateDescription();
  UpdateEventCountDisplay();
}

// Returns the view to its state without a phrase. The order matters: notifiers off, edits
// committed, device flag cleared, views dropped, and mPhrase reset last because the earlier steps
// still work on that phrase.
void TPhraseScriptEditorView::ReleaseShownPhrase() {
  if (TInstrumentPhraseScriptDevice* device = mObservedDevice.Get()) {
    ObserveDevice(*device, false);
  }
  // ObserveDevice has already done this for a live device; the line also resets the weak pointer
  // when the device is gone.
  mObservedDevice = nullptr;
  // With the device's notifiers detached, the changes made by this commit no longer call back into
  // views that are about to be dropped.
  CommitChanges();
  if (mScriptField) {
    // Tells the device that its editor is gone before the field is let go, so the flag doesn't
    // stay set for a phrase that is no longer shown.
    if (TInstrumentPhraseScriptDevice* device = ShownDevice()) {
      device->SetEditorAttached(false);
    }
    mScriptField->mKeyCallback = nullptr;
    mScriptField->mKeyCallbackUserData = nullptr;
  }
  mFieldAttached = false;
  mPendingLabel = nullptr;
  mScriptField = nullptr;
  mEditorColumn = nullptr;
  mDescription = nullptr;
  mCollapsedArea = nullptr;
  mCollapsedParameters = nullptr;
  mToolbar = nullptr;
  mEditSwitch = nullptr;
  mCommitButton = nullptr;
  mAutoCommitPair = nullptr;
  mGuideLink = nullptr;
  mRenderButton = nullptr;
  mOptionsButton = nullptr;
  // Takes the released column out of the splitter, which would otherwise go on showing it. The
  // right side is emptied with null further down.
  const TPtr<TView> placeholder = new TView();
  mSplitter->SetFirstView(placeholder.Get());
  if (mPreview) {
    // The notifier has to go while mPreview still points to the preview; after the reset there is
    // no way to reach it.
    mPreview->ErrorObservable().RemoveNotifier(
        TObservable::BindDidChange<&TPhraseScriptEditorView::UpdateErrorMarkers>(this));
  }
  mPreview = nullptr;
  mCopyButton = nullptr;
  mLinesPerBeatBox = nullptr;
  mEventCountBox = nullptr;
  mPreviewColumn = nullptr;
  mSplitter->SetSecondView(nullptr);
  mPhrase = nullptr;
}

// The one list of what the view follows on a device. Using it for both directions keeps attach and
// detach in step, so an observable added here is also released. Each attach needs one detach with
// the same device, which mObservedDevice remembers.
void TPhraseScriptEditorView::ObserveDevice(TInstrumentPhraseScriptDevice& device, bool attach) {
  using TSelf = TPhraseScriptEditorView;
  EditorObserve(device.mEditorVisible, TObservable::BindDidChange<&TSelf::FollowEditorVisible>(this), attach);
  // Replacing the paragraphs and changing the list within them are separate signals. Both restart
  // the stopwatch, so the quiet time before an automatic commit counts from the latest edit of
  // either kind.
  EditorObserve(device.mParagraphs, TObservable::BindDidChange<&TSelf::RestartEditStopwatch>(this), attach);
  EditorObserve(device.mParagraphs.GetListChangedObservable(),
                TObservable::BindDidChange<&TSelf::RestartEditStopwatch>(this), attach);
  EditorObserve(device.ParameterSetChangedObservable(), TObservable::BindDidChange<&TSelf::UpdateParameters>(this),
                attach);
  EditorObserve(device.PendingEditCount(), TObservable::BindDidChange<&TSelf::FollowPendingCount>(this), attach);
  EditorObserve(device.ContentChangedObservable(), TObservable::BindDidChange<&TSelf::FollowContent>(this), attach);
  mObservedDevice = attach ? &device : nullptr;
}

// Creates the editor column and its top row. Children are laid out in the order they are appended,
// and the row's size is measured at the end, so a new button belongs above that measurement.
void TPhraseScriptEditorView::BuildToolbar() {
  TInstrumentPhraseScriptDevice& device = mPhrase->ScriptDevice();
  mEditorColumn = new TDynamicColumnLayoutView();
  mEditorColumn->SetMargins(0, 2, 0, 0);
  mEditorColumn->SetSpacing(kEditorColumnSpacing);

  mToolbar = new TDynamicRowLayoutView();
  mToolbar->SetSpacing(kEditorToolbarSpacing);

  // The switch writes directly to the device's mEditorVisible. The view reacts through the
  // notifier to FollowEditorVisible, so a change from elsewhere takes the same path as a click.
  mEditSwitch = new TSwitchButton<bool>(&device.mEditorVisible, kEditorSwitchStyle);
  mEditSwitch->SetTexts(TString(u"Edit"), TString(u"Edit"));
  mEditSwitch->SetButtonBitmaps(EditorIcon(u"Icons/ArrowUpBig.bmp"), EditorIcon(u"Icons/ArrowDownBig.bmp"), false);
  mEditSwitch->SetTooltip(TString(u"Toggle visibility of the script editor."));
  FixViewSize(*mEditSwitch, 54, kEditorRowHeight);
  AppendChildView(*mToolbar, mEditSwitch.Get());

  mCommitButton = mToolbar->AddTextButton({0, 0}, {56, kEditorRowHeight}, TString(u"Commit"),
                                          [this] { CommitChanges(); }, nullptr);
  FixViewSize(*mCommitButton, 56, kEditorRowHeight);
  mCommitButton->SetTooltip(TString(u"Commit/apply changes in script and make them audible."));
  mCommitButton->SetKeyBindingAction(&PhraseScriptCommitChangesAction);
  // Sets the starting state only; OnAutoCommitChanged keeps it right when the preference changes
  // later.
  mCommitButton->SetEnabled(!IsAutoCommitOn());

  TInstrumentEditorPrefs* prefs = EditorPrefs();
  // The switch needs a preference value to bind to. Without preferences the pair is left out and
  // mAutoCommitPair stays null.
  if (prefs) {
    const TPtr<TSwitchButton<bool>> autoSwitch =
        new TSwitchButton<bool>(&prefs->mPhraseScriptEditorAutoCommit, kEditorSwitchStyle);
    mAutoCommitPair = new TSwitchButtonViewPair<bool>(autoSwitch.Get(), TString(u"Auto-Commit"), -1);
    mAutoCommitPair->SetTooltip(
        TString(u"When enabled, automatically apply changes in the script after a small delay.\nWhen disabled, "
                u"changes must be applied manually by pressing the 'Commit' button or by pressing the commit "
                u"shortcut in the editor:"));
    mAutoCommitPair->SetKeyBindingAction(&PhraseScriptCommitChangesAction);
    FixViewSize(*mAutoCommitPair, mAutoCommitPair->Width(), mAutoCommitPair->Height());
    AppendChildView(*mToolbar, mAutoCommitPair.Get());
  }
  // This spring and the one after the guide link take up the spare width, which keeps the label
  // and link between the commit controls on the left and the render controls on the right.
  AppendChildView(*mToolbar, TPtr<TView>(new TDynamicLayoutView::THorizontalSpring()).Get());

  // Created empty and hidden, but with a fixed size of 100 by 18, so a change of its text doesn't
  // alter its width. Rebuild calls UpdatePendingChanges once the toolbar exists.
  mPendingLabel = new TTextView(TString(), kEditorPendingColour, 0, 0);
  FixViewSize(*mPendingLabel, 100, kEditorRowHeight);
  mPendingLabel->SetVisible(false);
  AppendChildView(*mToolbar, mPendingLabel.Get());

  mGuideLink = new TTextLinkView(TString(u"Read the Docs"), kEditorLinkColour);
  mGuideLink->mLeftClickAction = [] { OpenUrlInBrowser(GuideAddress()); };
  mGuideLink->SetTooltip(TString(u"Click to open the scripting API docs."));
  // A link lower than the row is raised to it, so a height of 14 becomes 18, while a taller one
  // keeps its own height.
  FixViewSize(*mGuideLink, mGuideLink->Width(), std::max(mGuideLink->Height(), kEditorRowHeight));
  AppendChildView(*mToolbar, mGuideLink.Get());
  AppendChildView(*mToolbar, TPtr<TView>(new TDynamicLayoutView::THorizontalSpring()).Get());

  mRenderButton = mToolbar->AddTextButton({0, 0}, {64, kEditorRowHeight}, TString(u"Render"),
                                          [this] { RenderToPattern(); }, nullptr);
  FixViewSize(*mRenderButton, 64, kEditorRowHeight);
  mRenderButton->SetTooltip(
      TString(u"Render down notes from the script into a phrase pattern, using the LPB and Event Count properties "
              u"from the Preview.\n\nNote that this is a destructive operation, which will often produce different "
              u"results to script playback, especially when using unseeded random operations."));
  mRenderButton->SetKeyBindingAction(&PhraseScriptRenderToPatternAction);

  TBitmap* options = EditorIcon(u"Icons/Options.bmp");
  mOptionsButton = mToolbar->AddBitmapButton({0, 0}, {kEditorRowHeight, kEditorRowHeight}, options, options,
                                             [this] { OpenRenderOptionsMenu(); }, nullptr);
  FixViewSize(*mOptionsButton, kEditorRowHeight, kEditorRowHeight);
  mOptionsButton->SetTooltip(TString(u"Setup render options."));

  // Measured after the last child was appended. The content width becomes the row's minimum, so
  // the row can stretch but isn't squeezed below its buttons.
  const TPointT<int> content = mToolbar->ContentSize();
  mToolbar->SetSize(content.mX, content.mY);
  mToolbar->SetLengthPolicies(EditorFlexible(content.mX), new TFixedLength(content.mY));
  AppendChildView(*mEditorColumn, mToolbar.Get());
}

// Builds what stands in the editor column when the script field is collapsed. It needs
// mEditorColumn from BuildToolbar. The parameter widgets stay empty until UpdateParameters passes
// them the list.
void TPhraseScriptEditorView::BuildCollapsedArea() {
  mCollapsedArea = new TDynamicColumnLayoutView();
  mCollapsedArea->SetMargins(0, 0, 4, 4);
  mCollapsedArea->SetSpacing(4);
  mCollapsedArea->SetLengthPolicies(EditorFlexible(), EditorFlexible());
  mDescription = new TMultilineTextView({}, kEditorDescriptionStyle);
  mDescription->SetFontRole(kEditorDescriptionFontRole);
  mDescription->SetLengthPolicies(new TFixedLength(mDescription->Width()), new TFixedLength(mDescription->Height()));
  AppendChildView(*mCollapsedArea, mDescription.Get());
  mCollapsedParameters = new TPhraseScriptInputParameterViews();
  mCollapsedParameters->SetLengthPolicies(EditorFlexible(), EditorFlexible());
  AppendChildView(*mCollapsedArea, mCollapsedParameters.Get());
  AppendChildView(*mEditorColumn, mCollapsedArea.Get());
}

// Builds the right side of the splitter: a row of tools over the framed preview. The caller puts
// the finished column into the splitter, since its minimum width depends on the complete content.
void TPhraseScriptEditorView::BuildPreviewColumn() {
  mPreviewColumn = new TDynamicColumnLayoutView();
  mPreviewColumn->SetMargins(8, 0, 0, 0);
  mPreviewColumn->SetSpacing(kEditorColumnSpacing);

  const TPtr<TDynamicRowLayoutView> tools = new TDynamicRowLayoutView();
  tools->SetSpacing(kEditorToolbarSpacing);
  TBitmap* copy = EditorIcon(u"Icons/Copy.bmp");
  mCopyButton = tools->AddBitmapButton({0, 0}, {22, kEditorRowHeight}, copy, copy, [this] { RenderToClipboard(); },
                                       nullptr);
  FixViewSize(*mCopyButton, 22, kEditorRowHeight);
  mCopyButton->SetTooltip(
      TString(u"Copy rendered script content into the pattern clipboard, so it can be pasted into a new phrase or "
              u"the pattern editor."));
  mCopyButton->SetKeyBindingAction(&PhraseScriptRenderToClipboardAction);
  AppendChildView(*tools, TPtr<TView>(new TDynamicLayoutView::THorizontalSpring()).Get());

  // Both boxes edit preference values in place, so the settings are shared by all phrases. Without
  // preferences neither box exists, and users of the pointers must expect null.
  if (TInstrumentEditorPrefs* prefs = EditorPrefs()) {
    // A preview setting: its 50-pixel box behind its label.
    const auto appendLabelledBox = [&tools](TValueBox<int>& box, const char16_t* label, const char16_t* tooltip) {
      box.SetSize(50, kEditorRowHeight);
      box.SetTooltip(TString(tooltip));
      const TPtr<TViewPair> pair = new TViewPair(TString(label), &box, -1);
      FixViewSize(*pair, pair->Width(), pair->Height());
      AppendChildView(*tools, pair.Get());
    };
    mLinesPerBeatBox = new TValueBox<int>(&prefs->mPhraseScriptEditorPreviewLinesPerBeat,
                                          TRange<int>(0, kEditorMaxLinesPerBeat));
    // Zero is the special value and is shown as "-"; other values appear as plain decimals, so 0
    // reads "-" and 4 reads "4".
    mLinesPerBeatBox->SetValueConverter(TPtr<TValueConverter<int>>(new TSpecialValueValueConverter<int>(
                                            TRange<int>(0, kEditorMaxLinesPerBeat), TString(), TString(), 0,
                                            TString(u"-"), TString(u"%d"), TString(u"%d")))
                                            .Get());
    appendLabelledBox(*mLinesPerBeatBox, u"LPB",
                      u"Set the number of pattern lines that make up a 'beat' in the event preview and when rendering "
                      u"a phrase from the script. '-' means use the song's LPB.");
    // At least one event is required here, unlike the box before it, which accepts 0. The number
    // format isn't set yet: UpdateEventCountDisplay installs the converter at the end of Rebuild.
    mEventCountBox = new TValueBox<int>(&prefs->mPhraseScriptEditorPreviewEventCount,
                                        TRange<int>(1, kEditorMaxEventCount));
    appendLabelledBox(*mEventCountBox, u"#",
                      u"Set the number of events which should be generated for the preview and when rendering a "
                      u"phrase from the script.");
  }
  const TPointT<int> content = tools->ContentSize();
  tools->SetSize(content.mX, content.mY);
  tools->SetLengthPolicies(EditorFlexible(content.mX), new TFixedLength(content.mY));
  AppendChildView(*mPreviewColumn, tools.Get());

  // The preview is given its phrase on construction, so a new one is made for each phrase instead
  // of redirecting the old one.
  mPreview = new TPhraseScriptPreviewView(mSong.Get(), mPhrase.Get(), mDoors);
  mPreview->SetLengthPolicies(EditorFlexible(), EditorFlexible());
  const TPtr<TDynamicRowLayoutView> frame = new TDynamicRowLayoutView();
  frame->SetMargins(4, 4, 4, 4);
  frame->SetBackgroundStyle(kEditorPreviewBackground);
  frame->SetLengthPolicies(EditorFlexible(), EditorFlexible());
  AppendChildView(*frame, mPreview.Get());
  AppendChildView(*mPreviewColumn, frame.Get());
  // Only later changes arrive this way; Rebuild calls UpdateErrorMarkers itself for the state at
  // the start.
  mPreview->ErrorObservable().AddNotifierWithoutAttachCall(
      TObservable::BindDidChange<&TPhraseScriptEditorView::UpdateErrorMarkers>(this));
}

// ---- parameters and layout

void TPhraseScriptEditorView::UpdateParameters() {
  // Without a device the list stays empty, and passing it on clears the widgets of the previous
  // script. Both sets of widgets receive the same parameters, whichever of them is visible.
  std::vector<TInstrumentPhraseScriptParameter*> parameters;
  if (TInstrumentPhraseScriptDevice* device = ShownDevice()) {
    const TDocumentList<TInstrumentPhraseScriptParameter>& list = device->InputParameters();
    for (int index = 0; index < list.Count(); ++index) {
      parameters.push_back(list.At(index));
    }
  }
  mPanelParameters->SetParameters(parameters);
  if (mCollapsedParameters) {
    mCollapsedParameters->SetParameters(parameters);
    mCollapsedParameters->SetVisible(!parameters.empty());
  }
  UpdateParameterPanelVisibility();
  // The panel's height depends on the number and size of the parameters, so the layout is worked
  // out again. A view without a size has nothing to divide yet and gets its layout with its first
  // resize.
  if (!IsUnsized()) {
    OnResized();
  }
}

// Places the parameter panel at the bottom and gives the splitter the rest. The panel's height has
// to be found first, because it depends on how many parameter columns fit into the width. Calls
// also come from UpdateParameters, so it must work at an unchanged size.
void TPhraseScriptEditorView::OnResized() {
  const int w = Width();
  const int h = Height();
  int panelHeight = 0;
  if (mParameterPanel->IsVisible()) {
    mParameterPanel->SetSize(w, mParameterPanel->Height());
    const int inner = w;
    const int widest = mPanelParameters->WidestColumn();
    const int tallest = mPanelParameters->TallestColumn();
    const int count = mPanelParameters->ParameterCount();
    int height = 0;
    // No measured column means there is nothing to wrap, so the height follows the panel's present
    // one: 30 gives 26 + 2 = 28, and anything up to 4 gives 2.
    if (widest == 0) {
      height = std::max(mParameterPanel->Height() - 4, 0) + 2;
    } else {
      using TViews = TPhraseScriptInputParameterViews;
      // Narrower than one column, each parameter takes a row of its own.
      const int perRow = std::max((inner + TViews::kColumnGap) / (widest + TViews::kColumnGap), 1);
      // Rounds up so that a partly filled last row counts: 5 parameters at 2 per row give (5 + 1)
      // / 2 = 3 rows.
      const int rows = (count + perRow - 1) / perRow;
      // Gaps lie only between rows: 3 rows of height 20 take 60 plus two row gaps plus 2.
      height = rows <= 1 ? tallest + 2 : rows * tallest + (rows - 1) * TViews::kRowGap + 2;
    }
    mPanelParameters->SetLengthPolicies(EditorFlexible(inner), new TFixedLength(height));
    // Read after the new policy is set, since the content size includes the height just computed.
    panelHeight = mParameterPanel->ContentSize().mY;
  }
  mSplitter->SetPosition(0, 0);
  // When the panel is taller than the whole view, the splitter shrinks to zero instead of getting
  // a negative height.
  mSplitter->SetSize(w, std::max(h - panelHeight, 0));
  // Multiplying before dividing matters with integers: 800 gives 600, whereas 3 / 4 on its own
  // would be 0. The position is then clamped, as a narrower view lowers the limit.
  mSplitter->mMaximum.SetValue(w * 3 / 4);
  mSplitter->SetSplitPosition(mSplitter->ClampPosition(mSplitter->SplitPosition()));
  // Uses the splitter's new height, so it has to follow the resize above. A hidden panel gets a
  // height of 0 here.
  mParameterPanel->SetPosition(0, mSplitter->Height());
  mParameterPanel->SetSize(w, panelHeight);
  UpdateDescription();
}

// ---- preview settings and render options

void TPhraseScriptEditorView::OnAutoCommitChanged(TObservable* sender, int code) {
  // Bound with the plain Bind, so other notification codes arrive too and are filtered out. The
  // button is null while no phrase is shown.
  if (code == TObservable::kDidChange && mCommitButton) {
    mCommitButton->SetEnabled(!IsAutoCommitOn());
  }
}

void TPhraseScriptEditorView::UpdateEventCountDisplay() {
  if (!mEventCountBox) {
    return;
  }
  const TPatternEditorPrefs* prefs = TPatternEditorPrefs::Instance();
  const bool hex = prefs && prefs->mPatternNrFormatIsHex.Value();
  // A format can't be switched in place here, so a whole new converter is installed. For the value
  // 10 the hexadecimal formats yield "0A" and "A"; for 5 the decimal ones yield "05" and "5".
  mEventCountBox->SetValueConverter(TPtr<TValueConverter<int>>(new TValueConverter<int>(
                                        TRange<int>(1, kEditorMaxEventCount), TString(), TString(),
                                        TString(hex ? u"%.2X" : u"%.2d"), TString(hex ? u"%X" : u"%d")))
                                        .Get());
}

void TPhraseScriptEditorView::OpenRenderOptionsMenu() {
  if (!mOptionsButton) {
    return;
  }
  // The menu entries look up the preferences when they run instead of holding a pointer from the
  // time the menu was opened.
  const auto set = [](bool intoNewPhrase) {
    if (TInstrumentEditorPrefs* prefs = EditorPrefs()) {
      prefs->mPhraseScriptRenderIntoNewPhrase.SetValue(intoNewPhrase);
    }
  };
  const auto isNew = [] {
    const TInstrumentEditorPrefs* prefs = EditorPrefs();
    // Without preferences this is false, so the entry for the current phrase carries the check
    // mark.
    return prefs && prefs->mPhraseScriptRenderIntoNewPhrase.Value();
  };
  TContextMenuEntries entries;
  const TPtr<TMenuEntry> current = TMenuEntry::Named(u"Render into current phrase", [set] { set(false); });
  current->SetCheckedQuery([isNew] { return !isNew(); });
  entries.push_back(current);
  const TPtr<TMenuEntry> fresh = TMenuEntry::Named(u"Render into a new phrase", [set] { set(true); });
  fresh->SetCheckedQuery(isNew);
  entries.push_back(fresh);
  const TRectT<int> button = mOptionsButton->AbsoluteRect();
  // Opens at the button's lower right corner: a button at 700, 4 measuring 18 by 18 puts the menu
  // at 718, 22.
  new TContextMenu(this, TString(), entries, {button.mX + button.mWidth, button.mY + button.mHeight}, false);
}

// ---- commands

void TPhraseScriptEditorView::RenderToPattern() {
  // The preview works from the committed script, so rendering without this step would leave out
  // the latest edits.
  CommitChanges();
  if (mPreview) {
    mPreview->Render(false);
  }
}

void TPhraseScriptEditorView::RenderToClipboard() {
  CommitChanges();
  if (mPreview) {
    mPreview->Render(true);
  }
}

void TPhraseScriptEditorView::PlayStopPhrase() {
  // The host is checked before committing, so with no phrase editor the command does nothing at
  // all and pending edits stay pending.
  if (TInstrumentPhraseEditorPartsHost* editor = GetPhraseEditorHost()) {
    CommitChanges();
    editor->PlayStopPhrase();
  }
}

void TPhraseScriptEditorView::PlayPhrase() {
  if (TInstrumentPhraseEditorPartsHost* editor = GetPhraseEditorHost()) {
    CommitChanges();
    editor->PlayPhrase();
  }
}

void TPhraseScriptEditorView::StopPhrase() {
  if (TInstrumentPhraseEditorPartsHost* editor = GetPhraseEditorHost()) {
    editor->StopPhrase();
  }
}

// ---- the key-binding table (PhraseScriptEditorKeyBindings.h), built beside the commands it runs

namespace {

// Turns a member function into a plain function of the shape the binding table takes, one instance
// per command. The editor is looked up on each call, so a binding may fire while none exists.
template <void (TInstrumentPhraseEditor::*Select)()>
void ScriptKeysSelectAction(uint32_t kind, bool) {
  // Kind 0 is the press; other kinds, such as the release, are ignored so that one keystroke runs
  // the command once. The repeat flag is not looked at.
  if (kind != 0) {
    return;
  }
  if (TInstrumentPhraseEditor* editor = GetPhraseEditor()) {
    (editor->*Select)();
  }
}

template <void (TPhraseScriptEditorView::*Operation)()>
void ScriptKeysViewAction(uint32_t kind, bool) {
  if (kind != 0) {
    return;
  }
  if (TPhraseScriptEditorView* view = GetPhraseScriptEditorView()) {
    (view->*Operation)();
  }
}

// The counterpart of the phrase editor's "Open Script Editor": on the release only.
void ScriptKeysOpenPatternEditorAction(uint32_t kind, bool) {
  if (kind != 1) {
    return;
  }
  TPhraseScriptEditorView* view = GetPhraseScriptEditorView();
  // Covers both a missing view and a view without a selected phrase, as either leaves the pointer
  // null.
  if (TInstrumentPhrase* phrase = view ? view->SelectedPhrase() : nullptr) {
    phrase->SetPlaybackMode(TInstrumentPhrase::kPlaybackModePattern);
  }
}

}  // namespace

TPhraseScriptEditorView* GetPhraseScriptEditorView() { return TPhraseScriptEditorView::Instance(); }

// The named functions give the toolbar buttons and the table below the same action to refer to.
// BuildToolbar and BuildPreviewColumn pass their addresses to SetKeyBindingAction, so the table
// has to register these functions and not the templates directly.
void PhraseScriptCommitChangesAction(uint32_t kind, bool isRepeat) {
  ScriptKeysViewAction<&TPhraseScriptEditorView::CommitChanges>(kind, isRepeat);
}

void PhraseScriptRenderToPatternAction(uint32_t kind, bool isRepeat) {
  ScriptKeysViewAction<&TPhraseScriptEditorView::RenderToPattern>(kind, isRepeat);
}

void PhraseScriptRenderToClipboardAction(uint32_t kind, bool isRepeat) {
  ScriptKeysViewAction<&TPhraseScriptEditorView::RenderToClipboard>(kind, isRepeat);
}

void RegisterPhraseScriptEditorKeyBindings(TKeyboardBindings& bindings) {
  using namespace view_keys;
  constexpr int kC = kControl;
  constexpr int kSC = kShiftControl;
  using TView = TPhraseScriptEditorView;
  // Each row gives category, name, action, key and modifiers; rows with kNoKey have no default
  // key. Duplicate and Delete borrow the phrase editor's functions, found by category and name, so
  // those two strings must match the entries there.
  const TViewKeyBinding table[] = {
      {u"Navigation", u"Select Previous Phrase",
       &ScriptKeysSelectAction<&TInstrumentPhraseEditor::SelectPreviousPhrase>, kUp, kC, true},
      {u"Navigation", u"Select Next Phrase", &ScriptKeysSelectAction<&TInstrumentPhraseEditor::SelectNextPhrase>, kDown,
       kC, true},
      {u"Navigation", u"Select First Phrase", &ScriptKeysSelectAction<&TInstrumentPhraseEditor::SelectFirstPhrase>,
       kNoKey, 0, false},
      {u"Navigation", u"Select Last Phrase", &ScriptKeysSelectAction<&TInstrumentPhraseEditor::SelectLastPhrase>,
       kNoKey, 0, false},
      {u"Navigation", u"Duplicate Phrase", PhraseEditorBindingFunction(u"Navigation", u"Duplicate Phrase"), Letter('D'),
       kSC, false},
      {u"Navigation", u"Delete Phrase", PhraseEditorBindingFunction(u"Navigation", u"Delete Phrase"), kDelete, kSC,
       false},
      {u"Navigation", u"Open Pattern Editor", &ScriptKeysOpenPatternEditorAction, Letter('W'), kSC, false},
      {u"Edit", u"Commit Changes", &PhraseScriptCommitChangesAction, kReturn, kC, false},
      {u"Playback", u"Play/Stop Phrase", &ScriptKeysViewAction<&TView::PlayStopPhrase>, kReturn, kSC, false},
      {u"Playback", u"Play Phrase", &ScriptKeysViewAction<&TView::PlayPhrase>, kNoKey, 0, false},
      {u"Playback", u"Stop Phrase", &ScriptKeysViewAction<&TView::StopPhrase>, kNoKey, 0, false},
      {u"Render", u"Render To Pattern", &PhraseScriptRenderToPatternAction, Letter('R'), kSC, false},
      {u"Render", u"Render To Clipboard", &PhraseScriptRenderToClipboardAction, Letter('C'), kSC, false},
  };
  // The type ties the table to this view's class, under the name given for the whole group.
  RegisterViewKeyBindings(bindings, TString(u"Phrase Script Editor"), typeid(TPhraseScriptEditorView), table);
}
