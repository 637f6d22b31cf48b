/*
 * Connects a song's OSC mapping to the running server: it attaches on construction, plays the
 * built-in trigger messages and has the server rebuilt when an OSC preference changes. Packets
 * come from the server to Dispatch on the Audio role, which plays a built-in at once and then
 * posts the message to the mapping on the GUI role. Restarts go the same way, from ScheduleRestart
 * through a command to StartOscServer. The two roles share the pending flag of the restart request
 * and the budget of posted messages, both held by counted references so that queued commands can
 * outlive the mapper.
 */
#include "player/song/PlayerOscMapper.h"

#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/PlayerNoteInput.h"
#include "player/net/SocketMessageBuffer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

// The restart a mapper posted and that has not run yet.
class TOscRestartRequest : public TReferenceCountable {
public:
  std::atomic<bool> mPending{false};
};

namespace {

std::atomic<bool> gFirstOscMapper{true};

constexpr int kOscMidiArguments = 1;
constexpr int kOscNoteOnArguments = 4;
constexpr int kOscNoteOffArguments = 3;

// The mapper the server restarts with: the one attached to the running server, else the
// playing song's.
TPlayerOscMessageTarget* RestartingOscMapper() {
  // This runs before StartOscServer takes the old server down, so the mapper attached to it is
  // carried over to the new one. With the server switched off there is none to ask, and the
  // playing song's mapper is used.
  if (TPlayerOscServer* server = GetOscServer()) {
    if (TPlayerOscMessageTarget* mapper = server->Mapper()) {
      return mapper;
    }
  }
  return PlayingSongOscMapper();
}

// Restarts the server on the GUI role. It holds the request and never the mapper, which may be
// on its way out while its notifier posts this.
class TOscServerRestartCommand : public TCommand {
public:
  explicit TOscServerRestartCommand(TOscRestartRequest* request) : mpRequest(request) {}
  void Execute() override {
    // Cleared before the start, not after it: a preference that changes while the server is
    // starting then posts another restart instead of being swallowed by this one.
    mpRequest->mPending.store(false, std::memory_order_release);
    StartOscServer(RestartingOscMapper());
  }

private:
  TPtr<TOscRestartRequest> mpRequest;
};

// Instrument and track arguments count from 1; 0 and below stand for the selected one (-1).
int OscTargetIndex(int32_t argument) { return argument > 0 ? argument - 1 : -1; }

int OscMidiValue(int32_t argument) { return std::clamp(argument, 0, 127); }

}  // namespace

// The addresses and the argument counts (1, 4 and 3) must agree with the comparisons in Dispatch,
// which does not read this list.
std::vector<TOscMapper::TMessageDescription> TPlayerOscMapper::BuiltInMessages() {
  return {
      {TString(u"/trigger/midi"),
       {TString(u"number")},
       TString(u"Trigger a raw MIDI event. arg#1: the MIDI event as number")},
      {TString(u"/trigger/note_on"),
       {TString(u"number"), TString(u"number"), TString(u"number"), TString(u"number")},
       TString(u"Trigger a Note-On. arg#1: instrument (-1 for the currently selected one), arg#2: track (again -1 for "
               u"the selected one). arg#3: note value (0-119), arg#4: velocity (0-127)")},
      {TString(u"/trigger/note_off"),
       {TString(u"number"), TString(u"number"), TString(u"number")},
       TString(u"Trigger a Note-Off. arg#1: instrument (-1 for the currently selected one), arg#2: track (again -1 for "
               u"the selected one). arg#3: note value (0-119).")},
  };
}

// Runs on the GUI role, which StartOscServer and SetMapper both assert. The members are set before
// the body because both calls use DocumentMapper() at once.
TPlayerOscMapper::TPlayerOscMapper(TPlayerSong* song, TOscMapper* mapper)
    : mpSong(song),
      mpDocumentMapper(mapper),
      mMidiPortName(ExpandProductPlaceholders(TString(u"Korvane OSC Device"))),
      mpPostedMessages(new TOscPostBudget()),
      mpRestart(new TOscRestartRequest()) {
  // The exchange lets a single mapper see true. StartOscServer reports a failed start itself, so a
  // port that cannot be bound does not stop the construction. With the server disabled, a later
  // mapper finds nothing to attach to and is picked up by the next restart.
  if (gFirstOscMapper.exchange(false, std::memory_order_acq_rel)) {
    StartOscServer(this);
  } else if (TPlayerOscServer* server = GetOscServer()) {
    server->SetMapper(this);
  }
  mapper->SetBuiltInMessages(BuiltInMessages());
  if (TPlayerPrefs* prefs = TPlayerPrefs::Instance()) {
    prefs->mOscServerEnabled.AddDidChangeNotifier<&TPlayerOscMapper::ScheduleRestart>(this);
    prefs->mOscServerPort.AddDidChangeNotifier<&TPlayerOscMapper::ScheduleRestart>(this);
    prefs->mOscServerProtocol.AddDidChangeNotifier<&TPlayerOscMapper::ScheduleRestart>(this);
  }
}

TPlayerOscMapper::~TPlayerOscMapper() {
  // Waits for the server's mapper lock, so a packet being dispatched to this mapper ends before
  // its members go.
  if (TPlayerOscServer* server = GetOscServer()) {
    server->DetachMapper(this);
  }
}

void TPlayerOscMapper::ScheduleRestart() {
  // Whoever finds the flag already set leaves, since the queued restart reads the preferences when
  // it runs: changing port and protocol together posts one command.
  if (mpRestart->mPending.exchange(true, std::memory_order_acq_rel)) {
    return;
  }
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  TCommand* restart = new TOscServerRestartCommand(mpRestart.Get());
  if (!restart || !communicator) {
    const TPtr<TCommand> discarded(restart);
    // Without this reset the flag would stay set with no command to clear it, and later preference
    // changes would be ignored.
    mpRestart->mPending.store(false, std::memory_order_release);
    return;
  }
  communicator->PostCommand(kThreadRoleGui, restart);
}

bool TPlayerOscMapper::Dispatch(TSocketMessageBuffer& buffer, const char* address,
                                const TOpenSoundControl::TReceivedMessage& message) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  const int count = message.ArgumentCount();
  const bool midi = count == kOscMidiArguments && std::strcmp(address, "/trigger/midi") == 0;
  const bool noteOn = count == kOscNoteOnArguments && std::strcmp(address, "/trigger/note_on") == 0;
  const bool noteOff = count == kOscNoteOffArguments && std::strcmp(address, "/trigger/note_off") == 0;
  const bool handled = midi || noteOn || noteOff;
  if (handled) {
    // Every argument is read before anything plays.
    int32_t values[kOscNoteOnArguments] = {};
    TOpenSoundControl::TArgumentReader reader(message);
    TOpenSoundControl::TReceivedArgument argument;
    // The array has room for the longest built-in. A note-off stops at its third argument and
    // leaves the fourth value 0, which is not used then. An unreadable argument returns before the
    // budget is touched.
    for (int32_t& value : values) {
      if (!reader.Next(argument)) {
        break;
      }
      if (midi && argument.Tag() == 'm') {
        value = static_cast<int32_t>(argument.BigEndian32());
      } else if (!argument.ReadInt32(value)) {
        return false;
      }
    }
    if (midi) {
      // The lowest byte goes first: the number 4209808 is 0x403C90 and gives the bytes 0x90, 0x3C,
      // 0x40, a note-on for note 60 with velocity 64. The top byte is ignored.
      const uint32_t bits = static_cast<uint32_t>(values[0]);
      const uint8_t bytes[3] = {static_cast<uint8_t>(bits & 0xFF), static_cast<uint8_t>((bits >> 8) & 0xFF),
                                static_cast<uint8_t>((bits >> 16) & 0xFF)};
      if (TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance()) {
        devices->ReceiveExternalMidi(mMidiPortName, bytes, 0);
      }
    } else if (TPlayerNoteInput* input = TPlayerNoteInput::Instance()) {
      // The arguments 1, 0, 60, 200 of a note-on become instrument 0, the selected track (-1),
      // note 60 and velocity 127.
      const int instrument = OscTargetIndex(values[0]);
      const int track = OscTargetIndex(values[1]);
      const int note = OscMidiValue(values[2]);
      if (noteOn) {
        input->ProcessNoteOn(instrument, track, -1, note, OscMidiValue(values[3]), TPlayerNoteInput::kOscFlags,
                             TPlayerNoteInput::kSourceExternal);
      } else {
        input->ProcessNoteOff(instrument, track, note, TPlayerNoteInput::kOscFlags,
                              TPlayerNoteInput::kSourceExternal);
      }
    }
  }
  // Messages that are no built-in, or have another argument count, get here with handled false.
  // When the budget is used up the mapping misses the message, but the result is still true: false
  // would log a parse error.
  if (mpPostedMessages->Take()) {
    PostBudgetedOscCommand(*mpPostedMessages,
                           new TPlayerOscServerProcessMessageCommand(mpDocumentMapper.Get(), mpPostedMessages.Get(),
                                                                     &buffer, address, message, handled));
  }
  return true;
}

void SetFirstOscMapperFlag(bool set) { gFirstOscMapper.store(set, std::memory_order_release); }
