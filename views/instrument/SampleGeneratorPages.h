#pragma once

// TSampleGeneratorPages: what the sample navigator (TSampleNavigatorView), its sample list
// (TSampleNavigatorListView) and the sample properties panel (TSamplePropertiesView) ask of the
// sample generator view whose pages they steer, without knowing that view. The generator view
// (TSampleGeneratorView) implements it, so that it includes them and they never include it:
//
//   the navigator's parts ask                   for
//   PagesObject()                               the object whose death ends the hold
//   CurrentPageIndex()                          which page shows (the list's columns follow it)
//   ShowKeyzonesPage(), ShowSampleEditorPage(), a page to the front, where no page switcher of
//   ShowModulationPage(), ShowEffectsPage()     the editor frame does it
//   KeyzonePage()                               the keyzone page, whose zones the list selects
//   IsWaveViewFocused()                         whether the waveform holds the keyboard focus
//
//   new TSampleNavigatorView(generatorView, song);   // in the editor frame
//
// They hold it weakly (TSampleGeneratorPagesRef). GUI thread only.

#include "base/core/WeakInterfacePtr.h"
#include "base/core/WeakPtr.h"

class TSampleSplitMapView;

class TSampleGeneratorPages {
public:
  enum TPage : int {
    kNoPage = -1,
    kKeyzonePage = 0,
    kWaveformPage = 1,
    kModulationPage = 2,
    kEffectsPage = 3,
  };

  // ---- slots, in order
  virtual TWeakReferenceable* PagesObject() = 0;
  // The current page, kNoPage when none of the four is shown.
  virtual int CurrentPageIndex() const = 0;
  virtual void ShowKeyzonesPage() = 0;
  virtual void ShowSampleEditorPage() = 0;
  virtual void ShowModulationPage() = 0;
  virtual void ShowEffectsPage() = 0;
  virtual TSampleSplitMapView* KeyzonePage() const = 0;
  virtual bool IsWaveViewFocused() const = 0;

protected:
  TSampleGeneratorPages() = default;
  virtual ~TSampleGeneratorPages() = default;
};

// A weak hold of the generator view: null once it died.
using TSampleGeneratorPagesRef = TWeakInterfacePtr<TSampleGeneratorPages, &TSampleGeneratorPages::PagesObject>;
