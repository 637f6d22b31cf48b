// Song-wide rewriting of stored parameter indices when a document upgrade changed the parameter
// layout of device kinds: the chains' links (LegacyLinkIndices.h), and on the pattern side the
// effect columns and envelopes that address device parameters.
//
// Effect columns are rewritten from a snapshot of each slot's own lines, one column at a time
// through a copy of the row's current line, stored without the set-line listeners, so that a
// rewritten column is never tested again. Alias slots hold no lines of their own.

#include "model/song/KorvaneSong.h"

#include "model/devices/Envelope.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDevice.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/LegacyLinkIndices.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternLineCommands.h"
#include "model/pattern/PatternLineMnemonics.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternTrack.h"
#include "model/pattern/PatternTrackEnvelope.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <vector>

namespace {

// The chain positions that device commands and envelopes address.
constexpr int kRemapDevicePositions = 36;
constexpr int kRemapMaxValue = 255;
constexpr float kRemapValueScale = 255.0f;

// A device digit of an effect number ('1'..'9', 'A'..) below the letter.
bool IsDeviceDigitBelow(char digit, char end) {
  return (digit >= '1' && digit <= '9') || (digit >= 'A' && digit < end);
}

// Each own slot of every pattern with its track's chain.
template <class TVisit>
void ForEachSlotWithChain(const TKorvaneSong& song, TVisit visit) {
  TPatternPool& pool = song.PatternPool();
  for (int p = 0; p < pool.NumberOfPatterns(); ++p) {
    TPattern* pattern = pool.PatternAt(p);
    for (int t = 0; t < pattern->TrackCount() && t < song.Tracks().Count(); ++t) {
      visit(*pattern->Track(t), song.Tracks().At(t)->FilterDevices());
    }
  }
}

// Every effect column of the slot's own lines: `rewrite` changes the column and answers whether
// it did. A device command names a device from position 1 on: a chain with none beyond its
// first has nothing to rewrite.
template <class TRewrite>
void RewriteEffectColumns(TPatternTrack& slot, const TTrackFilterDeviceChain& chain, TRewrite rewrite) {
  if (slot.IsAlias() || chain.DeviceCount() < 2) {
    return;
  }
  for (const TPatternLine& line : slot.StoredLinesSnapshot()) {
    for (int c = 0; c < line.EffectColumnCount(); ++c) {
      TPatternLineEffectColumn column = line.EffectColumn(c);
      if (!rewrite(column)) {
        continue;
      }
      TPatternLine current = slot.GetLine(line.LineIndex());
      current.SetEffectColumn(c, column, false);
      slot.SetLine(line.LineIndex(), current, false);
    }
  }
}

// The device a device command ('1'..'Y') addresses in the chain, and its parameter at the
// command's digit: by position in the device, or by automation slot.
struct TCommandTarget {
  const TFilterDevice* mDevice = nullptr;
  const TFilterDeviceParameter* mParameter = nullptr;
};

TCommandTarget DeviceCommandTarget(TTrackFilterDeviceChain& chain, TCharacterPair number, bool bySlot) {
  TCommandTarget target;
  target.mDevice = chain.GetDevice(Base36DigitValue(FirstCharacter(number)));
  const int digit = Base36DigitValue(SecondCharacter(number));
  if (target.mDevice) {
    target.mParameter = bySlot ? target.mDevice->GetParameterBySlot(digit) : target.mDevice->ParameterAt(digit);
  }
  return target;
}

// The device and parameter an envelope automates in the chain.
TCommandTarget EnvelopeTarget(TTrackFilterDeviceChain& chain, const TPatternTrackEnvelope& envelope) {
  TCommandTarget target;
  target.mDevice = chain.GetDevice(envelope.mDeviceIndex.Value());
  target.mParameter = target.mDevice ? target.mDevice->ParameterAt(envelope.mParameterIndex.Value()) : nullptr;
  return target;
}

// The parameter is the "Dest. Parameter" of one of the meta device's links.
bool IsLinkDestinationParameter(const TFilterDevice* device, const TFilterDeviceParameter* parameter) {
  const auto* meta = dynamic_cast<const TMetaDevice*>(device);
  for (int l = 0; meta && parameter && l < meta->LinkCount(); ++l) {
    if (&meta->Link(l).Parameter() == parameter) {
      return true;
    }
  }
  return false;
}

// The positions of the chain whose devices are of the kind; none beyond the positions.
std::bitset<kRemapDevicePositions> DevicePositionsOfKind(const TTrackFilterDeviceChain& chain, const TString& identifier) {
  std::bitset<kRemapDevicePositions> positions;
  for (int d = 0; d < chain.DeviceCount() && d < kRemapDevicePositions; ++d) {
    const TFilterDevice* device = chain.GetDevice(d);
    positions[static_cast<std::size_t>(d)] = device && device->DeviceName() == identifier;
  }
  return positions;
}

}  // namespace

void TKorvaneSong::RemapDeviceParameters(const TString& identifier, int (*map)(int)) {
  RemapDeviceParameterLinks(identifier, map);
  ForEachSlotWithChain(*this, [&](TPatternTrack& slot, TTrackFilterDeviceChain& chain) {
    const std::bitset<kRemapDevicePositions> positions = DevicePositionsOfKind(chain, identifier);
    if (positions.none()) {
      return;
    }
    RewriteEffectColumns(slot, chain, [&](TPatternLineEffectColumn& column) {
      const int position = RemappableDeviceCommandPosition(column.mNumber);
      if (position < 0 || !positions[static_cast<std::size_t>(position)]) {
        return false;
      }
      RemapDeviceCommandParameter(column, map);
      return true;
    });
  });
}

void TKorvaneSong::RemapDeviceParameterLinks(const TString& identifier, int (*map)(int)) {
  for (int t = 0; t < mpTracks->Count(); ++t) {
    RemapChainLinkParameters(mpTracks->At(t)->FilterDevices(), 0, identifier, map);
  }
  ForEachSlotWithChain(*this, [&](TPatternTrack& slot, TTrackFilterDeviceChain& chain) {
    TPatternTrackAutomation& automation = slot.Automation();
    for (int e = 0; e < automation.EnvelopeCount(); ++e) {
      TPatternTrackEnvelope& envelope = *automation.EnvelopeAt(e);
      const TFilterDevice* device = chain.GetDevice(envelope.mDeviceIndex.Value());
      if (device && device->DeviceName() == identifier) {
        envelope.mParameterIndex = map(envelope.mParameterIndex.Value());
      }
    }
  });
}

void TKorvaneSong::ShiftAllParameterIndexes() {
  for (int i = 0; i < mpInstruments->Count(); ++i) {
    ShiftLegacyInstrumentLinkIndices(*mpInstruments->At(i));
  }
  for (int t = 0; t < mpTracks->Count(); ++t) {
    ShiftLegacyDeviceLinkIndices(mpTracks->At(t)->FilterDevices());
  }
  ForEachSlotWithChain(*this, [](TPatternTrack& slot, TTrackFilterDeviceChain&) {
    TPatternTrackAutomation& automation = slot.Automation();
    for (int e = 0; e < automation.EnvelopeCount(); ++e) {
      TPatternTrackEnvelope& envelope = *automation.EnvelopeAt(e);
      envelope.mParameterIndex = envelope.mParameterIndex.Value() + 1;
    }
  });
}

void TKorvaneSong::ShiftMetaLinkParameterValues() {
  ForEachSlotWithChain(*this, [](TPatternTrack& slot, TTrackFilterDeviceChain& chain) {
    RewriteEffectColumns(slot, chain, [&](TPatternLineEffectColumn& column) {
      if (!IsDeviceDigitBelow(FirstCharacter(column.mNumber), 'Z')) {
        return false;
      }
      const TCommandTarget target = DeviceCommandTarget(chain, column.mNumber, false);
      if (!IsLinkDestinationParameter(target.mDevice, target.mParameter) || column.mValue >= kRemapMaxValue) {
        return false;
      }
      column.mValue = static_cast<uint8_t>(column.mValue + 1);
      return true;
    });
    TPatternTrackAutomation& automation = slot.Automation();
    for (int e = 0; e < automation.EnvelopeCount(); ++e) {
      TPatternTrackEnvelope& envelope = *automation.EnvelopeAt(e);
      const TCommandTarget target = EnvelopeTarget(chain, envelope);
      if (!IsLinkDestinationParameter(target.mDevice, target.mParameter)) {
        continue;
      }
      TEnvelope& curve = envelope.Envelope();
      for (const TEnvelopePoint& point : curve.Points()) {
        const float shifted = std::min(point.mValue * kRemapValueScale + 1.0f, kRemapValueScale) / kRemapValueScale;
        curve.AddPoint(point.mTime, shifted, point.mCurve);
      }
    }
  });
}

namespace {

// The filter devices' "Type" keeps its old pattern values and takes a scaled envelope.
bool IsLegacyFilterTypeParameter(const TFilterDevice& device, const TFilterDeviceParameter& parameter) {
  return (device.DeviceName() == TString(u"Filter") || device.DeviceName() == TString(u"Filter 2")) &&
         parameter.KeyName() == TString(u"Type");
}

constexpr float kLegacyFilterTypeEnvelopeScale = 255.0f / 20.0f;

// The envelope on the parameter's steps: sampled at every time unit of its length, each value
// rounded to the step, one point wherever the rounded value changes.
void RebuildEnvelopeOnSteps(TEnvelope& curve, float step) {
  const int length = curve.mLength.Value();
  std::vector<TEnvelopePoint> points;
  float last = -1.0f;
  for (int time = 0; time < length; ++time) {
    const float value = std::clamp(std::round(curve.ValueAt(time, 0.0f) / step) * step, 0.0f, 1.0f);
    if (points.empty() || value != last) {
      points.push_back(TEnvelopePoint{time, value, 0.0f});
      last = value;
    }
  }
  curve.DeleteAllPoints();
  for (const TEnvelopePoint& point : points) {
    curve.AddPoint(point.mTime, point.mValue, point.mCurve);
  }
}

}  // namespace

void TKorvaneSong::ConvertParameterValueTypes() {
  ForEachSlotWithChain(*this, [](TPatternTrack& slot, TTrackFilterDeviceChain& chain) {
    RewriteEffectColumns(slot, chain, [&](TPatternLineEffectColumn& column) {
      if (!IsDeviceDigitBelow(FirstCharacter(column.mNumber), 'Z')) {
        return false;
      }
      const TCommandTarget target = DeviceCommandTarget(chain, column.mNumber, true);
      const TFilterDeviceParameter* parameter = target.mParameter;
      if (!parameter || IsLegacyFilterTypeParameter(*target.mDevice, *parameter)) {
        return false;
      }
      const TRange<float> range = parameter->ValueRange();
      const float value = static_cast<float>(column.mValue) / kRemapValueScale * (range.Max() - range.Min()) + range.Min();
      long converted = 0;
      if (parameter->ParameterType() == TFilterDeviceParameter::kSwitch) {
        converted = value > 0.5f ? 1 : 0;
      } else if (parameter->ParameterType() == TFilterDeviceParameter::kQuantized) {
        converted = std::lround(value - range.Min());
      } else {
        return false;
      }
      const auto stored = static_cast<uint8_t>(std::clamp<long>(converted, 0, kRemapMaxValue));
      if (stored == column.mValue) {
        return false;
      }
      column.mValue = stored;
      return true;
    });
    TPatternTrackAutomation& automation = slot.Automation();
    for (int e = 0; e < automation.EnvelopeCount(); ++e) {
      TPatternTrackEnvelope& envelope = *automation.EnvelopeAt(e);
      const TCommandTarget target = EnvelopeTarget(chain, envelope);
      const TFilterDeviceParameter* parameter = target.mParameter;
      if (!parameter || parameter->ValueQuantum() == 0.0f) {
        continue;
      }
      TEnvelope& curve = envelope.Envelope();
      if (IsLegacyFilterTypeParameter(*target.mDevice, *parameter)) {
        for (const TEnvelopePoint& point : curve.Points()) {
          curve.AddPoint(point.mTime, std::min(point.mValue * kLegacyFilterTypeEnvelopeScale, 1.0f), point.mCurve);
        }
      } else if (parameter->NormalizedValueQuantum() > 0.0f) {
        RebuildEnvelopeOnSteps(curve, parameter->NormalizedValueQuantum());
      }
    }
  });
}

void TKorvaneSong::SetAutomationPolarities() {
  ForEachSlotWithChain(*this, [](TPatternTrack& slot, TTrackFilterDeviceChain& chain) {
    TPatternTrackAutomation& automation = slot.Automation();
    for (int e = 0; e < automation.EnvelopeCount(); ++e) {
      TPatternTrackEnvelope& envelope = *automation.EnvelopeAt(e);
      if (const TFilterDeviceParameter* parameter = EnvelopeTarget(chain, envelope).mParameter) {
        envelope.Envelope().mPolarity.SetEnumValue(parameter->Polarity() == TFilterDeviceParameter::kBipolar
                                                       ? TEnvelope::kBipolar
                                                       : TEnvelope::kUnipolar);
      }
    }
  });
}
