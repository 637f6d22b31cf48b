// The song model's start-up step: every class a song, instrument, chain or clipboard document
// holds is created from the type name its nodes are saved with, the clipboard kinds, the empty
// columns lines answer with, and a second start-up in one process.

#include "document/DocumentClassRegistry.h"
#include "document/DocumentList.h"
#include "document/DocumentTypeRegistry.h"
#include "document/NamingRules.h"
#include "model/devices/AudioPluginDeviceParameter.h"
#include "model/devices/MacroParameter.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/modulation/SampleModulationDeviceClipboard.h"
#include "model/modulation/SampleModulationSetClipboard.h"
#include "model/pattern/PatternClipboard.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternLineMnemonics.h"
#include "model/phrase/InstrumentPhraseScriptParameter.h"
#include "model/song/SongModelClasses.h"
#include "tests/model/ClipboardTestSupport.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Document classes of these tests live outside the anonymous namespace: their class names
// become element names.
class TTrackBufferListRoot : public TDocumentRoot {
public:
  // Links the list into the document tree, which is what lets the save test find it. The element
  // names come from the C++ names: that test's path /TrackBufferListRoot/Buffers shows the class
  // without its leading T and the member without its mp, so renaming either one changes the XML.
  TTrackBufferListRoot() : mpBuffers(new TDocumentList<TPatternClipboard::TTrackBuffer>()) {
    AddNodeMember(mpBuffers.Get(), MemberNameToElementName(TString(u"mpBuffers")), kXmlReadWrite | kUndoable);
    InitTypeName();
  }
  TPtr<TDocumentList<TPatternClipboard::TTrackBuffer>> mpBuffers;
};

namespace {

std::string ClassesUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// One row per registered class: its class name and what a node made from its saved type
// name must show besides its class.
struct TRegisteredClassCase {
  // Spelled exactly as DynamicTypeNameOf gives it, since the two are compared as text: nested
  // classes keep their scope, and a list of lists keeps the blank in "> >".
  const char16_t* mClassName;
  // May be empty, as in the rows with {}. Calling an empty std::function throws, so the loop tests
  // it first.
  std::function<void(TDocumentNode&)> mCheck;
};

// Compares the exact dynamic class, so a node of a derived or base class fails here where a
// dynamic_cast might pass.
void ExpectNodeOfClass(TDocumentNode& node, const std::string& className) {
  EXPECT_EQ(ClassesUtf8(DynamicTypeNameOf(&node)), className);
}

// Builds a check that a node can be used as T. The pointer form of dynamic_cast gives null on a
// mismatch, so a wrong base is reported as a failed expectation and not as an exception. Classes
// derived from T pass too.
template <class T>
std::function<void(TDocumentNode&)> IsA() {
  return [](TDocumentNode& node) { EXPECT_NE(dynamic_cast<T*>(&node), nullptr); };
}

// Built on the first call and shared by reference afterwards. A class added to the start-up step
// needs a row here, and the expected row count in the first test must grow with it.
const std::vector<TRegisteredClassCase>& RegisteredClassCases() {
  static const std::vector<TRegisteredClassCase> cases = {
      {u"TMacroParameter",
       [](TDocumentNode& node) {
         // The reference form of dynamic_cast throws std::bad_cast for a node of another class,
         // which ends the running test as a failure. The rows that read members depend on this,
         // because the class comparison before them does not stop the loop.
         auto& macro = dynamic_cast<TMacroParameter&>(node);
         EXPECT_EQ(ClassesUtf8(macro.KeyName()), "Macro");
         EXPECT_EQ(macro.ValueRange().Max(), 100.0f);
         EXPECT_EQ(macro.DefaultValue(), 50.0f);
       }},
      {u"TMidiActionMappings", {}},
      {u"TAudioPluginDevice", IsA<TEffectDevice>()},
      {u"TAudioPluginDeviceParameter",
       [](TDocumentNode& node) {
         auto& parameter = dynamic_cast<TAudioPluginDeviceParameter&>(node);
         EXPECT_EQ(ClassesUtf8(parameter.KeyName()), "PlugInParameter");
         EXPECT_EQ(parameter.ValueRange().Min(), 0.0f);
         EXPECT_EQ(parameter.ValueRange().Max(), 1.0f);
         EXPECT_EQ(parameter.DefaultValue(), 0.0f);
         EXPECT_EQ(parameter.ParameterType(), TFilterDeviceParameter::kRamped);
         EXPECT_EQ(parameter.Polarity(), TFilterDeviceParameter::kUnipolar);
       }},
      {u"TPattern", {}},
      {u"TPatternTrack", {}},
      {u"TPatternMasterTrack", IsA<TPatternTrack>()},
      {u"TPatternSendTrack", IsA<TPatternTrack>()},
      {u"TPatternGroupTrack", IsA<TPatternTrack>()},
      {u"TPatternTrackAutomation", {}},
      {u"TPatternTrackEnvelope", {}},
      {u"TPatternSequenceSelection", {}},
      {u"TPatternClipboard", {}},
      {u"TSequencerTrack", {}},
      {u"TSequencerMasterTrack", IsA<TSequencerTrack>()},
      {u"TSequencerSendTrack", IsA<TSequencerTrack>()},
      {u"TSequencerGroupTrack", IsA<TSequencerTrack>()},
      {u"TTrackFilterDeviceChain", IsA<TFilterDeviceContainer>()},
      {u"TTrackMixerDevice", {}},
      {u"TGroupTrackMixerDevice", IsA<TTrackMixerDevice>()},
      {u"TMasterTrackMixerDevice", IsA<TTrackMixerDevice>()},
      {u"TSendTrackMixerDevice", IsA<TTrackMixerDevice>()},
      {u"TSubChainDeviceMacroMapping", {}},
      {u"TDocumentList<TSubChainDeviceMacroMapping>", IsA<TDocumentListBase>()},
      {u"TSubChainDeviceChain", IsA<TFilterDeviceContainer>()},
      {u"TKorvaneInstrument", {}},
      {u"TInstrumentPhrase", {}},
      {u"TInstrumentPhraseMapping", {}},
      {u"TInstrumentPhraseScriptDevice", {}},
      {u"TInstrumentPhraseScriptParameter",
       [](TDocumentNode& node) {
         auto& parameter = dynamic_cast<TInstrumentPhraseScriptParameter&>(node);
         // These are the values of a parameter that no script has described yet: a placeholder key
         // name and the plain range 0 to 1.
         EXPECT_EQ(ClassesUtf8(parameter.KeyName()), "N/A");
         // Kind 2 is neither a switch nor quantized.
         EXPECT_EQ(parameter.ParameterType(), TFilterDeviceParameter::kRamped);
         EXPECT_EQ(parameter.ValueRange().Min(), 0.0f);
         EXPECT_EQ(parameter.ValueRange().Max(), 1.0f);
         EXPECT_EQ(parameter.DefaultValue(), 0.0f);
       }},
      {u"TInstrumentParameterMapping", {}},
      {u"TInstrumentPluginRouting", {}},
      {u"TSample", {}},
      {u"TSampleSplitMapping", {}},
      {u"TSampleSliceMarker",
       [](TDocumentNode& node) { EXPECT_EQ(dynamic_cast<TSampleSliceMarker&>(node).mSamplePosition.Value(), 0u); }},
      {u"TSampleSliceMarkerList", IsA<TDocumentList<TSampleSliceMarker>>()},
      {u"TSampleModulationSet", {}},
      {u"TSampleMixerModulationDevice", {}},
      {u"TSampleCompatibilityModulationDevice", {}},
      {u"TSampleOperandModulationDevice", {}},
      {u"TSampleKeyTrackingModulationDevice", {}},
      {u"TSampleVelocityTrackingModulationDevice", {}},
      {u"TSampleAhdsrModulationDevice", {}},
      {u"TSampleEnvelopeModulationDevice", {}},
      {u"TSampleStepperModulationDevice", {}},
      {u"TSampleLfoModulationDevice", {}},
      {u"TSampleFaderModulationDevice", {}},
      {u"TSampleAutoAmpModulationDevice", {}},
      {u"TSampleModulationDeviceClipboard", IsA<TFilterDeviceClipboard>()},
      {u"TSampleModulationSetClipboard", IsA<TFilterDeviceContainerClipboard>()},
      {u"TSampleFilterDeviceChain", IsA<TFilterDeviceContainer>()},
      {u"TSampleMixerDevice", IsA<TEffectDevice>()},
      {u"TKorvaneSong::TScriptingToolData", {}},
      {u"TDocumentList<TKorvaneSong::TScriptingToolData>", IsA<TDocumentListBase>()},
      {u"TPatternSequenceEntry", {}},
      {u"TPatternClipboard::TPatternSequenceBuffer", {}},
      {u"TPatternClipboard::TPatternMatrixBuffer", {}},
      {u"TPatternClipboard::TPatternBuffer", {}},
      {u"TPatternClipboard::TTrackBuffer", {}},
      {u"TPatternClipboard::TColumnBuffer", {}},
      {u"TPatternClipboard::TBlockBuffer", {}},
      {u"TDocumentList<TPatternClipboard::TPatternBuffer>",
       [](TDocumentNode& node) { EXPECT_FALSE(dynamic_cast<TDocumentListBase&>(node).ElementsAreLists()); }},
      {u"TDocumentList<TPatternClipboard::TTrackBuffer>",
       [](TDocumentNode& node) { EXPECT_FALSE(dynamic_cast<TDocumentListBase&>(node).ElementsAreLists()); }},
      {u"TDocumentList<TDocumentList<TPatternClipboard::TTrackBuffer> >",
       [](TDocumentNode& node) { EXPECT_TRUE(dynamic_cast<TDocumentListBase&>(node).ElementsAreLists()); }},
      {u"TDocumentList<TPatternClipboard::TColumnBuffer>",
       [](TDocumentNode& node) { EXPECT_FALSE(dynamic_cast<TDocumentListBase&>(node).ElementsAreLists()); }},
      {u"TDocumentList<TDocumentList<TPatternClipboard::TColumnBuffer> >",
       [](TDocumentNode& node) { EXPECT_TRUE(dynamic_cast<TDocumentListBase&>(node).ElementsAreLists()); }},
      {u"TPatternLineEffectColumnNode", {}},
      {u"TPatternLineNoteColumnNode", {}},
  };
  return cases;
}

// Names checked here end up in saved documents, so they must not hold the mark of an unnamed
// namespace or a spelled-out second template argument such as "TList<A, B>". The name is streamed
// so that a failure shows it.
void ExpectNoCompilerSpelling(const std::string& name) {
  EXPECT_EQ(name.find("(anonymous"), std::string::npos) << name;
  EXPECT_EQ(name.find(", "), std::string::npos) << name;
}

// Each class comes out of the registry by the type name its nodes carry, as the node it is.
void ExpectEveryClassCreatable() {
  // Needs RegisterSongModelClasses to have run. A fatal assertion in the body returns from this
  // function only: the rows after it stay unchecked, while the calling test goes on.
  for (const TRegisteredClassCase& classCase : RegisteredClassCases()) {
    const TString className(classCase.mClassName);
    // Adds the class name to every failure reported in this pass, including those from the helpers
    // and from mCheck.
    SCOPED_TRACE(ClassesUtf8(className));
    // The "type" attribute of a saved node and the registry key.
    const TString typeKey = TypeKeyFromClassName(className);
    const TPtr<TDocumentNode> node = CreateDocumentNodeOfType(typeKey);
    // Fatal because the lines below dereference the node.
    ASSERT_TRUE(node);
    ExpectNodeOfClass(*node, ClassesUtf8(className));
    // Closes the round trip: the name a node reports for itself must be the key it was created by,
    // or a saved node could not be found again on loading.
    EXPECT_EQ(ClassesUtf8(node->DocumentTypeName()), ClassesUtf8(typeKey));
    ExpectNoCompilerSpelling(ClassesUtf8(DynamicTypeNameOf(node.Get())));
    ExpectNoCompilerSpelling(ClassesUtf8(node->DocumentTypeName()));
    ExpectNoCompilerSpelling(ClassesUtf8(DocumentTypeNameFromClassName(DynamicTypeNameOf(node.Get()))));
    // A node made by the class name itself (an element named after a list's class) is the same.
    const TPtr<TDocumentNode> byClassName = CreateDocumentNodeOfType(className);
    ASSERT_TRUE(byClassName);
    ExpectNodeOfClass(*byClassName, ClassesUtf8(className));
    if (classCase.mCheck) {
      // Runs last and only on the node made from the type key. The one made by class name is
      // compared by class alone.
      classCase.mCheck(*node);
    }
  }
}

// Unlike SongTest, registers nothing in SetUp. Each test calls the start-up step itself, so it can
// look at the registry beforehand or put a clipboard hook in place first.
class SongModelClassesTest : public ModelTest {
protected:
  // Releases before the base class tears down, the same order SongTest uses. Tests that release on
  // their own reach this call as well, so ReleaseSongModelClasses has to accept being called twice
  // in a row.
  void TearDown() override {
    ReleaseSongModelClasses();
    ModelTest::TearDown();
  }
};

}  // namespace

TEST_F(SongModelClassesTest, EveryClassIsCreatedFromTheTypeNameItIsSavedWith) {
  // Shows that the class is absent before the start-up step, so the creations below are owed to
  // that step. A release does not take registry entries out, as the last test shows, so it would
  // not undo an earlier registration in the process.
  EXPECT_FALSE(IsDocumentClassRegistered(TString(u"TSequencerMasterTrack")));
  RegisterSongModelClasses();
  // Guards the table, not the registry: a row lost from the list fails here, but a newly
  // registered class without a row goes unnoticed.
  ASSERT_EQ(RegisteredClassCases().size(), 68u);
  ExpectEveryClassCreatable();
}

TEST_F(SongModelClassesTest, TheNineClipboardKindsAreRegisteredInOrder) {
  // Has to exist before the classes are registered, because it collects the clipboard names while
  // that step runs.
  TMemoryClipboardHook clipboards;
  RegisterSongModelClasses();
  // Comparing whole vectors checks order and number at once, so a kind registered twice fails as
  // well as a missing one.
  EXPECT_EQ(clipboards.mNames,
            (std::vector<std::string>{"PatternClipboard.PatternSequenceBuffer", "PatternClipboard.PatternMatrixBuffer",
                                      "PatternClipboard.PatternBuffer", "PatternClipboard.TrackBuffer",
                                      "PatternClipboard.ColumnBuffer", "PatternClipboard.BlockBuffer",
                                      "SampleModulationDeviceClipboard", "SampleModulationSetClipboard", "Sample"}));
  // A modulation set copy is a kind of its own, apart from chain copies.
  EXPECT_NE(clipboards.Find("SampleModulationSetClipboard"), nullptr);
  EXPECT_EQ(clipboards.Find("FilterDeviceContainerClipboard"), nullptr);
}

TEST_F(SongModelClassesTest, WithoutClipboardsTheClassesAreRegisteredAllTheSame) {
  // No clipboard hook is created here, so the start-up step must get through without one and still
  // register the buffer classes.
  RegisterSongModelClasses();
  EXPECT_TRUE(IsDocumentClassRegistered(TString(u"TPatternClipboard::TBlockBuffer")));
}

TEST_F(SongModelClassesTest, ATrackBufferListWritesItsBuffersWithoutTypesAndReadsThemBack) {
  RegisterSongModelClasses();
  const TPtr<TTrackBufferListRoot> root(new TTrackBufferListRoot());
  for (int i = 0; i < 2; ++i) {
    const TPtr<TPatternClipboard::TTrackBuffer> buffer(new TPatternClipboard::TTrackBuffer());
    // The buffer is exactly the class the list is declared for, so a reader can tell what to
    // create from the list alone and no type has to be written.
    EXPECT_FALSE(root->mpBuffers->NeedsTypeAttribute(buffer.Get()));
    root->mpBuffers->AppendNode(buffer.Get());
  }
  // A buffer of another class would carry its type.
  const TPtr<TPatternClipboard::TColumnBuffer> other(new TPatternClipboard::TColumnBuffer());
  // The column buffer is only asked about and never appended, so the saved text below still holds
  // two track buffers.
  EXPECT_TRUE(root->mpBuffers->NeedsTypeAttribute(other.Get()));

  const std::string saved = SavedText(*root, 0);
  const std::string path = WrittenFile("buffers.xml", saved);
  ExpectXmllintAccepts(path);
  EXPECT_EQ(XmllintValue(path, "count(/TrackBufferListRoot/Buffers/*)"), "2");
  // Searches the whole document, so a type attribute on a node nested inside a buffer would fail
  // too.
  EXPECT_EQ(XmllintValue(path, "count(//*[@type])"), "0");

  // A fresh root starts with an empty list, so the two buffers counted below can only come from
  // the text.
  const TPtr<TTrackBufferListRoot> loaded(new TTrackBufferListRoot());
  LoadText(*loaded, saved);
  // Fatal so that At is not asked for an index past the end.
  ASSERT_EQ(loaded->mpBuffers->Count(), 2);
  for (int i = 0; i < 2; ++i) {
    // With no type in the text, the exact class shows that the list supplied its own element class
    // on reading.
    ExpectNodeOfClass(*loaded->mpBuffers->At(i), "TPatternClipboard::TTrackBuffer");
  }
}

// Lines read past their columns from the constants the start-up leaves in place.
TEST_F(SongModelClassesTest, ALineAskedForAColumnPastItsLastGivesTheEmptyColumn) {
  RegisterSongModelClasses();
  TPatternLine line;
  // Fills columns 0 and 1 with the values 1 and 2, so a read that wrongly fell back to an existing
  // column would show a nonzero value below.
  for (int i = 0; i < 2; ++i) {
    line.SetEffectColumn(i, TPatternLineEffectColumn{MakeCharacterPair('0', 'A'), static_cast<uint8_t>(i + 1)}, false);
  }
  // Two columns make 0 and 1 the valid indexes, which puts index 4 past the end.
  ASSERT_EQ(line.EffectColumnCount(), 2);
  const TPatternLineEffectColumn& fifth = line.EffectColumn(4);
  EXPECT_EQ(ClassesUtf8(EffectNumberMnemonic(fifth.mNumber)), "00");
  EXPECT_EQ(fifth.mValue, 0);
  const TPatternLineNoteColumn& note = line.NoteColumn(3);
  // 121 is the note value of an empty column. It is not a pitch like 48, which the last test reads
  // as "C-4".
  EXPECT_EQ(note.mNote, 121);
  EXPECT_EQ(note.mInstrument, 0xFF);
  // The mnemonic checks stand before the release because the mnemonic texts are dropped by it.
  // After the release only IsEmpty is asked.
  EXPECT_EQ(ClassesUtf8(VolPanMnemonic(note.mVolume)), "..");
  ReleaseSongModelClasses();
  // The empty columns outlive the shut-down: nothing can read them freed.
  EXPECT_TRUE(line.EffectColumn(4).IsEmpty());
}

// A second API start-up in one process: the registry keeps its entries, the mnemonic texts
// come back, and the same nodes are made.
TEST_F(SongModelClassesTest, RegisteringReleasingAndRegisteringAgainMakesTheSameNodes) {
  RegisterSongModelClasses();
  ReleaseSongModelClasses();
  // The entry is still there after the release, so the second registration below meets classes
  // that are already known and must accept them.
  EXPECT_TRUE(IsDocumentClassRegistered(TString(u"TSequencerMasterTrack")));
  RegisterSongModelClasses();
  ExpectEveryClassCreatable();
  // With twelve notes to an octave, 48 is 4 * 12 + 0, the C of octave 4. Reading it as text proves
  // that the second start-up rebuilt the mnemonics.
  EXPECT_EQ(ClassesUtf8(NoteMnemonic(48)), "C-4");
}
