#pragma once

// TPlayerInstrumentPhraseSetNewLineCommand: carries one edited phrase line from the editing
// thread to the audio side's phrase mirror. The line copy is made where the command is built,
// and it becomes the mirror's stored line when the row was empty, so the audio thread
// allocates nothing for it.

#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "player/common/PlayerPatternLine.h"

class TPatternLine;
class TPlayerPatternLineContainer;

class TPlayerInstrumentPhraseSetNewLineCommand : public TCommand {
public:
  // A full copy: note columns 0..11 and effect columns 0..7, those the document line lacks
  // empty.
  TPlayerInstrumentPhraseSetNewLineCommand(TPlayerPatternLineContainer* container, int index, const TPatternLine& line);

  // Audio role: stores the line with notification.
  void Execute() override;

private:
  TPtr<TPlayerPatternLineContainer> mpContainer;
  int mIndex;
  TPtr<TPlayerPatternLine> mpLine;
};
