#pragma once

// TInstrumentPhraseTriggerOptions: how a phrase plays when a note triggers it: the key at
// which it plays untransposed, how it follows other keys, and its loop. Every phrase has its
// own, and every mapping of the phrase map has a copy made from the phrase's when it was
// created. The loop end is the line after the loop and is kept at most the phrase's number of
// lines (ClampLoopToPhrase); nothing else is range-checked here.
//
// GUI thread only, like the phrase that holds it.

#include "document/DocumentNode.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/InstrumentTypes.h"

class TInstrumentPhrase;

class TInstrumentPhraseTriggerOptions : public TDocumentNode {
public:
  static constexpr int kDefaultBaseNote = 48;  // C-4
  static constexpr int kDefaultLoopEnd = 32;

  TInstrumentPhraseTriggerOptions();

  // Base note, key tracking, loop flag, loop start and end, in this order; nothing for itself.
  void CopyFrom(const TInstrumentPhraseTriggerOptions& other);
  // The loop end at most the phrase's lines; a loop start at or past the end moves to the line
  // before it (0 when the end is below 2).
  // Built beside the phrase (InstrumentPhrase.cpp), which this file does not include.
  void ClampLoopToPhrase(const TInstrumentPhrase& phrase);

  TObservableBaseType<int> mBaseNote{kDefaultBaseNote};
  TObservableEnum<TInstrumentTypes::TPhraseKeyTrackingMode> mKeyTracking{
      TInstrumentTypes::kPhraseKeyTrackingTranspose};
  TObservableBaseType<bool> mLoop{true};
  TObservableBaseType<int> mLoopStart{0};
  TObservableBaseType<int> mLoopEnd{kDefaultLoopEnd};
};
