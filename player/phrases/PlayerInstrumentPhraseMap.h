#pragma once

// TPlayerInstrumentPhraseMap: the audio side's copy of an instrument's phrase key map: note
// ranges (either bound may be the lower one, both included) that each name a phrase of the
// generator by position, with trigger options of their own. Lookup is a scan in list order:
// overlapping ranges resolve to the earliest mapping, and that mapping decides even when its
// index names no phrase.
//
// Built and destroyed on the GUI role, like the mapping mirrors, which are made where the
// document list changes; the list edit itself runs on the Audio role, where the phrase triggers
// read the list, as do the mirrored values.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"
#include "dsp/audio/AudioValue.h"

#include <functional>
#include <vector>

class TInstrumentPhraseMap;
class TInstrumentPhraseMapping;
class TObservable;
class TPlayerInstrumentPhrase;
class TPlayerInstrumentPhraseMap;
class TPlayerInstrumentPhraseTriggerOptions;
class TPlayerPhraseOwner;
class TPlayerPhraseSongContext;

class TPlayerInstrumentPhraseMapping : public TAudioObject {
public:
  TPlayerInstrumentPhraseMapping(TPlayerInstrumentPhraseMap* map, TInstrumentPhraseMapping* mapping);

  int PhraseIndex() const { return mPhraseIndex; }
  int NoteRangeStart() const { return mNoteRangeStart; }
  int NoteRangeEnd() const { return mNoteRangeEnd; }
  bool ContainsNote(int note) const;
  // The owner's phrase at the index, or null outside 0..count-1.
  TPlayerInstrumentPhrase* Phrase() const;
  const TPlayerInstrumentPhraseTriggerOptions& TriggerOptions() const { return *mpTriggerOptions; }

private:
  TAudioValue<int> mPhraseIndex;
  TAudioValue<int> mNoteRangeStart;
  TAudioValue<int> mNoteRangeEnd;
  TPtr<TPlayerInstrumentPhraseTriggerOptions> mpTriggerOptions;
  TPlayerInstrumentPhraseMap* mpMap;
  TPtr<TInstrumentPhraseMapping> mpDocument;
};

class TPlayerInstrumentPhraseMap : public TAudioObject {
public:
  // The owner, the instrument's phrase generator, may still be under construction: the map only
  // keeps the pointer.
  TPlayerInstrumentPhraseMap(TPlayerPhraseSongContext* song, TPlayerPhraseOwner* owner, TInstrumentPhraseMap* map);

  // The first mapping whose range holds the note, or null. Allocates nothing.
  TPlayerInstrumentPhraseMapping* FindMapping(int note) const;
  int SelectedMappingIndex() const { return mSelectedMappingIndex; }
  int MappingCount() const { return static_cast<int>(mMappings.size()); }
  TPlayerInstrumentPhraseMapping* Mapping(int index) const { return mMappings[static_cast<std::size_t>(index)].Get(); }

  TPlayerPhraseOwner* Owner() const { return mpOwner; }

  // Keep the list in step with the document's: builds the mirror (GUI role) and inserts it.
  void InsertMapping(TInstrumentPhraseMapping* mapping, int position);
  // Audio role; the mirror's release is handed to the GUI role.
  void RemoveMapping(int position);

private:
  static constexpr int kReservedMappings = 128;

  void InsertMirror(const TPtr<TPlayerInstrumentPhraseMapping>& mirror, int position);
  // Runs the list edit on the Audio role (at once without a communicator).
  void RunOnAudioRole(std::function<void()> edit);
  void OnMappingAdded(TObservable* sender, int code);
  void OnMappingRemoved(TObservable* sender, int code);
  void OnMappingsSwapped(TObservable* sender, int code);
  void OnSelectedMappingChanged(TObservable* sender, int code);

  TAudioValue<int> mSelectedMappingIndex;
  std::vector<TPtr<TPlayerInstrumentPhraseMapping>> mMappings;
  TPlayerPhraseSongContext* mpSong;
  TPlayerPhraseOwner* mpOwner;
  TPtr<TInstrumentPhraseMap> mpDocument;
};
