/*
 * Collects parameter changes as one queue of points per changed parameter. addParameterData finds
 * the queue of an id and puts it on the active list, addPoint fills it in offset order, and
 * getParameterData and getPoint read it back. Reset empties the active queues and the list, but
 * keeps the queues themselves for the next round.
 */
#include "hosting/vst3/Vst3ParamValueQueueList.h"

using namespace Steinberg;

tresult PLUGIN_API TVst3ParamValueQueueList::TParamValueQueue::getPoint(int32 index, int32& sampleOffset,
                                                                        Vst::ParamValue& value) {
  if (index < 0 || index >= mPointCount) {
    sampleOffset = -1;
    value = 0.0;
    return kResultFalse;
  }
  sampleOffset = mPoints[index].mOffset;
  value = mPoints[index].mValue;
  return kResultOk;
}

tresult PLUGIN_API TVst3ParamValueQueueList::TParamValueQueue::addPoint(int32 sampleOffset, Vst::ParamValue value,
                                                                        int32& index) {
  int32_t position = 0;
  // Finds the first point not before the new offset. With points at 0, 64 and 128, offset 96 stops
  // at position 2, and the point at 128 moves to 3.
  while (position < mPointCount && mPoints[position].mOffset < sampleOffset) {
    ++position;
  }
  if (position < mPointCount && mPoints[position].mOffset == sampleOffset) {
    mPoints[position].mValue = value;
    index = position;
    return kResultOk;
  }
  // Tested after the search for an equal offset, so a full queue still accepts a new value for a
  // point it holds.
  if (mPointCount == kMaxPoints) {
    index = -1;
    return kResultFalse;
  }
  // Runs from the back so that no point is overwritten before it has moved.
  for (int32_t i = mPointCount; i > position; --i) {
    mPoints[i] = mPoints[i - 1];
  }
  mPoints[position] = TPoint{sampleOffset, value};
  ++mPointCount;
  index = position;
  return kResultOk;
}

size_t TVst3ParamValueQueueList::TIdHash::operator()(Vst::ParamID id) const noexcept {
  uint32_t hash = 2166136261u;
  for (int shift = 0; shift < 32; shift += 8) {
    hash ^= (id >> shift) & 0xFFu;
    hash *= 16777619u;
  }
  return hash;
}

TVst3ParamValueQueueList::TVst3ParamValueQueueList(const std::vector<Vst::ParamID>& parameterIds) {
  mIds.reserve(parameterIds.size());
  mQueues.reserve(parameterIds.size());
  for (const Vst::ParamID id : parameterIds) {
    // A repeated id gets one queue and one entry in mIds; a second queue would have no owner to
    // release it.
    if (mQueues.find(id) == mQueues.end()) {
      mIds.push_back(id);
      mQueues.emplace(id, new TParamValueQueue(id));
    }
  }
  mActive.reserve(mIds.size());
}

TVst3ParamValueQueueList::~TVst3ParamValueQueueList() {
  // Reset writes to the active queues and drops the list's references, so it must run before the
  // map's references go.
  Reset();
  for (auto& entry : mQueues) {
    entry.second->release();
  }
}

Vst::IParamValueQueue* PLUGIN_API TVst3ParamValueQueueList::getParameterData(int32 index) {
  if (index < 0 || index >= static_cast<int32>(mActive.size())) {
    return nullptr;
  }
  return mActive[static_cast<size_t>(index)];
}

Vst::IParamValueQueue* PLUGIN_API TVst3ParamValueQueueList::addParameterData(const Vst::ParamID& id, int32& index) {
  const auto found = mQueues.find(id);
  if (found == mQueues.end()) {
    index = -1;
    return nullptr;
  }
  TParamValueQueue* queue = found->second;
  // A second request for the same id in one round returns the queue already listed, with no
  // further reference and without searching mActive.
  if (queue->mActiveIndex >= 0) {
    index = queue->mActiveIndex;
    return queue;
  }
  queue->addRef();
  queue->mActiveIndex = static_cast<int32_t>(mActive.size());
  index = static_cast<int32>(mActive.size());
  mActive.push_back(queue);
  return queue;
}

void TVst3ParamValueQueueList::Reset() {
  for (TParamValueQueue* queue : mActive) {
    queue->Clear();
    // Without this the next addParameterData would take the queue for active and return a stale
    // index.
    queue->mActiveIndex = -1;
    queue->release();
  }
  mActive.clear();
}
