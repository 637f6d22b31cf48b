// The plug-in's song: its type name and headroom, and a whole song with tracks of every kind,
// patterns, an alias, envelopes and a sequence written and read back.

#include "model/pattern/PatternTrackAutomation.h"
#include "model/pattern/PatternTrackEnvelope.h"
#include "model/GlobalSongData.h"
#include "model/song/LumboSong.h"
#include "model/tracks/SendTrackMixerDevice.h"
#include "tests/model/PatternTrackSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class LumboSongTest : public SongTest {
protected:
  // A track of the kind with the mixer of its kind, inserted into the list.
  template <class TTrack, class TMixer>
  static TTrack* InsertTrackOfKind(TKorvaneSong& song, int index, const char16_t* name, int nestingLevel = 0) {
    // The local pointer owns the track until the song's list takes it. The raw pointer returned is
    // good only while the track stays in that list.
    const TPtr<TTrack> track(new TTrack());
    // The mixer goes in before the track joins the song, so the list never receives a track
    // without one. The template does not check that track and mixer kinds match; the caller pairs
    // them.
    track->FilterDevices().Devices().AppendNode(new TMixer());
    track->mName = TString(name);
    track->mGroupNestingLevel = nestingLevel;
    song.Tracks().InsertNode(track.Get(), index);
    return track.Get();
  }

  // Lead and Bass in the group Drums, Pad outside it, the master, then the send S01; three
  // patterns with lines in every track kind, pattern 2's Lead slot an alias of pattern 0's, two
  // envelopes; a sequence of three with a section and muted tracks.
  static void FillSong(TKorvaneSong& song) {
    InsertTrackOfKind<TSequencerTrack, TTrackMixerDevice>(song, 0, u"Lead", 1);
    InsertTrackOfKind<TSequencerTrack, TTrackMixerDevice>(song, 1, u"Bass", 1);
    // A group track stands after its members: Lead and Bass at indices 0 and 1 have nesting level
    // 1, and Drums at index 2 has level 0 and closes the group.
    InsertTrackOfKind<TSequencerGroupTrack, TGroupTrackMixerDevice>(song, 2, u"Drums");
    InsertTrackOfKind<TSequencerTrack, TTrackMixerDevice>(song, 3, u"Pad");
    // Count() is 5 here, the four tracks above plus the master the song came with, so the send
    // lands at index 5, behind the master at index 4.
    InsertTrackOfKind<TSequencerSendTrack, TSendTrackMixerDevice>(song, song.Tracks().Count(), u"S01");
    TPatternPool& pool = song.PatternPool();
    for (int i = 0; i < 3; ++i) {
      pool.AppendPattern()->mName = TString(i == 1 ? u"Break" : u"");
    }
    // Pattern 1 gets a length of its own, which the load test reads back. The highest line written
    // to it below is 1 * 4 + 5 = 9, well inside the 32.
    pool.SetNumberOfLinesInPattern(1, 32);
    const int trackCount = song.Tracks().Count();
    for (int pattern = 0; pattern < 3; ++pattern) {
      for (int track = 0; track < trackCount; ++track) {
        TPatternLine line;
        TPatternLineNoteColumn note;
        // The note tells pattern and track apart after loading: pattern 1, track 3 gives 48 + 1 +
        // 3 = 52.
        note.mNote = static_cast<uint8_t>(48 + pattern + track);
        note.mInstrument = 0;
        TPatternLineEffectColumn effect;
        effect.mNumber = MakeCharacterPair('0', 'A');
        effect.mValue = static_cast<uint8_t>(track);
        // Group, master and send tracks get the effect column only, so notes end up on tracks 0, 1
        // and 3.
        if (song.Tracks().At(track)->TrackKind() == TSequencerTrack::kTrackKindNormal) {
          line.SetNoteColumn(0, note, false);
        }
        line.SetEffectColumn(0, effect, false);
        pool.PatternTrackAt(pattern, track)->SetLine(pattern * 4 + track, line, false);
      }
    }
    // Done after the loop, so that the loop's write to pattern 2's Lead goes to a slot that is not
    // yet an alias.
    pool.PatternTrackAt(2, 0)->CreateSlotAlias(0);
    const std::vector<TEnvelopePoint> points{{0, 0.25f}, {16 * 256, 0.75f}};
    pool.PatternTrackAt(0, 1)->Automation().AddEnvelope(
        new TPatternTrackEnvelope(0, 2, TEnvelope::kLines, TEnvelope::kUnipolar, 0.0f, 1, points, 64));
    // Track 4 is the master. The second constructor argument is the parameter index, which the
    // load test expects back as 1.
    pool.PatternTrackAt(1, 4)->Automation().AddEnvelope(
        new TPatternTrackEnvelope(0, 1, TEnvelope::kPoints, TEnvelope::kUnipolar, 0.0f, 1, points, 32));
    TPatternSequence& sequence = song.PatternSequence();
    // The length comes first because entries 1 and 2 must exist before they are given patterns.
    // Entry 0 is left as the song makes it.
    sequence.SetSongLength(3);
    sequence.SetPatternAt(1, 1);
    sequence.SetPatternAt(2, 2);
    TPatternSequenceEntry& section = *sequence.EntryAt(1);
    section.mIsSectionStart = true;
    section.mSectionName = TString(u"Chorus");
    // Indices 1 and 3 are Bass and Pad, muted in this entry of the sequence only.
    section.mMutedTracks.Append(1);
    section.mMutedTracks.Append(3);
  }
};

}  // namespace

TEST_F(LumboSongTest, ThePlugInsSongHasItsOwnTypeAndNoHeadroom) {
  const TPtr<TLumboSong> song(new TLumboSong(4));
  EXPECT_EQ(SongUtf8(song->DocumentTypeName()), "LumboSong");
  EXPECT_EQ(SongUtf8(DynamicTypeNameOf(song.Get())), "TLumboSong");
  EXPECT_EQ(song->SongFlags(), 4);
  EXPECT_EQ(song->GlobalSongData().mGlobalTrackHeadroom.Value(), 1.0f);
  // Asked while this is the only song, before NewSong() below makes a second one.
  EXPECT_EQ(TKorvaneSong::Instance(), song.Get());
  // The stand-alone song keeps its -6 dB.
  const TPtr<TKorvaneSong> korvane = NewSong();
  // -6 dB as a factor is 10^(-6/20), about 0.50119.
  EXPECT_NEAR(korvane->GlobalSongData().mGlobalTrackHeadroom.Value(), 0.50119f, 1e-5f);
  EXPECT_EQ(SongUtf8(korvane->DocumentTypeName()), "KorvaneSong");
}

// The headroom of a loaded song is the file's, and the song's own after-loading steps still run.
TEST_F(LumboSongTest, LoadingTakesTheFilesHeadroomAndRunsTheSongsSteps) {
  const TPtr<TKorvaneSong> source = NewSong();
  InsertTrack(*source, 0, u"Lead")->mSoloed = true;
  InsertTrack(*source, 1, u"Bass");
  source->mLastSoloedOutMode.SetEnumValue(TSequencerTrackTypes::kTrackStateMute);
  std::string text = SavedText(*source, 0);
  // Only the root element is renamed, to the name a TLumboSong has as its document type. 12 and 14
  // are the lengths of the two replaced strings; find takes the first opening tag and rfind the
  // last closing one, so nested text stays untouched.
  text.replace(text.find("<KorvaneSong"), 12, "<LumboSong");
  text.replace(text.rfind("</KorvaneSong>"), 14, "</LumboSong>");
  const TPtr<TLumboSong> loaded(new TLumboSong(4));
  LoadText(*loaded, text);
  // A new TLumboSong starts at 1.0, so this value can only have come from the text.
  EXPECT_NEAR(loaded->GlobalSongData().mGlobalTrackHeadroom.Value(), 0.50119f, 1e-5f);
  ASSERT_EQ(loaded->Tracks().Count(), 3);
  // Nothing above sets Bass's state directly. It follows from Lead being soloed and from the mode
  // for soloed-out tracks, which was set to mute.
  EXPECT_EQ(loaded->Tracks().At(1)->mState.Value(), TSequencerTrackTypes::kTrackStateMute);
}

TEST_F(LumboSongTest, AWholeSongLoadsIntoAFreshSongAndSavesTheSameBytes) {
  const TPtr<TLumboSong> song(new TLumboSong(4));
  FillSong(*song);
  const std::string saved = SavedText(*song, 0);
  const std::string path = WrittenFile("lumbo-song.xml", saved);
  ExpectXmllintAccepts(path);
  EXPECT_EQ(XmllintValue(path, "count(/LumboSong/Tracks/*)"), "6");
  // Only the tracks of derived kinds name their class.
  EXPECT_EQ(XmllintValue(path, "count(/LumboSong/Tracks/*[@type])"), "3");
  // XPath counts from 1, so element 3 is the track at index 2.
  EXPECT_EQ(XmllintValue(path, "string(/LumboSong/Tracks/*[3]/@type)"), "SequencerGroupTrack");
  EXPECT_EQ(XmllintValue(path, "string(/LumboSong/Tracks/*[5]/@type)"), "SequencerMasterTrack");
  EXPECT_EQ(XmllintValue(path, "string(/LumboSong/Tracks/*[6]/@type)"), "SequencerSendTrack");
  EXPECT_EQ(XmllintValue(path, "count(/LumboSong/PatternPool/Patterns/*)"), "3");

  const TPtr<TLumboSong> loaded(new TLumboSong(4));
  LoadText(*loaded, saved);
  // Comparing the whole text also covers members that the single checks below do not name.
  EXPECT_EQ(SavedText(*loaded, 0), saved);

  ASSERT_EQ(loaded->Tracks().Count(), 6);
  EXPECT_EQ(loaded->Tracks().At(2)->TrackKind(), TSequencerTrack::kTrackKindGroup);
  EXPECT_EQ(loaded->Tracks().At(4)->TrackKind(), TSequencerTrack::kTrackKindMaster);
  EXPECT_EQ(loaded->Tracks().At(5)->TrackKind(), TSequencerTrack::kTrackKindSend);
  EXPECT_EQ(loaded->Tracks().At(1)->mGroupNestingLevel.Value(), 1);
  TPatternPool& pool = loaded->PatternPool();
  ASSERT_EQ(pool.NumberOfPatterns(), 3);
  EXPECT_EQ(pool.NumberOfLinesInPattern(1), 32);
  EXPECT_NE(dynamic_cast<TPatternGroupTrack*>(pool.PatternTrackAt(0, 2)), nullptr);
  EXPECT_NE(dynamic_cast<TPatternSendTrack*>(pool.PatternTrackAt(0, 5)), nullptr);
  EXPECT_EQ(pool.PatternTrackAt(1, 3)->GetLine(7).NoteColumn(0).mNote, 48 + 1 + 3);
  // The alias has to resolve to the loaded song's own slot, not merely to equal content.
  EXPECT_EQ(pool.PatternTrackAt(2, 0)->GetAliasTarget(), pool.PatternTrackAt(0, 0));
  EXPECT_EQ(pool.PatternTrackAt(0, 1)->Automation().EnvelopeCount(), 1);
  EXPECT_EQ(pool.PatternTrackAt(1, 4)->Automation().EnvelopeAt(0)->mParameterIndex.Value(), 1);
  TPatternSequence& sequence = loaded->PatternSequence();
  ASSERT_EQ(sequence.EntryCount(), 3);
  EXPECT_TRUE(sequence.EntryAt(1)->mIsSectionStart.Value());
  EXPECT_EQ(SongUtf8(sequence.EntryAt(1)->mSectionName.Value()), "Chorus");
  EXPECT_EQ(sequence.MutedTracksAt(1), (std::vector<int>{1, 3}));
  EXPECT_EQ(sequence.EntryAt(2)->PatternIndex(), 2);
}
