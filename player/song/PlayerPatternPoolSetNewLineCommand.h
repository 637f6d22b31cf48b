#pragma once

// TPlayerPatternPoolSetNewLineCommand: one edited pattern line on its way to the audio side.
// Made on the editing thread with a ready copy of the document line (12 note columns, 8 effect
// columns, the rest empty); run on the Audio role, it stores the line into the pattern track
// it names (the track itself, not its alias target: the document reports the aliased track's
// own changes), which takes the copy as its row when it needs a new one. It holds the pool by
// a counted reference, so a command still queued when the song goes finds its pool alive. The
// pool makes it and defines it beside itself; this names the pool only.

#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "player/common/PlayerPatternLine.h"

class TPlayerPatternPool;

class TPlayerPatternPoolSetNewLineCommand : public TCommand {
public:
  TPlayerPatternPoolSetNewLineCommand(TPlayerPatternPool* pool, int patternIndex, int trackIndex,
                                      int lineIndex, TPlayerPatternLine* line);
  ~TPlayerPatternPoolSetNewLineCommand() override;

  void Execute() override;

private:
  TPtr<TPlayerPatternPool> mpPool;
  int mPatternIndex;
  int mTrackIndex;
  int mLineIndex;
  TPtr<TPlayerPatternLine> mpLine;
};
