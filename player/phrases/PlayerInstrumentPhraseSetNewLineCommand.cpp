#include "player/phrases/PlayerInstrumentPhraseSetNewLineCommand.h"

#include "base/threads/ThreadManager.h"
#include "player/common/PlayerPatternLineContainer.h"

TPlayerInstrumentPhraseSetNewLineCommand::TPlayerInstrumentPhraseSetNewLineCommand(
    TPlayerPatternLineContainer* container, int index, const TPatternLine& line)
    : mpContainer(container), mIndex(index), mpLine(new TPlayerPatternLine(line)) {}

void TPlayerInstrumentPhraseSetNewLineCommand::Execute() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  if (!mpContainer || !mpLine) {
    return;
  }
  // The copy is read before it may be taken as the stored row.
  const TPtr<TPlayerPatternLine> line = mpLine;
  mpContainer->SetLine(mIndex, *line, true, &mpLine);
}
