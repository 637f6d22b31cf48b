#pragma once

// The pattern data of the old binary songs ("PatternEditor V00" to "V02") and their track
// automation ("TrackEnvelopes V00" to "V02"), read into a song's tracks, pattern pool and
// pattern slots; and the old format's flat layout of six-byte cells, stored into the song's
// patterns as they are (the tracker module importers keep their cells per pattern instead,
// LegacyCellBuffer.h, and store them converted). The song reader calls the section readers in
// the file's section order, each right after the section's marker, with the version the marker
// named.
//
//   ReadLegacyPatternSection(file, song, 2);          // "PatternEditor V02"
//   ReadLegacyTrackEnvelopesSection(file, song, 2);   // "TrackEnvelopes V02"
//   WriteLegacyPatternCells(song, cells.data(), cells.size(), 63);   // 64 lines a pattern
//
// Old cells keep their bytes: volume, panning and effect numbers become their two upper-case
// hex digits ("40", "FF"), which the fix-ups of converted songs (LegacySongFixups.h) turn into
// the current commands. Every count from the file is bounded before it is used: by the bytes
// left, by the 512 lines a pattern can hold (longer patterns keep 512 lines and the rest of
// each column is consumed), and, in V00 and V01, by their 64 sequencer tracks (the data of more
// is consumed, the tracks are not made). Short reads throw "Unexpected end of file!". A file
// that claims more send tracks, or (in V02) more sequencer tracks, than an old song can have is
// refused before any track is made (the sections after this one read one block per track of
// the song, so fewer tracks than the file claims cannot be read on): a damaged count of a few
// bytes would otherwise make thousands of tracks and a slot for each in every pattern. The
// patterns are bounded by what the format counts them in (a byte in V00, 32 bits in the others)
// and by the file's bytes alone: before any pattern is made, the file must hold what the
// header says the patterns' blocks take (V00, V01) or a pattern's least bytes for each
// (V02), and a byte at least for each pattern track the song will have (every pattern track
// is stored with bytes of its own: its block or empty mark, its automation record).

#include <cstddef>
#include <cstdint>

class TFile;
class TKorvaneSong;

// The sequencer tracks the V00 and V01 layouts make at most.
inline constexpr int kLegacyMaxPatternEditorTracks = 64;
// The send tracks an old song can have: its send devices name their receiver by a number of 0
// to 255 (the old "DestSend" is the current "Receiver"), so no old song holds more.
inline constexpr int kLegacyMaxSendTracks = 256;
// The sequencer tracks a V02 section can have: the track numbers of the song's devices (a meta
// device's destination track, 0 to 255) reach no further.
inline constexpr int kLegacyMaxSequencerTracks = 256;
// The tracks of one line of a cell buffer.
inline constexpr int kLegacyCellTracks = 32;
inline constexpr int kLegacyCellSize = 6;

// `version` 0, 1 or 2; then the pattern fix-ups of that version.
void ReadLegacyPatternSection(TFile& file, TKorvaneSong& song, int version);
// One pattern of version V02 for `trackCount` tracks of the file (the song's tracks first;
// blocks of tracks the song lacks are consumed). `withName`: the pattern stores its name.
void ReadLegacyPattern(TFile& file, TKorvaneSong& song, int patternIndex, int trackCount, bool withName);
// Cells of 6 bytes (note, instrument, volume, panning, effect number, effect value), pattern
// after pattern, in a pattern line 0 to `lastLineIndex`, in a line tracks 0 to 31. Only whole
// cells are read (byteSize / 6); cells of missing patterns or of tracks that are not sequencer
// tracks are skipped. Then ConvertLegacyF0Commands.
void WriteLegacyPatternCells(TKorvaneSong& song, const uint8_t* buffer, std::size_t byteSize, int lastLineIndex);
// "F0" effects with values 1..31 (the old speed range) become "F1".
void ConvertLegacyF0Commands(TKorvaneSong& song);
// V00 stored instrument, volume and panning for the first note column only, and a few panning
// codes that meant something else: chords get column 0's instrument, volume and panning, and
// the panning codes 0x91..0x9F move to the last visible column (0x91 also swaps effect column
// 0's number and value).
void SpreadLegacyChordColumns(TKorvaneSong& song);
void ReadLegacyTrackEnvelopesSection(TFile& file, TKorvaneSong& song, int version);
