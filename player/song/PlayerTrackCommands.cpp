// The track player's track commands, song commands and pattern automation: what the effect
// columns of a track's line do to the track (routing, mixer volume, panning and width, stops
// of notes and devices), to one parameter of a device of its chain and to the song (pattern
// delay, shuffle), and how the pattern track's envelopes drive device parameters tick by
// tick. Audio thread; the effect targets live in stack memory, envelope points are found by
// binary search, and nothing allocates but the command of a device stop scheduled ahead.

#include "player/song/PlayerTrack.h"

#include "base/memory/AllocaMemoryResource.h"
#include "model/devices/Envelope.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/pattern/PatternLineMnemonics.h"
#include "model/pattern/PatternTrackAutomationCache.h"
#include "model/tracks/SequencerTrack.h"
#include "player/chains/DspDevice.h"
#include "player/chains/DspDeviceStopProcessingCommand.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/PlayerSongEngine.h"
#include "player/common/PlayerPatternLine.h"
#include "player/song/PlayerPatternTrack.h"
#include "player/song/PlayerPatternTrackAutomation.h"
#include "player/song/PlayerPatternTrackAutomationCache.h"
#include "player/song/PlayerPatternTrackEnvelope.h"
#include "player/song/PlayerSong.h"

#include <alloca.h>

#include <algorithm>
#include <cmath>

namespace {

// The parameter of the device whose index in the device is `index`: at that position
// first, else searched.
int TrackCommandsParameterWithIndex(const TDspDevice& device, int index) {
  // Most lookups end here when parameters are stored in index order. The result is a position in
  // the device's list, which is what the device's setters take, and not the index itself.
  if (index < device.ParameterCount() && device.Parameter(index)->IndexInDevice() == index) {
    return index;
  }
  // Reached when the parameter at that position carries another index, or when the index is past
  // the list. An index that no parameter has gives -1, and callers then skip the command.
  for (int position = 0; position < device.ParameterCount(); ++position) {
    if (device.Parameter(position)->IndexInDevice() == index) {
      return position;
    }
  }
  return -1;
}

// Matches the key name exactly and returns the position of the first match, or -1 when the device
// has no such parameter.
int TrackCommandsParameterNamed(const TDspDevice& device, const char16_t* name) {
  for (int position = 0; position < device.ParameterCount(); ++position) {
    if (device.Parameter(position)->KeyName() == name) {
      return position;
    }
  }
  return -1;
}

// The device index of a parameter command's first character: 1..9, then A..Y for 10..34.
int TrackCommandsDeviceIndex(char character) {
  // '0' and 'Z' both give -1. ProcessTrackCommands takes '0' out beforehand for the track commands
  // and lets what remains without a device index, such as 'Z', fall through to the song commands.
  if (character >= '1' && character <= '9') {
    return character - '0';
  }
  if (character >= 'A' && character <= 'Y') {
    return character - 'A' + 10;
  }
  return -1;
}

}  // namespace

// A sequence position without a pattern track for this track makes the tick a no-op.
void TPlayerTrack::ProcessTickAt(int sequencePosition, int line, int tick, int flags) {
  if (const TPlayerPatternTrack* patternTrack = PatternTrackAt(sequencePosition)) {
    ProcessTick(*patternTrack, sequencePosition, line, tick, flags);
  }
}

// Values above 0x80 read as negative bytes and name enclosing groups, limited to those that exist:
// 0xFF is -1, the parent, and 0xFE on a track at nesting level 1 is raised from -2 to -1. At level
// 0 they all become 0. 0x80 itself still counts as an output pair number.
int TPlayerTrack::RoutingOfEffectValue(int value) const {
  if (value > 0x80) {
    return std::max(value - 256, -static_cast<int>(mGroupNestingLevel));
  }
  // The upper limits differ because the master counts its pairs from 0 while other tracks use 0
  // for the master and count pairs from 1. With four output pairs, a value of 9 becomes 3 on the
  // master and 4 elsewhere.
  const int pairs = mpSong->Engine().OutputPairCount();
  return IsMasterTrack() ? std::min(value, pairs - 1) : std::min(value, pairs);
}

void TPlayerTrack::ProcessTrackCommands(int sequencePosition, int line, int flags) {
  const TPlayerPatternTrack* patternTrack = PatternTrackAt(sequencePosition);
  if (!patternTrack) {
    return;
  }
  // The flag bits are independent, so one call may run several groups of commands. The line-start
  // effects come before the test for an empty line below and therefore run for empty lines too.
  if (flags & kProcessNotes) {
    ProcessLineStartEffects(*patternTrack, sequencePosition, line, flags);
  }
  if ((flags & (kProcessTrackCommands | kProcessSongCommands)) == 0) {
    return;
  }
  const TPlayerPatternLine& record = Line(*patternTrack, line);
  if (record.IsEmpty() && !HasEffectColumnContent(*patternTrack, line)) {
    return;
  }
  TPlayerSongEngine& engine = mpSong->Engine();
  // A target list holds at most one entry per track, so reserving this many up front keeps the
  // vector from growing on the audio thread. The extra bytes leave room to align the stack block.
  // The memory ends with this call, so the targets must not be kept beyond it.
  const std::size_t room = static_cast<std::size_t>(mpSong->TrackCount()) + 1;
  const std::size_t bytes = room * sizeof(TEffectTarget) + alignof(std::max_align_t);
  TAllocaMemoryResource<8> memory(alloca(bytes), bytes);
  TEffectTargets targets(&memory);
  targets.reserve(room);
  CollectEffectTargets(*patternTrack, targets);
  // Commands in hidden effect columns do not run. The clamp also keeps the column index inside the
  // line record.
  const int columns =
      std::clamp(patternTrack->NumberOfVisibleEffectColumns(), 0, TPlayerPatternLine::kUsedEffectColumns);
  TPlayerDspDeviceChain* chain = DeviceChain();
  for (int column = 0; column < columns; ++column) {
    const TPatternLineEffectColumn& effect = record.EffectColumn(column);
    if (effect.mNumber == TPatternLineEffectColumn::kEmptyNumber || patternTrack->IsMidiCommandLine(record, column)) {
      continue;
    }
    const char first = FirstCharacter(effect.mNumber);
    const char second = SecondCharacter(effect.mNumber);
    const int value = effect.mValue;
    if (first == '0') {
      if ((flags & kProcessTrackCommands) == 0) {
        continue;
      }
      // Null without a chain or with an empty one. The mixer commands then do nothing, while 0J
      // still works because it needs no device.
      TDspDevice* mixer = chain && chain->DeviceCount() > 0 ? chain->Device(0) : nullptr;
      switch (second) {
        case 'J':
          if (!engine.mRendering) {
            // The routing is written to the document's value, not to this player's own copy, so
            // the change shows in the document and stays after the line has passed. While the
            // engine's mRendering is set the command leaves the document alone.
            mpDocument->mTrackRouting.SetValue(RoutingOfEffectValue(value));
          }
          break;
        case 'L':
        case 'P':
        case 'W': {
          const char16_t* name = second == 'L' ? u"Volume" : second == 'P' ? u"Panning" : u"Width";
          // Found by name, so the command does not depend on where the mixer keeps the parameter.
          const int parameter = mixer ? TrackCommandsParameterNamed(*mixer, name) : -1;
          if (parameter >= 0) {
            mixer->SetParameterPatternValueAt(parameter, value, 0);
          }
          break;
        }
        case 'X':
          // On a group or the master the stop reaches each track in the target list. 0X00 fades
          // the voices, releases the plug-in notes and stops every device of those chains; 0X02
          // stops only device 2 in each chain that has one and leaves the notes sounding. Device
          // 0, the mixer, can be stopped only through value 0.
          for (const TEffectTarget& target : targets) {
            auto* track = static_cast<TPlayerTrack*>(target.first);
            if (value == 0) {
              mpSong->FadeOutTrackVoices(track->Index());
              mpSong->ReleaseTrackPluginNotes(track->Index());
            }
            TPlayerDspDeviceChain* targetChain = track->DeviceChain();
            for (int device = 0; targetChain && device < targetChain->DeviceCount(); ++device) {
              if (value == 0 || value == device) {
                // At the device's own offset in the block, on the 16-frame grid; at once when
                // that is not ahead.
                targetChain->Device(device)->ScheduleCommandAt(
                    new TDspDeviceStopProcessingCommand(targetChain->Device(device)), 0);
              }
            }
          }
          break;
        default:
          break;
      }
    } else if (const int device = TrackCommandsDeviceIndex(first); device >= 1) {
      if ((flags & kProcessTrackCommands) == 0 || !chain || device >= chain->DeviceCount()) {
        continue;
      }
      TDspDevice& target = *chain->Device(device);
      const int parameter = TrackCommandsParameterWithIndex(target, DigitReading(second));
      if (parameter >= 0) {
        target.SetParameterPatternValueAt(parameter, value, 0);
      }
    } else if ((flags & kProcessSongCommands) != 0) {
      switch (second) {
        case 'B':
          // The plug-in continues at line 0 of the next pattern, whatever the value.
          engine.BreakPattern();
          break;
        case 'D':
          engine.SetPatternDelay(value);
          break;
        case 'G':
          engine.SetShuffleActive(value);
          break;
        default:
          // ZK, ZL and ZT: the plug-in follows the host's transport and tempo.
          break;
      }
    }
  }
}

// The test is by key name alone, and a device other than the mixer could have a parameter with the
// same name. Callers therefore also check that the device is number 0 of the chain.
bool TPlayerTrack::IsTimingParameter(const TFilterDeviceParameter& parameter) {
  const TString& name = parameter.KeyName();
  return name == u"BPM" || name == u"LPB" || name == u"TPL";
}

void TPlayerTrack::ApplyPatternAutomation(int sequencePosition, int line, int tick) {
  const TPlayerPatternTrack* patternTrack = PatternTrackAt(sequencePosition);
  if (!patternTrack) {
    return;
  }
  const TPlayerPatternTrackAutomation& automation = patternTrack->Automation();
  // At least 1, since the tick length divides by it.
  const int ticksPerLine = std::max(mpSong->Engine().CurrentTicksPerLine(), 1);
  const double now = (line + static_cast<double>(tick) / ticksPerLine) * 256.0;
  // The last tick ends at the exact start of the next line instead of at a rounded fraction, which
  // could truncate to one unit less and cut off the line's final point.
  const double next = tick + 1 >= ticksPerLine ? (line + 1) * 256.0
                                               : (line + static_cast<double>(tick + 1) / ticksPerLine) * 256.0;
  const int from = static_cast<int>(now);
  const int to = static_cast<int>(next);
  for (int index = 0; index < automation.EnvelopeCount(); ++index) {
    const TPlayerPatternTrackEnvelope& envelope = *automation.Envelope(index);
    TDspDevice* device = envelope.Device();
    const TFilterDeviceParameter* parameter = envelope.Parameter();
    if (!device || !parameter) {
      continue;
    }
    const std::vector<TEnvelopePoint>& points = envelope.Points();
    // The binary search relies on the points being sorted by time.
    const auto firstAt = [&](int time) {
      return std::lower_bound(points.begin(), points.end(), time,
                              [](const TEnvelopePoint& point, int at) { return point.mTime < at; });
    };
    const bool pointsOnly = envelope.PlayMode() == TEnvelope::kPoints;
    if (envelope.DeviceIndex() == 0 && TPlayerTrack::IsTimingParameter(*parameter)) {
      if (!IsMasterTrack() || tick != 0) {
        continue;
      }
      const auto begin = firstAt(line * 256);
      const auto end = firstAt((line + 1) * 256);
      // -1 stands for no value, here and in what Evaluate returns, and the parameter is then left
      // as it is.
      float value = -1.0f;
      if (begin != end) {
        value = (end - 1)->mValue;
      } else if (!pointsOnly) {
        value = envelope.Evaluate(line * 256, 0.0f);
      }
      if (value != -1.0f) {
        device->SetParameterNormalizedAt(envelope.ParameterIndex(), value, 0);
      }
      continue;
    }
    bool pointAtStart = false;
    // Each point is sent with its distance from the tick start in envelope units, so several
    // points inside one tick all take effect at their own places.
    for (auto point = firstAt(from); point != points.end() && point->mTime < to; ++point) {
      pointAtStart = pointAtStart || point->mTime == from;
      device->SetParameterNormalizedAt(envelope.ParameterIndex(), point->mValue, point->mTime - from);
    }
    // The envelope's value at the tick start fills the gap before the first point. It is left out
    // when a point lies exactly at the start, as it would compete with that point at offset 0. In
    // points mode nothing happens between points. The fraction lost by truncating the start, 0.33
    // in the example above, is passed on to Evaluate.
    if (!pointAtStart && !pointsOnly) {
      const float value = envelope.Evaluate(from, static_cast<float>(now - from));
      if (value != -1.0f) {
        device->SetParameterNormalizedAt(envelope.ParameterIndex(), value, 0);
      }
    }
  }
}

void TPlayerTrack::ChaseAutomation(int sequencePosition, int line, const TChaseSlot* slots, int count) {
  using TCache = TPatternTrackAutomationCache;
  // -1 means no limit, so the whole pattern is searched. A limit in the jumped-to slot is raised
  // to at least 0 so that it cannot be mistaken for that marker.
  const auto limitIn = [&](const TChaseSlot& slot, int ownLimit) {
    return slot.mSequencePosition == sequencePosition ? std::max(ownLimit, 0) : -1;
  };
  const auto effectColumnsOf = [](const TPlayerPatternTrack& patternTrack) {
    return std::clamp(patternTrack.NumberOfVisibleEffectColumns(), 0, TCache::kNumberOfColumns);
  };
  // The slots in list order that have this track's pattern track: visit (slot, pattern track)
  // until it answers true.
  const auto visitSlots = [&](auto&& visit) {
    for (int index = 0; index < count; ++index) {
      const TPlayerPatternTrack* patternTrack = PatternTrackAt(slots[index].mSequencePosition);
      if (patternTrack && visit(slots[index], *patternTrack)) {
        return;
      }
    }
  };
  TPlayerDspDeviceChain* chain = DeviceChain();
  for (int deviceIndex = 0; chain && deviceIndex < chain->DeviceCount(); ++deviceIndex) {
    TDspDevice& device = *chain->Device(deviceIndex);
    for (int position = 0; position < device.ParameterCount(); ++position) {
      const TFilterDeviceParameter& parameter = *device.Parameter(position);
      // Parameters that nothing drives keep their current value. The master's timing parameters
      // are left out because only ApplyPatternAutomation sets them, at tick 0.
      if ((parameter.Flags() & TFilterDeviceParameter::kFlagAutomatable) == 0 ||
          (!parameter.IsAutomatedByEnvelope() && !parameter.IsAutomatedByPattern()) ||
          (IsMasterTrack() && deviceIndex == 0 && TPlayerTrack::IsTimingParameter(parameter))) {
        continue;
      }
      // Device 0 and parameters past 'Z' have no pattern command.
      const int parameterIndex = parameter.IndexInDevice();
      // These ranges mirror what ProcessTrackCommands can decode: first characters '1' to 'Y', as
      // 'Z' belongs to the song commands, and one base-36 digit for the parameter. Device 10,
      // parameter 3 gives 36 * 10 + 3 = 363, the command "A3".
      const bool commandAddressable = deviceIndex >= 1 && deviceIndex <= 34 && parameterIndex >= 0 && parameterIndex < 36;
      const TCharacterPair number = commandAddressable ? EncodeBase36Mnemonic(36 * deviceIndex + parameterIndex) : 0;
      // The search ends at the first slot that yields an envelope value or a command; a slot with
      // neither passes on to the next. If none yields one, the parameter is not touched.
      visitSlots([&](const TChaseSlot& slot, const TPlayerPatternTrack& patternTrack) {
        const TCache& cache = patternTrack.AutomationCache();
        const int limit = limitIn(slot, line);
        TCache::TEnvelopeValue envelope;
        if (parameter.IsAutomatedByEnvelope() && patternTrack.Automation().EnvelopeCount() > 0) {
          envelope = slot.mBackward ? cache.EnvelopeValueAtLine(&parameter, limit)
                                    : cache.EnvelopeEventAtLine(&parameter, limit);
        }
        TCache::TEffectEvent command;
        if (parameter.IsAutomatedByPattern() && commandAddressable) {
          const int columns = effectColumnsOf(patternTrack);
          command = slot.mBackward ? cache.FindPreviousEvent(columns, number, limit)
                                   : cache.FindNextEvent(columns, number, limit);
        }
        bool useEnvelope = envelope.IsValue();
        if (useEnvelope && envelope.mPlayMode == TEnvelope::kPoints && command.IsEvent()) {
          // The nearer line to the limit wins, the envelope on a tie.
          useEnvelope = slot.mBackward ? envelope.mLine >= command.mLine : envelope.mLine <= command.mLine;
        }
        if (useEnvelope) {
          device.SetParameterNormalizedAt(position, envelope.mValue, 0);
          return true;
        }
        if (command.IsEvent()) {
          device.SetParameterPatternValueAt(position, command.mValue, 0);
          return true;
        }
        return false;
      });
    }
  }
  // The routing: the first slot holding a 0J decides.
  const TCharacterPair routing = MakeCharacterPair('0', 'J');
  visitSlots([&](const TChaseSlot& slot, const TPlayerPatternTrack& patternTrack) {
    const TCache& cache = patternTrack.AutomationCache();
    const int limit = limitIn(slot, mpSong->Engine().CurrentLine());
    const int columns = effectColumnsOf(patternTrack);
    const TCache::TEffectEvent event =
        slot.mBackward ? cache.FindPreviousEvent(columns, routing, limit) : cache.FindNextEvent(columns, routing, limit);
    // A found 0J ends the search even while mRendering keeps it from being applied, so later slots
    // are not consulted in its place.
    if (event.IsEvent() && !mpSong->Engine().mRendering) {
      mpDocument->mTrackRouting.SetValue(RoutingOfEffectValue(event.mValue));
    }
    return event.IsEvent();
  });
}
