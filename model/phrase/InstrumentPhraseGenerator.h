#pragma once

// TInstrumentPhraseGenerator: the instrument's phrases, which one is selected, how notes play
// them, and the host's program numbers over them: program 0 plays no phrase, 1 to 126 the
// phrase at index program - 1, 127 the phrases through the key map. This form holds the list,
// the selection index and event, the playback mode, the active program and the phrase-names
// event.
//
// Everything here runs on the GUI thread, except PostActivePhraseProgram.

#include "base/core/Ptr.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"
#include "model/phrase/InstrumentPhrase.h"

class TInstrumentPhraseGenerator : public TDocumentNode {
public:
  // The values of mPlaybackMode.
  enum TPhrasePlaybackMode : int { kPlaybackOff = 0, kPlaybackSelective = 1, kPlaybackKeymap = 2 };
  static constexpr int kKeymapProgram = 127;

  TInstrumentPhraseGenerator();
  ~TInstrumentPhraseGenerator() override;

  // The phrase at mSelectedPhraseIndex; null when the index lies outside the list.
  TInstrumentPhrase* SelectedPhrase() const { return mpPhrases->At(mSelectedPhraseIndex.Value()); }
  TDocumentList<TInstrumentPhrase>& Phrases() const { return *mpPhrases; }

  // Code 2 before mSelectedPhraseIndex changes, code 3 after it changed.
  TObservableBang& SelectedPhraseObservable() { return mSelectedPhraseChanged; }
  // Codes 2 and 3 when a phrase's name changes.
  TObservableBang& PhraseNamesObservable() { return mPhraseNamesChanged; }

  // ---- host programs
  // "No Phrase" for 0, "Phrase Keymap" for 127, the phrase's name for 1 to the phrase count,
  // else the program as "%.2X" followed by " - Empty".
  TString PhraseProgramName(int program) const;
  // The active program becomes the given one; the playback mode follows it (off for 0, key map
  // for 127, else selective with the phrase index min(program, count) - 1).
  void SetActivePhraseProgram(int program);
  // SetActivePhraseProgram for threads other than the GUI thread: posted to the GUI role.
  void PostActivePhraseProgram(int program);
  // The active program, 0 to 127.
  TObservableBaseType<int>& ActivePhraseProgram() { return mActivePhraseProgram; }
  int ActivePhraseProgramValue() const { return mActivePhraseProgram.Value(); }

  // ---- sample references of the phrases' notes (sample numbers are sample indices)
  // Samples first .. last (inclusive) moved by delta.
  void ShiftSampleIndicesInPhrases(int first, int last, int delta);
  // The notes of the sample go.
  void RemoveSampleFromPhrases(int sampleIndex);
  void SwapSamplesInPhrases(int first, int second);

  // -1 for none.
  TObservableBaseType<int> mSelectedPhraseIndex{-1};
  TObservableBaseType<int> mPlaybackMode{kPlaybackSelective};

private:
  void OnSelectedPhraseIndexChanged(TObservable* sender, int code);
  void OnPlaybackModeChanged(TObservable* sender, int code);
  void OnPhraseListChanged(TObservable* sender, int code);
  void OnPhraseNameChanged(TObservable* sender, int code);
  // The active program from the playback mode and the selection; nothing while a program is
  // being applied.
  void UpdateActivePhraseProgram();

  TPtr<TDocumentList<TInstrumentPhrase>> mpPhrases;
  TObservableBang mSelectedPhraseChanged;
  TObservableBang mPhraseNamesChanged;
  TObservableBaseType<int> mActivePhraseProgram{0};
  bool mApplyingProgram = false;
};
