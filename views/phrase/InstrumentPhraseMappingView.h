#pragma once

// TInstrumentPhraseMappingView: one phrase mapping drawn as a box on the phrase key map strip
// (InstrumentPhraseMapContainerView.h). The box covers the mapping's key range, shows the mapped
// phrase's display name, shows by its state whether it is the current (0), a selected (1) or an
// unselected (2) mapping, and draws a thin line for every voice that plays its phrase at the
// height that voice has reached. Its body and its left and right edges are the handles through
// which the strip moves and resizes mappings.
//
//   TPtr<TInstrumentPhraseMappingView> box = new TInstrumentPhraseMappingView(strip, mapping);
//   strip->InsertChild(box.Get(), strip->ChildCount());
//
// The box asks its strip as TInstrumentPhraseMappingHost, which the strip
// (TInstrumentPhraseMapContainerView) implements, so that the strip includes its boxes and the
// boxes never include the strip:
//
//   the box asks                 for
//   MappingHostObject()          the object whose death ends the hosting
//   MappingHostContainer()       the drag box container the box lies in (its size)
//   IsReadOnly()                 whether the boxes may be moved and resized
//   PhraseMap()                  the map whose mappings the boxes show
//   KeysPerPixel()               the strip's key scale
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/widgets/dragbox/DragBoxView.h"

#include <cstdint>
#include <utility>
#include <vector>

class TInstrumentPhrase;
class TDragBoxParentContainerView;
class TInstrumentPhraseMap;
class TWeakReferenceable;
class TInstrumentPhraseMapInsertMarker;
class TInstrumentPhraseMapping;
class TObservable;

class TInstrumentPhraseMappingHost {
public:
  // The keys of the strip, C-0 to B-9.
  static constexpr int kKeyCount = 120;

  // ---- slots, in order
  virtual TWeakReferenceable* MappingHostObject() = 0;
  virtual TDragBoxParentContainerView& MappingHostContainer() = 0;
  virtual bool IsReadOnly() const = 0;
  virtual TInstrumentPhraseMap* PhraseMap() const = 0;
  virtual double KeysPerPixel() const = 0;

protected:
  TInstrumentPhraseMappingHost() = default;
  virtual ~TInstrumentPhraseMappingHost() = default;
};

class TInstrumentPhraseMappingView : public TDragBoxView {
public:
  static constexpr float kCurrentOpacity = 0.95f;
  static constexpr float kSelectedOpacity = 0.9f;
  static constexpr float kUnselectedOpacity = 0.65f;

  TInstrumentPhraseMappingView(TInstrumentPhraseMappingHost* strip, TInstrumentPhraseMapping* mapping);
  ~TInstrumentPhraseMappingView() override;

  TInstrumentPhraseMapping* Mapping() const { return mpMapping.Get(); }
  // The strip, or null once it died.
  TInstrumentPhraseMappingHost* Strip() const;

  // ---- event target and drag box
  bool WantsMouseCapture(int x, int y, int modifiers) override;
  int CursorForZone(int zone) override;
  void DrawBody(TSurface& port) override;
  void DrawFrame(TSurface& port) override;
  void OnSkinChanged() override;

  // Copies the skin's box colours; redraws when one changed.
  void UpdateColours();
  // Places the box over its key range, leaving a gap around the marker when one is given.
  void UpdateLayout(const TInstrumentPhraseMapInsertMarker* marker);
  // The mapped phrase's display name; redraws only when the text changed.
  void UpdateLabel();
  // Fractions 0..1 of the phrase length reached by the voices, from (phrase index, line)
  // pairs of all voices of the instrument; redraws when they changed.
  void UpdatePlayPositions(const std::vector<std::pair<int, int32_t>>& snapshot);
  const std::vector<float>& PlayPositions() const { return mPlayPositions; }

private:
  void WatchPhrase(TInstrumentPhrase* phrase);
  void FollowRange();

  TPtr<TInstrumentPhraseMapping> mpMapping;
  TWeakPtr<TInstrumentPhrase> mpWatchedPhrase;
  TInstrumentPhraseMappingHost* mpStrip = nullptr;
  TWeakPtr<TWeakReferenceable> mpStripObject;
  std::vector<float> mPlayPositions;
};
