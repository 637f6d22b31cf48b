#pragma once

// TPlayerPhraseOwner: what an instrument's phrases and its phrase map ask of the phrase
// generator that owns them (TPlayerInstrumentPhraseGenerator, in the instrument's layer above):
// the phrase list, the index of the instrument it belongs to and the playback synchronisation
// of its phrases. They hold this interface instead of the generator's header.
//
//   new TPlayerInstrumentPhrase(mpSong, this, document);    // in the generator
//   ...
//   const int index = mpOwner->IndexOfPhrase(*this);        // in the phrase
//
// Audio role, as the phrases' notifications and the key map's lookups; none of it is called per
// sample.

class TPlayerInstrumentPhrase;

class TPlayerPhraseOwner {
public:
  // The phrase at a position of the owner's list; null outside it.
  virtual TPlayerInstrumentPhrase* OwnedPhrase(int index) const = 0;
  // The phrase's position in the list, or -1 when it is not (or no longer) there.
  virtual int IndexOfPhrase(const TPlayerInstrumentPhrase& phrase) const = 0;
  // The index of the instrument that holds the phrases; -1 outside a playing song.
  virtual int OwnerInstrumentIndex() const = 0;
  // The phrase playback synchronises to the song again where the owner's mode and sync ask for
  // it (the map's selected mapping changed).
  virtual void ResyncPhrasePlayback() = 0;

protected:
  TPlayerPhraseOwner() = default;
  TPlayerPhraseOwner(const TPlayerPhraseOwner&) = default;
  TPlayerPhraseOwner& operator=(const TPlayerPhraseOwner&) = default;
  // Never deleted through the interface.
  ~TPlayerPhraseOwner() = default;
};
