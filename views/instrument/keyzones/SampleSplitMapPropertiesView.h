#pragma once

// TSampleSplitMapPropertiesView: the strip below the keyzone map. It shows the active zone's
// base note, note range, velocity range and its two mapping switches, and writes every edit to
// all selected zones at once, one "Update Sample Mapping" undo step per edit; a zone keeps its
// own other range end (a low above its high raises the high, and the other way round). The
// overlap mode beside them is the instrument's and ignores the selection.
//
// Without an active zone it shows C-0 to B-9, base note C-4, velocities 00 to 7F and both
// switches on, all disabled. On a sliced instrument the number boxes are disabled and the
// switches stay usable. The controls are linked values that the update pass re-reads, so the
// strip follows the selection and the model by itself. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/values/Range.h"
#include "document/ObservableValue.h"
#include "gui/core/View.h"
#include "views/instrument/keyzones/SampleSplitMapPage.h"

#include <vector>

class TDynamicRowLayoutView;
class TInstrumentSampleGenerator;
class TKorvaneSong;
class TPopUpMenu;
class TSampleSplitMapping;
template <class T>
class TSwitchButton;
template <class T>
class TValueBox;

class TSampleSplitMapPropertiesView : public TView {
public:
  static constexpr int kHeight = 22;
  static constexpr int kHighestNote = 119;
  static constexpr int kHighestVelocity = 127;
  static constexpr int kDefaultBaseNote = 48;

  TSampleSplitMapPropertiesView(TSampleSplitMapPage* page, TKorvaneSong* song);

  void OnResized() override;

  TValueBox<int>& BaseNoteBox() const { return *mpBaseNoteBox; }
  TValueBox<int>& NoteLowBox() const { return *mpNoteLowBox; }
  TValueBox<int>& NoteHighBox() const { return *mpNoteHighBox; }
  TSwitchButton<bool>& KeyToPitchSwitch() const { return *mpKeyToPitchSwitch; }
  TValueBox<int>& VelocityLowBox() const { return *mpVelocityLowBox; }
  TValueBox<int>& VelocityHighBox() const { return *mpVelocityHighBox; }
  TSwitchButton<bool>& VelocityToVolumeSwitch() const { return *mpVelocityToVolumeSwitch; }
  TPopUpMenu& OverlapPopUp() const { return *mpOverlapPopUp; }

private:
  TSampleSplitMapping* ActiveMapping() const;
  std::vector<TSampleSplitMapping*> SelectedMappings() const;
  TInstrumentSampleGenerator* Generator() const;
  bool HasActiveZone() const;
  bool AreNumbersEditable() const;
  // Runs the edit on every selected zone inside one undo step.
  template <class TEdit>
  void EditSelectedMappings(TEdit edit);

  using TRangeMember = TObservableBaseType<int> TSampleSplitMapping::*;
  using TRangeSetter = void (TSampleSplitMapping::*)(const TRange<int>&);
  // The active zone's lower or upper end, the fallback without an active zone.
  int RangeEnd(TRangeMember start, TRangeMember end, bool high, int fallback) const;
  // Sets that end on every selected zone, clamped to 0 … limit, keeping each range ordered.
  void SetRangeEnd(TRangeMember start, TRangeMember end, TRangeSetter setter, bool high, int value, int limit);

  int BaseNote();
  void SetBaseNote(int note);
  int NoteLow();
  void SetNoteLow(int note);
  int NoteHigh();
  void SetNoteHigh(int note);
  bool KeyToPitch();
  void SetKeyToPitch(bool on);
  int VelocityLow();
  void SetVelocityLow(int velocity);
  int VelocityHigh();
  void SetVelocityHigh(int velocity);
  bool VelocityToVolume();
  void SetVelocityToVolume(bool on);
  int OverlapMode();
  void SetOverlapMode(int mode);

  TPtr<TDynamicRowLayoutView> mpRow;
  TSampleSplitMapPageRef mpPage;
  TPtr<TKorvaneSong> mpSong;
  TPtr<TValueBox<int>> mpBaseNoteBox;
  TPtr<TValueBox<int>> mpNoteLowBox;
  TPtr<TValueBox<int>> mpNoteHighBox;
  TPtr<TSwitchButton<bool>> mpKeyToPitchSwitch;
  TPtr<TValueBox<int>> mpVelocityLowBox;
  TPtr<TValueBox<int>> mpVelocityHighBox;
  TPtr<TSwitchButton<bool>> mpVelocityToVolumeSwitch;
  TPtr<TPopUpMenu> mpOverlapPopUp;
};
