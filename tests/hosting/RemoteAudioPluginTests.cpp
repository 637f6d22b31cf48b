#include "hosting/remote/RemoteAudioPlugin.h"

#include "base/core/Ptr.h"
#include "document/Observable.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/platform/ChildSpawn.h"
#include "base/process/ChildProcess.h"
#include "base/threads/ThreadManager.h"
#include "hosting/remote/RemoteAudioPluginProcessWatchDog.h"
#include "hosting/remote/RemotePluginProtocol.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/base/FileTestSupport.h"
#include "tests/base/ThreadSystemFixture.h"
#include "tests/support/AllocationTrap.h"
#include "tools/plugin-server/StandInPlugins.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A SIGKILL takes the server down on its way: waits (at most ten seconds) until the kernel has
// ended it (a zombie, or gone), when its pipes are closed, so that the next block finds it gone
// however loaded the machine.
bool RaptWaitUntilEnded(pid_t process) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    // Opened anew in each pass, since the state is that of the moment of reading. A file that
    // cannot be read means the process has been reaped.
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) {
      return true;
    }
    // The line reads "pid (name) state ...", and the name may itself hold spaces and brackets, so
    // the last bracket is searched. In "812 (a) b) Z 1" it is the one after b, and the state Z
    // stands two characters further on.
    const std::size_t name = text.rfind(')');
    if (name != std::string::npos && name + 2 < text.size() && (text[name + 2] == 'Z' || text[name + 2] == 'X')) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Used both as the block size given to Open and as the length of the test buffers, so a full block
// fits exactly.
constexpr int kRaptFrames = 256;

std::u16string RaptChars(const TString& text) { return text.Chars(); }

struct TRaptStatus {
  std::vector<std::u16string> mErrors;
  int mQuestions = 0;
};
// Lets the plain handler function reach the running fixture's record. SetUp points it there before
// the handler is registered and TearDown clears it afterwards; while it is null, messages are
// dropped.
TRaptStatus* gRaptStatus = nullptr;

void RaptRecordStatus(void*, const TString& text, int severity) {
  if (gRaptStatus && severity == 2) {
    gRaptStatus->mErrors.push_back(text.Chars());
  }
}

// Channel buffers of one block.
struct TRaptBuffers {
  // Outputs start at 7, a value that neither silence nor a sine input can have, so a channel
  // nobody wrote is noticed. Each input channel gets its own frequency, which makes swapped
  // channels visible: sample 0 is sin(0.01) in channel 0 and sin(0.02) in channel 1.
  TRaptBuffers(int inputs, int outputs) : mIn(inputs, std::vector<float>(kRaptFrames)), mOut(outputs, std::vector<float>(kRaptFrames, 7.0f)) {
    for (int c = 0; c < inputs; ++c) {
      for (int i = 0; i < kRaptFrames; ++i) {
        mIn[c][i] = std::sin(0.01f * static_cast<float>(i + 1) * static_cast<float>(c + 1));
      }
      // The pointers lead into this object's own vectors, so these must not be resized later, and
      // a copy of the struct would still point at the original's samples.
      mInPointers.push_back(mIn[c].data());
    }
    for (auto& channel : mOut) {
      mOutPointers.push_back(channel.data());
    }
  }
  std::vector<std::vector<float>> mIn;
  std::vector<std::vector<float>> mOut;
  std::vector<float*> mInPointers;
  std::vector<float*> mOutPointers;
};

// Counts the notifications of the plug-in's values-changed observable.
class TRaptValuesCounter : public TObserver {
public:
  // Registered for the GUI role, so the count is raised when that role handles a notification, and
  // the test can read it without a lock.
  TRaptValuesCounter() : TObserver(kThreadRoleGui) {}
  void OnValuesChanged(TObservable*, int) { ++mCount; }
  int mCount = 0;
};

class RemoteAudioPluginTest : public ThreadSystemTest {
protected:
  void SetUp() override {
    ThreadSystemTest::SetUp();
    fs::create_directories(mSandbox.Native("tmp dir"));
    fs::create_directories(mSandbox.Native("plugins"));
    mGlobals = std::make_unique<TFolderChangeRecorder>();
    // Made before a test opens its first plug-in, because closing an instance leaves its server
    // process to this watchdog.
    TRemoteAudioPluginProcessWatchDog::CreateInstance()->OnCreated();
    gRaptStatus = &mStatus;
    SetStatusHandler(&RaptRecordStatus, nullptr);
    SetMessageBoxHandler([this](TString& result, int, const TString&, const TString& caption,
                                const std::vector<TString>& buttons, const TString&) {
      // Other boxes get the same answer but are not counted, so the number stands for the hang
      // question alone.
      if (caption == u"Plugin not responding") {
        ++mStatus.mQuestions;
      }
      result = buttons.empty() ? TString() : buttons.back();  // Cancel: keep waiting
    });
  }
  void TearDown() override {
    // Both handlers write into the fixture, so they are taken out before its members go.
    SetMessageBoxHandler(nullptr);
    SetStatusHandler(nullptr, nullptr);
    gRaptStatus = nullptr;
    TRemoteAudioPluginProcessWatchDog::DestroyInstance();
    mGlobals.reset();
    ThreadSystemTest::TearDown();
  }

  // A plug-in file holding an x86-64 image (only its header counts here).
  TString PluginFile(const std::string& name, int machine = 62) {
    const fs::path path = mSandbox.Native("plugins") / name;
    unsigned char header[64] = {0x7f, 'E', 'L', 'F', 2, 1, 1};
    // Bytes 18 and 19 of an ELF header hold the machine number, low byte first. 183 becomes B7 00
    // and 9999 becomes 0F 27 in hexadecimal.
    header[18] = static_cast<unsigned char>(machine & 0xFF);
    header[19] = static_cast<unsigned char>(machine >> 8);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
    return TString(path.string().c_str(), TString::kEncodingUtf8);
  }

  // Gives null when the instance refuses to open, so a test can assert either outcome. The files
  // differ in nothing but their names, which are thus what tells the server which plug-in to play.
  // A test that gets an instance closes it itself.
  TPtr<TRemoteAudioPlugin> Open(const std::string& name, int forUse = 1) {
    TPtr<TRemoteAudioPlugin> plugin(new TRemoteAudioPlugin(TAudioPlugin::kVST));
    if (!plugin->Open(PluginFile(name), TString(), nullptr, forUse, 44100, kRaptFrames)) {
      return nullptr;
    }
    return plugin;
  }

  // Runs the block on a thread of the Audio role, as a host's audio callback would.
  static void ProcessOnAudioThread(TRemoteAudioPlugin& plugin, TRaptBuffers& buffers, int frames = kRaptFrames) {
    // The thread is joined before the return, so the references it captured stay valid and the
    // caller can read the buffers without a lock.
    std::thread audio([&] {
      TScopedThreadRole role(kThreadRoleAudio);
      plugin.ProcessBlock(buffers.mInPointers.data(), buffers.mOutPointers.data(), nullptr, frames);
    });
    audio.join();
  }

  void PumpGui() {
    // Several passes, so that a command posted while another one is served still gets its turn.
    for (int pass = 0; pass < 5; ++pass) {
      Communicator().ProcessCommands();
    }
  }

  // Comes first because the TMPDIR value below is built from its path, and it is destroyed after
  // the variables that name it.
  TSandbox mSandbox;
  TScopedVariable mTemporary{"TMPDIR", mSandbox.Native("tmp dir").string()};
  TScopedVariable mPath{"PATH", (std::string(LUMBO_PLUGIN_SERVER_DIR) + ":/usr/bin:/bin").c_str()};
  std::unique_ptr<TFolderChangeRecorder> mGlobals;
  TRaptStatus mStatus;
};

TEST_F(RemoteAudioPluginTest, ASynthNoteRendersTheSameSamplesAsTheInProcessPlugin) {
  TPtr<TRemoteAudioPlugin> plugin = Open("stand-in-synth.so");
  ASSERT_TRUE(plugin);
  EXPECT_TRUE(plugin->IsSynth());
  EXPECT_EQ(RaptChars(plugin->DisplayName()), u"Korvane: Stand-in Synth");
  EXPECT_EQ(plugin->ParameterCount(), 3);
  EXPECT_EQ(plugin->OutputChannelCount(), 2);
  EXPECT_TRUE(plugin->IsBridged());
  plugin->SetProcessing(true);

  RemotePluginProtocol::TCreateRequest request;
  // Apart from the sample rate the request carries nothing but this path. Its file name is that of
  // the remote instance, so both sides make the same synth.
  request.mPath = u"/x/stand-in-synth.so";
  request.mSampleRate = 44100;
  std::unique_ptr<TRemoteServedPlugin> reference = CreateStandInPlugin(request);
  RemotePluginProtocol::TCreateReply ignored;
  reference->Create(request, ignored);

  TMidiEvent note;
  note.mStatus = 0x90;
  note.mData1 = 64;
  note.mData2 = 100;
  // The note begins inside the first block, so the frame offset has to survive the transport as
  // well: a note moved to frame 0 would differ from the reference within that block.
  note.mFrameOffset = 10;
  plugin->QueueMidiEvent(note);
  reference->SendMidiEvents({note});
  // The note is queued once and rings through all three blocks, which compares the state carried
  // from one block to the next too. The samples must be equal to the bit, without a tolerance.
  for (int block = 0; block < 3; ++block) {
    TRaptBuffers remote(0, 2);
    TRaptBuffers local(0, 2);
    ProcessOnAudioThread(*plugin, remote);
    reference->Process(nullptr, 0, local.mOutPointers.data(), 2, kRaptFrames, nullptr);
    ASSERT_EQ(remote.mOut, local.mOut) << "block " << block;
  }
  // Two silent renderings would also have been equal, so a fourth block shows that the note, which
  // was never released, really sounds.
  EXPECT_NE(0.0f, [&] {
    TRaptBuffers buffers(0, 2);
    ProcessOnAudioThread(*plugin, buffers);
    return buffers.mOut[0][100];
  }());
  plugin->Close();
  EXPECT_TRUE(mStatus.mErrors.empty());
}

TEST_F(RemoteAudioPluginTest, AudioBlocksWithMidiAllocateNothingAlsoWhenTheServerDied) {
  TPtr<TRemoteAudioPlugin> plugin = Open("stand-in-synth.so");
  ASSERT_TRUE(plugin);
  plugin->SetProcessing(true);
  std::vector<float> left(kRaptFrames), right(kRaptFrames);
  float* outputs[] = {left.data(), right.data()};
  // Runs the blocks on a fresh thread and returns what that thread allocated. The warm-up is left
  // out after the kill, because it would be the block that finds the server gone, and its
  // allocations would not be counted.
  const auto blocks = [&](int count, bool warm) {
    int64_t allocations = 0;
    std::thread audio([&] {
      TScopedThreadRole role(kThreadRoleAudio);
      // A first block warms the thread's own buffers.
      if (warm) {
        plugin->ProcessBlock(nullptr, outputs, nullptr, kRaptFrames);
      }
      // Placed after the warm-up, so that the buffers a thread makes once stay out of the trap and
      // of the difference below.
      const AllocationTrap::TScopedRealtimeThread realtime;
      const int64_t before = AllocationTrap::ThreadAllocationCount();
      for (int block = 0; block < count; ++block) {
        TMidiEvent note;
        note.mStatus = 0x90;
        note.mData1 = static_cast<uint8_t>(60 + block);
        note.mData2 = 100;
        plugin->QueueMidiEvent(note);
        plugin->ProcessBlock(nullptr, outputs, nullptr, kRaptFrames);
      }
      // Written by the audio thread and read after the join, so a plain integer is enough.
      allocations = AllocationTrap::ThreadAllocationCount() - before;
    });
    audio.join();
    return allocations;
  };
  EXPECT_EQ(blocks(8, true), 0);
  // The block that finds the server gone posts the crash message from the command pool.
  const pid_t server = static_cast<pid_t>(plugin->ServerProcessId());
  ::kill(server, SIGKILL);
  // Without the wait the server might still answer a block or two, and the loss could fall outside
  // the measured ones.
  ASSERT_TRUE(RaptWaitUntilEnded(server));
  // Covers both the block that discovers the death and the later ones that merely find the server
  // marked as gone.
  EXPECT_EQ(blocks(4, false), 0);
  EXPECT_TRUE(plugin->IsServerGone());
  PumpGui();
  // Four blocks met the dead server, yet one message comes out of the queue.
  EXPECT_EQ(mStatus.mErrors.size(), 1u);
  plugin->Close();
}

TEST_F(RemoteAudioPluginTest, RequestsReachTheServerAndItsEventsRunOnTheirRoles) {
  TPtr<TRemoteAudioPlugin> plugin = Open("stand-in-effect.so");
  ASSERT_TRUE(plugin);
  EXPECT_FALSE(plugin->IsSynth());
  EXPECT_EQ(RaptChars(plugin->LogInfo()), u"Stand-in plug-in");
  const TAudioPluginParameterInfo mode = plugin->ParameterInfo(2);
  EXPECT_EQ(RaptChars(mode.mName), u"Mode");
  ASSERT_EQ(mode.mValueTexts.size(), 3u);
  EXPECT_EQ(RaptChars(mode.mValueTexts[0]), u"Soft");
  EXPECT_EQ(RaptChars(mode.mValueTexts[2]), u"???");

  // The server reports the change back for the GUI role while the GUI thread waits for the
  // reply: the report runs before the request returns.
  plugin->ApplyParameterValue(0, 0.25f);
  // 0.25 has an exact binary form, so it must come back unchanged. The first check reads the
  // cached value, the second asks for the value itself.
  EXPECT_EQ(plugin->CachedParameterValue(0), 0.25f);
  EXPECT_EQ(plugin->ParameterValue(0), 0.25f);

  // A report for the GUI queue (role -1) waits there until the GUI role serves its queue.
  TRaptValuesCounter counter;
  plugin->ParameterValuesChangedObservable().AddNotifier(&counter, &TRaptValuesCounter::OnValuesChanged);
  plugin->SetCurrentProgram(1);
  EXPECT_EQ(plugin->KnownProgram(), 1);
  // Taken after the program change, so the check does not depend on how many notifications the
  // earlier steps caused, but demands exactly one more from the pump.
  const int beforePump = counter.mCount;
  PumpGui();
  EXPECT_EQ(counter.mCount, beforePump + 1);
  // The counter is a local that dies before the plug-in, so it is taken off while both still
  // exist.
  plugin->ParameterValuesChangedObservable().RemoveNotifiersOf(&counter);

  // The gain reaches the audio.
  plugin->SetProcessing(true);
  TRaptBuffers buffers(2, 2);
  ProcessOnAudioThread(*plugin, buffers);
  for (int i = 0; i < kRaptFrames; ++i) {
    // The parameter stands at 0.25 and the factor is 0.5: this effect's gain is twice the
    // parameter value. Channel 1 is compared because its signal differs from that of channel 0.
    ASSERT_EQ(buffers.mOut[1][i], 0.5f * buffers.mIn[1][i]);
  }

  // State: the server's file is read and gone; the chunk goes back through a file of ours.
  const std::vector<uint8_t> chunk = plugin->GetStateChunk();
  ASSERT_EQ(chunk.size(), 12u);
  // Moves the value away from the stored one; otherwise the 0.25 read below would not prove that
  // the chunk was applied.
  plugin->ApplyParameterValue(0, 0.75f);
  plugin->SetStateChunk(chunk);
  EXPECT_EQ(plugin->ParameterValue(0), 0.25f);
  int leftFiles = 0;
  for (const auto& entry : fs::recursive_directory_iterator(mSandbox.Native("tmp dir"))) {
    // Adds one for each file with the extension. Zero means that the temporary files of both
    // directions, reading and writing the state, were removed.
    leftFiles += entry.path().extension() == ".tmp";
  }
  EXPECT_EQ(leftFiles, 0);
  plugin->Close();
}

TEST_F(RemoteAudioPluginTest, ParameterCountsBeyondTheMaximumAreRefusedWithAReadableText) {
  const std::u16string tooMany = u"The plug-in reports 2147483647 parameters; at most 100000 are supported.";
  {
    // Lives in its own block, so the first recorder has ended before the one of the second half
    // starts.
    TLogRecorder log;
    // Here the count arrives with the creation itself and no instance comes about. In the second
    // half the instance exists already, and merely the new count is turned down.
    EXPECT_FALSE(Open("stand-in-huge-effect.so"));
    EXPECT_EQ(CountLogged(log, u"RemoteAudioPlugin", u"Refused the plug-in instance: " + tooMany), 1);
  }
  TPtr<TRemoteAudioPlugin> plugin = Open("stand-in-growing-effect.so");
  ASSERT_TRUE(plugin);
  ASSERT_EQ(plugin->ParameterCount(), 3);
  TLogRecorder log;
  plugin->ApplyParameterValue(2, 1.0f);  // the server then tells of 2^31 - 1 parameters
  PumpGui();
  EXPECT_EQ(CountLogged(log, u"RemoteAudioPlugin", u"Refused the plug-in's new parameter count: " + tooMany),
            1);
  // The refusal leaves the old count in place, in the live and in the cached number, so parameter
  // 0 can still be read.
  EXPECT_EQ(plugin->ParameterCount(), 3);
  EXPECT_EQ(plugin->CachedParameterCount(), 3);
  EXPECT_EQ(plugin->ParameterValue(0), 0.5f) << "it still answers";
  plugin->Close();
}

TEST_F(RemoteAudioPluginTest, ChannelFilesArePrivateAndGoneAfterTheInstanceClosed) {
  TPtr<TRemoteAudioPlugin> plugin = Open("stand-in-effect.so");
  ASSERT_TRUE(plugin);
  std::vector<fs::path> pipes;
  for (const auto& entry : fs::recursive_directory_iterator(mSandbox.Native("tmp dir"))) {
    // Searching backwards from position 0 can match nowhere but at the start, which makes this a
    // prefix test.
    if (entry.path().filename().string().rfind("PipeMemory-", 0) == 0) {
      pipes.push_back(entry.path());
      struct stat status {};
      ASSERT_EQ(::stat(entry.path().c_str(), &status), 0);
      // The mask leaves the permission bits: reading and writing for the owner, nothing for the
      // group or others.
      EXPECT_EQ(status.st_mode & 0777, 0600u) << entry.path();
    }
  }
  // Main and audio channel of ours, the event channel of the server: all in folders whose
  // path holds a space, reached by the server as single arguments.
  EXPECT_EQ(pipes.size(), 3u);
  const uint32_t server = plugin->ServerProcessId();
  EXPECT_NE(server, 0u);
  plugin->Close();
  for (const fs::path& pipe : pipes) {
    // The parent folder's name tells whose file it is. Those with our own process id must be gone
    // as soon as Close returns; the remaining one belongs to the server, which may still be ending
    // at this point.
    if (pipe.parent_path().filename().string().find(std::to_string(::getpid())) != std::string::npos) {
      EXPECT_FALSE(fs::exists(pipe)) << pipe;
    }
  }
  // Close does not wait for the process to vanish, but leaves it to the watchdog marked as
  // stopping.
  EXPECT_TRUE(TRemoteAudioPluginProcessWatchDog::Instance()->IsStopping(server));
}

TEST_F(RemoteAudioPluginTest, AKilledServerSilencesSynthsPassesEffectsAndIsToldOnce) {
  TPtr<TRemoteAudioPlugin> effect = Open("stand-in-effect.so");
  TPtr<TRemoteAudioPlugin> synth = Open("stand-in-synth.so");
  ASSERT_TRUE(effect && synth);
  TAudioPluginChannelInfo track;
  // Index 4 shows up as "05" in the message, so tracks are told counting from one. The
  // instrument's index 10 becomes "0A": two hexadecimal digits, counting from zero.
  track.mTrackIndex = 4;
  effect->SetChannelInfoCopy(track);
  TAudioPluginChannelInfo instrument;
  instrument.mTrackIndex = 2;
  instrument.mInstrumentIndex = 10;
  synth->SetChannelInfoCopy(instrument);
  effect->SetProcessing(true);
  synth->SetProcessing(true);

  // The effect is killed first, which fixes the order of the two messages checked below.
  for (TRemoteAudioPlugin* plugin : {effect.Get(), synth.Get()}) {
    const pid_t server = static_cast<pid_t>(plugin->ServerProcessId());
    ASSERT_EQ(::kill(server, SIGKILL), 0);
    // Without it a block could still be answered by the dying server, and the comparison would
    // depend on timing.
    ASSERT_TRUE(RaptWaitUntilEnded(server));
    // Two blocks both find it gone.
    for (int block = 0; block < 2; ++block) {
      const bool isSynth = plugin->IsSynth();
      TRaptBuffers buffers(isSynth ? 0 : 2, 2);
      ProcessOnAudioThread(*plugin, buffers);
      for (int c = 0; c < 2; ++c) {
        // A lost synth must write silence and a lost effect must copy its input. Buffers left
        // alone would still hold 7 and fail in both cases.
        ASSERT_EQ(buffers.mOut[c], isSynth ? std::vector<float>(kRaptFrames, 0.0f) : buffers.mIn[c]);
      }
    }
    EXPECT_TRUE(plugin->IsServerGone());
    // Requests to a lost server return at once with a neutral answer: zero for a number, an empty
    // text for a string.
    EXPECT_EQ(plugin->ParameterValue(0), 0.0f);
    EXPECT_TRUE(plugin->LogInfo().IsEmpty());
  }
  PumpGui();
  ASSERT_EQ(mStatus.mErrors.size(), 2u);
  EXPECT_NE(mStatus.mErrors[0].find(u"Ouch. The plugin 'Korvane: Stand-in Effect' in track 05 crashed."),
            std::u16string::npos);
  EXPECT_NE(mStatus.mErrors[1].find(u"Ouch. The plugin 'Korvane: Stand-in Synth' in instrument 0A crashed."),
            std::u16string::npos);
  effect->Close();
  synth->Close();
  // Closing instances whose servers are already dead must not bring a second message, so the queue
  // is served once more before counting.
  PumpGui();
  EXPECT_EQ(mStatus.mErrors.size(), 2u);
}

TEST_F(RemoteAudioPluginTest, AHungServerNeverHoldsTheAudioThreadAndIsAskedAboutOnce) {
  TPtr<TRemoteAudioPlugin> plugin = Open("stand-in-effect.so");
  ASSERT_TRUE(plugin);
  plugin->SetProcessing(true);
  plugin->ApplyParameterValue(1, 1.0f);  // the next block never returns in the server
  for (int block = 0; block < 3; ++block) {
    TRaptBuffers buffers(2, 2);
    // The time includes starting and joining the thread, so the bound is generous; it separates a
    // block that gives up waiting from one that hangs along with the server.
    const auto start = std::chrono::steady_clock::now();
    ProcessOnAudioThread(*plugin, buffers);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(2)) << "block " << block;
    // A block that gets no answer passes the input through, just as for a dead server, although
    // this server still runs.
    EXPECT_EQ(buffers.mOut, buffers.mIn) << "block " << block;
  }
  PumpGui();
  // Three blocks went unanswered, but one question came. The fixture answered it with the last
  // button, to keep waiting, so the server is not taken for gone.
  EXPECT_EQ(mStatus.mQuestions, 1);
  EXPECT_FALSE(plugin->IsServerGone());
  // The main channel still answers.
  EXPECT_EQ(RaptChars(plugin->LogInfo()), u"Stand-in plug-in");
  // Closing does not wait for a server known to hang: it is killed through the watchdog.
  const pid_t server = static_cast<pid_t>(plugin->ServerProcessId());
  TLogRecorder log;
  // The limit shows that the hang seen during processing is remembered: Close does not first wait
  // for an answer.
  const auto start = std::chrono::steady_clock::now();
  plugin->Close();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(CountLogged(log, u"RemoteAudioPlugin",
                        u"Giving up the plug-in server process " +
                            std::u16string(TString(std::to_string(server).c_str()).Chars()) +
                            u": it stopped answering while processing."),
            1);
  // The watchdog has dropped the entry by the time Close returns, so no later idle call is needed
  // to end this server.
  EXPECT_FALSE(TRemoteAudioPluginProcessWatchDog::Instance()->IsWatched(static_cast<uint32_t>(server)));
  // Signal 0 sends nothing and merely looks the process up. A zombie would still be found, so -1
  // shows that it was reaped as well.
  EXPECT_EQ(::kill(server, 0), -1) << "killed and reaped";
  PumpGui();
  EXPECT_TRUE(mStatus.mErrors.empty()) << "given up, not told as a crash";
}

TEST_F(RemoteAudioPluginTest, ARequestReenteredFromTheWaitingRoleAnswersEmptyAtOnce) {
  TPtr<TRemoteAudioPlugin> plugin = Open("stand-in-effect.so");
  ASSERT_TRUE(plugin);
  // The hook captures nothing and reaches its data through statics. They outlast a run of the
  // test, hence the clear before use.
  static TRemoteAudioPlugin* gPlugin = nullptr;
  static std::vector<std::u16string> gAnswers;
  gPlugin = plugin.Get();
  gAnswers.clear();
  TRemoteAudioPlugin::SetGuiWaitPump([](TRemoteAudioPlugin* waiting) {
    // Stops after three answers, since the hook may be called many times during one wait. The
    // comparison keeps it from asking any other instance that is waiting.
    if (waiting == gPlugin && gAnswers.size() < 3) {
      gAnswers.push_back(waiting->LogInfo().Chars());
    }
  });
  // The program name takes the server 40 ms: the GUI thread pumps while it waits, and the
  // pumped request of the same role answers empty without waiting.
  EXPECT_EQ(RaptChars(plugin->CurrentProgramName()), u"Program 1");
  // Taken out before the plug-in closes, so that no later wait calls a hook that belongs to this
  // test.
  TRemoteAudioPlugin::SetGuiWaitPump(nullptr);
  // If the wait had never pumped, the loop below would pass without having checked a thing.
  ASSERT_FALSE(gAnswers.empty());
  for (const std::u16string& answer : gAnswers) {
    EXPECT_EQ(answer, u"");
  }
  plugin->Close();
}

TEST_F(RemoteAudioPluginTest, IdleIsThrottledAndWideBusesPassTheirFirst64Channels) {
  TPtr<TRemoteAudioPlugin> plugin = Open("stand-in-wide-effect.so");
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->OutputChannelCount(), 70);
  plugin->SetProcessing(true);
  plugin->ApplyParameterValue(0, 0.5f);  // gain 1
  TRaptBuffers buffers(70, 70);
  ProcessOnAudioThread(*plugin, buffers);
  for (int c = 0; c < 70; ++c) {
    // Channels 64 to 69 must be silent, not left at 7: the channels beyond the limit are cleared.
    ASSERT_EQ(buffers.mOut[c], c < 64 ? buffers.mIn[c] : std::vector<float>(kRaptFrames, 0.0f)) << c;
  }

  // One request per 100 ms of the calls' time at most, and none held back longer: a loaded
  // machine may call late, so the bounds follow the calls' span and their longest gap.
  const auto start = std::chrono::steady_clock::now();
  // Starts at the beginning of the span, so the time before the first call counts as a gap too.
  auto last = start;
  double longestGap = 0;
  while (last - start < std::chrono::milliseconds(450)) {
    plugin->Idle();
    const auto now = std::chrono::steady_clock::now();
    longestGap = std::max(longestGap, std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const double span = std::chrono::duration<double, std::milli>(last - start).count();
  // A span of 450 ms allows 4 + 1 = 5 requests, the extra one being the first call, which need not
  // wait.
  EXPECT_LE(plugin->IdleRequestCount(), static_cast<int>(span / 100) + 1);
  // A due request goes out with the next call, at the latest one longest gap after its 100 ms.
  // With a gap of 10 ms, 450 / 110 gives at least 4.
  EXPECT_GE(plugin->IdleRequestCount(), static_cast<int>(span / (100 + longestGap)));
  // Needed besides the bound above, which falls to 0 when a single gap fills the whole span: 450 /
  // 550 rounds down to nothing.
  EXPECT_GE(plugin->IdleRequestCount(), 1);
  plugin->Close();
}

TEST_F(RemoteAudioPluginTest, AShellListsItsPluginsAndItsListFileIsDeleted) {
  // Opened with 0 where the other tests pass 1; the instance is asked for its list and plays no
  // audio.
  TPtr<TRemoteAudioPlugin> plugin = Open("stand-in-shell.so", 0);
  ASSERT_TRUE(plugin);
  EXPECT_TRUE(plugin->IsShell());
  const TStringDeque contained = plugin->ContainedPlugins();
  ASSERT_EQ(contained.size(), 3u);
  EXPECT_EQ(RaptChars(contained[0]), u"First");
  EXPECT_EQ(RaptChars(contained[2]), u"Third");
  for (const auto& entry : fs::recursive_directory_iterator(mSandbox.Native("tmp dir"))) {
    // The list travels through a text file, which has to be gone once the names have been read.
    EXPECT_NE(entry.path().extension(), ".txt") << entry.path();
  }
  plugin->Close();
}

TEST_F(RemoteAudioPluginTest, PluginsOfOtherProcessorsAndRefusedInstancesFailQuietly) {
  TLogRecorder log;
  TPtr<TRemoteAudioPlugin> plugin(new TRemoteAudioPlugin(TAudioPlugin::kVST));
  // The machine number in the file's header decides here, and the log names the processor. The
  // same object is used for the three attempts, so a failed Open must leave it fit for another.
  EXPECT_FALSE(plugin->Open(PluginFile("stand-in-effect-arm.so", 183), TString(), nullptr, 1, 44100, 256));
  EXPECT_EQ(CountLogged(log, u"RemoteAudioPlugin",
                        u"FAILED to open plugin: unsupported, non bridgeable plugin architecture(s): 'arm64'"),
            1);
  // A number without a known name fails in the same way, with a placeholder in the text.
  EXPECT_FALSE(plugin->Open(PluginFile("stand-in-effect-odd.so", 9999), TString(), nullptr, 1, 44100, 256));
  EXPECT_EQ(CountLogged(log, u"RemoteAudioPlugin",
                        u"FAILED to open plugin: unsupported, non bridgeable plugin architecture(s): '[Unknown Arch]'"),
            1);
  // The server refuses a plug-in it cannot load: no message, nothing left running.
  EXPECT_FALSE(plugin->Open(PluginFile("unknown.so"), TString(), nullptr, 1, 44100, 256));
  // A failed Open leaves no process id behind, so 0 stands for having no server.
  EXPECT_EQ(plugin->ServerProcessId(), 0u);
  EXPECT_TRUE(mStatus.mErrors.empty());
  EXPECT_EQ(RaptChars(TRemoteAudioPlugin::BridgeArchitectureSuffix(true, false)), u"(->64bit)");
  EXPECT_EQ(RaptChars(TRemoteAudioPlugin::BridgeArchitectureSuffix(false, true)), u"(\u279C32bit)");
}

TEST_F(RemoteAudioPluginTest, AMissingServerProgramIsToldOncePerProcess) {
  // Hides the fixture's PATH with a folder that holds plug-in files but no server program.
  TScopedVariable noServer("PATH", mSandbox.Native("plugins").c_str());
  TPtr<TRemoteAudioPlugin> plugin(new TRemoteAudioPlugin(TAudioPlugin::kVST));
  EXPECT_FALSE(plugin->Open(PluginFile("stand-in-effect.so"), TString(), nullptr, 1, 44100, 256));
  // Once per process: a test before this one in the same program may have been told already.
  ASSERT_LE(mStatus.mErrors.size(), 1u);
  if (!mStatus.mErrors.empty()) {
    EXPECT_EQ(mStatus.mErrors[0].rfind(u"Failed to access the executable file: 'Brindle64', which is necessary", 0), 0u);
  }
  // Whether the first attempt was told or not, the second one must add nothing.
  const size_t told = mStatus.mErrors.size();
  EXPECT_FALSE(plugin->Open(PluginFile("stand-in-effect.so"), TString(), nullptr, 1, 44100, 256));
  EXPECT_EQ(mStatus.mErrors.size(), told);
  EXPECT_EQ(plugin->ServerProcessId(), 0u);
}

// The server is the independent peer (peers/remote_plugin_peer.py), started as "Brindle64".
class RemoteAudioPluginPeerTest : public RemoteAudioPluginTest {
protected:
  // The link carries the name under which the server program is looked up in PATH, so the library
  // starts the script without knowing the difference.
  RemoteAudioPluginPeerTest() {
    fs::create_directories(mSandbox.Native("peer bin"));
    fs::create_symlink(LUMBO_PLUGIN_PEER_SCRIPT, mSandbox.Native("peer bin") / "Brindle64");
  }
  // As a member of the derived class it is set after the base's PATH and replaces it. It is also
  // set before the constructor's body has made the folder, which does no harm, because PATH is
  // searched later, at Open.
  TScopedVariable mPeerPath{"PATH", (mSandbox.Native("peer bin").string() + ":/usr/bin:/bin").c_str()};
};

TEST_F(RemoteAudioPluginPeerTest, AStateFileOutsideTheServerFolderIsNeitherReadNorDeleted) {
  const fs::path victim = mSandbox.Native("victim.bin");
  std::ofstream(victim) << "keep me";
  TScopedVariable mode("LUMBO_PEER_MODE", "outside-state");
  // Set before Open, since a child process receives its environment when it starts; a later change
  // would not reach the peer.
  TScopedVariable state("LUMBO_PEER_STATE_PATH", victim.c_str());
  TLogRecorder log;
  TPtr<TRemoteAudioPlugin> plugin = Open("peer-plugin.so");
  ASSERT_TRUE(plugin);
  EXPECT_EQ(RaptChars(plugin->DisplayName()), u"Peer: peer-plugin.so");
  // The path the peer names lies outside its own folder, so the answer is an empty state, and the
  // file must survive although a state file is normally deleted after reading.
  EXPECT_TRUE(plugin->GetStateChunk().empty());
  EXPECT_TRUE(fs::exists(victim));
  EXPECT_EQ(CountLogged(log, u"RemoteAudioPlugin",
                        u"Refused a state file outside the server's folder: " +
                            std::u16string(TString(victim.c_str(), TString::kEncodingUtf8).Chars())),
            1);
  plugin->Close();
}

TEST_F(RemoteAudioPluginPeerTest, NegativeCountsInTheCreateReplyAreTakenAsNone) {
  TScopedVariable mode("LUMBO_PEER_MODE", "bad-counts");
  TPtr<TRemoteAudioPlugin> plugin = Open("peer-plugin.so");
  ASSERT_TRUE(plugin);
  // Negative numbers must not reach code that loops or allocates by count, so the live and the
  // cached count read 0 alike.
  EXPECT_EQ(plugin->ParameterCount(), 0);
  EXPECT_EQ(plugin->ProgramCount(), 0);
  EXPECT_EQ(plugin->CachedParameterCount(), 0);
  plugin->Close();
}

TEST_F(RemoteAudioPluginPeerTest, AServerThatDoesNotAnswerTheReleaseIsGivenUpAfterTheBound) {
  TScopedVariable mode("LUMBO_PEER_MODE", "hang-release");
  TPtr<TRemoteAudioPlugin> plugin = Open("peer-plugin.so");
  ASSERT_TRUE(plugin);
  const pid_t server = static_cast<pid_t>(plugin->ServerProcessId());
  TLogRecorder log;
  const auto start = std::chrono::steady_clock::now();
  plugin->Close();
  const auto took = std::chrono::steady_clock::now() - start;
  // The lower bound proves that Close really gave the server its full time to reply; the upper one
  // leaves five seconds for the kill and a loaded machine.
  EXPECT_GE(took, std::chrono::milliseconds(TRemoteAudioPlugin::kReleaseReplyMilliseconds));
  EXPECT_LT(took, std::chrono::milliseconds(TRemoteAudioPlugin::kReleaseReplyMilliseconds + 5000));
  EXPECT_EQ(CountLogged(log, u"RemoteAudioPlugin",
                        u"Giving up the plug-in server process " +
                            std::u16string(TString(std::to_string(server).c_str()).Chars()) +
                            u": it did not answer while its plug-in was released."),
            1);
  // Follows the message about giving up: the server is first declared lost, then ended by force,
  // and each step is logged once.
  EXPECT_EQ(CountLogged(log, u"RemoteAudioPlugin",
                        u"Killing server process " +
                            std::u16string(TString(std::to_string(server).c_str()).Chars()) + u" by force."),
            1);
  EXPECT_EQ(::kill(server, 0), -1) << "killed and reaped";
  // Killed, the peer could not remove its events.
  for (const char* prefix : {"/dev/shm/PeerTrigger-", "/dev/shm/PeerWait-"}) {
    // Removing returns true just when the file was there, so this cleans up and at the same time
    // confirms that the peer had no chance to.
    EXPECT_TRUE(fs::remove(prefix + std::to_string(server)));
  }
}

TEST_F(RemoteAudioPluginPeerTest, TheEditorRequestsCarryTheirFieldsAndTheServersEditorEventsArrive) {
  TScopedVariable mode("LUMBO_PEER_MODE", "editor");
  const fs::path logPath = mSandbox.Native("editor requests.txt");
  TScopedVariable log("LUMBO_PEER_LOG", logPath.c_str());
  // This is 0xF0000001, above the range of a signed 32-bit number, so an id that went through an
  // int on its way would come back changed.
  TScopedVariable window("LUMBO_PEER_WINDOW", "4026531841");
  TPtr<TRemoteAudioPlugin> plugin = Open("peer-plugin.so");
  ASSERT_TRUE(plugin);
  std::vector<std::string> events;
  // Records both kinds of event as text in one list, so that a single comparison covers their
  // order as well as their values.
  plugin->SetEditorEventHandler([&events](bool opened, uint32_t id, const TPointT<int>& position) {
    events.push_back(opened ? "opened " + std::to_string(id)
                            : "closed " + std::to_string(position.mX) + " " + std::to_string(position.mY));
  });
  {
    const TScopedThreadRole gui(kThreadRoleGui);
    plugin->SendOpenEditor(-1, 250, 0xF0000001u);
    plugin->SendEditorKeyboardAccess(true);
    EXPECT_EQ(plugin->AskEditorPosition(), (TPointT<int>{640, 480}));
    plugin->SendMoveEditor(12, -3);
    plugin->SendCloseEditor();
    // The handler's events wait for the GUI role, so its queue is served before the list is
    // compared.
    PumpGui();
  }
  EXPECT_EQ(events, (std::vector<std::string>{"opened 4026531841", "closed 321 123"}));
  std::ifstream file(logPath);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    lines.push_back(line);
  }
  // One line per request in the order of the calls, with the arguments at the end: -1, 250 and the
  // window id for opening, 12 and -3 for moving. The signs and the large id must arrive unchanged.
  EXPECT_EQ(lines, (std::vector<std::string>{"124 3 -1 250 4026531841", "129 3 1", "131 3", "133 3 12 -3", "125 3"}));
  plugin->Close();

  // Without a server nothing is sent and positions read (0, 0).
  const TPtr<TRemoteAudioPlugin> unconnected(new TRemoteAudioPlugin(TAudioPlugin::kVST));
  unconnected->SendOpenEditor(1, 2, 3);
  EXPECT_EQ(unconnected->AskEditorPosition(), (TPointT<int>{0, 0}));
}

TEST_F(RemoteAudioPluginPeerTest, TheServersForcedStereoBusesReachTheInstance) {
  // Both settings are run, so a flag stuck at either value fails. The mode variable is set anew
  // inside the loop, and each round starts its own peer.
  for (const bool forced : {false, true}) {
    TScopedVariable mode("LUMBO_PEER_MODE", forced ? "forced-stereo" : "plain");
    TPtr<TRemoteAudioPlugin> plugin = Open("peer-plugin.so");
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->ForcesStereoBuses(), forced);
    plugin->Close();
  }
}

// The independent library end (peers/remote_plugin_client_peer.py) drives the stand-in server.
TEST_F(RemoteAudioPluginTest, TheStandInServerAnswersAClientWrittenApart) {
  // The fixture's PATH keeps the system folders behind the server's, which is where the
  // interpreter is expected.
  const TString python = FindExecutableInSearchPath(TString(u"python3"));
  ASSERT_FALSE(python.IsEmpty());
  TStringDeque arguments;
  arguments.push_back(TString(LUMBO_PLUGIN_CLIENT_PEER_SCRIPT, TString::kEncodingUtf8));
  arguments.push_back(TString((std::string(LUMBO_PLUGIN_SERVER_DIR) + "/Brindle64").c_str(), TString::kEncodingUtf8));
  std::string output;
  const int status = RunChildProcess(python, arguments, output);
  EXPECT_EQ(status, 0);
  // The exit status alone could also be zero for a script that checked nothing, so its closing
  // word is demanded too; on failure its output is shown.
  EXPECT_NE(output.find("ok\n"), std::string::npos) << output;
}

class RemoteAudioPluginWatchDogTest : public ThreadSystemTest {
protected:
  // A harmless process takes the part of a server. It lasts far longer than the test needs, and
  // would end by itself if it were left over. The failure check is the non-fatal kind, because a
  // fatal one cannot be used in a function that returns a value.
  static TSpawnedChild Sleeper() {
    TSpawnPlan plan;
    plan.mExecutable = "/bin/sleep";
    plan.mArguments = {"60"};
    TSpawnedChild child;
    EXPECT_EQ(SpawnChild(plan, child), 0);
    return child;
  }
  // An object of the test's own instead of the shared instance, so its entries can be counted from
  // zero and its idle step runs when the test calls it.
  TRemoteAudioPluginProcessWatchDog mWatchDog;
};

TEST_F(RemoteAudioPluginWatchDogTest, StoppedServersAreForgottenOrKilledAfterTheirTime) {
  TLogRecorder log;
  TSpawnedChild stubborn = Sleeper();
  TSpawnedChild polite = Sleeper();
  TSpawnedChild kept = Sleeper();
  mWatchDog.AddProcess(stubborn.mProcessId, stubborn.mProcessFd);
  mWatchDog.AddProcess(polite.mProcessId, polite.mProcessFd);
  mWatchDog.AddProcess(kept.mProcessId, kept.mProcessFd);
  mWatchDog.AddProcess(kept.mProcessId, kept.mProcessFd);  // replaces the entry
  EXPECT_EQ(mWatchDog.EntryCount(), 3);

  mWatchDog.ProcessStopping(stubborn.mProcessId);
  mWatchDog.ProcessStopping(polite.mProcessId);
  // Ended by the test and not by the watchdog, as a server would be that leaves by itself after
  // the announcement.
  KillChild(polite.mProcessFd);
  ASSERT_TRUE(WaitForChildEnd(polite.mProcessFd, 5000));
  // The first idle step drops the process that has ended. The stubborn one has just been announced
  // and still has time, so it stays, and nothing is logged.
  mWatchDog.OnGuiIdle();
  EXPECT_FALSE(mWatchDog.IsWatched(polite.mProcessId));
  EXPECT_TRUE(mWatchDog.IsWatched(stubborn.mProcessId));
  EXPECT_EQ(log.Recorded().size(), 0u);

  // Just longer than the time the watchdog grants a stopping process, so the next idle step must
  // act on the stubborn one.
  std::this_thread::sleep_for(std::chrono::milliseconds(5100));
  mWatchDog.OnGuiIdle();
  EXPECT_FALSE(mWatchDog.IsWatched(stubborn.mProcessId));
  EXPECT_TRUE(HasChildEnded(stubborn.mProcessFd));
  EXPECT_EQ(CountLogged(log, u"RemoteAudioPlugin",
                        u"Timeout while waiting for server process " +
                            std::u16string(TString(std::to_string(stubborn.mProcessId).c_str()).Chars()) +
                            u" to stop. Killing by force."),
            1);
  // It ran just as long, but was never announced as stopping, so no time limit applies to it.
  EXPECT_TRUE(mWatchDog.IsWatched(kept.mProcessId));  // never let go
  KillChild(kept.mProcessFd);
  // The test spawned the three children, so it also collects them, including the one that the
  // watchdog killed.
  for (TSpawnedChild* child : {&stubborn, &polite, &kept}) {
    ReapChild(*child);
  }
}

}  // namespace
