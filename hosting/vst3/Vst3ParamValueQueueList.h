#pragma once

// The parameter changes handed to a hosted VST3 plug-in on every processing call (inputs) and
// filled by it (outputs). Every queue exists from construction, one per parameter, and holds
// at most kMaxPoints points; the active list has room for every parameter. So nothing here
// allocates once built, and the audio thread may add points freely. Used by one processing
// call at a time: no lock.

#include "hosting/vst3/Vst3RefCounted.h"

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class TVst3ParamValueQueueList final : public TVst3RefCounted<Steinberg::Vst::IParameterChanges> {
public:
  class TParamValueQueue final : public TVst3RefCounted<Steinberg::Vst::IParamValueQueue> {
  public:
    static constexpr int kMaxPoints = 16;

    explicit TParamValueQueue(Steinberg::Vst::ParamID id) : mId(id) {}

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return mPointCount; }
    // Outside the range: offset -1, value 0 and kResultFalse.
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                           Steinberg::Vst::ParamValue& value) override;
    // A point at an offset already held takes the new value; others are inserted in offset
    // order. A full queue answers kResultFalse and index -1.
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override;

    void Clear() { mPointCount = 0; }

  private:
    friend class TVst3ParamValueQueueList;

    struct TPoint {
      int32_t mOffset;
      double mValue;
    };
    Steinberg::Vst::ParamID mId;
    int32_t mPointCount = 0;
    int32_t mActiveIndex = -1;  // position in the owner's active list, -1 when not active
    std::array<TPoint, kMaxPoints> mPoints{};
  };

  explicit TVst3ParamValueQueueList(const std::vector<Steinberg::Vst::ParamID>& parameterIds);

  Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32>(mActive.size()); }
  // No reference is added; null outside the range.
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
  // The active queue of the id, or the id's queue made active; index -1 and null for an id
  // that is not a parameter.
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                Steinberg::int32& index) override;

  // After each processing call: every active queue loses its points and the list empties.
  void Reset();

  const std::vector<Steinberg::Vst::ParamID>& ParameterIds() const { return mIds; }

private:
  ~TVst3ParamValueQueueList() override;

  // FNV-1a over the identifier's four bytes.
  struct TIdHash {
    size_t operator()(Steinberg::Vst::ParamID id) const noexcept;
  };

  std::vector<Steinberg::Vst::ParamID> mIds;
  std::unordered_map<Steinberg::Vst::ParamID, TParamValueQueue*, TIdHash> mQueues;
  std::vector<TParamValueQueue*> mActive;
};
