/*
 * Drives the whole start-up and finalisation of the API and checks what each leaves behind: the
 * order of the steps, the singletons filled and emptied, the switches, clipboards, skins, document
 * translators and render options. A probe installed in SetUp() writes each reported step into one
 * shared list, which the order test reads back separately for starting and finalising. Most tests
 * call Start(), look at the running state, call Finalize() and look again, so the second look
 * shows what the finalisation released. The tests for multiple instances switch to a second global
 * storage inside an inner block and destroy it only after that block has ended. Three further
 * tests need no start-up and call the scale-factor conversion or the folder migration directly.
 */
#include "app/clipboard/Clipboards.h"
#include "model/hooks/ApplicationClipboard.h"
#include "model/hooks/ApplicationClipboardHook.h"
#include "tests/shell/ApiStartupTestSupport.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "base/core/WeakPtr.h"
#include "base/folders/KnownFolders.h"
#include "devices/native/NativeDeviceViewCreatorsHook.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/windows/ToolkitStartup.h"
#include "gui/windows/markdown/MarkdownCodeBlockViews.h"
#include "gui/windows/text/MultilineTextView.h"
#include "hosting/host/AudioPluginEditorCreators.h"
#include "hosting/host/AudioPluginHost.h"
#include "hosting/host/AudioPluginHostPrefs.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/hooks/SampleChainRenderHook.h"
#include "model/hooks/ScriptingEngineHook.h"
#include "model/prefs/RenderToDiskOptions.h"
#include "shell/app/LumboSkin.h"
#include "tests/base/EnvironmentSupport.h"
#include "views/devices/FilterDeviceViewFactory.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/devices/registry/KorvaneSongMixerDeviceFactory.h"
#include "views/envelope_editor/ExternalEnvelopeView.h"
#include "views/modulation/SampleModulationDeviceFactory.h"
#include "views/plugins/AudioPluginDeviceFactory.h"

#include "views/plugins/PluginFrameWindow.h"

#include "views/envelope_editor/ParameterAutomationView.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Step name and starting flag, in the order in which the steps were reported. It sits at namespace
// scope because the probe is a free function without a context argument. It outlives a single
// test, so SetUp() has to empty it.
std::vector<std::pair<std::string, bool>> gApiStartupSteps;

// Stores the name as a std::string, so the caller's pointer needs to be valid only during the
// call.
void ApiStartupRecordStep(const char* name, bool starting) { gApiStartupSteps.emplace_back(name, starting); }

// Keeps the reported order and any repeated name, since the callers compare the whole list. With
// the steps {"log", true}, {"sockets", true}, {"log", false}, asking for true gives "log",
// "sockets" and asking for false gives "log".
std::vector<std::string> ApiStartupStepNames(bool starting) {
  std::vector<std::string> names;
  for (const auto& [name, start] : gApiStartupSteps) {
    if (start == starting) {
      names.push_back(name);
    }
  }
  return names;
}

int ApiStartupCount(const std::string& text, const std::string& part) {
  int count = 0;
  // The search goes on one character after the last match, not after its end, so overlapping
  // matches count: "aa" is found twice in "aaa". The log lines counted below cannot overlap
  // themselves, so for them this is the plain number of occurrences.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Whether every singleton the start-up fills is filled (true) or empty (false).
std::vector<bool> ApiStartupSlots() {
  // The values carry no names, so a failing all_of or none_of tells that some slot is wrong but
  // not which one. The list is kept by hand: a new singleton is covered by the tests only once it
  // is added here. Its order has no meaning, because the callers ask only whether all or none are
  // filled.
  return {TAudioIO::Instance() != nullptr,
          TMidiIO::Instance() != nullptr,
          TFilterDeviceFactory::Instance() != nullptr,
          TPresetFileCache::Instance() != nullptr,
          TBaseViewsPrefs::Instance() != nullptr,
          TSkinColors::Instance() != nullptr,
          TSkin::Current() != nullptr,
          TPlayerPrefs::Instance() != nullptr,
          TPlayerDspDeviceFactory::Instance() != nullptr,
          TNoteOnOffInputHandler::Instance() != nullptr,
          TMidiSyncAgent::Instance() != nullptr,
          TJackTransport::Instance() != nullptr,
          TKorvaneTrackDspsPrefs::Instance() != nullptr,
          TKorvaneTrackDspsFactory::Instance() != nullptr,
          TPatternEditorPrefs::Instance() != nullptr,
          InstalledParameterAutomationViewCreator() != nullptr,
          TSampleEditorPrefs::Instance() != nullptr,
          TSampleChainRenderHook::Instance() != nullptr,
          TInstrumentEditorPrefs::Instance() != nullptr,
          TKorvaneSongViewsPrefs::Instance() != nullptr,
          TFileHandler::Instance() != nullptr,
          TAudioPluginDeviceFactory::Instance() != nullptr,
          TKorvaneSongMixerDeviceFactory::Instance() != nullptr,
          TScriptingEngineHook::Instance() != nullptr,
          TAudioPluginHostPrefs::Instance() != nullptr,
          TAudioPluginHost::Instance() != nullptr,
          TFilterDeviceViewFactory::Instance() != nullptr,
          TMidiMappingFrameStatics::Instance() != nullptr,
          TExternalEnvelopeView::Instance() != nullptr,
          TSampleModulationDeviceFactory::Instance() != nullptr,
          NativeDeviceViewCreatorsHook() != nullptr};
}

}  // namespace

// Adds the step recording to the shared fixture. The tests that ignore the steps still run with
// the probe installed.
class ApiStartupTest : public ApiStartupFixture {
protected:
  void SetUp() override {
    // The base set-up runs first, so that clearing afterwards also drops any step reported during
    // it. The probe comes last, and from then on the list holds only what the test itself causes.
    ApiStartupFixture::SetUp();
    gApiStartupSteps.clear();
    SetApiStepProbe(&ApiStartupRecordStep);
  }
};

// Pins both orders as complete lists. A step that is added, removed, renamed or moved has to be
// changed here too.
TEST_F(ApiStartupTest, StartsAndFinalisesInTheirOrdersAndLeavesNoSlotFilled) {
  Start();
  // Vector equality compares length, names and positions, so a missing, extra, doubled or swapped
  // step fails. The order shows dependencies that a change has to respect, such as "sockets"
  // before "audio device layer" and "plug-in host preferences" before "plug-in host".
  EXPECT_EQ(ApiStartupStepNames(true),
            (std::vector<std::string>{"own file dialogs switch",
                                      "skin creator",
                                      "dialog switch",
                                      "text-field switch",
                                      "clipboard format switch",
                                      "theme file pattern",
                                      "default effect chain and modulation set counts",
                                      "MIDI action script and OSC switches",
                                      "library folders",
                                      "product-song switch",
                                      "status",
                                      "log",
                                      "type-name registry",
                                      "sockets",
                                      "audio device layer",
                                      "MIDI device layer",
                                      "window and graph-port start-up",
                                      "device document types",
                                      "document node classes",
                                      "node-list preset types",
                                      "device view factory",
                                      "external envelope view",
                                      "MIDI mapping frame statics",
                                      "plug-in host preferences",
                                      "plug-in host",
                                      "player preferences",
                                      "player device factory",
                                      "live input handler",
                                      "MIDI sync agent",
                                      "JACK transport",
                                      "pattern library",
                                      "track device preferences",
                                      "markdown code handlers",
                                      "pattern editor preferences",
                                      "automation-state view creator",
                                      "sample editor preferences",
                                      "sample chain render",
                                      "instrument editor preferences",
                                      "render-to-instrument options",
                                      "sample modulation device factory",
                                      "plug-in device factory",
                                      "song mixer device factory",
                                      "song views preferences",
                                      "file handler",
                                      "import option dialogs",
                                      "own file dialogs",
                                      "scripting engines",
                                      "render-to-disk options",
                                      "product translators"}));
  // Taken between Start() and Finalize(), the only time in this test when the slots are expected
  // to be filled. The list is a snapshot of booleans and does not follow later changes.
  const std::vector<bool> filled = ApiStartupSlots();
  EXPECT_TRUE(std::all_of(filled.begin(), filled.end(), [](bool slot) { return slot; }));
  // The plug-in window factory and the two editor creators are not part of ApiStartupSlots(), so
  // they are checked one by one here and again after the finalisation.
  EXPECT_NE(InstalledPluginFrameWindowFactory(), nullptr) << "hosted plug-in editors get their frame windows";
  EXPECT_NE(InstalledVstEditorCreator(), nullptr);
  EXPECT_NE(InstalledVst3EditorCreator(), nullptr);

  Finalize();
  // The finalisation is largely the start-up backwards, but not a strict mirror. "log" is the
  // twelfth step when starting and the first when finalising, and steps such as "OSC server" and
  // "mixer meter scale" are reported only here. Pairs that build on each other do turn round:
  // "plug-in host" now goes before "plug-in host preferences", and "sockets" goes after both
  // device layers.
  EXPECT_EQ(ApiStartupStepNames(false),
            (std::vector<std::string>{"log",
                                      "preferences",
                                      "render-to-disk options",
                                      "scripting engines",
                                      "sample modulation device factory",
                                      "song mixer device factory",
                                      "plug-in device factory",
                                      "render-to-instrument options",
                                      "instrument editor preferences",
                                      "sample chain render",
                                      "sample editor preferences",
                                      "pattern editor preferences",
                                      "import option dialogs",
                                      "file handler",
                                      "song views preferences",
                                      "mixer meter scale",
                                      "language-server services",
                                      "open-file dialog state",
                                      "track device preferences",
                                      "OSC server",
                                      "pattern library",
                                      "plug-in host",
                                      "plug-in host preferences",
                                      "automation-state view creator",
                                      "envelope views and device view factory",
                                      "skin",
                                      "skin colours",
                                      "base views preferences",
                                      "document node classes",
                                      "preset file cache",
                                      "device factory",
                                      "window and graph-port start-up",
                                      "MIDI device layer",
                                      "audio device layer",
                                      "sockets",
                                      "type-name registry",
                                      "comb filter delay lines"}));
  // Asks the same slots again. A singleton that survives the finalisation would carry its state
  // into the next start-up.
  const std::vector<bool> empty = ApiStartupSlots();
  EXPECT_TRUE(std::none_of(empty.begin(), empty.end(), [](bool slot) { return slot; }));
  EXPECT_EQ(InstalledPluginFrameWindowFactory(), nullptr);
  EXPECT_EQ(InstalledVstEditorCreator(), nullptr);
  EXPECT_EQ(InstalledVst3EditorCreator(), nullptr);

  // Read after Finalize(), because the text has to contain the finalising line as well as the
  // initialising one.
  const std::string log = LogText();
  // An exact count of one also catches a start-up that runs or logs twice, which a plain search
  // would miss.
  EXPECT_EQ(ApiStartupCount(log, "Lumbo: Initializing the API..."), 1) << log;
  EXPECT_EQ(ApiStartupCount(log, "Lumbo: Finalizing the API..."), 1);
  // Counts entries equal in both text and number, so the same text reported with a number other
  // than 0 would not be counted.
  EXPECT_EQ(std::count(mStatus.begin(), mStatus.end(), std::make_pair(std::string("Preparing to start..."), 0)), 1);
}

TEST_F(ApiStartupTest, SetsTheProductsSwitchesForTheInstances) {
  // Both switches are set to the opposite of what is expected after Start(): the OSC switch goes
  // from on to off, the plug-in switch from off to on. Without this the checks below could pass
  // merely because the values were already right.
  SetOscSwitch(true);
  SetRunsAsPlugin(false);
  Start();
  const TPtr<TKorvaneSong> song = NewSongDocument();
  // NewSongDocument() returns the base song type, so the cast shows that the product's own song
  // class was created.
  EXPECT_NE(dynamic_cast<TLumboSong*>(song.Get()), nullptr);
  EXPECT_EQ(song->SongFlags(), 4);
  EXPECT_EQ(TInstrumentSampleGenerator::DefaultDeviceChainCount(), 1);
  EXPECT_EQ(TInstrumentSampleGenerator::DefaultModulationSetCount(), 1);
  EXPECT_FALSE(IsMidiActionScriptSwitchOn());
  EXPECT_FALSE(IsOscSwitchOn());
  EXPECT_FALSE(ClipboardUsesPrivateFormat());
  EXPECT_EQ(AudioRunMode(), 2);
  EXPECT_EQ(MidiRunMode(), 2);
  // mSandbox is joined without a separator and therefore ends in a slash itself. The expected
  // folders end in one too, so the comparison also pins the trailing slash.
  EXPECT_EQ(GetUserLibraryPath().Path().ToStdString(TString::kEncodingUtf8), mSandbox + "Documents/Korvane/User Library/");
  EXPECT_EQ(GetInstalledLibrariesPath().Path().ToStdString(TString::kEncodingUtf8),
            mSandbox + "Documents/Korvane/Installed Libraries/");
  EXPECT_TRUE(SocketsReady());
  EXPECT_TRUE(RunsAsPlugin());
  EXPECT_EQ(ThemeFilePattern(), TString(u"*.xkvc"));
  Finalize();
  // The only state in this test that is checked on both sides of Finalize().
  EXPECT_FALSE(SocketsReady());
}

TEST_F(ApiStartupTest, RegistersTheScriptLanguagesCodeViewsForMarkdownTexts) {
  // The views hold a multi-line field, whose scroll bar loads the shipped arrow icons.
  const std::string resources = std::string(LUMBO_SOURCE_DIR) + "/resources/";
  // The folder is set before Start() and put in force until the end of the test. The path string
  // is declared before this object and so is destroyed after it, which keeps the pointer from
  // c_str() valid throughout.
  const TScopedVariable resourceFolder(kResourceDirectoryVariable, resources.c_str());
  // Drops what was remembered about existing skin resources under the previous folder. The same
  // call at the end of the test keeps answers found under this folder from reaching later tests.
  ForgetSkinResourceExistence();
  Start();
  for (const char* language : {"lua", "xml"}) {
    const TMarkdownCodeBlockViewFactory* factory = FindMarkdownCodeBlockView(language);
    // An assertion that ends the test, because the next line dereferences the factory.
    ASSERT_NE(factory, nullptr) << language;
    // The factory takes the lines of the block and a background style. Both languages get the same
    // Lua line, as the test checks only that text and style arrive unchanged in the view and not
    // how the text is coloured.
    const TPtr<TMultilineTextView> view = (*factory)({TString(u"local x = 1")}, 26);
    ASSERT_NE(view, nullptr) << language;
    EXPECT_EQ(view->Text(), TString(u"local x = 1"));
    EXPECT_EQ(view->BackgroundStyle(), 26);
  }
  // A language without a registered view gives null, so callers have to be ready for a missing
  // factory.
  EXPECT_EQ(FindMarkdownCodeBlockView("python"), nullptr);
  Finalize();
  ForgetSkinResourceExistence();
}

// Looks at one clipboard from two sides: FindClipboardOfType() is the model's way to it and
// FindXmlClipboard() the application's.
TEST_F(ApiStartupTest, TheModelsClipboardTypesBecomeTheApplicationsXmlClipboards) {
  Start();
  const TString blocks(u"PatternClipboard.BlockBuffer");
  ASSERT_NE(FindXmlClipboard(blocks), nullptr);
  TApplicationClipboard* const seenByTheModel = FindClipboardOfType(blocks);
  ASSERT_NE(seenByTheModel, nullptr);
  EXPECT_EQ(FindClipboardOfType(TString(u"NoSuchClipboard")), nullptr);
  // Written through the model's pointer and read back through the application's, which shows that
  // both reach the same content. Comparing two non-null pointers alone would not show that.
  seenByTheModel->SetContent({'<', 'b', '/', '>'});
  EXPECT_EQ(FindXmlClipboard(blocks)->GetContent(), (std::vector<uint8_t>{'<', 'b', '/', '>'}));
  EXPECT_EQ(TClipboardGlobals::Instance()->LastWriter(), FindXmlClipboard(blocks));
  // The model copies into and pastes from the slot the application selected.
  EXPECT_EQ(SelectedClipboardSlot(), 0);
  // Slot 2 differs from the initial 0, so the next check can pass only if the selection made on
  // the application's side reaches the model's query.
  FindXmlClipboard(blocks)->SelectSlot(2);
  EXPECT_EQ(SelectedClipboardSlot(), 2);
  Finalize();
  EXPECT_EQ(TApplicationClipboardHook::Instance(), nullptr);
  // Slot 2 was still selected when Finalize() ran. The answer returns to 0 once the hook is gone,
  // so the query also works without an installed hook.
  EXPECT_EQ(SelectedClipboardSlot(), 0);
  EXPECT_TRUE(RegisteredXmlClipboardNames().empty());
}

TEST_F(ApiStartupTest, ASecondStartUpWorksAndRegistersEachTranslatorOnce) {
  Start();
  // Kept from the first start-up instead of being written as a number, so a new instrument version
  // needs no change here. The test asks only that the second start-up arrives at the same version.
  const int instrumentVersion = CurrentDocumentVersion(TString(u"KorvaneInstrument"));
  EXPECT_EQ(CurrentDocumentVersion(TString(u"InstrumentPhrase")), 3);
  EXPECT_EQ(CurrentDocumentVersion(TString(u"LumboPrefs")), 3);
  Finalize();
  // Version 0 is the answer for a document type without translators. It shows that the
  // finalisation removed them, so the second start-up registers into an empty registry and does
  // not add to the old entries.
  EXPECT_EQ(CurrentDocumentVersion(TString(u"LumboPrefs")), 0);

  Start();
  EXPECT_EQ(CurrentDocumentVersion(TString(u"KorvaneInstrument")), instrumentVersion);
  EXPECT_EQ(CurrentDocumentVersion(TString(u"InstrumentPhrase")), 3);
  EXPECT_EQ(CurrentDocumentVersion(TString(u"LumboPrefs")), 3);
  const std::vector<bool> filled = ApiStartupSlots();
  EXPECT_TRUE(std::all_of(filled.begin(), filled.end(), [](bool slot) { return slot; }));
  EXPECT_NE(InstalledPluginFrameWindowFactory(), nullptr) << "hosted plug-in editors get their frame windows";
  EXPECT_NE(InstalledVstEditorCreator(), nullptr);
  EXPECT_NE(InstalledVst3EditorCreator(), nullptr);
  const std::string log = LogText();
  // The log text spans both start-ups, so two lines are expected here, one from each.
  EXPECT_EQ(ApiStartupCount(log, "Lumbo: Initializing the API..."), 2);
}

// The skin is held per global storage. A second storage must get its own object of the product's
// skin class, not share the first one and not fall back to a base skin.
TEST_F(ApiStartupTest, EveryInstanceGetsTheProductsSkin) {
  Start();
  TSkin* const first = TSkin::Current();
  EXPECT_NE(dynamic_cast<TLumboSkin*>(first), nullptr);
  const int32_t second = CreateGlobalStorage();
  {
    // The scope makes the second storage current only until the end of the inner block. It has to
    // end before DestroyGlobalStorage(), so that the destroyed storage is no longer the current
    // one.
    const TGlobalStorageScope secondInstance(second);
    EXPECT_NE(dynamic_cast<TLumboSkin*>(TSkin::Current()), nullptr);
    EXPECT_NE(TSkin::Current(), first);
  }
  DestroyGlobalStorage(second);
  // The same pointer as before shows that creating and destroying the second instance did not
  // replace the first one's skin.
  EXPECT_EQ(TSkin::Current(), first);
  Finalize();
  EXPECT_EQ(TSkin::Current(), nullptr);
}

// The file handler and the device view factory of every instance, also of one made after the
// start-up, are handed the editor's doors, which open that instance's services.
TEST_F(ApiStartupTest, EveryInstancesFileHandlerAndDeviceViewFactoryReachItsOwnServices) {
  Start();
  // Opens the doors anew on every call, so the result depends on which global storage is current
  // at that moment. The order of the four pointers has to match that of the other lambda.
  const auto opened = [] {
    const TEditorDoors& files = TFileHandler::Instance()->Doors();
    const TEditorDoors& views = TFilterDeviceViewFactory::Instance()->Doors();
    return std::vector<const void*>{files.mAudioDevice.Open(), files.mMidiOutputs.Open(),
                                    views.mAudioDevice.Open(), views.mAudioSettings.Open()};
  };
  // What the instance of the moment has registered, as the doors see it.
  const auto registered = [] {
    // Each singleton is first converted to the interface type. A conversion to a base class can
    // change the address, and void pointers are compared by address alone. The audio device
    // appears twice in the result because both the file handler and the view factory have a door
    // to it.
    TCurrentAudioDevice* audio = TAudioIO::Instance();
    TMidiOutputPorts* midi = TMidiIO::Instance();
    TAudioDeviceSettings* devices = TAudioAndMidiDevicesHook::Instance();
    return std::vector<const void*>{audio, midi, audio, devices};
  };
  const std::vector<const void*> first = registered();
  EXPECT_EQ(opened(), first);
  const int32_t second = CreateGlobalStorage();
  {
    const TGlobalStorageScope secondInstance(second);
    // Without this check two lists of null pointers would compare equal and the test would prove
    // nothing.
    ASSERT_NE(TAudioIO::Instance(), nullptr);
    EXPECT_EQ(opened(), registered());
    // Equality with the second instance's services is not enough by itself: the lists must also
    // differ from the first instance's, or one shared set of services would pass.
    EXPECT_NE(opened(), first);
  }
  DestroyGlobalStorage(second);
  Finalize();
}

TEST_F(ApiStartupTest, AFailingSocketStartUpThrowsItsTextAndFinalisesCleanly) {
  SetSocketStartUpFailsForTesting(true);
  try {
    // Called directly and not through Start(), so that the exception can be caught and its text
    // read. Reaching the next line means that nothing was thrown, which is reported as a failure.
    InitializeApi();
    ADD_FAILURE() << "no exception";
  } catch (const TSocketException& exception) {
    EXPECT_EQ(exception.Message().ToStdString(TString::kEncodingUtf8), "Windows Socket initialization failed");
  }
  EXPECT_FALSE(SocketsReady());
  // Runs after a start-up that broke off at the sockets, before later steps such as the plug-in
  // host. The finalisation therefore has to cope with parts that were never created, and still
  // leave every slot empty.
  Finalize();
  const std::vector<bool> empty = ApiStartupSlots();
  EXPECT_TRUE(std::none_of(empty.begin(), empty.end(), [](bool slot) { return slot; }));
  EXPECT_EQ(InstalledPluginFrameWindowFactory(), nullptr);
  EXPECT_EQ(InstalledVstEditorCreator(), nullptr);
  EXPECT_EQ(InstalledVst3EditorCreator(), nullptr);
}

// Text with a percent sign and no point gets ".0" in front of the sign: "125%" becomes "125.0%".
// "137.5%" already has a point and stays, as do "1.5" and the empty text. A lone "%" follows the
// same rule and becomes ".0%", so no digits are required.
TEST_F(ApiStartupTest, TheScaleFactorGainsItsFractionOnlyWhenItHasNone) {
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"125%", "125.0%"}, {u"150%", "150.0%"}, {u"137.5%", "137.5%"}, {u"1.5", "1.5"}, {u"", ""}, {u"%", ".0%"},
  };
  for (const auto& [text, converted] : cases) {
    EXPECT_EQ(ConvertUIScaleFactorText(TString(text)).ToStdString(TString::kEncodingUtf8), converted);
  }
}

TEST_F(ApiStartupTest, AVersionZeroPreferenceFileIsUpgradedOnlyWhereThePathsSay) {
  Start();
  const TPtr<TDocumentTranslator> translator = FindDocumentTranslator(TString(u"LumboPrefs"));
  // Ends the test when no translator is registered, since the pointer is used further down.
  ASSERT_TRUE(translator);
  const std::string before =
      "<LumboPrefs doc_version=\"0\">"
      "<TrackEnvelopePresets><TrackEnvelopePreset><PlayMode>Linear</PlayMode></TrackEnvelopePreset>"
      "<TrackEnvelopePreset><PlayMode>Curve</PlayMode></TrackEnvelopePreset>"
      "<TrackEnvelopePreset><PlayMode>Points</PlayMode></TrackEnvelopePreset></TrackEnvelopePresets>"
      "<InstrumentEnvelopePresets><InstrumentEnvelopePreset><InstrumentEnvelopePreset><PlayMode>Curve</PlayMode>"
      "</InstrumentEnvelopePreset></InstrumentEnvelopePreset></InstrumentEnvelopePresets>"
      "<LfoDeviceEnvelopePresets><LfoDeviceEnvelopePreset><PlayMode>Linear</PlayMode></LfoDeviceEnvelopePreset>"
      "</LfoDeviceEnvelopePresets>"
      "<OtherPresets><OtherPreset><PlayMode>Linear</PlayMode></OtherPreset></OtherPresets>"
      "<GraphPortPrefs><UIScaleFactor>125%</UIScaleFactor></GraphPortPrefs>"
      "</LumboPrefs>";
  // The text has no white space between its elements and is parsed with no options, so the written
  // document can be searched for runs of neighbouring elements.
  xmlDocPtr document = xmlReadMemory(before.data(), static_cast<int>(before.size()), "Config.xml", nullptr, 0);
  ASSERT_NE(document, nullptr);
  // Starts at version 0, the doc_version of the text above, so every registered step from there on
  // is applied to the document in place.
  translator->ApplyStepsFrom(document, 0);
  xmlChar* text = nullptr;
  int length = 0;
  // libxml allocates the output buffer, and the caller has to release it with xmlFree(). The
  // string copies exactly length bytes before that happens, and the document itself is freed
  // separately.
  xmlDocDumpMemory(document, &text, &length);
  const std::string after(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
  xmlFree(text);
  xmlFreeDoc(document);
  // The literals join into one search text, so the three presets must also keep their order.
  // "Linear" becomes "Lines", "Curve" becomes "Curves", and "Points" stays as it is.
  EXPECT_NE(after.find("<TrackEnvelopePreset><PlayMode>Lines</PlayMode></TrackEnvelopePreset>"
                       "<TrackEnvelopePreset><PlayMode>Curves</PlayMode></TrackEnvelopePreset>"
                       "<TrackEnvelopePreset><PlayMode>Points</PlayMode></TrackEnvelopePreset>"),
            std::string::npos)
      << after;
  // The input nests one InstrumentEnvelopePreset in another, and the match is on the inner one,
  // which holds the PlayMode directly.
  EXPECT_NE(after.find("<InstrumentEnvelopePreset><PlayMode>Curves</PlayMode>"), std::string::npos);
  EXPECT_NE(after.find("<LfoDeviceEnvelopePreset><PlayMode>Lines</PlayMode>"), std::string::npos);
  // The counterexample: the same "Linear" under a path that is not listed must stay. A replacement
  // by value alone would change it.
  EXPECT_NE(after.find("<OtherPreset><PlayMode>Linear</PlayMode>"), std::string::npos);
  EXPECT_NE(after.find("<UIScaleFactor>125.0%</UIScaleFactor>"), std::string::npos);
}

TEST_F(ApiStartupTest, OldUserFoldersMergeIntoTheLibraryKeepingNewerCopies) {
  // Sends the merge to a library inside the sandbox. This happens before the files are written,
  // and the expected paths below are built from the same folder.
  SetConfiguredUserLibraryPath(TDirectory(TString((mSandbox + "Library/").c_str())));
  const std::string settings = SettingsFolder();
  WriteFile(settings + "User Instruments/a.xkvi", "old a");
  WriteFile(settings + "User Instruments/b", "b without a dot");
  WriteFile(settings + "User Instruments/Sub/c.xkvi", "c");
  // Makes the source copy older than the library's, so "new a" has to survive. For d.xkvi further
  // down the ages are the other way round, and there the source wins.
  SetAge(settings + "User Instruments/a.xkvi", 48);
  WriteFile(mSandbox + "Library/Instruments/a.xkvi", "new a");
  // An older copy in the library is replaced (and goes to the Trash).
  WriteFile(settings + "User Instruments/d.xkvi", "new d");
  WriteFile(mSandbox + "Library/Instruments/d.xkvi", "old d");
  SetAge(mSandbox + "Library/Instruments/d.xkvi", 48);
  // No library "Phrases": the folder is copied whole.
  WriteFile(settings + "User Phrases/p.xkvp", "p");
  WriteFile(settings + "User Themes/t.xkvc", "t");

  MigrateUserLibraryFolders();
  MoveUserThemesFolder();

  // Covers the cases of the merge: a newer library copy is kept, a file without an extension is
  // still taken along, an older library copy is replaced and kept in the Trash, and a subfolder is
  // merged with its files.
  EXPECT_EQ(ReadFile(mSandbox + "Library/Instruments/a.xkvi"), "new a");
  EXPECT_EQ(ReadFile(mSandbox + "Library/Instruments/b"), "b without a dot");
  EXPECT_EQ(ReadFile(mSandbox + "Library/Instruments/d.xkvi"), "new d");
  EXPECT_EQ(ReadFile(mSandbox + "data/Trash/files/d.xkvi"), "old d");
  EXPECT_EQ(ReadFile(mSandbox + "Library/Instruments/Sub/c.xkvi"), "c");
  EXPECT_EQ(ReadFile(mSandbox + "Library/Phrases/p.xkvp"), "p");
  // Both names are checked for each folder, because a source can also be left behind under its
  // name without "User ", as the failed merge in the next test shows.
  for (const char* gone : {"User Instruments", "Instruments", "User Phrases", "Phrases", "User Themes"}) {
    EXPECT_FALSE(std::filesystem::exists(settings + gone)) << gone;
  }
  // Themes do not go into the library. They stay in the settings folder and only lose the "User "
  // in the folder name.
  EXPECT_EQ(ReadFile(settings + "Themes/t.xkvc"), "t");
}

TEST_F(ApiStartupTest, AFailedMergeKeepsTheSource) {
  SetConfiguredUserLibraryPath(TDirectory(TString((mSandbox + "Library/").c_str())));
  const std::string settings = SettingsFolder();
  WriteFile(settings + "User Instruments/Sub/c.xkvi", "c");
  // A file where the merge needs a folder.
  WriteFile(mSandbox + "Library/Instruments/Sub", "in the way");

  MigrateUserLibraryFolders();

  // The source was written to "User Instruments" but is found under "Instruments": the folder has
  // its new name even though the merge failed. What matters is that its content is still there and
  // that the obstructing file was not overwritten.
  EXPECT_EQ(ReadFile(settings + "Instruments/Sub/c.xkvi"), "c");
  EXPECT_EQ(ReadFile(mSandbox + "Library/Instruments/Sub"), "in the way");
}

TEST_F(ApiStartupTest, EachStartUpMakesFreshRenderOptionsThatTheFinalisationReleases) {
  // Before the first start-up there are no options, so callers must expect null outside the time
  // between Start() and Finalize().
  EXPECT_EQ(RenderToDiskOptions(), nullptr);
  Start();
  ASSERT_NE(RenderToDiskOptions(), nullptr);
  ASSERT_NE(RenderToInstrumentOptions(), nullptr);
  EXPECT_EQ(RenderToDiskOptions()->mSampleRate.EnumValue(), TRenderToDiskOptions::kSampleRate44100);
  // Moves the rate away from its default of 44100. If the second start-up reused this object, the
  // last check would see the changed rate.
  RenderToDiskOptions()->mSampleRate.FromString(TString(u"96000 Hz"));
  // Taken before Finalize() and without owning the options. When it turns null, the object itself
  // has been destroyed; the null from RenderToDiskOptions() alone would show only that the global
  // pointer was cleared.
  const TWeakPtr<TRenderToDiskOptions> first(RenderToDiskOptions());
  Finalize();
  EXPECT_EQ(first.Get(), nullptr);
  EXPECT_EQ(RenderToDiskOptions(), nullptr);
  EXPECT_EQ(RenderToInstrumentOptions(), nullptr);

  Start();
  ASSERT_NE(RenderToDiskOptions(), nullptr);
  EXPECT_EQ(RenderToDiskOptions()->mSampleRate.EnumValue(), TRenderToDiskOptions::kSampleRate44100);
}
