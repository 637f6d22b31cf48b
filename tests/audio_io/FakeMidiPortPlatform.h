/*
 * Plays the system's side of the MIDI ports, so that a test can send input, read output and choose
 * failures. The world keeps the state of opened devices by index or identifier and shares it with
 * the port objects, so it stays readable after those are gone. MME input runs the port's callback
 * on the test's own thread, while WDM input waits in an inbox until the port reads it into a music
 * buffer. Where both locks are needed, an input's mDelivering is taken before the world's mLock.
 */
#pragma once

// The MIDI ports of a system of the Windows kind, made up by the test: multimedia devices by
// name (some whose capabilities cannot be read), the ports the music interface lists, and the
// answers of their calls. What the test sends in arrives as the system would deliver it: MME
// short messages and system-exclusive data through the input's callback, the data in the
// receive buffers the port queued (a chunk per buffer); WDM events in the port's inbox with
// its read notification signalled. What the ports send out is recorded. The music interface's
// latency clock moves on by a step at every reading, so that a close that waits for it ends.
// Everything is kept in the world, under its lock; callbacks are made outside it.

#include "audio_io/midi/platform/MidiPortPlatform.h"
#include "base/threads/ThreadEvent.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// State of one opened input. The callback and its context are set at the open and then stay; the
// queue, the flags and the count change under the world's lock.
struct TFakeMmeInput {
  TMmeInputCallback mCallback = nullptr;
  void* mContext = nullptr;
  // The buffers belong to the port that queued them, and the front one is filled first. The port
  // must keep each alive until the callback hands it back.
  std::deque<TMmeSysexBuffer*> mQueued;
  bool mStarted = false;
  bool mClosed = false;
  int mPrepares = 0;
  // Held while a callback runs, and by the close, so that none runs after it.
  std::mutex mDelivering;
};

struct TFakeMmeOutputRecord {
  std::vector<uint32_t> mShort;
  std::vector<std::vector<uint8_t>> mLong;
  int mUnprepares = 0;
  bool mClosed = false;
};

struct TFakeWdmEvent {
  int64_t mTime = 0;
  std::vector<uint8_t> mBytes;
  // A packed short message (structured), else the bytes.
  bool mStructured = false;
  uint32_t mMessage = 0;
};

struct TFakeWdmPort {
  TString mIdentifier;
  bool mActive = false;
  // Not owned. It is null until the port sets it and again once the port object is destroyed, so a
  // later push does not signal an event that may be gone.
  TThreadEvent* mNotification = nullptr;
  std::deque<TFakeWdmEvent> mInbox;
  std::vector<TFakeWdmEvent> mPlayed;
  // Carried over from the previous state of the same identifier: the second open shows 2 although
  // its inbox and played list start empty.
  int mOpens = 0;
};

// Must outlive the platform and what it makes, since they hold it by plain reference.
struct TFakeMidiPortWorld {
  std::mutex mLock;
  int mApartmentAnswer = 0;
  int mApartmentInits = 0;
  int mApartmentUninits = 0;
  int mMusicAnswer = 0;
  int mMusicInterfacesMade = 0;
  std::vector<TDirectSoundObject*> mDirectSounds;
  std::vector<TDirectMusicPortCaps> mWdmPorts;
  std::vector<TString> mMmeInputs;
  std::vector<TString> mMmeOutputs;
  std::vector<int> mUnreadableInputs;
  std::vector<int> mUnreadableOutputs;
  std::function<void()> mChangeHandler;
  int mEnumerations = 0;
  // An entry stays after the close, so mClosed can still be checked; the next open of the same
  // index replaces it.
  std::map<int, std::shared_ptr<TFakeMmeInput>> mMmeOpenInputs;
  std::map<int, std::shared_ptr<TFakeMmeOutputRecord>> mMmeOutputRecords;
  // What an MME output's unprepare answers, in turn, before it answers 0.
  int mStillPlayingAnswers = 0;
  std::map<std::u16string, std::shared_ptr<TFakeWdmPort>> mWdmOpen;
  int64_t mClockTime = 10000000;
  int64_t mClockStep = 100000;
  std::vector<int64_t> mClockReadings;

  // The function runs with mLock held and must not call world or port methods that take it again.
  // The result is returned by value.
  template <class TRead>
  auto Read(TRead read) {
    std::lock_guard<std::mutex> lock(mLock);
    return read(*this);
  }
  void NotifyChange() {
    std::function<void()> handler;
    {
      std::lock_guard<std::mutex> lock(mLock);
      // Copied so that the handler runs without the lock; if it enumerates the ports again, that
      // takes mLock and would otherwise block this thread.
      handler = mChangeHandler;
    }
    if (handler) {
      handler();
    }
  }

  // ---- MME input, on the calling thread as the driver's

  void SendMmeShort(int index, uint32_t message, uint32_t time) {
    // This share of the state keeps the input alive through the callback even if the index is
    // opened anew meanwhile.
    std::shared_ptr<TFakeMmeInput> input = MmeInput(index);
    if (!input) {
      return;
    }
    // Held over both the check and the callback. Close takes the same mutex, so it waits until the
    // callback has returned; the callback therefore must not close its own input.
    std::lock_guard<std::mutex> delivering(input->mDelivering);
    // The world's lock covers the check only, so the callback is free to queue buffers, which
    // takes that lock.
    if (Read([&](TFakeMidiPortWorld&) { return !input->mClosed && input->mStarted; })) {
      input->mCallback(input->mContext, kMmeInputData, message, time, nullptr);
    }
  }
  // Fills the queued buffers in turn; what finds no buffer is lost. The chunk count.
  int SendMmeSysex(int index, const std::vector<uint8_t>& bytes, uint32_t time) {
    std::shared_ptr<TFakeMmeInput> input = MmeInput(index);
    if (!input) {
      return 0;
    }
    std::lock_guard<std::mutex> delivering(input->mDelivering);
    int chunks = 0;
    // Each pass fills one buffer: 600 bytes with three buffers of 256 queued arrive as 256, 256
    // and 88, and the result is 3. The queue is looked at afresh each time, so a buffer the
    // callback queues again can take a later chunk. Empty data makes no callback.
    for (std::size_t done = 0; done < bytes.size();) {
      TMmeSysexBuffer* buffer = nullptr;
      {
        std::lock_guard<std::mutex> lock(mLock);
        if (input->mClosed || input->mQueued.empty()) {
          break;
        }
        buffer = input->mQueued.front();
        input->mQueued.pop_front();
      }
      const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, static_cast<std::size_t>(buffer->mLength));
      std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(done),
                bytes.begin() + static_cast<std::ptrdiff_t>(done + chunk), buffer->mData);
      // Must be set before the callback, which gets the buffer and has no other count of its
      // bytes.
      buffer->mRecorded = static_cast<int>(chunk);
      done += chunk;
      ++chunks;
      input->mCallback(input->mContext, kMmeInputLongData, 0, time, buffer);
    }
    return chunks;
  }
  std::shared_ptr<TFakeMmeInput> MmeInput(int index) {
    std::lock_guard<std::mutex> lock(mLock);
    // Uses find because operator[] would add an empty entry for an index that was never opened.
    // The result is null then.
    const auto found = mMmeOpenInputs.find(index);
    return found == mMmeOpenInputs.end() ? nullptr : found->second;
  }

  // ---- WDM

  // An event in the port's inbox, and its read notification.
  void PushWdmInput(const TString& identifier, int64_t time, std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> lock(mLock);
    const auto found = mWdmOpen.find(identifier.Chars());
    // An event for a port that was never opened or is not active is dropped, not kept for later.
    if (found == mWdmOpen.end() || !found->second->mActive) {
      return;
    }
    found->second->mInbox.push_back({time, std::move(bytes), false, 0});
    // Signalled under the lock that SetReadNotificationHandle and the port's destructor also take,
    // so the event cannot be detached between this check and the signal. The event is already in
    // the inbox when the reader wakes.
    if (found->second->mNotification) {
      found->second->mNotification->Signal();
    }
  }
  std::shared_ptr<TFakeWdmPort> WdmPort(const TString& identifier) {
    std::lock_guard<std::mutex> lock(mLock);
    const auto found = mWdmOpen.find(identifier.Chars());
    return found == mWdmOpen.end() ? nullptr : found->second;
  }
};

class TFakeMmeMidiInput : public TMmeMidiInput {
public:
  TFakeMmeMidiInput(TFakeMidiPortWorld& world, std::shared_ptr<TFakeMmeInput> input)
      : mWorld(world), mInput(std::move(input)) {}

  int PrepareHeader(TMmeSysexBuffer&) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    ++mInput->mPrepares;
    return 0;
  }
  int UnprepareHeader(TMmeSysexBuffer&) override { return 0; }
  int AddBuffer(TMmeSysexBuffer& buffer) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    mInput->mQueued.push_back(&buffer);
    return 0;
  }
  int Start() override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    mInput->mStarted = true;
    return 0;
  }
  int Stop() override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    // Queued buffers stay where they are; Reset is what hands them back.
    mInput->mStarted = false;
    return 0;
  }
  // Every queued buffer comes back empty.
  int Reset() override {
    std::deque<TMmeSysexBuffer*> queued;
    {
      std::lock_guard<std::mutex> lock(mWorld.mLock);
      // Taking the whole queue at once fixes the set to return. A buffer that the callback queues
      // again lands in the new queue and does not prolong the loop below.
      queued.swap(mInput->mQueued);
    }
    for (TMmeSysexBuffer* buffer : queued) {
      // A count of 0 marks the buffer as returned without data. The callback runs after the
      // world's lock is released, so it may call AddBuffer.
      buffer->mRecorded = 0;
      mInput->mCallback(mInput->mContext, kMmeInputLongData, 0, 0, buffer);
    }
    return 0;
  }
  int Close() override {
    // Waits for a running delivery to end before mClosed is set; a later one finds the flag and
    // stops. The two locks are taken in the senders' order, as the reverse could deadlock with
    // them.
    std::lock_guard<std::mutex> delivering(mInput->mDelivering);
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    mInput->mClosed = true;
    return 0;
  }

private:
  TFakeMidiPortWorld& mWorld;
  std::shared_ptr<TFakeMmeInput> mInput;
};

class TFakeMmeMidiOutput : public TMmeMidiOutput {
public:
  TFakeMmeMidiOutput(TFakeMidiPortWorld& world, std::shared_ptr<TFakeMmeOutputRecord> record)
      : mWorld(world), mRecord(std::move(record)) {}

  int ShortMessage(uint32_t message) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    mRecord->mShort.push_back(message);
    return 0;
  }
  int PrepareHeader(const uint8_t*, int) override { return 0; }
  int LongMessage(const uint8_t* data, int length) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    // Copies the bytes, so the record does not depend on how long the caller keeps its data.
    mRecord->mLong.emplace_back(data, data + length);
    return 0;
  }
  int UnprepareHeader(const uint8_t*, int) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    ++mRecord->mUnprepares;
    // With the counter at 2, two calls answer kMmeStillPlaying and the third answers 0, and all
    // three count in mUnprepares. The counter lies in the world, so several outputs draw on the
    // same one.
    if (mWorld.mStillPlayingAnswers > 0) {
      --mWorld.mStillPlayingAnswers;
      return kMmeStillPlaying;
    }
    return 0;
  }
  int Close() override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    mRecord->mClosed = true;
    return 0;
  }

private:
  TFakeMidiPortWorld& mWorld;
  std::shared_ptr<TFakeMmeOutputRecord> mRecord;
};

// Keeps two separate lists: mRead is filled by the port's Read and walked with GetNextEvent, while
// mPacked collects what PlayBuffer will send. Flush empties only the packed one.
class TFakeMusicBuffer : public TDirectMusicBuffer {
public:

  int ResetReadPtr() override {
    mReadIndex = 0;
    return 0;
  }
  // Answers 1 when the events are used up. The data pointer leads into mRead, so it holds only
  // until the next Read into this buffer.
  int GetNextEvent(int64_t& time, int& channelGroup, const uint8_t*& data, int& length) override {
    if (mReadIndex >= mRead.size()) {
      return 1;
    }
    const TFakeWdmEvent& event = mRead[mReadIndex++];
    time = event.mTime;
    channelGroup = 1;
    data = event.mBytes.data();
    length = static_cast<int>(event.mBytes.size());
    return 0;
  }
  int PackStructured(int64_t time, int, uint32_t message) override {
    // A structured event leaves the bytes empty and carries only the packed message.
    mPacked.push_back({time, {}, true, message});
    return 0;
  }
  int PackUnstructured(int64_t time, int, const uint8_t* data, int length) override {
    mPacked.push_back({time, std::vector<uint8_t>(data, data + length), false, 0});
    return 0;
  }
  int Flush() override {
    mPacked.clear();
    return 0;
  }

  std::vector<TFakeWdmEvent> mRead;
  std::size_t mReadIndex = 0;
  std::vector<TFakeWdmEvent> mPacked;
};

class TFakeMusicClock : public TDirectMusicClock {
public:
  explicit TFakeMusicClock(TFakeMidiPortWorld& world) : mWorld(world) {}
  int GetTime(int64_t& time) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    time = mWorld.mClockTime;
    mWorld.mClockReadings.push_back(time);
    // Steps after the reading is taken. From the starting values a wait for 10250000 ends at the
    // fourth reading, 10300000, with no real time spent.
    mWorld.mClockTime += mWorld.mClockStep;
    return 0;
  }

private:
  TFakeMidiPortWorld& mWorld;
};

class TFakeMusicPort : public TDirectMusicPort {
public:
  TFakeMusicPort(TFakeMidiPortWorld& world, std::shared_ptr<TFakeWdmPort> port) : mWorld(world), mPort(std::move(port)) {}
  // Detaches the event and deactivates the port, so later pushes are dropped. What it played stays
  // readable in the world.
  ~TFakeMusicPort() override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    mPort->mNotification = nullptr;
    mPort->mActive = false;
  }

  int Activate(bool active) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    mPort->mActive = active;
    return 0;
  }
  int SetReadNotificationHandle(TThreadEvent* event) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    mPort->mNotification = event;
    return 0;
  }
  // Moves the whole inbox over, so one wake-up can serve several pushes. On an empty inbox it
  // answers 1, with the buffer's old events cleared as well. The buffer must come from this fake,
  // since the cast is not checked.
  int Read(TDirectMusicBuffer& buffer) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    auto& music = static_cast<TFakeMusicBuffer&>(buffer);
    music.mRead.clear();
    music.mReadIndex = 0;
    if (mPort->mInbox.empty()) {
      return 1;
    }
    music.mRead.assign(mPort->mInbox.begin(), mPort->mInbox.end());
    mPort->mInbox.clear();
    return 0;
  }
  int PlayBuffer(TDirectMusicBuffer& buffer) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    const auto& music = static_cast<TFakeMusicBuffer&>(buffer);
    // The packed events are copied and stay in the buffer until Flush, so playing it twice without
    // one records them twice.
    mPort->mPlayed.insert(mPort->mPlayed.end(), music.mPacked.begin(), music.mPacked.end());
    return 0;
  }
  int GetLatencyClock(std::unique_ptr<TDirectMusicClock>& clock) override {
    clock = std::make_unique<TFakeMusicClock>(mWorld);
    return 0;
  }

private:
  TFakeMidiPortWorld& mWorld;
  std::shared_ptr<TFakeWdmPort> mPort;
};

class TFakeMusicInterface : public TDirectMusicInterface {
public:
  explicit TFakeMusicInterface(TFakeMidiPortWorld& world) : mWorld(world) {}

  int SetDirectSound(TDirectSoundObject* directSound) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    // The pointer is only noted for comparison and never followed here; repeated calls add further
    // entries.
    mWorld.mDirectSounds.push_back(directSound);
    return 0;
  }
  int EnumPort(int index, TDirectMusicPortCaps& caps) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    // The answer 1 past the last port tells a caller counting up from 0 where to stop.
    if (index < 0 || static_cast<std::size_t>(index) >= mWorld.mWdmPorts.size()) {
      return 1;
    }
    caps = mWorld.mWdmPorts[static_cast<std::size_t>(index)];
    return 0;
  }
  // Accepts an identifier whether or not mWdmPorts lists it. Each open starts with a new state
  // that is inactive and has no notification, and pushes reach only the newest one; an older port
  // object keeps its own.
  int CreatePort(const TString& identifier, std::unique_ptr<TDirectMusicPort>& port) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    auto state = std::make_shared<TFakeWdmPort>();
    state->mIdentifier = identifier;
    const auto previous = mWorld.mWdmOpen.find(identifier.Chars());
    state->mOpens = previous == mWorld.mWdmOpen.end() ? 1 : previous->second->mOpens + 1;
    mWorld.mWdmOpen[identifier.Chars()] = state;
    port = std::make_unique<TFakeMusicPort>(mWorld, state);
    return 0;
  }
  int CreateMusicBuffer(int bytes, std::unique_ptr<TDirectMusicBuffer>& buffer) override {
    buffer = std::make_unique<TFakeMusicBuffer>();
    return bytes == 56 ? 0 : 1;
  }

private:
  TFakeMidiPortWorld& mWorld;
};

class TFakeMidiPortPlatform : public TMidiPortPlatform {
public:
  explicit TFakeMidiPortPlatform(TFakeMidiPortWorld& world) : mWorld(world) {}

  int InitializeApartment() override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    // Counts the attempt even when the answer is a failure, so it can be compared with
    // mApartmentUninits.
    ++mWorld.mApartmentInits;
    return mWorld.mApartmentAnswer;
  }
  void UninitializeApartment() override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    ++mWorld.mApartmentUninits;
  }
  int CreateMusicInterface(std::shared_ptr<TDirectMusicInterface>& music) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    // A refused call leaves the caller's pointer alone and is not counted in mMusicInterfacesMade.
    if (mWorld.mMusicAnswer != 0) {
      return mWorld.mMusicAnswer;
    }
    ++mWorld.mMusicInterfacesMade;
    music = std::make_shared<TFakeMusicInterface>(mWorld);
    return 0;
  }
  int NumMmeInputs() override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    // Only the question for inputs counts as an enumeration, so a scan that asks once for inputs
    // and once for outputs adds 1, not 2.
    ++mWorld.mEnumerations;
    return static_cast<int>(mWorld.mMmeInputs.size());
  }
  int NumMmeOutputs() override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    return static_cast<int>(mWorld.mMmeOutputs.size());
  }
  int MmeInputName(int index, TString& name) override { return Name(mWorld.mMmeInputs, mWorld.mUnreadableInputs, index, name); }
  int MmeOutputName(int index, TString& name) override {
    return Name(mWorld.mMmeOutputs, mWorld.mUnreadableOutputs, index, name);
  }
  int OpenMmeInput(int index, TMmeInputCallback callback, void* context, std::unique_ptr<TMmeMidiInput>& input) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    // The new state is not started and has no buffers; until Start is called, SendMmeShort
    // delivers nothing.
    auto state = std::make_shared<TFakeMmeInput>();
    state->mCallback = callback;
    state->mContext = context;
    mWorld.mMmeOpenInputs[index] = state;
    input = std::make_unique<TFakeMmeMidiInput>(mWorld, state);
    return 0;
  }
  int OpenMmeOutput(int index, std::unique_ptr<TMmeMidiOutput>& output) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    auto record = std::make_shared<TFakeMmeOutputRecord>();
    // Opening the same index again puts an empty record here, so the messages of the earlier open
    // are no longer found through the world.
    mWorld.mMmeOutputRecords[index] = record;
    output = std::make_unique<TFakeMmeMidiOutput>(mWorld, record);
    return 0;
  }
  void SetDeviceChangeHandler(std::function<void()> handler) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    // An empty function detaches the handler, and NotifyChange then does nothing.
    mWorld.mChangeHandler = std::move(handler);
  }

private:
  // Takes the lock itself, so callers must not hold it. An index listed as unreadable fails and
  // leaves the name untouched; others must lie within the list, as no range is checked.
  int Name(const std::vector<TString>& names, const std::vector<int>& unreadable, int index, TString& name) {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    for (const int broken : unreadable) {
      if (broken == index) {
        return kMidiPortFailed;
      }
    }
    name = names[static_cast<std::size_t>(index)];
    return 0;
  }

  TFakeMidiPortWorld& mWorld;
};
