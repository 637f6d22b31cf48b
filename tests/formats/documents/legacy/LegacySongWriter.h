#pragma once

// The test side's writer of the old song files: the magic and the nine sections, each framed
// by 20 bytes, its 20-byte name and 20 bytes after its data, in the newest layouts ("Header V02"
// … "SampleData V00", the sequence as "PatternSequence01", the song properties behind
// "GlobalSongData00") but for the patterns and their automation, which may also be of the older
// layouts ("PatternEditor V00" with "TrackEnvelopes V00", V01 with V01); and the loader case of
// those files.
//
//   TLegacyStoredSong stored = LegacyLoaderSongFile();
//   stored.mMagic = "KVN016";
//   const TLegacyWriter file = LegacySongFileBytes(stored);
//
// Header-only and free of GoogleTest, so that the fuzz targets write their seeds with it.

#include "formats/documents/legacy/LegacyInstruments.h"
#include "formats/documents/legacy/LegacySongFile.h"
#include "model/song/KorvaneSong.h"
#include "tests/formats/documents/legacy/LegacyDeviceLoaders.h"
#include "tests/formats/documents/legacy/LegacyDeviceWriter.h"
#include "tests/formats/documents/legacy/LegacyInstrumentWriter.h"
#include "tests/formats/documents/legacy/LegacyPatternLoaders.h"
#include "tests/formats/documents/legacy/LegacyPatternWriter.h"
#include "tests/formats/legacy/LegacyLoaderCase.h"
#include "tests/formats/legacy/LegacyWriter.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TLegacyStoredSong {
  std::string mMagic = "KVN018";
  // "Header V02"
  std::string mName = "Old Song";
  std::string mArtist = "Someone";
  std::vector<std::string> mComments = {"First line", "Second line"};
  // "PatternEditor V0<n>" and "TrackEnvelopes V0<n>" (V00: the song keeps its own master, which
  // mPatterns.mOtherEffectColumns stands for in the sections after)
  TLegacyPatternSection mPatterns;
  int mPatternVersion = 2;
  // "Sequencer V00" with "PatternSequence01"
  int32_t mSongLength = 4;
  int32_t mLoopFirst = 1;
  int32_t mLoopLast = 2;
  std::vector<int32_t> mSequence = {0, 1, 2, 3};
  int32_t mPatternNameWidth = 90;
  // "Player V01"; without "GlobalSongData00" the tempo adjustment byte is left out.
  bool mGlobalSongData = true;
  float mMasterVolume = 0.5f;
  int32_t mBeatsPerMin = 140;
  int32_t mTicksPerLine = 6;
  bool mSampleOffsetCompatibility = true;
  bool mAdjustVstTempo = false;
  bool mShuffle = true;
  int32_t mShuffleAmounts[4] = {10, 20, 30, 40};
  // One per track of the pattern section (sequencer tracks, master, sends); missing ones 0.
  std::vector<int32_t> mOutputs;
  // "TrackEnvelopes V0<n>": records by (pattern, track).
  std::map<std::pair<int, int>, std::vector<TLegacyAutomationRecord>> mAutomation;
  // "Instruments V04": the first ones; the rest of the 128 are empty.
  std::vector<TLegacyStoredInstrument> mInstruments;
  // "Envelopes V02": the instrument that stores envelopes, -1 for none.
  int mEnvelopeInstrument = 0;
  // A section (0 to 8) written under another name.
  std::optional<std::pair<int, std::string>> mRenamedSection;
};

namespace legacy_song_writer {

inline int TrackCount(const TLegacyStoredSong& stored) {
  return static_cast<int>(stored.mPatterns.mTracks.size() + stored.mPatterns.mOtherEffectColumns.size());
}

inline TLegacyWriter Header(const TLegacyStoredSong& stored) {
  TLegacyWriter writer;
  writer.Utf8String(stored.mName).Utf8String(stored.mArtist).Utf8String("").Bool(true);
  writer.Int32(static_cast<int32_t>(stored.mComments.size()));
  for (const std::string& comment : stored.mComments) {
    writer.AnsiString(comment);
  }
  return writer;
}

inline TLegacyWriter Sequence(const TLegacyStoredSong& stored) {
  TLegacyWriter writer;
  writer.ChunkName("PatternSequence01").Int32(stored.mSongLength).Int32(stored.mLoopFirst).Int32(stored.mLoopLast);
  return writer.Int32List(stored.mSequence).Int32(stored.mPatternNameWidth);
}

inline TLegacyWriter Properties(const TLegacyStoredSong& stored) {
  TLegacyWriter writer;
  if (stored.mGlobalSongData) {
    writer.ChunkName("GlobalSongData00");
  }
  writer.Float(stored.mMasterVolume).Fill(8, 0).Int32(stored.mBeatsPerMin).Int32(stored.mTicksPerLine);
  writer.Bool(stored.mSampleOffsetCompatibility);
  if (stored.mGlobalSongData) {
    writer.Bool(stored.mAdjustVstTempo);
  }
  writer.Bool(stored.mShuffle);
  for (const int32_t amount : stored.mShuffleAmounts) {
    writer.Int32(amount);
  }
  for (int i = 0; i < TrackCount(stored); ++i) {
    writer.Int32(static_cast<std::size_t>(i) < stored.mOutputs.size() ? stored.mOutputs[static_cast<std::size_t>(i)] : 0);
  }
  return writer;
}

// Each track's record ("GlobalTrackDocument00", one note column state per note column) and a
// chain of its mixer alone.
inline TLegacyWriter TrackDsp(const TLegacyStoredSong& stored) {
  TLegacyWriter writer;
  for (int i = 0; i < TrackCount(stored); ++i) {
    const bool sequencer = static_cast<std::size_t>(i) < stored.mPatterns.mTracks.size();
    const TLegacySectionTrack track =
        sequencer ? stored.mPatterns.mTracks[static_cast<std::size_t>(i)] : TLegacySectionTrack{"Master", 1, 1};
    writer.ChunkName("GlobalTrackDocument00").Int32(0).Int32(track.mNoteColumns);
    for (int column = 0; column < track.mNoteColumns; ++column) {
      writer.Int32(0);
    }
    writer.AnsiString(track.mName).Int32(track.mNoteColumns).Int32(track.mEffectColumns);
    writer.Bool(track.mPanningVisible).Bool(track.mVolumeVisible);
    writer.Append(LegacyChainBytes(3, {LegacyMixerDevice()}));
  }
  return writer;
}

inline TLegacyStoredInstrument EmptyInstrument() {
  TLegacyStoredInstrument empty;
  empty.mName.clear();
  return empty;
}

inline TLegacyWriter Instruments(const TLegacyStoredSong& stored) {
  TLegacyWriter writer;
  writer.Fill(12, 0);
  for (std::size_t i = 0; i < static_cast<std::size_t>(kLegacySongInstruments); ++i) {
    writer.Append(LegacyInstrumentBlockBytes(2, i < stored.mInstruments.size() ? stored.mInstruments[i] : EmptyInstrument()));
  }
  return writer;
}

inline TLegacyWriter Envelopes(const TLegacyStoredSong& stored) {
  TLegacyWriter writer;
  for (int i = 0; i < kLegacySongInstruments; ++i) {
    writer.UInt32(i == stored.mEnvelopeInstrument ? 1 : 0);
  }
  if (stored.mEnvelopeInstrument >= 0) {
    writer.Append(LegacyInstrumentEnvelopesBytes(LegacyLoaderEnvelopes(true), 3, true));
  }
  return writer;
}

inline TLegacyWriter SampleData(const TLegacyStoredSong& stored) {
  TLegacyWriter writer;
  for (const TLegacyStoredInstrument& instrument : stored.mInstruments) {
    writer.Append(LegacySampleDataBytes(instrument, true));
  }
  return writer;
}

}  // namespace legacy_song_writer

inline TLegacyWriter LegacySongFileBytes(const TLegacyStoredSong& stored) {
  namespace w = legacy_song_writer;
  const int version = stored.mPatternVersion;
  const std::string patternSection = "PatternEditor V0" + std::to_string(version);
  const std::string envelopeSection = "TrackEnvelopes V0" + std::to_string(version);
  // V00 stores the automation of the sequencer tracks alone.
  const int automatedTracks = version == 0 ? static_cast<int>(stored.mPatterns.mTracks.size()) : w::TrackCount(stored);
  const std::pair<const char*, TLegacyWriter> sections[] = {
      {"Header V02", w::Header(stored)},
      {patternSection.c_str(), LegacyPatternSectionBytes(stored.mPatterns, version)},
      {"Sequencer V00", w::Sequence(stored)},
      {"Player V01", w::Properties(stored)},
      {"TrackDsp V03", w::TrackDsp(stored)},
      {envelopeSection.c_str(),
       LegacyTrackEnvelopesBytes(static_cast<int>(stored.mPatterns.mPatterns.size()), automatedTracks,
                                 stored.mAutomation)},
      {"Instruments V04", w::Instruments(stored)},
      {"Envelopes V02", w::Envelopes(stored)},
      {"SampleData V00", w::SampleData(stored)},
  };
  TLegacyWriter writer;
  writer.Text(9, stored.mMagic);
  for (std::size_t i = 0; i < std::size(sections); ++i) {
    const bool renamed = stored.mRenamedSection && stored.mRenamedSection->first == static_cast<int>(i);
    writer.Fill(20, 0).SectionName(renamed ? stored.mRenamedSection->second.c_str() : sections[i].first);
    writer.Append(sections[i].second).Fill(20, 0);
  }
  return writer;
}

// Two sequencer tracks and the master; four patterns, the second one automating the first
// track's mixer; two instruments with a sample each (mono, stereo).
inline TLegacyStoredSong LegacyLoaderSongFile() {
  TLegacyStoredSong stored;
  stored.mPatterns.mTracks = {{"Drums", 2, 1, true, true}, {"Bass", 1, 1}};
  stored.mPatterns.mOtherEffectColumns = {1};
  stored.mPatterns.mWithNames = true;
  TLegacyPatternBlock drums;
  drums.Note(0, 0, {48, 0, 0x40, 0xFF}).Note(1, 2, {52, 0, 0xFF, 0xFF}).Effect(0, 1, {0x0C, 0x80});
  TLegacyPatternBlock bass;
  bass.Note(0, 3, {36, 1, 0xFF, 0xFF});
  stored.mPatterns.mPatterns = {
      {"Intro", 8, {drums, bass}}, {"Verse", 8, {bass, drums}}, {"", 4, {}}, {"End", 4, {drums}}};
  stored.mAutomation = {{{1, 0}, {{0, 1, {0, 64, 128, 255}}}}};
  TLegacyStoredInstrument kick;
  kick.mName = "Kick";
  kick.mSlots = {{"Kick", 3, 1, 48, 1.0f, {100, -100, 50}, 0}};
  TLegacyStoredInstrument pad;
  pad.mName = "Pad";
  pad.mSlots = {{"Pad", 2, 2, 60, 0.5f, {7, 8, -7, -8}, 0}};
  stored.mInstruments = {kick, pad};
  return stored;
}

inline const TLegacyLoaderCase kLegacySongFileLoader{
    "LegacySongFile",
    [] {
      TLegacyStoredSong early = LegacyLoaderSongFile();
      early.mMagic = "KVN016";
      return std::vector<TLegacySeed>{{"kvn016.kvn", LegacySongFileBytes(early).Data()},
                                      {"kvn018.kvn", LegacySongFileBytes(LegacyLoaderSongFile()).Data()}};
    },
    [](TFile& file) {
      RegisterLegacyDeviceTestKinds();
      // A new song each load, as the file handler's loader makes one: the sections fill a
      // song from its fresh state.
      ReadLegacySongFile(file, [] { return TPtr<TKorvaneSong>(new TKorvaneSong(4)); });
    },
    // Nothing shared across a run: each load has its own song.
    nullptr, nullptr,
    // Every load reads 128 instruments and converts a whole song: a truncation every 2048
    // bytes and ten flips (most of them land in the instruments); the fuzz target goes
    // further.
    2048, 10};
