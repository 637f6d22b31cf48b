#pragma once

// TInstrumentPhraseMapPropertiesView: the one-row bar of the phrase page that edits how the
// phrase or mapping in the key map's focus plays: the song's edit mode and tempo, the phrase's
// lines per beat, shuffle and autoseek, and the trigger options (loop on or off, loop start
// and end line, key tracking and base note). It shows the map frame's current phrase and
// trigger options; an edit applies to the strip's target phrases and trigger options (every
// selected mapping in "Keymap" mode, else the generator's selected phrase) as one undo step.
//
// Script phrases show only the tempo, the autoseek switch and the key tracking. Without a
// current phrase or mapping every control but the tempo box and the edit switch is disabled
// and shows its default. The loop lines follow the pattern editor's hexadecimal preference. The
// tempo box shows and asks for the engine's tempo through the timing door.
//
//   TPtr<TInstrumentPhraseMapPropertiesView> bar =
//       new TInstrumentPhraseMapPropertiesView(song, &content->MapView(), 0, 0, doors.mTiming);
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/core/View.h"
#include "model/hooks/Door.h"

#include <functional>

template <class T>
class TConstLinkedViewValue;
template <class T>
class TSwitchButton;
template <class T>
class TValueBox;
class TDynamicRowLayoutView;
class TEngineTiming;
class TInstrumentPhrase;
class TInstrumentPhraseMapView;
class TInstrumentPhraseTriggerOptions;
class TKorvaneSong;
class TObservable;
class TPopUpMenu;
class TRecolorableBitmapView;

class TInstrumentPhraseMapPropertiesView : public TView {
public:
  static constexpr int kControlHeight = 18;
  static constexpr int kDefaultLinesPerBeat = 4;
  static constexpr int kDefaultLoopEnd = 32;
  static constexpr int kDefaultBaseNote = 48;

  TInstrumentPhraseMapPropertiesView(TKorvaneSong* song, TInstrumentPhraseMapView* mapView, int kind,
                                     int option, const TDoor<TEngineTiming>& timing = {});
  ~TInstrumentPhraseMapPropertiesView() override;

  void OnSkinChanged() override;
  void OnResized() override;

  void UpdateLoopLineFormats();
  void UpdateRowVisibility();
  void UpdateEnabledStates();

  // ---- the controls (the edit and tempo rows exist only for the plug-in's own song, the
  // autoseek switch only for other songs)
  TDynamicRowLayoutView& Row() const { return *mpRow; }
  TSwitchButton<bool>* EditSwitch() const { return mpEditSwitch.Get(); }
  TValueBox<float>* TempoBox() const { return mpTempoBox.Get(); }
  TValueBox<int>& LinesPerBeatBox() const { return *mpLinesPerBeatBox; }
  TValueBox<int>& ShuffleBox() const { return *mpShuffleBox; }
  TSwitchButton<bool>* AutoseekSwitch() const { return mpAutoseekSwitch.Get(); }
  TSwitchButton<bool>& LoopSwitch() const { return *mpLoopSwitch; }
  TValueBox<int>& LoopStartBox() const { return *mpLoopStartBox; }
  TValueBox<int>& LoopEndBox() const { return *mpLoopEndBox; }
  TPopUpMenu& KeyTrackingPopUp() const { return *mpKeyTrackingPopUp; }
  TValueBox<int>& BaseNoteBox() const { return *mpBaseNoteBox; }
  TView* EditRow() const { return mpEditRow.Get(); }
  TView* TempoRow() const { return mpTempoRow.Get(); }
  TView& LinesPerBeatRow() const { return *mpLinesPerBeatRow; }
  TView& ShuffleRow() const { return *mpShuffleRow; }
  TView& LoopRow() const { return *mpLoopRow; }
  TView& KeyTrackingRow() const { return *mpKeyTrackingRow; }

  // ---- what the controls show and set
  float Tempo();
  void SetTempo(float tempo);
  int LinesPerBeat();
  void SetLinesPerBeat(int lines);
  int Shuffle();
  void SetShuffle(int amount);
  bool Autoseek();
  void SetAutoseek(bool on);
  bool Loop();
  void SetLoop(bool on);
  int LoopStart();
  void SetLoopStart(int line);
  int LoopEnd();
  void SetLoopEnd(int line);
  int KeyTracking();
  void SetKeyTracking(int mode);
  int BaseNote();
  void SetBaseNote(int note);
  bool EditMode();
  void SetEditMode(bool on);

private:
  TInstrumentPhrase* CurrentPhrase() const;
  TInstrumentPhraseTriggerOptions* CurrentTriggerOptions() const;
  // One undo step over the target phrases with their trigger options (either may be null).
  void EditTargets(const std::function<void(TInstrumentPhrase*, TInstrumentPhraseTriggerOptions*)>& edit);
  int CurrentPlaybackMode();
  void FollowPlaybackMode();

  TPtr<TDynamicRowLayoutView> mpRow;
  TPtr<TView> mpEditRow;
  TPtr<TView> mpEditDivider;
  TPtr<TView> mpTempoRow;
  TPtr<TView> mpLinesPerBeatRow;
  TPtr<TView> mpLinesPerBeatDivider;
  TPtr<TView> mpShuffleRow;
  TPtr<TView> mpShuffleDivider;
  TPtr<TView> mpLoopRow;
  TPtr<TView> mpLoopDivider;
  TPtr<TView> mpKeyTrackingRow;
  TPtr<TSwitchButton<bool>> mpEditSwitch;
  TPtr<TValueBox<float>> mpTempoBox;
  TPtr<TValueBox<int>> mpLinesPerBeatBox;
  TPtr<TValueBox<int>> mpShuffleBox;
  TPtr<TSwitchButton<bool>> mpAutoseekSwitch;
  TPtr<TSwitchButton<bool>> mpLoopSwitch;
  TPtr<TValueBox<int>> mpLoopStartBox;
  TPtr<TValueBox<int>> mpLoopEndBox;
  TPtr<TRecolorableBitmapView> mpMidiIcon;
  TPtr<TPopUpMenu> mpKeyTrackingPopUp;
  TPtr<TValueBox<int>> mpBaseNoteBox;
  TConstLinkedViewValue<int>* mpPlaybackMode = nullptr;
  TWeakPtr<TInstrumentPhraseMapView> mpMapView;
  TPtr<TKorvaneSong> mpSong;
  TDoor<TEngineTiming> mTiming;
};
