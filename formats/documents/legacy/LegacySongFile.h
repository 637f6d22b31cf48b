#pragma once

// The old binary song files (magics "KVN04" to "KVN018"): nine sections in a fixed order
// (header, patterns, sequence, song properties, track chains, track automation, instruments,
// instrument envelopes, sample data), each framed by 20 ignored bytes, its 20-byte name and 20
// ignored bytes after its data, read into a new song that is then brought to the current form
// and made the current song. The file handler calls LoadLegacySongFile for an old song file it
// recognised (outside the plug-in, which offers no song files).
//
//   LoadLegacySongFile(TDirectory(u"/home/me/Songs/"), TString(u"Old.kvn"));
//
// The section loop is driven by one table (progress text, the names a section may have, the
// message when it has none of them, its reader). Every failure ends the load: the text is shown
// as "Loading failed with the error:\n%s.", ActivateLoadedSong is called without a song and
// the song that was current before stays so; errors inside a device or plug-in block that the
// readers can step over only show a message.
//
// Bounds on what the file claims: comment counts and pattern lists by the bytes left, the song
// length by kLegacyMaxSongLength (entries beyond a shorter list play pattern 0), "Player V00"
// keeps at most 64 track outputs, a track record keeps only as many note column states as the
// track has; the surplus values are read and dropped.

#include "base/core/Ptr.h"
#include "base/files/Directory.h"
#include "base/text/String.h"

#include <cstdint>
#include <vector>

class TFile;
class TKorvaneSong;
class TSequencerTrack;

// Far beyond what the old programs made, small enough that a damaged length cannot exhaust
// memory with sequence entries.
inline constexpr int kLegacyMaxSongLength = 10000;
// The track outputs a "Player V00" section keeps.
inline constexpr int kLegacyMaxPlayerV00Outputs = 64;

// The magic's entry of the version table (0 for "KVN04" .. 14 for "KVN018"), read from the
// open file's position: the text up to a NUL within 9 bytes. Throws "Unexpected end of file!"
// for a short file and "This is not a $MProductString file!" (expanded) for another magic.
int ReadLegacySongMagic(TFile& file);
// The version text of the table entry ("1.28 song"), and whether the early-song conversions
// apply to it ("KVN04" to "KVN016").
TString LegacySongVersionText(int version);
bool IsEarlyLegacySong(int version);

// The whole file from its magic on into the song `createSong` makes once the magic is known,
// with the conversions after the last section; answers that song. Throws TReadableException
// for bad input (the song made may then hold part of the file).
TPtr<TKorvaneSong> ReadLegacySongFile(TFile& file, TPtr<TKorvaneSong> (*createSong)());
// The conversions after the last section: the trailing empty instruments removed, the initial
// parameter automation for early songs, the initial global commands, the old song fix-ups, the
// layers and the sample overviews.
void ConvertLoadedLegacySong(TKorvaneSong& song, bool earlySong);

// The section readers of the song file itself, each right after the section's name. Versions
// are the number in the name ("Header V02" is 2).
void ReadLegacySongHeader(TFile& file, TKorvaneSong& song, int version);
// i32 count, then count ANSI strings: the song's comments, replacing the ones it had.
void ReadLegacySongComments(TFile& file, TKorvaneSong& song);
// "Sequencer V00": one of three layouts chosen by its marker.
void ReadLegacySequence(TFile& file, TKorvaneSong& song);
// "Player V00" and "Player V01".
void ReadLegacySongProperties(TFile& file, TKorvaneSong& song, int version);
// "TrackDsp V00" to "V03": the chains of the tracks, in V03 each behind the track's record.
void ReadLegacyTrackDspSection(TFile& file, TKorvaneSong& song, int version);
// The record of one track in "TrackDsp V03".
void ReadLegacyTrackRecord(TFile& file, TSequencerTrack& track);
// Limits the stored outputs of the tracks (one per song track, 0 for those without) to the
// `outputCount` outputs and, when one of them is above 0 then, routes every track but the
// master to its output (value + 1).
void ApplyLegacyTrackOutputs(TKorvaneSong& song, const std::vector<int32_t>& outputs, int outputCount);

// Loads the file into a new song that becomes the current one; false after an error (shown).
bool LoadLegacySongFile(const TDirectory& folder, const TString& fileName);
