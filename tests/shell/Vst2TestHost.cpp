// A small VST 2.4 host of our own: loads the plug-in library the way hosts do, with a host
// callback that records what the effect asks, and checks one scenario. Exit code 0 when every
// check held; each failed check prints a line.
//   Vst2TestHost <library> <resource folder> lifecycle   version-0 host, two instances, their
//                                                      logs, a third after both closed
//   Vst2TestHost <library> <resource folder> chunks      bank and preset chunks pass
//                                                      "unzip -t" and restore a fresh instance
//   Vst2TestHost <library> <resource folder> play <instrument file>   the instrument set as the
//       first instance's chunk, a note played at 48 kHz in 256-frame blocks; a second instance
//       stays silent; the first's chunk in a third plays the same
//   Vst2TestHost <library> <resource folder> full-disk <instrument file>   the instrument set as
//       the chunk; with the file-size limit at 0 (a full disk) the chunk comes back whole, sets
//       into a fresh instance and comes back from it byte for byte, and the instances close, the
//       host alive and the saved preferences as they were
//   Vst2TestHost <library> <resource folder> editor    the editor in a host window of an Xvfb of
//       its own: drawn from idle calls (golden image), resized by its compact toggle with the
//       host's consent and, from a host that refuses, by force; the open and close edge cases
//   Vst2TestHost <library> <resource folder> editor-two   two instances' editors, one after the
//       other and both open at once, closed in either order, the later instance closed first
//   Vst2TestHost <library> <resource folder> editor-restored   a state saved with the full editor
//       set into a fresh instance whose editor opens compact into a host window of the full
//       editor's size, as hosts restore their windows: the window takes the editor's size (asked
//       for, or forced when the host refuses) and shows no undrawn pixel (golden image)
//   Vst2TestHost <library> <resource folder> editor-scaled   the editor at a UI scale of 150 %
//   Vst2TestHost <library> <resource folder> editor-threads  two open editors idled by the host
//       while the shells' timer runs, and an editor the host stops idling
//   Vst2TestHost <library> <resource folder> editor-drop   a FIFO named like a WAV file dragged
//       onto the open editor is refused; a WAV file dragged from a desktop source loads into the
//       instrument; a drag over its waveform and Control+R reverse a part of it, Control+Z
//       restores it and then takes the sample out again; the load, the reverse and each undo tell
//       the host once (a display update and an automated unchanged value), the refused drop and
//       the selection not at all; the state saved after the selection sets back into the same
//       and a fresh instance and comes back byte for byte
// The user folders live in a temporary folder made here, so the log is the scenario's own.
#include "hosting/vst2/Vst2Interface.h"
#include "tests/shell/TestHostSupport.h"
#include "tests/shell/EditorDropSupport.h"
#include "tests/shell/EditorTestHostSupport.h"
#include "tests/support/SineWaveFile.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <regex>
#include <thread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace test_host;
using TVstMain = AEffect* (*)(audioMasterCallback);

VstIntPtr gHostVersion = 2400;

// The editor scenarios' host window: canDo "sizeWindow" answers gHostSizesWindow, and a granted
// size request resizes the window.
TEditorHostDisplay* gEditorHost = nullptr;
bool gHostSizesWindow = true;
int gSizeWindowRequests = 0;
// The host's transport once gHostGivesTime is set: stopped at a fixed tempo, so that a page
// showing the tempo draws the same picture whatever tempo a new song drew.
VstTimeInfo gHostTimeInfo{};
bool gHostGivesTime = false;
// What the effect told the host of its edits: display updates and automated values.
int gDisplayUpdates = 0;
int gAutomatedValues = 0;

VstIntPtr TestHostCallback(AEffect*, int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float) {
  switch (opcode) {
    case audioMasterVersion:
      return gHostVersion;
    case audioMasterCanDo:
      return ptr && std::string(static_cast<const char*>(ptr)) == "sizeWindow" && gHostSizesWindow ? 1 : 0;
    case audioMasterSizeWindow:
      ++gSizeWindowRequests;
      if (!gHostSizesWindow || !gEditorHost) {
        return 0;
      }
      gEditorHost->Resize(gEditorHost->Parent(), index, static_cast<int>(value));
      return 1;
    case audioMasterGetVendorString:
      std::strcpy(static_cast<char*>(ptr), "Lumbo");
      return 1;
    case audioMasterGetProductString:
      std::strcpy(static_cast<char*>(ptr), "TestHost");
      return 1;
    case audioMasterGetVendorVersion:
      return 7;
    case audioMasterGetTime:
      return gHostGivesTime ? reinterpret_cast<VstIntPtr>(&gHostTimeInfo) : 0;
    case audioMasterUpdateDisplay:
      ++gDisplayUpdates;
      return 1;
    case audioMasterAutomate:
      ++gAutomatedValues;
      return 1;
    default:
      return 0;
  }
}

VstIntPtr Dispatch(AEffect* effect, int32_t opcode, int32_t index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.0f) {
  return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

AEffect* Open(TVstMain main) {
  AEffect* effect = main(&TestHostCallback);
  if (effect) {
    Dispatch(effect, effOpen);
  }
  return effect;
}

void Close(AEffect* effect) { Check(Dispatch(effect, effClose) == 1, "close answers 1"); }

void Lifecycle(TVstMain main, const std::string& home) {
  gHostVersion = 0;
  Check(main(&TestHostCallback) == nullptr, "a host of VST version 0 gets no effect");
  gHostVersion = 2400;

  AEffect* first = Open(main);
  AEffect* second = Open(main);
  Check(first && second, "two instances are made");
  if (!first || !second) {
    return;
  }
  Check(first->magic == kEffectMagic && first->uniqueID == 0x4B4C4258 && first->version == 144,
        "the effect record names the plug-in");
  Check(first->numInputs == 2 && first->numOutputs == 24 && first->numPrograms == 128 && first->numParams == 8,
        "the effect record's counts");
  Check(first->flags == (effFlagsIsSynth | effFlagsCanReplacing | effFlagsProgramChunks | effFlagsHasEditor),
        "the effect flags");
  char name[kVstMaxVendorStrLen] = {};
  Dispatch(first, effGetEffectName, 0, 0, name);
  Check(std::string(name) == "Korvane Lumbo", "the effect name");
  Close(first);
  Close(second);
  const std::string afterTwo = LogText(home);
  Check(Count(afterTwo, "Initializing the API...") == 1, "one API start-up for two instances");
  Check(Count(afterTwo, "Running in 'Lumbo TestHost 7'") == 1, "the host is logged once (after a refused host)");
  Check(Count(afterTwo, "Finalizing the API...") == 1, "one finalisation after both closed");

  AEffect* third = Open(main);
  Check(third != nullptr, "a third instance is made");
  if (third) {
    Close(third);
  }
  const std::string afterThird = LogText(home);
  Check(Count(afterThird, "Initializing the API...") >= 1 && Count(afterThird, "Finalizing the API...") >= 1,
        "the third instance starts and finalises the API again");
}

std::string WriteChunk(const std::string& home, const char* name, const void* data, VstIntPtr size) {
  const std::string path = home + "/" + name;
  std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

void Chunks(TVstMain main, const std::string& home) {
  AEffect* first = Open(main);
  Check(first != nullptr, "an instance is made");
  if (!first) {
    return;
  }
  first->setParameter(first, 3, 0.75f);
  void* data = nullptr;
  const VstIntPtr bankSize = Dispatch(first, effGetChunk, 0, 0, &data);
  Check(bankSize > 0 && data, "a bank chunk");
  const std::vector<uint8_t> bank(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + bankSize);
  const std::string bankPath = WriteChunk(home, "bank.zip", bank.data(), bankSize);
  Check(std::system(("unzip -tq '" + bankPath + "' > /dev/null").c_str()) == 0, "the bank chunk passes unzip -t");
  const VstIntPtr presetSize = Dispatch(first, effGetChunk, 1, 0, &data);
  Check(presetSize > 0 && data, "a preset chunk");
  const std::string presetPath = WriteChunk(home, "preset.zip", data, presetSize);
  Check(std::system(("unzip -tq '" + presetPath + "' > /dev/null").c_str()) == 0, "the preset chunk passes unzip -t");
  Close(first);

  AEffect* second = Open(main);
  Check(second != nullptr, "a fresh instance is made");
  if (!second) {
    return;
  }
  Check(Dispatch(second, effSetChunk, 0, 0, const_cast<uint8_t*>(bank.data())) == 0, "size 0 answers 0");
  Check(second->getParameter(second, 3) != 0.75f, "size 0 loads nothing");
  Dispatch(second, effSetChunk, 0, static_cast<VstIntPtr>(bank.size()), const_cast<uint8_t*>(bank.data()));
  Check(second->getParameter(second, 3) == 0.75f, "the bank restores the macro");
  Close(second);
}

// The bytes of every "Config.xml" below the home folder, by path.
std::map<std::string, std::vector<uint8_t>> ConfigFiles(const std::string& home) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
    if (entry.path().filename() == "Config.xml") {
      files[entry.path().string()] = ReadFile(entry.path().string());
    }
  }
  return files;
}

void FullDisk(TVstMain main, const std::string& home, const std::string& instrumentPath) {
  std::vector<uint8_t> instrument = ReadFile(instrumentPath);
  Check(!instrument.empty(), "the instrument file is there");
  AEffect* effect = Open(main);
  Check(effect != nullptr, "an instance is made");
  if (!effect || instrument.empty()) {
    return;
  }
  Dispatch(effect, effSetChunk, 0, static_cast<VstIntPtr>(instrument.size()), instrument.data());
  void* data = nullptr;
  const VstIntPtr size = Dispatch(effect, effGetChunk, 0, 0, &data);
  const std::vector<uint8_t> state(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + std::max<VstIntPtr>(size, 0));
  Check(size > 0, "a state");
  const auto config = ConfigFiles(home);
  // The disk is full from here on: writes to files fail as they do then.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  const rlimit before = limit;
  limit.rlim_cur = 0;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  data = nullptr;
  const VstIntPtr full = Dispatch(effect, effGetChunk, 0, 0, &data);
  Check(full == size && data && std::memcmp(data, state.data(), state.size()) == 0,
        "the state is whole on a full disk: " + std::to_string(full) + " of " + std::to_string(size) + " bytes");
  // A project opened on the full disk: the state loads into a fresh instance (from memory) and
  // comes back as the host gave it.
  AEffect* reopened = Open(main);
  Check(reopened != nullptr, "an instance is made on the full disk");
  if (reopened) {
    Dispatch(reopened, effSetChunk, 0, static_cast<VstIntPtr>(state.size()), const_cast<uint8_t*>(state.data()));
    data = nullptr;
    const VstIntPtr back = Dispatch(reopened, effGetChunk, 0, 0, &data);
    Check(back == size && data && std::memcmp(data, state.data(), state.size()) == 0,
          "a state set on a full disk comes back byte for byte: " + std::to_string(back) + " of " +
              std::to_string(size) + " bytes");
    Close(reopened);
  }
  Close(effect);
  ::setrlimit(RLIMIT_FSIZE, &before);
  Check(ConfigFiles(home) == config, "the preferences saved before stay whole");
}

// 24 output channels of 256 frames; one block with a note on of the pitch at the delta when
// pitch >= 0.
std::vector<std::vector<float>> PlayBlock(AEffect* effect, int pitch, int delta) {
  constexpr int kFrames = 256;
  std::vector<std::vector<float>> inputs(2, std::vector<float>(kFrames));
  std::vector<std::vector<float>> outputs(24, std::vector<float>(kFrames, 0.5f));
  std::vector<float*> in = {inputs[0].data(), inputs[1].data()};
  std::vector<float*> out;
  for (auto& channel : outputs) {
    out.push_back(channel.data());
  }
  if (pitch >= 0) {
    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = sizeof(VstMidiEvent);
    note.deltaFrames = delta;
    note.midiData[0] = static_cast<char>(0x90);
    note.midiData[1] = static_cast<char>(pitch);
    note.midiData[2] = 100;
    struct {
      int32_t mNumEvents;
      VstIntPtr mReserved;
      VstEvent* mEvents[2];
    } list{1, 0, {reinterpret_cast<VstEvent*>(&note), nullptr}};
    Dispatch(effect, effProcessEvents, 0, 0, &list);
  }
  effect->processReplacing(effect, in.data(), out.data(), kFrames);
  return outputs;
}

void Play(TVstMain main, const std::string& instrumentPath) {
  std::vector<uint8_t> instrument = ReadFile(instrumentPath);
  Check(!instrument.empty(), "the instrument file is there");
  AEffect* first = Open(main);
  AEffect* second = Open(main);
  Check(first && second, "two instances are made");
  if (!first || !second || instrument.empty()) {
    return;
  }
  Dispatch(first, effSetChunk, 0, static_cast<VstIntPtr>(instrument.size()), instrument.data());
  for (AEffect* effect : {first, second}) {
    Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    Dispatch(effect, effSetBlockSize, 0, 256);
    Dispatch(effect, effMainsChanged, 0, 1);
  }
  const auto played = PlayBlock(first, 60, 10);
  const auto after = PlayBlock(first, -1, 0);
  Check(AllZero(played[0], 0, 10) && AllZero(played[1], 0, 10), "\"Out 01\" is silent before frame 10");
  Check(!AllZero(played[0], 10, 256) && !AllZero(played[1], 10, 256) && !AllZero(after[0], 0, 256) &&
            !AllZero(after[1], 0, 256),
        "\"Out 01\" sounds from frame 10 on, and in the next block: peak " + std::to_string(Peak(played[0])));
  bool othersSilent = true;
  for (std::size_t channel = 2; channel < 24; ++channel) {
    othersSilent = othersSilent && AllZero(played[channel], 0, 256) && AllZero(after[channel], 0, 256);
  }
  Check(othersSilent, "the other outputs stay silent");
  bool secondSilent = true;
  for (const auto& channel : PlayBlock(second, 60, 10)) {
    secondSilent = secondSilent && AllZero(channel, 0, 256);
  }
  Check(secondSilent, "the second instance stays silent");
  void* data = nullptr;
  const VstIntPtr size = Dispatch(first, effGetChunk, 0, 0, &data);
  Check(size > 0 && data, "the first's chunk");
  const std::vector<char> chunk(static_cast<char*>(data), static_cast<char*>(data) + size);
  AEffect* third = Open(main);
  Check(third != nullptr, "a third instance is made");
  if (third) {
    Dispatch(third, effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), const_cast<char*>(chunk.data()));
    Dispatch(third, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    Dispatch(third, effSetBlockSize, 0, 256);
    Dispatch(third, effMainsChanged, 0, 1);
    const auto again = PlayBlock(third, 60, 10);
    const auto againAfter = PlayBlock(third, -1, 0);
    Check(again == played && againAfter == after, "the third plays what the first played, sample for sample");
    Dispatch(third, effMainsChanged, 0, 0);
    Close(third);
  }
  for (AEffect* effect : {first, second}) {
    Dispatch(effect, effMainsChanged, 0, 0);
    Close(effect);
  }
}


// The editor's window id in the host's parent, or 0 when it has not exactly one child.
Window EditorWindow(TEditorHostDisplay& host) {
  const std::vector<Window> children = host.ChildrenOf(host.Parent());
  return children.size() == 1 ? children[0] : 0;
}

void Idle(AEffect* effect, int calls, int pauseMilliseconds = 20) {
  for (int call = 0; call < calls; ++call) {
    Dispatch(effect, effEditIdle);
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMilliseconds));
  }
}

TEditorHostDisplay::TSize EditorRect(AEffect* effect) {
  ERect* rect = nullptr;
  const VstIntPtr answer = Dispatch(effect, effEditGetRect, 0, 0, &rect);
  Check(answer == 1 && rect, "get rectangle answers a rectangle");
  if (!rect) {
    return {};
  }
  Check(rect->top == 0 && rect->left == 0, "the rectangle starts at (0, 0)");
  return {rect->right - rect->left, rect->bottom - rect->top};
}

// Opens the editor in the host's parent, sized to the editor's rectangle first.
bool OpenEditor(AEffect* effect, TEditorHostDisplay& host) {
  const TEditorHostDisplay::TSize size = EditorRect(effect);
  host.Resize(host.Parent(), size.mWidth, size.mHeight);
  return Dispatch(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(host.Parent())) == 1;
}

// The compact toggle of the editor's content (its top-left corner, inside the frame's margin).
// The host's window in the editor's mode, known by its width: each mode has its picture.
void CheckModeGoldenImage(TEditorHostDisplay& host, int width) {
  CheckGoldenImage(host.Screenshot(host.Parent()),
                   width >= 1080 ? "PluginEditorHostWindow" : "PluginEditorHostWindowCompact");
}

// The "Phrases" and "Waveform" buttons of the full editor's tab row.
constexpr std::pair<int, int> kPhrasesTabPoint{253, 68};
constexpr std::pair<int, int> kWaveformTabPoint{397, 68};

void ClickCompactToggle(AEffect* effect, TEditorHostDisplay& host) {
  host.Click(EditorWindow(host), kEditorTogglePoint.first, kEditorTogglePoint.second);
  Idle(effect, 10);
}

// In the full editor (known by its width), the "Phrases" tab shows the phrase page in place of
// the sample editor; then the "Waveform" tab comes back.
void CheckPhrasesTab(AEffect* effect, TEditorHostDisplay& host, int width) {
  if (width < 1080) {
    return;
  }
  // The page shows the engine's tempo: the host's, from a few processed blocks.
  gHostTimeInfo.tempo = 120.0;
  gHostTimeInfo.sampleRate = 48000.0;
  gHostTimeInfo.flags = kVstTempoValid;
  gHostGivesTime = true;
  Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
  Dispatch(effect, effSetBlockSize, 0, 256);
  Dispatch(effect, effMainsChanged, 0, 1);
  for (int block = 0; block < 4; ++block) {
    PlayBlock(effect, -1, 0);
  }
  Dispatch(effect, effMainsChanged, 0, 0);
  host.Click(EditorWindow(host), kPhrasesTabPoint.first, kPhrasesTabPoint.second);
  Idle(effect, 10);
  CheckGoldenImage(host.Screenshot(host.Parent()), "PluginEditorHostWindowPhrases");
  host.Click(EditorWindow(host), kWaveformTabPoint.first, kWaveformTabPoint.second);
  Idle(effect, 10);
}

// The scenario's Xvfb ready and one instance made, the host's window the size requests reach;
// null (the failure checked) when either is missing.
AEffect* OpenForEditorScenario(TVstMain main, TEditorHostDisplay& host) {
  Check(host.IsReady(), "an Xvfb of the scenario's own: " + host.Failure());
  if (!host.IsReady()) {
    return nullptr;
  }
  gEditorHost = &host;
  AEffect* effect = Open(main);
  Check(effect != nullptr, "an instance is made");
  if (!effect) {
    gEditorHost = nullptr;
  }
  return effect;
}

void Editor(TVstMain main, const std::string& home) {
  TEditorHostDisplay host;
  AEffect* effect = OpenForEditorScenario(main, host);
  if (!effect) {
    return;
  }
  Check((effect->flags & effFlagsHasEditor) != 0, "the effect has an editor");

  // Closing an editor that is not open, and opening without a parent or with a dead one.
  Check(Dispatch(effect, effEditClose) == 0, "a close without open answers 0");
  Check(Dispatch(effect, effEditOpen, 0, 0, nullptr) == 0, "an open without a parent answers 0");
  Check(Dispatch(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t{0x3fffff1})) == 0,
        "an open with a parent that names no window answers 0");
  Check(host.ChildrenOf(host.Parent()).empty(), "no editor window after the refused opens");
  std::string log = LogText(home);
  Check(Count(log, "Host requests closing editor, but the open is not open") == 1, "the close without open is logged");
  Check(Count(log, "Host provides no valid window parent ptr for editor") == 2, "both refused parents are logged");
  Check(Count(log, "Closing plugin editor...") == 0, "nothing was closed");

  // Open, draw from idle calls, resize through the compact toggle with the host's consent.
  Check(OpenEditor(effect, host), "the editor opens in the host's window");
  const Window editor = EditorWindow(host);
  Check(editor != 0, "one editor window in the host's parent");
  const TEditorHostDisplay::TSize fullSize = EditorRect(effect);
  Check(host.SizeOf(editor) == fullSize, "the editor window has the rectangle's size");
  Idle(effect, 30);
  CheckModeGoldenImage(host, fullSize.mWidth);
  CheckPhrasesTab(effect, host, fullSize.mWidth);
  ClickCompactToggle(effect, host);
  const TEditorHostDisplay::TSize compactSize = EditorRect(effect);
  Check(gSizeWindowRequests >= 1, "the host is asked to size its window");
  Check(!(compactSize == fullSize), "the compact editor has a size of its own");
  Check(host.SizeOf(host.Parent()) == compactSize, "the host window has the compact size");
  Check(host.SizeOf(EditorWindow(host)) == compactSize, "the editor window has the compact size");
  Idle(effect, 30);
  CheckModeGoldenImage(host, compactSize.mWidth);
  CheckPhrasesTab(effect, host, compactSize.mWidth);

  // Open twice: closed and reopened, one window.
  Check(OpenEditor(effect, host), "a second open answers 1");
  Check(host.ChildrenOf(host.Parent()).size() == 1, "exactly one editor window after the reopen");
  Idle(effect, 3);
  // Back to the full editor from a host that refuses to size its window: forced.
  gHostSizesWindow = false;
  ClickCompactToggle(effect, host);
  const TEditorHostDisplay::TSize forcedSize = EditorRect(effect);
  Check(forcedSize == fullSize, "the full editor again");
  Check(host.SizeOf(host.Parent()) == forcedSize, "the host window is forced to the new size");
  Check(host.SizeOf(EditorWindow(host)) == forcedSize, "the editor window is forced to the new size");
  gHostSizesWindow = true;

  Dispatch(effect, effEditClose);
  Check(host.ChildrenOf(host.Parent()).empty(), "the editor window is gone after the close");
  log = LogText(home);
  Check(Count(log, "Open plugin editor...") == 3, "the opens are logged (the dead parent's too)");
  Check(Count(log, "Host requests opening editor, but the editor is already open. Closing and reopening...") == 1,
        "the reopen is logged");
  Check(Count(log, "Closing plugin editor...") == 2, "the close before the reopen and the last one are logged");
  Check(Count(log, "Requesting new window size: ") >= 2, "the size requests are logged");
  Check(Count(log, "Resize request failed. Force resize...") == 1, "the forced resize is logged");
  Check(Count(log, "HookKeysboardEvents") == 0, "no keyboard workaround for this host");
  Close(effect);
  gEditorHost = nullptr;
}

// Two instances in one process, as a host with two tracks of the plug-in has them: each
// editor opens, draws from idle calls, takes a click and closes, one after the other and both
// open at once; then the instances close in the order they were made.
void EditorTwo(TVstMain main) {
  TEditorHostDisplay host;
  AEffect* first = OpenForEditorScenario(main, host);
  AEffect* second = first ? Open(main) : nullptr;
  Check(!first || second != nullptr, "a second instance is made");
  if (!first || !second) {
    if (first) {
      Close(first);
    }
    gEditorHost = nullptr;
    return;
  }
  for (AEffect* effect : {first, second, first}) {
    Check(OpenEditor(effect, host), "each instance's editor opens in the host's window");
    Check(EditorWindow(host) != 0, "one editor window in the host's parent");
    Idle(effect, 10);
    ClickCompactToggle(effect, host);
    ClickCompactToggle(effect, host);
    Dispatch(effect, effEditClose);
    Check(host.ChildrenOf(host.Parent()).empty(), "the editor window is gone after its close");
  }
  // Both at once, closed in either order; then the later instance goes first, as hosts
  // remove tracks in any order.
  for (const auto& [closedFirst, closedLast] : {std::pair{second, first}, std::pair{first, second}}) {
    Check(OpenEditor(first, host) && OpenEditor(second, host), "both editors open at once");
    Check(host.ChildrenOf(host.Parent()).size() == 2, "two editor windows in the host's parent");
    for (int round = 0; round < 5; ++round) {
      Idle(first, 2);
      Idle(second, 2);
    }
    Dispatch(closedFirst, effEditClose);
    Idle(closedLast, 2);
    Dispatch(closedLast, effEditClose);
    Check(host.ChildrenOf(host.Parent()).empty(), "both editor windows are gone");
  }
  Check(OpenEditor(first, host), "the first editor opens again after both closed");
  Idle(first, 2);
  Dispatch(first, effEditClose);
  Close(second);
  Close(first);
  gEditorHost = nullptr;
}

// The editor opened into the host's window at the given size, as a host restores a window it
// kept: the host window takes the editor's size and shows the compact editor whole.
void CheckRestoredWindow(AEffect* effect, TEditorHostDisplay& host, TEditorHostDisplay::TSize restored,
                         const std::string& variant) {
  host.Resize(host.Parent(), restored.mWidth, restored.mHeight);
  const int requests = gSizeWindowRequests;
  Check(Dispatch(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(host.Parent())) == 1,
        variant + "the editor opens in the restored window");
  Idle(effect, 30);
  const TEditorHostDisplay::TSize own = EditorRect(effect);
  // A host that answers canDo "sizeWindow" with no is not asked: its window is forced.
  Check(gSizeWindowRequests == requests + (gHostSizesWindow ? 1 : 0), variant + "the host is asked once to size its window");
  Check(host.SizeOf(host.Parent()) == own,
        variant + "the host window has the editor's size: " + std::to_string(host.SizeOf(host.Parent()).mWidth) + "x" +
            std::to_string(host.SizeOf(host.Parent()).mHeight));
  CheckModeGoldenImage(host, own.mWidth);
  Dispatch(effect, effEditClose);
}

void EditorRestored(TVstMain main) {
  TEditorHostDisplay host;
  AEffect* saved = OpenForEditorScenario(main, host);
  if (!saved) {
    return;
  }
  Check(OpenEditor(saved, host), "the editor opens in the host's window");
  Idle(saved, 10);
  if (EditorRect(saved).mWidth < 1080) {
    ClickCompactToggle(saved, host);
  }
  const TEditorHostDisplay::TSize full = EditorRect(saved);
  Check(full.mWidth >= 1080, "the full editor is shown");
  void* data = nullptr;
  const VstIntPtr size = Dispatch(saved, effGetChunk, 0, 0, &data);
  Check(size > 0 && data, "a state saved with the full editor");
  const std::vector<uint8_t> state(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + std::max<VstIntPtr>(size, 0));
  // The editor is left compact: the next one opens compact.
  ClickCompactToggle(saved, host);
  Check(EditorRect(saved).mWidth < 1080, "the compact editor again");
  Dispatch(saved, effEditClose);
  Close(saved);

  AEffect* effect = Open(main);
  Check(effect != nullptr, "a fresh instance is made");
  if (!effect) {
    return;
  }
  Dispatch(effect, effSetChunk, 0, static_cast<VstIntPtr>(state.size()), const_cast<uint8_t*>(state.data()));
  CheckRestoredWindow(effect, host, full, "a host that sizes its window: ");
  gHostSizesWindow = false;
  CheckRestoredWindow(effect, host, full, "a host that refuses (forced): ");
  gHostSizesWindow = true;
  Close(effect);
  gEditorHost = nullptr;
}

// The user settings' preference file, below the home folder.
std::string ConfigFile(const std::string& home) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
    if (entry.path().filename() == "Config.xml") {
      return entry.path().string();
    }
  }
  return std::string();
}

void EditorScaled(TVstMain main, const std::string& home) {
  TEditorHostDisplay host;
  Check(host.IsReady(), "an Xvfb of the scenario's own: " + host.Failure());
  if (!host.IsReady()) {
    return;
  }
  gEditorHost = &host;
  AEffect* first = Open(main);
  Check(first != nullptr, "an instance is made");
  if (!first) {
    return;
  }
  const TEditorHostDisplay::TSize unscaled = EditorRect(first);
  Close(first);
  const std::string config = ConfigFile(home);
  Check(!config.empty(), "the preferences were saved");
  const std::vector<uint8_t> bytes = ReadFile(config);
  std::string text(bytes.begin(), bytes.end());
  text = std::regex_replace(text, std::regex("<UIScaleFactor>[^<]*</UIScaleFactor>"),
                            "<UIScaleFactor>150.0%</UIScaleFactor>");
  std::ofstream(config, std::ios::binary | std::ios::trunc) << text;

  AEffect* effect = Open(main);
  Check(effect != nullptr, "a scaled instance is made");
  if (!effect) {
    return;
  }
  const TEditorHostDisplay::TSize scaled = EditorRect(effect);
  Check(scaled.mWidth == unscaled.mWidth * 3 / 2 && scaled.mHeight == unscaled.mHeight * 3 / 2,
        "the rectangle is the view's size times 1.5: " + std::to_string(scaled.mWidth) + "x" +
            std::to_string(scaled.mHeight) + " for " + std::to_string(unscaled.mWidth) + "x" +
            std::to_string(unscaled.mHeight));
  Check(OpenEditor(effect, host), "the scaled editor opens");
  Idle(effect, 3);
  Check(host.SizeOf(EditorWindow(host)) == scaled, "the editor window has the rectangle's size");
  Dispatch(effect, effEditClose);
  Close(effect);
  gEditorHost = nullptr;
}


// The instance's bank chunk, as a host stores it; empty without one.
std::vector<uint8_t> ChunkBytes(AEffect* effect) {
  void* data = nullptr;
  const VstIntPtr size = Dispatch(effect, effGetChunk, 0, 0, &data);
  if (size <= 0 || !data) {
    return {};
  }
  return std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// The instance's chunk written to an instrument file in the home folder; empty without one.
std::string WriteChunkFile(AEffect* effect, const std::string& home) {
  const std::vector<uint8_t> chunk = ChunkBytes(effect);
  return chunk.empty() ? std::string() : WriteFile(home + "/chunk.xkvi", chunk);
}

std::string ChunkInstrumentXml(AEffect* effect, const std::string& home) {
  return InstrumentXmlOf(ChunkBytes(effect), home);
}

// The stored data of the state's first sample: the archive member of the chunk under
// "SampleData/", empty when there is none.
std::string ChunkSampleData(AEffect* effect, const std::string& home) {
  const std::string path = WriteChunkFile(effect, home);
  if (path.empty()) {
    return std::string();
  }
  int status = 0;
  const std::string names = CommandOutput("unzip -Z1 '" + path + "'", status);
  std::size_t start = names.find("SampleData/");
  if (start == std::string::npos) {
    return std::string();
  }
  std::string name = names.substr(start, names.find('\n', start) - start);
  // Archive names are passed to unzip as patterns: escape what it would read as one.
  std::string pattern;
  for (const char c : name) {
    if (c == '[' || c == ']' || c == '*' || c == '?' || c == '\\') {
      pattern += '\\';
    }
    pattern += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return CommandOutput("unzip -p '" + path + "' '" + pattern + "'", status);
}

// A key typed with a modifier held, the pointer where it is.
void PressKey(Display* x, KeySym modifier, KeySym key) {
  const KeyCode held = XKeysymToKeycode(x, modifier);
  const KeyCode typed = XKeysymToKeycode(x, key);
  XTestFakeKeyEvent(x, held, True, 0);
  XTestFakeKeyEvent(x, typed, True, 0);
  XTestFakeKeyEvent(x, typed, False, 0);
  XTestFakeKeyEvent(x, held, False, 0);
  XSync(x, False);
}

// Idles the editor until the condition holds, for at most the time a loaded machine needs.
bool IdleUntil(AEffect* effect, const std::function<bool()>& condition) {
  return ServeUntil([effect] { Idle(effect, 5); }, condition);
}

void EditorDrop(TVstMain main, const std::string& home) {
  TEditorHostDisplay host;
  AEffect* effect = OpenForEditorScenario(main, host);
  if (!effect) {
    return;
  }
  const std::string wave = home + "/Dropped Sine.wav";
  WriteSineWaveFile(wave);
  const auto holdsTheSample = [&] {
    return ChunkInstrumentXml(effect, home).find("Dropped Sine") != std::string::npos;
  };
  Check(!holdsTheSample(), "a new instance holds no sample of that name");
  Check(OpenEditor(effect, host), "the editor opens in the host's window");
  Idle(effect, 10);
  // The full editor, which takes the keys.
  if (host.SizeOf(EditorWindow(host)).mWidth < 1080) {
    ClickCompactToggle(effect, host);
  }
  const TEditorHostDisplay::TSize size = host.SizeOf(EditorWindow(host));
  Check(size.mWidth >= 1080, "the full editor is shown");

  Idle(effect, 5);
  const auto toldOnce = [&](const std::string& edit) {
    // Frames beyond the edit's own: a later one must not tell again.
    Idle(effect, 5);
    Check(gDisplayUpdates == 1 && gAutomatedValues == 1,
          edit + " tells the host once: " + std::to_string(gDisplayUpdates) + " display updates, " +
              std::to_string(gAutomatedValues) + " automated values");
    gDisplayUpdates = 0;
    gAutomatedValues = 0;
  };
  gDisplayUpdates = 0;
  gAutomatedValues = 0;

  // A FIFO named like a sample: refused when the drag reaches the editor, before anything could
  // wait for a writer that never comes.
  const auto serve = [effect] { Idle(effect, 1, 5); };
  const std::string pipe = home + "/pipe.wav";
  Check(::mkfifo(pipe.c_str(), 0600) == 0, "a FIFO named like a sample is made");
  const TXdndSource::TResult refused = DragFileOntoEditor(size, pipe, serve);
  Check(refused.mFoundTarget && !refused.mStatusAccepts, "the editor refuses the FIFO when the drag enters");
  Check(refused.mFinished && !refused.mFinishedAccepts, "the drop of the FIFO finishes refused");
  Check(!holdsTheSample() && ChunkInstrumentXml(effect, home).find("pipe") == std::string::npos,
        "nothing of the FIFO reaches the instrument");
  Idle(effect, 5);
  Check(gDisplayUpdates == 0 && gAutomatedValues == 0, "a refused drop is no edit of the state the host hears of");
  const TXdndSource::TResult result = DragFileOntoEditor(size, wave, serve);
  Check(result.mFoundTarget, "the host's top-level window takes the drag for the editor");
  Check(result.mStatusAccepts && result.mStatusAction == "XdndActionCopy", "the editor accepts the WAV file");
  Check(result.mFinished && result.mFinishedAccepts, "the drop finishes accepted");
  Check(IdleUntil(effect, holdsTheSample), "the dropped file is loaded into the instrument");
  toldOnce("the sample load");

  // A drag over the waveform selects part of it and the key bound to "Reverse" turns that part
  // round; undo brings the sample's data back as it was stored.
  Display* x = host.XDisplay();
  const std::string loaded = ChunkSampleData(effect, home);
  Check(!loaded.empty(), "the state holds the dropped sample's data");
  DragAcrossTheWaveform(x, size, serve);
  Check(IdleUntil(effect, [&] { return SelectsInsideTheSample(ChunkInstrumentXml(effect, home)); }),
        "a drag over the waveform selects a part of it");
  Idle(effect, 5);
  Check(gDisplayUpdates == 0 && gAutomatedValues == 0, "a selection is no edit of the state the host hears of");
  // What a host saves now: the sample as loaded through the browser, its file reference and the
  // selection.
  const std::vector<uint8_t> edited = ChunkBytes(effect);
  const std::string editedXml = InstrumentXmlOf(edited, home);
  CheckEditedStateMembers(editedXml);
  PressKey(x, XK_Control_L, XK_r);
  Check(IdleUntil(effect, [&] { return ChunkSampleData(effect, home) != loaded; }),
        "Control+R reverses the selected part of the waveform");
  toldOnce("the reverse");
  PressKey(x, XK_Control_L, XK_z);
  Check(IdleUntil(effect, [&] { return ChunkSampleData(effect, home) == loaded; }),
        "undo restores the sample's data");
  toldOnce("the undo");

  // Control+Z typed with the pointer over the editor while the host keeps the focus: the
  // editor selects the keys, so they reach it.
  XTestFakeMotionEvent(x, DefaultScreen(x), size.mWidth / 2, size.mHeight / 2, 0);
  PressKey(x, XK_Control_L, XK_z);
  Check(IdleUntil(effect, [&] { return !holdsTheSample(); }), "undo takes the loaded sample out again");
  toldOnce("the second undo");

  // The host goes back to the state it saved, in this instance (the editor open) and in a
  // fresh one: each gives it back byte for byte.
  const auto roundTrips = [&](AEffect* instance, const std::string& where) {
    Dispatch(instance, effSetChunk, 0, static_cast<VstIntPtr>(edited.size()), const_cast<uint8_t*>(edited.data()));
    Idle(instance, 5);
    const std::vector<uint8_t> back = ChunkBytes(instance);
    Check(back == edited, "the edited state comes back byte for byte " + where + ": " + std::to_string(back.size()) +
                              " of " + std::to_string(edited.size()) + " bytes");
    const std::string backXml = InstrumentXmlOf(back, home);
    Check(backXml == editedXml, "the edited instrument comes back whole " + where);
    Check(backXml.find("<SelectedSampleIndex>0</SelectedSampleIndex>") != std::string::npos,
          "the sample stays selected " + where);
  };
  roundTrips(effect, "in the same instance");
  Dispatch(effect, effEditClose);
  AEffect* fresh = Open(main);
  Check(fresh != nullptr, "a fresh instance is made");
  if (fresh) {
    roundTrips(fresh, "in a fresh instance");
    Close(fresh);
  }
  Close(effect);
  gEditorHost = nullptr;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: Vst2TestHost <library> <resource folder> lifecycle|chunks|editor|editor-two|editor-restored|editor-scaled|editor-drop|play|full-disk [instrument]\n");
    return 64;
  }
  const std::string home = MakeHostHome("/tmp/lumbo-vst2-host-XXXXXX", argv[2]);
  if (home.empty()) {
    return 65;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "dlopen failed: %s\n", dlerror());
    return 2;
  }
  auto main = reinterpret_cast<TVstMain>(dlsym(library, "VSTPluginMain"));
  if (!main) {
    std::fprintf(stderr, "no VSTPluginMain\n");
    return 3;
  }
  const std::string scenario = argv[3];
  if (scenario == "lifecycle") {
    Lifecycle(main, home);
  } else if (scenario == "chunks") {
    Chunks(main, home);
  } else if (scenario == "editor") {
    Editor(main, home);
  } else if (scenario == "editor-two") {
    EditorTwo(main);
  } else if (scenario == "editor-restored") {
    EditorRestored(main);
  } else if (scenario == "editor-scaled") {
    EditorScaled(main, home);
  } else if (scenario == "editor-drop") {
    EditorDrop(main, home);
  } else if (scenario == "play" && argc == 5) {
    Play(main, argv[4]);
  } else if (scenario == "full-disk" && argc == 5) {
    FullDisk(main, home, argv[4]);
  } else {
    std::fprintf(stderr, "unknown scenario %s\n", argv[3]);
    return 64;
  }
  dlclose(library);
  RemoveHostHome(home);
  return gFailures == 0 ? 0 : 1;
}
