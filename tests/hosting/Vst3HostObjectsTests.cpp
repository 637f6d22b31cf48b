/*
 * Checks the reference-counted objects that a VST 3 host hands to a plug-in: parameter queues,
 * event list, attributes, messages and preset stream. The tests use them through the SDK
 * interfaces as a plug-in would, and through the classes themselves for host steps such as Reset,
 * Clear and SetFileName. Each object starts with one reference that belongs to its creator, and
 * the test gives it back through TOwned or by hand. Output arguments often start with values no
 * correct answer would have, so that a missing or unwanted write shows.
 */
#include "hosting/vst3/Vst3Messages.h"
#include "hosting/vst3/Vst3MidiEventList.h"
#include "hosting/vst3/Vst3ParamValueQueueList.h"
#include "hosting/vst3/Vst3PresetMemoryStream.h"
#include "tests/support/AllocationTrap.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Steinberg;

namespace {

// Releases the creator's reference at the end of the test.
template <typename T>
struct TOwned {
  T* mObject;
  // Also runs when a failed ASSERT leaves the test early. Keep one owner per object, because each
  // owner gives back one reference.
  ~TOwned() { mObject->release(); }
  T* operator->() const { return mObject; }
};

}  // namespace

TEST(Vst3HostObjects, QueueKeepsPointsInOffsetOrderAndReplacesEqualOffsets) {
  TOwned<TVst3ParamValueQueueList> list{new TVst3ParamValueQueueList({7})};
  // -2 is neither a valid index nor the -1 that reports a failure, so it shows whether the call
  // wrote its answer.
  int32 listIndex = -2;
  Vst::IParamValueQueue* queue = list->addParameterData(7, listIndex);
  ASSERT_NE(queue, nullptr);
  EXPECT_EQ(listIndex, 0);

  const struct {
    int32 offset;
    double value;
    int32 index;
  } kAdds[] = {{64, 0.1, 0}, {0, 0.2, 0}, {64, 0.3, 1}, {32, 0.4, 1}};
  // Offset 64 lands at index 0, then offset 0 goes in front of it. The second 64 finds its point
  // at index 1 and replaces 0.1 with 0.3. Offset 32 goes between them at index 1, which leaves
  // three points from four adds.
  for (const auto& add : kAdds) {
    int32 index = -2;
    EXPECT_EQ(queue->addPoint(add.offset, add.value, index), kResultOk);
    EXPECT_EQ(index, add.index) << "offset " << add.offset;
  }
  ASSERT_EQ(queue->getPointCount(), 3);
  const struct {
    int32 offset;
    double value;
  } kPoints[] = {{0, 0.2}, {32, 0.4}, {64, 0.3}};
  for (int32 i = 0; i < 3; ++i) {
    int32 offset = -2;
    double value = -1;
    EXPECT_EQ(queue->getPoint(i, offset, value), kResultOk);
    EXPECT_EQ(offset, kPoints[i].offset);
    EXPECT_EQ(value, kPoints[i].value);
  }
  int32 offset = 5;
  double value = 5;
  // Index 3 is one past the last point; the refusal also overwrites both outputs, with -1 and 0.0.
  EXPECT_EQ(queue->getPoint(3, offset, value), kResultFalse);
  EXPECT_EQ(offset, -1);
  EXPECT_EQ(value, 0.0);
}

TEST(Vst3HostObjects, FullQueueRefusesNewOffsetsButStillReplaces) {
  TOwned<TVst3ParamValueQueueList> list{new TVst3ParamValueQueueList({1})};
  int32 listIndex = 0;
  Vst::IParamValueQueue* queue = list->addParameterData(1, listIndex);
  int32 index = 0;
  for (int32 i = 0; i < TVst3ParamValueQueueList::TParamValueQueue::kMaxPoints; ++i) {
    // Even offsets only, so offset 1 below is still new to the full queue while offset 4 exists,
    // at index 4 / 2 = 2.
    ASSERT_EQ(queue->addPoint(i * 2, 0.5, index), kResultOk);
  }
  EXPECT_EQ(queue->addPoint(1, 0.5, index), kResultFalse);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(queue->addPoint(4, 0.9, index), kResultOk);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(queue->getPointCount(), TVst3ParamValueQueueList::TParamValueQueue::kMaxPoints);
}

TEST(Vst3HostObjects, ParameterChangesAnswerOneQueuePerIdAndNothingForOtherIds) {
  TOwned<TVst3ParamValueQueueList> list{new TVst3ParamValueQueueList({10, 20, 30})};
  int32 first = -2, again = -2, second = -2, missing = 5;
  // Indexes follow the order of first use, not that of the constructor's ids: 20 is asked for
  // first and gets 0, then 10 gets 1.
  Vst::IParamValueQueue* queue20 = list->addParameterData(20, first);
  Vst::IParamValueQueue* queue10 = list->addParameterData(10, second);
  EXPECT_EQ(list->addParameterData(20, again), queue20);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(again, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(list->addParameterData(99, missing), nullptr);
  EXPECT_EQ(missing, -1);
  // Counts the queues in use since the last reset, not the three ids the list was built with.
  EXPECT_EQ(list->getParameterCount(), 2);
  EXPECT_EQ(list->getParameterData(1), queue10);
  EXPECT_EQ(list->getParameterData(2), nullptr);
  EXPECT_EQ(list->getParameterData(-1), nullptr);
  EXPECT_EQ(queue20->getParameterId(), 20u);

  int32 index = 0;
  // Gives the queue of id 20 a point, so the last check can tell whether the reset emptied it.
  queue20->addPoint(0, 1.0, index);
  list->Reset();
  EXPECT_EQ(list->getParameterCount(), 0);
  // Added first, then looked up: the two calls in one comparison would run in either order.
  Vst::IParamValueQueue* queue30 = list->addParameterData(30, index);
  EXPECT_EQ(list->getParameterData(0), queue30);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(list->addParameterData(20, index)->getPointCount(), 0) << "reset empties the queues";
}

TEST(Vst3HostObjects, ProcessingObjectsAllocateNothingOnTheAudioThread) {
  std::vector<Vst::ParamID> ids;
  for (Vst::ParamID id = 0; id < 500; ++id) {
    // The ids run 1, 4, 7 up to 1498, so an id never equals its index in the list.
    ids.push_back(id * 3 + 1);
  }
  TOwned<TVst3ParamValueQueueList> list{new TVst3ParamValueQueueList(ids)};
  TOwned<TVst3MidiEventList> events{new TVst3MidiEventList()};
  Vst::Event event{};
  event.type = Vst::Event::kNoteOnEvent;
  {
    // Starts after the objects are built: construction may allocate, while the processing calls
    // below may not.
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    // The later blocks check that filling the objects again after Reset and Clear needs no new
    // memory either.
    for (int block = 0; block < 3; ++block) {
      for (const Vst::ParamID id : ids) {
        int32 index = 0;
        Vst::IParamValueQueue* queue = list->addParameterData(id, index);
        for (int32 offset = 0; offset < 20; ++offset) {
          queue->addPoint(offset, 0.5, index);
        }
      }
      // Goes ten events past the capacity, so the refusal is covered by the allocation count too.
      for (int i = 0; i < TVst3MidiEventList::kCapacity + 10; ++i) {
        events->addEvent(event);
      }
      list->Reset();
      events->Clear();
    }
    EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
  }
}

TEST(Vst3HostObjects, EventListHoldsItsCapacityAndCopiesEvents) {
  TOwned<TVst3MidiEventList> events{new TVst3MidiEventList()};
  Vst::Event event{};
  for (int i = 0; i < TVst3MidiEventList::kCapacity; ++i) {
    // The same event is changed and added again each time, so reading back 17 below proves that
    // the list holds copies.
    event.sampleOffset = i;
    ASSERT_EQ(events->addEvent(event), kResultOk);
  }
  EXPECT_EQ(events->addEvent(event), kResultFalse);
  EXPECT_EQ(events->getEventCount(), TVst3MidiEventList::kCapacity);
  Vst::Event copy{};
  EXPECT_EQ(events->getEvent(17, copy), kResultOk);
  EXPECT_EQ(copy.sampleOffset, 17);
  EXPECT_EQ(events->getEvent(TVst3MidiEventList::kCapacity, copy), kResultFalse);
  EXPECT_EQ(events->getEvent(-1, copy), kResultFalse);
  events->Clear();
  EXPECT_EQ(events->getEventCount(), 0);
}

TEST(Vst3HostObjects, AttributeStringsAreCutToTheBufferAndTerminated) {
  TOwned<TVst3AttributeList> list{new TVst3AttributeList()};
  const std::u16string text = u"abcdefghijklmnopqrst";
  ASSERT_EQ(text.size(), 20u);
  list->setString("s", reinterpret_cast<const Vst::TChar*>(text.c_str()));

  Vst::TChar buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), Vst::TChar(u'x'));
  // The size is in bytes: 10 bytes hold five 2-byte units, which are four characters and the
  // terminator.
  EXPECT_EQ(list->getString("s", buffer, 10), kResultOk);
  // The explicit length of 5 makes the comparison include the terminator.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer), 5), std::u16string(u"abcd\0", 5));
  EXPECT_EQ(buffer[5], Vst::TChar(u'x')) << "nothing beyond the given size is written";

  buffer[0] = u'x';
  // One byte can't hold even the terminator, so the call is refused and the buffer stays
  // untouched.
  EXPECT_EQ(list->getString("s", buffer, 1), kInvalidArgument);
  EXPECT_EQ(buffer[0], Vst::TChar(u'x'));
  EXPECT_EQ(list->getString("missing", buffer, 10), kResultFalse);

  Vst::TChar whole[32];
  EXPECT_EQ(list->getString("s", whole, sizeof(whole)), kResultOk);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(whole)), text);
  // The array starts uninitialised and the text ends at unit 20, so a zero here shows that the
  // rest of the given size is filled as well.
  EXPECT_EQ(whole[31], 0);
}

TEST(Vst3HostObjects, AttributeSetReplacesAnyEarlierKind) {
  TOwned<TVst3AttributeList> list{new TVst3AttributeList()};
  list->setInt("id", 42);
  list->setString("id", reinterpret_cast<const Vst::TChar*>(u"text"));
  int64 number = 7;
  EXPECT_EQ(list->getInt("id", number), kResultFalse);
  // A failed read leaves the caller's number alone.
  EXPECT_EQ(number, 7);
  Vst::TChar buffer[16];
  EXPECT_EQ(list->getString("id", buffer, sizeof(buffer)), kResultOk);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer)), u"text");

  double real = 0;
  list->setFloat("f", 2.5);
  EXPECT_EQ(list->getFloat("f", real), kResultOk);
  EXPECT_EQ(real, 2.5);
  // Kinds aren't converted into each other: a float stored under a key can't be read as an
  // integer.
  EXPECT_EQ(list->getInt("f", number), kResultFalse);

  const uint8_t bytes[] = {1, 2, 3};
  list->setBinary("b", bytes, sizeof(bytes));
  const void* data = nullptr;
  uint32 size = 99;
  EXPECT_EQ(list->getBinary("b", data, size), kResultOk);
  ASSERT_EQ(size, 3u);
  EXPECT_EQ(std::memcmp(data, bytes, 3), 0);
  EXPECT_EQ(list->getBinary("f", data, size), kResultFalse);
  // Unlike the failed getInt, a failed getBinary does write its output, setting the size to 0.
  EXPECT_EQ(size, 0u);
}

TEST(Vst3HostObjects, MessageKeepsItsIdAndOwnsOneAttributeList) {
  TOwned<TVst3Message> message{new TVst3Message()};
  EXPECT_STREQ(message->getMessageID(), "");
  message->setMessageID("Hello");
  EXPECT_STREQ(message->getMessageID(), "Hello");
  // A null id clears the old one, and the getter then answers an empty string, not null.
  message->setMessageID(nullptr);
  EXPECT_STREQ(message->getMessageID(), "");
  Vst::IAttributeList* attributes = message->getAttributes();
  ASSERT_NE(attributes, nullptr);
  // The list belongs to the message and is the same on every call, so the test doesn't release it.
  EXPECT_EQ(message->getAttributes(), attributes);
  attributes->setInt("n", 3);
}

TEST(Vst3HostObjects, EveryObjectRefusesForeignInterfacesAndCountsReferences) {
  // Each object is converted through one named interface, since a class that derives from several
  // of them has more than one FUnknown base to choose from.
  FUnknown* objects[] = {
      static_cast<Vst::IMessage*>(new TVst3Message()),
      static_cast<Vst::IAttributeList*>(new TVst3AttributeList()),
      static_cast<Vst::IParameterChanges*>(new TVst3ParamValueQueueList({1})),
      static_cast<Vst::IEventList*>(new TVst3MidiEventList()),
      static_cast<IBStream*>(new TVst3PresetMemoryStream()),
  };
  for (FUnknown* object : objects) {
    // Points at itself to start non-null, so the null checked below must have been written by the
    // refused query.
    void* answer = &answer;
    EXPECT_EQ(object->queryInterface(Vst::IEditController::iid, &answer), kNoInterface);
    EXPECT_EQ(answer, nullptr);
    void* unknown = nullptr;
    EXPECT_EQ(object->queryInterface(FUnknown::iid, &unknown), kResultOk);
    EXPECT_NE(unknown, nullptr);
    // The creator's reference and the successful query make 2, and this one makes 3; the refused
    // query added none. The last release brings the count to 0, after which the object must not be
    // used.
    EXPECT_EQ(object->addRef(), 3u);
    EXPECT_EQ(object->release(), 2u);
    EXPECT_EQ(object->release(), 1u);
    EXPECT_EQ(object->release(), 0u);
  }
}

TEST(Vst3HostObjects, PresetStreamOffersItsAttributesAndFileName) {
  auto* stream = new TVst3PresetMemoryStream();
  Vst::IStreamAttributes* attributes = nullptr;
  // The query adds a second reference, so both pointers are released at the end of the test.
  ASSERT_EQ(stream->queryInterface(Vst::IStreamAttributes::iid, reinterpret_cast<void**>(&attributes)), kResultOk);
  Vst::String128 name{};
  EXPECT_EQ(attributes->getFileName(name), kResultFalse);
  stream->SetFileName(TString("/presets/My Sound.vstpreset"));
  EXPECT_EQ(attributes->getFileName(name), kResultOk);
  // Only the bare name is given out, without folder and extension.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name)), u"My Sound");
  stream->SetFileName(TString("/presets/") + TString(std::string(300, 'n').c_str()));
  EXPECT_EQ(attributes->getFileName(name), kResultOk);
  // The name of 300 characters is cut to 127, which leaves one of the 128 units for the
  // terminator.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name)).size(), 127u);
  ASSERT_NE(attributes->getAttributes(), nullptr);
  EXPECT_EQ(attributes->getAttributes(), stream->getAttributes());
  attributes->release();
  stream->release();
}

TEST(Vst3HostObjects, PresetStreamReadsWhatIsThereAndNeverOutsideItsBytes) {
  char bytes[] = {'a', 'b', 'c', 'd'};
  auto* stream = new TVst3PresetMemoryStream(bytes, sizeof(bytes));
  char target[8] = {};
  int32 read = -1;
  // Asking for 8 bytes when 4 are left still succeeds, so a caller has to go by the count in read.
  EXPECT_EQ(stream->read(target, 8, &read), kResultOk);
  EXPECT_EQ(read, 4);
  EXPECT_EQ(std::string(target, 4), "abcd");
  EXPECT_EQ(stream->read(target, 8, &read), kResultOk);
  // At the end of the data a read isn't an error either; it succeeds with 0 bytes.
  EXPECT_EQ(read, 0);

  int64 position = 0;
  EXPECT_EQ(stream->seek(-10, IBStream::kIBSeekSet, &position), kInvalidArgument);
  EXPECT_EQ(position, 4) << "a refused seek leaves the position";
  // From position 4, a step of -10 would lead to -6, before the first byte.
  EXPECT_EQ(stream->seek(-10, IBStream::kIBSeekCur, &position), kInvalidArgument);
  EXPECT_EQ(stream->seek(1, IBStream::kIBSeekSet, &position), kResultOk);
  EXPECT_EQ(stream->read(target, -3, &read), kInvalidArgument);
  EXPECT_EQ(read, 0);
  EXPECT_EQ(stream->read(target, 2, &read), kResultOk);
  // The refused read didn't move the position: reading goes on from 1, where the last good seek
  // put it.
  EXPECT_EQ(std::string(target, 2), "bc");
  stream->release();
}
