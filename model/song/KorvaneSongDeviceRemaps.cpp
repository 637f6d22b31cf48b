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
#include <vector>

namespace {

// A parameter digit of 15 and above names no parameter in the columns these upgrades rewrite.
constexpr int kRemapNoParameter = 15;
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
// it did.
template <class TRewrite>
void RewriteEffectColumns(TPatternTrack& slot, TRewrite rewrite) {
  if (slot.IsAlias()) {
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

}  // namespace

void TKorvaneSong::RemapDeviceParameters(const TString& identifier, int (*map)(int)) {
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
    RewriteEffectColumns(slot, [&](TPatternLineEffectColumn& column) {
      const char first = FirstCharacter(column.mNumber);
      if (!IsDeviceDigitBelow(first, 'F')) {
        return false;
      }
      const int position = Base36DigitValue(first);
      const int parameter = Base36DigitValue(SecondCharacter(column.mNumber));
      const TFilterDevice* device = chain.GetDevice(position);
      if (!device || device->DeviceName() != identifier || parameter >= kRemapNoParameter) {
        return false;
      }
      const int mapped = map(parameter);
      if (mapped == kRemapNoParameter) {
        column = TPatternLineEffectColumn();
      } else {
        column.mNumber = MakeDeviceEffectNumber(position, mapped);
      }
      return true;
    });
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
    RewriteEffectColumns(slot, [&](TPatternLineEffectColumn& column) {
      const char first = FirstCharacter(column.mNumber);
      if (!IsDeviceDigitBelow(first, 'Z')) {
        return false;
      }
      const TFilterDevice* device = chain.GetDevice(Base36DigitValue(first));
      const TFilterDeviceParameter* parameter =
          device ? device->ParameterAt(Base36DigitValue(SecondCharacter(column.mNumber))) : nullptr;
      if (!IsLinkDestinationParameter(device, parameter) || column.mValue >= kRemapMaxValue) {
        return false;
      }
      column.mValue = static_cast<uint8_t>(column.mValue + 1);
      return true;
    });
    TPatternTrackAutomation& automation = slot.Automation();
    for (int e = 0; e < automation.EnvelopeCount(); ++e) {
      TPatternTrackEnvelope& envelope = *automation.EnvelopeAt(e);
      const TFilterDevice* device = chain.GetDevice(envelope.mDeviceIndex.Value());
      if (!IsLinkDestinationParameter(device, device ? device->ParameterAt(envelope.mParameterIndex.Value()) : nullptr)) {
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
