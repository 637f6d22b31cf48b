#pragma once

// TPatternTrackAutomation: the automation envelopes of one pattern slot, at most one per
// device parameter of the slot's track. Envelopes come and go through the operations here,
// the XML reader, undo and redo; each addition, removal and curve change is told through a
// fresh event (only while someone observes the kind).
//
// Copying and pasting from another slot binds the envelope to the same device kind in this
// track's chain: the device at the same position when its display name matches, else the
// first device of that display name, else the first of the same kind name; nothing when
// none fits.
//
// Everything runs on the document's GUI thread.

#include "base/core/Ptr.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "model/pattern/PatternTrackEnvelope.h"
#include "model/pattern/TrackAutomationEventObservable.h"

#include <vector>

class TFilterDevice;
class TFilterDeviceParameter;
class TPatternSongContext;

class TPatternTrackAutomation : public TDocumentNode {
public:
  TPatternTrackAutomation();
  ~TPatternTrackAutomation() override;

  // The caches, else the owning slot's indices.
  int GetPatternIndex() const;
  int GetTrackIndex() const;
  void SetPatternIndex(int index, bool isExplicit);
  void SetTrackIndex(int index, bool isExplicit);
  bool HasExplicitIndices() const { return mExplicitIndices; }
  int CachedPatternIndex() const { return mPatternIndex; }
  // Every curve's length follows, as an internal change (no user edit).
  void SetNumberOfLines(int count);
  int NumberOfLines() const { return mNumberOfLines; }

  int EnvelopeCount() const { return mpEnvelopes->Count(); }
  TPatternTrackEnvelope* EnvelopeAt(int index) const { return mpEnvelopes->At(index); }
  bool HasEnvelope(int deviceIndex, int parameterIndex) const;
  TPatternTrackEnvelope* FindEnvelope(int deviceIndex, int parameterIndex) const;
  TPatternTrackEnvelope* FindEnvelopeOfParameter(const TFilterDeviceParameter* parameter) const;
  // A "Points" envelope over the slot's lines; callers check HasEnvelope first.
  TPatternTrackEnvelope* CreateEnvelope(int deviceIndex, int parameterIndex, TEnvelope::TPolarity polarity,
                                        float valueQuantum, int timeQuantum,
                                        const std::vector<TEnvelopePoint>& points);
  void AddEnvelope(TPatternTrackEnvelope* envelope);
  void RemoveEnvelope(int deviceIndex, int parameterIndex);
  void RemoveAllEnvelopes();
  void CopyEnvelopesFrom(const TPatternTrackAutomation& other);
  // The source's points replace the destination's; an existing envelope keeps its settings.
  void CopyEnvelope(const TPatternTrackEnvelope& source);
  // The source's points replace those of the destination from the line on over the source's
  // length.
  void PasteEnvelope(const TPatternTrackEnvelope& source, int line);

  TDocumentList<TPatternTrackEnvelope>& Envelopes() { return *mpEnvelopes; }
  TTrackAutomationAddedObservable& AddedObservable() { return mAdded; }
  TTrackAutomationRemovedObservable& RemovedObservable() { return mRemoved; }
  TTrackAutomationChangedObservable& ChangedObservable() { return mChanged; }

private:
  // Where a copied or pasted envelope goes: an existing envelope, or a device of this chain.
  struct TEnvelopeDestination {
    TPatternTrackEnvelope* mEnvelope = nullptr;
    int mDeviceIndex = -1;
  };

  TPatternSongContext* Song() const;
  TEnvelopeDestination ResolveDestination(const TPatternTrackEnvelope& source) const;
  TPatternTrackEnvelope* AddNewEnvelopeFor(const TPatternTrackEnvelope& source, int deviceIndex);
  void OnEnvelopeAdded(TObservable* sender, int code);
  void OnEnvelopeRemoved(TObservable* sender, int code);
  void OnEnvelopeContentChanged(TObservable* sender, int code);
  template <class TEvent>
  void SendAutomationEvent(TEvent& source, TFilterDeviceParameter* parameter, TPatternTrackEnvelope* envelope,
                           int code);

  TPtr<TDocumentList<TPatternTrackEnvelope>> mpEnvelopes;
  TTrackAutomationAddedObservable mAdded;
  TTrackAutomationRemovedObservable mRemoved;
  TTrackAutomationChangedObservable mChanged;
  int mPatternIndex = -1;
  int mTrackIndex = -1;
  int mNumberOfLines = -1;
  bool mExplicitIndices = false;
};
