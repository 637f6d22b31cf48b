#pragma once

// TPlayerPhraseSongContext: what an instrument's phrases, their script devices and the script
// processors read of the playing song, which lives in a layer above them: besides the chains'
// view (the engine, whose signature and phrase columns they use), that an instrument's phrase
// timing changed and that a phrase's script was compiled again. The playing song implements it
// (TPlayerSong derives from it, through the instruments' context that extends it), so phrase code
// holds a context pointer instead of the song's header.
//
//   const TPlayerSongEngine& engine = song->SongEngine();
//   const int beats = TPlayerPhraseSongContext::ScriptBeatsPerBar(engine.SignatureNumerator(),
//                                                                 engine.SignatureDenominator());
//   song->OnPhraseChanged(instrument);
//
// Audio role, as the phrases' notifications; none of it is called per sample.

#include "player/chains/PlayerChainSongContext.h"

class TPlayerInstrumentPhraseScriptDevice;

class TPlayerPhraseSongContext : public TPlayerChainSongContext {
public:
  // Beats per bar of a signature as the phrase scripts count them: int(max(4 / denominator,
  // 1)) x numerator.
  static int ScriptBeatsPerBar(int numerator, int denominator);

  // The phrase timing of an instrument's phrases changed (a phrase's lines per beat): every
  // note column player that plays a phrase of the instrument re-reads its phrase timing, then
  // the instrument's voices take the change.
  virtual void OnPhraseChanged(int instrument) = 0;
  // A phrase's script device recompiled: the running processors of its phrase make their
  // instances again.
  virtual void OnPhraseScriptRecompiled(const TPlayerInstrumentPhraseScriptDevice& device) = 0;

protected:
  TPlayerPhraseSongContext() = default;
  TPlayerPhraseSongContext(const TPlayerPhraseSongContext&) = default;
  TPlayerPhraseSongContext& operator=(const TPlayerPhraseSongContext&) = default;
  // Never deleted through the context: its implementer owns itself.
  ~TPlayerPhraseSongContext() = default;
};
