#include "formats/documents/DocumentFixups.h"

#include "model/instrument/KorvaneInstrument.h"
#include "model/pattern/PatternLine.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"

#include <iterator>

namespace {

// A table map: the new index of each listed old index; others stay.
int MapListedParameterIndex(const int* table, int size, int index) {
  return index >= 0 && index < size ? table[index] : index;
}

TKorvaneInstrument* FixupInstrumentOf(TDocumentNode& node) { return dynamic_cast<TKorvaneInstrument*>(&node); }

void EndPhraseLoopWithPhrase(TInstrumentPhrase& phrase) {
  phrase.TriggerOptions().mLoopEnd = phrase.mNumberOfLines.Value();
}

// Shows the columns the phrase's lines use.
void ShowUsedPhraseColumns(TInstrumentPhrase& phrase) {
  bool volume = false;
  bool panning = false;
  bool delay = false;
  for (int row = 0; row < phrase.NumberOfLines(); ++row) {
    const TPatternLine& line = phrase.GetLine(row);
    for (int c = 0; c < line.NoteColumnCount(); ++c) {
      const TPatternLineNoteColumn& column = line.NoteColumn(c);
      volume = volume || column.mVolume != TPatternLineNoteColumn::kEmptyVolPan;
      panning = panning || column.mPanning != TPatternLineNoteColumn::kEmptyVolPan;
      delay = delay || column.mDelay != TPatternLineNoteColumn::kEmptyDelay;
    }
  }
  if (volume && !phrase.VolumeColumnIsVisible()) {
    phrase.SetVolumeColumnIsVisible(true);
  }
  if (panning && !phrase.PanningColumnIsVisible()) {
    phrase.SetPanningColumnIsVisible(true);
  }
  if (delay && !phrase.DelayColumnIsVisible()) {
    phrase.SetDelayColumnIsVisible(true);
  }
}

}  // namespace

int MapVivuzParameterIndex(int index) {
  if (index < 1) {
    return index;
  }
  return ((index - 1) % 4) + ((index - 1) / 4) * 5 + 2;
}

int MapTrackerParameterIndex(int index) { return index + 1; }

int MapDelayParameterIndex(int index) {
  static constexpr int kDelayMap[] = {4, 0, 1, 2, 3, 6, 7, 10, 8, 9, 5};
  return MapListedParameterIndex(kDelayMap, static_cast<int>(std::size(kDelayMap)), index);
}

int MapCabinetParameterIndex(int index) {
  return index == 1 ? 2 : index == 2 ? 1 : index;
}

int MapSignalFollowerParameterIndex(int index) {
  static constexpr int kSignalFollowerMap[] = {4, 5, 6, 7, 8, 9, 0, 1, 2, 10, 12, 11, 3};
  return MapListedParameterIndex(kSignalFollowerMap, static_cast<int>(std::size(kSignalFollowerMap)), index);
}

int MapSendParameterIndex(int index) { return index == 1 ? 2 : index >= 2 ? index + 1 : index; }

void FixUpInstrumentV8b(TDocumentNode& node) {
  TKorvaneInstrument* instrument = FixupInstrumentOf(node);
  if (!instrument) {
    return;
  }
  if (instrument->PluginGenerator().GetEffectivePluginDevice()) {
    instrument->mActiveGeneratorTab.SetEnumValue(TKorvaneInstrument::kActiveGeneratorPlugin);
  } else if (instrument->MidiGenerator().HasOutputDevice()) {
    instrument->mActiveGeneratorTab.SetEnumValue(TKorvaneInstrument::kActiveGeneratorExtMidi);
  } else if (instrument->SampleGenerator().HasSampleData()) {
    instrument->mActiveGeneratorTab.SetEnumValue(TKorvaneInstrument::kActiveGeneratorSamples);
  }
}

void FixUpInstrumentV20(TDocumentNode& node) {
  TKorvaneInstrument* instrument = FixupInstrumentOf(node);
  if (instrument && !instrument->PluginGenerator().GetEffectivePluginDevice() &&
      !instrument->MidiGenerator().HasOutputDevice()) {
    instrument->mActiveGeneratorTab.SetEnumValue(TKorvaneInstrument::kActiveGeneratorSamples);
  }
}

void FixUpInstrumentV27(TDocumentNode& node) {
  if (TKorvaneInstrument* instrument = FixupInstrumentOf(node)) {
    TDocumentList<TInstrumentPhrase>& phrases = instrument->PhraseGenerator().Phrases();
    for (int i = 0; i < phrases.Count(); ++i) {
      ShowUsedPhraseColumns(*phrases.At(i));
    }
  }
}

void FixUpInstrumentV28(TDocumentNode& node) {
  if (TKorvaneInstrument* instrument = FixupInstrumentOf(node)) {
    TDocumentList<TInstrumentPhrase>& phrases = instrument->PhraseGenerator().Phrases();
    for (int i = 0; i < phrases.Count(); ++i) {
      EndPhraseLoopWithPhrase(*phrases.At(i));
    }
  }
}

void FixUpPhraseV1(TDocumentNode& node) {
  if (TInstrumentPhrase* phrase = dynamic_cast<TInstrumentPhrase*>(&node)) {
    EndPhraseLoopWithPhrase(*phrase);
  }
}
