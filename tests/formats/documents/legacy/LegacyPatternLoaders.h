#pragma once

// The loader cases of the old songs' pattern data: a version byte (0, 1 or 2, taken modulo 3),
// a pattern section and a track automation section of that version, read into a new song and
// converted; and a module importer's cell buffer (after a byte choosing the last line index)
// stored into a song of two tracks and four patterns and converted.

#include "base/core/Ptr.h"
#include "formats/documents/legacy/LegacyPatterns.h"
#include "formats/documents/legacy/LegacySongFixups.h"
#include "formats/legacy/LegacyReading.h"
#include "model/pattern/PatternPool.h"
#include "model/song/KorvaneSong.h"
#include "tests/formats/documents/legacy/LegacyPatternWriter.h"
#include "tests/formats/legacy/LegacyLoaderCase.h"

#include <vector>

// The song of a run of loads; null outside a run, where each load makes its own.
inline TPtr<TKorvaneSong>& LegacyLoaderRunSong() {
  static TPtr<TKorvaneSong> song;
  return song;
}

inline TPtr<TKorvaneSong> LegacyLoaderSong() {
  return LegacyLoaderRunSong() ? LegacyLoaderRunSong() : TPtr<TKorvaneSong>(new TKorvaneSong(4));
}

inline void BeginLegacySongRun() { LegacyLoaderRunSong() = TPtr<TKorvaneSong>(new TKorvaneSong(4)); }
inline void EndLegacySongRun() { LegacyLoaderRunSong() = nullptr; }

// Two sequencer tracks, the master and one send; two patterns with notes, chords, codes and
// commands of every kind the converters rewrite.
inline TLegacyPatternSection LegacyLoaderSection() {
  TLegacyPatternSection section;
  section.mTracks = {{"Drums", 2, 2, true, true}, {"Bass", 1, 1}};
  section.mOtherEffectColumns = {2, 1};
  section.mWithNames = true;
  TLegacyPatternBlock drums;
  drums.Note(0, 0, {48, 0, 0x40, 0x91}).Note(1, 0, {52, 0xFF, 0x30, 0xFF}).Effect(0, 0, {0xF0, 6});
  drums.Note(0, 1, {120, 0, 0x92, 0x95}).Effect(1, 1, {0x0C, 0x80}).Effect(0, 2, {0x1F, 0x40});
  TLegacyPatternBlock bass;
  bass.Note(0, 3, {36, 1, 0xFF, 0x90}).Effect(0, 3, {0xFC, 0x80});
  TLegacyPatternBlock master;
  master.Effect(0, 0, {0xF0, 0x90}).Effect(1, 4, {0x01, 0x20});
  TLegacyPatternBlock empty;
  empty.mEmpty = true;
  section.mPatterns = {{"Intro", 5, {drums, bass, master, TLegacyPatternBlock{}}}, {"", 4, {empty, bass, empty, empty}}};
  return section;
}

inline std::vector<uint8_t> LegacyPatternLoaderSeed(int version) {
  TLegacyWriter writer;
  writer.Byte(static_cast<uint8_t>(version)).Append(LegacyPatternSectionBytes(LegacyLoaderSection(), version));
  // V00 keeps the song's master alone: 2 sequencer tracks and 1 master track.
  const int tracks = version == 0 ? 2 : 4;
  writer.Append(LegacyTrackEnvelopesBytes(2, tracks, {{{0, 0}, {{0, 1, {0, 64, 128}}, {5, 1, {1, 2}}}}}));
  return writer.Data();
}

inline const TLegacyLoaderCase kLegacyPatternsLoader{
    "LegacyPatterns",
    [] {
      return std::vector<TLegacySeed>{{"v00.bin", LegacyPatternLoaderSeed(0)},
                                      {"v01.bin", LegacyPatternLoaderSeed(1)},
                                      {"v02.bin", LegacyPatternLoaderSeed(2)}};
    },
    [](TFile& file) {
      const TPtr<TKorvaneSong> song = LegacyLoaderSong();
      uint8_t version = 0;
      file.ReadByte(version);
      ReadLegacyPatternSection(file, *song, version % 3);
      ReadLegacyTrackEnvelopesSection(file, *song, version % 3);
      FixUpLegacySong(*song);
    },
    &BeginLegacySongRun, &EndLegacySongRun};

inline std::vector<uint8_t> LegacyPatternCellsSeed(uint8_t lastLine, bool partialCell) {
  std::vector<uint8_t> bytes = {lastLine};
  for (int i = 0; i < 2 * 32 * (lastLine + 1); ++i) {
    AppendLegacyCell(bytes, {static_cast<uint8_t>(i % 130), static_cast<uint8_t>(i % 3), static_cast<uint8_t>(i % 70), 0xFF},
                     {static_cast<uint8_t>(i % 2 ? 0xF0 : 0x0C), static_cast<uint8_t>(i % 40)});
  }
  if (partialCell) {
    bytes.insert(bytes.end(), {60, 1, 0x40});
  }
  return bytes;
}

inline const TLegacyLoaderCase kLegacyPatternCellsLoader{
    "LegacyPatternCells",
    [] {
      return std::vector<TLegacySeed>{{"two-lines.bin", LegacyPatternCellsSeed(1, false)},
                                      {"partial-cell.bin", LegacyPatternCellsSeed(0, true)}};
    },
    [](TFile& file) {
      const TPtr<TKorvaneSong> song = LegacyLoaderSong();
      song->SetNumberOfTracks(2, 1);
      song->PatternPool().SetNumberOfPatterns(4);
      uint8_t lastLine = 0;
      file.ReadByte(lastLine);
      std::vector<uint8_t> cells(static_cast<std::size_t>(LegacyBytesLeft(file)));
      ReadByteArray(file, cells.data(), cells.size());
      WriteLegacyPatternCells(*song, cells.data(), cells.size(), lastLine);
      FixUpLegacySong(*song);
    },
    &BeginLegacySongRun, &EndLegacySongRun};
