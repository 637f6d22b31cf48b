#pragma once

// TSampleSplitMapPage: what the keyzone page's zone editor (TSampleSplitMapContainerView) and
// its properties strip (TSampleSplitMapPropertiesView) ask of the page that holds them, without
// knowing that page. The page (TSampleSplitMapView) implements it, so that the page includes
// its parts and the parts never include the page:
//
//   the parts ask                                 for
//   PageObject()                                  the object whose death ends the page
//   NotSlicedObservable(), IsNotSliced()          whether the instrument is mapped by hand
//                                                 (not by its slices), and its changes
//   ShownLayerObservable(), ShownLayer(),         the layer shown (Note-On or Note-Off), and
//   SetShownLayer(layer)                          its changes
//   GenerateDrumKitMap(), GenerateDistributed-    the zone editor's menu: the page's layout
//   RangeMap(), GenerateLayeredMap()              generators
//   ZoneEditor()                                  the properties strip: the zone editor whose
//                                                 active and selected zones it edits
//
//   mpProperties = new TSampleSplitMapPropertiesView(this, song);   // in the page
//
// A part holds its page weakly (TSampleSplitMapPageRef): a part that outlives its page asks
// nothing. GUI thread only.

#include "base/core/WeakInterfacePtr.h"
#include "base/core/WeakPtr.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/InstrumentTypes.h"

class TSampleSplitMapContainerView;

class TSampleSplitMapPage {
public:
  // ---- slots, in order
  virtual TWeakReferenceable* PageObject() = 0;
  virtual TObservableBaseType<bool>& NotSlicedObservable() = 0;
  virtual bool IsNotSliced() const = 0;
  virtual TObservableEnum<TInstrumentTypes::TSampleSplitNoteLayer>& ShownLayerObservable() = 0;
  virtual int ShownLayer() const = 0;
  virtual void SetShownLayer(int layer) = 0;
  virtual void GenerateDrumKitMap() = 0;
  virtual void GenerateDistributedRangeMap() = 0;
  virtual void GenerateLayeredMap() = 0;
  virtual TSampleSplitMapContainerView* ZoneEditor() const = 0;

protected:
  TSampleSplitMapPage() = default;
  virtual ~TSampleSplitMapPage() = default;
};

// A weak hold of a keyzone page: null once the page's object died.
using TSampleSplitMapPageRef = TWeakInterfacePtr<TSampleSplitMapPage, &TSampleSplitMapPage::PageObject>;
