#include "model/instrument/InstrumentPluginGenerator.h"

#include "base/text/Placeholders.h"
#include "document/NamingRules.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/song/KorvaneSong.h"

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
  AddObservableMember(mMidiOutputRoutingIndex, MemberNameToElementName(TString(u"mMidiOutputRoutingIndex")),
                      kXmlReadWrite | kUndoable);
  AddObservableMember(mAliasInstrumentIndex, MemberNameToElementName(TString(u"mAliasInstrumentIndex")),
                      kXmlReadWrite | kUndoable);
  InitTypeName();
}

TInstrumentPluginGenerator::~TInstrumentPluginGenerator() = default;

void TInstrumentPluginGenerator::SetTrackQuery(TTrackQuery query, const void* context) {
  const TSpinLockGuard guard(&mQueryLock);
  mpTrackQuery = query;
  mpTrackQueryContext = context;
}

int TInstrumentPluginGenerator::QueryTrack() const {
  const TSpinLockGuard guard(&mQueryLock);
  return mpTrackQuery ? mpTrackQuery(mpTrackQueryContext) : -1;
}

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

void TInstrumentPluginGenerator::ShiftInstrumentReferences(int first, int last, int delta) {
  for (TObservableBaseType<int>* reference : {&mAliasInstrumentIndex, &mMidiOutputRoutingIndex}) {
    if (reference->Value() >= first && reference->Value() <= last) {
      *reference = reference->Value() + delta;
    }
  }
}

void TInstrumentPluginGenerator::ReleaseInstrumentAlias() {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Release Plugin Instrument Alias")),
                  kPluginGeneratorStepMergeMilliseconds);
  mAliasInstrumentIndex = -1;
}

void TInstrumentPluginGenerator::ReleasePlugin() {
  if (!mpPluginDevice->Node()) {
    return;
  }
  SetManeuverName(ExpandProductPlaceholders(TString(u"Release Plugin")),
                  kPluginGeneratorStepMergeMilliseconds);
  if (const TKorvaneSong* song = dynamic_cast<const TKorvaneSong*>(GetDocumentRoot());
      song && mInstrumentIndex >= 0) {
    for (int i = 0; i < song->Instruments().Count(); ++i) {
      TInstrumentPluginGenerator& other = song->Instruments().At(i)->PluginGenerator();
      if (&other != this && other.mAliasInstrumentIndex.Value() == mInstrumentIndex) {
        other.ReleaseInstrumentAlias();
      }
    }
  }
  mpPluginDevice->SetNode(nullptr);
}
