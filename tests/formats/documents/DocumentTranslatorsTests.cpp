/*
 * Checks how documents of earlier, current and later versions pass through the registered
 * translators. The phrase tests write a small XML file with a chosen doc_version and load it
 * through TInstrumentPhrase, so registry, version comparison and upgrade step are exercised
 * together. The set-up registers the translators before a test runs. The last test tears that
 * registration down and builds it up again, which touches state shared by the whole process.
 */
#include "base/text/Placeholders.h"
#include "document/DocumentTypeRegistry.h"
#include "document/xml/DocumentTranslator.h"
#include "formats/documents/DocumentTranslators.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"
#include "tests/formats/documents/DocumentFilesTestSupport.h"

namespace {

class DocumentTranslatorsTest : public DocumentFilesTest {
protected:
  void SetUp() override {
    DocumentFilesTest::SetUp();
    // Registered per test and not once per program, so that a single test picked by a filter finds
    // the translators too.
    RegisterAllDocumentTranslators();
  }

  // A phrase document of the version, 64 lines long, its loop ending at line 16.
  std::string PhraseFile(const std::string& name, int version) {
    const std::string path = UserPath(name);
    // The unnamed stream closes at the end of this statement, so the file is complete before its
    // path is handed out. Loop end 16 differs from the 64 lines on purpose: 64 after loading means
    // a step set it, 16 means none did.
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<InstrumentPhrase doc_version=\"" << version
                        << "\"><NumberOfLines>64</NumberOfLines><TriggerOptions><LoopEnd>16</LoopEnd>"
                           "</TriggerOptions></InstrumentPhrase>\n";
    return path;
  }

  // Static so that a lambda without captures can count in it. The value outlives a test, hence the
  // reset before use.
  static inline int sPreferenceRegistrations = 0;
};

TEST_F(DocumentTranslatorsTest, EveryKindIsRegisteredAndPhrasesHaveThreeSteps) {
  for (const char16_t* name : {u"Instrument", u"KorvaneInstrument", u"FilterDeviceContainer", u"KorvaneDeviceChain",
                               u"FilterDevicePreset", u"SampleModulationSet", u"InstrumentPhrase"}) {
    EXPECT_TRUE(FindDocumentTranslator(TString(name))) << Utf8(TString(name));
  }
  const TPtr<TDocumentTranslator> phrases = FindDocumentTranslator(TString(u"InstrumentPhrase"));
  // Three steps lead from version 0 to version 3, so step count and current version have to move
  // together when a step is added.
  EXPECT_EQ(phrases->StepCount(), 3);
  EXPECT_EQ(CurrentDocumentVersion(TString(u"InstrumentPhrase")), 3);
  EXPECT_EQ(CurrentDocumentVersion(TString(u"Instrument")),
            CurrentDocumentVersion(TString(u"KorvaneInstrument")));
  EXPECT_EQ(CurrentDocumentVersion(TString(u"FilterDeviceContainer")),
            CurrentDocumentVersion(TString(u"KorvaneDeviceChain")));
}

TEST_F(DocumentTranslatorsTest, AnOldPhraseGetsItsLoopEndAndACurrentOneRunsNothing) {
  const TPtr<TInstrumentPhrase> old(new TInstrumentPhrase());
  old->LoadFromXmlFile(TString(PhraseFile("Old.xkvz", 0).c_str()));
  EXPECT_EQ(old->TriggerOptions().mLoopEnd.Value(), 64);

  const TPtr<TInstrumentPhrase> second(new TInstrumentPhrase());
  // Versions 0 and 1 both end at 64 while 2 and 3 keep 16, which places the loop end change in the
  // step from 1 to 2.
  second->LoadFromXmlFile(TString(PhraseFile("Second.xkvz", 1).c_str()));
  EXPECT_EQ(second->TriggerOptions().mLoopEnd.Value(), 64);

  for (const int version : {2, 3}) {
    const TPtr<TInstrumentPhrase> current(new TInstrumentPhrase());
    current->LoadFromXmlFile(TString(PhraseFile("Current.xkvz", version).c_str()));
    EXPECT_EQ(current->TriggerOptions().mLoopEnd.Value(), 16) << version;
  }

  // A saved phrase carries the current version.
  const std::string saved = SavedText(*old, 0);
  // The phrase came from a version 0 file, so a 3 here is not simply the number it was loaded
  // with.
  EXPECT_NE(saved.find("doc_version=\"3\""), std::string::npos) << saved;
}

TEST_F(DocumentTranslatorsTest, ANewerPhraseIsRefused) {
  // 4 is one above the current 3, the smallest version that has to be refused.
  const std::string path = PhraseFile("Newer.xkvz", 4);
  const TPtr<TInstrumentPhrase> newer(new TInstrumentPhrase());
  try {
    newer->LoadFromXmlFile(TString(path.c_str()));
    // Reached when the load does not throw.
    ADD_FAILURE();
  } catch (const TReadableException& exception) {
    EXPECT_EQ(Utf8(exception.Message()),
              "'" + path + "' was saved with an incompatible, more recent version of " +
                  Utf8(ExpandProductPlaceholders(TString(u"$MProductString"))) + ".");
  }
}

TEST_F(DocumentTranslatorsTest, TheFinalisedFrameworkForgetsTheTranslatorsAndTheNextStartUpRegistersThemAgain) {
  FinalizeDocumentFramework();
  InitDocumentFramework();
  // Starting the framework again does not bring the translators back; that takes the explicit call
  // below.
  EXPECT_FALSE(FindDocumentTranslator(TString(u"InstrumentPhrase")));
  sPreferenceRegistrations = 0;
  SetPreferenceTranslatorRegistration([] { ++sPreferenceRegistrations; });
  RegisterAllDocumentTranslators();
  // Cleared before leaving, otherwise the registration in a later test's set-up would still call
  // the counter.
  SetPreferenceTranslatorRegistration(nullptr);
  EXPECT_EQ(sPreferenceRegistrations, 1);
  EXPECT_EQ(CurrentDocumentVersion(TString(u"InstrumentPhrase")), 3);
}

}  // namespace
