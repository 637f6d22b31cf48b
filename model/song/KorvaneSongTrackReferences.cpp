// The track-index references that the song's track operations keep in step, one function per
// kind of change, each walking the references in the same order: instruments (MIDI input
// track, plug-in routings and effect alias, sample chains' routings), the record manager, the
// two spectrum displays, the pattern sequence's muted tracks, the pool's command references,
// and every device of every track chain with its compare presets.

#include "model/song/KorvaneSong.h"

#include "base/core/AssignIfChanged.h"
#include "model/devices/FilterDevice.h"
#include "model/instrument/InstrumentMidiInputProperties.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternSequenceEntry.h"
#include "model/song/RecordManager.h"
#include "model/tracks/SequencerTrack.h"

#include <utility>

namespace {

bool TrackReferenceInRange(int value, int first, int last) { return value >= first && value <= last; }

// The other of the two swapped indices, or the value itself.
int SwappedTrackReference(int value, int first, int second) {
  return value == first ? second : value == second ? first : value;
}

template <class TVisit>
void ForEachSampleChain(const TDocumentList<TKorvaneInstrument>& instruments, TVisit visit) {
  for (int i = 0; i < instruments.Count(); ++i) {
    TDocumentList<TSampleFilterDeviceChain>& chains = instruments.At(i)->SampleGenerator().DeviceChains();
    for (int chain = 0; chain < chains.Count(); ++chain) {
      visit(*chains.At(chain));
    }
  }
}

}  // namespace

template <class... THookArguments, class... TArguments>
void TKorvaneSong::BroadcastToTrackDevices(void (TFilterDevice::*hook)(THookArguments...),
                                           TArguments&&... arguments) {
  // Hold the tracks and devices: a hook may not change them, but the walk stays safe.
  const std::vector<TPtr<TDocumentNode>> tracks = mpTracks->Elements();
  for (const TPtr<TDocumentNode>& track : tracks) {
    const std::vector<TPtr<TDocumentNode>> devices =
        static_cast<TSequencerTrack*>(track.Get())->FilterDevices().Devices().Elements();
    for (const TPtr<TDocumentNode>& device : devices) {
      static_cast<TFilterDevice*>(device.Get())->BroadcastToRunTimePresets(hook, arguments...);
    }
  }
}

void TKorvaneSong::ShiftTrackReferences(int first, int last, int delta) {
  for (int i = 0; i < mpInstruments->Count(); ++i) {
    TKorvaneInstrument& instrument = *mpInstruments->At(i);
    TObservableBaseType<int>& assigned = instrument.MidiInputProperties().mAssignedTrack;
    if (TrackReferenceInRange(assigned.Value(), first, last)) {
      assigned = assigned.Value() + delta;
    }
    instrument.PluginGenerator().OnTracksShifted({first, last}, delta);
  }
  ForEachSampleChain(*mpInstruments, [&](TSampleFilterDeviceChain& chain) {
    const int routing = chain.mRoutingIndex.Value();
    if (routing != -1 && TrackReferenceInRange(routing, first, last)) {
      chain.mRoutingIndex = routing + delta;
    }
  });
  // Indices at or after the first one move: the record manager's and the displays' references
  // are never beyond the list.
  const int linked = mpRecordManager->mLinkedTrackIndex.Value();
  if (linked != -1 && linked >= first) {
    mpRecordManager->mLinkedTrackIndex = linked + delta;
  }
  for (TObservableBaseType<int>* display : {&mSpectrumTrackDisplayA, &mSpectrumTrackDisplayB}) {
    if (display->Value() >= 0 && display->Value() >= first) {
      *display = display->Value() + delta;
    }
  }
  mpPatternSequence->ShiftMutedTracks(first, last, delta);
  mpPatternPool->ShiftTrackReferences(first, last, delta);
  BroadcastToTrackDevices(&TFilterDevice::OnTrackInserted, TRange<int>(first, last), delta);
}

void TKorvaneSong::ClearTrackReferences(int index) {
  for (int i = 0; i < mpInstruments->Count(); ++i) {
    TKorvaneInstrument& instrument = *mpInstruments->At(i);
    TObservableBaseType<int>& assigned = instrument.MidiInputProperties().mAssignedTrack;
    if (assigned.Value() == index) {
      assigned = -1;
    }
    TInstrumentPluginGenerator& plugin = instrument.PluginGenerator();
    for (int r = 0; r < plugin.OutputRoutings().Count(); ++r) {
      TInstrumentPluginRouting& routing = *plugin.OutputRoutings().At(r);
      if (routing.mAssignedTrack.Value() == index) {
        routing.mAssignedTrack = -1;
        routing.mAutoAssign = true;
      }
    }
    if (plugin.mAliasFxIndices.Value().mTrackIndex == index) {
      plugin.ReleaseFxAlias();
    }
  }
  ForEachSampleChain(*mpInstruments, [index](TSampleFilterDeviceChain& chain) {
    if (chain.mRoutingIndex.Value() == index) {
      chain.mRoutingIndex = -1;
    }
  });
  if (mpRecordManager->mLinkedTrackIndex.Value() == index) {
    mpRecordManager->mLinkedTrackIndex = -1;
  }
  // -3: the display showed a track that is gone (-1 and -2 name no track).
  for (TObservableBaseType<int>* display : {&mSpectrumTrackDisplayA, &mSpectrumTrackDisplayB}) {
    if (display->Value() == index) {
      *display = -3;
    }
  }
  for (int e = 0; e < mpPatternSequence->EntryCount(); ++e) {
    TObservableList<TObservableBaseType<int>>& muted = mpPatternSequence->EntryAt(e)->mMutedTracks;
    for (int m = muted.Count() - 1; m >= 0; --m) {
      if (muted.At(m)->Value() == index) {
        muted.RemoveAt(m);
      }
    }
  }
  // The commands and devices let go of the track while its slots still exist.
  mpPatternPool->RemoveTrackReferences(index);
  BroadcastToTrackDevices(&TFilterDevice::OnTrackRemoved, index);
}

void TKorvaneSong::SwapTrackReferencesOfTracks(int first, int second) {
  const auto swapValue = [first, second](TObservableBaseType<int>& value) {
    const int swapped = SwappedTrackReference(value.Value(), first, second);
    if (swapped != value.Value()) {
      value = swapped;
    }
  };
  for (int i = 0; i < mpInstruments->Count(); ++i) {
    TKorvaneInstrument& instrument = *mpInstruments->At(i);
    swapValue(instrument.MidiInputProperties().mAssignedTrack);
    TInstrumentPluginGenerator& plugin = instrument.PluginGenerator();
    for (int r = 0; r < plugin.OutputRoutings().Count(); ++r) {
      swapValue(plugin.OutputRoutings().At(r)->mAssignedTrack);
    }
    TInstrumentPluginFxAlias alias = plugin.mAliasFxIndices.Value();
    const int aliasTrack = SwappedTrackReference(alias.mTrackIndex, first, second);
    if (AssignIfChanged(alias.mTrackIndex, aliasTrack)) {
      plugin.mAliasFxIndices = alias;
      plugin.RenumberFxAliasName();
    }
  }
  ForEachSampleChain(*mpInstruments, [&](TSampleFilterDeviceChain& chain) { swapValue(chain.mRoutingIndex); });
  swapValue(mpRecordManager->mLinkedTrackIndex);
  swapValue(mSpectrumTrackDisplayA);
  swapValue(mSpectrumTrackDisplayB);
  mpPatternPool->SwapTrackReferences(first, second);
  for (int e = 0; e < mpPatternSequence->EntryCount(); ++e) {
    TObservableList<TObservableBaseType<int>>& muted = mpPatternSequence->EntryAt(e)->mMutedTracks;
    for (int m = 0; m < muted.Count(); ++m) {
      swapValue(*muted.At(m));
    }
  }
  BroadcastToTrackDevices(&TFilterDevice::OnTracksSwapped, first, second);
}

// ---- the device-index references of one track's effect chain, after the chain told the other
// tracks' devices: the instruments' plug-in effect aliases, then the pool's effect commands.

void TKorvaneSong::OnTrackDeviceInserted(int track, int index, int last) {
  for (int i = 0; i < mpInstruments->Count(); ++i) {
    mpInstruments->At(i)->PluginGenerator().OnTrackDevicesShifted(track, {index, last}, 1);
  }
  if (TPatternPool* pool = FindPatternPool()) {
    pool->ChangeEffectNumbersForInsertedDevice(track, index);
  }
}

void TKorvaneSong::OnTrackDeviceWillBeRemoved(int track, int index) {
  for (int i = 0; i < mpInstruments->Count(); ++i) {
    TInstrumentPluginGenerator& plugin = mpInstruments->At(i)->PluginGenerator();
    const TInstrumentPluginFxAlias alias = plugin.mAliasFxIndices.Value();
    if (alias.mTrackIndex == track && alias.mDeviceIndex == index) {
      plugin.ReleaseFxAlias();
    }
  }
  if (TPatternPool* pool = FindPatternPool()) {
    pool->ChangeEffectNumbersForRemovedDevice(track, index);
  }
}

void TKorvaneSong::OnTrackDeviceRemoved(int track, int index, int count) {
  for (int i = 0; i < mpInstruments->Count(); ++i) {
    mpInstruments->At(i)->PluginGenerator().OnTrackDevicesShifted(track, {index, count}, -1);
  }
}

void TKorvaneSong::OnTrackDevicesSwapped(int track, int first, int second) {
  for (int i = 0; i < mpInstruments->Count(); ++i) {
    TInstrumentPluginGenerator& plugin = mpInstruments->At(i)->PluginGenerator();
    TInstrumentPluginFxAlias alias = plugin.mAliasFxIndices.Value();
    if (alias.mTrackIndex == track && (alias.mDeviceIndex == first || alias.mDeviceIndex == second)) {
      alias.mDeviceIndex = alias.mDeviceIndex == first ? second : first;
      plugin.mAliasFxIndices = alias;
      plugin.RenumberFxAliasName();
    }
  }
  if (TPatternPool* pool = FindPatternPool()) {
    pool->ChangeEffectNumbersForSwappedDevices(track, first, second);
  }
}
