#pragma once

// TEditorPageSwitcher: how an editor below the frame brings another page of the editor to
// front without knowing the frame. The editor frame (views/frame) implements it; the instance's
// newest frame is the current switcher, and closing it makes the one before current again.
//
//   a double-clicked sample          ShowWaveformEditor()
//   the navigator's "Edit" button    ShowKeyzoneEditor()
//   a new modulation set             ShowModulationEditor()
//   a new effect chain               ShowEffectsEditor()
//   a file the browser loaded        ShowKeyzoneEditorUnfocused(), or
//                                    ShowSampleEditorPageUnfocused(kWaveformTab, kModulationTab
//                                    or kEffectsTab): the keyboard focus stays in the browser
//
//   if (TEditorPageSwitcher* pages = TEditorPageSwitcher::Instance()) {
//     pages->ShowWaveformEditor();
//   }
//   ShowWaveformEditorTab();      // the same, nothing without a switcher
//   if (!ShowWaveformEditorTab() && ownPages) {   // or a page of the caller's own
//     ownPages->ShowSampleEditorPage();
//   }
//
// Without a switcher (an editor shown on its own, as in a test) nothing happens: a caller that
// has a page of its own to show falls back to it. GUI thread only.

#include "base/globals/Singleton.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

class TEditorPageSwitcher : public TGloballyAccessible<TEditorPageSwitcher> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotEditorPageSwitcher;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotEditorPageSwitcherPrevious;

  // The editor's tabs, in the order the frame shows them.
  enum TTab : int {
    kNoTab = -1,
    kPhrasesTab = 0,
    kKeyzonesTab = 1,
    kWaveformTab = 2,
    kModulationTab = 3,
    kEffectsTab = 4,
    kMidiTab = 5,
    kTabCount = 6,
  };

  // ---- slots, in order
  virtual void ShowKeyzoneEditor() = 0;
  virtual void ShowKeyzoneEditorUnfocused() = 0;
  virtual void ShowWaveformEditor() = 0;
  virtual void ShowModulationEditor() = 0;
  virtual void ShowEffectsEditor() = 0;
  // The Waveform, Modulation or Effects tab, the keyboard focus left where it is.
  virtual void ShowSampleEditorPageUnfocused(int tab) = 0;

protected:
  TEditorPageSwitcher() = default;
  virtual ~TEditorPageSwitcher() = default;
};

// The current switcher's page; nothing without one, and false then, so that a caller with a
// page of its own can show that instead.
bool ShowKeyzoneEditorTab();
bool ShowWaveformEditorTab();
bool ShowModulationEditorTab();
bool ShowEffectsEditorTab();
