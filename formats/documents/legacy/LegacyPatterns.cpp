#include "formats/documents/legacy/LegacyPatterns.h"

#include "base/desktop/StatusMessages.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "formats/documents/legacy/LegacySongLines.h"
#include "formats/legacy/LegacyChunkName.h"
#include "formats/legacy/LegacyReading.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternTrack.h"
#include "model/pattern/PatternTrackAutomation.h"
#include "model/pattern/PatternTrackEnvelope.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kLegacyScratchLines = TPattern::kMaxNumberOfLines;
constexpr int kLegacyTrackNameSize = 50;
constexpr int kLegacyNoteColumnBytes = 4;
// "F0" values below this are the old speed commands.
constexpr uint8_t kLegacyLastSpeedValue = 31;
constexpr int kLegacyPanningCodeFirst = 0x91;
constexpr int kLegacyPanningCodeLast = 0x9F;
constexpr int kLegacySwapPanningCode = 0x91;
// The V02 header's bytes per sequencer track at least (a name's count and four bytes).
constexpr int64_t kLegacyV02TrackHeaderBytes = 8;
// An automation record is at least its bytes of indices.
constexpr int64_t kLegacyAutomationRecordBytes = 1;

// What a track's block holds per line, as the header set it.
struct TLegacyTrackLayout {
  int mNoteColumns = 0;
  int mEffectColumns = 0;
};

using TLegacyScratch = std::vector<TPatternLine>;

TCharacterPair LegacyCode(uint8_t byte) { return HexByteCharacterPair(byte); }

uint8_t LegacyNote(uint8_t note) { return std::min(note, TPatternLineNoteColumn::kEmptyNote); }

TPatternLineNoteColumn LegacyNoteColumn(uint8_t note, uint8_t instrument, uint8_t volume, uint8_t panning) {
  TPatternLineNoteColumn column;
  column.mNote = LegacyNote(note);
  column.mInstrument = instrument;
  column.mVolume = LegacyCode(volume);
  column.mPanning = LegacyCode(panning);
  return column;
}

// `count` bytes of one column; the count was bounded by the caller.
std::vector<uint8_t> ReadLegacyColumn(TFile& file, int count) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(std::max(count, 0)));
  ReadByteArray(file, bytes.data(), bytes.size());
  return bytes;
}

int KeptLegacyLines(int lines) { return std::clamp(lines, 0, kLegacyScratchLines); }

void ReadLegacyEffectColumns(TFile& file, int effectColumns, int lines, TLegacyScratch& scratch) {
  for (int e = 0; e < effectColumns; ++e) {
    const std::vector<uint8_t> values = ReadLegacyColumn(file, lines);
    const std::vector<uint8_t> numbers = ReadLegacyColumn(file, lines);
    for (int l = 0; e < TPatternLine::kMaxEffectColumns && l < KeptLegacyLines(lines); ++l) {
      const auto at = static_cast<std::size_t>(l);
      scratch[at].SetEffectColumn(e, TPatternLineEffectColumn{LegacyCode(numbers[at]), values[at]}, false);
    }
  }
}

// The V01 and V02 block: 4-byte note columns, then the effect columns.
void ReadLegacyTrackBlock(TFile& file, const TLegacyTrackLayout& layout, int lines, TLegacyScratch& scratch) {
  RequireLegacyBytes(file, lines, kLegacyNoteColumnBytes * layout.mNoteColumns + 2 * layout.mEffectColumns);
  for (int c = 0; c < layout.mNoteColumns; ++c) {
    const std::vector<uint8_t> cells = ReadLegacyColumn(file, lines * kLegacyNoteColumnBytes);
    for (int l = 0; c < TPatternLine::kMaxNoteColumns && l < KeptLegacyLines(lines); ++l) {
      const uint8_t* cell = cells.data() + static_cast<std::size_t>(l) * kLegacyNoteColumnBytes;
      scratch[static_cast<std::size_t>(l)].SetNoteColumn(c, LegacyNoteColumn(cell[0], cell[1], cell[2], cell[3]), false);
    }
  }
  ReadLegacyEffectColumns(file, layout.mEffectColumns, lines, scratch);
}

// The V00 block: each note column's notes, then column 0's instruments, pannings and volumes,
// then the effect columns.
void ReadLegacyV00TrackBlock(TFile& file, const TLegacyTrackLayout& layout, int lines, TLegacyScratch& scratch) {
  RequireLegacyBytes(file, lines, layout.mNoteColumns + 3 + 2 * layout.mEffectColumns);
  const int kept = KeptLegacyLines(lines);
  for (int c = 0; c < layout.mNoteColumns; ++c) {
    const std::vector<uint8_t> notes = ReadLegacyColumn(file, lines);
    for (int l = 0; c < TPatternLine::kMaxNoteColumns && l < kept; ++l) {
      scratch[static_cast<std::size_t>(l)].SetNoteColumnNote(c, LegacyNote(notes[static_cast<std::size_t>(l)]));
    }
  }
  const std::vector<uint8_t> instruments = ReadLegacyColumn(file, lines);
  const std::vector<uint8_t> pannings = ReadLegacyColumn(file, lines);
  const std::vector<uint8_t> volumes = ReadLegacyColumn(file, lines);
  for (int l = 0; l < kept; ++l) {
    const auto at = static_cast<std::size_t>(l);
    scratch[at].SetNoteColumnInstrument(0, instruments[at]);
    scratch[at].SetNoteColumnPanning(0, LegacyCode(pannings[at]));
    scratch[at].SetNoteColumnVolume(0, LegacyCode(volumes[at]));
  }
  ReadLegacyEffectColumns(file, layout.mEffectColumns, lines, scratch);
}

// The lines 0 .. lines - 1 of the scratch list into the slot (null: the song has no such track).
void StoreLegacyLines(TPatternTrack* slot, const TLegacyScratch& scratch, int lines) {
  if (!slot) {
    return;
  }
  const int count = std::min(KeptLegacyLines(lines), slot->NumberOfLines());
  for (int l = 0; l < count; ++l) {
    slot->SetLine(l, scratch[static_cast<std::size_t>(l)], false);
  }
}

// The song's track for a track of the file: the file's sequencer tracks first (as far as the
// song made them), then its master and send tracks. -1 when the song lacks it.
int SongTrackOfLegacyTrack(const TKorvaneSong& song, int fileTrack, int fileSequencerTracks) {
  const int sequencer = song.GetSequencerTrackCount();
  if (fileTrack < fileSequencerTracks) {
    return fileTrack < sequencer ? fileTrack : -1;
  }
  const int other = fileTrack - fileSequencerTracks;
  return other < song.GetMasterAndSendTrackCount() ? sequencer + other : -1;
}

TPatternTrack* LegacySlot(const TKorvaneSong& song, int patternIndex, int songTrack) {
  return songTrack >= 0 ? song.PatternPool().PatternTrackAt(patternIndex, songTrack) : nullptr;
}

// The header's counts as a sequencer track keeps them, and the layout of its blocks that follows.
TLegacyTrackLayout ApplyLegacySequencerColumns(TSequencerTrack* track, int noteColumns, int effectColumns) {
  const TLegacyTrackLayout layout{std::clamp(noteColumns, 1, TPatternLine::kMaxNoteColumns),
                                  std::clamp(effectColumns, 0, TPatternLine::kMaxEffectColumns)};
  if (track) {
    track->mNumberOfVisibleNoteColumns = layout.mNoteColumns;
    track->mNumberOfVisibleEffectColumns = layout.mEffectColumns;
  }
  return layout;
}

TLegacyTrackLayout ApplyLegacyMasterColumns(TSequencerTrack* track, int effectColumns) {
  const TLegacyTrackLayout layout{0, std::clamp(effectColumns, 0, TPatternLine::kMaxEffectColumns)};
  if (track) {
    track->mNumberOfVisibleEffectColumns = layout.mEffectColumns;
  }
  return layout;
}

TSequencerTrack* LegacyTrack(const TKorvaneSong& song, int songTrack) {
  return songTrack >= 0 ? song.Tracks().At(songTrack) : nullptr;
}

// The refusals of counts beyond what an old song can have (LegacyPatterns.h), each made before
// anything is made for it.
constexpr const char16_t* kLegacyTooManyTracksText = u"The song stores %s tracks, more than the %s it can have!";
constexpr const char16_t* kLegacyTooManySendsText = u"The song stores %s send tracks, more than the %s it can have!";

void RequireLegacyCountWithin(int64_t count, int limit, const char16_t* text) {
  if (count > limit) {
    throw TReadableException(
        FormatWithStrings2(TString(text), IntToString(static_cast<int32_t>(count)), IntToString(limit)));
  }
}

// The master-and-send count of the V01 and V02 headers: the master and the sends.
void RequireLegacyMasterAndSendCount(int32_t others) {
  RequireLegacyCountWithin(others - 1, kLegacyMaxSendTracks, kLegacyTooManySendsText);
}

// Every pattern track of an old song has bytes of its own in the file: its block or its empty
// mark here, its automation record in the section after. Fewer bytes left than the pattern
// tracks the stored patterns make cannot be a song of those counts (a song that stores none
// gets one empty pattern, as a new song has).
void RequireLegacyPatternTrackBytes(TFile& file, int32_t patterns, int64_t songTracks) {
  RequireLegacyBytes(file, static_cast<int64_t>(patterns) * songTracks, 1);
}

int32_t ReadLegacyCount(TFile& file, int64_t bytesEach) {
  int32_t count = 0;
  file.ReadInt32(count);
  RequireLegacyBytes(file, count, bytesEach);
  return count;
}

std::vector<int> ReadLegacyLineCounts(TFile& file, int patterns) {
  std::vector<int> lines(static_cast<std::size_t>(patterns));
  for (int& count : lines) {
    int16_t stored = 0;
    file.ReadInt16(stored);
    count = std::max<int>(stored, 0);
  }
  return lines;
}

std::vector<uint8_t> ReadLegacyTrackBytes(TFile& file, int tracks) { return ReadLegacyColumn(file, tracks); }

void SetLegacyPatternLines(TKorvaneSong& song, int patternIndex, int lines) {
  song.PatternPool().SetNumberOfLinesInPattern(patternIndex, std::clamp(lines, 1, kLegacyScratchLines));
}

// The bytes a V00 or V01 block holds per line.
int64_t LegacyBlockBytesPerLine(const TLegacyTrackLayout& layout, int version) {
  return version == 0 ? layout.mNoteColumns + 3 + 2 * layout.mEffectColumns
                      : kLegacyNoteColumnBytes * layout.mNoteColumns + 2 * layout.mEffectColumns;
}

// The V00 and V01 headers tell the size of all the patterns' blocks: the file must hold them
// before any pattern is made.
void RequireLegacyPatternData(TFile& file, int version, const std::vector<int>& lineCounts,
                              const std::vector<TLegacyTrackLayout>& layouts) {
  int64_t perLine = 0;
  for (const TLegacyTrackLayout& layout : layouts) {
    perLine += LegacyBlockBytesPerLine(layout, version);
  }
  const int64_t left = LegacyBytesLeft(file);
  int64_t needed = 0;
  for (const int lines : lineCounts) {
    // At most 32,767 lines of at most 64 bytes a track, each track held by a byte of the
    // header at least: nothing here comes near overflowing.
    needed += static_cast<int64_t>(lines) * perLine;
    if (needed > left) {
      ThrowLegacyEndOfFile();
    }
  }
}

// Patterns of the V00 and V01 layouts, after their header.
void ReadLegacyPatternsV0x(TFile& file, TKorvaneSong& song, int version, const std::vector<int>& lineCounts,
                           const std::vector<TLegacyTrackLayout>& layouts, int fileSequencerTracks) {
  TLegacyScratch scratch;
  for (int p = 0; p < static_cast<int>(lineCounts.size()); ++p) {
    const int lines = lineCounts[static_cast<std::size_t>(p)];
    SetLegacyPatternLines(song, p, lines);
    for (int t = 0; t < static_cast<int>(layouts.size()); ++t) {
      scratch.assign(static_cast<std::size_t>(KeptLegacyLines(lines)), TPatternLine());
      if (version == 0) {
        ReadLegacyV00TrackBlock(file, layouts[static_cast<std::size_t>(t)], lines, scratch);
      } else {
        ReadLegacyTrackBlock(file, layouts[static_cast<std::size_t>(t)], lines, scratch);
      }
      StoreLegacyLines(LegacySlot(song, p, SongTrackOfLegacyTrack(song, t, fileSequencerTracks)), scratch, lines);
    }
  }
}

// The V00 and V01 layouts: a header of counts and per-track tables, then the patterns. V00
// stores byte counts and no master or send tracks (the song keeps its own), V01 also the
// visibility of the panning and volume columns.
void ReadLegacyPatternSectionV0x(TFile& file, TKorvaneSong& song, int version) {
  int32_t tracks = 0;
  int32_t others = 0;
  int32_t patterns = 0;
  if (version == 0) {
    uint8_t stored = 0;
    file.ReadByte(stored);
    tracks = stored;
    file.ReadByte(stored);
    patterns = stored;
  } else {
    // Each sequencer track has its name and four column bytes in the header, each other track
    // one byte, each pattern its line count.
    tracks = ReadLegacyCount(file, kLegacyTrackNameSize + 4);
    others = ReadLegacyCount(file, 1);
    RequireLegacyMasterAndSendCount(others);
    patterns = ReadLegacyCount(file, 2);
  }
  std::vector<TString> names;
  for (int t = 0; t < tracks; ++t) {
    names.push_back(ReadLegacyText(file, kLegacyTrackNameSize));
  }
  const std::vector<int> lineCounts = ReadLegacyLineCounts(file, patterns);
  const std::vector<uint8_t> noteColumns = ReadLegacyTrackBytes(file, tracks);
  const std::vector<uint8_t> effectColumns = ReadLegacyTrackBytes(file, tracks);
  const std::vector<uint8_t> otherEffectColumns = ReadLegacyTrackBytes(file, others);
  const std::vector<uint8_t> panningVisible = ReadLegacyTrackBytes(file, version == 0 ? 0 : tracks);
  const std::vector<uint8_t> volumeVisible = ReadLegacyTrackBytes(file, version == 0 ? 0 : tracks);
  std::vector<TLegacyTrackLayout> layouts;
  for (int t = 0; t < tracks; ++t) {
    const auto at = static_cast<std::size_t>(t);
    layouts.push_back(ApplyLegacySequencerColumns(nullptr, noteColumns[at], effectColumns[at]));
  }
  for (int o = 0; o < others; ++o) {
    layouts.push_back(ApplyLegacyMasterColumns(nullptr, otherEffectColumns[static_cast<std::size_t>(o)]));
  }
  RequireLegacyPatternData(file, version, lineCounts, layouts);
  const int songOthers = version == 0 ? song.GetMasterAndSendTrackCount() : std::max(others, 1);
  RequireLegacyPatternTrackBytes(file, patterns, std::min(tracks, kLegacyMaxPatternEditorTracks) + songOthers);
  song.PatternPool().SetNumberOfPatterns(std::max(patterns, 1));
  song.SetNumberOfTracks(std::min(tracks, kLegacyMaxPatternEditorTracks),
                         version == 0 ? song.GetMasterAndSendTrackCount() : others);
  for (int t = 0; t < tracks; ++t) {
    const auto at = static_cast<std::size_t>(t);
    TSequencerTrack* track = LegacyTrack(song, SongTrackOfLegacyTrack(song, t, tracks));
    if (track) {
      track->mName = names[at];
    }
    if (track && version > 0) {
      track->mPanningColumnIsVisible = panningVisible[at] != 0;
      track->mVolumeColumnIsVisible = volumeVisible[at] != 0;
    }
    ApplyLegacySequencerColumns(track, noteColumns[at], effectColumns[at]);
  }
  for (int o = 0; o < others; ++o) {
    TSequencerTrack* track = LegacyTrack(song, SongTrackOfLegacyTrack(song, tracks + o, tracks));
    ApplyLegacyMasterColumns(track, otherEffectColumns[static_cast<std::size_t>(o)]);
  }
  ReadLegacyPatternsV0x(file, song, version, lineCounts, layouts, tracks);
}

// The layouts of the song's tracks as their headers set them, for `trackCount` tracks.
std::vector<TLegacyTrackLayout> LegacySongLayouts(const TKorvaneSong& song, int trackCount) {
  std::vector<TLegacyTrackLayout> layouts;
  const int sequencer = song.GetSequencerTrackCount();
  for (int t = 0; t < trackCount; ++t) {
    const TSequencerTrack* track = t < song.Tracks().Count() ? song.Tracks().At(t) : nullptr;
    if (!track) {
      layouts.push_back({});
    } else if (t < sequencer) {
      layouts.push_back({track->mNumberOfVisibleNoteColumns.Value(), track->mNumberOfVisibleEffectColumns.Value()});
    } else {
      layouts.push_back({0, track->mNumberOfVisibleEffectColumns.Value()});
    }
  }
  return layouts;
}

void ReadLegacyPatternSectionV02(TFile& file, TKorvaneSong& song) {
  const bool withNames = ReadChunkName(TString(u"PatternPool01"), file);
  const int32_t tracks = ReadLegacyCount(file, kLegacyV02TrackHeaderBytes);
  RequireLegacyCountWithin(tracks, kLegacyMaxSequencerTracks, kLegacyTooManyTracksText);
  const int32_t others = ReadLegacyCount(file, 1);
  RequireLegacyMasterAndSendCount(others);
  int32_t ignored = 0;
  file.ReadInt32(ignored);
  struct TLegacyV02Track {
    TString mName;
    uint8_t mNoteColumns = 0;
    uint8_t mEffectColumns = 0;
    uint8_t mPanningVisible = 0;
    uint8_t mVolumeVisible = 0;
  };
  std::vector<TLegacyV02Track> headers(static_cast<std::size_t>(tracks));
  for (TLegacyV02Track& header : headers) {
    header.mName = ReadLegacyAnsiString(file);
    file.ReadByte(header.mNoteColumns);
    file.ReadByte(header.mEffectColumns);
    file.ReadByte(header.mPanningVisible);
    file.ReadByte(header.mVolumeVisible);
  }
  const std::vector<uint8_t> otherEffectColumns = ReadLegacyTrackBytes(file, others);
  // Each pattern holds its line count and one byte per track at least.
  const int32_t patterns = ReadLegacyCount(file, 4 + static_cast<int64_t>(tracks) + others);
  RequireLegacyPatternTrackBytes(file, patterns, static_cast<int64_t>(tracks) + std::max(others, 1));
  song.SetNumberOfTracks(tracks, others);
  for (int t = 0; t < tracks; ++t) {
    const TLegacyV02Track& header = headers[static_cast<std::size_t>(t)];
    TSequencerTrack* track = LegacyTrack(song, SongTrackOfLegacyTrack(song, t, tracks));
    if (track) {
      track->mName = header.mName;
      track->mPanningColumnIsVisible = header.mPanningVisible != 0;
      track->mVolumeColumnIsVisible = header.mVolumeVisible != 0;
    }
    ApplyLegacySequencerColumns(track, header.mNoteColumns, header.mEffectColumns);
  }
  for (int o = 0; o < others; ++o) {
    ApplyLegacyMasterColumns(LegacyTrack(song, SongTrackOfLegacyTrack(song, tracks + o, tracks)),
                             otherEffectColumns[static_cast<std::size_t>(o)]);
  }
  song.PatternPool().SetNumberOfPatterns(std::max(patterns, 1));
  const TString loading = ExpandProductPlaceholders(TString(u"Loading $MProductString song -> PatternData "));
  ShowStatusMessage(loading + TString(u"(allocating new Patterns)..."), 0);
  for (int p = 0; p < patterns; ++p) {
    ShowStatusMessage(loading + TString(u"(loading Pattern ") + IntToString(p) + TString(u" from ") +
                          IntToString(patterns) + TString(u")"),
                      0);
    ReadLegacyPattern(file, song, p, tracks + others, withNames);
  }
}

}  // namespace

void ReadLegacyPattern(TFile& file, TKorvaneSong& song, int patternIndex, int trackCount, bool withName) {
  if (withName) {
    const TString name = ReadLegacyAnsiString(file);
    if (TPattern* pattern = song.PatternPool().PatternAt(patternIndex)) {
      pattern->mName = name;
    }
  }
  int32_t lines = 0;
  file.ReadInt32(lines);
  lines = std::max(lines, 0);
  SetLegacyPatternLines(song, patternIndex, lines);
  const std::vector<TLegacyTrackLayout> layouts = LegacySongLayouts(song, trackCount);
  TLegacyScratch scratch;
  for (int t = 0; t < trackCount; ++t) {
    uint8_t empty = 0;
    file.ReadByte(empty);
    if (empty != 0) {
      continue;
    }
    scratch.assign(static_cast<std::size_t>(KeptLegacyLines(lines)), TPatternLine());
    ReadLegacyTrackBlock(file, layouts[static_cast<std::size_t>(t)], lines, scratch);
    StoreLegacyLines(t < song.Tracks().Count() ? LegacySlot(song, patternIndex, t) : nullptr, scratch, lines);
  }
}

void ReadLegacyPatternSection(TFile& file, TKorvaneSong& song, int version) {
  if (version < 2) {
    ReadLegacyPatternSectionV0x(file, song, version);
  } else {
    ReadLegacyPatternSectionV02(file, song);
  }
  if (version == 0) {
    SpreadLegacyChordColumns(song);
  }
  ConvertLegacyF0Commands(song);
}

void WriteLegacyPatternCells(TKorvaneSong& song, const uint8_t* buffer, std::size_t byteSize, int lastLineIndex) {
  const std::size_t cells = byteSize / kLegacyCellSize;
  const auto linesPerPattern = static_cast<std::size_t>(std::max(lastLineIndex, 0) + 1);
  const int sequencer = song.GetSequencerTrackCount();
  for (std::size_t i = 0; i < cells; ++i) {
    const int track = static_cast<int>(i % kLegacyCellTracks);
    const auto line = static_cast<int>((i / kLegacyCellTracks) % linesPerPattern);
    const std::size_t pattern = i / kLegacyCellTracks / linesPerPattern;
    if (track >= sequencer || line >= kLegacyScratchLines ||
        pattern >= static_cast<std::size_t>(song.PatternPool().NumberOfPatterns())) {
      continue;
    }
    TPatternTrack* slot = song.PatternPool().PatternTrackAt(static_cast<int>(pattern), track);
    if (!slot) {
      continue;
    }
    const uint8_t* cell = buffer + i * kLegacyCellSize;
    // A cell of empty values stores an empty line: nothing to do for a row not stored yet.
    const TPatternLineNoteColumn noteColumn = LegacyNoteColumn(cell[0], cell[1], cell[2], cell[3]);
    const TPatternLineEffectColumn effectColumn{LegacyCode(cell[4]), cell[5]};
    if (IsNoteColumnEmpty(noteColumn) && effectColumn.IsEmpty() && slot->IsLineEmpty(line)) {
      continue;
    }
    TPatternLine stored;
    stored.SetNoteColumn(0, noteColumn, false);
    stored.SetEffectColumn(0, effectColumn, false);
    slot->SetLine(line, stored, false);
  }
  ConvertLegacyF0Commands(song);
}

void ConvertLegacyF0Commands(TKorvaneSong& song) {
  constexpr TCharacterPair kTempo = MakeCharacterPair('F', '0');
  constexpr TCharacterPair kSpeed = MakeCharacterPair('F', '1');
  ForEachLegacySongSlot(song, [&](TPatternTrack& slot, int, int) {
    RewriteLegacySlotLines(slot, [&](TPatternLine& line) {
      bool changed = false;
      for (int e = 0; e < line.EffectColumnCount(); ++e) {
        const TPatternLineEffectColumn& column = line.EffectColumn(e);
        if (column.mNumber == kTempo && column.mValue >= 1 && column.mValue <= kLegacyLastSpeedValue) {
          line.SetEffectColumnNumber(e, kSpeed);
          changed = true;
        }
      }
      return changed;
    });
  });
}

void SpreadLegacyChordColumns(TKorvaneSong& song) {
  const int sequencer = song.GetSequencerTrackCount();
  ForEachLegacySongSlot(song, [&](TPatternTrack& slot, int track, int) {
    if (track >= sequencer) {
      return;
    }
    const int columns = std::clamp(song.Tracks().At(track)->mNumberOfVisibleNoteColumns.Value(), 1,
                                   TPatternLine::kMaxNoteColumns);
    RewriteLegacySlotLines(slot, [&](TPatternLine& line) {
      const TPatternLine before = line;
      const TPatternLineNoteColumn first = line.NoteColumn(0);
      for (int c = 1; c < columns; ++c) {
        if (line.NoteColumn(c).mNote != TPatternLineNoteColumn::kEmptyNote) {
          line.SetNoteColumnInstrument(c, first.mInstrument);
          line.SetNoteColumnVolume(c, first.mVolume);
          line.SetNoteColumnPanning(c, first.mPanning);
        }
      }
      const int panning = LegacyCodeValue(first.mPanning);
      if (first.mPanning != TPatternLineNoteColumn::kEmptyVolPan && panning >= kLegacyPanningCodeFirst &&
          panning <= kLegacyPanningCodeLast) {
        if (panning == kLegacySwapPanningCode) {
          const TPatternLineEffectColumn effect = line.EffectColumn(0);
          const int number = std::max(LegacyCodeValue(effect.mNumber), 0);
          line.SetEffectColumn(0, TPatternLineEffectColumn{LegacyCode(effect.mValue), static_cast<uint8_t>(number)}, false);
        }
        if (columns > 1) {
          line.SetNoteColumnPanning(columns - 1, first.mPanning);
          line.SetNoteColumnInstrument(columns - 1, first.mInstrument);
          line.SetNoteColumnPanning(0, TPatternLineNoteColumn::kEmptyVolPan);
          if (first.mNote == TPatternLineNoteColumn::kEmptyNote) {
            line.SetNoteColumnInstrument(0, TPatternLineNoteColumn::kEmptyInstrument);
          }
        }
      }
      return !(line == before);
    });
  });
}

void ReadLegacyTrackEnvelopesSection(TFile& file, TKorvaneSong& song, int version) {
  TPatternPool& pool = song.PatternPool();
  const int tracks = version == 0 ? song.GetSequencerTrackCount() : song.Tracks().Count();
  for (int p = 0; p < pool.NumberOfPatterns(); ++p) {
    const int lines = pool.NumberOfLinesInPattern(p);
    for (int t = 0; t < tracks; ++t) {
      TPatternTrack* slot = pool.PatternTrackAt(p, t);
      if (version >= 2) {
        if (slot) {
          slot->SetTrackIndex(t, true);
          slot->SetPatternIndex(p, true);
        }
        file.Skip(4);
      } else {
        int32_t ignored = 0;
        file.ReadInt32(ignored);
      }
      int32_t count = 0;
      file.ReadInt32(count);
      RequireLegacyBytes(file, count, kLegacyAutomationRecordBytes);
      if (version >= 2 && slot) {
        slot->Automation().RemoveAllEnvelopes();
      }
      for (int32_t r = 0; r < count; ++r) {
        const TPtr<TPatternTrackEnvelope> envelope(new TPatternTrackEnvelope());
        envelope->ReadLegacy(file, t, p, lines);
        if (!slot) {
          continue;
        }
        // An envelope whose parameter the song does not have is dropped; the older versions
        // also drop one of the slot for that device and parameter.
        TPatternTrackAutomation& automation = slot->Automation();
        if (envelope->GetParameter(&song)) {
          automation.AddEnvelope(envelope.Get());
        } else if (version < 2) {
          automation.RemoveEnvelope(envelope->mDeviceIndex.Value(), envelope->mParameterIndex.Value());
        }
      }
    }
  }
}
