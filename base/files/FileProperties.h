#pragma once

// TFileProperties: one entry of a folder listing, as the disk browser shows it.
//
// Date and time are the entry's last write in local time; all six numbers are 0 when the
// time has no local form. The attributes say what the system may do with the entry:
// read-only (no write permission bit), system (something that is neither a regular file nor
// a folder: a device, a pipe, a socket or a dangling link, which the file lists never offer)
// and hidden (a name beginning with '.').
//
// Records are counted; one whose last reference goes on another thread is deleted on the GUI
// thread. Listings return new records in the order the file system gives them, made by a
// TFilePropertiesMaker in blocks of many records: a block is freed when its last record goes.
// A word in front of every record names its block (none for a record made alone by new).

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/text/String.h"
#include "base/values/Date.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

class TFileProperties : public TReferenceCountable {
public:
  static constexpr uint32_t kAttributeReadOnly = 1;
  static constexpr uint32_t kAttributeSystem = 2;
  static constexpr uint32_t kAttributeHidden = 4;

  TFileProperties() = default;
  TFileProperties(const TString& name, const TDate& date, const TDayTime& time, uint64_t size,
                  uint32_t attributes)
      : mName(name), mModificationDate(date), mModificationTime(time), mSize(size), mAttributes(attributes) {}
  // The same, taking the name.
  TFileProperties(TString&& name, const TDate& date, const TDayTime& time, uint64_t size, uint32_t attributes)
      : mName(std::move(name)), mModificationDate(date), mModificationTime(time), mSize(size), mAttributes(attributes) {}
  ~TFileProperties() override;

  // A record made alone has a front word of its own; the memory of one made in a block goes
  // back to its block.
  static void* operator new(std::size_t byteCount);
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  static void operator delete(void* memory) noexcept;
  static void operator delete(void*, void*) noexcept {}

  bool DeleteInGuiThread() const override { return true; }
  bool MayBeDeletedNow() override { return true; }

  const TString& Name() const { return mName; }
  const TDate& ModificationDate() const { return mModificationDate; }
  const TDayTime& ModificationTime() const { return mModificationTime; }
  // Bytes; 0 for folders.
  uint64_t Size() const { return mSize; }
  uint32_t Attributes() const { return mAttributes; }
  bool IsReadOnly() const { return (mAttributes & kAttributeReadOnly) != 0; }
  bool IsSystem() const { return (mAttributes & kAttributeSystem) != 0; }
  bool IsHidden() const { return (mAttributes & kAttributeHidden) != 0; }

private:
  TString mName;
  TDate mModificationDate = TDate::Unset();
  TDayTime mModificationTime;
  uint64_t mSize = 0;
  uint32_t mAttributes = 0;
};

using TFilePropertiesList = std::vector<TPtr<TFileProperties>>;

// Makes the records of one listing in shared blocks (a few records in the first, then more),
// so that a large folder's listing allocates, touches and frees its records block by block.
// One thread makes with one maker; the records may go on any thread.
class TFilePropertiesMaker {
public:
  TFilePropertiesMaker() = default;
  ~TFilePropertiesMaker();
  TFilePropertiesMaker(const TFilePropertiesMaker&) = delete;
  TFilePropertiesMaker& operator=(const TFilePropertiesMaker&) = delete;

  TPtr<TFileProperties> Make(TString&& name, const TDate& date, const TDayTime& time, uint64_t size,
                             uint32_t attributes);

  struct TBlock;

private:
  // Gives the block's unused records back with the maker's own hold.
  void FinishBlock();

  TBlock* mBlock = nullptr;
  std::size_t mUsed = 0;
  std::size_t mNextCapacity = 16;
};
