#pragma once

// TThirdPartyVst3Editor: a hosted VST3 plug-in's own view in the plug-in editor window, and the
// view's IPlugFrame. Opening makes a new view, gives it this frame, takes its size (100 × 100
// when it cannot tell, each side at least 20), probes whether it can be resized, makes the
// frame, attaches the view to the frame's embedding window ("X11EmbedWindowID"), sets its
// content scale, shows the frame with the view's size and sends onSize and onFocus. A failure
// on the way leaves no frame and keeps the editor closed.
//
// resizeView: the frame follows the request (each side at least 10); a request from inside
// onSize answers kResultOk at once and sends no second onSize. Plug-ins whose name begins
// with "Korg: " (any case) get onSize heights enlarged by S(20).
//
// Every call into the view runs under the crash guard; a crash answers kInternalError, is
// reported once, and no further call reaches the view. The frame does not count references:
// it lives as long as the editor. A Linux::IRunLoop asked of the frame is the plug-in's run
// loop (the frame its port makes) when the editor belongs to a hosted plug-in.
//
// GUI thread only.

#include "views/plugins/ThirdPartyAudioPluginEditor.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

#include <functional>

class TVst3EditorFrame;
class TVst3EditorPort;

class TThirdPartyVst3Editor : public TThirdPartyAudioPluginEditor, public Steinberg::IPlugFrame {
public:
  using TViewCreator = std::function<Steinberg::IPlugView*()>;

  static constexpr int kFallbackSize = 100;
  static constexpr int kMinimumViewLength = 20;
  static constexpr int kMinimumRequestLength = 10;

  // createView answers a new view with one reference, or null. plug (may be null) serves the
  // run loop.
  TThirdPartyVst3Editor(TViewCreator createView, const TString& pluginName, const TString& title,
                        TVst3EditorPort* plug = nullptr);
  ~TThirdPartyVst3Editor() override;

  // The editor of a hosted plug-in: its views, names and run loop.
  static TThirdPartyVst3Editor* CreateFor(TVst3EditorPort& plug);

  Steinberg::IPlugView* View() const { return mView; }
  bool IsResizable() const { return mResizable; }
  bool HasFaulted() const { return mFaulted; }
  // The height onSize gets for a plug-in area height.
  int ViewHeightFor(int areaHeight) const;
  // Forwards the wheel distance (in notches of 120) to the view; the view's answer.
  Steinberg::tresult OnMouseWheel(int distance);
  // The frame was activated (true) or deactivated.
  void OnFrameActivated(bool active) override;
  void OnFrameWheel(int distance) override { OnMouseWheel(distance); }

  // ---- IPlugFrame
  Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1000; }
  Steinberg::uint32 PLUGIN_API release() override { return 1000; }

protected:
  bool OpenEditor(const TPointT<int>& position, void* parentWindow) override;
  void CloseEditor() override;
  void OnFrameResized(int clientWidth, int clientHeight) override;

private:
  // The call into the view under the crash guard; kInternalError after a crash and for every
  // call after one.
  template <class TCall>
  Steinberg::tresult ViewCall(TCall&& call);
  // Sends the plug-in area's size to onSize with the resizing flag set.
  void SendSizeToView();
  void ReleaseView();
  bool ProbeResizable(bool sizeKnown, int width, int height);

  TViewCreator mCreateView;
  TVst3EditorPort* mPlug = nullptr;
  TVst3EditorFrame* mRunLoop = nullptr;
  Steinberg::IPlugView* mView = nullptr;
  Steinberg::IPlugViewContentScaleSupport* mContentScale = nullptr;
  bool mResizable = false;
  bool mFaulted = false;
  const bool mTallerViews;
};
