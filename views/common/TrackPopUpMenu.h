#pragma once

// TTrackPopUpMenu: a pop-up menu that chooses a track of the song by its index and keeps its
// entries in step with the song's track list. The entries are, in order: the first entry that
// stands for no track (track index -1, "Current" until the owner names it otherwise), one
// entry per sequencer track ("01: Bass", three digits from the 100th track on), then, when
// asked for, the master track ("Mst: ...") and the send tracks ("S1: ...").
//
//   TObservableBaseType<int> fxTrack{-1};
//   TPtr<TTrackPopUpMenu> menu = new TTrackPopUpMenu(&fxTrack, song);
//   menu->SetFirstEntryText(TString(u"No FX"));
//
// The menu edits an index of its own; the caller's track value follows it as menu index minus
// the first entry's offset, and the other way round. Inserting, removing, swapping or renaming
// tracks rebuilds the entries; the menu index stays as it was. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "document/ObservableValue.h"
#include "gui/widgets/menus/PopUpMenu.h"

#include <vector>

class TKorvaneSong;
class TSequencerTrack;

class TTrackPopUpMenu : public TPopUpMenu {
public:
  TTrackPopUpMenu(TObservableBaseType<int>* trackValue, TKorvaneSong* song);
  ~TTrackPopUpMenu() override;

  void SetFirstEntryText(const TString& text);
  const TString& FirstEntryText() const { return mFirstEntryText; }
  void RebuildEntries();

  // The menu index the entries show, and the offset between it and the track index.
  TObservableBaseType<int>& MenuIndex() { return mMenuIndex; }
  int IndexOffset() const { return mShowFirstEntry ? 1 : 0; }

  bool mShowFirstEntry = true;
  bool mShowMasterEntry = false;
  bool mShowSendEntries = false;

private:
  void OnTrackValueChanged(TObservable* sender, int code);
  void OnMenuIndexChanged(TObservable* sender, int code);
  void OnTrackAdded(TObservable* sender, int code);
  void OnTrackRemoved(TObservable* sender, int code);
  void WatchTrackName(TSequencerTrack* track);
  void UnwatchTrackName(TSequencerTrack* track);

  TWeakPtr<TObservableBaseType<int>> mTrackValue;
  TObservableBaseType<int> mMenuIndex{0};
  TString mFirstEntryText;
  TPtr<TKorvaneSong> mSong;
  // The tracks whose names are watched, so that each is unwatched exactly once.
  std::vector<TWeakPtr<TSequencerTrack>> mWatchedTracks;
  // Set while one of the two index values is written from the other.
  bool mSyncing = false;
};
