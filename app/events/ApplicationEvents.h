#pragma once

// The application events of the editor side, all of category kApplicationEvents and without
// data of their own: the class is the message. Who raises each, and whether it is sent at once
// or posted until the next flush:
//
//   TBeginOfNewFrameEvent, TEndOfFrameEvent    sent by every frame driver around a drawn frame
//   TGuiIdleEvent                              sent when the GUI thread has time for background work
//   TAppActivatedEvent                         posted when the application becomes active
//   TAppDeactivatedEvent                       sent when it loses activation
//   TScreenResolutionChangedEvent              sent on a display change
//   TKeyboardLanguageChangedEvent              sent on an input language change
//   THardwareDevicesConnectedOrRemovedEvent    sent when audio or MIDI hardware may have changed
//   TClipboardContentChangedEvent              sent whenever the application clipboard changes
//   TBeforeSwitchingWindowedModeEvent,
//   TAfterSwitchingWindowedModeEvent           sent around a switch to or from full screen
//   TAppReleasesDocumentEvent                  sent before the application drops its document
//   TAppCreatedNewDocumentEvent                sent when a new, template or loaded document is current
//   TAppPrepareSavingDocumentEvent             sent before the document is written
//   TAppFinishSavingDocumentEvent              sent after a successful save (never after a failed one)

#include "app/events/ApplicationEvent.h"

#define LUMBO_DECLARE_APPLICATION_EVENT(Name)                               \
  class Name : public TApplicationEvent {                                   \
  public:                                                                   \
    Name() : TApplicationEvent(TApplicationEvent::kApplicationEvents) {}   \
  }

LUMBO_DECLARE_APPLICATION_EVENT(TBeginOfNewFrameEvent);
LUMBO_DECLARE_APPLICATION_EVENT(TEndOfFrameEvent);
LUMBO_DECLARE_APPLICATION_EVENT(TGuiIdleEvent);
LUMBO_DECLARE_APPLICATION_EVENT(TAppActivatedEvent);
LUMBO_DECLARE_APPLICATION_EVENT(TAppDeactivatedEvent);
LUMBO_DECLARE_APPLICATION_EVENT(TScreenResolutionChangedEvent);
LUMBO_DECLARE_APPLICATION_EVENT(TKeyboardLanguageChangedEvent);
LUMBO_DECLARE_APPLICATION_EVENT(THardwareDevicesConnectedOrRemovedEvent);
LUMBO_DECLARE_APPLICATION_EVENT(TClipboardContentChangedEvent);
LUMBO_DECLARE_APPLICATION_EVENT(TAfterSwitchingWindowedModeEvent);
LUMBO_DECLARE_APPLICATION_EVENT(TAppReleasesDocumentEvent);
LUMBO_DECLARE_APPLICATION_EVENT(TAppCreatedNewDocumentEvent);
LUMBO_DECLARE_APPLICATION_EVENT(TAppPrepareSavingDocumentEvent);
LUMBO_DECLARE_APPLICATION_EVENT(TAppFinishSavingDocumentEvent);

#undef LUMBO_DECLARE_APPLICATION_EVENT

// A listener sets mCancel to keep the current window mode.
class TBeforeSwitchingWindowedModeEvent : public TApplicationEvent {
public:
  TBeforeSwitchingWindowedModeEvent() : TApplicationEvent(TApplicationEvent::kApplicationEvents) {}
  bool mCancel = false;
};
