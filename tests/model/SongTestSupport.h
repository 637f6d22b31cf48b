#pragma once

// What the song tests share: the song model's classes registered by its start-up step (the
// reader makes tracks, devices and instruments by type name), the device factory the
// instance's start-up makes, and small builders of tracks and instruments.

#include "document/DocumentClassRegistry.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternGroupTrack.h"
#include "model/pattern/PatternMasterTrack.h"
#include "model/pattern/PatternSendTrack.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongModelClasses.h"
#include "model/tracks/GroupTrackMixerDevice.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "model/tracks/SequencerGroupTrack.h"
#include "model/tracks/SequencerMasterTrack.h"
#include "model/tracks/SequencerSendTrack.h"
#include "model/tracks/SequencerTrack.h"
#include "tests/model/ModelTestSupport.h"

#include <string>

inline std::string SongUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// The song model's start-up registration, and the envelopes of the device model's.
inline void RegisterSongTestClasses() {
  RegisterSongModelClasses();
  RegisterDocumentClass<TEnvelope>(TString(u"TEnvelope"));
}

class SongTest : public ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    RegisterSongTestClasses();
    TFilterDeviceFactory::CreateInstance()->OnCreated();
  }
  void TearDown() override {
    TFilterDeviceFactory::DestroyInstance();
    ReleaseSongModelClasses();
    ModelTest::TearDown();
  }

  // The plug-in's songs carry the flags 4.
  static TPtr<TKorvaneSong> NewSong() { return TPtr<TKorvaneSong>(new TKorvaneSong(4)); }

  // A normal track inserted at the index, with its name.
  static TSequencerTrack* InsertTrack(TKorvaneSong& song, int index, const char16_t* name) {
    const TPtr<TSequencerTrack> track(new TSequencerTrack());
    track->mName = TString(name);
    song.Tracks().InsertNode(track.Get(), index);
    return track.Get();
  }
  // An instrument appended to the song, with its name and one sample.
  static TKorvaneInstrument* AppendInstrument(TKorvaneSong& song, const char16_t* name) {
    const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    instrument->mName = TString(name);
    instrument->SampleGenerator().InsertSample(0);
    song.Instruments().AppendNode(instrument.Get());
    return instrument.Get();
  }
};

// A song of the plug-in's flags whose instruments may hold plug-in devices.
class InstrumentSongTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    RegisterDocumentClass<TAudioPluginDevice>(TString(u"TAudioPluginDevice"));
    mSong = NewSong();
  }
  void TearDown() override {
    mSong = nullptr;
    SongTest::TearDown();
  }
  TKorvaneSong& Song() const { return *mSong; }
  TKorvaneInstrument& Instrument(int index) const { return *mSong->Instruments().At(index); }
  TInstrumentPluginGenerator& Plugin(int index) const { return Instrument(index).PluginGenerator(); }
  // Instruments appended, named "I" and their index, each with an empty sample.
  void BuildInstruments(int count) const {
    for (int i = 0; i < count; ++i) {
      AppendInstrument(*mSong, (u"I" + std::u16string(1, static_cast<char16_t>(u'0' + i))).c_str());
    }
  }

  TPtr<TKorvaneSong> mSong;
};
