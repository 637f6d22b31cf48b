#pragma once

// TPlayerPatternPool: the audio side of the pattern pool: one TPlayerPattern per document
// pattern, in pool order (the position is the pattern index). The engine, the song time and
// the track players read it on the audio thread without locks.
//
// Keeping it in step: notifiers that run on the editing thread build the new patterns and
// pattern tracks (and grown storage) for additions; the Audio-role notifiers link, remove,
// swap and renumber. A line edit reaches the audio side as a TPlayerPatternPoolSetNewLineCommand
// carrying a ready copy of the line. The engine hears of content changes (notice B) through
// OnPatternLengthChanged.
//
// Audio thread, except construction, destruction and the preparing notifiers.

#include "base/core/Ptr.h"
#include "base/threads/PendingCommandList.h"
#include "dsp/audio/AudioObject.h"

#include <vector>

class TObservable;
class TPattern;
class TPatternLine;
class TPatternPool;
class TPatternTrack;
class TPlayerPattern;
class TPlayerPatternSongContext;

class TPlayerPatternPool : public TAudioObject {
public:
  // The length of a pattern the pool does not hold.
  static constexpr int kMissingPatternLines = 64;

  TPlayerPatternPool(TPlayerPatternSongContext* song, TPatternPool* pool);
  ~TPlayerPatternPool() override;

  int PatternCount() const { return static_cast<int>(mPatterns.size()); }
  // Null outside the pool.
  TPlayerPattern* Pattern(int index) const;
  // kMissingPatternLines for an index outside the pool.
  int NumberOfLines(int pattern) const;
  void RenumberPatterns();
  // The playing song goes: the pool stops following the document, and line commands still
  // queued change nothing from now on.
  void ForgetSong();
  bool HasSong() const { return mpSong != nullptr; }

private:
  void RegisterNotifiers();
  void BuildAliasCaches();
  TPlayerPattern* FindPattern(const TPattern* pattern) const;

  void OnPatternAddedPrepare(TObservable* sender, int code);
  void OnPatternAdded(TObservable* sender, int code);
  void OnPatternRemoved(TObservable* sender, int code);
  void OnPatternsSwapped(TObservable* sender, int code);
  void OnPatternTrackAddedPrepare(TObservable* sender, int code);
  void OnPatternTrackAdded(TObservable* sender, int code);
  void OnPatternTrackRemoved(TObservable* sender, int code);
  void OnPatternTracksSwapped(TObservable* sender, int code);
  void OnPatternTrackAliasChanged(TObservable* sender, int code);
  void OnNumberOfLinesChanged(TObservable* sender, int code);
  // The document's line listener, on the editing thread.
  static void OnLineChanged(void* pool, TPattern* pattern, TPatternTrack* track, int row,
                            const TPatternLine& oldLine, const TPatternLine& newLine);

  std::vector<TPtr<TPlayerPattern>> mPatterns;
  TPtr<TPatternPool> mpPatternPool;
  TPlayerPatternSongContext* mpSong;
  TPendingCommandList mPreparedPatterns;
  TPendingCommandList mPreparedTracks;
};
