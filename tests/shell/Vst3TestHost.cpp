// A small VST3 host of our own over the SDK copy's interface headers: loads the plug-in library
// as Linux hosts do (ModuleEntry, GetPluginFactory), with a host application named
// "LumboTestHost", and checks one scenario. Exit code 0 when every check held; each failed
// check prints a line.
//   Vst3TestHost <library> <resource folder> <instrument file> play   two instances made on two
//       threads, the instrument set as the first's state, a note played; the first's state in
//       a third instance plays the same
//   Vst3TestHost <library> <resource folder> <instrument file> factory   the factory's and the
//       class's information, refused requests
//   Vst3TestHost <library> <empty folder> - failing   no skin: the create call gives nothing
//   Vst3TestHost <library> <resource folder> - editor   the editor view in a host window of an
//       Xvfb of its own, driven by the host frame's run loop and, with a frame that offers
//       none, by the shells' timer (one golden image for both); resizes, reopens, a window
//       restored at another size, terminate
//   Vst3TestHost <library> <resource folder> - editor-drop   a WAV file dragged onto the full
//       editor and a drag over its waveform; the component state saved then sets back into the
//       same instance (the view open) and into a fresh one and comes back byte for byte
// The user folders live in a temporary folder made here, so the log is the scenario's own.

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/gui/iplugview.h>
#include <public.sdk/source/common/memorystream.h>

#include "tests/shell/TestHostSupport.h"
#include "tests/shell/Vst3TestHostObjects.h"
#include "tests/shell/EditorDropSupport.h"
#include "tests/support/SineWaveFile.h"
#include "tests/shell/EditorTestHostSupport.h"

#include "tests/shell/Vst3TestHostFrame.h"

#include <poll.h>

#include <chrono>
#include <functional>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

// The view interfaces' identifiers, which the SDK copy declares but does not define.
namespace Steinberg {
DEF_CLASS_IID(IPlugView)
DEF_CLASS_IID(IPlugFrame)
namespace Linux {
DEF_CLASS_IID(IRunLoop)
}  // namespace Linux
}  // namespace Steinberg

namespace {

using namespace test_host;

std::string ClassIdText(const TUID id) {
  char text[33];
  FUID::fromTUID(id).toString(text);
  return text;
}

// 256 frames at 48 kHz on one stereo input and twelve stereo outputs, blocks processed one by
// one; the outputs of every block are kept.
class TTestProcessor {
public:
  static constexpr int kFrames = 256;
  explicit TTestProcessor(IComponent* component)
      : mComponent(component), mProcessor(Query<IAudioProcessor>(component)), mStorage(26, std::vector<float>(kFrames)) {
    for (std::size_t channel = 0; channel < mStorage.size(); ++channel) {
      mPointers.push_back(mStorage[channel].data());
    }
    mInput.numChannels = 2;
    mInput.channelBuffers32 = &mPointers[0];
    for (int bus = 0; bus < 12; ++bus) {
      mOutputs[bus].numChannels = 2;
      mOutputs[bus].channelBuffers32 = &mPointers[static_cast<std::size_t>(2 + 2 * bus)];
    }
  }
  ~TTestProcessor() {
    if (mProcessor) {
      mProcessor->release();
    }
  }
  bool Start() {
    if (!mProcessor) {
      return false;
    }
    ProcessSetup setup{kRealtime, kSample32, kFrames, 48000.0};
    return mProcessor->setupProcessing(setup) == kResultOk && mComponent->setActive(true) == kResultOk &&
           mProcessor->setProcessing(true) != kResultFalse;
  }
  // One block, with a note on of the pitch at the offset when pitch >= 0; its 24 channels.
  std::vector<std::vector<float>> Block(int pitch, int offset) {
    for (auto& channel : mStorage) {
      std::fill(channel.begin(), channel.end(), 0.0f);
    }
    TVst3TestEventList events;
    if (pitch >= 0) {
      events.AddNoteOn(pitch, offset, 0.9f);
    }
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = kFrames;
    data.numInputs = 1;
    data.inputs = &mInput;
    data.numOutputs = 12;
    data.outputs = mOutputs;
    data.inputEvents = &events;
    Check(mProcessor->process(data) == kResultOk, "a block is processed");
    return {mStorage.begin() + 2, mStorage.end()};
  }
  // Deactivates and gives the processor reference back.
  void Stop() {
    mProcessor->setProcessing(false);
    mComponent->setActive(false);
    mProcessor->release();
    mProcessor = nullptr;
  }

private:
  IComponent* mComponent;
  IAudioProcessor* mProcessor;
  std::vector<std::vector<float>> mStorage;
  std::vector<float*> mPointers;
  AudioBusBuffers mInput{};
  AudioBusBuffers mOutputs[12]{};
};

// The instrument file as a component state: its byte count (32-bit little-endian), then it.
void SetInstrument(IComponent* component, const std::vector<uint8_t>& instrument) {
  MemoryStream stream;
  WriteInstrumentState(stream, instrument);
  Check(component->setState(&stream) == kResultOk, "the instrument loads as the state");
}

void Play(IPluginFactory* factory, const std::string& home, const std::string& instrumentPath) {
  PClassInfo info{};
  factory->getClassInfo(0, &info);
  TVst3TestHostApplication host(u"LumboTestHost");
  IComponent* instances[2] = {};
  std::thread makers[2];
  for (int index = 0; index < 2; ++index) {
    makers[index] = std::thread([&, index] { instances[index] = Create(factory, info.cid); });
  }
  for (std::thread& maker : makers) {
    maker.join();
  }
  IComponent* first = instances[0];
  IComponent* second = instances[1];
  Check(first && second, "two instances are made on two threads");
  if (!first || !second) {
    return;
  }
  Check(Count(LogText(home), "Initializing the API...") == 1, "one API start-up for two instances");
  Check(first->initialize(&host) == kResultOk && second->initialize(&host) == kResultOk, "both initialise");
  Check(Count(LogText(home), "Running in host: 'LumboTestHost'...") == 2, "the host is named");
  const std::vector<uint8_t> instrument = ReadFile(instrumentPath);
  Check(!instrument.empty(), "the instrument file is there");
  SetInstrument(first, instrument);
  IEditController* firstController = Query<IEditController>(first);
  Check(firstController && firstController->setParamNormalized(2, 0.25) == kResultOk, "the host sets a macro");
  TTestProcessor firstProcessor(first);
  TTestProcessor secondProcessor(second);
  Check(firstProcessor.Start() && secondProcessor.Start(), "both are set up at 48 kHz and 256 frames");
  std::vector<std::vector<std::vector<float>>> played;
  played.push_back(firstProcessor.Block(60, 10));
  played.push_back(firstProcessor.Block(-1, 0));
  const auto silent = secondProcessor.Block(60, 10);
  const std::vector<std::vector<float>>& noteBlock = played[0];
  Check(AllZero(noteBlock[0], 0, 10) && AllZero(noteBlock[1], 0, 10), "\"Out 01\" is silent before the note");
  Check(!AllZero(noteBlock[0], 10) && !AllZero(noteBlock[1], 10) && !AllZero(played[1][0]) && !AllZero(played[1][1]),
        "\"Out 01\" sounds from offset 10 on, and in the next block: peak " + std::to_string(Peak(noteBlock[0])));
  bool othersSilent = true;
  for (std::size_t channel = 2; channel < 24; ++channel) {
    othersSilent = othersSilent && AllZero(noteBlock[channel]) && AllZero(played[1][channel]);
  }
  Check(othersSilent, "the other outputs stay silent");
  bool secondSilent = true;
  for (const auto& channel : silent) {
    secondSilent = secondSilent && AllZero(channel);
  }
  Check(secondSilent, "the second instance, without the instrument, stays silent");

  MemoryStream state;
  Check(first->getState(&state) == kResultOk, "the first's state");
  state.seek(0, IBStream::kIBSeekSet, nullptr);
  IComponent* third = Create(factory, info.cid);
  Check(third != nullptr, "a third instance is made");
  if (third) {
    Check(third->initialize(&host) == kResultOk, "the third initialises");
    Check(third->setState(&state) == kResultOk, "the first's state loads into the third");
    IEditController* thirdController = Query<IEditController>(third);
    Check(thirdController && thirdController->getParamNormalized(2) == 0.25, "the state restores the macro");
    if (thirdController) {
      thirdController->release();
    }
    TTestProcessor thirdProcessor(third);
    Check(thirdProcessor.Start(), "the third is set up");
    const auto again = thirdProcessor.Block(60, 10);
    const auto againAfter = thirdProcessor.Block(-1, 0);
    Check(again == played[0] && againAfter == played[1], "the third plays what the first played, sample for sample");
    thirdProcessor.Stop();
  }
  if (firstController) {
    firstController->release();
  }
  firstProcessor.Stop();
  secondProcessor.Stop();
  for (IComponent* component : {first, second, third}) {
    if (component) {
      component->terminate();
      component->release();
    }
  }
  const std::string log = LogText(home);
  Check(Count(log, "Finalizing the API...") == 1,
        "one finalisation after all were released: " + std::to_string(Count(log, "Finalizing the API...")));
}

void Factory(IPluginFactory* factory) {
  PFactoryInfo factoryInfo{};
  Check(factory->getFactoryInfo(&factoryInfo) == kResultOk, "factory information");
  Check(std::string(factoryInfo.vendor) == "Korvane" && factoryInfo.flags == 16, "vendor and flags");
  Check(std::string(factoryInfo.url).rfind("https://", 0) == 0 && std::strchr(factoryInfo.email, '@'),
        "web address and e-mail");
  Check(factory->countClasses() == 1, "one class");
  auto* factory2 = Query<IPluginFactory2>(factory);
  auto* factory3 = Query<IPluginFactory3>(factory);
  Check(factory2 && factory3, "the factory's second and third interfaces");
  if (!factory2 || !factory3) {
    return;
  }
  PClassInfo2 info{};
  Check(factory2->getClassInfo2(0, &info) == kResultOk, "class information");
  Check(ClassIdText(info.cid) == "5653544B4C42586B6F7276616E65206C", "the class id: " + ClassIdText(info.cid));
  Check(info.cardinality == 0x7FFFFFFF && std::string(info.category) == "Audio Module Class" &&
            std::string(info.name) == "Korvane Lumbo" && info.classFlags == 2,
        "cardinality, category, name and flags");
  Check(std::string(info.subCategories) == "Instrument|Sampler" && std::string(info.vendor) == "Korvane" &&
            std::string(info.version) == "1.4.4" && std::string(info.sdkVersion) == "VST 3.6.13",
        "sub-categories, vendor, version, SDK version");
  PClassInfoW wide{};
  Check(factory3->getClassInfoUnicode(0, &wide) == kResultOk && wide.name[0] == u'K' && wide.version[0] == u'1',
        "the Unicode class information");
  PClassInfo plain{};
  Check(factory->getClassInfo(1, &plain) == kInvalidArgument && factory2->getClassInfo2(1, &info) == kInvalidArgument &&
            factory3->getClassInfoUnicode(-1, &wide) == kInvalidArgument,
        "other class indices are refused");
  void* object = reinterpret_cast<void*>(1);
  TUID unknown = {1, 2, 3};
  factory->getClassInfo(0, &plain);
  Check(factory->createInstance(unknown, IComponent::iid, &object) == kNoInterface && object == nullptr,
        "an unknown class is refused");
  Check(factory->createInstance(plain.cid, IPluginFactory::iid, &object) == kNoInterface && object == nullptr,
        "an interface instances do not offer is refused");
  factory2->release();
  factory3->release();
}

void Failing(IPluginFactory* factory, const std::string& home) {
  PClassInfo info{};
  factory->getClassInfo(0, &info);
  void* object = reinterpret_cast<void*>(1);
  Check(factory->createInstance(info.cid, IComponent::iid, &object) != kResultOk && object == nullptr,
        "without a skin no instance is made");
  const std::string log = LogText(home);
  Check(Count(log, "Initializing the API...") == Count(log, "Finalizing the API..."),
        "the failed creation finalises what it started");
}

// The host's frame around the view, its granted resizes sizing the host's window.
class TEditorHostFrame : public TVst3TestHostFrame {
public:
  TEditorHostFrame(TEditorHostDisplay& host, bool offersRunLoop)
      : TVst3TestHostFrame([&host](int width, int height) { host.Resize(host.Parent(), width, height); },
                           offersRunLoop) {}
};

Window ViewWindow(TEditorHostDisplay& host) {
  const std::vector<Window> children = host.ChildrenOf(host.Parent());
  return children.size() == 1 ? children[0] : 0;
}

TEditorHostDisplay::TSize ViewSize(IPlugView* view) {
  ViewRect rect;
  Check(view->getSize(&rect) == kResultOk, "getSize answers kResultOk");
  return {rect.getWidth(), rect.getHeight()};
}

bool AttachView(IPlugView* view, TEditorHostDisplay& host) {
  const TEditorHostDisplay::TSize size = ViewSize(view);
  host.Resize(host.Parent(), size.mWidth, size.mHeight);
  return view->attached(reinterpret_cast<void*>(host.Parent()), kPlatformTypeX11EmbedWindowID) == kResultOk &&
         ViewWindow(host) != 0;
}

// Waits while the shells' timer draws (no host run loop), at least the time given and then,
// when a condition is given, until it holds (at most 20 s: a loaded machine draws late).
void WaitForTimer(TEditorHostDisplay& host, int milliseconds, const std::function<bool()>& until = {}) {
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int waited = 0; waited < milliseconds || (until && !until() && std::chrono::steady_clock::now() < bound);
       waited += 20) {
    host.Sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The view's drawing, compact toggle and resize, with the frame's loop or the shells' timer.
void EditorVariant(IEditController* controller, TEditorHostDisplay& host, bool offersRunLoop) {
  const std::string variant = offersRunLoop ? "with a run loop: " : "without a run loop: ";
  TEditorHostFrame frame(host, offersRunLoop);
  IPlugView* view = controller->createView(ViewType::kEditor);
  Check(view != nullptr, variant + "createView(\"editor\") gives a view");
  if (!view) {
    return;
  }
  view->setFrame(&frame);
  Check(AttachView(view, host), variant + "the view attaches with one window");
  // The frame's loop runs the ticks; the shells' timer is waited for, until the condition
  // holds when one is given.
  const auto advance = [&](int ticks, const std::function<bool()>& until = {}) {
    if (offersRunLoop) {
      Check(frame.RunTicks(ticks) == ticks, variant + "the frame timer ticks");
    } else {
      WaitForTimer(host, ticks * 20, until);
    }
  };
  Check(offersRunLoop == (frame.RegisteredCount() == 2), variant + "a descriptor and a timer in the host's loop");
  advance(30);
  const TEditorHostDisplay::TSize before = ViewSize(view);
  // The variants start in the mode the one before left: each mode has its picture.
  CheckGoldenImage(host.Screenshot(host.Parent()),
                   before.mWidth >= 1080 ? "PluginEditorHostWindow" : "PluginEditorHostWindowCompact");
  const tresult keysBefore = view->onKeyDown('a', 0, 0);
  host.Click(ViewWindow(host), kEditorTogglePoint.first, kEditorTogglePoint.second);
  advance(10, [&] { return frame.mResizes >= 1 && host.SizeOf(ViewWindow(host)) == ViewSize(view); });
  const TEditorHostDisplay::TSize after = ViewSize(view);
  Check(frame.mResizes == 1, variant + "the toggle asks the frame once: " + std::to_string(frame.mResizes.load()));
  Check(!(after == before), variant + "the view has the other mode's size");
  Check(host.SizeOf(ViewWindow(host)) == after, variant + "the editor window has the new size");
  const tresult keysAfter = view->onKeyDown('a', 0, 0);
  const bool grewToFull = after.mWidth > before.mWidth;
  Check((grewToFull ? keysAfter : keysBefore) == kResultOk && (grewToFull ? keysBefore : keysAfter) == kResultFalse,
        variant + "keys are taken with the full editor only");
  // A size the host proposes itself is stored and changes nothing of the GUI.
  ViewRect proposed(0, 0, 700, 500);
  Check(view->onSize(&proposed) == kResultOk, variant + "onSize answers kResultOk");
  Check(ViewSize(view) == after, variant + "an unasked size leaves the GUI's size");
  // Back to the first mode, in which the next variant starts.
  host.Click(ViewWindow(host), kEditorTogglePoint.first, kEditorTogglePoint.second);
  advance(10, [&] { return frame.mResizes >= 2 && ViewSize(view) == before; });
  Check(frame.mResizes == 2 && ViewSize(view) == before, variant + "the toggle goes back to the first mode");
  Check(view->removed() == kResultOk, variant + "removed answers kResultOk");
  Check(frame.RegisteredCount() == 0, variant + "nothing stays in the host's loop");
  Check(host.ChildrenOf(host.Parent()).empty(), variant + "no editor window after removed");
  view->setFrame(nullptr);
  view->release();
}

// An instance of the factory's class, initialised in the application, and its controller (with
// a reference of its own); each null, said by a failed check, when it is missing.
struct TEditableInstance {
  IComponent* mComponent = nullptr;
  IEditController* mController = nullptr;
};
TEditableInstance CreateEditableInstance(IPluginFactory* factory, TVst3TestHostApplication& application) {
  PClassInfo info{};
  factory->getClassInfo(0, &info);
  TEditableInstance instance;
  instance.mComponent = Create(factory, info.cid);
  Check(instance.mComponent != nullptr, "an instance is made");
  if (instance.mComponent) {
    instance.mComponent->initialize(&application);
    instance.mController = Query<IEditController>(instance.mComponent);
    Check(instance.mController != nullptr, "the component is its controller");
  }
  return instance;
}

void Editor(IPluginFactory* factory, const std::string& home) {
  TEditorHostDisplay host;
  Check(host.IsReady(), "an Xvfb of the scenario's own: " + host.Failure());
  if (!host.IsReady()) {
    return;
  }
  TVst3TestHostApplication application(u"LumboTestHost");
  const TEditableInstance instance = CreateEditableInstance(factory, application);
  IComponent* component = instance.mComponent;
  IEditController* controller = instance.mController;
  if (!controller) {
    return;
  }
  Check(controller->createView("other") == nullptr && controller->createView(nullptr) == nullptr,
        "only the view named \"editor\" exists");
  {
    IPlugView* view = controller->createView(ViewType::kEditor);
    Check(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) == kResultOk, "X11EmbedWindowID is taken");
    Check(view->isPlatformTypeSupported(kPlatformTypeHWND) == kResultFalse, "HWND is refused");
    Check(view->isPlatformTypeSupported(kPlatformTypeNSView) == kResultFalse, "NSView is refused");
    Check(view->getSize(nullptr) == kInvalidArgument && view->onSize(nullptr) == kInvalidArgument &&
              view->checkSizeConstraint(nullptr) == kInvalidArgument,
          "null rectangles are invalid arguments");
    Check(view->canResize() == kResultFalse, "the host may not resize the view on its own");
    Check(view->attached(nullptr, kPlatformTypeX11EmbedWindowID) == kResultOk, "a null parent answers kResultOk");
    Check(host.ChildrenOf(host.Parent()).empty(), "a null parent opens nothing");
    Check(view->removed() == kResultFalse, "removed after a refused attach answers kResultFalse");
    Check(AttachView(view, host), "the view attaches");
    Check(AttachView(view, host), "a second attach reopens");
    Check(host.ChildrenOf(host.Parent()).size() == 1, "exactly one editor window after the reopen");
    Check(view->removed() == kResultOk, "removed");
    view->release();
  }
  EditorVariant(controller, host, true);
  EditorVariant(controller, host, false);

  // A host that restores a window of another size than the view's: the view asks its frame
  // for its own size, once, and the window shows it whole.
  {
    TEditorHostFrame frame(host, true);
    IPlugView* view = controller->createView(ViewType::kEditor);
    view->setFrame(&frame);
    const TEditorHostDisplay::TSize own = ViewSize(view);
    host.Resize(host.Parent(), own.mWidth + 311, own.mHeight + 157);
    Check(view->attached(reinterpret_cast<void*>(host.Parent()), kPlatformTypeX11EmbedWindowID) == kResultOk,
          "the view attaches to the restored window");
    Check(frame.RunTicks(30) == 30, "the frame timer ticks in the restored window");
    Check(frame.mResizes == 1, "the frame is asked once for the view's size: " + std::to_string(frame.mResizes.load()));
    Check(host.SizeOf(host.Parent()) == own, "the restored window has the view's size");
    CheckGoldenImage(host.Screenshot(host.Parent()),
                     own.mWidth >= 1080 ? "PluginEditorHostWindow" : "PluginEditorHostWindowCompact");
    view->removed();
    view->setFrame(nullptr);
    view->release();
  }

  // The host's loop changing under the plug-in: inside a timer pass the host removes and
  // attaches the view again, so that the pass still calls the removed handlers once.
  {
    TEditorHostFrame frame(host, true);
    IPlugView* view = controller->createView(ViewType::kEditor);
    view->setFrame(&frame);
    Check(AttachView(view, host), "the view attaches to the changing loop");
    frame.Pass(15, [&] {
      view->removed();
      AttachView(view, host);
    });
    Check(frame.RegisteredCount() == 2, "the registrations of the new attach stand");
    Check(frame.RunTicks(3) == 3, "the new timer ticks");

    // Terminating the component with the view attached detaches it; the host's late removed
    // finds nothing.
    const std::string before = LogText(home);
    component->terminate();
    Check(Count(LogText(home), "Closing plugin editor...") == Count(before, "Closing plugin editor...") + 1,
          "terminate closes the attached view");
    Check(host.ChildrenOf(host.Parent()).empty(), "no editor window after terminate");
    Check(frame.RegisteredCount() == 0, "terminate leaves nothing in the host's loop");
    Check(view->removed() == kResultFalse, "a removed after terminate answers kResultFalse");
    view->setFrame(nullptr);
    view->release();
  }
  const std::string log = LogText(home);
  Check(Count(log, "Host provides no valid window parent ptr for editor") == 1, "the null parent is logged");
  Check(Count(log, "Host requests closing editor, but the open is not open") == 1, "the refused removed is logged");
  Check(Count(log, "Host requests opening editor, but the editor is already open. Closing and reopening...") == 1,
        "the reopen is logged");
  controller->release();
  component->release();
}

// The component's state: the instrument file's byte count, then the file.
std::vector<uint8_t> ComponentState(IComponent* component) {
  MemoryStream stream;
  if (component->getState(&stream) != kResultOk) {
    return {};
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(stream.getData());
  return std::vector<uint8_t>(bytes, bytes + stream.getSize());
}

// The instrument file inside a component state.
std::vector<uint8_t> StateInstrument(const std::vector<uint8_t>& state) {
  return state.size() > 4 ? std::vector<uint8_t>(state.begin() + 4, state.end()) : std::vector<uint8_t>();
}

void SetComponentState(IComponent* component, const std::vector<uint8_t>& state) {
  MemoryStream stream;
  int32 written = 0;
  stream.write(const_cast<uint8_t*>(state.data()), static_cast<int32>(state.size()), &written);
  stream.seek(0, IBStream::kIBSeekSet, nullptr);
  Check(component->setState(&stream) == kResultOk, "the state loads");
}

void EditorDrop(IPluginFactory* factory, const std::string& home) {
  TEditorHostDisplay host;
  Check(host.IsReady(), "an Xvfb of the scenario's own: " + host.Failure());
  if (!host.IsReady()) {
    return;
  }
  TVst3TestHostApplication application(u"LumboTestHost");
  const TEditableInstance instance = CreateEditableInstance(factory, application);
  IComponent* component = instance.mComponent;
  IEditController* controller = instance.mController;
  if (!controller) {
    return;
  }
  TEditorHostFrame frame(host, true);
  IPlugView* view = controller->createView(ViewType::kEditor);
  view->setFrame(&frame);
  Check(AttachView(view, host), "the view attaches");
  frame.RunTicks(30);
  // The full editor, whose waveform takes the drag.
  if (ViewSize(view).mWidth < 1080) {
    host.Click(ViewWindow(host), kEditorTogglePoint.first, kEditorTogglePoint.second);
    frame.RunTicks(10);
  }
  const TEditorHostDisplay::TSize size = ViewSize(view);
  Check(size.mWidth >= 1080, "the full editor is shown");
  const auto serve = [&frame] { frame.Pass(5); };
  const auto instrumentXml = [&] { return InstrumentXmlOf(StateInstrument(ComponentState(component)), home); };

  const std::string wave = home + "/Dropped Sine.wav";
  WriteSineWaveFile(wave);
  const TXdndSource::TResult dropped = DragFileOntoEditor(size, wave, serve);
  Check(dropped.mStatusAccepts && dropped.mFinished && dropped.mFinishedAccepts, "the editor takes the WAV file");
  Check(ServeUntil(serve, [&] { return instrumentXml().find("Dropped Sine") != std::string::npos; }),
        "the dropped file is loaded into the instrument");
  DragAcrossTheWaveform(host.XDisplay(), size, serve);
  Check(ServeUntil(serve, [&] { return SelectsInsideTheSample(instrumentXml()); }),
        "a drag over the waveform selects a part of it");
  const std::vector<uint8_t> edited = ComponentState(component);
  const std::string editedXml = InstrumentXmlOf(StateInstrument(edited), home);
  CheckEditedStateMembers(editedXml);

  // The host goes back to the state it saved, in this instance (the view open) and in a fresh
  // one: each gives it back byte for byte.
  const auto roundTrips = [&](IComponent* instance, const std::string& where) {
    SetComponentState(instance, edited);
    frame.RunTicks(5);
    const std::vector<uint8_t> back = ComponentState(instance);
    Check(back == edited, "the edited state comes back byte for byte " + where + ": " + std::to_string(back.size()) +
                              " of " + std::to_string(edited.size()) + " bytes");
    Check(InstrumentXmlOf(StateInstrument(back), home) == editedXml, "the edited instrument comes back whole " + where);
  };
  roundTrips(component, "in the same instance");
  Check(view->removed() == kResultOk, "removed");
  view->setFrame(nullptr);
  view->release();
  const TEditableInstance fresh = CreateEditableInstance(factory, application);
  if (fresh.mController) {
    roundTrips(fresh.mComponent, "in a fresh instance");
    fresh.mComponent->terminate();
    fresh.mController->release();
    fresh.mComponent->release();
  }
  component->terminate();
  controller->release();
  component->release();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: Vst3TestHost <library> <resource folder> <instrument file> play|factory|failing|editor|editor-drop\n");
    return 64;
  }
  const std::string home = MakeHostHome("/tmp/lumbo-vst3-host-XXXXXX", argv[2]);
  if (home.empty()) {
    return 65;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "dlopen failed: %s\n", dlerror());
    return 2;
  }
  using TModuleEntry = bool (*)(void*);
  using TModuleExit = bool (*)();
  using TGetFactory = IPluginFactory* (*)();
  auto entry = reinterpret_cast<TModuleEntry>(dlsym(library, "ModuleEntry"));
  auto exit = reinterpret_cast<TModuleExit>(dlsym(library, "ModuleExit"));
  auto getFactory = reinterpret_cast<TGetFactory>(dlsym(library, "GetPluginFactory"));
  if (!entry || !exit || !getFactory) {
    std::fprintf(stderr, "the VST3 exports are missing\n");
    return 3;
  }
  Check(entry(library), "ModuleEntry answers true");
  IPluginFactory* factory = getFactory();
  IPluginFactory* again = getFactory();
  Check(factory && factory == again, "the factory is one object");
  if (factory) {
    Check(again->release() >= 1, "the second call added a reference");
    const std::string scenario = argv[4];
    if (scenario == "play") {
      Play(factory, home, argv[3]);
    } else if (scenario == "factory") {
      Factory(factory);
    } else if (scenario == "editor") {
      Editor(factory, home);
    } else if (scenario == "editor-drop") {
      EditorDrop(factory, home);
    } else if (scenario == "failing") {
      Failing(factory, home);
    } else {
      std::fprintf(stderr, "unknown scenario %s\n", argv[4]);
      return 64;
    }
    Check(factory->release() == 0, "the host's release ends the factory");
  }
  Check(exit(), "ModuleExit answers true");
  dlclose(library);
  RemoveHostHome(home);
  return gFailures == 0 ? 0 : 1;
}
