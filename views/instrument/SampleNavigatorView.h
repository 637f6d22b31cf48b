#pragma once

// TSampleNavigatorView: the panel beside the sample generator view's pages. A header with delete
// and insert buttons, the title, the auto-select switch and a button to the keyzone editor; the
// layer switch and the sample list; a row with a play button, the selected sample's name and a
// button to the sample editor; a small preview of the song's selected sample; the sample
// properties panel. Its auto-select indicator lights whenever the list picked the sample that a
// played note sounds, and goes out on a 20 ms timer once 100 ms passed without another.
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/system/Clock.h"
#include "base/text/String.h"
#include "gui/core/View.h"
#include "views/instrument/SampleGeneratorPages.h"
#include "views/prefs/EditorDoors.h"

class TButton;
class TDynamicColumnLayoutView;
class TKorvaneSong;
class TObservable;
class TSampleNavigatorListView;
class TSamplePreviewView;
class TSamplePropertiesView;
template <class T>
class TSwitchButton;

class TSampleNavigatorView : public TView {
public:
  static constexpr int kTimerMs = 20;
  static constexpr float kAutoSelectLitMs = 100.0f;

  // The doors go on to the list, the preview and the properties panel.
  TSampleNavigatorView(TSampleGeneratorPages* generatorView, TKorvaneSong* song,
                       const TEditorDoors& doors = {});
  ~TSampleNavigatorView() override;

  void OnResized() override;
  void OnTimerTick() override;

  TSampleNavigatorListView* ListView() const { return mpList.Get(); }
  TSampleGeneratorPages* GeneratorView() const { return mpGeneratorView.Get(); }
  TSamplePreviewView* PreviewView() const { return mpPreview.Get(); }
  TSamplePropertiesView* PropertiesView() const { return mpProperties.Get(); }
  TSwitchButton<bool>* AutoSelectButton() const { return mpAutoSelectButton.Get(); }
  TButton* DeleteButton() const { return mpDeleteButton.Get(); }
  TButton* InsertButton() const { return mpInsertButton.Get(); }
  TButton* KeyzoneEditorButton() const { return mpKeyzoneButton.Get(); }
  TButton* PlayButton() const { return mpPlayButton.Get(); }
  TButton* SampleEditorButton() const { return mpSampleEditorButton.Get(); }
  // "<Multiple samples>" for two or more selected rows, else the current sample's name.
  TString SelectedSampleText() const;

  // The list chose (or kept) a played sample: the indicator lights from now on.
  void ShowAutoSelectActive();
  bool IsAutoSelectActive() const { return mAutoSelectActive; }
  int AutoSelectFlashCount() const { return mAutoSelectFlashes; }
  float MillisecondsSinceAutoSelect() const { return mAutoSelectStopwatch.ElapsedMilliseconds(); }

  void ShowKeyzoneEditor();
  void ShowSampleEditor();

private:
  void SetAutoSelectBitmap(bool active);
  void FitPropertiesView();
  void OnSongSelectedSampleChanged(TObservable* sender, int code);
  void OnPropertiesPanelToggled();

  TSampleGeneratorPagesRef mpGeneratorView;
  TPtr<TKorvaneSong> mpSong;
  TPtr<TDynamicColumnLayoutView> mpOuterColumn;
  TPtr<TDynamicColumnLayoutView> mpLowerColumn;
  TPtr<TSampleNavigatorListView> mpList;
  TPtr<TSamplePreviewView> mpPreview;
  TPtr<TSamplePropertiesView> mpProperties;
  TPtr<TSwitchButton<bool>> mpAutoSelectButton;
  TPtr<TButton> mpDeleteButton;
  TPtr<TButton> mpInsertButton;
  TPtr<TButton> mpKeyzoneButton;
  TPtr<TButton> mpPlayButton;
  TPtr<TButton> mpSampleEditorButton;
  TStopwatch mAutoSelectStopwatch;
  bool mAutoSelectActive = false;
  int mAutoSelectFlashes = 0;
};
