/*
 * Builds the track entries from the song and keeps two integers in step: the menu's own index and
 * the caller's track value. Notifiers on the track list and on each watched track name lead to
 * RebuildEntries, which makes the whole entry list anew. Index changes run through two mirrored
 * handlers that share mSyncing, so a write by one is not answered by the other.
 */
#include "views/common/TrackPopUpMenu.h"

#include "base/core/AssignIfChanged.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentList.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"

#include <algorithm>
#include <cstdio>

namespace {

// The format must take exactly one int. "%02d" with 7 gives "07: name" and with 100 gives "100:
// name"; 16 characters hold any int with the "S" prefix.
TString NumberedEntry(const char* format, int number, const TString& name) {
  char digits[16];
  std::snprintf(digits, sizeof digits, format, number);
  TString entry(digits);
  entry += u": ";
  entry += name;
  return entry;
}

}  // namespace

TTrackPopUpMenu::TTrackPopUpMenu(TObservableBaseType<int>* trackValue, TKorvaneSong* song)
    : mTrackValue(trackValue), mFirstEntryText(ExpandProductPlaceholders(TString(u"Current"))), mSong(song) {
  // The index is a member, made only after the base: bound here.
  SetValue(&mMenuIndex);
  mMenuIndex.AddNotifier(this, &TTrackPopUpMenu::OnMenuIndexChanged);
  if (mSong) {
    TDocumentList<TSequencerTrack>& tracks = mSong->Tracks();
    tracks.AddedObservable().AddNotifier(this, &TTrackPopUpMenu::OnTrackAdded);
    tracks.RemovedObservable().AddNotifier(this, &TTrackPopUpMenu::OnTrackRemoved);
    tracks.SwappedObservable().AddDidChangeNotifier<&TTrackPopUpMenu::RebuildEntries>(this);
    // The added notifier reports later insertions only, so the tracks already in the list are
    // watched here.
    for (int i = 0; i < tracks.Count(); ++i) {
      WatchTrackName(tracks.At(i));
    }
  }
  // The entries are built before the track value is attached, because attaching sets the menu
  // index at once.
  RebuildEntries();
  if (trackValue) {
    // Attaching calls the notifier once, which takes the track value over at once.
    trackValue->AddNotifier(this, &TTrackPopUpMenu::OnTrackValueChanged);
  }
}

TTrackPopUpMenu::~TTrackPopUpMenu() {
  // The track value is held weakly and may have gone before the menu; then there is nothing to
  // detach from.
  if (TObservableBaseType<int>* trackValue = mTrackValue.Get()) {
    trackValue->RemoveNotifier(this, &TTrackPopUpMenu::OnTrackValueChanged);
  }
  mMenuIndex.RemoveNotifier(this, &TTrackPopUpMenu::OnMenuIndexChanged);
  if (mSong) {
    TDocumentList<TSequencerTrack>& tracks = mSong->Tracks();
    tracks.AddedObservable().RemoveNotifier(this, &TTrackPopUpMenu::OnTrackAdded);
    tracks.RemovedObservable().RemoveNotifier(this, &TTrackPopUpMenu::OnTrackRemoved);
    tracks.SwappedObservable().RemoveDidChangeNotifier<&TTrackPopUpMenu::RebuildEntries>(this);
  }
  // Tracks that have died since they were watched yield null and are passed over.
  for (const TWeakPtr<TSequencerTrack>& track : mWatchedTracks) {
    if (TSequencerTrack* watched = track.Get()) {
      watched->mName.RemoveDidChangeNotifier<&TTrackPopUpMenu::RebuildEntries>(this);
    }
  }
}

void TTrackPopUpMenu::SetFirstEntryText(const TString& text) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!AssignIfChanged(mFirstEntryText, text)) {
    return;
  }
  RebuildEntries();
}

// The mShow flags are plain fields, so a change to one reaches the entries only with the next call
// of this method.
void TTrackPopUpMenu::RebuildEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<TString> entries;
  if (mShowFirstEntry) {
    entries.push_back(mFirstEntryText);
  }
  if (mSong) {
    const TDocumentList<TSequencerTrack>& tracks = mSong->Tracks();
    const int sequencerTracks = mSong->GetSequencerTrackCount();
    // Both bounds are checked, so a sequencer track count larger than the list cannot read past
    // its end.
    for (int i = 0; i < sequencerTracks && i < tracks.Count(); ++i) {
      entries.push_back(NumberedEntry("%02d", i + 1, tracks.At(i)->mName.Value()));
    }
    // The track right after the sequencer tracks is the master and the rest are sends: with 4
    // sequencer tracks, index 4 is "Mst: " and index 5 is "S1: ".
    if (mShowMasterEntry && sequencerTracks < tracks.Count()) {
      TString master(u"Mst: ");
      master += tracks.At(sequencerTracks)->mName.Value();
      entries.push_back(master);
    }
    if (mShowSendEntries) {
      for (int i = sequencerTracks + 1; i < tracks.Count(); ++i) {
        entries.push_back(NumberedEntry("S%01d", i - sequencerTracks, tracks.At(i)->mName.Value()));
      }
    }
  }
  SetItems(entries);
}

// ---- the two index values

void TTrackPopUpMenu::OnTrackValueChanged(TObservable* sender, int code) {
  const TObservableBaseType<int>* trackValue = mTrackValue.Get();
  if ((code != TObservable::kNotifierAttached && code != TObservable::kDidChange) || !trackValue ||
      mSyncing) {
    return;
  }
  mSyncing = true;
  // Track -1 with the first entry shown gives index 0, and track 2 gives 3. Without a first entry,
  // -1 is raised to 0 in the menu alone: mSyncing keeps that 0 from being written back to the
  // track value.
  mMenuIndex.SetValue(std::max(trackValue->Value() + IndexOffset(), 0));
  mSyncing = false;
}

void TTrackPopUpMenu::OnMenuIndexChanged(TObservable* sender, int code) {
  TObservableBaseType<int>* trackValue = mTrackValue.Get();
  // The attach code is ignored here, unlike in OnTrackValueChanged: the menu's initial index must
  // not overwrite the caller's track value.
  if (code != TObservable::kDidChange || !trackValue || mSyncing) {
    return;
  }
  mSyncing = true;
  trackValue->SetValue(mMenuIndex.Value() - IndexOffset());
  mSyncing = false;
}

// ---- following the track list

void TTrackPopUpMenu::WatchTrackName(TSequencerTrack* track) {
  if (!track) {
    return;
  }
  track->mName.AddDidChangeNotifier<&TTrackPopUpMenu::RebuildEntries>(this);
  mWatchedTracks.emplace_back(track);
}

void TTrackPopUpMenu::UnwatchTrackName(TSequencerTrack* track) {
  const auto watched =
      std::find_if(mWatchedTracks.begin(), mWatchedTracks.end(),
                   [track](const TWeakPtr<TSequencerTrack>& entry) { return entry.Get() == track; });
  // A null track would match an entry whose track has died, as both compare as null, so a hit
  // alone is not enough to go on.
  if (!track || watched == mWatchedTracks.end()) {
    return;
  }
  track->mName.RemoveDidChangeNotifier<&TTrackPopUpMenu::RebuildEntries>(this);
  mWatchedTracks.erase(watched);
}

void TTrackPopUpMenu::OnTrackAdded(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TDocumentListElementEvent*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  // A node that is not a sequencer track becomes null in the cast, which WatchTrackName ignores;
  // the entries are rebuilt either way.
  WatchTrackName(dynamic_cast<TSequencerTrack*>(event->Node()));
  RebuildEntries();
}

void TTrackPopUpMenu::OnTrackRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TDocumentListElementEvent*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  // The name is unwatched through the event's node, as the track may no longer be found in the
  // list.
  UnwatchTrackName(dynamic_cast<TSequencerTrack*>(event->Node()));
  RebuildEntries();
}
