/*
 * Compares lengths and policies by value and keeps the common ones as single shared objects. The
 * TSizePolicy constructor passes each length through SizePolicyShared, so null or a length equal
 * to a shared one ends up as that shared object. The shared objects are built on first use.
 */
#include "gui/core/layout/SizePolicy.h"
#include "base/threads/ThreadManager.h"

namespace {
// Built once and never released: immutable values, so no start-up order and no per-instance
// copy is needed.
template <class T>
T* SizePolicyImmortal(T* object) {
  // This extra reference is never given back, so the count cannot fall to zero when the views let
  // go.
  object->AddReference();
  return object;
}

TLengthPolicy* SizePolicyShared(TLengthPolicy* length) {
  if (!length || length->Equals(*TLengthPolicy::SharedManualLength())) {
    return TLengthPolicy::SharedManualLength();
  }
  if (length->Equals(*TLengthPolicy::SharedDynamicLength())) {
    return TLengthPolicy::SharedDynamicLength();
  }
  return length;
}
}  // namespace

bool TLengthPolicy::Equals(const TLengthPolicy& other) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (this == &other) {
    return true;
  }
  // One manual side decides the result, before any bounds are read: a manual length reports 0 and
  // -1, just like the shared dynamic one, yet the two must differ.
  if (IsManual() || other.IsManual()) {
    return IsManual() && other.IsManual();
  }
  if (IsRelative() || other.IsRelative()) {
    return IsRelative() && other.IsRelative() && Fraction() == other.Fraction();
  }
  return IsDynamic() && other.IsDynamic() && Minimum() == other.Minimum() && Maximum() == other.Maximum();
}

TLengthPolicy* TLengthPolicy::SharedManualLength() {
  static TLengthPolicy* const sManual = SizePolicyImmortal<TLengthPolicy>(new TManualLength());
  return sManual;
}

TLengthPolicy* TLengthPolicy::SharedDynamicLength() {
  static TLengthPolicy* const sDynamic = SizePolicyImmortal<TLengthPolicy>(new TDynamicLength(0, -1));
  return sDynamic;
}

TSizePolicy::TSizePolicy()
    : mHorizontal(TLengthPolicy::SharedManualLength()), mVertical(TLengthPolicy::SharedManualLength()) {}

TSizePolicy::TSizePolicy(TLengthPolicy* horizontal, TLengthPolicy* vertical) {
  // Hold the given lengths while they are compared (a fresh one has no reference yet).
  const TPtr<TLengthPolicy> keepHorizontal = horizontal;
  const TPtr<TLengthPolicy> keepVertical = vertical;
  // A fresh length that is replaced by a shared one is freed when the holders above go out of
  // scope.
  mHorizontal = SizePolicyShared(horizontal);
  mVertical = SizePolicyShared(vertical);
}

TSizePolicy::~TSizePolicy() = default;

bool TSizePolicy::Equals(const TSizePolicy& other) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return this == &other || (mHorizontal->Equals(*other.mHorizontal) && mVertical->Equals(*other.mVertical));
}

TSizePolicy* TSizePolicy::SharedDefaultPolicy() {
  static TSizePolicy* const sDefault = SizePolicyImmortal(new TSizePolicy());
  return sDefault;
}
