// The OSC server of an instance with its engine, against real clients (python3 and liblo's
// oscsend) on 127.0.0.1: the built-in messages play the live input and the MIDI input, every
// message reaches the song's mapping, the status lines, the restart after a preference change
// (never on the Audio role), a busy port, the loopback binding, the OSC switch, and a flood.

#include "base/desktop/StatusMessages.h"
#include "base/threads/Thread.h"
#include "model/song/OscMapper.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "player/song/PlayerOscServer.h"
#include "player/song/PlayerOscMapper.h"
#include "tests/player/PlayerSongRoutingTestSupport.h"
#include "tests/player/net/SocketTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <string>
#include <utility>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;
using THandler = TNoteOnOffInputHandler;

// Gives only the argument bytes, in the order of the values. The type tags travel separately, so a
// case can pair these bytes with whatever tag string it wants to try.
TBytes OscInts(std::initializer_list<int32_t> values) {
  TOscBytes bytes;
  for (const int32_t value : values) {
    bytes.Int(value);
  }
  return bytes;
}

// The address must begin with its own slash, since it is appended directly to the prefix. The
// prefix is matched with its case, so the case that spells it with capitals calls OscMessage
// itself.
TBytes Lumbo(const std::string& address, const std::string& tags, const TBytes& arguments) {
  return OscMessage("/korvane lumbo" + address, tags, arguments);
}

// The process's sockets (descriptors that are sockets).
int OpenSocketCount() {
  int count = 0;
  // Walking the folder opens a descriptor of its own, but that one links to a directory and so is
  // not counted.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // With the error code overload, a descriptor that another thread closes during the walk is
    // skipped instead of throwing.
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    // The conditional applies to the whole condition: 1 is added only if the link was read and its
    // target begins with "socket:", as in "socket:[4711]".
    count += !error && target.string().rfind("socket:", 0) == 0 ? 1 : 0;
  }
  return count;
}

// A UDP port nobody uses right now.
uint16_t FreeUdpPort() {
  // The probe gives the port up when it goes out of scope. The number is therefore free at the
  // return but not reserved, and should be used soon.
  const TPtr<TSocketBase> probe(new TSocketBase(kSocketProtocolUdp));
  // Port 0 lets the system choose, so the chosen number has to be fetched from the socket before
  // Port() is read.
  probe->Bind(INADDR_LOOPBACK, 0);
  probe->FetchLocalAddress();
  return probe->Port();
}

class OscServerTest : public PlayerSongRoutingTest {
protected:
  void SetUp() override {
    PlayerSongRoutingTest::SetUp();
    // A skip leaves SetUp here, but GoogleTest still runs TearDown, so everything TearDown touches
    // must be valid without the lines below.
    if (!HasPython()) {
      GTEST_SKIP() << "python3 is missing";
    }
    LookUpOptionalThreadFunctions();
    mOscWasOn = IsOscSwitchOn();
    SetOscSwitch(true);
    SetFirstOscMapperFlag(false);
    // The handler keeps a pointer to this fixture, which is why TearDown removes it before the
    // fixture goes away.
    SetStatusHandler(&OscServerTest::OnStatus, this);
    // Room for 64 entries up front, so that recording a MIDI event does not allocate while the
    // test of the Audio role counts allocations. Clearing the vector between cases keeps that
    // room.
    Devices().mExternalMidi.reserve(64);
  }
  void TearDown() override {
    // The order matters: the server stops first, then the commands it left behind run while the
    // song and the status handler still exist, and only then are the handler and the engine taken
    // down.
    StopOscServer();
    PumpUntilIdle();
    SetStatusHandler(nullptr, nullptr);
    SetOscSwitch(mOscWasOn);
    PlayerSongRoutingTest::TearDown();
  }

  // An engine whose song's mapper runs a server of the protocol on a port the system chose.
  TPlayerEngine& Serve(int protocol) {
    // The preferences are in place before the engine is built, so that building and starting see
    // the same values. Port 0 keeps tests from colliding on a fixed number; ServerPort() tells
    // which one was given.
    Prefs().mOscServerEnabled = true;
    Prefs().mOscServerPort = 0;
    Prefs().mOscServerProtocol.SetEnumValue(static_cast<TSocketProtocol>(protocol));
    TPlayerEngine& engine = Build();
    SetPairs(engine, 1, 1);
    StartOscServer(&engine.PlayerSong().OscMapper());
    PumpUntilIdle();
    // An ASSERT cannot be used in a function that returns a value, so a failed start is recorded
    // here and the test goes on.
    EXPECT_NE(GetOscServer(), nullptr);
    return engine;
  }
  // Answers 0 while no server exists, which happens during a restart or after a failed start.
  // Callers that need a real port wait for the server first.
  static uint16_t ServerPort() { return GetOscServer() ? GetOscServer()->Port() : 0; }
  static THandler& Input() { return *THandler::Instance(); }
  TOscMapper& Mapper() const { return Song().OscMapper(); }
  // The mapping's log, oldest first, as "<kind> <text>".
  std::vector<std::string> MapperLog() const {
    std::vector<std::string> lines;
    // The mapper's log has its newest line in front. It is walked backwards here, so back() of the
    // result is the newest line.
    for (auto it = Mapper().Log().rbegin(); it != Mapper().Log().rend(); ++it) {
      lines.push_back(std::to_string(it->mKind) + " " + Utf8Of(it->mText));
    }
    return lines;
  }
  std::vector<std::string> StatusLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : MapperLog()) {
      // Kind 0 marks the lines about the server itself. The position argument 0 makes rfind match
      // at the start only, so "0 Stopping Server..." gives "Stopping Server..." and a line of kind
      // 1 or 2 is left out.
      if (line.rfind("0 ", 0) == 0) {
        lines.push_back(line.substr(2));
      }
    }
    return lines;
  }

  // The packets as files of the test's folder, named after their order.
  static std::string PacketFiles(const std::vector<TBytes>& packets) {
    // Each path is put after a space, so the result can be appended directly to the port as
    // further arguments of the script.
    std::string files;
    // Counts on through the whole process, so a later call does not overwrite the packet files of
    // an earlier one.
    static int sPacketFiles = 0;
    for (const TBytes& packet : packets) {
      const std::string path = SocketTestFolder() + "packet" + std::to_string(++sPacketFiles) + ".osc";
      // The stream is a temporary that closes at the end of the statement, so the file is complete
      // before a script opens it.
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(packet.data()),
                                                   static_cast<std::streamsize>(packet.size()));
      files += " " + path;
    }
    return files;
  }
  static std::string SendDatagrams(uint16_t port, const std::vector<TBytes>& packets) {
    // The packets have been sent when this returns, but not necessarily handled. A test has to
    // pump until it sees their effect.
    return RunPython("send-datagrams", R"(
import socket, sys
sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for path in sys.argv[2:]:
    sender.sendto(open(path, 'rb').read(), ('127.0.0.1', int(sys.argv[1])))
)",
                     std::to_string(port) + PacketFiles(packets));
  }
  // Sends the packets SLIP-framed on one connection; answers the connection's local port.
  static std::string SendStream(uint16_t port, const std::vector<TBytes>& packets) {
    // The escape byte 0xDB must be replaced before 0xC0. In the other order the 0xDB that stands
    // for an end byte would be escaped again: 0xC0 would become DB DC and then DB DD DC.
    return RunPython("send-stream", R"(
import socket, sys
peer = socket.create_connection(('127.0.0.1', int(sys.argv[1])))
print(peer.getsockname()[1])
for path in sys.argv[2:]:
    packet = open(path, 'rb').read()
    peer.sendall(b'\xc0' + packet.replace(b'\xdb', b'\xdb\xdd').replace(b'\xc0', b'\xdb\xdc') + b'\xc0')
peer.close()
)",
                     std::to_string(port) + PacketFiles(packets));
  }

  // Runs the Audio and the GUI role's commands until the condition holds (at the deadline false).
  template <class TCondition>
  bool PumpUntil(TCondition condition) {
    return EventuallyTrue([&] {
      // One thread plays both roles in turn. Audio comes first, so what it posts to the GUI role
      // is run in the same round, before the condition is looked at.
      PumpRole(kThreadRoleAudio);
      PumpRole(kThreadRoleGui);
      return condition();
    });
  }
  // The size must be taken before the packet is sent; taken later, it may already include the
  // awaited line and the wait would run to its deadline.
  bool PumpUntilMapperLogGrows(std::size_t before) {
    return PumpUntil([&] { return Mapper().Log().size() > before; });
  }

  // Static because the handler is a plain function; the context is the fixture passed to
  // SetStatusHandler.
  static void OnStatus(void* context, const TString& text, int severity) {
    static_cast<OscServerTest*>(context)->mStatus.emplace_back(Utf8Of(text), severity);
  }

  // A member rather than a local of SetUp, so it outlasts the StopOscServer call in TearDown.
  TSocketsReadyScope mReady;
  // Starts as true because TearDown writes it back even when SetUp was left by the skip before
  // reading the switch.
  bool mOscWasOn = true;
  std::vector<std::pair<std::string, int>> mStatus;
};

}  // namespace

TEST_F(OscServerTest, TheBuiltInMessagesPlayAndEveryMessageReachesTheMapping) {
  Serve(kSocketProtocolUdp);
  // The mapping knows the three built-ins.
  ASSERT_EQ(Mapper().BuiltInMessages().size(), 3u);
  EXPECT_EQ(Utf8Of(Mapper().BuiltInMessages()[1].mName), "/trigger/note_on");
  // Both selections differ from index 0, so the case with 0 and -1 cannot pass by falling back to
  // the first instrument and track.
  Song().mSelectedInstrumentIndex = 2;
  Song().mSelectedTrackIndex = 1;
  PumpUntilIdle();
  struct TCase {
    const char* mName;
    TBytes mPacket;
    // The key that sounds and its record's values; -1: no note sounds.
    int mKey;
    // The numbers in the messages count from 1 and those in the record from 0: instrument 1 is
    // recorded as 0. An instrument of 0 leaves the argument -1 and the record holds the selected
    // index, here 2.
    int mVelocity;
    int mInstrument;
    int mTrack;
    // The instrument as the message gave it, minus 1, before the selected one is put in its place.
    int mInstrumentArgument;
    // The mapping's new line ("" none) and the OSC log line ("" none).
    std::string mMapped;
    // Exactly one of mMapped and mLogged is filled in a case, because the loop uses the filled one
    // to tell when the packet has been handled.
    std::string mLogged;
    std::vector<std::string> mExternalMidi;
  };
  const std::string parseError = "OSC: Error while parsing OSC message: ";
  // Raw MIDI is read from the lowest byte up, so 0x007F3C90 plays 90 3C 7F. The argument of type m
  // is taken as the same kind of number: 0x00903C7F comes out as 7F 3C 90. Mapped lines of kind 1
  // are messages that matched a built-in with its argument count, and kind 2 are the others, such
  // as a note-on with three arguments.
  const TCase cases[] = {
      {"note-on of the first instrument and track", Lumbo("/trigger/note_on", "iiii", OscInts({1, 1, 60, 100})), 60,
       100, 0, 0, 0, "1 /trigger/note_on (4 arguments)", "", {}},
      {"0 and -1 select the selected ones", Lumbo("/trigger/note_on", "iiii", OscInts({0, -1, 61, 90})), 61, 90, 2, 1,
       -1, "1 /trigger/note_on (4 arguments)", "", {}},
      {"a float note is cut", Lumbo("/trigger/note_on", "iifi", TOscBytes().Int(1).Int(1).Float(60.9f).Int(100)), 60,
       100, 0, 0, 0, "1 /trigger/note_on (4 arguments)", "", {}},
      {"velocity 200 is 127", Lumbo("/trigger/note_on", "iiii", OscInts({1, 1, 62, 200})), 62, 127, 0, 0, 0,
       "1 /trigger/note_on (4 arguments)", "", {}},
      {"velocity -5 is 0", Lumbo("/trigger/note_on", "iiii", OscInts({1, 1, 63, -5})), 63, 0, 0, 0, 0,
       "1 /trigger/note_on (4 arguments)", "", {}},
      {"note 125 is passed on and dropped", Lumbo("/trigger/note_on", "iiii", OscInts({1, 1, 125, 100})), -1, 0, 0, 0,
       0, "1 /trigger/note_on (4 arguments)", "", {}},
      {"raw MIDI", Lumbo("/trigger/midi", "i", OscInts({0x007F3C90})), -1, 0, 0, 0, 0, "1 /trigger/midi (1 arguments)",
       "", {"Korvane OSC Device 90 3C 7F @0"}},
      {"raw MIDI of a MIDI argument", Lumbo("/trigger/midi", "m", TOscBytes().Word(0x00903C7F)), -1, 0, 0, 0, 0,
       "1 /trigger/midi (1 arguments)", "", {"Korvane OSC Device 7F 3C 90 @0"}},
      {"note-on with three arguments", Lumbo("/trigger/note_on", "iii", OscInts({1, 1, 60})), -1, 0, 0, 0, 0,
       "2 /trigger/note_on (3 arguments)", "", {}},
      {"another message of the program", Lumbo("/transport/start", "", {}), -1, 0, 0, 0, 0, "2 /transport/start", "",
       {}},
      {"the prefix with capitals", OscMessage("/Korvane Lumbo/trigger/note_on", "iiii", OscInts({1, 1, 60, 100})), -1, 0,
       0, 0, 0, "", parseError + "/Korvane Lumbo/trigger/note_on (wrong type of message)", {}},
      {"a string that is no number", Lumbo("/trigger/note_on", "siii", TOscBytes().String("x").Int(1).Int(60).Int(100)),
       -1, 0, 0, 0, 0, "", parseError + "/korvane lumbo/trigger/note_on (wrong argument type)", {}},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mName);
    // Made anew for each case, since two cases expect log lines with the same beginning and each
    // must be counted once.
    const TLogRecording log;
    Devices().mExternalMidi.clear();
    const std::size_t before = Mapper().Log().size();
    const std::string output = SendDatagrams(ServerPort(), {test.mPacket});
    // A packet gives no answer, so its trace is what the test waits for: a new line in the
    // mapping's log, or, if it is refused earlier, a line in the OSC log.
    if (!test.mMapped.empty()) {
      ASSERT_TRUE(PumpUntilMapperLogGrows(before)) << output;
      EXPECT_EQ(MapperLog().back(), test.mMapped);
    } else {
      ASSERT_TRUE(PumpUntil([&] { return TLogRecording::CountContaining(test.mLogged) == 1; })) << output;
      // Runs whatever might still be on its way, since an unchanged size proves nothing while
      // commands are waiting.
      PumpUntilIdle();
      EXPECT_EQ(Mapper().Log().size(), before) << "nothing reaches the mapping";
    }
    int sounding = 0;
    // Sums over all keys, so a note on a wrong key fails the case as well as a missing one.
    for (int key = 0; key < THandler::kNoteCount; ++key) {
      sounding += static_cast<int>(Input().ActiveNotes(key).size());
    }
    if (test.mKey >= 0) {
      ASSERT_EQ(sounding, 1);
      // Guards the front() below, which needs a record to exist.
      ASSERT_EQ(Input().ActiveNotes(test.mKey).size(), 1u);
      const THandler::TActiveLiveNote& record = Input().ActiveNotes(test.mKey).front();
      EXPECT_EQ(record.mNote, test.mKey);
      EXPECT_EQ(record.mVelocity, test.mVelocity);
      EXPECT_EQ(record.mInstrument, test.mInstrument);
      EXPECT_EQ(record.mTrack, test.mTrack);
      EXPECT_EQ(record.mInstrumentArgument, test.mInstrumentArgument);
      EXPECT_EQ(record.mSource, THandler::kSourceExternal);
    } else {
      EXPECT_EQ(sounding, 0);
    }
    EXPECT_EQ(Devices().ExternalMidiTexts(), test.mExternalMidi);
    {
      // Takes the Audio role for the reset, so that the note of this case is not counted in the
      // next one.
      const TScopedThreadRole audio(kThreadRoleAudio);
      Input().Reset();
    }
    PumpUntilIdle();
  }
}

TEST_F(OscServerTest, TheAudioRolesPartAllocatesNothing) {
  Serve(kSocketProtocolUdp);
  // One packet for each path the Audio role can take: a built-in note, a foreign message, a wrong
  // argument type and raw MIDI.
  SendDatagrams(ServerPort(), {Lumbo("/trigger/note_on", "iiii", OscInts({1, 1, 64, 100})),
                               OscMessage("/other", "i", OscInts({1})),
                               Lumbo("/trigger/note_on", "siii", TOscBytes().String("x").Int(1).Int(60).Int(100)),
                               Lumbo("/trigger/midi", "i", OscInts({0x00403C90}))});
  // Nothing is pumped until all four events wait, so the single ProcessCommands call below does
  // the work of all of them while allocations are counted.
  ASSERT_TRUE(EventuallyTrue([] { return GetOscServer()->UndeliveredEventCount() == 4; }));
  EXPECT_EQ(AudioRoleAllocations([] { TThreadCommunicator::Instance()->ProcessCommands(); }), 0);
  EXPECT_EQ(Input().ActiveNotes(64).size(), 1u);
  EXPECT_EQ(Devices().ExternalMidiTexts(), std::vector<std::string>{"Korvane OSC Device 90 3C 40 @0"});
  // Lets the remaining commands run outside the measured part. The MIDI message was sent last, so
  // its line is the newest.
  PumpUntilIdle();
  EXPECT_EQ(MapperLog().back(), "1 /trigger/midi (1 arguments)");
}

TEST_F(OscServerTest, RealClientsPlayOverUdpAndSlipFramedTcp) {
  Serve(kSocketProtocolUdp);
  // This part runs only where oscsend is installed; the TCP part needs nothing but python3.
  if (std::system("command -v oscsend > /dev/null 2>&1") == 0) {
    // The address is quoted for the shell because it contains a space. The error output is joined
    // in so that a failure shows what the client said.
    const std::string command = "oscsend localhost " + std::to_string(ServerPort()) +
                                " '/korvane lumbo/trigger/note_on' iiii 1 1 60 100 2>&1";
    const std::string output = CommandOutput(command);
    ASSERT_TRUE(PumpUntil([] { return Input().ActiveNotes(60).size() == 1; })) << command << ": " << output;
    EXPECT_EQ(Input().ActiveNotes(60).front().mVelocity, 100);
  }
  // Over TCP: a note-on and its note-off as SLIP frames on one connection.
  Prefs().mOscServerProtocol.SetEnumValue(kSocketProtocolTcp);
  // The changed preference restarts the server while the roles are pumped, so there may be no
  // server for a moment and the pointer is checked in each round.
  ASSERT_TRUE(PumpUntil([] { return GetOscServer() && GetOscServer()->Protocol() == kSocketProtocolTcp; }));
  ASSERT_TRUE(PumpUntil([&] { return !StatusLines().empty() && StatusLines().back() == "Server is up and running."; }));
  {
    // Takes away note 60, which the UDP part may have left sounding.
    const TScopedThreadRole audio(kThreadRoleAudio);
    Input().Reset();
  }
  // Taken once the server has reported that it is up, so that only the lines of the two
  // connections are counted from here.
  const std::size_t before = Mapper().Log().size();
  const std::string port = SendStream(ServerPort(), {Lumbo("/trigger/note_on", "iiii", OscInts({1, 1, 67, 100}))});
  ASSERT_TRUE(PumpUntil([] { return Input().ActiveNotes(67).size() == 1; })) << port;
  // Each call opens a connection of its own, so the note-off reaches the note started by another
  // client, and a second client line appears.
  const std::string secondPort = SendStream(ServerPort(), {Lumbo("/trigger/note_off", "iii", OscInts({1, 1, 67}))});
  // Four lines are due: a connection and a message for the note-on, then the same for the
  // note-off.
  ASSERT_TRUE(PumpUntil([&] { return Mapper().Log().size() >= before + 4; }));
  EXPECT_TRUE(Input().ActiveNotes(67).empty());
  const std::vector<std::string> log = MapperLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "0 Client 127.0.0.1:" + port + " connected"), log.end());
  EXPECT_EQ(log.back(), "1 /trigger/note_off (3 arguments)");
  StopOscServer();
  PumpUntilIdle();
  // The whole history in order: the UDP server's start and stop, then the TCP server's life. Only
  // the TCP connections leave client lines; the datagram from oscsend adds none.
  EXPECT_EQ(StatusLines(),
            (std::vector<std::string>{"Starting Server...", "Server is up and running.", "Stopping Server...",
                                      "Starting Server...", "Server is up and running.",
                                      "Client 127.0.0.1:" + port + " connected",
                                      "Client 127.0.0.1:" + secondPort + " connected", "Stopping Server..."}));
  EXPECT_FALSE(Mapper().mServerRunning.Value());
}

TEST_F(OscServerTest, APortChangeRestartsTheServerOnTheGuiRoleOnly) {
  Serve(kSocketProtocolUdp);
  const uint16_t oldPort = ServerPort();
  // A known free number is needed here instead of 0, so that the test can tell that the server
  // really moved to the requested port.
  const uint16_t newPort = FreeUdpPort();
  Prefs().mOscServerPort = newPort;
  Prefs().mOscServerEnabled = true;
  // The change reaches the mapper on the Audio role, which only posts the restart.
  PumpRole(kThreadRoleAudio);
  // The old server must still be there and running after the Audio role's turn, because stopping
  // and opening sockets would block that role.
  EXPECT_EQ(ServerPort(), oldPort);
  EXPECT_TRUE(GetOscServer()->IsRunning());
  PumpRole(kThreadRoleGui);
  PumpUntilIdle();
  EXPECT_EQ(ServerPort(), newPort);
  EXPECT_TRUE(Mapper().mServerRunning.Value());
  // Both preferences were written before the pump, and the list shows a single stop and a single
  // start.
  EXPECT_EQ(StatusLines(), (std::vector<std::string>{"Starting Server...", "Server is up and running.",
                                                     "Stopping Server...", "Starting Server...",
                                                     "Server is up and running."}));
  // The port number alone does not show that the new socket is being read, so a note has to arrive
  // through it.
  SendDatagrams(newPort, {Lumbo("/trigger/note_on", "iiii", OscInts({1, 1, 70, 100}))});
  EXPECT_TRUE(PumpUntil([] { return Input().ActiveNotes(70).size() == 1; }));
}

TEST_F(OscServerTest, ABusyPortFailsTheStartWithAWarning) {
  // Stays alive until the end of the test, which keeps the port taken during the start.
  const TPtr<TSocketBase> occupant(new TSocketBase(kSocketProtocolUdp));
  occupant->Bind(INADDR_LOOPBACK, 0);
  occupant->FetchLocalAddress();
  // Serve() is not used here because it expects a running server and asks for a port of the
  // system's choice.
  Prefs().mOscServerEnabled = true;
  Prefs().mOscServerPort = occupant->Port();
  TPlayerEngine& engine = Build();
  // Drops anything reported while the engine was built, so the comparison below sees the failed
  // start alone.
  mStatus.clear();
  StartOscServer(&engine.PlayerSong().OscMapper());
  PumpUntilIdle();
  // The same text has to appear twice: behind "Error: " in the mapping's log and inside the
  // warning shown to the user, which has severity 1.
  const std::string error = "Socket set of local port failed (WSAEADDRINUSE: 'Address already in use')";
  EXPECT_EQ(GetOscServer(), nullptr);
  EXPECT_FALSE(Mapper().mServerRunning.Value());
  EXPECT_EQ(StatusLines(), (std::vector<std::string>{"Starting Server...", "Error: " + error}));
  EXPECT_EQ(mStatus, (std::vector<std::pair<std::string, int>>{
                         {"Failed to start the OSC server. Please try changing the servers port and check your systems "
                          "firewall/security settings:\n\nError:'" +
                              error + "'",
                          1}}));
}

TEST_F(OscServerTest, TheServerListensOnTheLoopbackAddressOnly) {
  if (std::system("command -v ss > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "ss is missing";
  }
  Serve(kSocketProtocolUdp);
  for (const int protocol : {kSocketProtocolUdp, kSocketProtocolTcp}) {
    Prefs().mOscServerProtocol.SetEnumValue(static_cast<TSocketProtocol>(protocol));
    // In the first round the protocol is already UDP and this holds at once; in the second it
    // waits for the restart.
    ASSERT_TRUE(PumpUntil([&] { return GetOscServer() && GetOscServer()->Protocol() == protocol; }));
    const std::string port = std::to_string(ServerPort());
    const std::string listing = CommandOutput(std::string(protocol == kSocketProtocolUdp ? "ss -uln" : "ss -tln") +
                                              " 'sport = :" + port + "'");
    // This check also protects the two below it: an empty listing would satisfy them without
    // proving anything.
    EXPECT_NE(listing.find("127.0.0.1:" + port), std::string::npos) << listing;
    EXPECT_EQ(listing.find("0.0.0.0:" + port), std::string::npos) << listing;
    EXPECT_EQ(listing.find("*:" + port), std::string::npos) << listing;
  }
}

TEST_F(OscServerTest, WithTheSwitchOffASongsMapperOpensNoSocket) {
  // The server is enabled in the preferences and the first mapper flag is set, so it is the switch
  // alone that keeps the socket from being opened.
  SetOscSwitch(false);
  SetFirstOscMapperFlag(true);
  Prefs().mOscServerEnabled = true;
  // Counted before the engine is built, so a socket opened during the build would show.
  const int sockets = OpenSocketCount();
  TPlayerEngine& engine = Build();
  PumpUntilIdle();
  EXPECT_EQ(GetOscServer(), nullptr);
  EXPECT_EQ(OpenSocketCount(), sockets);
  EXPECT_FALSE(Mapper().mServerRunning.Value());
  // The built-ins are the mapping's whole list.
  const std::vector<std::string> described = {
      "/trigger/midi number|Trigger a raw MIDI event. arg#1: the MIDI event as number",
      "/trigger/note_on number number number number|Trigger a Note-On. arg#1: instrument (-1 for the currently "
      "selected one), arg#2: track (again -1 for the selected one). arg#3: note value (0-119), arg#4: velocity (0-127)",
      "/trigger/note_off number number number|Trigger a Note-Off. arg#1: instrument (-1 for the currently selected "
      "one), arg#2: track (again -1 for the selected one). arg#3: note value (0-119).",
  };
  std::vector<std::string> all;
  for (const TOscMapper::TMessageDescription& description : Mapper().AllMessages()) {
    std::string text = Utf8Of(description.mName);
    for (const TString& argument : description.mArguments) {
      text += ' ';
      text += Utf8Of(argument);
    }
    // Gives one line per message: the name, its argument types after spaces, then a bar and the
    // description.
    all.push_back(text + "|" + Utf8Of(description.mDescription));
  }
  EXPECT_EQ(all, described);
  // An explicit start is refused as well, and silently: neither a server nor a status message
  // results.
  StartOscServer(&engine.PlayerSong().OscMapper());
  EXPECT_EQ(GetOscServer(), nullptr);
  EXPECT_TRUE(mStatus.empty());
}

TEST_F(OscServerTest, AFloodLeavesEverythingBoundedAndALaterNotePlays) {
  TPlayerEngine& engine = Serve(kSocketProtocolUdp);
  TOscPostBudget& mapped = engine.PlayerSong().OscMapper().PostedMessages();
  // Counted with the server already up, so the comparison at the end shows that the flood left no
  // further socket behind.
  const int sockets = OpenSocketCount();
  const std::string port = std::to_string(ServerPort());
  // The flood runs on a thread of its own because this one has to play the Audio and GUI roles
  // meanwhile. The port is captured by value.
  std::future<std::string> flood = std::async(std::launch::async, [port] {
    // The packets rotate by i % 4: random bytes, a note-on, a note-off and a foreign message. The
    // fixed seed gives the same bytes in every run. padded() adds one zero and then fills up to a
    // multiple of four, so 3 characters take 4 bytes and 4 characters take 8.
    return RunPython("flood", R"(
import random, socket, struct, sys
port = int(sys.argv[1])
def padded(text):
    text += b'\0'
    return text + b'\0' * (-len(text) % 4)
def note(address, *values):
    return padded(b'/korvane lumbo' + address) + padded(b',' + b'i' * len(values)) + b''.join(struct.pack('>i', v) for v in values)
random.seed(7)
sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for i in range(100000):
    kind = i % 4
    if kind == 0:
        packet = bytes(random.getrandbits(8) for _ in range(random.randrange(1, 40)))
    elif kind == 1:
        packet = note(b'/trigger/note_on', 1, 1, 40 + i % 10, 100)
    elif kind == 2:
        packet = note(b'/trigger/note_off', 1, 1, 40 + i % 10)
    else:
        packet = padded(b'/elsewhere') + padded(b',s') + padded(b'x' * (i % 30))
    try:
        sender.sendto(packet, ('127.0.0.1', port))
    except BlockingIOError:
        pass
print('sent')
)",
                     port);
  });
  int mostUndelivered = 0;
  int mostPosted = 0;
  while (flood.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    // Each peak is read where it is highest: undelivered events before the Audio role takes them,
    // posted messages and log lines after it has run and before the GUI role takes them.
    mostUndelivered = std::max(mostUndelivered, GetOscServer()->UndeliveredEventCount());
    PumpRole(kThreadRoleAudio);
    mostPosted = std::max({mostPosted, mapped.Waiting(), GetOscServer()->LogLines().Waiting()});
    PumpRole(kThreadRoleGui);
  }
  // Confirms that the script ran to its end, since a flood that broke off early would make the
  // bounds below meaningless.
  EXPECT_EQ(flood.get(), "sent");
  PumpUntilIdle();
  EXPECT_LE(mostUndelivered, TSocketServer::kMaximumUndeliveredEvents);
  EXPECT_LE(mostPosted, TOscPostBudget::kMaximumWaiting);
  EXPECT_EQ(OpenSocketCount(), sockets);
  EXPECT_TRUE(GetOscServer()->IsRunning());
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The flood can leave notes sounding, so they are cleared first. The last note uses key 72,
    // which lies outside the flood's keys 40 to 49.
    Input().Reset();
  }
  SendDatagrams(ServerPort(), {Lumbo("/trigger/note_on", "iiii", OscInts({1, 1, 72, 100}))});
  EXPECT_TRUE(PumpUntil([] { return Input().ActiveNotes(72).size() == 1; }));
}
