/*
 * Builds a piano keyboard as octave views that each hold twelve key views, lights and marks the
 * keys, and sends their notes out. A key's sounding state has two writers: note triggers arrive
 * through a notifier, while OnUpdate polls the notes the player is sounding for the selected
 * instrument. Highlight, dim and dot are separate flags on the key, and the dot follows the bound
 * note value. Sizes flow downwards: the piano places the octaves, an octave places its keys, and a
 * resized key fetches its pictures from the bitmap cache that the piano keeps for all of them.
 */
#include "views/common/PianoView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/fonts/Font.h"
#include "app/graphics/surface/Surface.h"
#include "audio_io/midi/MidiInputRouter.h"
#include "audio_io/midi/MidiMessageFactories.h"
#include "audio_io/midi/MidiPorts.h"
#include "base/core/AssignIfChanged.h"
#include "base/text/NumberFormatting.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "dsp/converters/NoteNames.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "model/hooks/EditorEngine.h"
#include "model/hooks/LiveNoteInputHook.h"
#include "model/song/KorvaneSong.h"

#include <algorithm>
#include <cmath>

// SendNote names this as the source of the messages it posts to the MIDI router.
const char16_t* const TPianoView::kMidiSourceName = u"Korvane Screen Keyboard";

namespace {

// The share of the octave's width that each white key takes, C to B: three narrower keys
// around the two black keys, four wider around the three.
constexpr double kPianoWhiteKeyShares[7] = {5.0 / 36, 5.0 / 36, 5.0 / 36, 7.0 / 48, 7.0 / 48, 7.0 / 48, 7.0 / 48};
// Semitones above the octave's C, in the same order as kPianoWhiteKeyShares: entry 3 is F,
// semitone 5, with a share of 7/48.
constexpr int kPianoWhiteKeyIndexes[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kPianoBlackKeyIndexes[5] = {1, 3, 6, 8, 10};
// Black keys reach this far down the octave.
constexpr double kPianoBlackKeyDepth = 0.675;
// Left of the label: up to this key width there is no label, up to the next only the digit.
constexpr int kPianoLabelWidthNone = 8;
constexpr int kPianoLabelWidthDigit = 32;
constexpr int kPianoLabelHeight = 16;

const char16_t* const kPianoWhitePressedBitmap = u"Icons/Keyboard_Fullnote_Pressed.bmp";
const char16_t* const kPianoWhiteUnpressedBitmap = u"Icons/Keyboard_Fullnote_Unpressed.bmp";
const char16_t* const kPianoBlackPressedBitmap = u"Icons/Keyboard_Halfnote_Pressed.bmp";
const char16_t* const kPianoBlackUnpressedBitmap = u"Icons/Keyboard_Halfnote_Unpressed.bmp";

// Halves away from zero.
int PianoRound(double value) { return int(std::lround(value)); }

// Adapts ReadEnginePlayingNotes to the form of mSoundingNotesSource by dropping the velocities.
void ReadPlayerSoundingNotes(const TDoor<TEnginePlayPositions>& playPositions, std::vector<int>& notes,
                             int instrument) {
  std::vector<std::pair<int, int>> playing;
  ReadEnginePlayingNotes(playPositions, instrument, playing);
  notes.clear();
  for (const auto& [note, velocity] : playing) {
    notes.push_back(note);
  }
}

// Without a song the result is −1, and HandleNoteTrigger and OnUpdate compare or query with that.
int PianoSelectedInstrument(const TKorvaneSong* song) { return song ? song->mSelectedInstrumentIndex.Value() : -1; }

}  // namespace

void ReadEnginePlayingNotes(const TDoor<TEnginePlayPositions>& playPositions, int instrument,
                            std::vector<std::pair<int, int>>& notes) {
  // Cleared before the door is opened, so without an engine the caller gets an empty list and not
  // the notes of the call before.
  notes.clear();
  const TEnginePlayPositions* engine = playPositions.Open();
  if (!engine) {
    return;
  }
  std::vector<TEnginePlayPositions::TPlayingNote> playing;
  engine->PlayingNotesOfInstrument(instrument, playing);
  for (const TEnginePlayPositions::TPlayingNote& entry : playing) {
    notes.emplace_back(entry.mNote, entry.mVelocity);
  }
}

// ---- TPianoView

TPianoView::TPianoView(TKorvaneSong* song, TValue<int>* boundNote, const TRange<int>& octaves,
                       const TDoor<TEnginePlayPositions>& playPositions,
                       const TDoor<TLiveNoteInputHook>& liveInput, const TDoor<TMidiInputFeed>& midiInput)
    : mFirstOctave(octaves.Min()),
      mLastOctave(std::max(octaves.Min(), octaves.Max())),
      mBoundNote(boundNote),
      mpSong(song),
      mLiveInput(liveInput),
      mMidiInput(midiInput),
      mSoundingNotesSource([playPositions](std::vector<int>& notes, int instrument) {
        ReadPlayerSoundingNotes(playPositions, notes, instrument);
      }) {
  // The views are stored in ascending order without gaps, because OctaveView finds one by its
  // distance from mFirstOctave. The last octave is never below the first, so there is at least one
  // view.
  for (int octave = mFirstOctave; octave <= mLastOctave; ++octave) {
    TPtr<TOctaveView> view(new TOctaveView(this, octave));
    mOctaveViews.push_back(view);
    InsertChild(view.Get(), ChildCount());
  }
  // mListening records that the notifier was really added, so that the destructor removes only
  // what was registered here.
  if (TLiveNoteInputHook* input = mLiveInput.Open()) {
    input->AddNoteTriggerNotifier(&TPianoView::OnNoteTrigger, this);
    mListening = true;
  }
  if (TValue<int>* bound = mBoundNote.Get()) {
    bound->AddNotifier(this, &TPianoView::OnBoundNoteChanged);
    // A value of −1 stands for no note, so no dot is shown at the start.
    if (bound->Value() != -1) {
      ShowNoteDot(bound->Value(), true);
    }
  }
}

// Both notifiers hold a plain pointer to this view and must go before it does. The hook and the
// bound value are looked up again here, as either may be gone by now.
TPianoView::~TPianoView() {
  if (mListening) {
    if (TLiveNoteInputHook* input = mLiveInput.Open()) {
      input->RemoveNoteTriggerNotifier(&TPianoView::OnNoteTrigger, this);
    }
  }
  if (TValue<int>* bound = mBoundNote.Get()) {
    bound->RemoveNotifier(this, &TPianoView::OnBoundNoteChanged);
  }
}

TPianoView::TOctaveView* TPianoView::OctaveView(int octave) const {
  if (octave < mFirstOctave || octave > mLastOctave) {
    return nullptr;
  }
  return mOctaveViews[size_t(octave - mFirstOctave)].Get();
}

TPianoView::TNoteView* TPianoView::NoteView(int note) const {
  // Division rounds towards zero, so −1 / 12 is 0 and −1 % 12 is −1: without this test a negative
  // note could ask octave 0 for key −1. Note 61 gives octave 5, key 1.
  if (note < 0) {
    return nullptr;
  }
  TOctaveView* octave = OctaveView(note / 12);
  return octave ? octave->Key(note % 12) : nullptr;
}

void TPianoView::SetHighlightModes(uint32_t modes) {
  if (!AssignIfChanged(mHighlightModes, modes)) {
    return;
  }
  // A key lit by a mode that is now off would have nothing left to turn it off, so all keys start
  // again from idle.
  SetAllSoundingStatesIdle();
}

void TPianoView::SetAllSoundingStatesIdle() {
  for (const TPtr<TOctaveView>& octave : mOctaveViews) {
    for (int index = 0; index < 12; ++index) {
      octave->Key(index)->SetSoundingState(TNoteView::kIdle);
    }
  }
}

void TPianoView::ShowNoteDot(int note, bool on) {
  if (TNoteView* key = NoteView(note)) {
    key->SetFlag(&TNoteView::mHasDot, on);
  }
}

// The flag is a pointer to member, so one walk serves highlight, dim and dot alike. Octaves and
// keys are visited upwards, which makes the result ascending.
std::vector<int> TPianoView::MarkedNotes(bool TNoteView::*flag) const {
  std::vector<int> notes;
  for (const TPtr<TOctaveView>& octave : mOctaveViews) {
    for (int index = 0; index < 12; ++index) {
      const TNoteView* key = octave->Key(index);
      if (key->*flag) {
        notes.push_back(key->Note());
      }
    }
  }
  return notes;
}

void TPianoView::SetMarkedNotes(bool TNoteView::*flag, const std::vector<int>& notes) {
  // MarkedNotes is ascending and without duplicates, so this shortcut catches a list given in the
  // same form. A list in another order, or with notes outside the octaves, takes the long way to
  // the same marks.
  if (MarkedNotes(flag) == notes) {
    return;
  }
  // Cleared in place first and set afterwards, so a key marked before and after is redrawn
  // only when its mark really changes at the end (SetFlag compares).
  std::vector<TNoteView*> marked;
  for (int note : notes) {
    if (TNoteView* key = NoteView(note)) {
      marked.push_back(key);
    }
  }
  for (const TPtr<TOctaveView>& octave : mOctaveViews) {
    for (int index = 0; index < 12; ++index) {
      TNoteView* key = octave->Key(index);
      key->SetFlag(flag, std::find(marked.begin(), marked.end(), key) != marked.end());
    }
  }
}

void TPianoView::SetHighlightedNotes(const std::vector<int>& notes) { SetMarkedNotes(&TNoteView::mIsHighlighted, notes); }

void TPianoView::SetDimmedNotes(const std::vector<int>& notes) { SetMarkedNotes(&TNoteView::mIsDimmed, notes); }

// The rounded average. A single octave may be a pixel wider or narrower, because OnResized rounds
// the edges and not the widths.
int TPianoView::OctaveWidth() const { return PianoRound(double(Width()) / OctaveCount()); }

// Finds the first octave that starts at or right of x and picks the nearer of its edge and the one
// before; a tie goes right. With edges at 0 and 100, x = 40 gives 0 and x = 50 gives 100.
int TPianoView::NearestOctaveBoundary(int x) const {
  for (size_t i = 1; i < mOctaveViews.size(); ++i) {
    const int edge = mOctaveViews[i]->Position().mX;
    if (edge >= x) {
      const int previous = mOctaveViews[i - 1]->Position().mX;
      return x - previous < edge - x ? previous : edge;
    }
  }
  const TOctaveView& last = *mOctaveViews.back();
  return last.Position().mX + last.Width();
}

// Keys of equal size and picture share one stretched copy. Rounding makes neighbouring keys differ
// by a pixel, so several sizes are kept for each path.
TPtr<TStretchableBitmap> TPianoView::GetStretchedBitmap(const TString& path, const TPointT<int>& size,
                                                       bool whiteKey) {
  std::deque<TPtr<TStretchableBitmap>>& copies = mBitmapCache[path.ToStdString(TString::kEncodingUtf8)];
  for (const TPtr<TStretchableBitmap>& copy : copies) {
    if (copy->Size() == size) {
      return copy;
    }
  }
  TPtr<TStretchableBitmap> copy(new TStretchableBitmap(path, size));
  if (whiteKey) {
    copy->SetColorKey(true, TColor(0, 0, 0));
  }
  // At most three sizes stay for a path. The one stored first is dropped, however recently it was
  // used; keys that hold it keep their own reference.
  if (copies.size() > 2) {
    copies.pop_front();
  }
  copies.push_back(copy);
  return copy;
}

int TPianoView::CachedBitmapCount(const TString& path) const {
  // Looked up with find, since operator[] would add an empty entry for a path that was never
  // loaded.
  const auto found = mBitmapCache.find(path.ToStdString(TString::kEncodingUtf8));
  return found == mBitmapCache.end() ? 0 : int(found->second.size());
}

void TPianoView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const double width = Width();
  const double count = OctaveCount();
  // Each edge is computed from the full width, so one octave ends exactly where the next begins
  // and no rounding error adds up. A width of 100 with three octaves gives edges 0, 33, 67 and
  // 100.
  for (size_t i = 0; i < mOctaveViews.size(); ++i) {
    const int x = PianoRound(double(i) * width / count);
    const int next = PianoRound(double(i + 1) * width / count);
    mOctaveViews[i]->SetPosition(x, 0);
    mOctaveViews[i]->SetSize(next - x, Height());
  }
}

void TPianoView::OnVisibilityChanged() {
  TFocusRootView::OnVisibilityChanged();
  // HandleNoteTrigger ignores triggers while the view is hidden, so a note-off may have been
  // missed. Going idle here keeps such a key from staying lit.
  if (IsVisibleInTree()) {
    SetAllSoundingStatesIdle();
  }
}

void TPianoView::OnUpdate() {
  if (!(mHighlightModes & kShowPlayingNotes) || !IsVisibleInTree() || !mSoundingNotesSource) {
    return;
  }
  // The scratch list is a member so that its storage is reused from one update to the next.
  mSoundingScratch.clear();
  mSoundingNotesSource(mSoundingScratch, PianoSelectedInstrument(mpSong.Get()));
  for (const TPtr<TOctaveView>& octave : mOctaveViews) {
    for (int index = 0; index < 12; ++index) {
      TNoteView* key = octave->Key(index);
      const bool sounding =
          std::find(mSoundingScratch.begin(), mSoundingScratch.end(), key->Note()) != mSoundingScratch.end();
      // A triggered key waits for its own note-off, whatever the player does meanwhile.
      if (key->SoundingState() == TNoteView::kIdle && sounding) {
        key->SetSoundingState(TNoteView::kPlaying);
      } else if (key->SoundingState() == TNoteView::kPlaying && !sounding) {
        key->SetSoundingState(TNoteView::kIdle);
      }
    }
  }
}

bool TPianoView::ContainsFocusPoint(int x, int y, int modifiers) const {
  // In plain mode the piano never offers itself as a focus target.
  return !mPlainMode && TFocusRootView::ContainsFocusPoint(x, y, modifiers);
}

// The notifier takes a plain function, so the view travels as the context, as registered in the
// constructor. The velocity is not used.
void TPianoView::OnNoteTrigger(void* context, int instrument, int note, int velocity, bool on) {
  static_cast<TPianoView*>(context)->HandleNoteTrigger(instrument, note, on);
}

void TPianoView::HandleNoteTrigger(int instrument, int note, bool on) {
  if (!IsVisibleInTree() || !(mHighlightModes & kShowTriggeredNotes) || note < 0 || note > kLastNamedNote ||
      instrument != PianoSelectedInstrument(mpSong.Get())) {
    return;
  }
  if (TNoteView* key = NoteView(note)) {
    // A note-off also idles a key that OnUpdate had set to playing; if the player still sounds the
    // note, the next update lights it again.
    key->SetSoundingState(on ? TNoteView::kTriggered : TNoteView::kIdle);
  }
}

// The value is read on both notices: before the change it is the old note, whose dot goes, and
// afterwards the new one, whose dot appears. Going from 60 to 64 clears 60 and then marks 64. A
// value of −1 matches no key.
void TPianoView::OnBoundNoteChanged(TObservable* sender, int code) {
  TValue<int>* bound = mBoundNote.Get();
  if (!bound || (code != TObservable::kWillChange && code != TObservable::kDidChange)) {
    return;
  }
  ShowNoteDot(bound->Value(), code == TObservable::kDidChange);
}

// ---- TPianoView::TOctaveView

TPianoView::TOctaveView::TOctaveView(TPianoView* piano, int octave) : mOctave(octave), mPiano(piano) {
  // mKeys is indexed by semitone, whereas the child order below puts white keys before black ones.
  // Look keys up through mKeys, not by child index.
  for (int index = 0; index < 12; ++index) {
    mKeys[size_t(index)] = new TNoteView(this, octave * 12 + index);
  }
  // The black keys come last: they lie on top for drawing and hit testing.
  for (int index : kPianoWhiteKeyIndexes) {
    InsertChild(mKeys[size_t(index)].Get(), ChildCount());
  }
  for (int index : kPianoBlackKeyIndexes) {
    InsertChild(mKeys[size_t(index)].Get(), ChildCount());
  }
}

TPianoView::TOctaveView::~TOctaveView() = default;

bool TPianoView::TOctaveView::IsWhiteKey(int index) {
  return std::find(std::begin(kPianoWhiteKeyIndexes), std::end(kPianoWhiteKeyIndexes), index) !=
         std::end(kPianoWhiteKeyIndexes);
}

// White keys follow their shares and black keys a grid of twelfths. At a width of 144 the white
// keys start at 0, 20, 40, 60, 81, 102 and 123, and the black ones, 12 wide, at 12, 36, 72, 96 and
// 120.
void TPianoView::TOctaveView::OnResized() {
  const double width = Width();
  double placed = 0.0;
  for (int i = 0; i < 7; ++i) {
    const double keyWidth = kPianoWhiteKeyShares[i] * width;
    const int x = PianoRound(placed);
    TNoteView* key = mKeys[size_t(kPianoWhiteKeyIndexes[i])].Get();
    key->SetPosition(x, 0);
    key->SetSize(PianoRound(placed + keyWidth) - x, Height());
    // The sum stays unrounded; adding rounded widths would let the last key miss the octave's
    // right edge.
    placed += keyWidth;
  }
  const int blackWidth = PianoRound(width / 12.0);
  const int blackHeight = int(Height() * kPianoBlackKeyDepth);
  for (int index : kPianoBlackKeyIndexes) {
    TNoteView* key = mKeys[size_t(index)].Get();
    key->SetPosition(PianoRound(index * width / 12.0), 0);
    key->SetSize(blackWidth, blackHeight);
  }
}

// ---- TPianoView::TNoteView

TPianoView::TNoteView::TNoteView(TOctaveView* octave, int note)
    : mNote(note),
      mOctave(octave),
      mpSong(octave->Piano() ? octave->Piano()->Song() : nullptr),
      mLiveInput(octave->Piano() ? octave->Piano()->mLiveInput : TDoor<TLiveNoteInputHook>()) {
  // A key's colour never changes, so its two picture paths are chosen once here. The pictures
  // themselves are loaded when the key gets a size.
  const bool white = IsWhite();
  mPressedBitmapPath = TString(white ? kPianoWhitePressedBitmap : kPianoBlackPressedBitmap);
  mUnpressedBitmapPath = TString(white ? kPianoWhiteUnpressedBitmap : kPianoBlackUnpressedBitmap);
}

TPianoView::TNoteView::~TNoteView() = default;

void TPianoView::TNoteView::SetSoundingState(int state) {
  if (AssignIfChanged(mSoundingState, state)) {
    Invalidate();
  }
}

void TPianoView::TNoteView::SetFlag(bool TNoteView::*flag, bool on) {
  if (AssignIfChanged(this->*flag, on)) {
    Invalidate();
  }
}

// Both limits are inclusive: for note 60 a width of 8 gives no label, 9 to 32 give "5", and 33 or
// more the full note name.
TString TPianoView::TNoteView::LabelForWidth(int note, int width) {
  if (width <= kPianoLabelWidthNone) {
    return TString();
  }
  if (width <= kPianoLabelWidthDigit) {
    return IntToString(note / 12, TString("%d"));
  }
  return NoteNumberToText(note, TRange<int>(0, kLastNamedNote), kLastNamedNote + 1);
}

// The radius follows the octave's width and not the key's, so that white and black keys get dots
// of equal size. An octave 150 wide gives 3.
int TPianoView::TNoteView::DotRadius() const {
  if (!mHasDot) {
    return 0;
  }
  const TOctaveView* octave = mOctave.Get();
  const int octaveWidth = octave ? octave->Width() : Width() * 12;
  return octaveWidth < 120 ? 2 : octaveWidth < 156 ? 3 : octaveWidth < 204 ? 4 : 5;
}

// Returns how far the dot's centre lies above the key's bottom, and whether a label still has room
// beneath it. For radius 2, a white key 100 high leaves 33 pixels below the black keys, more than
// the 20 needed, so the result is 16. At 60 high just 20 are left, so it is 7 without a label.
int TPianoView::TNoteView::DotDistance(int radius, bool& labelFits) const {
  labelFits = true;
  if (!IsWhite()) {
    return int(Height() * 0.25);
  }
  const TOctaveView* octave = mOctave.Get();
  const int octaveHeight = octave ? octave->Height() : Height();
  if (Height() - int(octaveHeight * kPianoBlackKeyDepth) > radius + 18) {
    return 16;
  }
  // Little room below the black keys: the dot goes down to where the label would be.
  labelFits = false;
  return 7;
}

TPointT<float> TPianoView::TNoteView::DotCentre() const {
  bool labelFits = true;
  const TRectT<int> r = AbsoluteRect();
  // A pressed key's dot moves down two pixels, the same shift that Draw gives the label.
  const int pressedOffset = IsDrawnPressed() ? 2 : 0;
  return {float(r.mX) + float(r.mWidth) / 2.0f,
          float(r.mY + r.mHeight - DotDistance(DotRadius(), labelFits) + pressedOffset)};
}

TString TPianoView::TNoteView::LabelText() const {
  const TOctaveView* octave = mOctave.Get();
  const TPianoView* piano = octave ? octave->Piano() : nullptr;
  // Only the C keys carry a label, and only when there are several octaves to tell apart.
  if (IndexInOctave() != 0 || !piano || piano->OctaveCount() < 2) {
    return TString();
  }
  if (mHasDot) {
    bool labelFits = true;
    // Called for labelFits alone; the distance itself is not needed here.
    DotDistance(DotRadius(), labelFits);
    if (!labelFits) {
      return TString();
    }
  }
  return LabelForWidth(mNote, Width());
}

void TPianoView::TNoteView::FetchBitmaps() {
  TPianoView* piano = mOctave.Get() ? mOctave.Get()->Piano() : nullptr;
  if (!piano || IsUnsized()) {
    return;
  }
  // A skin without the key pictures leaves the keys plain; the picture is tried again at the
  // next resize.
  try {
    // A picture is fetched again only when its size no longer matches the key. If the unpressed
    // one throws, the pressed one is not tried in this call.
    if (!mUnpressedBitmap || mUnpressedBitmap->Size() != Size()) {
      mUnpressedBitmap = piano->GetStretchedBitmap(mUnpressedBitmapPath, Size(), IsWhite());
    }
    if (!mPressedBitmap || mPressedBitmap->Size() != Size()) {
      mPressedBitmap = piano->GetStretchedBitmap(mPressedBitmapPath, Size(), IsWhite());
    }
  } catch (const TReadableException&) {
  }
}

void TPianoView::TNoteView::OnResized() { FetchBitmaps(); }

// Paints from back to front: frame, background, picture, highlight, dot, label. Without pictures
// the frame and background still show a usable key.
void TPianoView::TNoteView::Draw(TSurface& port) {
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  const TRectT<int> r = AbsoluteRect();
  const bool pressed = IsDrawnPressed();
  const bool white = IsWhite();
  const int pressedOffset = pressed ? 2 : 0;
  // The picture is drawn over the background fill, so a lower alpha lets that colour through and
  // the key looks faded.
  const float alpha = mIsDimmed ? (white ? 0.75f : 0.35f) : 1.0f;
  const TColor black(0, 0, 0);

  port.DrawRect(r, black, 1.0f);
  port.FillRect({r.mX + 1, r.mY + 1, r.mWidth - 2, r.mHeight - 2}, colours->mMain_Back.Value(), 1.0f);
  if (TStretchableBitmap* bitmap = pressed ? mPressedBitmap.Get() : mUnpressedBitmap.Get()) {
    try {
      bitmap->Draw(port, {r.mX, r.mY}, alpha);
    } catch (const TReadableException&) {
    }
  }
  // A pressed key shows no highlight; its picture and the selection font colour of its dot and
  // label set it apart.
  if (!pressed) {
    if (mNote == 0) {
      port.DrawVerticalLine({r.mX, r.mY}, r.mHeight - 2, black, 1.0f);
    }
    if (mIsHighlighted) {
      // A key narrower than 5 pixels is tinted over its whole area, as insetting would leave too
      // little of it.
      const TRectT<int> area = r.mWidth < 5 ? r : TRectT<int>{r.mX, r.mY + 1, r.mWidth - 1, r.mHeight - 2};
      port.FillRect(area, colours->mSelection_Back.Value(), white ? 0.35f : 0.5f);
    }
  }
  if (mHasDot) {
    const TColor dotColour = pressed ? colours->mSelection_Font.Value() : white ? black : TColor(255, 255, 255);
    port.FillCircle(DotCentre(), float(DotRadius()), dotColour, 1.0f);
  }
  const TString label = LabelText();
  if (!label.IsEmpty()) {
    const TColor labelColour = pressed ? colours->mSelection_Font.Value() : TColor(250, 50, 0);
    const TRectT<int> area{r.mWidth < 12 ? r.mX - 1 : r.mX, r.mY + r.mHeight + pressedOffset - kPianoLabelHeight,
                           r.mWidth, kPianoLabelHeight};
    DrawTextInRect(port, area, label, kTextAlignCentre, labelColour, kFontRoleStandard);
  }
}

TString TPianoView::TNoteView::TooltipText() const {
  return NoteNumberToText(mNote, TRange<int>(0, kLastNamedNote), kLastNamedNote + 1);
}

// Outside plain mode a right click sets the bound note to this key, and the value's notices then
// move the dot. The click counts as handled even when no value is bound.
bool TPianoView::TNoteView::OnRightButtonDown(int x, int y, int modifiers) {
  const TOctaveView* octave = mOctave.Get();
  TPianoView* piano = octave ? octave->Piano() : nullptr;
  if (piano && piano->mPlainMode) {
    return OnLeftButtonDown(x, y, modifiers);
  }
  if (TValue<int>* bound = piano ? piano->BoundNote() : nullptr) {
    bound->SetValue(mNote);
  }
  return true;
}

// A note takes one route only: as a MIDI message through the input router when mSendsMidi is set,
// otherwise through the live input hook.
void TPianoView::TNoteView::SendNote(bool on) const {
  const TOctaveView* octave = mOctave.Get();
  const TPianoView* piano = octave ? octave->Piano() : nullptr;
  if (piano && piano->mSendsMidi) {
    const TMidiInputFeed* midi = piano->mMidiInput.Open();
    if (!midi) {
      // With no MIDI feed open the note is dropped; it does not fall back to the live input hook.
      return;
    }
    // A screen key has no velocity of its own, so note-ons on this route go out at 127, the MIDI
    // maximum.
    const TMidiMessage message = on ? MakeTimedNoteOnMessage(0, mNote, 127) : MakeTimedMidiMessage(0, mNote);
    PostRouterMessage(midi->InputRouter(), TString(kMidiSourceName), message, midi->IsProcessingEnabled());
    return;
  }
  if (TLiveNoteInputHook* input = mLiveInput.Open()) {
    if (on) {
      input->PostViewNoteOn(mNote);
    } else {
      input->PostViewNoteOff(mNote);
    }
  }
}
