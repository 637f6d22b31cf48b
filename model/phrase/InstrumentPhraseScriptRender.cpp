// TInstrumentPhrase::RenderScriptToPattern: the phrase script preview's events written into the
// phrase as ordinary lines.

#include "base/text/Placeholders.h"
#include "model/pattern/CharacterPair.h"
#include "model/pattern/PatternLine.h"
#include "model/phrase/InstrumentPhrase.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace {

// A fraction of a line this close to the next line plays on it.
constexpr double kRenderNextLineFraction = 0.98;

// One note position of one line before it is written.
struct TRenderSlot {
  bool mUsed = false;
  TPatternLineNoteColumn mColumn;
  int mDistance = -1;  // lines to the next note of the position; -1 for none
  uint8_t mFollowerDelay = 0;
};
using TRenderSlots = std::array<TRenderSlot, kMotivixMaxNotesPerEvent>;

// Ties move away from zero: 2.5 gives 3 and -2.5 gives -3, where a plain cast would cut both to 2.
int RenderRoundHalfAway(double value) {
  return static_cast<int>(value < 0.0 ? std::ceil(value - 0.5) : std::floor(value + 0.5));
}

}  // namespace

// Works in passes: events are first gathered into slots, then each slot learns its follower, and
// only then are the old lines cleared and the new ones written. Returns the number of notes lost,
// either replaced by a later one in the same slot or left without a free column. Notes past
// kMaxLines are dropped without being counted.
int TInstrumentPhrase::RenderScriptToPattern(const std::vector<TMotivixRenderedEvent>& events, double samplesPerLine,
                                             int linesPerBeat) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Render Script to Pattern")), 0.0f);
  int lost = 0;
  bool instrumentUsed = false;
  bool volumeUsed = false;
  bool panningUsed = false;
  bool delayUsed = false;

  // 1. Placement into slots per line.
  std::map<int, TRenderSlots> lines;
  for (const TMotivixRenderedEvent& event : events) {
    const double time = static_cast<double>(event.mTime);
    int line = samplesPerLine > 0.0 ? static_cast<int>(std::floor(time / samplesPerLine)) : 0;
    double fraction = samplesPerLine > 0.0 ? (time - line * samplesPerLine) / samplesPerLine : 0.0;
    if (fraction >= kRenderNextLineFraction) {
      ++line;
      fraction = 0.0;
    }
    if (line >= kMaxLines) {
      // Ends the whole loop, so the events must come in ascending time order.
      break;
    }
    const double lengthInLines = samplesPerLine > 0.0 ? static_cast<double>(event.mLength) / samplesPerLine : 0.0;
    // mNotes holds no more than this many entries, so a larger count must not drive the loop.
    const int notes = static_cast<int>(std::min<uint64_t>(event.mNoteCount, kMotivixMaxNotesPerEvent));
    for (int k = 0; k < notes; ++k) {
      const TMotivixNoteEvent& note = event.mNotes[k];
      TPatternLineNoteColumn column;
      if (note.mNote == kMotivixEmptyNote) {
        column.mNote = TPatternLineNoteColumn::kEmptyNote;
      } else if (note.mNote == kMotivixNoteOff) {
        column.mNote = TPatternLineNoteColumn::kNoteOff;
      } else {
        column.mNote = std::min<uint8_t>(note.mNote, 119);
      }
      if (note.mInstrument != -1) {
        column.mInstrument = static_cast<uint8_t>(note.mInstrument & 0xFF);
        instrumentUsed = true;
      }
      if (note.mVolume != 1.0f) {
        column.mVolume = HexByteCharacterPair(static_cast<int>(note.mVolume * 128.0f));
        volumeUsed = true;
      }
      if (note.mPanning != 0.0f) {
        // Maps -1..1 to 0..128: a panning of 0.5 becomes 96.
        column.mPanning = HexByteCharacterPair(static_cast<int>((note.mPanning + 1.0f) * 0.5f * 128.0f));
        panningUsed = true;
      }
      int noteLine = line;
      if (fraction > 0.0 || note.mDelay > 0.0f) {
        int delay = RenderRoundHalfAway(note.mDelay * lengthInLines * 256.0 + fraction * 256.0);
        if (delay >= 256) {
          noteLine += delay / 256;
          delay %= 256;
        }
        if (delay != 0) {
          column.mDelay = static_cast<uint8_t>(delay);
          delayUsed = true;
        }
        if (noteLine >= kMaxLines) {
          continue;
        }
      }
      // Empty notes never reach a slot, so a used slot holds a note or a note-off.
      if (column.mNote == TPatternLineNoteColumn::kEmptyNote) {
        continue;
      }
      // The first access to a line creates all its slots unused; k stays the note's position
      // within its event.
      TRenderSlot& slot = lines[noteLine][static_cast<std::size_t>(k)];
      // The later event wins the slot, and the one it replaces counts as lost.
      if (slot.mUsed && slot.mColumn.mNote != TPatternLineNoteColumn::kEmptyNote) {
        ++lost;
      }
      slot.mUsed = true;
      slot.mColumn = column;
    }
  }

  // 2. The distance of every note to the next note of its position.
  for (auto current = lines.begin(); current != lines.end(); ++current) {
    for (std::size_t k = 0; k < current->second.size(); ++k) {
      TRenderSlot& slot = current->second[k];
      if (!slot.mUsed) {
        continue;
      }
      // The map is ordered by line, so the first used slot found is the nearest follower.
      for (auto next = std::next(current); next != lines.end(); ++next) {
        if (next->second[k].mUsed) {
          slot.mDistance = next->first - current->first;
          slot.mFollowerDelay = next->second[k].mColumn.mDelay;
          break;
        }
      }
    }
  }

  // 3. Writing, with a column of its own for every note that still sounds.
  ClearLines();
  int lastLine = -1;
  int lastColumn = -1;
  // A column is free when its last entry above is a note-off or it has none. On the line itself, a
  // note-off with the same delay may be replaced, because the new note takes over at that very
  // moment.
  const auto columnIsFree = [this](int line, int column, uint8_t delay) {
    const TPatternLine& here = GetLine(line);
    if (column < here.NoteColumnCount()) {
      const TPatternLineNoteColumn& present = here.NoteColumn(column);
      if (present.mNote == TPatternLineNoteColumn::kNoteOff && present.mDelay == delay) {
        return true;
      }
      if (!IsNoteColumnEmpty(present)) {
        return false;
      }
    }
    // The last note or note-off above must be a note-off (or there is none).
    for (int above = line - 1; above >= 0; --above) {
      const TPatternLine& previous = GetLine(above);
      if (column < previous.NoteColumnCount() && previous.NoteColumn(column).mNote <= TPatternLineNoteColumn::kNoteOff) {
        return previous.NoteColumn(column).mNote == TPatternLineNoteColumn::kNoteOff;
      }
    }
    return true;
  };
  // Ascending order matters: columnIsFree looks at the lines above, which must already be written.
  for (const auto& [line, slots] : lines) {
    for (std::size_t k = 0; k < slots.size(); ++k) {
      const TRenderSlot& slot = slots[k];
      if (!slot.mUsed) {
        continue;
      }
      int column = static_cast<int>(k);
      // Starts at the note's own position and moves right past columns that are occupied or still
      // sounding.
      while (column < kMaxNoteColumns && !columnIsFree(line, column, slot.mColumn.mDelay)) {
        ++column;
      }
      if (column >= kMaxNoteColumns) {
        ++lost;
        continue;
      }
      // Ends the note where its follower starts, with the follower's delay. The follower may then
      // replace this note-off, or it stays if the follower went to another column. A note without
      // a follower gets no note-off and keeps its column occupied.
      if (slot.mColumn.mNote < TPatternLineNoteColumn::kNoteOff && slot.mDistance >= 0) {
        const int offLine = line + std::max(slot.mDistance, 1);
        if (offLine < kMaxLines) {
          TPatternLine off = GetLine(offLine);
          TPatternLineNoteColumn noteOff;
          noteOff.mNote = TPatternLineNoteColumn::kNoteOff;
          noteOff.mDelay = slot.mFollowerDelay;
          off.SetNoteColumn(column, noteOff, false);
          SetLine(offLine, off, false);
          lastLine = std::max(lastLine, offLine);
        }
      }
      TPatternLine written = GetLine(line);
      written.SetNoteColumn(column, slot.mColumn, false);
      SetLine(line, written, false);
      lastLine = std::max(lastLine, line);
      lastColumn = std::max(lastColumn, column);
    }
  }

  // 4. The phrase's layout follows what was written.
  mLinesPerBeat = linesPerBeat;
  int count = lastLine + 1;
  if (linesPerBeat != 0) {
    // Rounds up to whole beats: 10 lines at 4 lines per beat become 12.
    count = (count + linesPerBeat - 1) / linesPerBeat * linesPerBeat;
  }
  SetNumberOfLines(std::min(count, kMaxLines));
  SetVisibleNoteColumns(std::max(lastColumn + 1, 1));
  SetInstrumentColumnIsVisible(instrumentUsed);
  SetVolumeColumnIsVisible(volumeUsed);
  SetPanningColumnIsVisible(panningUsed);
  SetDelayColumnIsVisible(delayUsed);
  mPlaybackMode.SetEnumValue(kPlaybackModePattern);
  return lost;
}
