/*
 * Asks the naming rules and the XML error text for known answers from several threads at once and
 * counts the wrong ones per thread. Each worker adds to its own slot of a vector sized before the
 * threads start, so counting needs no lock, and the test thread reads the slots only after
 * joining. The caches or the document framework are set up before the first thread starts and torn
 * down after the last one has ended.
 */
#include "document/ClassNames.h"
#include "document/DocumentTypeRegistry.h"
#include "document/NamingRules.h"
#include "document/xml/XmlLibrary.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <string>
#include <thread>
#include <vector>

namespace {

template <int N>
struct TConcurrentNameProbe {};

}  // namespace

// Nodes register members on the GUI thread and on the file threads at once: the caches of the
// naming rules and of the class names fill from several threads without losing or mixing
// results.
TEST(NamingRulesConcurrencyTest, CachesFillFromSeveralThreadsAtOnce) {
  CreateNamingRuleCaches();
  CreateClassNameCache();
  constexpr int kThreads = 4;
  std::vector<std::thread> threads;
  std::vector<int> mismatches(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &mismatches] {
      for (int round = 0; round < 200; ++round) {
        // The offset gives the threads different names within a round and the same 50 names over
        // the run: thread 3 in round 49 asks for (49 + 3) % 50 = 2, which thread 0 asked for in
        // round 2. In 200 rounds each thread meets every number four times.
        const std::string number = std::to_string((round + t) % 50);
        const TString list(("mSamples" + number + "Entries").c_str());
        mismatches[t] += Utf8(ItemNameFromListName(list)) == "mSamples" + number + "Entry" ? 0 : 1;
        const TString member(("mpTracks" + number).c_str());
        mismatches[t] += Utf8(MemberNameToElementName(member)) == "Tracks" + number ? 0 : 1;
        const TString className(("TDocumentList<TTrack" + number + ">").c_str());
        mismatches[t] +=
            Utf8(DocumentTypeNameFromClassName(className)) == "DocumentList_of_Track" + number + "_" ? 0 : 1;
        mismatches[t] += Utf8(TypeKeyFromClassName(className)) == "DocumentList<Track" + number + ">" ? 0 : 1;
        mismatches[t] += Utf8(AttributeNameFromMemberName(TString(u"mSampleName"))) == "sample_name" ? 0 : 1;
        // The two probes differ only in their template argument, so a name stored for the wrong
        // type shows as a mismatch.
        mismatches[t] += Utf8(StoredClassNameOf<TConcurrentNameProbe<1>>()) ==
                                 "`anonymous namespace'::TConcurrentNameProbe<1>"
                             ? 0
                             : 1;
        mismatches[t] += Utf8(StoredClassNameOf<TConcurrentNameProbe<2>>()) ==
                                 "`anonymous namespace'::TConcurrentNameProbe<2>"
                             ? 0
                             : 1;
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(mismatches[t], 0) << "thread " << t;
  }
  DestroyClassNameCache();
  DestroyNamingRuleCaches();
}

// The last XML error belongs to the thread whose operation failed.
TEST(NamingRulesConcurrencyTest, EachThreadSeesItsOwnXmlErrors) {
  InitDocumentFramework();
  // The two documents fail with different messages, so an error text taken from the other thread
  // cannot pass for the thread's own.
  const char* documents[] = {"<a>", "<b></c>"};
  const char* errors[] = {"Premature end of data in tag a line 1",
                          "Opening and ending tag mismatch: b line 1 and c"};
  std::vector<int> mismatches(2, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        const TXmlScope scope;
        // Without this, the text left by the previous round would satisfy the comparison even if
        // this parse recorded nothing.
        ClearLastXmlError();
        xmlDoc* document = ParseXmlMemory(documents[t], std::string(documents[t]).size(), "test");
        xmlFreeDoc(document);
        mismatches[t] += LastXmlErrorText() == errors[t] ? 0 : 1;
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(mismatches, (std::vector<int>{0, 0}));
  FinalizeDocumentFramework();
}
