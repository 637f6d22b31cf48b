#pragma once

// TPianoView: an on-screen piano of whole octaves. Clicking a key plays its note, either as
// live note input of the selected instrument or, with mSendsMidi, as MIDI from the source
// "Korvane Screen Keyboard" through the MIDI layer's input router (as if an external keyboard
// had played it). The keys show which notes the live input triggers, which notes the player
// sounds on the selected instrument (ShowPlayingNotes), one bound note with a dot, and sets of
// highlighted and dimmed notes. Keys are drawn with stretched skin bitmaps, of which the piano
// keeps the three newest sizes per picture.
//
//   TPtr<TPianoView> piano = new TPianoView(song, &boundNote, {0, 9});   // 120 keys
//   piano->mSendsMidi = true;
//   piano->SetHighlightModes(TPianoView::kShowTriggeredNotes | TPianoView::kShowPlayingNotes);
//
// Octave i of n spans R(i · w / n) .. R((i + 1) · w / n), so octaves tile any width without
// gaps; R rounds halves away from zero. Note-trigger notifications of the live input arrive on
// the GUI role; those for notes outside the shown octaves (120..127 among them) or for another
// instrument than the selected one are ignored. The live input, the MIDI input router and the
// playing song are reached through the doors the piano is made with; without them it plays and
// shows nothing of theirs. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/values/Range.h"
#include "document/Serializable.h"
#include "gui/core/FocusRootView.h"
#include "model/hooks/Door.h"
#include "views/common/ScreenKeyView.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class TEnginePlayPositions;
class TKorvaneSong;
class TLiveNoteInputHook;
class TMidiInputFeed;
class TStretchableBitmap;

// Fills the list with the notes the engine plays on the instrument (song instrument index),
// each with its velocity, through the play positions' door; empty without an engine. The
// pianos and the key zone map show what sounds by it.
void ReadEnginePlayingNotes(const TDoor<TEnginePlayPositions>& playPositions, int instrument,
                            std::vector<std::pair<int, int>>& notes);

class TPianoView : public TFocusRootView {
public:
  class TOctaveView;
  class TNoteView;

  // The bits of the highlight modes.
  static constexpr uint32_t kShowTriggeredNotes = 1;
  static constexpr uint32_t kShowPlayingNotes = 2;
  // The notes a key can name: note names cover 0..119 only.
  static constexpr int kLastNamedNote = 119;
  // The device name of the notes the piano sends as MIDI.
  static const char16_t* const kMidiSourceName;

  // Fills the list with the notes sounding on the instrument (song instrument index). The
  // default asks the player engine's playing song through the play positions' door.
  using TSoundingNotesSource = std::function<void(std::vector<int>& notes, int instrument)>;

  // octaves: the first and last octave shown, both included. boundNote may be null.
  TPianoView(TKorvaneSong* song, TValue<int>* boundNote, const TRange<int>& octaves,
             const TDoor<TEnginePlayPositions>& playPositions = {},
             const TDoor<TLiveNoteInputHook>& liveInput = {}, const TDoor<TMidiInputFeed>& midiInput = {});
  ~TPianoView() override;

  int FirstOctave() const { return mFirstOctave; }
  int LastOctave() const { return mLastOctave; }
  int OctaveCount() const { return mLastOctave - mFirstOctave + 1; }
  TOctaveView* OctaveView(int octave) const;
  // The key of the note, or null when its octave is not shown.
  TNoteView* NoteView(int note) const;
  TKorvaneSong* Song() const { return mpSong.Get(); }
  TValue<int>* BoundNote() const { return mBoundNote.Get(); }

  uint32_t HighlightModes() const { return mHighlightModes; }
  // A change sets every key's sounding state to Idle.
  void SetHighlightModes(uint32_t modes);
  // Nothing for a note whose octave is not shown.
  void ShowNoteDot(int note, bool on);
  // Every note must lie within the shown octaves. Nothing changes when the same notes are
  // marked in the same order already.
  void SetHighlightedNotes(const std::vector<int>& notes);
  void SetDimmedNotes(const std::vector<int>& notes);

  // R(width / octave count).
  int OctaveWidth() const;
  // The octave boundary (an octave view's left edge, or the last one's right edge) that a
  // scroll position snaps to.
  int NearestOctaveBoundary(int x) const;

  // A stretched copy of the skin picture at the size, from the cache of the three newest sizes
  // per path; white keys' pictures key out black. Throws TReadableException for a missing file.
  TPtr<TStretchableBitmap> GetStretchedBitmap(const TString& path, const TPointT<int>& size, bool whiteKey);
  int CachedBitmapCount(const TString& path) const;

  void SetSoundingNotesSource(TSoundingNotesSource source) { mSoundingNotesSource = std::move(source); }

  // ---- view operations
  void OnResized() override;
  void OnVisibilityChanged() override;
  void OnUpdate() override;
  // Never in plain mode: clicks then leave the keyboard focus where it is.
  bool ContainsFocusPoint(int x, int y, int modifiers) const override;

  // Keys played with the mouse go out as MIDI instead of live note input.
  bool mSendsMidi = false;
  // No keyboard focus from clicks, and the right button plays like the left.
  bool mPlainMode = false;

private:
  static void OnNoteTrigger(void* context, int instrument, int note, int velocity, bool on);
  void HandleNoteTrigger(int instrument, int note, bool on);
  void OnBoundNoteChanged(TObservable* sender, int code);
  void SetAllSoundingStatesIdle();
  // The notes whose flag is set, octave by octave and index by index.
  std::vector<int> MarkedNotes(bool TNoteView::*flag) const;
  void SetMarkedNotes(bool TNoteView::*flag, const std::vector<int>& notes);

  int mFirstOctave = 0;
  int mLastOctave = 0;
  std::vector<TPtr<TOctaveView>> mOctaveViews;
  TWeakPtr<TValue<int>> mBoundNote;
  uint32_t mHighlightModes = kShowTriggeredNotes;
  std::unordered_map<std::string, std::deque<TPtr<TStretchableBitmap>>> mBitmapCache;
  TPtr<TKorvaneSong> mpSong;
  TDoor<TLiveNoteInputHook> mLiveInput;
  TDoor<TMidiInputFeed> mMidiInput;
  TSoundingNotesSource mSoundingNotesSource;
  std::vector<int> mSoundingScratch;
  bool mListening = false;
};

class TPianoView::TOctaveView : public TView {
public:
  TOctaveView(TPianoView* piano, int octave);
  ~TOctaveView() override;

  int Octave() const { return mOctave; }
  // By the index within the octave, 0 = C … 11 = B.
  TNoteView* Key(int index) const { return mKeys[size_t(index)].Get(); }
  TPianoView* Piano() const { return mPiano.Get(); }

  void OnResized() override;

  static bool IsWhiteKey(int index);

private:
  int mOctave = 0;
  std::array<TPtr<TNoteView>, 12> mKeys;
  TWeakPtr<TPianoView> mPiano;
};

class TPianoView::TNoteView : public TScreenKeyView {
public:
  enum TSoundingState : int {
    kTriggered = 0,
    kPlaying = 1,
    kIdle = 2,
  };
  TNoteView(TOctaveView* octave, int note);
  ~TNoteView() override;

  int Note() const { return mNote; }
  int IndexInOctave() const { return mNote % 12; }
  bool IsWhite() const { return TOctaveView::IsWhiteKey(IndexInOctave()); }
  int SoundingState() const { return mSoundingState; }
  bool HasDot() const { return mHasDot; }
  bool IsHighlighted() const { return mIsHighlighted; }
  bool IsDimmed() const { return mIsDimmed; }
  bool IsDrawnPressed() const { return mSoundingState != kIdle || PressState() == kPressed; }
  // Redraws when the state changes.
  void SetSoundingState(int state);
  void SetFlag(bool TNoteView::*flag, bool on);
  TStretchableBitmap* PressedBitmap() const { return mPressedBitmap.Get(); }
  TStretchableBitmap* UnpressedBitmap() const { return mUnpressedBitmap.Get(); }

  // What drawing puts on the key at its current size: the label text (empty for none), and
  // the dot's radius (0 without a dot) and centre in window coordinates.
  TString LabelText() const;
  int DotRadius() const;
  TPointT<float> DotCentre() const;
  // The label rule by the key's width alone: none up to 8 px, the octave digit up to 32 px,
  // the note name from 33 px.
  static TString LabelForWidth(int note, int width);

  void OnResized() override;
  void Draw(TSurface& port) override;
  TString TooltipText() const override;
  bool OnRightButtonDown(int x, int y, int modifiers) override;

  // The marks; public members so that the piano can address them by pointer.
  bool mHasDot = false;
  bool mIsHighlighted = false;
  bool mIsDimmed = false;

protected:
  void PlayKey() override { SendNote(true); }
  void ReleaseKey() override { SendNote(false); }

private:
  void SendNote(bool on) const;
  // The dot's distance from the key's bottom; sets `labelFits` false when the dot takes the
  // label's place.
  int DotDistance(int radius, bool& labelFits) const;
  void FetchBitmaps();

  int mNote = 0;
  int mSoundingState = kIdle;
  TString mPressedBitmapPath;
  TString mUnpressedBitmapPath;
  TPtr<TStretchableBitmap> mPressedBitmap;
  TPtr<TStretchableBitmap> mUnpressedBitmap;
  TWeakPtr<TOctaveView> mOctave;
  TPtr<TKorvaneSong> mpSong;
  // The piano's, taken when the key is made.
  TDoor<TLiveNoteInputHook> mLiveInput;
};
