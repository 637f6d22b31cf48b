#pragma once

// TInstrumentPhraseMapView: the keyboard-focusable frame around the phrase key map strip
// (InstrumentPhraseMapContainerView.h). It owns the strip inside a column with 2 px margins,
// draws a thin line above and below it, decides when a click gives it the focus, forwards
// double-clicks to the handler its owner installs, and offers what the "Phrase Map" key bindings
// (PhraseMapKeyBindings.h) and the properties bar need: the current phrase and trigger options,
// moving the map's selected mapping and deleting the selected mappings. Its focus type is the
// scope of the "Phrase Map" binding table. The compact look (lower) is used while the editor is
// hidden.
//
//   TPtr<TInstrumentPhraseMapView> map =
//       new TInstrumentPhraseMapView(song, content, doors.mPlayPositions, doors.mLiveInput);
//   map->SetDoubleClickHandler([](int x, int y, TInstrumentPhraseMapView* view) { ... });
//   map->DeleteSelection();                 // one undo step "Remove Phrase"
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/core/FocusRootView.h"
#include "model/hooks/Door.h"

#include <functional>
#include <utility>
#include <vector>

class TDynamicColumnLayoutView;
class TEnginePlayPositions;
class TInstrumentPhrase;
class TInstrumentPhraseMapContainerView;
class TInstrumentPhraseTriggerOptions;
class TKorvaneSong;
class TLiveNoteInputHook;

class TInstrumentPhraseMapView : public TFocusRootView {
public:
  static constexpr int kHeight = 40;
  static constexpr int kCompactHeight = 24;
  static constexpr int kMargin = 2;
  static constexpr int kStripMinimumHeight = 22;

  using TDoubleClickHandler = std::function<void(int x, int y, TInstrumentPhraseMapView* view)>;

  // The content view is the scrolled view that holds the frame (may be null).
  explicit TInstrumentPhraseMapView(TKorvaneSong* song, TView* content = nullptr,
                                    const TDoor<TEnginePlayPositions>& playPositions = {},
                                    const TDoor<TLiveNoteInputHook>& liveInput = {});
  ~TInstrumentPhraseMapView() override;

  // Every live map view, oldest first (the key bindings look for theirs among them).
  static const std::vector<TInstrumentPhraseMapView*>& LiveViews();

  TInstrumentPhraseMapContainerView& Strip() const { return *mpStrip; }
  TDynamicColumnLayoutView& Column() const { return *mpColumn; }

  bool IsCompactLook() const { return mCompactLook; }
  // A change of the look changes the frame's height (its parent re-lays out) and redraws it.
  void SetCompactLook(bool compact);
  int ContentHeight() const { return mCompactLook ? kCompactHeight : kHeight; }

  void SetDoubleClickHandler(TDoubleClickHandler handler) { mDoubleClickHandler = std::move(handler); }
  bool HasDoubleClickHandler() const { return bool(mDoubleClickHandler); }

  // ---- operations
  // Modes "Off" and "Selective": the generator's selected phrase; "Keymap": the current
  // mapping's phrase; null without one.
  TInstrumentPhrase* CurrentPhrase() const;
  TInstrumentPhraseTriggerOptions* CurrentTriggerOptions() const;
  // Moves the map's selected mapping: 0, 2 previous; 1, 3 next; 4 first; 5 last. Never wraps.
  void MoveCurrentMapping(int direction);
  // Removes every selected mapping, highest index first, in one undo step; the phrases stay.
  void DeleteSelection();

  // ---- view and focus
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;
  void OnResized() override;
  TRectT<int> FocusRect() const override;
  bool ContainsFocusPoint(int x, int y, int modifiers) const override;

private:
  TPtr<TDynamicColumnLayoutView> mpColumn;
  TPtr<TInstrumentPhraseMapContainerView> mpStrip;
  TDoubleClickHandler mDoubleClickHandler;
  TPtr<TKorvaneSong> mpSong;
  bool mCompactLook = false;
};
