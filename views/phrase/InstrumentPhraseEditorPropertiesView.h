#pragma once

// The phrase editor's properties panel below the grid: the edit step, and the note, sample,
// volume, panning, delay and sample effect of the cell under the phrase's cursor, each part
// with the switch that shows or hides its sub-column, a label naming the command in the cell
// (bright for the part under the cursor) and a control that edits the value. Every edit goes
// through the phrase's line storage, so each is one undoable line change; the panel records
// no undo step of its own.
//
// Volume and panning sliders map the two-character values with integer arithmetic: an empty
// value reads the slider's rest value (128 volume, 64 panning) and writing it stores the empty
// value; a plain value up to 0x80 reads as that byte; a command reads its amount digit d as
// d × 128 / 15 and a slider value v writes the digit v × 15 / 128 behind the kept letter.
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/values/Color.h"
#include "gui/core/View.h"
#include "model/pattern/CharacterPair.h"

#include <array>
#include <vector>

template <class T>
class TMiniSlider;
template <class T>
class TSwitchButton;
template <class T>
class TValueBox;
class TButton;
class TInstrumentPhrase;
class TKorvaneInstrument;
class TKorvaneSong;
class TObservable;
class TPatternLine;
class TPatternMasterFont;
class TPopUpMenu;
class TTextView;
struct TPatternLineNoteColumn;

class TInstrumentPhraseEditorPropertiesView : public TView {
public:
  static constexpr int kHeight = 44;
  static constexpr int kVolumeRest = 128;
  static constexpr int kPanningRest = 64;
  static constexpr int kMaxSampleEntries = 254;

  TInstrumentPhraseEditorPropertiesView(TKorvaneSong* song, const TPtr<TPatternMasterFont>& master);
  ~TInstrumentPhraseEditorPropertiesView() override;

  void OnUpdate() override;
  void OnResized() override;
  void OnSkinChanged() override;

  // ---- value mapping
  static int SliderValueOf(TCharacterPair value, int rest);
  static TCharacterPair StoredValueOf(TCharacterPair stored, int sliderValue, int rest);
  // "None", then the instrument's samples ("%02X: name", at most 254), or the MIDI channels
  // of a plug-in or MIDI instrument.
  static std::vector<TString> SampleChooserEntries(const TKorvaneInstrument* instrument);
  // Whether the instrument is played through channels rather than samples.
  static bool PlaysChannels(const TKorvaneInstrument* instrument);

  // ---- the cell under the cursor
  TPatternLineNoteColumn NoteColumnUnderCursor() const;
  int NoteIndex() const;
  void SetNoteIndex(int index);
  int SampleIndex() const;
  void SetSampleIndex(int index);
  int Volume() const;
  void SetVolume(int value);
  int Panning() const;
  void SetPanning(int value);
  int Delay() const;
  void SetDelay(int value);
  int EffectAmount() const;
  void SetEffectAmount(int value);
  // The labels' texts as the update pass sets them.
  TString VolumeLabelText() const;
  TString PanningLabelText() const;
  TString EffectLabelText() const;
  // Re-reads the selected instrument and rebuilds the sample chooser.
  void Reattach();

  // ---- children, for the tests
  TValueBox<int>& EditStepBox() const { return *mEditStepBox; }
  TPopUpMenu& NoteChooser() const { return *mNoteChooser; }
  TPopUpMenu& SampleChooser() const { return *mSampleChooser; }
  TTextView& SampleHint() const { return *mSampleHint; }
  TMiniSlider<int>& VolumeSlider() const { return *mVolumeSlider; }
  TMiniSlider<int>& PanningSlider() const { return *mPanningSlider; }
  TMiniSlider<int>& DelaySlider() const { return *mDelaySlider; }
  TMiniSlider<int>& EffectSlider() const { return *mEffectSlider; }
  TTextView& Label(int index) const { return *mLabels[size_t(index)]; }
  TButton& FxButton(int index) const { return *mFxButtons[size_t(index)]; }
  TSwitchButton<bool>& Switch(int index) const { return *mSwitches[size_t(index)]; }
  // The colour of the part under the cursor and of the others.
  static TColor BrightLabelColour();
  static TColor DimLabelColour();

  enum TLabel : int { kNoteLabel, kSampleLabel, kVolumeLabel, kPanningLabel, kDelayLabel, kEffectLabel };

private:
  TInstrumentPhrase* Phrase() const;
  bool IsCursorInNoteColumn() const;
  bool IsCursorInEffectColumn() const;
  bool EditsNoteColumnEffect() const;
  template <class TEdit>
  void EditNoteColumn(const TEdit& edit);
  template <class TEdit>
  void EditEffectColumn(const TEdit& edit);
  // The column switches: 0 instrument, 1 volume, 2 panning, 3 delay, 4 sample effects.
  bool ColumnFlag(int index) const;
  void SetColumnFlag(int index, bool visible);
  template <int kIndex>
  bool Flag() const {
    return ColumnFlag(kIndex);
  }
  template <int kIndex>
  void SetFlag(bool visible) {
    SetColumnFlag(kIndex, visible);
  }
  int CursorPosition() const;
  void RecolourLabels();
  void UpdateVisibility();
  void RebuildSampleChooser();
  void OpenFxMenu(int index);
  void OnSelectedInstrumentChanged(TObservable* sender, int code);
  void OnLayoutValueChanged(TObservable* sender, int code);
  void OnInstrumentContentChanged(TObservable* sender, int code);
  void ObserveInstrument(TKorvaneInstrument* instrument, bool observe);

  TWeakPtr<TKorvaneSong> mSong;
  TWeakPtr<TKorvaneInstrument> mInstrument;
  TPtr<TPatternMasterFont> mMaster;
  TPtr<TValueBox<int>> mEditStepBox;
  TPtr<TPopUpMenu> mNoteChooser;
  TPtr<TPopUpMenu> mSampleChooser;
  TPtr<TTextView> mSampleHint;
  TPtr<TMiniSlider<int>> mVolumeSlider;
  TPtr<TMiniSlider<int>> mPanningSlider;
  TPtr<TMiniSlider<int>> mDelaySlider;
  TPtr<TMiniSlider<int>> mEffectSlider;
  // Instrument, volume, panning, delay, sample effects.
  std::array<TPtr<TSwitchButton<bool>>, 5> mSwitches;
  std::array<TPtr<TTextView>, 6> mLabels;
  std::array<TPtr<TButton>, 3> mFxButtons;
  std::vector<TString> mSampleEntries;
  std::vector<TObservable*> mWatchedValues;
};
