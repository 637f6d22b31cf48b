#pragma once

// The envelope editor at full size: the envelope that a device's small envelope view edits,
// shown with its own toolbar either over the editor page (attached, in the host the editor
// frame registers, EmbeddedEnvelopeEditorView.h) or in a resizable dialog of its own
// (detached), as the stored setting "mEnvelopeEditorIsDetached" says.
//
//   TExternalEnvelopeView* editor = TExternalEnvelopeView::Instance();
//   editor->Show(envelopeView, nullptr, TString(u"Wobble > Custom LFO Envelope"));
//   if (editor->IsShowingEnvelope(&device->CustomEnvelope())) editor->Close();
//
// TExternalEnvelopeView, one per plug-in instance, opens, replaces and closes the editor and
// moves it between the two places when the setting changes; it holds only weak pointers, so
// a dead source view or host reads as null. TEnvelopeEditorView (EnvelopeEditorView.h) is the panel
// itself (a fresh one for every Show), TEnvelopeEditorDialog the detached window.
//
// GUI thread only.

#include "app/events/GuiObject.h"
#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "document/EnvelopePoint.h"
#include "document/ObservableValue.h"
#include "gui/core/View.h"
#include "gui/windows/Dialog.h"
#include "views/envelope_editor/EnvelopeEditorView.h"
#include "views/envelope_editor/EnvelopeToolbarView.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

class TBackgroundView;
class TButton;
class TEmbeddedEnvelopeEditorView;
class TEnvelope;
class TEnvelopeView;
class TKeyboardKey;
class TObservable;
template <class T>
class TValue;

class TEnvelopeEditorDialog : public TGloballyAccessible<TEnvelopeEditorDialog>, public TDialog {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotEnvelopeEditorDialog;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotEnvelopeEditorDialogPrevious;
  static constexpr int kContentWidth = 800;
  static constexpr int kContentHeight = 400;

  // Builds the panel and shows itself at the stored placement.
  TEnvelopeEditorDialog(TEnvelopeView* sourceView, TEnvelopeToolbarView* sourceToolbar);

  int32_t HandleEvent(TApplicationEvent* event) override;
  // The native window went away: placement and draw tool stored, the panel released.
  void OnClosed() override;
  void OnResized() override;

  // A fresh panel in place of the shown one.
  void ReplaceEditor(TEnvelopeView* sourceView, TEnvelopeToolbarView* sourceToolbar);
  TEnvelopeEditorView* Editor() const { return mpEditor.Get(); }
  bool HandleEditorKey(const TKeyboardKey& key, int released, int repeat);

private:
  TPtr<TEnvelopeEditorView> mpEditor;
};

class TExternalEnvelopeView : public TSingleton<TExternalEnvelopeView>, public TGuiObject {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotExternalEnvelopeView;
  static constexpr int kNotificationMs = 3000;

  TExternalEnvelopeView();
  ~TExternalEnvelopeView() override;

  // A host is registered and the editor is not detached.
  bool IsAttached() const;
  bool IsVisible() const;
  // Visible and showing this very envelope.
  bool IsShowingEnvelope(const TEnvelope* envelope) const;
  // Opens the editor on the source's current envelope, or replaces what it shows.
  void Show(TEnvelopeView* sourceView, TEnvelopeToolbarView* sourceToolbar, const TString& title);
  void Close();
  // Null unregisters.
  void SetEmbeddedView(TEmbeddedEnvelopeEditorView* host);
  TEmbeddedEnvelopeEditorView* EmbeddedView() const { return mpEmbeddedView.Get(); }
  // The live, open dialog of this instance, or null.
  TEnvelopeEditorDialog* Dialog() const;
  // The panel shown now, or null.
  TEnvelopeEditorView* Editor() const;
  TEnvelopeView* SourceView() const { return mpSourceEnvelopeView.Get(); }
  TEnvelopeToolbarView* SourceToolbar() const { return mpSourceToolbar.Get(); }
  const TString& Title() const { return mTitle; }

private:
  void OnDetachedChanged(TObservable* sender, int code);
  static bool IsDetachedSetting();

  TWeakPtr<TEmbeddedEnvelopeEditorView> mpEmbeddedView;
  TWeakPtr<TEnvelopeView> mpSourceEnvelopeView;
  TWeakPtr<TEnvelopeToolbarView> mpSourceToolbar;
  TString mTitle;
  TWeakPtr<TObservableBaseType<bool>> mpObservedSetting;
  TPtr<TEnvelopeEditorDialog> mpDialog;
};

// The API start-up makes the first instance's controller (later instances get theirs from
// the storage creator); the finalisation releases it.
void RegisterExternalEnvelopeView();
void ReleaseExternalEnvelopeView();
