// Random events on the open editor, in both formats, with notes sounding: a thread of the
// test's own sends what a user sends through the X server (pointer moves, clicks and double
// clicks of every button, drags, wheel turns with and without modifiers, keys with and without
// modifiers, which reach the plug-in's keyboard handler, the pages' function keys, the editor's
// mode toggle, files dropped from the desktop as a file manager drags them) onto the editor and
// onto whatever window of the program is open (dialogs, menus, lists), while the host's thread
// idles the editor, closes and reopens it now and then, and its audio thread plays notes. The
// host's thread plays the GUI role only during its calls, as a host's does, so that the shells'
// idle timer serves the role between them; now and then the host stops idling for a while (its
// own work, a dialog of its own), and the timer draws the editor meanwhile, beside the events
// and the host's next call. The run ends with every host call returned; the sanitizers see the
// whole of it. Nothing waits on the GUI thread without a bound: in a full run the editor never
// goes 2 s without a drawn frame, and no host call lasts 2 s but for the time it waits in the
// loop of one of the program's questions (a modal dialog, drawing all along until answered).
//
// The events come from a fixed seed (LUMBO_RANDOM_EVENTS_SEED, default 376); a short run is
// part of the suite, LUMBO_RANDOM_EVENTS=20000 runs a full one and prints how long its longest
// host call took. No desktop program is started: the search path is empty meanwhile.

#include "tests/shell/Vst3ShellTestSupport.h"

#include "app/events/ApplicationEvent.h"
#include "app/events/ApplicationEventListener.h"
#include "app/events/ApplicationEvents.h"
#include "base/files/File.h"
#include "base/globals/GlobalStorage.h"
#include "shell/editor/LumboEditorContent.h"
#include "shell/editor/LumboPluginGui.h"
#include "shell/instance/LumboPluginDocument.h"
#include "shell/prefs/LumboPrefs.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/shell/ShellSineInstrument.h"
#include "tests/support/SineWaveFile.h"
#include "views/frame/LumboEditorFrameView.h"

#include <gtest/gtest.h>

#include "tests/shell/EditorTestSupport.h"
#include "tests/support/ReadOnlyMachine.h"
#include "tests/support/XdndSource.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

int RandomEventsCount() {
  const char* count = std::getenv("LUMBO_RANDOM_EVENTS");
  return count && std::atoi(count) > 0 ? std::atoi(count) : 400;
}

uint32_t RandomEventsSeed() {
  const char* seed = std::getenv("LUMBO_RANDOM_EVENTS_SEED");
  return seed && seed[0] ? static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)) : 376u;
}

// The X errors of the events' own connections are theirs: a drop whose target window went away
// meanwhile (a menu that closed) is refused by the server, as it is for any program that drags.
// The errors of every other connection go to the handler installed before.
std::atomic<XErrorHandler> gRandomEventsPreviousHandler{nullptr};
std::mutex gRandomEventsDisplaysLock;
std::vector<Display*> gRandomEventsDisplays;

int RandomEventsErrorHandler(Display* display, XErrorEvent* event) {
  {
    const std::lock_guard<std::mutex> lock(gRandomEventsDisplaysLock);
    if (std::find(gRandomEventsDisplays.begin(), gRandomEventsDisplays.end(), display) !=
        gRandomEventsDisplays.end()) {
      return 0;
    }
  }
  const XErrorHandler previous = gRandomEventsPreviousHandler.load();
  return previous ? previous(display, event) : 0;
}

// A connection of the events' own while it lives.
class TRandomEventsDisplay {
public:
  explicit TRandomEventsDisplay(Display* display) : mDisplay(display) {
    const std::lock_guard<std::mutex> lock(gRandomEventsDisplaysLock);
    gRandomEventsDisplays.push_back(display);
  }
  ~TRandomEventsDisplay() {
    const std::lock_guard<std::mutex> lock(gRandomEventsDisplaysLock);
    std::erase(gRandomEventsDisplays, mDisplay);
  }

private:
  Display* mDisplay;
};

// The instance's drawn frames, wherever they are drawn (a host call's frame, a modal loop's, the
// shells' timer's): the longest stretch without one while the editor is open, and how many were
// drawn on another thread than the host's.
class TRandomEventsFrames : public TApplicationEventListener {
public:
  int32_t EventMask() const override { return -1; }
  int32_t HandleEvent(TApplicationEvent* event) override {
    if (dynamic_cast<TEndOfFrameEvent*>(event)) {
      const auto now = std::chrono::steady_clock::now();
      if (std::this_thread::get_id() != mHost) {
        ++mElsewhere;
      } else {
        // A frame of a question's own loop, inside a host call: the time since the loop's last
        // frame went to the user's answer.
        const bool modal = AnyWindowInModalLoop();
        if (modal && mModalBefore) {
          mInModalLoops += now - mLastOnHost;
        }
        mModalBefore = modal;
        mLastOnHost = now;
      }
      if (mCounting) {
        mLongestGap = std::max(mLongestGap, now - mLast);
      }
      mLast = now;
      mCounting = true;
    }
    return 1;
  }
  // The editor closes: the time until it draws again is no gap.
  void Pause() { mCounting = false; }
  std::chrono::steady_clock::duration LongestGap() const { return mLongestGap; }
  int64_t DrawnElsewhere() const { return mElsewhere; }
  // Read on the host's thread between its calls: how long the host's calls have spent in the
  // loops of the program's questions (a modal dialog waiting for its answer), which draw all
  // along.
  std::chrono::steady_clock::duration TimeInModalLoops() const { return mInModalLoops; }

private:
  static bool AnyWindowInModalLoop() {
    for (TWindow* window : TWindow::AllWindows()) {
      if (window->NativeWindow() && window->NativeWindow()->IsInModalLoop()) {
        return true;
      }
    }
    return false;
  }

  const std::thread::id mHost = std::this_thread::get_id();
  int64_t mElsewhere = 0;
  bool mCounting = false;
  std::chrono::steady_clock::time_point mLast;
  std::chrono::steady_clock::duration mLongestGap{};
  // The host thread's own frames.
  bool mModalBefore = false;
  std::chrono::steady_clock::time_point mLastOnHost;
  std::chrono::steady_clock::duration mInModalLoops{};
};

// What the host's thread shares with the events' thread: the screen rectangles of the
// program's open windows (the editor's first), the host calls made so far, the requests the
// events make of the host, and the end.
struct TRandomEventsBoard {
  struct TRect {
    int mX, mY, mWidth, mHeight;
  };
  std::mutex mLock;
  std::condition_variable mCalled;
  std::vector<TRect> mWindows;
  int64_t mCalls = 0;
  bool mReopenRequested = false;
  bool mDone = false;
};

// The events' side: its own connection to the server, XTest for the pointer and the keys, a
// drag source for the drops.
class TRandomEventsSender {
public:
  TRandomEventsSender(const std::string& displayName, TRandomEventsBoard& board, uint32_t seed,
                      std::vector<std::string> dropFiles)
      : mDisplayName(displayName),
        mDisplay(XOpenDisplay(displayName.c_str())),
        mOwnErrors(mDisplay),
        mBoard(board),
        mRandom(seed),
        mDropFiles(std::move(dropFiles)) {}
  ~TRandomEventsSender() {
    if (mDisplay) {
      ReleaseEverything();
      XCloseDisplay(mDisplay);
    }
  }
  bool IsOpen() const { return mDisplay != nullptr; }

  void Run(int count) {
    for (int event = 0; event < count; ++event) {
      SendOne();
      WaitForHostCalls(1 + static_cast<int>(mRandom() % 3));
    }
    ReleaseEverything();
  }

private:
  int Pick(int bound) { return bound > 0 ? static_cast<int>(mRandom() % static_cast<uint32_t>(bound)) : 0; }
  // A point in one of the program's windows (the editor's most of the time).
  void RandomPoint(int& x, int& y) {
    std::vector<TRandomEventsBoard::TRect> windows;
    {
      const std::lock_guard<std::mutex> lock(mBoard.mLock);
      windows = mBoard.mWindows;
    }
    if (windows.empty()) {
      x = Pick(1500);
      y = Pick(900);
      return;
    }
    const TRandomEventsBoard::TRect& window =
        windows[Pick(3) == 0 ? static_cast<std::size_t>(Pick(static_cast<int>(windows.size()))) : 0];
    x = window.mX + Pick(window.mWidth);
    y = window.mY + Pick(window.mHeight);
  }
  void Move() {
    int x = 0, y = 0;
    RandomPoint(x, y);
    XTestFakeMotionEvent(mDisplay, -1, x, y, 0);
  }
  void Flush() { XFlush(mDisplay); }
  void Button(unsigned button, bool press) {
    XTestFakeButtonEvent(mDisplay, button, press ? True : False, 0);
  }
  void Key(KeySym symbol, bool press) {
    const KeyCode code = XKeysymToKeycode(mDisplay, symbol);
    if (code != 0) {
      XTestFakeKeyEvent(mDisplay, code, press ? True : False, 0);
    }
  }
  // A modifier set for the next step: none most of the time.
  std::vector<KeySym> RandomModifiers() {
    std::vector<KeySym> held;
    const int roll = Pick(10);
    if (roll == 0 || roll == 3) {
      held.push_back(XK_Shift_L);
    }
    if (roll == 1 || roll == 3) {
      held.push_back(XK_Control_L);
    }
    if (roll == 2) {
      held.push_back(XK_Alt_L);
    }
    return held;
  }
  void WithModifiers(const std::vector<KeySym>& held, const std::function<void()>& step) {
    for (const KeySym modifier : held) {
      Key(modifier, true);
    }
    step();
    for (auto modifier = held.rbegin(); modifier != held.rend(); ++modifier) {
      Key(*modifier, false);
    }
  }
  void ReleaseEverything() {
    for (unsigned button = 1; button <= 3; ++button) {
      Button(button, false);
    }
    for (const KeySym modifier : {XK_Shift_L, XK_Control_L, XK_Alt_L}) {
      Key(modifier, false);
    }
    XSync(mDisplay, False);
  }
  KeySym RandomKey() {
    static const KeySym kKeys[] = {
        XK_a,     XK_c,         XK_d,      XK_e,       XK_i,         XK_k,           XK_n,
        XK_o,     XK_q,         XK_r,      XK_s,       XK_v,         XK_x,           XK_z,
        XK_1,     XK_5,         XK_9,      XK_0,       XK_space,     XK_Return,      XK_Escape,
        XK_Tab,   XK_BackSpace, XK_Delete, XK_Insert,  XK_Left,      XK_Right,       XK_Up,
        XK_Down,  XK_Home,      XK_End,    XK_Page_Up, XK_Page_Down, XK_F1,          XK_F2,
        XK_F3,    XK_F4,        XK_F5,     XK_F6,      XK_F7,        XK_F8,          XK_F9,
        XK_minus, XK_plus,      XK_comma,  XK_period,  XK_slash,     XK_bracketleft, XK_bracketright};
    return kKeys[Pick(static_cast<int>(sizeof(kKeys) / sizeof(kKeys[0])))];
  }
  void Drop() {
    int x = 0, y = 0;
    RandomPoint(x, y);
    const std::string& file = mDropFiles[static_cast<std::size_t>(Pick(static_cast<int>(mDropFiles.size())))];
    // Its errors stay its own until its connection has closed (which waits for the last ones).
    std::optional<TRandomEventsDisplay> ownErrors;
    TXdndSource source(mDisplayName);
    ownErrors.emplace(source.XDisplay());
    source.Drag(x, y, {"text/uri-list"},
                "file://" + std::regex_replace(file, std::regex(" "), "%20") + "\r\n", Pick(4) != 0);
  }

  void SendOne() {
    const int kind = Pick(100);
    if (kind < 30) {
      Move();
    } else if (kind < 50) {
      // A click, now and then a double click, of any button.
      const unsigned button = Pick(4) == 0 ? 3 : (Pick(6) == 0 ? 2 : 1);
      const int clicks = Pick(5) == 0 ? 2 : 1;
      Move();
      WithModifiers(RandomModifiers(), [&] {
        for (int click = 0; click < clicks; ++click) {
          Button(button, true);
          Button(button, false);
        }
      });
    } else if (kind < 60) {
      // A drag over a few steps, its end released where it went.
      Move();
      const unsigned button = Pick(5) == 0 ? 3 : 1;
      WithModifiers(RandomModifiers(), [&] {
        Button(button, true);
        Flush();
        for (int step = Pick(6); step >= 0; --step) {
          WaitForHostCalls(1);
          Move();
          Flush();
        }
        Button(button, false);
      });
    } else if (kind < 75) {
      // Wheel turns up, down, left or right, with the modifiers of zooming and scrolling across.
      const unsigned button = 4 + static_cast<unsigned>(Pick(4));
      Move();
      WithModifiers(RandomModifiers(), [&] {
        for (int turn = Pick(4); turn >= 0; --turn) {
          Button(button, true);
          Button(button, false);
        }
      });
    } else if (kind < 95) {
      const KeySym key = RandomKey();
      WithModifiers(RandomModifiers(), [&] {
        Key(key, true);
        Key(key, false);
      });
    } else if (kind < 97) {
      Drop();
    } else if (kind < 99) {
      // The editor's mode toggle.
      std::vector<TRandomEventsBoard::TRect> windows;
      {
        const std::lock_guard<std::mutex> lock(mBoard.mLock);
        windows = mBoard.mWindows;
      }
      if (!windows.empty()) {
        XTestFakeMotionEvent(mDisplay, -1, windows[0].mX + kEditorToggleX, windows[0].mY + kEditorToggleY, 0);
        Button(1, true);
        Button(1, false);
      }
    } else {
      const std::lock_guard<std::mutex> lock(mBoard.mLock);
      mBoard.mReopenRequested = true;
    }
    Flush();
  }
  // Until the host made that many calls more, for at most a moment: a call that does not return
  // (a modal loop) still gets the next events.
  void WaitForHostCalls(int calls) {
    std::unique_lock<std::mutex> lock(mBoard.mLock);
    const int64_t until = mBoard.mCalls + calls;
    mBoard.mCalled.wait_for(lock, std::chrono::milliseconds(250), [&] { return mBoard.mCalls >= until; });
  }

  // Where the editor's "Editor" toggle lies in its window.
  static constexpr int kEditorToggleX = 134;
  static constexpr int kEditorToggleY = 36;

  std::string mDisplayName;
  Display* mDisplay;
  TRandomEventsDisplay mOwnErrors;
  TRandomEventsBoard& mBoard;
  std::mt19937 mRandom;
  std::vector<std::string> mDropFiles;
};

class EditorRandomEventsTest : public TwoFormatEditorTest {
protected:
  // Notes played on the instance from an audio thread of the host's: blocks of 256 frames at
  // 48 kHz, a chord struck every half second, held for a quarter.
  void StartAudio() {
    if (mVst2) {
      Dispatch(*mVst2, effSetSampleRate, 0, 0, nullptr, 48000.0f);
      Dispatch(*mVst2, effSetBlockSize, 0, 256);
      Dispatch(*mVst2, effMainsChanged, 0, 1);
    } else {
      SetUp48k(*mVst3, 256);
    }
    mAudio = std::thread([this] { PlayNotes(); });
  }
  void StopAudio() {
    {
      const std::lock_guard<std::mutex> lock(mAudioLock);
      mAudioStop = true;
    }
    mAudioStopped.notify_all();
    if (mAudio.joinable()) {
      mAudio.join();
    }
    if (mVst2) {
      Dispatch(*mVst2, effMainsChanged, 0, 0);
    }
  }
  void PlayNotes() {
    const auto period = std::chrono::microseconds(256 * 1000000 / 48000);
    auto next = std::chrono::steady_clock::now();
    std::vector<std::vector<float>> storage(26, std::vector<float>(256, 0.0f));
    std::vector<float*> channels;
    for (std::vector<float>& channel : storage) {
      channels.push_back(channel.data());
    }
    TVst3TestBuffers buffers(256, 0.0f);
    for (int block = 0;; ++block) {
      const int phase = block % 94;
      const bool on = phase == 0;
      const bool off = phase == 47;
      if (mVst2) {
        if (on || off) {
          SendVst2Chord(
              [this](VstEvents* events) { mVst2->dispatcher(effProcessEvents, 0, 0, events, 0.0f); },
              48 + (block / 94) % 12, on);
        }
        mVst2->processReplacing(channels.data(), channels.data() + 2, 256);
      } else {
        TVst3TestEventList events;
        for (int note = 0; (on || off) && note < 3; ++note) {
          const int pitch = 48 + 4 * note + (block / 94) % 12;
          if (on) {
            events.AddNoteOn(pitch, note * 5);
          } else {
            Steinberg::Vst::Event release{};
            release.type = Steinberg::Vst::Event::kNoteOffEvent;
            release.sampleOffset = note * 5;
            release.noteOff.pitch = static_cast<Steinberg::int16>(pitch);
            release.noteOff.noteId = -1;
            events.addEvent(release);
          }
        }
        buffers.mData.inputEvents = &events;
        Processor(*mVst3)->process(buffers.mData);
      }
      next += period;
      std::unique_lock<std::mutex> lock(mAudioLock);
      if (mAudioStopped.wait_until(lock, next, [this] { return mAudioStop; })) {
        return;
      }
    }
  }

  // The files a user drops: a sample, a FIFO and a folder named like samples, text, a broken
  // instrument and the shipped theme.
  std::vector<std::string> MakeDropFiles() {
    const std::string folder = mSandbox + "Drops/";
    std::filesystem::create_directories(folder + "Sub Folder.wav");
    WriteSineWaveFile(folder + "Dropped Sine.wav", 4800);
    ::mkfifo((folder + "pipe.wav").c_str(), 0600);
    std::ofstream(folder + "notes.txt") << "not a sample";
    std::ofstream(folder + "broken.xkvi") << "PK\x03\x04 broken";
    std::filesystem::copy_file(std::string(LUMBO_SOURCE_DIR) + "/resources/Themes/Default.xkvc",
                               folder + "Default Theme.xkvc");
    return {folder + "Dropped Sine.wav", folder + "pipe.wav",    folder + "Sub Folder.wav",
            folder + "notes.txt",        folder + "broken.xkvi", folder + "Default Theme.xkvc"};
  }

  // The screen rectangles of the program's open windows, the editor's first.
  std::vector<TRandomEventsBoard::TRect> OpenWindowRects() const {
    std::vector<TRandomEventsBoard::TRect> rects;
    TWindow* editor = mGui ? mGui->Window() : nullptr;
    for (TWindow* window : TWindow::AllWindows()) {
      if (!window->IsVisible() || !window->NativeWindow()) {
        continue;
      }
      // Asked on the host's own connection.
      const auto id = static_cast<Window>(window->NativeWindow()->Handle());
      int x = 0, y = 0, inParentX = 0, inParentY = 0;
      Window child = 0, root = 0;
      unsigned width = 0, height = 0, border = 0, depth = 0;
      if (!XTranslateCoordinates(mHost.mDisplay, id, DefaultRootWindow(mHost.mDisplay), 0, 0, &x, &y,
                                 &child) ||
          !XGetGeometry(mHost.mDisplay, id, &root, &inParentX, &inParentY, &width, &height, &border,
                        &depth)) {
        continue;
      }
      const TRandomEventsBoard::TRect rect{x, y, std::max(1, int(width)), std::max(1, int(height))};
      if (window == editor) {
        rects.insert(rects.begin(), rect);
      } else {
        rects.push_back(rect);
      }
    }
    return rects;
  }

  std::thread mAudio;
  std::mutex mAudioLock;
  std::condition_variable mAudioStopped;
  bool mAudioStop = false;
};

INSTANTIATE_TEST_SUITE_P(BothFormats, EditorRandomEventsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Vst3" : "Vst2";
                         });

TEST_P(EditorRandomEventsTest, EveryHostCallReturnsAndNoneWaitsWithoutABound) {
  // The events reach the disk browser, which moves to the Trash, renames and moves any folder
  // it is told to: the run may write into its own temporary folder alone (its own /tmp and
  // /dev/shm, where its X server's socket goes too), and sees every other file read-only. As
  // root, a machine that cannot give it that fails the test rather than skip it.
  if (const TReadOnlyMachineRun run = RunOnReadOnlyMachine(); !run.mInChild) {
    if (!run.mAvailable) {
      GTEST_SKIP() << run.mFailure;
    }
    ASSERT_TRUE(run.mFailure.empty()) << run.mFailure;
    return;
  }
  if (!MakeEditor()) {
    GTEST_SKIP() << mHost.Failure();
  }
  const std::vector<std::string> drops = MakeDropFiles();
  std::filesystem::create_directories(mSandbox + "No Programs");
  const TScopedVariable path("PATH", mSandbox + "No Programs");
  FillWithSineSample(
      *static_cast<TLumboPluginDocument*>(IsVst3() ? mVst3->Document() : mVst2->Document())->Instrument(),
      EShellSineVoices::kLoopedAndKept);
  if (auto* prefs = dynamic_cast<TLumboPrefs*>(GetApplicationPreferences())) {
    prefs->mDiskBrowserIsVisible = true;
  }
  OpenFullEditor();
  StartAudio();

  gRandomEventsPreviousHandler = XSetErrorHandler(&RandomEventsErrorHandler);
  TPtr<TRandomEventsFrames> frames;
  {
    const TGlobalStorageScope instance(IsVst3() ? mVst3->GlobalStorageIndex() : mVst2->GlobalStorageIndex());
    frames = new TRandomEventsFrames();
  }
  TRandomEventsBoard board;
  const int count = RandomEventsCount();
  const uint32_t seed = RandomEventsSeed();
  TRandomEventsSender sender(mHost.mServer->DisplayName(), board, seed, drops);
  ASSERT_TRUE(sender.IsOpen());
  auto* content =
      dynamic_cast<TLumboEditorFrameContent*>(dynamic_cast<TLumboPluginGui*>(mGui)->EditorFrame());
  ASSERT_NE(content, nullptr);
  ActAsHost();
  std::thread events([&] {
    sender.Run(count);
    const std::lock_guard<std::mutex> lock(board.mLock);
    board.mDone = true;
  });

  // The host's GUI thread: idle calls, each timed, until the events are through.
  std::chrono::duration<double, std::milli> longest{};
  int64_t longestCall = 0;
  // The longest call's time in the loops of the program's questions, and the longest call
  // without that time.
  std::chrono::duration<double, std::milli> longestInQuestions{};
  std::chrono::duration<double, std::milli> longestOutsideQuestions{};
  int64_t longestOutsideQuestionsCall = 0;
  int reopens = 0;
  // The host's pauses, from the seed too.
  std::mt19937 hostRandom(seed ^ 0x9e3779b9u);
  int pauses = 0;
  // What the events reached: the most windows open at once, the editor's pages shown.
  std::size_t mostWindows = 0;
  std::set<int> pages;
  for (;;) {
    bool reopen = false;
    {
      // What the events aim at is read in the GUI role, as the host's calls are made.
      const TScopedThreadRole gui(kThreadRoleGui);
      const std::lock_guard<std::mutex> lock(board.mLock);
      if (board.mDone) {
        break;
      }
      board.mWindows = OpenWindowRects();
      mostWindows = std::max(mostWindows, board.mWindows.size());
      pages.insert(content->Frame().CurrentTab());
      reopen = board.mReopenRequested;
      board.mReopenRequested = false;
    }
    if (hostRandom() % 200 == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(60 + hostRandom() % 90));
      ++pauses;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto modalBefore = frames->TimeInModalLoops();
    if (reopen) {
      frames->Pause();
      mClose();
      ASSERT_TRUE(mOpen()) << "the editor opens again";
      ++reopens;
    } else {
      mIdle();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    const auto outsideQuestions = took - (frames->TimeInModalLoops() - modalBefore);
    {
      const std::lock_guard<std::mutex> lock(board.mLock);
      if (took > longest) {
        longest = took;
        longestCall = board.mCalls;
        longestInQuestions = took - outsideQuestions;
      }
      if (outsideQuestions > longestOutsideQuestions) {
        longestOutsideQuestions = outsideQuestions;
        longestOutsideQuestionsCall = board.mCalls;
      }
      ++board.mCalls;
    }
    board.mCalled.notify_all();
  }
  events.join();
  StopActingAsHost();
  Idle(5);
  frames->Pause();
  mClose();
  Idle(2);
  StopAudio();
  XSetErrorHandler(gRandomEventsPreviousHandler.load());

  const bool full = std::getenv("LUMBO_RANDOM_EVENTS") != nullptr;
  const std::chrono::duration<double, std::milli> gap = frames->LongestGap();
  if (full) {
    std::printf(
        "%d events (seed %u), %lld host calls, %d reopens, %d pauses of the host, %zu windows at most, %zu "
        "pages, %lld frames drawn by the shells' timer: the longest stretch without a drawn frame %.0f ms, "
        "the longest host call %.0f ms (call %lld), %.0f ms of it in questions' loops, the longest outside "
        "them %.0f ms (call %lld)\n",
        count, seed, static_cast<long long>(board.mCalls), reopens, pauses, mostWindows, pages.size(),
        static_cast<long long>(frames->DrawnElsewhere()), gap.count(), longest.count(),
        static_cast<long long>(longestCall),
        longestInQuestions.count(),
        longestOutsideQuestions.count(), static_cast<long long>(longestOutsideQuestionsCall));
  }
  EXPECT_GT(mostWindows, 1u) << "the events opened windows of the program";
  EXPECT_GT(pages.size(), 1u) << "the events reached other pages";
  // A full run's bound; the short run of the suite shares the machine with the others.
  const auto bound = std::chrono::milliseconds(full ? 2000 : 20000);
  EXPECT_LT(gap, bound) << "seed " << seed;
  // A question of the program's own (a modal dialog) holds the host's call until it is answered,
  // drawing all along; outside such loops no call takes long.
  EXPECT_LT(longestOutsideQuestions, bound)
      << "host call " << longestOutsideQuestionsCall << " of " << board.mCalls << " (seed " << seed << ")";
}

}  // namespace
