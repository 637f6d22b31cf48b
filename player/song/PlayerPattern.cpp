/*
 * Keeps a pattern's audio tracks in a list whose positions are the track indices, and rewrites the
 * indices stored in the tracks after an insert, a removal or a swap. The constructor fills the
 * list through MakeTrack and InsertTrack, the pair a later insertion uses too: the first allocates
 * the track, the second links it in. Inserting and removing renumber the whole list, swapping only
 * its two tracks.
 */
#include "player/song/PlayerPattern.h"

#include "model/pattern/Pattern.h"
#include "model/pattern/PatternTrack.h"
#include "player/song/PlayerPatternTrack.h"
#include "player/common/PlayerPreparedChange.h"

#include <algorithm>

TPlayerPattern::TPlayerPattern(TPlayerPatternSongContext* song, TPlayerPatternPool* pool, TPattern* pattern,
                               int index, const std::vector<TPtr<TPatternTrack>>& tracks,
                               const std::vector<int>& aliases)
    : mpSong(song),
      mpPool(pool),
      mIndex(index),
      mNumberOfLines(pattern->NumberOfLines()),
      mpPattern(pattern) {
  // Reserved before the first insert, so that inserts within this capacity do not reallocate the
  // list.
  mTracks.reserve(PlayerListCapacity(tracks.size()));
  for (std::size_t slot = 0; slot < tracks.size(); ++slot) {
    const int track = static_cast<int>(slot);
    InsertTrack(MakeTrack(tracks[slot].Get(), track, slot < aliases.size() ? aliases[slot] : -1), track);
  }
}

TPtr<TPlayerPatternTrack> TPlayerPattern::MakeTrack(TPatternTrack* track, int trackIndex, int aliasPatternIndex) {
  return TPtr<TPlayerPatternTrack>(
      new TPlayerPatternTrack(mpSong, mpPool, track, trackIndex, mIndex, aliasPatternIndex, mNumberOfLines));
}

void TPlayerPattern::InsertTrack(TPtr<TPlayerPatternTrack> track, int index) {
  // An index past the end appends and a negative one inserts at the front, while RemoveTrack and
  // SwapTracks ignore an index out of range.
  const int at = std::clamp(index, 0, TrackCount());
  mTracks.insert(mTracks.begin() + at, std::move(track));
  RenumberTracks();
}

void TPlayerPattern::RemoveTrack(int index) {
  if (index < 0 || index >= TrackCount()) {
    return;
  }
  mTracks.erase(mTracks.begin() + index);
  RenumberTracks();
}

void TPlayerPattern::SwapTracks(int first, int second) {
  if (first < 0 || second < 0 || first >= TrackCount() || second >= TrackCount()) {
    return;
  }
  std::swap(mTracks[static_cast<std::size_t>(first)], mTracks[static_cast<std::size_t>(second)]);
  Track(first)->SetTrackIndex(first);
  Track(second)->SetTrackIndex(second);
}

void TPlayerPattern::SetIndex(int index) {
  mIndex = index;
  for (const TPtr<TPlayerPatternTrack>& track : mTracks) {
    track->SetPatternIndex(index);
  }
}

void TPlayerPattern::RenumberTracks() {
  for (int index = 0; index < TrackCount(); ++index) {
    Track(index)->SetTrackIndex(index);
    // With index -1 the tracks keep the pattern index they have; SetIndex hands on whatever it
    // gets.
    if (mIndex != -1) {
      Track(index)->SetPatternIndex(mIndex);
    }
  }
}
