#pragma once

// TMidiMapper: the MIDI action mapping of a song, created with it. This form also keeps the
// song's parameter mappings that code registers with it and finds them by MIDI message.
//
// The process-wide MIDI action script switch: while it is off, no song loads or runs the MIDI
// action script. It is on when the library is loaded; the plug-in's API start-up turns it off
// before any song exists. Any thread may read it.

#include "base/core/WeakPtr.h"
#include "document/DocumentNode.h"

#include <vector>

class TFilterDevice;
class TKorvaneSong;
class TMidiMapping;

class TMidiMapper : public TDocumentNode {
public:
  explicit TMidiMapper(TKorvaneSong* song);
  ~TMidiMapper() override;

  // The registered parameter mappings (those still alive) whose mode, channel and controller
  // number or note equal the arguments, in registration order.
  std::vector<TWeakPtr<TMidiMapping>> FindMappings(int mappingMode, int channel, int ccNumberOrNote) const;
  void RegisterParameterMapping(TMidiMapping* mapping);
  // Every parameter of the device whose MIDI mapping names a message that the song maps
  // already loses its mapping: a device coming into the song never brings a second mapping
  // of one message.
  void RemoveMappingsOfMappedMessages(TFilterDevice& device) const;

private:
  TWeakPtr<TKorvaneSong> mSong;
  std::vector<TWeakPtr<TMidiMapping>> mParameterMappings;
};

void SetMidiActionScriptSwitch(bool on);
bool IsMidiActionScriptSwitchOn();
