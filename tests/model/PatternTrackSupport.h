#pragma once

// What the pattern slot and automation tests share: a song with normal tracks and patterns
// whose slots the pool holds, devices of any kind and display name, and short builders of
// lines.

#include "document/DocumentRoot.h"
#include "model/devices/EffectDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/pattern/PatternPool.h"
#include "tests/model/PatternLineTestSupport.h"
#include "tests/model/SongTestSupport.h"

// A device of a kind with a display name and the parameters "Amount" and "Time" after its
// on/off parameter.
class TNamedTestDevice : public TEffectDevice {
public:
  TNamedTestDevice(const char16_t* kind, const char16_t* displayName)
      : TEffectDevice(TString(kind), TString(displayName), TString()),
        mpAmount(NewTestParameter(u"Amount")),
        mpTime(NewTestParameter(u"Time")) {
    AddParameterMember(mpAmount.Get(), TString(u"mpAmount"));
    AddParameterMember(mpTime.Get(), TString(u"mpTime"));
  }

private:
  static TFilterDeviceParameter* NewTestParameter(const char16_t* name) {
    return new TFilterDeviceParameter(TString(name), TRange<float>(0.0f, 1.0f), 0.5f,
                                      TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                                      TFilterDeviceParameter::kDeviceOnly);
  }

  TPtr<TFilterDeviceParameter> mpAmount;
  TPtr<TFilterDeviceParameter> mpTime;
};

class PatternTrackTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    RegisterPatternLineTestClasses();
    InitPatternLineMnemonics();
    mSong = NewSong();
  }
  void TearDown() override {
    mSong = nullptr;
    ReleasePatternLineMnemonics();
    SongTest::TearDown();
  }

  // `tracks` normal tracks before the master, then `patterns` patterns of 64 lines.
  void BuildSong(int tracks, int patterns) {
    for (int i = 0; i < tracks; ++i) {
      InsertTrack(*mSong, i, u"Track");
    }
    for (int i = 0; i < patterns; ++i) {
      mSong->PatternPool().AppendPattern();
    }
  }
  TPatternPool& Pool() const { return mSong->PatternPool(); }
  TPatternTrack& Slot(int pattern, int track) const { return *Pool().PatternTrackAt(pattern, track); }
  TSequencerTrack& Track(int index) const { return *mSong->Tracks().At(index); }
  // Adds a device to the track's chain.
  TFilterDevice* AddDevice(int track, const char16_t* kind, const char16_t* displayName) const {
    const TPtr<TFilterDevice> device(new TNamedTestDevice(kind, displayName));
    Track(track).FilterDevices().Devices().AppendNode(device.Get());
    return device.Get();
  }
  // A line with one note column whose panning is set, and effect column 0.
  static TPatternLine LineWith(const char* panning, const char* effect, uint8_t amount) {
    TPatternLine line;
    TPatternLineNoteColumn note;
    note.mNote = 48;
    note.mPanning = MakeCharacterPair(panning[0], panning[1]);
    line.SetNoteColumn(0, note, false);
    TPatternLineEffectColumn column;
    column.mNumber = MakeCharacterPair(effect[0], effect[1]);
    column.mValue = amount;
    line.SetEffectColumn(0, column, false);
    return line;
  }

  TPtr<TKorvaneSong> mSong;
};
