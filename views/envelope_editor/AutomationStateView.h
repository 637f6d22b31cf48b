#pragma once

// TAutomationStateView: the small indicator beside an automatable parameter's control. It
// shows whether the parameter is automated by envelopes and/or pattern commands of the song
// (brighter while the pattern at the sequence's current position holds that automation), by a
// macro, or not at all, and says so in its tooltip. A click goes to the parameter's next
// pattern command (Shift: the previous one); a right click opens a menu that visits and
// deletes the parameter's automation in the current pattern or the whole song.
//
//   InstallAutomationStateViewCreator();                 // the start-up, once per process
//   TPtr<TView> indicator = CreateParameterAutomationView(parameter);
//
// The icons and the count of live indicators belong to the plug-in instance (its skin colours
// them); the last indicator of an instance releases them. GUI thread only.

#include "app/application/MenuEntry.h"
#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "gui/widgets/Control.h"

class TBitmap;
class TFilterDeviceParameter;
class TKorvaneSong;
class TObservable;

class TAutomationStateView : public TControl {
public:
  // The process-wide hook that opens an automation editor for a parameter; nothing sets it
  // today, so a click on an envelope-only parameter does nothing.
  using TOpenAutomationEditorHook = void (*)(TFilterDeviceParameter* parameter);
  static TOpenAutomationEditorHook sOpenAutomationEditorHook;

  explicit TAutomationStateView(TFilterDeviceParameter* parameter);
  ~TAutomationStateView() override;

  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  bool OnRightButtonUp(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;
  void OnVisibilityChanged() override;
  void OnSkinChanged() override;

  void UpdateState();
  bool IsTrackDeviceParameter() const;
  bool IsUpdatePending() const { return mUpdatePending; }
  TBitmap* Icon() const { return mIcon.Get(); }
  // The menu the right click opens ("DSP Device Automation").
  TMenuEntry::TEntries ContextMenuEntries();

  // Icons of the instance by state: 0 envelope, 1 envelope and pattern, 2 pattern (each
  // active, inactive), 6 macro; null before the first indicator or when the file is missing.
  static TBitmap* InstanceIcon(int kind, bool active);
  // The instance's live indicators.
  static int InstanceViewCount();

private:
  void OnAutomationStateChanged(TObservable* sender, int code);
  bool HasEnvelopesHere() const;
  bool HasCommandsHere() const;
  void DeleteEnvelopesInSong();
  void DeletePatternCommandsInSong();
  void DeleteAllAutomationInSong();

  bool mUpdatePending = false;
  TPtr<TBitmap> mIcon;
  TPtr<TFilterDeviceParameter> mParameter;
  TPtr<TKorvaneSong> mSong;
};

// Makes every later CreateParameterAutomationView of the process (and of the instances made
// afterwards) return a TAutomationStateView; null uninstalls and releases the instance's icons.
void InstallAutomationStateViewCreator();
void RemoveAutomationStateViewCreator();
