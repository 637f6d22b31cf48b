/*
 * Keeps the pattern lines an import changes as one undo action made of a snapshot before and a
 * snapshot after. The recording copies a slot's lines when its first write is announced; its
 * destructor copies the same slots again and hands both snapshots to the song as undo and redo
 * states. A snapshot is a flat byte stream that Restore reads back slot by slot, replacing the
 * lines it finds there. The Put and Take functions must agree on the layout byte for byte, and
 * BeforeLineWrite has to run before the slot changes.
 */
#include "formats/documents/import/MidiImportUndo.h"

#include "base/files/BoundedReading.h"
#include "base/threads/ThreadManager.h"
#include "document/ClassNames.h"
#include "document/DocumentRoot.h"
#include "document/DocumentTypeRegistry.h"
#include "document/Maneuver.h"
#include "document/NamingRules.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternTrack.h"
#include "model/song/KorvaneSong.h"

#include <cstdint>
#include <new>
#include <typeinfo>

namespace {

// One byte each for note, instrument, delay and effect value, two each for volume, panning and
// effect number: 4 + 6 = 10. PutLine and TakeLine both depend on this sum.
constexpr int kNoteColumnBytes = 10;
// Two bytes of number and one of value.
constexpr int kEffectColumnBytes = 3;

// High byte first, and bits above the lower 16 are cut off: 0x1234 is stored as 0x12, 0x34.
void PutUInt16(std::vector<uint8_t>& bytes, uint32_t value) {
  bytes.push_back(static_cast<uint8_t>(value >> 8));
  bytes.push_back(static_cast<uint8_t>(value));
}

void PutUInt32(std::vector<uint8_t>& bytes, uint32_t value) {
  PutUInt16(bytes, value >> 16);
  PutUInt16(bytes, value & 0xFFFF);
}

void PutSlotHeader(std::vector<uint8_t>& bytes, int pattern, int track, std::size_t count) {
  PutUInt32(bytes, static_cast<uint32_t>(pattern));
  PutUInt32(bytes, static_cast<uint32_t>(track));
  PutUInt32(bytes, static_cast<uint32_t>(count));
}

void PutLine(std::vector<uint8_t>& bytes, int row, const TPatternLine& line) {
  PutUInt16(bytes, static_cast<uint32_t>(row));
  // The counts precede the columns because TakeLine works out the line's size from them.
  bytes.push_back(static_cast<uint8_t>(line.NoteColumnCount()));
  bytes.push_back(static_cast<uint8_t>(line.EffectColumnCount()));
  for (int c = 0; c < line.NoteColumnCount(); ++c) {
    const TPatternLineNoteColumn& column = line.NoteColumn(c);
    bytes.push_back(column.mNote);
    bytes.push_back(column.mInstrument);
    PutUInt16(bytes, column.mVolume);
    PutUInt16(bytes, column.mPanning);
    bytes.push_back(column.mDelay);
    PutUInt16(bytes, column.mEffectNumber);
    bytes.push_back(column.mEffectValue);
  }
  for (int c = 0; c < line.EffectColumnCount(); ++c) {
    const TPatternLineEffectColumn& column = line.EffectColumn(c);
    PutUInt16(bytes, column.mNumber);
    bytes.push_back(column.mValue);
  }
}

TPatternLine TakeLine(TBoundedByteReader& reader) {
  const int notes = reader.Byte();
  const int effects = reader.Byte();
  // The columns are requested as one run, so a line is decoded only when its bytes are there in
  // full: 2 note columns and 1 effect column need 23.
  const uint8_t* data = reader.Take(static_cast<std::size_t>(notes) * kNoteColumnBytes +
                                    static_cast<std::size_t>(effects) * kEffectColumnBytes);
  const auto pair = [](const uint8_t* at) { return static_cast<TCharacterPair>((at[0] << 8) | at[1]); };
  TPatternLine line;
  for (int c = 0; c < notes; ++c, data += kNoteColumnBytes) {
    // The offsets follow the order in which PutLine writes the fields; the two-byte ones start at
    // 2, 4 and 7.
    const TPatternLineNoteColumn column{data[0], data[1], pair(data + 2), pair(data + 4),
                                        data[6], pair(data + 7), data[9]};
    line.SetNoteColumn(c, column, false);
  }
  for (int c = 0; c < effects; ++c, data += kEffectColumnBytes) {
    line.SetEffectColumn(c, TPatternLineEffectColumn{pair(data), data[2]}, false);
  }
  return line;
}

struct TSlotHeader {
  TPatternTrack* mSlot;
  uint32_t mCount;
};

// The three numbers are read before the address is judged, so the reader stands at the block's
// first line even when the slot is null.
TSlotHeader TakeSlotHeader(const TKorvaneSong& song, TBoundedByteReader& reader) {
  const uint32_t pattern = reader.BigUInt32();
  const uint32_t track = reader.BigUInt32();
  const uint32_t count = reader.BigUInt32();
  // A larger index would turn negative in the cast to int.
  TPatternTrack* slot = pattern <= INT32_MAX && track <= INT32_MAX
                            ? song.PatternPool().PatternTrackAt(static_cast<int>(pattern), static_cast<int>(track))
                            : nullptr;
  return {slot, count};
}

// The slot's rows become exactly the lines; rows outside its table of rows are dropped.
void RestoreSlotLines(TPatternTrack& slot, const std::vector<std::pair<int, TPatternLine>>& lines) {
  // Rows in the list index this table directly, so the caller must have dropped those at or beyond
  // kNumberOfRows.
  std::vector<bool> kept(TPatternLineContainer::kNumberOfRows, false);
  for (const auto& [row, line] : lines) {
    kept[static_cast<std::size_t>(row)] = true;
  }
  // Rows the snapshot does not name are emptied first; an empty list therefore clears the slot.
  for (int row = 0; row < slot.LineTableLength(); ++row) {
    if (!kept[static_cast<std::size_t>(row)] && !slot.IsLineEmpty(row)) {
      slot.SetLine(row, TPatternLineContainer::SharedEmptyLine(), true);
    }
  }
  for (const auto& [row, line] : lines) {
    // Lines that already match are left alone, so a slot already in the wanted state gets no
    // SetLine call.
    if (!(slot.GetLine(row) == line)) {
      slot.SetLine(row, line, true);
    }
  }
}

void RestoreLines(TKorvaneSong& song, const TDocumentByteBag& bag) {
  TBoundedByteReader reader(bag.Data(), bag.Size());
  // Each slot's lines go in at once, its caches and listeners following when the hold ends.
  const TPatternPool::TLineWriteHold hold(song.PatternPool());
  std::vector<std::pair<int, TPatternLine>> lines;
  while (!reader.AtEnd()) {
    const TSlotHeader header = TakeSlotHeader(song, reader);
    // The list is shared by the slots of the loop; without this, one slot's rows would reach the
    // next.
    lines.clear();
    for (uint32_t i = 0; i < header.mCount; ++i) {
      const int row = reader.BigUInt16();
      // Read even if the row is then dropped, because the reader has to move past its bytes to
      // find the next line.
      TPatternLine line = TakeLine(reader);
      if (row < TPatternLineContainer::kNumberOfRows && !line.IsEmpty()) {
        lines.emplace_back(row, std::move(line));
      }
    }
    // Tested after the block has been consumed, so a slot that is gone or has become an alias is
    // skipped without losing the start of the next block.
    if (header.mSlot && !header.mSlot->IsAlias()) {
      RestoreSlotLines(*header.mSlot, lines);
    }
  }
}

}  // namespace

void RegisterMidiImportRestorableState() {
  DeclareClassName(typeid(TMidiImportContentState), TString(u"TMidiImportContentState"));
  // The factory hands out a state with an empty byte bag, whose contents come from reading the
  // member registered in RegisterMembers.
  RegisterRestorableStateClass(TString(u"TMidiImportContentState"), []() -> TPtr<TRestorableState> {
    return TPtr<TRestorableState>(new TMidiImportContentState());
  });
}

// ---- the state

TMidiImportContentState::TMidiImportContentState() : mpLines(new TDocumentByteBag()) { RegisterMembers(); }

TMidiImportContentState::TMidiImportContentState(TKorvaneSong& song, const std::vector<uint8_t>& lines)
    : TRestorableState(&song.UndoChain()), mpLines(new TDocumentByteBag()) {
  // The bag has to exist by now, since its pointer is what gets registered; the initializer list
  // makes it.
  RegisterMembers();
  SetChangedNode(&song.PatternPool());
  mpLines->SetData(lines.data(), lines.size());
}

void TMidiImportContentState::RegisterMembers() {
  // Written and read, never undoable: a state belongs to no document root.
  AddNodeMember(mpLines.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpLines), kXmlReadWrite);
  InitTypeName();
}

// Rows are gathered first because the header in front of them carries their count. For a null slot
// the loop ends at once and a header with count 0 is written, so the slot is never dereferenced.
void TMidiImportContentState::AppendLines(const TKorvaneSong& song, int pattern, int track,
                                          std::vector<uint8_t>& bytes) {
  const TPatternTrack* slot = song.PatternPool().PatternTrackAt(pattern, track);
  std::vector<int> rows;
  for (int row = 0; slot && row < slot->LineTableLength(); ++row) {
    if (!slot->IsLineEmpty(row)) {
      rows.push_back(row);
    }
  }
  PutSlotHeader(bytes, pattern, track, rows.size());
  for (const int row : rows) {
    PutLine(bytes, row, slot->GetLine(row));
  }
}

void TMidiImportContentState::Restore(TDocumentNode* root) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A root that is not a song leaves the document untouched.
  auto* song = dynamic_cast<TKorvaneSong*>(root);
  if (!song) {
    return;
  }
  RestoreLines(*song, *mpLines);
}

// ---- the recording

TMidiImportRecording::TMidiImportRecording(TKorvaneSong& song) : mSong(&song) {}

TMidiImportRecording::~TMidiImportRecording() {
  // A destructor is noexcept by default, so a bad_alloc leaving it would end the program.
  try {
    AppendRecord();
  } catch (const std::bad_alloc&) {
    // Without memory for the record the step keeps the rest of the import's changes; the
    // document's own captures store a void state for the same failure.
  }
}

void TMidiImportRecording::BeforeLineWrite(TPatternTrack& slot) {
  // Aliases of one target resolve to the same address, so writes through several of them still
  // give a single snapshot.
  TPatternTrack* target = slot.GetAliasTarget();
  TPatternTrack& owner = target ? *target : slot;
  const std::pair<int, int> address{owner.GetPatternIndex(), owner.GetTrackIndex()};
  // The insertion fails for a slot that is known already. Copying it again would add lines the
  // import itself wrote to the state before.
  if (!mLineSlots.insert(address).second) {
    return;
  }
  TMidiImportContentState::AppendLines(*mSong, address.first, address.second, mLinesBefore);
  // What a recorded change of the lines does to the slot and the nodes above it.
  if (mSong->IsManeuverOpen() && !mSong->IsChangingItsOwnTree()) {
    owner.SetModified();
  }
}

void TMidiImportRecording::AppendRecord() {
  if (mLineSlots.empty()) {
    return;
  }
  std::vector<uint8_t> lines;
  // The set yields slots by pattern and track, while mLinesBefore follows the order of first
  // writes. The orders may differ because each block carries its own address.
  for (const auto& [pattern, track] : mLineSlots) {
    TMidiImportContentState::AppendLines(*mSong, pattern, track, lines);
  }
  // The undo state comes from the bytes gathered before the writes, the redo state from the slots
  // as they stand now, so this must run after the last line is written.
  const TPtr<TActionRecord> record(
      new TActionRecord(TPtr<TRestorableState>(new TMidiImportContentState(*mSong, mLinesBefore))));
  record->SetRedoState(TPtr<TRestorableState>(new TMidiImportContentState(*mSong, lines)));
  mSong->AddActionRecord(record);
}
