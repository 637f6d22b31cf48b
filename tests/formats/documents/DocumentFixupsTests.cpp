#include "document/DocumentTypeRegistry.h"
#include "document/xml/DocumentTranslator.h"
#include "formats/documents/DocumentFixups.h"
#include "formats/documents/DocumentTranslators.h"
#include "model/devices/KorvaneDeviceChain.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"
#include "tests/formats/documents/DocumentFilesTestSupport.h"

#include <functional>

namespace {

class DocumentFixupsTest : public DocumentFilesTest {
protected:
  static TInstrumentPhrase* AddPhrase(TKorvaneInstrument& instrument, int lines) {
    const TPtr<TInstrumentPhrase> phrase(new TInstrumentPhrase());
    phrase->mNumberOfLines = lines;
    phrase->TriggerOptions().mLoopEnd = 7;
    instrument.PhraseGenerator().Phrases().AppendNode(phrase.Get());
    return phrase.Get();
  }
};

TEST(DeviceParameterIndexMapTest, MovedParametersFindTheirNewIndex) {
  struct TMapCase {
    const char* mName;
    int (*mMap)(int);
    int mOld;
    int mNew;
  };
  const TMapCase cases[] = {
      {"vivuz 0", &MapVivuzParameterIndex, 0, 0},         {"vivuz 1", &MapVivuzParameterIndex, 1, 2},
      {"vivuz 5", &MapVivuzParameterIndex, 5, 7},         {"vivuz 9", &MapVivuzParameterIndex, 9, 12},
      {"lfo 0", &MapTrackerParameterIndex, 0, 1},         {"delay 0", &MapDelayParameterIndex, 0, 4},
      {"delay 7", &MapDelayParameterIndex, 7, 10},        {"delay 10", &MapDelayParameterIndex, 10, 5},
      {"delay 11 stays", &MapDelayParameterIndex, 11, 11}, {"cabinet 1", &MapCabinetParameterIndex, 1, 2},
      {"cabinet 2", &MapCabinetParameterIndex, 2, 1},     {"cabinet 3", &MapCabinetParameterIndex, 3, 3},
      {"follower 6", &MapSignalFollowerParameterIndex, 6, 0},
      {"follower 12", &MapSignalFollowerParameterIndex, 12, 3},
      {"follower 13 stays", &MapSignalFollowerParameterIndex, 13, 13},
      {"send 0", &MapSendParameterIndex, 0, 0},           {"send 1", &MapSendParameterIndex, 1, 2},
      {"send 2", &MapSendParameterIndex, 2, 3},
  };
  for (const TMapCase& test : cases) {
    EXPECT_EQ(test.mMap(test.mOld), test.mNew) << test.mName;
  }
}

TEST_F(DocumentFixupsTest, TheGeneratorPageFollowsWhatTheInstrumentPlays) {
  const TPtr<TKorvaneSong> song = NewSong();
  TKorvaneInstrument* withData = AddInstrumentWithSamples(*song, u"Data", {10});
  TKorvaneInstrument* empty = AddInstrumentWithSamples(*song, u"Empty", {0});
  TKorvaneInstrument* midi = AddInstrumentWithSamples(*song, u"Midi", {10});
  midi->MidiGenerator().mDeviceName = TString(u"Port");
  for (TKorvaneInstrument* instrument : {withData, empty, midi}) {
    instrument->mActiveGeneratorTab.SetEnumValue(TKorvaneInstrument::kActiveGeneratorPlugin);
  }
  FixUpInstrumentV8b(*withData);
  FixUpInstrumentV8b(*empty);
  FixUpInstrumentV8b(*midi);
  EXPECT_EQ(withData->GetActiveGeneratorTab(), TKorvaneInstrument::kActiveGeneratorSamples);
  EXPECT_EQ(empty->GetActiveGeneratorTab(), TKorvaneInstrument::kActiveGeneratorPlugin);
  EXPECT_EQ(midi->GetActiveGeneratorTab(), TKorvaneInstrument::kActiveGeneratorExtMidi);

  for (TKorvaneInstrument* instrument : {withData, empty, midi}) {
    instrument->mActiveGeneratorTab.SetEnumValue(TKorvaneInstrument::kActiveGeneratorPlugin);
    FixUpInstrumentV20(*instrument);
  }
  EXPECT_EQ(withData->GetActiveGeneratorTab(), TKorvaneInstrument::kActiveGeneratorSamples);
  EXPECT_EQ(empty->GetActiveGeneratorTab(), TKorvaneInstrument::kActiveGeneratorSamples);
  EXPECT_EQ(midi->GetActiveGeneratorTab(), TKorvaneInstrument::kActiveGeneratorPlugin);
}

TEST_F(DocumentFixupsTest, UsedPhraseColumnsBecomeVisible) {
  const TPtr<TKorvaneSong> song = NewSong();
  TKorvaneInstrument* instrument = AddInstrumentWithSamples(*song, u"Phrases", {});
  TInstrumentPhrase* used = AddPhrase(*instrument, 16);
  TInstrumentPhrase* unused = AddPhrase(*instrument, 16);
  used->SetVolumeColumnIsVisible(false);
  unused->SetVolumeColumnIsVisible(false);
  TPatternLine line;
  line.SetNoteColumnNote(1, 48);
  TPatternLineNoteColumn column = line.NoteColumn(1);
  column.mPanning = MakeCharacterPair('4', '0');
  column.mDelay = 3;
  line.SetNoteColumn(1, column, false);
  used->SetLine(5, line, false);

  FixUpInstrumentV27(*instrument);

  EXPECT_FALSE(used->VolumeColumnIsVisible());
  EXPECT_TRUE(used->PanningColumnIsVisible());
  EXPECT_TRUE(used->DelayColumnIsVisible());
  EXPECT_FALSE(unused->PanningColumnIsVisible());
  EXPECT_FALSE(unused->DelayColumnIsVisible());
}

TEST_F(DocumentFixupsTest, PhraseLoopsEndWithThePhrase) {
  const TPtr<TKorvaneSong> song = NewSong();
  TKorvaneInstrument* instrument = AddInstrumentWithSamples(*song, u"Loops", {});
  TInstrumentPhrase* first = AddPhrase(*instrument, 24);
  TInstrumentPhrase* second = AddPhrase(*instrument, 64);
  FixUpInstrumentV28(*instrument);
  EXPECT_EQ(first->TriggerOptions().mLoopEnd.Value(), 24);
  EXPECT_EQ(second->TriggerOptions().mLoopEnd.Value(), 64);

  const TPtr<TInstrumentPhrase> alone(new TInstrumentPhrase());
  alone->mNumberOfLines = 48;
  FixUpPhraseV1(*alone);
  EXPECT_EQ(alone->TriggerOptions().mLoopEnd.Value(), 48);
}

TEST_F(DocumentFixupsTest, AFixupGivenANodeOfAnotherKindChangesNothing) {
  const TPtr<TKorvaneSong> song = NewSong();
  TKorvaneInstrument* instrument = AddInstrumentWithSamples(*song, u"Kind", {10});
  instrument->mActiveGeneratorTab.SetEnumValue(TKorvaneInstrument::kActiveGeneratorPlugin);
  const TPtr<TInstrumentPhrase> phrase(new TInstrumentPhrase());
  phrase->mNumberOfLines = 40;
  const TPtr<TKorvaneDeviceChain> chain(new TKorvaneDeviceChain());
  const std::vector<std::pair<const char*, void (*)(TDocumentNode&)>> fixups = {
      {"V8b", &FixUpInstrumentV8b}, {"V20", &FixUpInstrumentV20}, {"V27", &FixUpInstrumentV27},
      {"V28", &FixUpInstrumentV28}, {"phrase V1", &FixUpPhraseV1},
  };
  const std::string songBefore = SavedText(*song, 0);
  const std::string chainBefore = SavedText(*chain, 0);
  const std::string phraseBefore = SavedText(*phrase, 0);
  for (const auto& [name, fixup] : fixups) {
    SCOPED_TRACE(name);
    fixup(*song);
    fixup(*chain);
    if (fixup != &FixUpPhraseV1) {
      fixup(*phrase);
    }
  }
  FixUpPhraseV1(*instrument);
  EXPECT_EQ(SavedText(*song, 0), songBefore);
  EXPECT_EQ(SavedText(*chain, 0), chainBefore);
  EXPECT_EQ(SavedText(*phrase, 0), phraseBefore);
}

}  // namespace
