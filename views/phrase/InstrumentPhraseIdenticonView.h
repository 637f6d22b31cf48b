#pragma once

// TInstrumentPhraseIdenticonView: the narrow strip beside the phrase grid that pictures the
// song's selected phrase as an identicon (TTrackIdenticonView), marks where that phrase plays
// now (as the engine's play positions behind its door tell) and writes its name across it. A
// double click, or "Open Editor" of its context menu,
// opens the phrase editor: through the handler the phrase page installs, else by showing the
// instrument's phrase editor.
//
//   TPtr<TInstrumentPhraseIdenticonView> strip =
//       new TInstrumentPhraseIdenticonView(song, doors.mPlayPositions);
//   strip->SetOpenEditorHandler([page] { page->ShowPhraseEditor(); });
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "gui/core/View.h"
#include "model/hooks/Door.h"

#include <functional>

class TBackgroundView;
class TEnginePlayPositions;
class TInstrumentPhrase;
class TKorvaneSong;
class TObservable;
class TTrackIdenticonView;

class TInstrumentPhraseIdenticonView : public TView {
public:
  explicit TInstrumentPhraseIdenticonView(TKorvaneSong* song,
                                          const TDoor<TEnginePlayPositions>& playPositions = {});

  bool OnRightButtonUp(int x, int y, int modifiers) override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  void DrawOverlay(TSurface& port) override;
  void OnUpdate() override;
  void Draw(TSurface& port) override;
  void OnResized() override;
  void OnSkinChanged() override;

  // The handler runs instead of showing the instrument's phrase editor; an empty one resets.
  void SetOpenEditorHandler(std::function<void()> handler) { mOpenEditorHandler = std::move(handler); }
  bool HasOpenEditorHandler() const { return static_cast<bool>(mOpenEditorHandler); }
  void OpenEditor();

  // Null while no phrase is selected.
  TTrackIdenticonView* Identicon() const { return mIdenticon.Get(); }
  TInstrumentPhrase* AttachedPhrase() const { return mAttachedPhrase.Get(); }
  // The name as drawn: shortened with dots to the view's height less 8.
  TString DisplayedName() const;
  // How often play positions were computed (no phrase, no identicon: never).
  int PositionUpdateCount() const { return mPositionUpdates; }

private:
  void FollowSelectedPhrase();
  void Attach();
  void BuildIdenticon();
  void ApplySkinColor();
  void PlaceIdenticon();

  TWeakPtr<TKorvaneSong> mSong;
  TDoor<TEnginePlayPositions> mPlayPositions;
  // The column's background (style 2); the identicon fills it less a margin of 2.
  TPtr<TBackgroundView> mBackground;
  TPtr<TTrackIdenticonView> mIdenticon;
  TWeakPtr<TInstrumentPhrase> mAttachedPhrase;
  std::function<void()> mOpenEditorHandler;
  int mPositionUpdates = 0;
};
