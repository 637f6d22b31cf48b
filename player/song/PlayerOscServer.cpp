/*
 * Receives OSC packets on a loopback socket, strips the product prefix from their addresses and
 * hands them to the attached mapper, and starts and stops that server on the GUI role. Received
 * data is handled on the Audio role, where nothing is logged directly: errors, status lines and
 * mapping work become commands posted to the GUI role. The mapper pointer is shared by both roles
 * and guarded by mMapperLock, which stays locked while a packet is dispatched. Commands that may
 * come in floods are limited by budgets, whose places are returned when the commands are
 * destroyed.
 */
#include "player/song/PlayerOscServer.h"

#include "base/core/LogEntry.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/OscMapper.h"
#include "player/PlayerSongEngine.h"
#include "player/net/Sockets.h"

#include <netinet/in.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// "/" and the product name in lower case, made when the library is loaded.
struct TOscAddressPrefix {
  TOscAddressPrefix() {
    std::size_t length = 0;
    mText[length++] = '/';
    // The bound keeps one place for the closing zero: of 64 characters, one is the slash, up to 62
    // come from the name and the last is the zero. Only A to Z are changed, so the result does not
    // depend on a locale.
    for (const char* name = kProductName; *name && length + 1 < mText.size(); ++name) {
      mText[length++] = *name >= 'A' && *name <= 'Z' ? static_cast<char>(*name - 'A' + 'a') : *name;
    }
    mText[length] = 0;
    mLength = length;
  }
  std::array<char, 64> mText{};
  std::size_t mLength = 0;
};

const TOscAddressPrefix kOscAddressPrefix;

// Made in the one creation that StartOscServer asks for: its failure goes to the caller. A
// storage made later for another instance builds its own server too (not started), and one
// that cannot bind gets none instead of failing the instance's start.
__attribute__((tls_model("initial-exec"))) thread_local bool tStartingOscServer = false;

// The added reference belongs to the storage slot and is released by DestroyInstance. Outside
// StartOscServer a failure ends here as null, so callers of GetOscServer() must expect null.
TPlayerOscServer* MakeOscServer() {
  if (tStartingOscServer) {
    TPlayerOscServer* server = new TPlayerOscServer();
    server->AddReference();
    return server;
  }
  try {
    TPlayerOscServer* server = new TPlayerOscServer();
    server->AddReference();
    return server;
  } catch (const TReadableException&) {
    // Logged when it was made; the slot the constructor filled is empty again.
    SetGlobalStorageSlot(TPlayerOscServer::SlotIndex(), nullptr);
    return nullptr;
  }
}

// Without preferences, or with any value but TCP, the server uses UDP.
int PreferredProtocol() {
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  return prefs && prefs->mOscServerProtocol.EnumValue() == kSocketProtocolTcp ? kSocketProtocolTcp
                                                                               : kSocketProtocolUdp;
}

uint16_t PreferredPort() {
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  // Keeps the low 16 bits of the preference, the width of a port number.
  return prefs ? static_cast<uint16_t>(prefs->mOscServerPort.Value() & 0xFFFF) : 8000;
}

// Takes over the command in either case. A discarded one is destroyed here, which also returns its
// place in a budget; a null command is harmless.
void PostToGui(TCommand* command) {
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (command && communicator) {
    communicator->PostCommand(kThreadRoleGui, command);
  } else {
    const TPtr<TCommand> discarded(command);
  }
}

void LogOsc(const TString& text) { WriteLogEntry(TString(u"OSC"), text); }

// Tells how many of the budget's lines were dropped since the last telling (GUI role).
void LogDroppedOscLines(TOscPostBudget& budget, const char16_t* what) {
  if (const int64_t dropped = budget.TakeDropped()) {
    LogOsc(FormatWithArguments(TString(what), UInt64ToString(static_cast<uint64_t>(dropped))));
  }
}

// "Socket ERROR" in the log, and, with a mapping, the error as its status line.
class TOscSocketErrorCommand : public TCommand {
public:
  TOscSocketErrorCommand(TOscMapper* mapper, const TSocketException& error) : mpMapper(mapper), mError(error) {}
  void Execute() override {
    if (mpMapper) {
      mpMapper->AddLogEntry(TOscMapper::kLogServerStatus, TString(u"Error: ") + mError.Message());
    }
    LogOsc(FormatWithString(TString(u"Socket ERROR: '%s'"), mError.Message()));
  }

private:
  TPtr<TOscMapper> mpMapper;
  // A copy, since OnError gets its error by reference and the command runs later on another role.
  TSocketException mError;
};

class TOscClientConnectedCommand : public TCommand {
public:
  TOscClientConnectedCommand(TOscMapper* mapper, TSocketClient* client) : mpMapper(mapper), mpClient(client) {}
  void Execute() override {
    mpMapper->AddLogEntry(TOscMapper::kLogServerStatus,
                          TString(u"Client ") + mpClient->PeerAddress() + TString(u":") +
                              IntToString(static_cast<int32_t>(mpClient->PeerPort()), TString(u"%u")) +
                              TString(u" connected"));
  }

private:
  TPtr<TOscMapper> mpMapper;
  // Held so that the address and port can still be read if the client has disconnected before the
  // command runs.
  TPtr<TSocketClient> mpClient;
};

// "Error while parsing OSC message: <address> (<reason>)" under "OSC".
class TOscParseErrorCommand : public TCommand {
public:
  TOscParseErrorCommand(TOscPostBudget* budget, TSocketMessageBuffer* buffer, const char* address, const char* reason)
      : mpBudget(budget), mpBuffer(buffer), mAddress(address), mReason(reason) {}
  // In the destructor rather than in Execute, so the place comes back even when the command is
  // discarded without running.
  ~TOscParseErrorCommand() override { mpBudget->GiveBack(); }
  void Execute() override {
    LogOsc(TString(u"Error while parsing OSC message: ") + TString(mAddress, TString::kEncodingUtf8) + TString(u" (") +
           TString(mReason) + TString(u")"));
    LogDroppedOscLines(*mpBudget, u"Dropped %s lines of OSC messages that could not be parsed");
  }

private:
  TPtr<TOscPostBudget> mpBudget;
  // Never read, just held: mAddress is a bare pointer to the received message's address and needs
  // the buffer to stay alive.
  TPtr<TSocketMessageBuffer> mpBuffer;
  const char* mAddress;
  // Not copied either, so pass text that outlives the command, as the TOpenSoundControl constants
  // do.
  const char* mReason;
};

}  // namespace

// ---- the server

const char* TPlayerOscServer::AddressPrefix() { return kOscAddressPrefix.mText.data(); }

// Protocol and port are read once, here, which is why a changed preference needs a new server. The
// reuse option has to be set before Bind to have an effect on it, and the local address is known
// only after it. The loopback address limits senders to this machine. The server does not run
// until Start is called.
TPlayerOscServer::TPlayerOscServer() : TSocketServer(PreferredProtocol()), mpLogLines(new TOscPostBudget()) {
  SetTargetRole(kThreadRoleAudio);
  Register();
  SetPortReusable();
  SetNonBlocking();
  Bind(INADDR_LOOPBACK, PreferredPort());
  FetchLocalAddress();
  Listen();
}

void TPlayerOscServer::SetMapper(TPlayerOscMessageTarget* mapper) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  {
    const TSpinLockGuard guard(&mMapperLock);
    mpMapper = mapper;
  }
  if (mapper) {
    // Before Start this stores false; StartOscServer sets it to true once Start has returned.
    mapper->DocumentMapper().mServerRunning = IsRunning();
  }
}

void TPlayerOscServer::DetachMapper(TPlayerOscMessageTarget* mapper) {
  const TSpinLockGuard guard(&mMapperLock);
  // The test matters when songs change: if a newer mapper has attached itself, the old one's
  // destruction must not detach it.
  if (mpMapper == mapper) {
    mpMapper = nullptr;
  }
}

TPlayerOscMessageTarget* TPlayerOscServer::Mapper() {
  const TSpinLockGuard guard(&mMapperLock);
  return mpMapper;
}

// Takes no lock itself: call it with mMapperLock held, as OnError and OnAccepted do, until the
// command has its own reference to the mapping.
TOscMapper* TPlayerOscServer::AttachedDocumentMapper() const {
  return mpMapper ? &mpMapper->DocumentMapper() : nullptr;
}

void TPlayerOscServer::SplitReceived(TSocketClient& client, const uint8_t* bytes, std::size_t count,
                                     TBuffers& buffers) {
  TOpenSoundControl::CutReceivedPackets(client, bytes, count, buffers);
}

void TPlayerOscServer::OnError(const TSocketException& error) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  const TSpinLockGuard guard(&mMapperLock);
  // The mapping may be null here; the command then writes just the log entry.
  PostToGui(new TOscSocketErrorCommand(AttachedDocumentMapper(), error));
}

void TPlayerOscServer::OnAccepted(TSocketClient& client) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  const TSpinLockGuard guard(&mMapperLock);
  // The command uses its mapping without a test, so without one nothing is posted.
  if (TOscMapper* mapper = AttachedDocumentMapper()) {
    PostToGui(new TOscClientConnectedCommand(mapper, &client));
  }
}

void TPlayerOscServer::OnMessage(TSocketClient& client, TSocketMessageBuffer& buffer) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  // Held while the packet's messages are dispatched: a mapper that detaches waits for them.
  const TSpinLockGuard guard(&mMapperLock);
  // A packet that comes without a mapper or during the engine's setup is dropped, not kept for
  // later. ProcessMessage relies on this test and on the lock when it uses mpMapper.
  if (mpMapper && !IsPlayerEngineSettingUp()) {
    ProcessCheckedPacket(buffer);
  }
}

void TPlayerOscServer::ProcessMessage(TSocketMessageBuffer& buffer, const TOpenSoundControl::TReceivedMessage& message) {
  const char* address = message.AddressPattern();
  // The comparison heeds case. A match also proves that the address is at least as long as the
  // prefix, so the offset below stays inside the text: with the prefix "/abc", "/abc/trigger/midi"
  // reaches Dispatch as "/trigger/midi".
  if (std::strncmp(address, kOscAddressPrefix.mText.data(), kOscAddressPrefix.mLength) != 0) {
    PostParseError(buffer, message, TOpenSoundControl::kWrongTypeOfMessage);
    return;
  }
  if (!mpMapper->Dispatch(buffer, address + kOscAddressPrefix.mLength, message)) {
    PostParseError(buffer, message, TOpenSoundControl::kWrongArgumentType);
  }
}

void TPlayerOscServer::PostParseError(TSocketMessageBuffer& buffer, const TOpenSoundControl::TReceivedMessage& message,
                                      const char* reason) {
  // A place is taken before the command is made, so a flood of bad messages cannot fill the GUI
  // queue. Dropped lines are reported by a later command that does run.
  if (!mpLogLines->Take()) {
    return;
  }
  PostBudgetedOscCommand(*mpLogLines,
                         new TOscParseErrorCommand(mpLogLines.Get(), &buffer, message.AddressPattern(), reason));
}

// ---- the commands

TPlayerOscServerStatusLogCommand::TPlayerOscServerStatusLogCommand(TOscMapper* mapper, int kind, const TString& text)
    : mpMapper(mapper), mKind(kind), mText(text) {}

// Needs a mapping; PostOscStatusLine makes no command without one.
void TPlayerOscServerStatusLogCommand::Execute() { mpMapper->AddLogEntry(mKind, mText); }

TPlayerOscServerProcessMessageCommand::TPlayerOscServerProcessMessageCommand(
    TOscMapper* mapper, TOscPostBudget* budget, TSocketMessageBuffer* buffer, const char* address,
    const TOpenSoundControl::TReceivedMessage& message, bool handled)
    : mpMapper(mapper), mpBudget(budget), mpBuffer(buffer), mAddress(address), mMessage(message), mHandled(handled) {}

TPlayerOscServerProcessMessageCommand::~TPlayerOscServerProcessMessageCommand() { mpBudget->GiveBack(); }

// Reads the arguments again from the held message and copies each tag with its raw bytes, so the
// allocations happen on the GUI role and not while the Audio role dispatches.
void TPlayerOscServerProcessMessageCommand::Execute() {
  std::vector<TOscMapper::TArgument> arguments;
  arguments.reserve(static_cast<std::size_t>(mMessage.ArgumentCount()));
  TOpenSoundControl::TArgumentReader reader(mMessage);
  TOpenSoundControl::TReceivedArgument argument;
  while (reader.Next(argument)) {
    TOscMapper::TArgument converted;
    converted.mTag = argument.Tag();
    converted.mData.assign(argument.ValueBytes(), argument.ValueBytes() + argument.ValueSize());
    arguments.push_back(std::move(converted));
  }
  mpMapper->ProcessMessage(TString(mAddress, TString::kEncodingUtf8), arguments, mHandled);
  LogDroppedOscLines(*mpBudget, u"Dropped %s OSC messages: the song's OSC mapping does not keep up");
}

// Call this after a successful Take on the same budget. The place then goes back exactly once:
// here for a null command, otherwise in the command's destructor.
void PostBudgetedOscCommand(TOscPostBudget& budget, TCommand* command) {
  if (!command) {
    // Never made, so it gives nothing back itself.
    budget.GiveBack();
  }
  PostToGui(command);
}

void PostOscStatusLine(TOscMapper* mapper, const TString& text) {
  // Start and stop may run without a mapper, so a null mapping is accepted and the line is left
  // out.
  if (mapper) {
    PostToGui(new TPlayerOscServerStatusLogCommand(mapper, TOscMapper::kLogServerStatus, text));
  }
}

// ---- start and stop

TPlayerOscServer* GetOscServer() { return TPlayerOscServer::Instance(); }

void StopOscServer() {
  TPlayerOscServer* server = GetOscServer();
  // Without a server this returns before the role check.
  if (!server) {
    return;
  }
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TPlayerOscMessageTarget* mapper = server->Mapper();
  // Fetched before the try block because the error path reports to the same mapping.
  TOscMapper* document = mapper ? &mapper->DocumentMapper() : nullptr;
  try {
    if (document) {
      document->mServerRunning = false;
      PostOscStatusLine(document, TString(u"Stopping Server..."));
    }
    // An error from Stop is reported below and goes no further, so DestroyInstance still runs.
    server->Stop();
  } catch (const TReadableException& exception) {
    PostOscStatusLine(document, TString(u"Error: ") + exception.Message());
    ShowStatusMessage(FormatWithString(TString(u"Failed to stop the OSC server\n\nError:'%s'"), exception.Message()), 1);
  }
  // The slot's reference goes; a thread that did not stop still holds the server.
  TPlayerOscServer::DestroyInstance();
}

void StartOscServer(TPlayerOscMessageTarget* mapper) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The old server goes even when the new one will not start: switching the preference off is a
  // restart that ends after this step.
  if (GetOscServer()) {
    StopOscServer();
  }
  TOscMapper* document = mapper ? &mapper->DocumentMapper() : nullptr;
  try {
    const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
    if (IsOscSwitchOn() && prefs && prefs->mOscServerEnabled.Value()) {
      PostOscStatusLine(document, TString(u"Starting Server..."));
      TPlayerOscServer* server = nullptr;
      {
        tStartingOscServer = true;
        // The guard clears the flag even when the creation throws. Left set, it would let a later
        // creation on this thread throw at a caller that expects null.
        struct TReset {
          ~TReset() { tStartingOscServer = false; }
        } reset;
        server = TPlayerOscServer::CreateInstanceFrom(&MakeOscServer);
      }
      // Attached before the start, so the first packet already finds its mapper.
      server->SetMapper(mapper);
      server->Start();
      if (document) {
        document->mServerRunning = true;
        PostOscStatusLine(document, TString(u"Server is up and running."));
      }
    } else if (document) {
      document->mServerRunning = false;
    }
  } catch (const TReadableException& exception) {
    if (document) {
      document->mServerRunning = false;
      PostOscStatusLine(document, TString(u"Error: ") + exception.Message());
    }
    ShowStatusMessage(FormatWithString(TString(u"Failed to start the OSC server. Please try changing the servers port and "
                                               u"check your systems firewall/security settings:\n\nError:'%s'"),
                                       exception.Message()),
                      1);
  }
}
