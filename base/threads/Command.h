#pragma once

// TCommand: a unit of work handed from one thread role to another (TThreadCommunicator) or
// scheduled at a sample position (TCommandScheduler). Execute runs on the receiving side.
//
// Commands are counted objects that die on the thread that releases them last (never handed
// to the GUI role). Their memory comes from the instance's command pools instead of the
// general heap: the Audio role allocates from its own pool without any lock, each audio slave
// from its own, every other thread from one shared pool under a lock. Freeing takes no lock,
// so any thread may release any command, the audio thread included.
//
// Allocation returns null (and the command is not constructed) for a class bigger than a
// pool block's room for slots (4032 bytes with 4 KiB pages); command classes stay well below it.
//
//   class TSetGainCommand : public TCommand {
//   public:
//     TSetGainCommand(TPtr<TMixer> mixer, float gain) : mMixer(std::move(mixer)), mGain(gain) {}
//     void Execute() override { mMixer->SetGain(mGain); }
//   private:
//     TPtr<TMixer> mMixer;
//     float mGain;
//   };
//   TThreadCommunicator::Instance()->PostCommand(kThreadRoleAudio, new TSetGainCommand(mixer, 0.5f));

#include "base/core/ReferenceCountable.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class TCommand : public TReferenceCountable {
public:
  TCommand() = default;
  ~TCommand() override = default;
  TCommand(const TCommand&) = delete;
  TCommand& operator=(const TCommand&) = delete;

  // A command dies on the thread that releases it last.
  bool DeleteInGuiThread() const final { return false; }
  bool MayBeDeletedNow() override { return true; }

  virtual void Execute() = 0;

  // From the command pool of the calling thread's role; null when the request does not fit a
  // pool block (the new-expression then yields null without constructing). This, AllocateRun
  // and TCommandAllocationScope are defined beside the pools they read (CommandPoolGlobals.cpp),
  // whose refill commands are commands.
  static void* operator new(std::size_t byteCount) noexcept;
  static void operator delete(void* memory) noexcept;
  // The memory of `count` commands of byteCount bytes each, from the pool that operator new
  // takes them from, looked up once for all: each payload (null where operator new would have
  // given null) is for one command constructed in it with ::new, freed like any other. Answers
  // how many are not null.
  static int AllocateRun(std::size_t byteCount, void** payloads, int count) noexcept;

  // The intrusive link of the command queues and the scheduler; null in no list.
  TCommand* mNext = nullptr;
  // The sample position at which a scheduler runs the command.
  int64_t mDuePosition = 0;
};

class TCommandPoolAllocator;

// While one lives, the commands that the calling thread makes come from the pool that the
// thread's role chose when the scope began: a batch of posts (TThreadCommunicator's
// PostFunctions, a loop of PostCommand) looks the instance's pools and the thread's place up
// once instead of for every command. The thread keeps its role and its instance for the
// scope's life; scopes nest (the inner one's pool serves until it ends). Without pools (before
// the instance's exist) it changes nothing.
class TCommandAllocationScope {
public:
  TCommandAllocationScope() noexcept;
  ~TCommandAllocationScope();
  TCommandAllocationScope(const TCommandAllocationScope&) = delete;
  TCommandAllocationScope& operator=(const TCommandAllocationScope&) = delete;

private:
  TCommandPoolAllocator* mPreviousPool;
  bool mPreviousRealTime;
};

// Deletes an object through its virtual destructor (nothing for null). The last release of a
// counted object on a thread other than the GUI thread posts one of these to the GUI role.
template <class T>
class TDeleteCommand : public TCommand {
public:
  explicit TDeleteCommand(T* object) : mObject(object) {}
  void Execute() override {
    T* object = mObject;
    mObject = nullptr;
    delete object;
  }

private:
  T* mObject;
};

// Releases one reference of an object whose reference the poster added: posted to the GUI
// role, it keeps the object alive until everything queued before it ran, and makes its last
// reference drop on the GUI thread.
class TDecRefCommand : public TCommand {
public:
  explicit TDecRefCommand(const TReferenceCountable* object) : mObject(object) {}
  void Execute() override;

private:
  const TReferenceCountable* mObject;
};

// Calls a function object. An empty function throws std::bad_function_call when executed.
// A function object of up to two pointers that copies trivially (plain pointers and numbers) is
// stored in place; a bigger one, or one that holds a counted reference or any other member with
// a copy of its own, allocates on the heap, so code on the audio thread keeps its captures
// small and plain (or posts its own command class).
class TInvokeFunctionCommand : public TCommand {
public:
  explicit TInvokeFunctionCommand(std::function<void()> function) : mFunction(std::move(function)) {}
  void Execute() override { mFunction(); }

private:
  std::function<void()> mFunction;
};

// Calls several function objects in their order, each destroyed right after it ran, as a chain
// of TInvokeFunctionCommand does; an exception one of them throws is swallowed and the next
// runs, as a queue's drain does for each command. Released without running, it destroys the
// functions unrun. PostFunctions packs a batch into few of these: a batch then hands the
// functions' own bytes from the posting processor to the draining one, instead of a command's
// line or two (its virtual table, count, link and function) for every function.
//
// The functions lie right behind the object, in memory of SizeFor(count) bytes from the
// command pools (TCommand::AllocateRun), where MakeIn constructs it; it dies as every command
// does.
class TInvokeFunctionsCommand final : public TCommand {
public:
  // The largest memory one takes: the command pools' largest class below a whole block.
  static constexpr std::size_t kMaximumBytes = 2016;
  static constexpr std::size_t SizeFor(int count) {
    return sizeof(TInvokeFunctionsCommand) + static_cast<std::size_t>(count) * sizeof(std::function<void()>);
  }
  // How many functions one holds at most.
  static const int kCapacity;

  // Moves `count` functions (at most kCapacity) out of the array into a command made in
  // `memory`, which holds SizeFor(count) bytes.
  static TInvokeFunctionsCommand* MakeIn(void* memory, std::function<void()>* functions, int count) noexcept;
  ~TInvokeFunctionsCommand() override;
  void Execute() override;

private:
  TInvokeFunctionsCommand(std::function<void()>* functions, int count) noexcept;
  std::function<void()>* Functions() noexcept;

  int32_t mCount;
  // The functions before this one ran and are gone.
  int32_t mRun = 0;
};

inline constexpr int TInvokeFunctionsCommand::kCapacity =
    static_cast<int>((TInvokeFunctionsCommand::kMaximumBytes - sizeof(TInvokeFunctionsCommand)) /
                     sizeof(std::function<void()>));
