#include "formats/documents/legacy/LegacySongFixups.h"

#include "formats/documents/DocumentFixups.h"
#include "formats/documents/legacy/LegacySongLines.h"
#include "model/devices/Envelope.h"
#include "model/devices/FilterDevice.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/pattern/PatternLineMnemonics.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternTrackAutomation.h"
#include "model/pattern/PatternTrackEnvelope.h"
#include "model/GlobalSongData.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "model/tracks/TrackMixerDevice.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kLegacyFullVolume = 0x40;
constexpr int kLegacyLoudestVolume = 0x80;
constexpr float kLegacyByteScale = 255.0f;
constexpr float kLegacyTrackVolumeScale = 192.0f;
// The mixer's volume: parameter 1 of a track's first device.
constexpr int kLegacyMixerVolumeParameter = 1;
constexpr int kLegacyLfoWaveformParameter = 5;
constexpr float kLegacyLfoEnvelopeScale = 0.75f;
constexpr int kLegacyMasterEffectColumns = TPatternLine::kMaxEffectColumns;
constexpr int kLegacyMatrixMargin = 8;
constexpr int kLegacyPatternNameMargin = 11;
constexpr float kLegacyGlobalTrackHeadroom = 0.5f;
// Below this playback engine the routing command "F2" still meant "0J".
constexpr int kLegacyRoutingEngineVersion = 3;

TCharacterPair Code(const char* text) { return MakeCharacterPair(text[0], text[1]); }

float DecibelGain(float decibels) { return std::pow(10.0f, decibels / 20.0f); }

// The instrument of a note column plays through a MIDI output device.
bool PlaysMidiOutput(const TKorvaneSong& song, uint8_t instrument) {
  if (instrument == TPatternLineNoteColumn::kEmptyInstrument || instrument >= song.Instruments().Count()) {
    return false;
  }
  return song.Instruments().At(instrument)->MidiGenerator().HasOutputDevice();
}

const TFilterDevice* LegacyTrackDevice(const TKorvaneSong& song, int track, int position) {
  return song.Tracks().At(track)->FilterDevices().GetDevice(position);
}

bool IsLegacyDeviceDigit(char digit) { return (digit >= '1' && digit <= '9') || (digit >= 'A' && digit <= 'Y'); }

// The last visible note column of a sequencer track's line holds an instrument and a panning
// that starts with `first`.
bool LastColumnHasInstrumentAndPanning(const TPatternLine& line, int visibleColumns, char first) {
  if (visibleColumns < 1) {
    return false;
  }
  const TPatternLineNoteColumn& column = line.NoteColumn(visibleColumns - 1);
  return column.mInstrument != TPatternLineNoteColumn::kEmptyInstrument && FirstCharacter(column.mPanning) == first;
}

int VisibleNoteColumnsOf(const TKorvaneSong& song, int track) {
  return track < song.GetSequencerTrackCount()
             ? std::clamp(song.Tracks().At(track)->mNumberOfVisibleNoteColumns.Value(), 0, TPatternLine::kMaxNoteColumns)
             : 0;
}

// Every envelope of the slot that automates the parameter of the device at the position.
template <class TVisit>
void ForEachLegacyEnvelope(TPatternTrack& slot, int device, int parameter, TVisit visit) {
  TPatternTrackAutomation& automation = slot.Automation();
  for (int e = 0; e < automation.EnvelopeCount(); ++e) {
    TPatternTrackEnvelope& envelope = *automation.EnvelopeAt(e);
    if (envelope.mDeviceIndex.Value() == device && envelope.mParameterIndex.Value() == parameter) {
      visit(envelope.Envelope());
    }
  }
}

void ScaleEnvelopePoints(TEnvelope& curve, float factor) {
  for (const TEnvelopePoint& point : curve.Points()) {
    curve.AddPoint(point.mTime, point.mValue * factor, point.mCurve);
  }
}

// ---- the command tables

TCharacterPair ConvertLegacyEffectNumber(TCharacterPair number, int playbackEngineVersion) {
  static constexpr const char* kZeroCommands[16] = {"0A", "0U", "0D", "0M", "0C", "0G", "0I", "0O",
                                                    "0P", "0S", "0W", "0B", "0L", "0Q", "0R", "0V"};
  const char first = FirstCharacter(number);
  const char second = SecondCharacter(number);
  const int low = LegacyCodeValue(MakeCharacterPair('0', second));
  if (first == '0') {
    return low >= 0 ? Code(kZeroCommands[low]) : TPatternLineEffectColumn::kEmptyNumber;
  }
  if (first == 'F') {
    switch (second) {
      case '0': return Code("ZT");
      case '1': return Code("ZL");
      case '2': return playbackEngineVersion < kLegacyRoutingEngineVersion ? Code("0J") : Code("ZK");
      case '3': return Code("0J");
      case '4': return Code("ZG");
      case 'B': return Code("ZB");
      case 'C': return Code("0L");
      case 'D': return Code("ZD");
      case 'F': return Code("0X");
      default: return TPatternLineEffectColumn::kEmptyNumber;
    }
  }
  if (IsLegacyDeviceDigit(first) && low >= 0) {
    // The parameter digits moved up by one; "F" wraps to the first.
    static constexpr char kNextParameter[] = "123456789ABCDEF0";
    return MakeCharacterPair(first, kNextParameter[low]);
  }
  return TPatternLineEffectColumn::kEmptyNumber;
}

TCharacterPair ConvertLegacyVolumeCode(TCharacterPair code) {
  switch (FirstCharacter(code)) {
    case '9': return MakeCharacterPair('I', SecondCharacter(code));
    case 'A': return MakeCharacterPair('O', SecondCharacter(code));
    case 'D': return MakeCharacterPair('Q', SecondCharacter(code));
    case 'E': return MakeCharacterPair('R', SecondCharacter(code));
    case 'F': return MakeCharacterPair('C', SecondCharacter(code));
    default: return code;
  }
}

TCharacterPair ConvertLegacyPanningCode(TCharacterPair code) {
  switch (FirstCharacter(code)) {
    case '9': return MakeCharacterPair('J', SecondCharacter(code));
    case 'A': return MakeCharacterPair('K', SecondCharacter(code));
    case 'C': return MakeCharacterPair('M', SecondCharacter(code));
    case 'D': return MakeCharacterPair('Q', SecondCharacter(code));
    case 'E': return MakeCharacterPair('R', SecondCharacter(code));
    case 'F': return MakeCharacterPair('C', SecondCharacter(code));
    default: return code;
  }
}

// "FC" moved from a line of another track to the master's line: into its first empty column.
void MoveLegacyMasterVolume(TKorvaneSong& song, int pattern, int line, uint8_t value, TPatternLine& source,
                            int sourceColumn) {
  const int master = song.GetSequencerTrackCount();
  TPatternTrack* slot = song.PatternPool().PatternTrackAt(pattern, master);
  if (!slot) {
    return;
  }
  TPatternLine target = slot->GetLine(line);
  for (int c = 0; c < kLegacyMasterEffectColumns; ++c) {
    if (target.EffectColumn(c).IsEmpty()) {
      target.SetEffectColumn(c, TPatternLineEffectColumn{Code("0L"), value}, false);
      slot->SetLine(line, target, false);
      source.SetEffectColumn(sourceColumn, TPatternLineEffectColumn(), false);
      TSequencerTrack& track = *song.Tracks().At(master);
      if (track.mNumberOfVisibleEffectColumns.Value() < c + 1) {
        track.mNumberOfVisibleEffectColumns = c + 1;
      }
      return;
    }
  }
}

void ConvertLegacyLine(TKorvaneSong& song, int pattern, int track, TPatternLine& line) {
  const int master = song.GetSequencerTrackCount();
  const int engine = song.GlobalSongData().mPlaybackEngineVersion.Value();
  const bool midiPanning = LastColumnHasInstrumentAndPanning(line, VisibleNoteColumnsOf(song, track), 'C');
  for (int c = 0; c < line.EffectColumnCount(); ++c) {
    const TPatternLineEffectColumn column = line.EffectColumn(c);
    if (column.IsEmpty() || (c == 0 && midiPanning)) {
      continue;
    }
    const bool zeroCommand = FirstCharacter(column.mNumber) == '0';
    if (track == master && zeroCommand) {
      line.SetEffectColumn(c, TPatternLineEffectColumn(), false);
      continue;
    }
    const TCharacterPair converted = ConvertLegacyEffectNumber(column.mNumber, engine);
    if (converted == TPatternLineEffectColumn::kEmptyNumber) {
      continue;
    }
    const bool masterVolume = column.mNumber == Code("FC");
    line.SetEffectColumnNumber(c, converted);
    if (masterVolume && track != master) {
      MoveLegacyMasterVolume(song, pattern, line.LineIndex(), column.mValue, line, c);
    }
  }
  for (int c = 0; c < line.NoteColumnCount(); ++c) {
    const TPatternLineNoteColumn& column = line.NoteColumn(c);
    if (IsNoteColumnEmpty(column)) {
      continue;
    }
    if (column.mVolume != TPatternLineNoteColumn::kEmptyVolPan && FirstCharacter(column.mVolume) > '8') {
      line.SetNoteColumnVolume(c, ConvertLegacyVolumeCode(column.mVolume));
    }
    if (column.mPanning != TPatternLineNoteColumn::kEmptyVolPan && FirstCharacter(column.mPanning) > '8') {
      line.SetNoteColumnPanning(c, ConvertLegacyPanningCode(column.mPanning));
    }
  }
}

template <void (*kFixUp)(TDocumentNode&)>
void FixUpLegacyInstruments(TKorvaneSong& song) {
  for (int i = 0; i < song.Instruments().Count(); ++i) {
    kFixUp(*song.Instruments().At(i));
  }
}

void ShiftLegacyMetaLinkValues(TKorvaneSong& song) { song.ShiftMetaLinkParameterValues(); }
void ConvertLegacyValueTypes(TKorvaneSong& song) { song.ConvertParameterValueTypes(); }
void SetLegacyAutomationPolarities(TKorvaneSong& song) { song.SetAutomationPolarities(); }

}  // namespace

void ConvertLegacyVolumes(TKorvaneSong& song) {
  const int sequencer = song.GetSequencerTrackCount();
  ForEachLegacySongSlot(song, [&](TPatternTrack& slot, int track, int) {
    if (track >= sequencer) {
      return;
    }
    RewriteLegacySlotLines(slot, [&](TPatternLine& line) {
      bool changed = false;
      for (int c = 0; c < line.NoteColumnCount(); ++c) {
        const TPatternLineNoteColumn& column = line.NoteColumn(c);
        const int volume = LegacyCodeValue(column.mVolume);
        if (volume < 0 || volume > kLegacyLoudestVolume || PlaysMidiOutput(song, column.mInstrument)) {
          continue;
        }
        line.SetNoteColumnVolume(c, HexByteCharacterPair(volume <= kLegacyFullVolume ? 2 * volume : kLegacyLoudestVolume));
        changed = true;
      }
      return changed;
    });
  });
}

void ConvertLegacyTrackVolumes(TKorvaneSong& song) {
  const float envelopeGain = DecibelGain(-3.0f);
  ForEachLegacySongSlot(song, [&](TPatternTrack& slot, int, int) {
    RewriteLegacySlotLines(slot, [&](TPatternLine& line) {
      bool changed = false;
      for (int c = 0; c < line.EffectColumnCount(); ++c) {
        const TPatternLineEffectColumn& column = line.EffectColumn(c);
        if (column.mNumber == Code("0C")) {
          line.SetEffectColumnValue(
              c, static_cast<uint8_t>(static_cast<float>(column.mValue) / kLegacyByteScale * kLegacyTrackVolumeScale));
          changed = true;
        }
      }
      return changed;
    });
    ForEachLegacyEnvelope(slot, 0, kLegacyMixerVolumeParameter,
                          [&](TEnvelope& curve) { ScaleEnvelopePoints(curve, envelopeGain); });
  });
  const int master = song.GetSequencerTrackCount();
  if (master < song.Tracks().Count()) {
    if (auto* mixer = dynamic_cast<TTrackMixerDevice*>(song.Tracks().At(master)->FilterDevices().GetDevice(0))) {
      TFilterDeviceParameter& volume = mixer->PostVolume();
      volume.mValue = std::min(volume.mValue.Value(), DecibelGain(3.0f));
    }
  }
}

void ConvertLegacyLfoWaveforms(TKorvaneSong& song) {
  ForEachLegacySongSlot(song, [&](TPatternTrack& slot, int track, int) {
    RewriteLegacySlotLines(slot, [&](TPatternLine& line) {
      bool changed = false;
      for (int c = 0; c < line.EffectColumnCount(); ++c) {
        const TPatternLineEffectColumn& column = line.EffectColumn(c);
        const char first = FirstCharacter(column.mNumber);
        if (!IsLegacyDeviceDigit(first) || first == 'F' ||
            Base36DigitValue(SecondCharacter(column.mNumber)) != kLegacyLfoWaveformParameter) {
          continue;
        }
        const TFilterDevice* device = LegacyTrackDevice(song, track, Base36DigitValue(first));
        if (!device || device->DeviceName() != TString(u"*LFO")) {
          continue;
        }
        const int waveform = static_cast<int>(static_cast<float>(column.mValue) / kLegacyByteScale * 3.0f + 0.5f);
        line.SetEffectColumnValue(c, static_cast<uint8_t>(static_cast<float>(waveform) * 0.25f * kLegacyByteScale));
        changed = true;
      }
      return changed;
    });
    TTrackFilterDeviceChain& chain = song.Tracks().At(track)->FilterDevices();
    for (int d = 0; d < chain.Devices().Count(); ++d) {
      const TFilterDevice* device = chain.GetDevice(d);
      if (device && device->DeviceName() == TString(u"*LFO")) {
        ForEachLegacyEnvelope(slot, d, kLegacyLfoWaveformParameter,
                              [](TEnvelope& curve) { ScaleEnvelopePoints(curve, kLegacyLfoEnvelopeScale); });
      }
    }
  });
}

void ConvertLegacyRoutingCommands(TKorvaneSong& song) {
  ForEachLegacySongSlot(song, [](TPatternTrack& slot, int, int) {
    RewriteLegacySlotLines(slot, [](TPatternLine& line) {
      bool changed = false;
      for (int c = 0; c < line.EffectColumnCount(); ++c) {
        if (line.EffectColumn(c).mNumber == Code("F2")) {
          line.SetEffectColumnNumber(c, Code("F3"));
          changed = true;
        }
      }
      return changed;
    });
  });
}

void ConvertLegacyMidiPanning(TKorvaneSong& song) {
  const int sequencer = song.GetSequencerTrackCount();
  ForEachLegacySongSlot(song, [&](TPatternTrack& slot, int track, int) {
    const int columns = VisibleNoteColumnsOf(song, track);
    if (track >= sequencer || columns < 1) {
      return;
    }
    RewriteLegacySlotLines(slot, [&](TPatternLine& line) {
      const TPatternLineNoteColumn& column = line.NoteColumn(columns - 1);
      const TCharacterPair panning = column.mPanning;
      if (column.mInstrument == TPatternLineNoteColumn::kEmptyInstrument ||
          (panning != Code("90") && panning != Code("91") && panning != Code("92"))) {
        return false;
      }
      line.SetNoteColumnPanning(columns - 1, MakeCharacterPair('C', SecondCharacter(panning)));
      return true;
    });
  });
}

void RemapLegacyDeviceParameters(TKorvaneSong& song) {
  song.RemapDeviceParameters(TString(u"*Vivuz"), &MapVivuzParameterIndex);
  for (const char16_t* name : {u"*LFO", u"*Velocity Tracker", u"*Key Tracker"}) {
    song.RemapDeviceParameters(TString(name), &MapTrackerParameterIndex);
  }
  song.RemapDeviceParameters(TString(u"Delay"), &MapDelayParameterIndex);
  song.RemapDeviceParameters(TString(u"Cabinet Simulator"), &MapCabinetParameterIndex);
  song.RemapDeviceParameters(TString(u"*Signal Follower"), &MapSignalFollowerParameterIndex);
  song.RemapDeviceParameters(TString(u"#Send"), &MapSendParameterIndex);
}

void ConvertLegacyCommands(TKorvaneSong& song) {
  // The master first: the "FC" of other tracks land there as current commands, which must not
  // be taken for its own legacy "0x" effects.
  const int master = song.GetSequencerTrackCount();
  TPatternPool& pool = song.PatternPool();
  for (int p = 0; p < pool.NumberOfPatterns(); ++p) {
    std::vector<int> order;
    if (master < song.Tracks().Count()) {
      order.push_back(master);
    }
    for (int t = 0; t < song.Tracks().Count(); ++t) {
      if (t != master) {
        order.push_back(t);
      }
    }
    for (const int t : order) {
      TPatternTrack* slot = pool.PatternTrackAt(p, t);
      if (!slot || slot->IsAlias()) {
        continue;
      }
      RewriteLegacySlotLines(*slot, [&](TPatternLine& line) {
        const TPatternLine before = line;
        ConvertLegacyLine(song, p, t, line);
        return !(line == before);
      });
    }
  }
}

void ShowUsedSongColumns(TKorvaneSong& song) {
  const int sequencer = song.GetSequencerTrackCount();
  std::vector<int> used(static_cast<std::size_t>(sequencer), 0);
  constexpr int kVolumeUsed = 1;
  constexpr int kPanningUsed = 2;
  constexpr int kDelayUsed = 4;
  ForEachLegacySongSlot(song, [&](TPatternTrack& slot, int track, int) {
    if (track >= sequencer) {
      return;
    }
    for (const TPatternLine& line : slot.StoredLinesSnapshot()) {
      for (int c = 0; c < line.NoteColumnCount(); ++c) {
        const TPatternLineNoteColumn& column = line.NoteColumn(c);
        int& flags = used[static_cast<std::size_t>(track)];
        flags |= column.mVolume != TPatternLineNoteColumn::kEmptyVolPan ? kVolumeUsed : 0;
        flags |= column.mPanning != TPatternLineNoteColumn::kEmptyVolPan ? kPanningUsed : 0;
        flags |= column.mDelay != TPatternLineNoteColumn::kEmptyDelay ? kDelayUsed : 0;
      }
    }
  });
  for (int t = 0; t < sequencer; ++t) {
    TSequencerTrack& track = *song.Tracks().At(t);
    const int flags = used[static_cast<std::size_t>(t)];
    if ((flags & kVolumeUsed) && !track.mVolumeColumnIsVisible.Value()) {
      track.mVolumeColumnIsVisible = true;
    }
    if ((flags & kPanningUsed) && !track.mPanningColumnIsVisible.Value()) {
      track.mPanningColumnIsVisible = true;
    }
    if ((flags & kDelayUsed) && !track.mDelayColumnIsVisible.Value()) {
      track.mDelayColumnIsVisible = true;
    }
  }
}

void FixUpLegacySong(TDocumentNode& node) {
  auto* song = dynamic_cast<TKorvaneSong*>(&node);
  if (!song) {
    return;
  }
  {
    // The conversions rewrite lines pass after pass; the caches of each slot follow once, before
    // the queued conversions below ask them.
    const TPatternPool::TLineWriteHold hold(song->PatternPool());
    FixUpLegacySongLines(*song);
  }
  // Songs of this path are never loaded from XML: the queued conversions run here, on the
  // complete song.
  song->RunPostLoadActions();
}

void FixUpLegacySongLines(TKorvaneSong& songRef) {
  TKorvaneSong* song = &songRef;
  ConvertLegacyVolumes(*song);
  ConvertLegacyTrackVolumes(*song);
  ConvertLegacyLfoWaveforms(*song);
  ConvertLegacyRoutingCommands(*song);
  ConvertLegacyMidiPanning(*song);
  RemapLegacyDeviceParameters(*song);
  song->ShiftAllParameterIndexes();
  song->AddPostLoadAction(&ShiftLegacyMetaLinkValues);
  song->AddPostLoadAction(&ConvertLegacyValueTypes);
  FixUpLegacyInstruments<&FixUpInstrumentV8a>(*song);
  song->AddPostLoadAction(&SetLegacyAutomationPolarities);
  TPatternSequence& sequence = song->PatternSequence();
  sequence.mPatternMatrixWidth = song->Tracks().Count() * sequence.mPatternSlotWidth.Value() + kLegacyMatrixMargin;
  if (sequence.mPatternNameWidth.Value() > 0) {
    sequence.mPatternNameWidth = sequence.mPatternNameWidth.Value() + kLegacyPatternNameMargin;
  }
  song->RenumberDefaultTrackNames();
  FixUpLegacyInstruments<&FixUpInstrumentV8b>(*song);
  song->GlobalSongData().mGlobalTrackHeadroom = kLegacyGlobalTrackHeadroom;
  ConvertLegacyCommands(*song);
  FixUpLegacyInstruments<&FixUpInstrumentV19>(*song);
  ShowUsedSongColumns(*song);
  FixUpLegacyInstruments<&FixUpInstrumentV27>(*song);
}
