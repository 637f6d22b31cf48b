#pragma once

// TOscMapper: the OSC action mapping of a song, created with it.
//
// The process-wide OSC switch: while it is off, no song loads the OSC action script and no
// OSC server starts. It is on when the library is loaded; the plug-in's API start-up turns it
// off before any song exists. Any thread may read it.

#include "base/core/WeakPtr.h"
#include "document/DocumentNode.h"

class TKorvaneSong;

class TOscMapper : public TDocumentNode {
public:
  explicit TOscMapper(TKorvaneSong* song);
  ~TOscMapper() override;

private:
  TWeakPtr<TKorvaneSong> mSong;
};

void SetOscSwitch(bool on);
bool IsOscSwitchOn();
