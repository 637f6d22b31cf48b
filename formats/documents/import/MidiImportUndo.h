#pragma once

// The lines a MIDI import writes into its patterns (notes, note-offs, tempo commands), kept for
// the import's undo step as one action record of their own instead of a record per line change.
// The step's other changes (the tracks, patterns, sequence entries, instruments and devices the
// import adds, the values it sets on them, the controller envelopes) are recorded by the
// document as any edit's; the lines are written unrecorded, and the record below comes last in
// the step: undo puts the slots' lines back first (mostly none: the import writes into new
// patterns), before the step's earlier records take the patterns away; redo writes them again
// after the earlier records brought the patterns back.
//
//   {
//     TMidiImportRecording recording(song);      // inside the import's maneuver
//     recording.BeforeLineWrite(*slot);          // the slot's lines as they were, once per slot
//     const TInternalChangeScope unrecorded(&song);
//     slot->SetLine(row, line, true);
//   }                                            // the record goes into the open maneuver
//
// A state addresses each slot by the pattern and track index of the slot that stores its lines
// (an alias slot's target). Its data come back from the undo file, so a restore trusts none of
// it: a slot that the song lacks is skipped, a row outside a slot's rows is dropped, and data
// that end inside a slot's block refuse the restore with "Unexpected end of file!". GUI thread
// only.

#include "base/core/Ptr.h"
#include "document/DocumentByteBag.h"
#include "document/RestorableState.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

class TKorvaneSong;
class TPatternTrack;

// Registers the state's kind under its class name, so that the import's step read back from the
// undo file makes it again. Each import registers it (the first registration stays).
void RegisterMidiImportRestorableState();

// The lines of a set of pattern slots.
class TMidiImportContentState : public TRestorableState {
public:
  // The empty state the registry hands out.
  TMidiImportContentState();
  // The blocks below, for the song's undo chain.
  TMidiImportContentState(TKorvaneSong& song, const std::vector<uint8_t>& lines);

  // A slot's block, its current lines, appended to the bytes; an empty block for a slot the
  // song lacks.
  static void AppendLines(const TKorvaneSong& song, int pattern, int track, std::vector<uint8_t>& bytes);

  // Each slot of the state gets exactly the lines it holds.
  void Restore(TDocumentNode* root) override;

  // Per slot: pattern, track, line count (32-bit, big-endian), then per line its row (16-bit),
  // note and effect column counts (a byte each), 10 bytes per note column, 3 per effect column.
  TPtr<TDocumentByteBag> mpLines;

private:
  void RegisterMembers();
};

// What one import wrote, slot by slot, from the first write into each on.
class TMidiImportRecording {
public:
  explicit TMidiImportRecording(TKorvaneSong& song);
  // Appends the record (what the slots held before, what they hold now) to the song's open
  // maneuver; nothing when nothing was written.
  ~TMidiImportRecording();
  TMidiImportRecording(const TMidiImportRecording&) = delete;
  TMidiImportRecording& operator=(const TMidiImportRecording&) = delete;

  // Before the import writes lines into the slot (they reach its alias target, when it has one).
  // The slot that stores them is marked modified, as a recorded change marks it.
  void BeforeLineWrite(TPatternTrack& slot);

private:
  void AppendRecord();

  TPtr<TKorvaneSong> mSong;
  std::set<std::pair<int, int>> mLineSlots;
  // Each slot's block before its first write, in the order of the first writes.
  std::vector<uint8_t> mLinesBefore;
};
