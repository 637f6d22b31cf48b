#pragma once

// TSampleGeneratorView: the sample side of the instrument editor, four pages in a switchable
// view: keyzones (0), waveform (1), modulation (2) and effects (3). Showing a page also makes the
// sample generator the instrument's active generator. The modulation page answers which
// modulation target it shows and which device it brought to front; the effects page the device.
// It shows the waveform page until told otherwise. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "gui/core/View.h"
#include "views/instrument/SampleGeneratorPages.h"
#include "views/prefs/EditorDoors.h"

#include <vector>

class TFilterDevice;
class TFocusRootView;
class TKorvaneSong;
class TObservable;
class TSampleEditorView;
class TSampleWaveView;
class TSampleNavigatorView;
class TSampleSplitMapView;
class TSampleModulationMatrixView;
class TSampleModulationPreviewView;
class TSampleModulationView;
class TSampleEffectsMixerView;
class TSampleEffectsView;
class TSwitchableView;

// The modulation page: the modulation matrix at the top, sized by its own preferred width, the
// curve preview right of it over the rest of the width, and the page view of the selected
// modulation set below both, at the height it asks for.
class TSampleModulationPageView : public TView {
public:
  explicit TSampleModulationPageView(TKorvaneSong* song, const TEditorDoors& doors = {});
  ~TSampleModulationPageView() override;
  void OnResized() override;

  TSampleModulationView& ModulationView() const { return *mpModulationView; }
  TSampleModulationMatrixView& MatrixView() const { return *mpMatrix; }
  TSampleModulationPreviewView& PreviewView() const { return *mpPreview; }
  void SetNavigator(TSampleNavigatorView* navigator);
  // The page's current target, -1 for none.
  int ShownTargetIndex() const;
  void SetShownTargetIndex(int target);

private:
  void OnMatrixWidthChanged(TObservable* sender, int code);

  TPtr<TSampleModulationView> mpModulationView;
  TPtr<TSampleModulationMatrixView> mpMatrix;
  TPtr<TSampleModulationPreviewView> mpPreview;
  TWeakPtr<TSampleNavigatorView> mpNavigator;
  int mModulationViewHeight = 0;
};

// The effects page: the mixer of the instrument's chains at the top, taking what the page
// below it leaves, and the page with the device list and the selected chain's editor at the
// height it asks for.
class TSampleEffectsPageView : public TView {
public:
  explicit TSampleEffectsPageView(TKorvaneSong* song, const TEditorDoors& doors = {});
  void OnResized() override;

  TSampleEffectsView& EffectsView() const { return *mpEffectsView; }
  TSampleEffectsMixerView& MixerView() const { return *mpMixer; }
  // Shows the device's chain editor and centres the device in it.
  void ShowDevice(TFilterDevice* device);
  TFilterDevice* ShownDevice() const;
  void SetNavigator(TSampleNavigatorView* navigator);

private:
  TPtr<TSampleEffectsView> mpEffectsView;
  TPtr<TSampleEffectsMixerView> mpMixer;
  TWeakPtr<TSampleNavigatorView> mpNavigator;
  TWeakPtr<TFilterDevice> mpShownDevice;
  int mEffectsViewHeight = 0;
};

// The waveform page: the sample editor page over the whole page; it follows the song's
// selected sample itself.
class TSampleWaveformPageView : public TView {
public:
  explicit TSampleWaveformPageView(TKorvaneSong* song, const TEditorDoors& doors = {});
  void OnResized() override;

  TSampleEditorView& Editor() const { return *mpEditor; }
  TSampleWaveView& WaveView() const;

private:
  TPtr<TSampleEditorView> mpEditor;
};

// The navigator's parts reach it only as their TSampleGeneratorPages (SampleGeneratorPages.h,
// which holds the page numbers), which it implements.
class TSampleGeneratorView : public TView, public TSampleGeneratorPages {
public:
  // The doors go on to the pages.
  explicit TSampleGeneratorView(TKorvaneSong* song, const TEditorDoors& doors = {});

  void OnResized() override;

  TWeakReferenceable* PagesObject() override { return this; }
  void ShowKeyzonesPage() override;
  void ShowSampleEditorPage() override;
  void ShowModulationPage() override;
  void ShowEffectsPage() override;
  // The current page, kNoPage when none of the four is shown.
  int CurrentPageIndex() const override;
  TSampleSplitMapView* KeyzonePage() const override { return mpKeyzoneMap.Get(); }
  bool IsWaveViewFocused() const override;
  // The view that takes the keyboard focus on the current page (the keyzone map when no page is
  // shown), or null when the page has none.
  TFocusRootView* CurrentPageFocusView() const;
  // Appends the current page's views that the focus cycles through, in order.
  void FocusCycleViews(std::vector<TFocusRootView*>& views) const;

  TView* PageView(TPage page) const;
  TSampleSplitMapView& KeyzoneMapView() const { return *mpKeyzoneMap; }
  TSampleWaveView& WaveView() const;
  TSampleModulationPageView& ModulationView() const { return *mpModulationPage; }
  TSampleEffectsPageView& EffectsView() const { return *mpEffectsPage; }

private:
  void ShowPage(TPage page);

  TPtr<TKorvaneSong> mpSong;
  TPtr<TSwitchableView> mpPages;
  TPtr<TView> mpKeyzonePage;
  TPtr<TSampleSplitMapView> mpKeyzoneMap;
  TPtr<TSampleWaveformPageView> mpWaveformPage;
  TPtr<TSampleModulationPageView> mpModulationPage;
  TPtr<TSampleEffectsPageView> mpEffectsPage;
};
