#pragma once

// TSongPartsContext: what the parts that the song builds and holds (its MIDI and OSC mappers,
// the record manager, the song time and its algorithm) ask of the song beyond what its patterns
// and tracks ask (TPatternSongContext): the instrument list, the selected instrument and
// sample, a free instrument slot, the song's flags and letting go of a temporary sample file
// without deleting it. The song (TKorvaneSong) implements it; a part holds it weakly through
// TSongPartsRef, so that no part includes the song.
//
// Everything here runs on the GUI thread, but for the song time's algorithm, which reads the
// song's global data in its own role (SongTimeAlgorithm.h).

#include "document/DocumentList.h"
#include "model/pattern/PatternSongContext.h"

class TKorvaneInstrument;
class TSample;

class TSongPartsContext : public TPatternSongContext {
public:
  virtual TDocumentList<TKorvaneInstrument>& Instruments() const = 0;
  // Null without a selected instrument (or sample).
  virtual TKorvaneInstrument* SelectedInstrument() const = 0;
  virtual TSample* GetSelectedSample() const = 0;
  // The first empty instrument slot, else a new instrument at the end (see TKorvaneSong).
  virtual int FindOrInsertEmptyInstrument() = 0;
  virtual int SongFlags() const = 0;
  // The path is no longer the song's temporary sample reference, and the file stays.
  virtual void ForgetTempSampleRef(const TString& path) = 0;
};

// A weak hold of the song through its parts' context: null once the song's document died.
class TSongPartsRef {
public:
  explicit TSongPartsRef(TSongPartsContext* song) : mSong(song) {}
  TSongPartsContext* Get() const { return static_cast<TSongPartsContext*>(mSong.Get()); }

private:
  TPatternSongRef mSong;
};
