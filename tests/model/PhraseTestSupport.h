/*
 * Gives each test a new song with one instrument and builds phrases, mappings and keyzones inside
 * it. The song pointer is the owner; the instrument, phrase, mapping and sample pointers handed
 * out point into the song and must not be used after TearDown. The name and range readers turn the
 * model into plain strings, so that a test can compare a whole list at once.
 */
#pragma once

// What the phrase tests share: a song with one instrument (one sample) and builders of
// phrases, lines and keyzones.

#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/pattern/PatternLine.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/phrase/InstrumentPhraseMapping.h"
#include "model/GlobalSongData.h"
#include "tests/model/SongTestSupport.h"

#include <string>
#include <vector>

class PhraseTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    mpSong = NewSong();
    mpInstrument = AppendInstrument(*mpSong, u"Keys");
  }
  // Runs in the reverse order of SetUp: the raw pointer is cleared before the song it points into
  // is let go, and the song goes before the base class takes down what it stands on.
  void TearDown() override {
    mpInstrument = nullptr;
    mpSong = TPtr<TKorvaneSong>();
    SongTest::TearDown();
  }

  TInstrumentPhraseGenerator& Generator() const { return mpInstrument->PhraseGenerator(); }
  TInstrumentPhraseMap& Map() const { return Generator().PhraseMap(); }

  // Phrases appended through the generator, named as given ("" keeps the default name).
  std::vector<TInstrumentPhrase*> AddPhrases(const std::vector<const char16_t*>& names) {
    std::vector<TInstrumentPhrase*> added;
    for (const char16_t* name : names) {
      // Inserting at the current count appends, so the phrases get rising indices in the order of
      // the names.
      TInstrumentPhrase* phrase = Generator().InsertPhrase(Generator().Phrases().Count());
      if (name[0] != u'\0') {
        phrase->mName = TString(name);
      }
      added.push_back(phrase);
    }
    return added;
  }
  std::vector<std::string> PhraseNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < Generator().Phrases().Count(); ++i) {
      names.push_back(SongUtf8(Generator().Phrases().At(i)->mName.Value()));
    }
    return names;
  }
  // A mapping appended to the map directly: notes start..end for the phrase index.
  TInstrumentPhraseMapping* AddMapping(int phraseIndex, int start, int end) {
    // Bypasses the phrase generator and checks neither the phrase index nor overlaps with other
    // mappings, so tests can set up odd ranges on purpose. The map's list keeps the mapping alive
    // after the local pointer is gone.
    const TPtr<TInstrumentPhraseMapping> mapping(new TInstrumentPhraseMapping());
    mapping->mPhraseIndex = phraseIndex;
    mapping->mNoteRangeStart = start;
    mapping->mNoteRangeEnd = end;
    Map().Mappings().AppendNode(mapping.Get());
    return mapping.Get();
  }
  std::vector<std::string> MappingRanges() const {
    std::vector<std::string> ranges;
    for (int i = 0; i < Map().Mappings().Count(); ++i) {
      const TInstrumentPhraseMapping& mapping = *Map().Mappings().At(i);
      // Gives texts such as "48-59", in the order of the map's list.
      ranges.push_back(std::to_string(mapping.mNoteRangeStart.Value()) + "-" +
                       std::to_string(mapping.mNoteRangeEnd.Value()));
    }
    return ranges;
  }
  // The sample at the index with its keyzone; samples are added until there are enough.
  TSample& SampleWithZone(int index, int baseNote, int start, int end) {
    // Index 2 with one sample present inserts two more. A sample already there is reused, and its
    // keyzone is overwritten.
    while (mpInstrument->SampleGenerator().Samples().Count() <= index) {
      mpInstrument->SampleGenerator().InsertSample(mpInstrument->SampleGenerator().Samples().Count());
    }
    TSample& sample = *mpInstrument->SampleGenerator().Samples().At(index);
    sample.Mapping().mBaseNote = baseNote;
    sample.Mapping().mNoteStart = start;
    sample.Mapping().mNoteEnd = end;
    return sample;
  }
  static void SetNote(TInstrumentPhrase& phrase, int row, int column, int note, int instrument = 0xFF) {
    // The line is read, changed and written back, so other columns of the row keep their content.
    // The instrument is always written, with 0xFF when the caller names none.
    TPatternLine line = phrase.GetLine(row);
    line.SetNoteColumnNote(column, static_cast<uint8_t>(note));
    line.SetNoteColumnInstrument(column, static_cast<uint8_t>(instrument));
    phrase.SetLine(row, line, false);
  }

  TPtr<TKorvaneSong> mpSong;
  TKorvaneInstrument* mpInstrument = nullptr;
};
