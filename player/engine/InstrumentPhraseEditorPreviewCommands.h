#pragma once

// The phrase editor's audition of the edited phrase: commands posted from the GUI thread to
// the Audio role that play or stop the phrase on the playing song's selected track, exactly as
// if a note had triggered it there (on the track's preview column). The editor asks for them
// through the engine's audition interface (TEnginePhrasePreview::PlayStopPhrasePreview and its
// kin), which posts them:
//
//   communicator->PostCommand(kThreadRoleAudio,
//       new TInstrumentPhraseEditorPlayStopPreviewCommand(instrument, phrase, note, 0, 2));
//
// A quantisation (1 line, 2 beat, 3 bar) waits for that point while the song plays: the command
// hands itself back to the engine once, unquantised, at the sample offset of the point.
//
// The start command counts itself in its instance's pending-start counter from construction
// until it ran or died unexecuted, so that the phrase page knows a preview is about to start.
// The counter is per plug-in instance: a preview of one instance never shows on another's page.

#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "model/phrase/InstrumentPhrasePreviewStartCounter.h"

#include <cstdint>

class TPlayerEngine;
class TPlayerSong;


class TInstrumentPhraseEditorPlayStopPreviewCommand : public TCommand {
public:
  // A start line of 0 or less plays from the phrase's own start.
  TInstrumentPhraseEditorPlayStopPreviewCommand(int instrument, int phrase, int note, int startLine,
                                                int quantisation);
  void Execute() override;

protected:
  // Hands the command back to the engine at the quantisation point; false when it runs now.
  bool DeferToQuantisationPoint(TPlayerEngine& engine);
  void Trigger(TPlayerSong& song, int track) const;

  int32_t mInstrument;
  int32_t mPhrase;
  int32_t mNote;
  int32_t mStartLine;
  int32_t mQuantisation;
};

// Always (re)starts the phrase from its start.
class TInstrumentPhraseEditorStartPreviewCommand : public TInstrumentPhraseEditorPlayStopPreviewCommand {
public:
  TInstrumentPhraseEditorStartPreviewCommand(TPtr<TInstrumentPhrasePreviewStartCounter> counter, int instrument,
                                             int phrase, int note, int startLine, int quantisation);
  ~TInstrumentPhraseEditorStartPreviewCommand() override;
  void Execute() override;

private:
  void MarkExecuted();

  TPtr<TInstrumentPhrasePreviewStartCounter> mCounter;
  bool mExecuted = false;
};

class TInstrumentPhraseEditorStopPreviewCommand : public TCommand {
public:
  void Execute() override;
};
