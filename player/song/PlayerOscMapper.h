#pragma once

// TPlayerOscMapper: the audio side of the song's OSC mapping, owned by the playing song. It
// ties the instance's OSC server (player/song/PlayerOscServer.h) to the song's TOscMapper,
// gives the mapping the server's built-in messages, plays them, and restarts the server when
// one of the three OSC preferences changes.
//
//   construction  the process's first mapper starts the server (StartOscServer); a later one
//                 attaches itself to the server there is. The mapping gets the built-in
//                 descriptions (BuiltInMessages) and rebuilds its list of all messages.
//   Dispatch      (Audio role) an address without the prefix, compared whole and with case:
//                 "/trigger/midi" with 1 argument sends the MIDI message of its number (the
//                 status in the lowest byte, then the two data bytes; a "m" argument's 4 bytes
//                 read big-endian) through the device layer's MIDI input, as from the port
//                 "Korvane OSC Device"; "/trigger/note_on" with 4 (instrument, track, note,
//                 velocity) and "/trigger/note_off" with 3 (instrument, track, note) play on
//                 the live input at once, instrument and track counted from 1 (0 and below
//                 are the selected ones), note and velocity limited to 0 … 127 (the live input
//                 drops notes above 119). All arguments are read before anything plays; one
//                 that is no number stops the message (false). Every message then goes to the
//                 mapping, on the GUI role, marked handled when a built-in played it.
//   preferences   a change of mOscServerEnabled, mOscServerPort or mOscServerProtocol reaches
//                 the mapper on the Audio role, which posts the restart to the GUI role: the
//                 audio thread never waits for the socket layer. Changes that come together
//                 cost one restart.
//   destruction   detaches the mapper from the server when it is the attached one.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"
#include "model/song/OscMapper.h"
#include "player/song/PlayerOscServer.h"

#include <vector>

class TObservable;
class TOscRestartRequest;
class TPlayerSong;
class TSocketMessageBuffer;

class TPlayerOscMapper final : public TAudioObject, public TPlayerOscMessageTarget {
public:
  TPlayerOscMapper(TPlayerSong* song, TOscMapper* mapper);
  ~TPlayerOscMapper() override;

  TOscMapper& DocumentMapper() const override { return *mpDocumentMapper; }
  TPlayerSong* Song() const { return mpSong; }

  // The descriptions of the built-in messages, in their order.
  static std::vector<TOscMapper::TMessageDescription> BuiltInMessages();

  // Audio role: the message's address without the prefix. False, with nothing played and
  // nothing posted, when an argument of a built-in message is no number.
  bool Dispatch(TSocketMessageBuffer& buffer, const char* address,
                const TOpenSoundControl::TReceivedMessage& message) override;

  // The messages posted to the mapping and not yet run.
  TOscPostBudget& PostedMessages() { return *mpPostedMessages; }

  // Audio role: code 3 of a preference posts the restart.
  void ScheduleRestart();

private:
  TPlayerSong* mpSong;
  TPtr<TOscMapper> mpDocumentMapper;
  // The name of the MIDI input the raw MIDI comes from, made once (no text is made on the
  // audio thread).
  TString mMidiPortName;
  TPtr<TOscPostBudget> mpPostedMessages;
  // One posted restart at a time: set by the Audio role, cleared when the restart runs.
  TPtr<TOscRestartRequest> mpRestart;
};

// The playing song's mapper, or null without a playing song. Defined beside the song, which
// owns it.
TPlayerOscMapper* PlayingSongOscMapper();

// The first-mapper flag: set when the library is loaded; the first mapper clears it and starts
// the server. Tests set it again.
void SetFirstOscMapperFlag(bool set);
