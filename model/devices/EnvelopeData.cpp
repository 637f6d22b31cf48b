/*
 * Stores the snapshot's points by moving them in and counts each construction in one process-wide
 * atomic counter, relaxed because the count orders no other data.
 */
#include "model/devices/EnvelopeData.h"

#include <atomic>
#include <utility>

namespace {
std::atomic<int64_t> sEnvelopeSnapshotsMade{0};
}

TEnvelopeData::TEnvelopeData(int playMode, float valueQuantum, int length, std::vector<TEnvelopePoint> points)
    : mPlayMode(playMode), mValueQuantum(valueQuantum), mLength(length), mPoints(std::move(points)) {
  sEnvelopeSnapshotsMade.fetch_add(1, std::memory_order_relaxed);
}

TEnvelopeData::~TEnvelopeData() = default;

int64_t TEnvelopeData::CreatedCount() { return sEnvelopeSnapshotsMade.load(std::memory_order_relaxed); }
