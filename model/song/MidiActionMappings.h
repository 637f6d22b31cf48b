#pragma once

// TMidiActionMappings: one binding of MIDI messages to a script action of the song's MIDI
// action script: the action's name and the mappings that fire it. While a mapping is in the
// binding an invoker sits in its handlers, so that the MIDI side's note-on, note-off and
// controller calls (on the GUI role) reach the song's TMidiMapper with the binding's current
// action name. A binding outside a song's mapper invokes nothing.
//
// GUI thread.

#include "base/core/Ptr.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/ObservableValue.h"
#include "document/Observer.h"
#include "model/devices/MidiMapping.h"

#include <vector>

// The calls a binding's invoker makes on the song's MIDI mapper (TMidiMapper implements it): the
// action of the binding, fired by the mapping's message.
class TMidiActionInvocations {
public:
  virtual void InvokeNoteOnAction(const TString& action, const TMidiMapping& mapping, int velocity) = 0;
  virtual void InvokeNoteOffAction(const TString& action, const TMidiMapping& mapping) = 0;
  virtual void InvokeControllerAction(const TString& action, const TMidiMapping& mapping, int value) = 0;

protected:
  TMidiActionInvocations() = default;
  virtual ~TMidiActionInvocations() = default;
  TMidiActionInvocations(const TMidiActionInvocations&) = delete;
  TMidiActionInvocations& operator=(const TMidiActionInvocations&) = delete;
};

class TMidiActionMappings : public TDocumentNode {
public:
  // Binds one mapping to the action: installs itself as the mapping's handlers and keeps a
  // copy of the action name; resets the handlers when it goes.
  class TActionInvoker : public TObserver {
  public:
    TActionInvoker(TObservableBaseType<TString>& action, TMidiMapping* mapping);
    ~TActionInvoker() override;

    TMidiMapping* Mapping() const { return mpMapping.Get(); }
    const TString& Action() const { return mAction; }
    void OnNoteOn(int velocity);
    void OnNoteOff();
    void OnController(int value);
    // Stops watching the action and resets the mapping's handlers.
    void Release();

  private:
    static void NoteOnHandler(void* invoker, int velocity);
    static void NoteOffHandler(void* invoker);
    static void ControllerHandler(void* invoker, int value);
    void OnActionChanged(TObservable* sender, int code);
    // The first node above the mapping's binding that is no list: the song's mapper, or null.
    TMidiActionInvocations* OwningMapper() const;

    TObservableBaseType<TString>* mpActionValue;
    TString mAction;
    TPtr<TMidiMapping> mpMapping;
  };

  TMidiActionMappings();
  ~TMidiActionMappings() override;

  TDocumentList<TMidiMapping>& MidiMappings() { return *mpMidiMappings; }
  int InvokerCount() const { return static_cast<int>(mInvokers.size()); }

  TObservableBaseType<TString> mAction;

private:
  void OnMappingAdded(TObservable* sender, int code);
  void OnMappingRemoved(TObservable* sender, int code);

  TPtr<TDocumentList<TMidiMapping>> mpMidiMappings;
  std::vector<TPtr<TActionInvoker>> mInvokers;
};
