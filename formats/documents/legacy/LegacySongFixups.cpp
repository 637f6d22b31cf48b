/*
 * Rewrites the pattern lines, envelopes and settings of a song read from the old formats to the
 * current codes and scales. FixUpLegacySong converts the lines in one pass, then the settings,
 * then runs the conversions queued on the way. For the lines, TLegacyLineConversion gathers what
 * it needs from tracks, devices and instruments once; ConvertValues must come before
 * ConvertCommands, since it searches by the old numbers. The functions for single steps apply the
 * same line helpers to the whole song. Several conversions cannot be repeated, so a line must not
 * pass through them twice.
 */
#include "formats/documents/legacy/LegacySongFixups.h"

#include "formats/documents/DocumentFixups.h"
#include "formats/documents/legacy/LegacySongLines.h"
#include "model/devices/Envelope.h"
#include "model/devices/FilterDevice.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/pattern/PatternLineCommands.h"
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
// Matches ScaleLineLfoWaveforms: the highest of the waveforms 0 to 3 sat at 1.0 and now sits at 3
// * 0.25 = 0.75.
constexpr float kLegacyLfoEnvelopeScale = 0.75f;
constexpr int kLegacyMasterEffectColumns = TPatternLine::kMaxEffectColumns;
constexpr int kLegacyMatrixMargin = 8;
constexpr int kLegacyPatternNameMargin = 11;
constexpr float kLegacyGlobalTrackHeadroom = 0.5f;
// Below this playback engine the routing command "F2" still meant "0J".
constexpr int kLegacyRoutingEngineVersion = 3;

// Reads the first two characters, so the text must have at least two.
TCharacterPair Code(const char* text) { return MakeCharacterPair(text[0], text[1]); }

// Decibels of amplitude: -3 gives a factor of about 0.708 and +3 one of about 1.413.
float DecibelGain(float decibels) { return std::pow(10.0f, decibels / 20.0f); }

// "0" and "Z" do not pass, but "F" does, so callers have to sort out the "F" commands themselves.
bool IsLegacyDeviceDigit(char digit) { return (digit >= '1' && digit <= '9') || (digit >= 'A' && digit <= 'Y'); }

// The last visible note column of a sequencer track's line holds an instrument and a panning
// that starts with `first`.
bool LastColumnHasInstrumentAndPanning(const TPatternLine& line, int visibleColumns, char first) {
  // Master and send tracks come here with 0 visible columns, and column -1 must not be asked for.
  if (visibleColumns < 1) {
    return false;
  }
  const TPatternLineNoteColumn& column = line.NoteColumn(visibleColumns - 1);
  return column.mInstrument != TPatternLineNoteColumn::kEmptyInstrument && FirstCharacter(column.mPanning) == first;
}

// The device kinds whose parameters old device versions numbered otherwise, with their
// renumbering, in the order the upgrade took them.
struct TLegacyRemap {
  const char16_t* mDeviceName;
  // Takes the old parameter index and gives the new one.
  int (*mMap)(int);
};
const TLegacyRemap kLegacyRemaps[] = {
    {u"*Vivuz", &MapVivuzParameterIndex},
    {u"*LFO", &MapTrackerParameterIndex},
    {u"*Velocity Tracker", &MapTrackerParameterIndex},
    {u"*Key Tracker", &MapTrackerParameterIndex},
    {u"Delay", &MapDelayParameterIndex},
    {u"Cabinet Simulator", &MapCabinetParameterIndex},
    {u"*Signal Follower", &MapSignalFollowerParameterIndex},
    {u"#Send", &MapSendParameterIndex},
};

// Every own slot's stored lines rewritten by the step, which answers whether it changed a line.
template <class TStep>
void RewriteLegacySongLines(TKorvaneSong& song, TStep step) {
  ForEachLegacySongSlot(song, [&](TPatternTrack& slot, int track, int) {
    RewriteLegacySlotLines(slot, [&](TPatternLine& line) { return step(track, line); });
  });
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
  // The second digit picks the entry: the old "04" becomes "0C", while the old "0C" becomes "0L".
  // Old and new numbers overlap, so a second pass would turn the former "04" into "0L" too.
  static constexpr const char* kZeroCommands[16] = {"0A", "0U", "0D", "0M", "0C", "0G", "0I", "0O",
                                                    "0P", "0S", "0W", "0B", "0L", "0Q", "0R", "0V"};
  const char first = FirstCharacter(number);
  const char second = SecondCharacter(number);
  // The value 0 to 15 of a hex digit, or a negative number for other characters, which must not be
  // used as an index below.
  const int low = LegacyCodeValue(MakeCharacterPair('0', second));
  if (first == '0') {
    return low >= 0 ? Code(kZeroCommands[low]) : TPatternLineEffectColumn::kEmptyNumber;
  }
  // Comes before the device commands because IsLegacyDeviceDigit accepts "F" too.
  if (first == 'F') {
    switch (second) {
      case '0': return Code("ZT");
      case '1': return Code("ZL");
      // This case counts when the commands are converted alone. In the full conversion
      // ConvertLineRouting has already made "F2" an "F3", which gives "0J" for any engine version.
      case '2': return playbackEngineVersion < kLegacyRoutingEngineVersion ? Code("0J") : Code("ZK");
      case '3': return Code("0J");
      case '4': return Code("ZG");
      case 'B': return Code("ZB");
      case 'C': return Code("0L");
      case 'D': return Code("ZD");
      case 'F': return Code("0X");
      // An empty number means that there is no counterpart; ConvertCommands then leaves the old
      // command in its column.
      default: return TPatternLineEffectColumn::kEmptyNumber;
    }
  }
  if (IsLegacyDeviceDigit(first) && low >= 0) {
    // The parameter digits moved up by one; "F" wraps to the first.
    static constexpr char kNextParameter[] = "123456789ABCDEF0";
    // "15" becomes "16" and "1F" becomes "10". A step that looks for an old parameter number
    // therefore has to run earlier.
    return MakeCharacterPair(first, kNextParameter[low]);
  }
  return TPatternLineEffectColumn::kEmptyNumber;
}

// The first character selects the command and the second is kept, so "93" becomes "I3". Plain
// numbers and codes starting with "C" come back unchanged.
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

// Unlike the volume codes, "C" is converted here as well, and "F" becomes "C". "F4" gives "C4",
// which a second pass would turn into "M4", so each code may go through once.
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


// The instruments (by index) that play through a MIDI output device.
std::bitset<256> MidiOutputInstruments(const TKorvaneSong& song) {
  std::bitset<256> instruments;
  // The loop stops before kEmptyInstrument, so that bit stays unset. A volume without an
  // instrument is therefore scaled like that of a sample instrument.
  for (int i = 0; i < song.Instruments().Count() && i < TPatternLineNoteColumn::kEmptyInstrument; ++i) {
    instruments[static_cast<std::size_t>(i)] = song.Instruments().At(i)->MidiGenerator().HasOutputDevice();
  }
  return instruments;
}

// The positions of the chain that hold an "*LFO".
std::bitset<36> LfoDevicePositions(const TTrackFilterDeviceChain& chain) {
  std::bitset<36> positions;
  // A command names its device with one base-36 digit, so positions from 36 on cannot be addressed
  // and need no bit.
  for (int d = 0; d < chain.DeviceCount() && d < static_cast<int>(positions.size()); ++d) {
    const TFilterDevice* device = chain.GetDevice(d);
    positions[static_cast<std::size_t>(d)] = device && device->DeviceName() == TString(u"*LFO");
  }
  return positions;
}

// ---- the line steps, each on a line of a track; true when it changed the line

// Note volumes of sample instruments: 0..64 doubled, 65..128 the loudest.
bool ConvertLineVolumes(TPatternLine& line, const std::bitset<256>& midiOutputInstruments) {
  bool changed = false;
  for (int c = 0; c < line.NoteColumnCount(); ++c) {
    TPatternLineNoteColumn column = line.NoteColumn(c);
    const int volume = LegacyCodeValue(column.mVolume);
    // Codes that are no number, numbers above 0x80 and instruments playing through MIDI are left
    // alone. Otherwise "20" becomes "40", "40" becomes "80", and "50" is held at "80". A second
    // pass would double "40" again, so this may run once per line.
    if (volume < 0 || volume > kLegacyLoudestVolume || midiOutputInstruments[column.mInstrument]) {
      continue;
    }
    column.mVolume = HexByteCharacterPair(volume <= kLegacyFullVolume ? 2 * volume : kLegacyLoudestVolume);
    line.SetNoteColumn(c, column, false);
    changed = true;
  }
  return changed;
}

// Every effect column of the line through the rewrite, which changes the column and answers
// whether it did; true when any changed.
template <class TRewrite>
bool RewriteLineEffectColumns(TPatternLine& line, TRewrite rewrite) {
  bool changed = false;
  for (int c = 0; c < line.EffectColumnCount(); ++c) {
    TPatternLineEffectColumn column = line.EffectColumn(c);
    if (rewrite(column)) {
      line.SetEffectColumn(c, column, false);
      changed = true;
    }
  }
  return changed;
}

// "0C" values on the 192 scale.
bool ScaleLineTrackVolumes(TPatternLine& line) {
  return RewriteLineEffectColumns(line, [](TPatternLineEffectColumn& column) {
    if (column.mNumber != Code("0C")) {
      return false;
    }
    // 255 becomes 192 and 128 becomes 96, with the fraction cut off. This has to happen while "0C"
    // is still the old number: after the command conversion, "0C" is what the old "04" became.
    column.mValue = static_cast<uint8_t>(static_cast<float>(column.mValue) / kLegacyByteScale * kLegacyTrackVolumeScale);
    return true;
  });
}

// The waveform commands of the track's "*LFO" devices on the current waveform scale.
bool ScaleLineLfoWaveforms(TPatternLine& line, const std::bitset<36>& lfoDevices) {
  return RewriteLineEffectColumns(line, [&](TPatternLineEffectColumn& column) {
    const char first = FirstCharacter(column.mNumber);
    // "F" commands are not addressed to a device and are left out. For the rest, the first digit
    // is the device's position in the chain and the second its parameter, still in the old
    // numbering.
    if (!IsLegacyDeviceDigit(first) || first == 'F' ||
        Base36DigitValue(SecondCharacter(column.mNumber)) != kLegacyLfoWaveformParameter ||
        !lfoDevices[static_cast<std::size_t>(Base36DigitValue(first))]) {
      return false;
    }
    // Rounds to one of the waveforms 0 to 3, then places it on quarter steps: 85 is waveform 1 and
    // becomes 63, and 255 is waveform 3 and becomes 191.
    const int waveform = static_cast<int>(static_cast<float>(column.mValue) / kLegacyByteScale * 3.0f + 0.5f);
    column.mValue = static_cast<uint8_t>(static_cast<float>(waveform) * 0.25f * kLegacyByteScale);
    return true;
  });
}

// Gives the old routing command the number of its twin in the "F" table, so that
// ConvertLegacyEffectNumber yields "0J" without regard to the engine version.
bool ConvertLineRouting(TPatternLine& line) {
  return RewriteLineEffectColumns(line, [](TPatternLineEffectColumn& column) {
    if (column.mNumber != Code("F2")) {
      return false;
    }
    column.mNumber = Code("F3");
    return true;
  });
}

// Panning "90".."92" of the last visible note column with an instrument becomes "C0".."C2".
bool ConvertLineMidiPanning(TPatternLine& line, int visibleNoteColumns) {
  if (visibleNoteColumns < 1) {
    return false;
  }
  TPatternLineNoteColumn column = line.NoteColumn(visibleNoteColumns - 1);
  const TCharacterPair panning = column.mPanning;
  if (column.mInstrument == TPatternLineNoteColumn::kEmptyInstrument ||
      (panning != Code("90") && panning != Code("91") && panning != Code("92"))) {
    return false;
  }
  // The "C" is an intermediate code. ConvertCommands recognises it, leaves effect column 0 alone
  // because of it, and then makes it an "M": "91" goes through "C1" to "M1". Without this step
  // "91" would end as "J1".
  column.mPanning = MakeCharacterPair('C', SecondCharacter(panning));
  line.SetNoteColumn(visibleNoteColumns - 1, column, false);
  return true;
}

// Device commands renumbered as their devices' parameters moved (by each position's device).
bool RemapLineDeviceCommands(TPatternLine& line, const std::array<int (*)(int), 36>& remaps) {
  return RewriteLineEffectColumns(line, [&](TPatternLineEffectColumn& column) {
    const int position = RemappableDeviceCommandPosition(column.mNumber);
    // A negative position means that the command addresses no device that can be renumbered, and
    // an empty entry that the device there kept its numbering.
    if (position < 0 || !remaps[static_cast<std::size_t>(position)]) {
      return false;
    }
    RemapDeviceCommandParameter(column, remaps[static_cast<std::size_t>(position)]);
    return true;
  });
}

// The fix-up is a template argument, so one loop serves the different instrument versions.
template <void (*kFixUp)(TDocumentNode&)>
void FixUpLegacyInstruments(TKorvaneSong& song) {
  for (int i = 0; i < song.Instruments().Count(); ++i) {
    kFixUp(*song.Instruments().At(i));
  }
}

// This and the next two are free functions so that they can be queued with AddPostLoadAction. They
// run when FixUpLegacySong calls RunPostLoadActions.
void ShiftLegacyMetaLinkValues(TKorvaneSong& song) { song.ShiftMetaLinkParameterValues(); }
void ConvertLegacyValueTypes(TKorvaneSong& song) { song.ConvertParameterValueTypes(); }
void SetLegacyAutomationPolarities(TKorvaneSong& song) { song.SetAutomationPolarities(); }

// ---- the steps beyond the lines

void ScaleLegacyTrackVolumeEnvelopes(TKorvaneSong& song) {
  const float envelopeGain = DecibelGain(-3.0f);
  ForEachLegacySongSlot(song, [&](TPatternTrack& slot, int, int) {
    ForEachLegacyEnvelope(slot, 0, kLegacyMixerVolumeParameter,
                          [&](TEnvelope& curve) { ScaleEnvelopePoints(curve, envelopeGain); });
  });
  const int master = song.GetSequencerTrackCount();
  if (master < song.Tracks().Count()) {
    if (auto* mixer = dynamic_cast<TTrackMixerDevice*>(song.Tracks().At(master)->FilterDevices().GetDevice(0))) {
      TFilterDeviceParameter& volume = mixer->PostVolume();
      // Only lowers the master's volume: values up to about 1.413 stay, louder ones are cut to it.
      volume.mValue = std::min(volume.mValue.Value(), DecibelGain(3.0f));
    }
  }
}

void ScaleLegacyLfoEnvelopes(TKorvaneSong& song) {
  ForEachLegacySongSlot(song, [&](TPatternTrack& slot, int track, int) {
    TTrackFilterDeviceChain& chain = song.Tracks().At(track)->FilterDevices();
    for (int d = 0; d < chain.Devices().Count(); ++d) {
      const TFilterDevice* device = chain.GetDevice(d);
      // The position in the chain is what envelopes refer to, so two LFOs in one chain are handled
      // one after the other, each with its own envelopes.
      if (device && device->DeviceName() == TString(u"*LFO")) {
        ForEachLegacyEnvelope(slot, d, kLegacyLfoWaveformParameter,
                              [](TEnvelope& curve) { ScaleEnvelopePoints(curve, kLegacyLfoEnvelopeScale); });
      }
    }
  });
}

void RemapLegacyDeviceLinks(TKorvaneSong& song) {
  for (const TLegacyRemap& remap : kLegacyRemaps) {
    song.RemapDeviceParameterLinks(TString(remap.mDeviceName), remap.mMap);
  }
}

// Every own slot's stored lines through the conversion (its steps before the commands' too, or
// not), each rewritten once: a pattern's master slot first, so that the "FC" of its other tracks
// land there as current commands, which must not be taken for its own legacy "0x" effects.
void ConvertLegacySongLines(TKorvaneSong& song, bool withValues) {
  // Built before the first line is changed and used for the whole pass, so tracks, devices and
  // instruments must not be added, moved or removed meanwhile.
  const TLegacyLineConversion conversion(song);
  const int master = song.GetSequencerTrackCount();
  TPatternPool& pool = song.PatternPool();
  std::vector<int> order;
  if (master < song.Tracks().Count()) {
    order.push_back(master);
  }
  for (int t = 0; t < song.Tracks().Count(); ++t) {
    if (t != master) {
      order.push_back(t);
    }
  }
  for (int p = 0; p < pool.NumberOfPatterns(); ++p) {
    for (const int t : order) {
      TPatternTrack* slot = pool.PatternTrackAt(p, t);
      // An alias has no lines of its own. Converting through it would take the other slot's lines
      // through the tables twice, and "04" would end as "0L" instead of "0C".
      if (!slot || slot->IsAlias()) {
        continue;
      }
      RewriteLegacySlotLines(*slot, [&](TPatternLine& line) {
        // The steps do not report their changes in a common way, so the line is compared with a
        // copy to tell whether it has to be stored.
        const TPatternLine before = line;
        if (withValues) {
          conversion.ConvertValues(t, line);
        }
        conversion.ConvertCommands(t, line, [&](const TPatternLineEffectColumn& command) {
          TPatternTrack* masterSlot = pool.PatternTrackAt(p, master);
          if (!masterSlot) {
            // The same answer as for a full line: ConvertCommands leaves the command where it is.
            return -1;
          }
          // The command goes to the same row of the master's slot in the same pattern. That slot
          // is already converted, which is why the command arrives with its current number.
          TPatternLine target = masterSlot->GetLine(line.LineIndex());
          const int column = PutIntoFirstEmptyEffectColumn(target, command);
          if (column >= 0) {
            masterSlot->SetLine(line.LineIndex(), target, false);
          }
          return column;
        });
        return !(line == before);
      });
    }
  }
}

}  // namespace

// ---- the conversion of one line at a time

TLegacyLineConversion::TLegacyLineConversion(TKorvaneSong& song)
    : mSong(song),
      mMaster(song.GetSequencerTrackCount()),
      mPlaybackEngineVersion(song.GlobalSongData().mPlaybackEngineVersion.Value()) {
  mMidiOutputInstruments = MidiOutputInstruments(song);
  // One entry per track of the song, indexed by track number; ConvertValues and ConvertCommands
  // use their track argument without a check.
  mTracks.resize(static_cast<std::size_t>(song.Tracks().Count()));
  for (int t = 0; t < song.Tracks().Count(); ++t) {
    TTrack& track = mTracks[static_cast<std::size_t>(t)];
    track.mSequencer = t < mMaster;
    // With 0 columns for the master and send tracks, the tests on the last visible note column
    // fail there without a separate track test.
    track.mVisibleNoteColumns =
        track.mSequencer
            ? std::clamp(song.Tracks().At(t)->mNumberOfVisibleNoteColumns.Value(), 0, TPatternLine::kMaxNoteColumns)
            : 0;
    const TTrackFilterDeviceChain& chain = song.Tracks().At(t)->FilterDevices();
    track.mLfoDevices = LfoDevicePositions(chain);
    for (int d = 0; d < chain.DeviceCount() && d < kDevicePositions; ++d) {
      const TFilterDevice* device = chain.GetDevice(d);
      if (!device) {
        continue;
      }
      const TString name = device->DeviceName();
      for (const TLegacyRemap& remap : kLegacyRemaps) {
        if (name == TString(remap.mDeviceName)) {
          // Devices whose name is not in the table keep an empty entry, which
          // RemapLineDeviceCommands skips.
          track.mRemaps[static_cast<std::size_t>(d)] = remap.mMap;
          break;
        }
      }
    }
  }
}

TLegacyLineConversion::~TLegacyLineConversion() = default;

// The steps compare with old command and parameter numbers, so they need a line that
// ConvertCommands has not touched. The LFO step also needs the old parameter digit, which is why
// the renumbering of device parameters comes last.
void TLegacyLineConversion::ConvertValues(int track, TPatternLine& line) const {
  const TTrack& info = mTracks[static_cast<std::size_t>(track)];
  if (info.mSequencer) {
    ConvertLineVolumes(line, mMidiOutputInstruments);
  }
  ScaleLineTrackVolumes(line);
  ScaleLineLfoWaveforms(line, info.mLfoDevices);
  ConvertLineRouting(line);
  if (info.mSequencer) {
    ConvertLineMidiPanning(line, info.mVisibleNoteColumns);
  }
  RemapLineDeviceCommands(line, info.mRemaps);
}

// Although const, this can change the song beyond the given line: moveToMaster stores a command in
// another slot, and the master track may get more visible effect columns.
void TLegacyLineConversion::ConvertCommands(int track, TPatternLine& line, const TMasterVolumeMove& moveToMaster) const {
  // Determined before the note columns are converted below, because that turns the "C" it looks
  // for into "M".
  const bool midiPanning =
      LastColumnHasInstrumentAndPanning(line, mTracks[static_cast<std::size_t>(track)].mVisibleNoteColumns, 'C');
  for (int c = 0; c < line.EffectColumnCount(); ++c) {
    TPatternLineEffectColumn column = line.EffectColumn(c);
    if (column.IsEmpty() || (c == 0 && midiPanning)) {
      continue;
    }
    const bool zeroCommand = FirstCharacter(column.mNumber) == '0';
    // Old commands starting with "0" are deleted on the master track. A "0L" moved in from another
    // track would be deleted too if the master's line were converted after it arrived.
    if (track == mMaster && zeroCommand) {
      line.SetEffectColumn(c, TPatternLineEffectColumn(), false);
      continue;
    }
    const TCharacterPair converted = ConvertLegacyEffectNumber(column.mNumber, mPlaybackEngineVersion);
    // Commands without a counterpart stay in the line with their old number.
    if (converted == TPatternLineEffectColumn::kEmptyNumber) {
      continue;
    }
    // Must be tested before the next line overwrites the old number: "0C" becomes "0L" as well,
    // but stays on its track.
    const bool masterVolume = column.mNumber == Code("FC");
    column.mNumber = converted;
    line.SetEffectColumn(c, column, false);
    if (masterVolume && track != mMaster) {
      // "FC" moved from a line of another track to the master's line.
      const int target = moveToMaster(TPatternLineEffectColumn{Code("0L"), column.mValue});
      // After a successful move the source column is cleared, so the volume is not applied in two
      // places. If the result is -1, the converted "0L" remains in its own line.
      if (target >= 0) {
        line.SetEffectColumn(c, TPatternLineEffectColumn(), false);
        TSequencerTrack& masterTrack = *mSong.Tracks().At(mMaster);
        // A command placed in column 2 needs 3 visible columns. The number is only raised, so a
        // wider setting is kept.
        if (masterTrack.mNumberOfVisibleEffectColumns.Value() < target + 1) {
          masterTrack.mNumberOfVisibleEffectColumns = target + 1;
        }
      }
    }
  }
  for (int c = 0; c < line.NoteColumnCount(); ++c) {
    TPatternLineNoteColumn column = line.NoteColumn(c);
    if (IsNoteColumnEmpty(column)) {
      continue;
    }
    // Numbers up to "80" start with "0" to "8" and are left alone. "9" and the letters sort above
    // "8", so this lets just the command codes through.
    if (column.mVolume != TPatternLineNoteColumn::kEmptyVolPan && FirstCharacter(column.mVolume) > '8') {
      column.mVolume = ConvertLegacyVolumeCode(column.mVolume);
    }
    if (column.mPanning != TPatternLineNoteColumn::kEmptyVolPan && FirstCharacter(column.mPanning) > '8') {
      column.mPanning = ConvertLegacyPanningCode(column.mPanning);
    }
    line.SetNoteColumn(c, column, false);
  }
}

// Columns are tried from the left and filled ones are never overwritten. When there is no free
// column the line is unchanged and the result is -1.
int PutIntoFirstEmptyEffectColumn(TPatternLine& line, const TPatternLineEffectColumn& column) {
  for (int c = 0; c < kLegacyMasterEffectColumns; ++c) {
    if (line.EffectColumn(c).IsEmpty()) {
      line.SetEffectColumn(c, column, false);
      return c;
    }
  }
  return -1;
}

// ---- the steps

void ConvertLegacyVolumes(TKorvaneSong& song) {
  const int sequencer = song.GetSequencerTrackCount();
  const std::bitset<256> midiOutputInstruments = MidiOutputInstruments(song);
  RewriteLegacySongLines(song, [&](int track, TPatternLine& line) {
    return track < sequencer && ConvertLineVolumes(line, midiOutputInstruments);
  });
}

// Scales both the commands in the lines and the envelopes. FixUpLegacySong does the same in two
// separate places, so calling this on the same song as well would scale the values twice.
void ConvertLegacyTrackVolumes(TKorvaneSong& song) {
  RewriteLegacySongLines(song, [](int, TPatternLine& line) { return ScaleLineTrackVolumes(line); });
  ScaleLegacyTrackVolumeEnvelopes(song);
}

void ConvertLegacyLfoWaveforms(TKorvaneSong& song) {
  // Collected once per track, so that the chain is not searched again for each line.
  std::vector<std::bitset<36>> lfoDevices;
  for (int t = 0; t < song.Tracks().Count(); ++t) {
    lfoDevices.push_back(LfoDevicePositions(song.Tracks().At(t)->FilterDevices()));
  }
  RewriteLegacySongLines(song, [&](int track, TPatternLine& line) {
    return ScaleLineLfoWaveforms(line, lfoDevices[static_cast<std::size_t>(track)]);
  });
  ScaleLegacyLfoEnvelopes(song);
}

void ConvertLegacyRoutingCommands(TKorvaneSong& song) {
  RewriteLegacySongLines(song, [](int, TPatternLine& line) { return ConvertLineRouting(line); });
}

// Has to run before ConvertLegacyCommands, which would turn "90" to "92" into "J" codes and no
// longer find the "C" that protects effect column 0.
void ConvertLegacyMidiPanning(TKorvaneSong& song) {
  const int sequencer = song.GetSequencerTrackCount();
  RewriteLegacySongLines(song, [&](int track, TPatternLine& line) {
    return track < sequencer &&
           ConvertLineMidiPanning(line, std::clamp(song.Tracks().At(track)->mNumberOfVisibleNoteColumns.Value(), 0,
                                                   TPatternLine::kMaxNoteColumns));
  });
}

// The full fix-up calls RemapLegacyDeviceLinks instead, because its line pass already renumbers
// the commands in the patterns.
void RemapLegacyDeviceParameters(TKorvaneSong& song) {
  for (const TLegacyRemap& remap : kLegacyRemaps) {
    song.RemapDeviceParameters(TString(remap.mDeviceName), remap.mMap);
  }
}

// Converts command numbers and codes without the value steps. A caller that needs those has to run
// them first, while the old numbers are still in place.
void ConvertLegacyCommands(TKorvaneSong& song) { ConvertLegacySongLines(song, false); }

void ShowUsedSongColumns(TKorvaneSong& song) {
  const int sequencer = song.GetSequencerTrackCount();
  // Bits are gathered over the slots of a track in different patterns before a column is switched
  // on, so one used cell anywhere is enough.
  std::vector<int> used(static_cast<std::size_t>(sequencer), 0);
  constexpr int kVolumeUsed = 1;
  constexpr int kPanningUsed = 2;
  constexpr int kDelayUsed = 4;
  ForEachLegacySongSlot(song, [&](TPatternTrack& slot, int track, int) {
    // The list has entries for sequencer tracks alone; a master or send track would index past its
    // end.
    if (track >= sequencer) {
      return;
    }
    for (int row = 0; row < slot.LineTableLength(); ++row) {
      const TPatternLine& line = slot.GetLine(row);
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
    // Columns are only switched on. One that is visible but unused stays visible.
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
  // A node that is not a song is left untouched, without an error.
  auto* song = dynamic_cast<TKorvaneSong*>(&node);
  if (!song) {
    return;
  }
  {
    // The caches of each rewritten slot follow once, before the queued conversions below ask
    // them.
    const TPatternPool::TLineWriteHold hold(song->PatternPool());
    FixUpLegacySongLines(*song);
  }
  // Songs of this path are never loaded from XML: the queued conversions run here, on the
  // complete song.
  song->RunPostLoadActions();
}

void FixUpLegacySongLines(TKorvaneSong& song) {
  // The line steps ask nothing that the steps after them change, and these ask no line.
  ConvertLegacySongLines(song, true);
  FixUpLegacySongSettings(song);
}

// The two envelope steps find their envelopes by the old parameter numbers, so they stand before
// the calls that renumber links and parameter indexes. Three conversions are only queued here: a
// caller that does not go through FixUpLegacySong has to run the post-load actions itself.
void FixUpLegacySongSettings(TKorvaneSong& songRef) {
  TKorvaneSong* song = &songRef;
  ScaleLegacyTrackVolumeEnvelopes(*song);
  ScaleLegacyLfoEnvelopes(*song);
  RemapLegacyDeviceLinks(*song);
  song->ShiftAllParameterIndexes();
  song->AddPostLoadAction(&ShiftLegacyMetaLinkValues);
  song->AddPostLoadAction(&ConvertLegacyValueTypes);
  // The instrument fix-ups are called in rising version order, from V8a to V27, as each one starts
  // from the state the one before it left.
  FixUpLegacyInstruments<&FixUpInstrumentV8a>(*song);
  song->AddPostLoadAction(&SetLegacyAutomationPolarities);
  TPatternSequence& sequence = song->PatternSequence();
  // 8 tracks with a slot width of 20 give 8 * 20 + 8 = 168.
  sequence.mPatternMatrixWidth = song->Tracks().Count() * sequence.mPatternSlotWidth.Value() + kLegacyMatrixMargin;
  // A width of 50 becomes 61, while 0 stays 0 instead of turning into a column of 11.
  if (sequence.mPatternNameWidth.Value() > 0) {
    sequence.mPatternNameWidth = sequence.mPatternNameWidth.Value() + kLegacyPatternNameMargin;
  }
  song->RenumberDefaultTrackNames();
  FixUpLegacyInstruments<&FixUpInstrumentV8b>(*song);
  song->GlobalSongData().mGlobalTrackHeadroom = kLegacyGlobalTrackHeadroom;
  FixUpLegacyInstruments<&FixUpInstrumentV19>(*song);
  ShowUsedSongColumns(*song);
  FixUpLegacyInstruments<&FixUpInstrumentV27>(*song);
}
