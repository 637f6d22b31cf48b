/*
 * Checks the callback set that NativeDeviceCreatorsOf makes from a document, a DSP and a view
 * class: the class name getter, the two document creators and the DSP and view creators. The probe
 * classes at the top supply a kind that exists nowhere else and one whose constructor throws. Two
 * failure paths get their own tools: a scope in which memory is exhausted, and a counting heap
 * laid over the framework heap to show that a failed construction gives back its blocks.
 * NativeTestDocumentsBuilt is shared between fixture and tests and tells whether a document was
 * constructed.
 */
#include "base/core/Memory.h"
#include "base/text/ReadableException.h"
#include "tests/devices/NativeDeviceTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

// A class of its own name, as a real kind is: its getter needs no declared name.
class TCreatorProbeDevice : public TEffectDevice {
public:
  TCreatorProbeDevice() : TEffectDevice(TString(u"Probe"), TString(), TString()) { InitTypeName(); }
};

// This class and the view class below complete the template's argument list. The tests use the
// probe kinds for their class name or for document creation, so no probe DSP device or view is
// built.
class TCreatorProbeDspDevice : public TDspDevice {
public:
  explicit TCreatorProbeDspDevice(TFilterDevice* device) : TDspDevice(device, kSleepAtOnce), mpDocument(device) {}
  TPtr<TFilterDevice> mpDocument;
};

class TCreatorProbeView : public TReferenceCountable {
public:
  explicit TCreatorProbeView(TFilterDevice* device) : mpDocument(device) {}
  TPtr<TFilterDevice> mpDocument;
};

// A document whose construction fails after the device part was built.
class TCreatorThrowingDevice : public TEffectDevice {
public:
  TCreatorThrowingDevice() : TEffectDevice(TString(u"Throwing"), TString(), TString()) {
    throw TReadableException(TString(u"The device could not be built."));
  }
};

namespace {

// A framework heap that counts the blocks it holds, over the heap it replaces.
std::atomic<long> gCreatorHeapBlocks{0};
// Must point to the real heap before the counting heap is installed, because the functions below
// call through it without a null check.
const TFrameworkHeap* gCreatorInnerHeap = nullptr;

void* CreatorHeapAllocate(std::size_t size) {
  void* block = gCreatorInnerHeap->mAllocate(size);
  // A failed allocation returns null and is not counted, since no matching free will follow.
  if (block) {
    ++gCreatorHeapBlocks;
  }
  return block;
}
void* CreatorHeapReallocate(void* block, std::size_t size) {
  // Reallocating null is a fresh allocation and counts as one block. Any other reallocation passes
  // through uncounted, as one block replaces one block.
  if (!block) {
    return CreatorHeapAllocate(size);
  }
  return gCreatorInnerHeap->mReallocate(block, size);
}
void CreatorHeapFree(void* block) {
  if (block) {
    --gCreatorHeapBlocks;
  }
  gCreatorInnerHeap->mFree(block);
}
void* CreatorHeapAllocateAligned(std::size_t size, std::size_t alignment) {
  void* block = gCreatorInnerHeap->mAllocateAligned(size, alignment);
  if (block) {
    ++gCreatorHeapBlocks;
  }
  return block;
}
void CreatorHeapFreeAligned(void* block) {
  if (block) {
    --gCreatorHeapBlocks;
  }
  gCreatorInnerHeap->mFreeAligned(block);
}

// Lays the counting heap over the current framework heap for the length of a scope. The total is
// not reset, and a block allocated before the scope but freed inside it lowers the count, so
// compare against a value taken within the scope, not against zero.
class TScopedCountingCreatorHeap {
public:
  TScopedCountingCreatorHeap() : mpPrevious(&FrameworkHeap()) {
    // The inner heap is set first: once SetFrameworkHeap has run, the next allocation already goes
    // through CreatorHeapAllocate.
    gCreatorInnerHeap = mpPrevious;
    SetFrameworkHeap(&kHeap);
  }
  ~TScopedCountingCreatorHeap() { SetFrameworkHeap(mpPrevious); }

private:
  // Static storage keeps the table alive independently of the scope object whose constructor
  // passes on its address.
  static constexpr TFrameworkHeap kHeap{&CreatorHeapAllocate, &CreatorHeapReallocate, &CreatorHeapFree,
                                        &CreatorHeapAllocateAligned, &CreatorHeapFreeAligned};
  const TFrameworkHeap* mpPrevious;
};

class NativeDeviceCreatorsTest : public NativeDeviceTest {};

TEST_F(NativeDeviceCreatorsTest, TheClassNameGetterNamesTheDocumentClassExactly) {
  const TNativeDeviceCreators probe =
      NativeDeviceCreatorsOf<TCreatorProbeDevice, TCreatorProbeDspDevice, TCreatorProbeView>();
  EXPECT_EQ(PresetUtf8(probe.mClassName()), "TCreatorProbeDevice");
  EXPECT_EQ(PresetUtf8(NativeTestCreators<1>().mClassName()), "TFilter1Device");
  EXPECT_EQ(PresetUtf8(NativeTestCreators<63>().mClassName()), "TPdcTestDelayDevice");
  // The getter asks no object.
  EXPECT_EQ(NativeTestDocumentsBuilt(), 0);
}

TEST_F(NativeDeviceCreatorsTest, TheDocumentAndClassRegistryCreatorsBuildTheSameKind) {
  const TNativeDeviceCreators creators = NativeTestCreators<24>();
  const TPtr<TFilterDevice> device = creators.mCreateDevice();
  const TPtr<TDocumentNode> node = creators.mCreateDocumentNode();
  EXPECT_EQ(PresetUtf8(device->CppTypeName()), "TCompressorDevice");
  EXPECT_EQ(PresetUtf8(node->CppTypeName()), "TCompressorDevice");
  EXPECT_EQ(PresetUtf8(static_cast<TFilterDevice*>(node.Get())->DeviceName()), "Compressor");
  // Both pointers are brought to the same base type before comparing, so the check is about
  // identity: the two creators made two objects, which the count of 2 confirms.
  EXPECT_NE(static_cast<TDocumentNode*>(device.Get()), node.Get());
  EXPECT_EQ(NativeTestDocumentsBuilt(), 2);
}

TEST_F(NativeDeviceCreatorsTest, TheDspCreatorIgnoresItsInteger) {
  const TNativeDeviceCreators creators = NativeTestCreators<42>();
  const TPtr<TFilterDevice> device = creators.mCreateDevice();
  for (int flag : {0, 1, -7, 1000}) {
    SCOPED_TRACE(flag);
    const TPtr<TDspDevice> dsp(creators.mCreateDspDevice(device.Get(), flag));
    auto* native = dynamic_cast<TNativeTestDspDevice<42>*>(dsp.Get());
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->mpDocument.Get(), device.Get());
  }
}

// The class-name getter hands out the cached name, which needs no memory.
TEST_F(NativeDeviceCreatorsTest, ExhaustedMemoryLeavesEveryCreatorWithoutAnObject) {
  const TNativeDeviceCreators creators = NativeTestCreators<18>();
  const TPtr<TFilterDevice> device = creators.mCreateDevice();
  // Building the device above already counted one document. Resetting here makes the later check
  // for 0 speak of the failed attempts alone.
  NativeTestDocumentsBuilt() = 0;
  TString className;
  {
    const TestEnvironment::TScopedExhaustedMemory exhausted;
    EXPECT_THROW(creators.mCreateDevice(), TOutOfMemoryException);
    EXPECT_THROW(creators.mCreateDocumentNode(), TOutOfMemoryException);
    EXPECT_THROW(creators.mCreateDspDevice(device.Get(), 0), TOutOfMemoryException);
    EXPECT_THROW(creators.mCreateView(device.Get()), TOutOfMemoryException);
    // The name is fetched while memory is exhausted but compared after the scope, because the
    // conversion to UTF-8 and the test macros may allocate.
    className = creators.mClassName();
  }
  EXPECT_EQ(PresetUtf8(className), "TDelayDevice");
  EXPECT_EQ(NativeTestDocumentsBuilt(), 0);
  // Nothing but the test's own reference holds the document.
  EXPECT_EQ(device->ReferenceCount(), 1);
}

TEST_F(NativeDeviceCreatorsTest, AConstructionThatThrowsFreesItsMemoryAndPassesTheException) {
  const TNativeDeviceCreators creators =
      NativeDeviceCreatorsOf<TCreatorThrowingDevice, TCreatorProbeDspDevice, TCreatorProbeView>();
  const TScopedCountingCreatorHeap counting;
  // The first attempt fills the caches a first document fills (class names, type names).
  EXPECT_THROW((void)creators.mCreateDevice(), TReadableException);
  const long before = gCreatorHeapBlocks.load();
  // The unary plus turns each captureless lambda into a plain function pointer. Without it the two
  // lambdas have different types and the braced list has no common element type.
  for (auto create : {+[](const TNativeDeviceCreators& c) { (void)c.mCreateDevice(); },
                      +[](const TNativeDeviceCreators& c) { (void)c.mCreateDocumentNode(); }}) {
    try {
      create(creators);
      ADD_FAILURE() << "the construction should throw";
    } catch (const TReadableException& exception) {
      EXPECT_EQ(PresetUtf8(exception.Message()), "The device could not be built.");
    }
    // Checked after the catch block has ended, when the exception object and its message have been
    // released and no longer add to the count.
    EXPECT_EQ(gCreatorHeapBlocks.load(), before);
  }
}

}  // namespace
