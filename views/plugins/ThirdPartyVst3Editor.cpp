/*
 * Drives a VST3 view through its life: created, framed, measured, attached, scaled, sized, then
 * taken down in reverse before its window goes. Plug-in calls on the view go through ViewCall,
 * whose sticky mFaulted flag turns later ones into errors. Sizes travel both ways: the plug-in
 * asks through resizeView, the window answers through OnFrameResized, and both end in
 * SendSizeToView. The resizing flag of the base class keeps these two paths from calling each
 * other endlessly.
 */
#include "views/plugins/ThirdPartyVst3Editor.h"

#include "base/core/LogEntry.h"
#include "base/globals/GlobalStorage.h"
#include "base/text/Formatting.h"
#include "base/threads/ThreadManager.h"
#include "hosting/host/Vst3EditorPort.h"
#include "hosting/shell/ShellIdleTimers.h"
#include "model/devices/AudioPlugin.h"

#include <algorithm>
#include <cctype>
#include <string>

using namespace Steinberg;

namespace {

// sizeof counts the terminating zero, so both bounds subtract it and six characters are compared.
// "KORG: Synth" matches; "Korg Synth" fails at the fifth character, a space instead of the colon.
bool BeginsWithKorgPrefix(const TString& name) {
  const std::string text = name.ToStdString(TString::kEncodingUtf8);
  static constexpr char kPrefix[] = "korg: ";
  if (text.size() < sizeof(kPrefix) - 1) {
    return false;
  }
  for (size_t index = 0; index + 1 < sizeof(kPrefix); ++index) {
    if (std::tolower(static_cast<unsigned char>(text[index])) != kPrefix[index]) {
      return false;
    }
  }
  return true;
}

void Vst3EditorLog(const TString& text) { WriteLogEntry(TString(u"Vst3Plugs"), text); }

TString WithResult(const char16_t* messageTemplate, tresult result) {
  return FormatWithString(TString(messageTemplate), TString(std::to_string(result).c_str()));
}

}  // namespace

TThirdPartyVst3Editor::TThirdPartyVst3Editor(TViewCreator createView, const TString& pluginName,
                                             const TString& title, TVst3EditorPort* plug)
    : TThirdPartyAudioPluginEditor(TString(u"VST3"), pluginName, title),
      mCreateView(std::move(createView)),
      mPlug(plug),
      mTallerViews(BeginsWithKorgPrefix(pluginName)) {
  // One run loop frame serves every opening of this editor. It is bound to the storage index
  // current at construction and given back only in the destructor; without a port it stays null.
  if (mPlug != nullptr) {
    mRunLoop = mPlug->NewEditorFrame(CurrentGlobalStorageIndex());
  }
}

TThirdPartyVst3Editor* TThirdPartyVst3Editor::CreateFor(TVst3EditorPort& plug) {
  const TString name = plug.EditedPlugin().DisplayName();
  // The lambda holds the port by reference and runs at each opening, so the port has to outlive
  // the editor's last opening.
  auto* editor = new TThirdPartyVst3Editor([&plug] { return plug.CreatePlugView(); }, name, name, &plug);
  editor->SetPlugin(&plug.EditedPlugin());
  return editor;
}

TThirdPartyVst3Editor::~TThirdPartyVst3Editor() {
  // Closing has to happen here: once the base destructor runs, the CloseEditor override can no
  // longer be reached.
  if (HasFrame()) {
    Close();
  }
  ReleaseView();
  if (mRunLoop != nullptr) {
    mRunLoop->ReleaseFrame();
  }
}

// The fault flag is never reset, so it outlasts a close. Reopening after a crash gets no size,
// falls back to 100 × 100, then fails at attached and leaves no frame.
template <class TCall>
tresult TThirdPartyVst3Editor::ViewCall(TCall&& call) {
  if (mFaulted) {
    return kInternalError;
  }
  tresult result = kInternalError;
  if (!RunGuarded([&] { result = call(); })) {
    mFaulted = true;
    Vst3EditorLog(FormatWithString(TString(u"Plugin '%s' crashed while calling one of its plugin view functions!"),
                                   mPluginName));
    return kInternalError;
  }
  return result;
}

// With taller views, an area height of 300 becomes 320 at 96 DPI and 330 at 144 DPI; otherwise it
// stays 300.
int TThirdPartyVst3Editor::ViewHeightFor(int areaHeight) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mTallerViews ? areaHeight + Scaled(kStripHeight) : areaHeight;
}

void TThirdPartyVst3Editor::ReleaseView() {
  if (mView == nullptr) {
    return;
  }
  // The members are cleared before any release call, so a resizeView arriving from inside release
  // no longer matches mView and is refused. The run loop also lets go of the view and its timer
  // first, so that neither reaches a dying view. After a fault the release calls are skipped like
  // all others.
  IPlugView* view = mView;
  IPlugViewContentScaleSupport* scale = mContentScale;
  mView = nullptr;
  mContentScale = nullptr;
  if (mRunLoop != nullptr) {
    mRunLoop->SetView(nullptr);
    UnregisterShellTimer(mRunLoop);
  }
  ViewCall([&] {
    if (scale != nullptr) {
      scale->release();
    }
    view->release();
    return kResultOk;
  });
}

bool TThirdPartyVst3Editor::ProbeResizable(bool sizeKnown, int width, int height) {
  if (ViewCall([&] { return mView->canResize(); }) != kResultTrue) {
    return false;
  }
  if (!sizeKnown) {
    return true;
  }
  // checkSizeConstraint rewrites the rectangle it is given, so the two extremes show the range the
  // view accepts. A 400 × 300 view that turns both into 400 × 300 is fixed; if the large one comes
  // back 400 × 900, it can still grow in height. A failed check counts as resizable.
  ViewRect smallest(0, 0, 0, 0);
  ViewRect largest(0, 0, 0x7FFFFFFF, 0x7FFFFFFF);
  const tresult first = ViewCall([&] { return mView->checkSizeConstraint(&smallest); });
  const tresult second = ViewCall([&] { return mView->checkSizeConstraint(&largest); });
  if (first == kResultOk && second == kResultOk && smallest.getWidth() == width && largest.getWidth() == width &&
      smallest.getHeight() == height) {
    // A view that clamps every size to its own width and height is of fixed size.
    return largest.getHeight() != height;
  }
  return true;
}

bool TThirdPartyVst3Editor::OpenEditor(const TPointT<int>& position, void* parentWindow) {
  ReleaseView();
  mView = mCreateView ? mCreateView() : nullptr;
  if (mView == nullptr) {
    Vst3EditorLog(TString(u"FAILED to create a new PlugView instance."));
    return false;
  }
  if (mRunLoop != nullptr) {
    mRunLoop->SetView(mView);
  }
  // A refused frame is only logged; opening goes on, and the result of attached decides.
  const tresult framed = ViewCall([&] { return mView->setFrame(this); });
  if (framed != kResultOk) {
    Vst3EditorLog(WithResult(u"Failed to attach plugin editor (%s). FAILED to set frame reference...", framed));
  }
  ViewRect rect;
  const bool sizeKnown = ViewCall([&] { return mView->getSize(&rect); }) == kResultOk;
  int width = sizeKnown ? std::max(rect.getWidth(), kMinimumViewLength) : kFallbackSize;
  int height = sizeKnown ? std::max(rect.getHeight(), kMinimumViewLength) : kFallbackSize;
  mResizable = ProbeResizable(sizeKnown, width, height);
  if (!CreateFrame(parentWindow, width, height, mResizable)) {
    Vst3EditorLog(TString(u"Failed to create platform window. FAILED to open the editor..."));
    ViewCall([&] { return mView->setFrame(nullptr); });
    ReleaseView();
    return false;
  }
  // The view needs an existing parent window, so the frame is made first. If attaching fails,
  // removed is not called, because the view was never attached.
  const tresult attached =
      ViewCall([&] { return mView->attached(Frame()->PluginParentHandle(), kPlatformTypeX11EmbedWindowID); });
  if (attached != kResultOk) {
    Vst3EditorLog(WithResult(u"Failed to attach plugin editor (%s). FAILED to open the editor...", attached));
    ViewCall([&] { return mView->setFrame(nullptr); });
    DestroyFrame();
    ReleaseView();
    return false;
  }
  if (mRunLoop != nullptr) {
    RegisterShellTimer(mRunLoop);
  }
  // ReleaseView left mContentScale null, so a view without this interface simply skips scaling. At
  // 144 DPI the factor is 1.5.
  ViewCall([&] { return mView->queryInterface(IPlugViewContentScaleSupport_iid, reinterpret_cast<void**>(&mContentScale)); });
  if (mContentScale != nullptr) {
    ViewCall([&] { return mContentScale->setContentScaleFactor(static_cast<float>(Dpi()) / 96.0f); });
  }
  // The size is read again because attaching or scaling may have changed it. From here on a
  // failure has to undo the attachment with removed before the frame is destroyed.
  if (ViewCall([&] { return mView->getSize(&rect); }) != kResultOk) {
    Vst3EditorLog(TString(u"Plugin passed invalid or empty rect. FAILED to open the editor..."));
    ViewCall([&] { return mView->removed(); });
    ViewCall([&] { return mView->setFrame(nullptr); });
    DestroyFrame();
    ReleaseView();
    return false;
  }
  width = std::max(rect.getWidth(), kMinimumViewLength);
  height = std::max(rect.getHeight(), kMinimumViewLength);
  ShowFrame(position, OpeningPositionDpi(), width, height);
  // Sent explicitly, since OnFrameResized forwards nothing until the editor counts as both open
  // and shown.
  SendSizeToView();
  ViewCall([&] { return mView->onFocus(true); });
  return true;
}

void TThirdPartyVst3Editor::CloseEditor() {
  UnhookFrame();
  // The view must leave its parent window before DestroyFrame takes that window away, and removed
  // must precede the last release.
  if (mView != nullptr) {
    ViewCall([&] { return mView->setFrame(nullptr); });
    ViewCall([&] { return mView->removed(); });
  }
  ReleaseView();
  DestroyFrame();
}

void TThirdPartyVst3Editor::SendSizeToView() {
  if (mView == nullptr || !HasFrame()) {
    return;
  }
  const TPointT<int> area = EditorSize();
  ViewRect size(0, 0, area.mX, ViewHeightFor(area.mY));
  // A resizeView or OnFrameResized triggered from inside onSize sees this flag and sends nothing.
  // The flag is cleared after a crash too, because ViewCall returns normally.
  SetResizing(true);
  ViewCall([&] { return mView->onSize(&size); });
  SetResizing(false);
}

void TThirdPartyVst3Editor::OnFrameResized(int clientWidth, int clientHeight) {
  TThirdPartyAudioPluginEditor::OnFrameResized(clientWidth, clientHeight);
  if (IsOpen() && IsShown() && !IsResizing()) {
    SendSizeToView();
  }
}

tresult TThirdPartyVst3Editor::OnMouseWheel(int distance) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mView == nullptr) {
    return kResultFalse;
  }
  // Dividing by a floating-point 120 keeps partial notches: 120 gives 1.0, -60 gives -0.5.
  return ViewCall([&] { return mView->onWheel(static_cast<float>(distance / 120.0)); });
}

void TThirdPartyVst3Editor::OnFrameActivated(bool active) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mView != nullptr) {
    ViewCall([&] { return mView->onFocus(active); });
  }
}

tresult PLUGIN_API TThirdPartyVst3Editor::resizeView(IPlugView* view, ViewRect* newSize) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (newSize == nullptr || view == nullptr || view != mView) {
    return kInvalidArgument;
  }
  // The view is already being told its size, so the request is acknowledged without touching the
  // frame.
  if (IsResizing()) {
    return kResultOk;
  }
  // A request of 5 × 300 is passed on as 10 × 300. Once shown, the answering onSize is left to
  // OnFrameResized; before that it forwards nothing, so the size is sent here.
  SetEditorSize(std::max(newSize->getWidth(), kMinimumRequestLength),
                std::max(newSize->getHeight(), kMinimumRequestLength));
  if (!IsShown()) {
    SendSizeToView();
  }
  return kResultOk;
}

tresult PLUGIN_API TThirdPartyVst3Editor::queryInterface(const TUID iid, void** object) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (object == nullptr) {
    return kInvalidArgument;
  }
  // The cast matters: with several base classes, the caller must get the address of the IPlugFrame
  // part, not of the whole object. No reference is added, as the frame does not count them.
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPlugFrame_iid)) {
    *object = static_cast<IPlugFrame*>(this);
    return kResultOk;
  }
  if (mRunLoop != nullptr && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop_iid)) {
    return mRunLoop->QueryRunLoop(iid, object);
  }
  *object = nullptr;
  return kNoInterface;
}
