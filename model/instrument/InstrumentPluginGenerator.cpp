#include "model/instrument/InstrumentPluginGenerator.h"

#include "base/text/Placeholders.h"
#include "document/NamingRules.h"

namespace {
constexpr float kPluginGeneratorStepMergeMilliseconds = 2000.0f;
}  // namespace

TInstrumentPluginGenerator::TInstrumentPluginGenerator()
    : mpPluginDevice(new TDocumentSlot<TAudioPluginDevice>()),
      mpOutputRoutings(new TDocumentList<TInstrumentPluginRouting>()) {
  AddNodeMember(mpPluginDevice.Get(), MemberNameToElementName(TString(u"mpPluginDevice")),
                kXmlReadWrite | kUndoable);
  AddObservableMember(mAliasFxIndices, MemberNameToElementName(TString(u"mAliasFxIndices")),
                      kXmlReadWrite | kUndoable);
  AddNodeMember(mpOutputRoutings.Get(), MemberNameToElementName(TString(u"mpOutputRoutings")),
                kXmlReadWrite | kUndoable);
  InitTypeName();
}

TInstrumentPluginGenerator::~TInstrumentPluginGenerator() = default;

void TInstrumentPluginGenerator::ShiftTrackReferences(int first, int last, int delta) {
  for (int i = 0; i < mpOutputRoutings->Count(); ++i) {
    TObservableBaseType<int>& track = mpOutputRoutings->At(i)->mAssignedTrack;
    if (track.Value() >= first && track.Value() <= last) {
      track = track.Value() + delta;
    }
  }
  TInstrumentPluginFxAlias alias = mAliasFxIndices.Value();
  if (alias.mTrackIndex >= first && alias.mTrackIndex <= last) {
    alias.mTrackIndex += delta;
    mAliasFxIndices = alias;
    RefreshFxAlias();
  }
}

void TInstrumentPluginGenerator::ShiftFxAliasDevice(int track, int first, int last, int delta) {
  TInstrumentPluginFxAlias alias = mAliasFxIndices.Value();
  if (alias.mTrackIndex == track && alias.mDeviceIndex >= first && alias.mDeviceIndex <= last) {
    alias.mDeviceIndex += delta;
    mAliasFxIndices = alias;
    RefreshFxAlias();
  }
}

void TInstrumentPluginGenerator::ReleaseFxAlias() {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Release Plugin FX Alias")),
                  kPluginGeneratorStepMergeMilliseconds);
  mAliasFxIndices = TInstrumentPluginFxAlias();
  RefreshFxAlias();
}
