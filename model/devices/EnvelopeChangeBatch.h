#pragma once

// The change batch of TEnvelope's operations (Envelope.cpp, EnvelopeRangeTools.cpp): one
// changing operation. The batch depth goes up for its lifetime, and the last batch to end sends
// the pending change, also when an exception leaves the operation. Its two steps are built
// beside the envelope whose depth and pending change they keep (Envelope.cpp), so that this
// header does not include the envelope.

class TEnvelope;

class TEnvelopeChangeBatch {
public:
  explicit TEnvelopeChangeBatch(TEnvelope& envelope);
  ~TEnvelopeChangeBatch() noexcept(false);
  TEnvelopeChangeBatch(const TEnvelopeChangeBatch&) = delete;
  TEnvelopeChangeBatch& operator=(const TEnvelopeChangeBatch&) = delete;

private:
  TEnvelope& mEnvelope;
  int mExceptions;
};
