// The phrases' references to the instrument's samples and slices, kept in step with sample and
// slice marker edits: a note column's instrument (a sample index where the phrase shows the
// instrument column), the "0S" slice commands and, where the column is hidden, the notes the
// keyzones map to slices.

#include "model/phrase/InstrumentPhraseGenerator.h"

#include "model/pattern/CharacterPair.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternLineCommands.h"
#include "model/pattern/PatternLineNoteColumn.h"
#include "model/phrase/PhraseInstrumentContext.h"

#include <algorithm>
#include <optional>

namespace {

constexpr TCharacterPair kPhraseSliceCommand = MakeCharacterPair('0', 'S');

// The phrase's stored lines as copies; the edit sees earlier changes to later lines, and the
// changed lines are stored back once at the end.
template <class TEdit>
void EditPhraseLines(TInstrumentPhrase& phrase, TEdit edit) {
  std::vector<TPatternLine> lines;
  for (int i = 0; i < phrase.Lines().Count(); ++i) {
    lines.push_back(*phrase.Lines().At(i));
  }
  std::vector<bool> changed(lines.size(), false);
  for (size_t i = 0; i < lines.size(); ++i) {
    edit(lines, i, changed);
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    if (changed[i]) {
      phrase.SetLine(lines[i].LineIndex(), lines[i], false);
    }
  }
}

bool HoldsPhraseNote(const TPatternLineNoteColumn& column) { return column.mNote < TPatternLineNoteColumn::kNoteOff; }

void ClearPhraseEffectColumn(TPatternLine& line, int column) {
  line.SetEffectColumnNumber(column, TPatternLineNoteColumn::kEmptyEffectNumber);
  line.SetEffectColumnValue(column, TPatternLineNoteColumn::kEmptyEffectValue);
}

// Panning commands that switch the sample's playback ("M0" .. "M3").
bool IsPhraseSamplePanningCommand(TCharacterPair panning) {
  return FirstCharacter(panning) == 'M' && SecondCharacter(panning) >= '0' && SecondCharacter(panning) <= '3';
}

}  // namespace

// ---- predicates

bool TInstrumentPhraseGenerator::NoteColumnPlaysOnlySample(const TPatternLineNoteColumn& column,
                                                           int sampleIndex) const {
  if (column.mInstrument != TPatternLineNoteColumn::kEmptyInstrument && column.mInstrument != sampleIndex) {
    return false;
  }
  const TPhraseInstrumentContext* instrument = OwningInstrument();
  if (!instrument) {
    return true;
  }
  int velocity = ParseHexByteMnemonic(column.mVolume);
  if (velocity > 126) {
    velocity = 127;
  }
  const std::vector<int> samples = instrument->GetNoteOnSampleIndices(column.mNote, velocity);
  return std::all_of(samples.begin(), samples.end(), [sampleIndex](int sample) { return sample == sampleIndex; });
}

bool TInstrumentPhraseGenerator::LinePlaysOnlySample(const TPatternLine& line, int sampleIndex) const {
  for (int c = 0; c < line.NoteColumnCount(); ++c) {
    if (!NoteColumnPlaysOnlySample(line.NoteColumn(c), sampleIndex)) {
      return false;
    }
  }
  return true;
}

// ---- sample indices

namespace {

// Rewrites the note columns' instruments in the phrases that show the instrument column; the
// rewrite answers the new sample index, or nothing to keep it.
template <class TRewrite>
void RewritePhraseSampleIndices(TInstrumentPhraseGenerator& generator, TRewrite rewrite) {
  for (int p = 0; p < generator.Phrases().Count(); ++p) {
    TInstrumentPhrase& phrase = *generator.Phrases().At(p);
    if (!phrase.InstrumentColumnIsVisible()) {
      continue;
    }
    EditPhraseLines(phrase, [&](std::vector<TPatternLine>& lines, size_t i, std::vector<bool>& changed) {
      TPatternLine& line = lines[i];
      for (int c = 0; c < line.NoteColumnCount(); ++c) {
        if (const std::optional<int> sample = rewrite(int(line.NoteColumn(c).mInstrument))) {
          line.SetNoteColumnInstrument(c, static_cast<uint8_t>(*sample));
          changed[i] = true;
        }
      }
    });
  }
}

}  // namespace

void TInstrumentPhraseGenerator::ShiftSampleIndicesInPhrases(int first, int last, int delta) {
  RewritePhraseSampleIndices(*this, [&](int sample) -> std::optional<int> {
    if (sample == TPatternLineNoteColumn::kEmptyInstrument || sample < first || sample > last) {
      return std::nullopt;
    }
    return sample + delta;
  });
}

void TInstrumentPhraseGenerator::SwapSamplesInPhrases(int first, int second) {
  RewritePhraseSampleIndices(*this, [&](int sample) -> std::optional<int> {
    if (sample != first && sample != second) {
      return std::nullopt;
    }
    return sample == first ? second : first;
  });
}

void TInstrumentPhraseGenerator::RemoveSampleFromPhrases(int sampleIndex) {
  for (int p = 0; p < mpPhrases->Count(); ++p) {
    TInstrumentPhrase& phrase = *mpPhrases->At(p);
    if (!phrase.InstrumentColumnIsVisible()) {
      continue;
    }
    const bool panningShown = phrase.PanningColumnIsVisible();
    const int lastVisible = phrase.VisibleNoteColumns() - 1;
    EditPhraseLines(phrase, [&](std::vector<TPatternLine>& lines, size_t i, std::vector<bool>& changed) {
      TPatternLine& line = lines[i];
      if (panningShown && lastVisible >= 0 && lastVisible < line.NoteColumnCount()) {
        const TPatternLineNoteColumn& column = line.NoteColumn(lastVisible);
        if (column.mInstrument == sampleIndex && IsPhraseSamplePanningCommand(column.mPanning)) {
          line.ClearNoteColumn(lastVisible);
          if (line.EffectColumnCount() > 0) {
            ClearPhraseEffectColumn(line, 0);
          }
          changed[i] = true;
        }
      }
      for (int c = 0; c < line.NoteColumnCount(); ++c) {
        if (line.NoteColumn(c).mInstrument != sampleIndex) {
          continue;
        }
        if (HoldsPhraseNote(line.NoteColumn(c))) {
          // The note-off that ends the note goes with it; a later note ends the search.
          for (size_t later = i + 1; later < lines.size(); ++later) {
            if (c >= lines[later].NoteColumnCount()) {
              continue;
            }
            const uint8_t note = lines[later].NoteColumn(c).mNote;
            if (note == TPatternLineNoteColumn::kNoteOff) {
              lines[later].ClearNoteColumn(c);
              changed[later] = true;
              break;
            }
            if (note < TPatternLineNoteColumn::kNoteOff) {
              break;
            }
          }
        }
        line.ClearNoteColumn(c);
        changed[i] = true;
      }
    });
  }
}

// ---- slice commands

namespace {

// Rewrites the "0S" values of the note columns and of the lines that play only the sample; the
// rewrite answers the new value, -1 to clear the command, or nothing to keep it.
template <class TRewrite>
void RewritePhraseSliceCommands(TInstrumentPhraseGenerator& generator, int sampleIndex, TRewrite rewrite) {
  for (int p = 0; p < generator.Phrases().Count(); ++p) {
    EditPhraseLines(*generator.Phrases().At(p), [&](std::vector<TPatternLine>& lines, size_t i,
                                                     std::vector<bool>& changed) {
      TPatternLine& line = lines[i];
      for (int c = 0; c < line.NoteColumnCount(); ++c) {
        const TPatternLineNoteColumn& column = line.NoteColumn(c);
        if (column.mEffectNumber != kPhraseSliceCommand || !generator.NoteColumnPlaysOnlySample(column, sampleIndex)) {
          continue;
        }
        if (const std::optional<int> value = rewrite(column.mEffectValue)) {
          if (*value < 0) {
            line.SetNoteColumnEffectNumber(c, TPatternLineNoteColumn::kEmptyEffectNumber);
            line.SetNoteColumnEffectValue(c, TPatternLineNoteColumn::kEmptyEffectValue);
          } else {
            line.SetNoteColumnEffectValue(c, static_cast<uint8_t>(*value));
          }
          changed[i] = true;
        }
      }
      if (!generator.LinePlaysOnlySample(line, sampleIndex)) {
        return;
      }
      for (int e = 0; e < line.EffectColumnCount(); ++e) {
        if (line.EffectColumn(e).mNumber != kPhraseSliceCommand) {
          continue;
        }
        if (const std::optional<int> value = rewrite(line.EffectColumn(e).mValue)) {
          if (*value < 0) {
            ClearPhraseEffectColumn(line, e);
          } else {
            line.SetEffectColumnValue(e, static_cast<uint8_t>(*value));
          }
          changed[i] = true;
        }
      }
    });
  }
}

}  // namespace

void TInstrumentPhraseGenerator::RemoveSliceCommandsFromPhrases(int sampleIndex, int slice) {
  RewritePhraseSliceCommands(*this, sampleIndex, [slice](int value) -> std::optional<int> {
    return value == slice ? std::optional<int>(-1) : std::nullopt;
  });
}

void TInstrumentPhraseGenerator::ShiftSliceCommandsInPhrases(int sampleIndex, int first, int last, int delta) {
  RewritePhraseSliceCommands(*this, sampleIndex, [&](int value) -> std::optional<int> {
    if (value < first || value > last) {
      return std::nullopt;
    }
    return (value + delta) & 0xFF;
  });
}

void TInstrumentPhraseGenerator::SwapSliceCommandsInPhrases(int sampleIndex, int first, int second) {
  RewritePhraseSliceCommands(*this, sampleIndex, [&](int value) -> std::optional<int> {
    if (value == first) {
      return second;
    }
    if (value == second) {
      return first;
    }
    return std::nullopt;
  });
}

// ---- notes

void TInstrumentPhraseGenerator::RemapNotesInPhrases(const std::vector<std::pair<int, int>>& notes) {
  for (int p = 0; p < mpPhrases->Count(); ++p) {
    TInstrumentPhrase& phrase = *mpPhrases->At(p);
    if (phrase.InstrumentColumnIsVisible()) {
      continue;
    }
    EditPhraseLines(phrase, [&](std::vector<TPatternLine>& lines, size_t i, std::vector<bool>& changed) {
      TPatternLine& line = lines[i];
      for (int c = 0; c < line.NoteColumnCount(); ++c) {
        const int note = line.NoteColumn(c).mNote;
        std::optional<int> target;
        for (const auto& [from, to] : notes) {
          if (from == note) {
            target = to;
          }
        }
        if (!target) {
          continue;
        }
        line.SetNoteColumnNote(c, static_cast<uint8_t>(*target));
        if (*target == TPatternLineNoteColumn::kEmptyNote) {
          line.SetNoteColumnInstrument(c, TPatternLineNoteColumn::kEmptyInstrument);
          line.SetNoteColumnVolume(c, TPatternLineNoteColumn::kEmptyVolPan);
          line.SetNoteColumnPanning(c, TPatternLineNoteColumn::kEmptyVolPan);
          line.SetNoteColumnDelay(c, TPatternLineNoteColumn::kEmptyDelay);
        }
        changed[i] = true;
      }
    });
  }
}
