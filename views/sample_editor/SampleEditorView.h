#pragma once

// TSampleEditorView: the sample editor page of an instrument's waveform tab. It builds the page
// (control bar slot, both time rulers around the wave view, the scroll bar with the whole-view
// and vertical zoom buttons, tools row slot), owns the page's sample processor and the render of
// device chains into samples (which the processor reaches through its hook), and offers every
// command the "Sample Editor" key bindings, the tool strips and its context menu run. It keeps
// no sample state of its own: shown range, selection, channel and vertical zoom are members of
// the song's selected sample, and every data change goes through the processor.
//
// One page per plug-in instance is reachable through Instance(); the named commands
// (SampleEditorCommands) look it up at the moment they run, so a key binding, a menu entry and
// a button of the same name run the same code:
//
//   TPtr<TSampleEditorView> page = new TSampleEditorView(song, doors);
//   FindSampleEditorCommand(TString(u"Zoom In"))(0, false);   // page->ZoomInHalf()
//
// Every command does nothing when the wave view has no sample data, unless its comment says
// otherwise. The editor's doors the page is made with go on to the wave view, the rulers (the
// timing) and the recorder (the device settings). GUI thread only.

#include "app/application/MenuEntry.h"
#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "document/ObservableValue.h"
#include "gui/core/View.h"
#include "views/prefs/EditorDoors.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"
#include "views/sample_editor/SampleEditorStripHost.h"

#include <vector>

class TButton;
class TDynamicColumnLayoutView;
class TDynamicRowLayoutView;
class TKorvaneSong;
class TObservable;
class TSample;
class TSampleEditorControlBarView;
class TSampleEditorTimeView;
class TSampleEditorToolsView;
class TSampleProcessor;
class TSampleWaveView;
class TZoomableScrollBar;
template <class T>
class TLinkedViewValue;

class TSampleEditorView : public TGloballyAccessible<TSampleEditorView>,
                          public TView,
                          public TSampleEditorStripHost {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotSampleEditorView;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotSampleEditorViewPrevious;

  // The kinds of MoveCursor: 0 and 1 left and right, 2 and 3 the channel up and down, 4 and 5
  // the sample's start and end, 6 and 7 the visible start and end.
  enum TCursorMove : int {
    kMoveLeft = 0,
    kMoveRight = 1,
    kMoveUp = 2,
    kMoveDown = 3,
    kMoveSampleStart = 4,
    kMoveSampleEnd = 5,
    kMoveVisibleStart = 6,
    kMoveVisibleEnd = 7,
  };
  // The fixed heights of the page's rows.
  static constexpr int kControlBarHeight = 18;
  static constexpr int kRulerHeight = 16;
  static constexpr int kScrollBarHeight = 16;
  static constexpr int kToolsRowHeight = 18;

  explicit TSampleEditorView(TKorvaneSong* song, const TEditorDoors& doors = {});
  ~TSampleEditorView() override;

  bool AcceptsDrop(int x, int y, TDragContent* content, int operation) override;
  void OnDrop(int x, int y, TDragContent* content, int operation) override;
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;
  bool OnWheelLeft(int x, int y, int modifiers) override;
  bool OnWheelRight(int x, int y, int modifiers) override;
  void OnResized() override;

  // ---- parts
  TKorvaneSong* GetSong() const final { return mSong.Get(); }
  // The device layer's settings, which the recorder reads.
  const TDoor<TAudioDeviceSettings>& AudioSettings() const { return mAudioSettings; }
  TWeakReferenceable* StripHostObject() final { return this; }
  TSampleProcessor& GetSampleProcessor() const { return *mSampleProcessor; }
  TSampleWaveView& WaveView() const final { return *mWaveView; }
  TSampleEditorTimeView& UpperRuler() const final { return *mUpperRuler; }
  TSampleEditorTimeView& LowerRuler() const { return *mLowerRuler; }
  TZoomableScrollBar& ScrollBar() const { return *mScrollBar; }
  // The rows the control bar and the tool strips fill.
  TDynamicRowLayoutView& ControlBarRow() const { return *mControlBar; }
  TDynamicRowLayoutView& ToolsRow() const { return *mToolsRow; }
  TSampleEditorControlBarView& ControlBarView() const { return *mControlBarView; }
  TSampleEditorToolsView& ToolsView() const { return *mToolsView; }
  TButton& ViewAllButton() const { return *mViewAllButton; }
  TButton& ZoomInVerticalButton() const { return *mZoomInVerticalButton; }
  TButton& ZoomOutVerticalButton() const { return *mZoomOutVerticalButton; }

  // ---- state
  bool SliceToolEnabled() const final { return mSliceTool.Value(); }
  TObservableBaseType<bool>& SliceToolSwitch() final { return mSliceTool; }
  bool HasSelection() const;
  // The song's selected sample, null without one.
  TSample* SelectedSample() const final;
  // The sample the rulers were last attached to.
  TSample* ShownSample() const { return mShownSample.Get(); }

  // ---- cursor and selection
  void MoveCursor(int kind, bool isRepeat);
  void MoveCursorBigStep(int kind, bool isRepeat);
  void SelectAll();
  void UnselectAll();
  void SelectLoop();
  void SelectCurrentSlice();
  void BeginSelection();
  void EndSelection();

  // ---- zoom
  void ZoomIn();
  void ZoomOut();
  void ZoomInAtCursor();
  void ZoomOutAtCursor();
  void ZoomInHalf();
  void ZoomOutDouble();
  void ZoomInVertical();
  void ZoomOutVertical();
  void ZoomToSelection();
  void ShowWholeSample();

  // ---- editing
  // Selected slice markers go first; else a proper selection is deleted.
  void Delete();
  void SetLoopStartOrRange();
  void SetLoopEndOrRange();
  // Runs the processor's kind on the selection (the plain processing commands).
  void Process(int kind);
  // The processing dialogs (SampleProcessingDialogs.cpp), each opened only while none of its
  // kind is open: mix paste and volume for a sample with data that is no alias (mix paste only
  // with sample data on the clipboard); insert silence opens its dialog at a cursor and fills
  // a proper selection with silence at once; the type dialog adjusts a sample with data and
  // creates one otherwise, never for an alias.
  void OpenMixPasteDialog();
  void OpenAdjustVolumeDialog();
  void InsertSilence();
  void CreateOrAdjustSampleType();

  // ---- preview playback (posted to the Audio role; no data condition, the command checks)
  void PlaySample();
  void PlaySelection();
  void StopPlayingSelection();
  void PlayStopSelection();

  // ---- slices
  void AddSliceMarker();
  // No data condition.
  void SelectAllSliceMarkers();
  void DeleteSelectedSliceMarkers();
  void DeleteAllSliceMarkers();
  void DetectBeats();
  // Inverted unless there is no selected sample or it is an alias; no data condition.
  void ToggleSliceTool();
  // The selected instrument's slices as a phrase, with the preferences' options; nothing
  // unless it is sliced.
  void RenderSlicesToPhrase();
  // The selected instrument's slices as samples of their own; nothing unless it is sliced.
  void DestructivelyRenderSlices();

  // ---- files
  // The open dialog for one sample file, loaded by the file handler; no data condition.
  void LoadSample();
  void SaveSampleAs();
  // "*.wav", with "*.flac" first when FLAC can hold the sample's rate and depth.
  static TStringDeque SavePatterns(const TSample& sample);
  // Exactly one path whose name is a sample or instrument file.
  static bool IsLoadableDrop(const std::vector<TString>& paths);

  // ---- context menu
  TMenuEntry::TEntries ContextMenuEntries();
  void ShowContextMenu(const TPointT<int>& point);

private:
  // The loop's start (or end) at the selection's start, else at the display's start (or end); a
  // proper selection becomes the whole loop. An unlooped sample starts looping forward.
  void SetLoopPointOrRange(bool start);
  void FollowSelectedSample();
  void UpdateScrollStep();
  void LoadPath(const TString& path);
  bool HasData() const;
  bool IsAlias() const;
  // ---- the scroll bar's linked values
  int DisplayStart() const;
  void SetDisplayStart(int start);
  int DisplayLength() const;
  void SetDisplayLength(int length);
  void SetDisplayMember(TObservableBaseType<int> TSample::*member, void (TSample::*setter)(int), int value);
  int TotalLength() const;
  void ZoomAtCursor(bool zoomIn);
  // The zoom centre: the cursor, else the middle of the selection; -1 without either.
  int ZoomCentre() const;

  TPtr<TSampleProcessor> mSampleProcessor;
  // The render of a device chain into the sample, registered for the processor while the page
  // lives.
  TPtr<TDynamicColumnLayoutView> mWaveColumn;
  TPtr<TSampleWaveView> mWaveView;
  TPtr<TSampleEditorTimeView> mUpperRuler;
  TPtr<TSampleEditorTimeView> mLowerRuler;
  TPtr<TDynamicRowLayoutView> mScrollRow;
  TPtr<TZoomableScrollBar> mScrollBar;
  TPtr<TDynamicRowLayoutView> mButtonRow;
  TPtr<TDynamicRowLayoutView> mControlBar;
  TPtr<TDynamicRowLayoutView> mToolsRow;
  TPtr<TSampleEditorControlBarView> mControlBarView;
  TPtr<TSampleEditorToolsView> mToolsView;
  TPtr<TDynamicColumnLayoutView> mPageColumn;
  TPtr<TButton> mViewAllButton;
  TPtr<TButton> mZoomInVerticalButton;
  TPtr<TButton> mZoomOutVerticalButton;
  TWeakPtr<TKorvaneSong> mSong;
  TDoor<TAudioDeviceSettings> mAudioSettings;
  TWeakPtr<TSample> mShownSample;
  TObservableBaseType<bool> mSliceTool{false};
  // Owned by the view (linked view values die with it).
  TLinkedViewValue<int>* mVisibleLength = nullptr;
};

// ---- the named commands

// A command of the page by the name the key bindings and menus give it; each finds the
// instance's page when it runs and does nothing without one, or on a key release.
struct TSampleEditorCommand {
  const char16_t* mName;
  TKeyBindingFunction mFunction;
};
const std::vector<TSampleEditorCommand>& SampleEditorCommands();
// Null for a name the page does not offer.
TKeyBindingFunction FindSampleEditorCommand(const TString& name);

// The application's file clipboard, which holds the sample clipboard, has content.
bool SampleClipboardHasData();
