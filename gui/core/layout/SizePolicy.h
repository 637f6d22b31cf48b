#pragma once

// Size policies: per axis, how a container may size a view.
//
//   TManualLength      the view keeps the size it was given (a container reads it as both
//                      minimum and maximum)
//   TDynamicLength     any size between a minimum and a maximum (-1: none)
//   TFixedLength       a dynamic length whose minimum and maximum are one size
//
// Lengths and policies are immutable once built and shared by reference. Two lengths are
// shared by every view: the manual one and the dynamic one of minimum 0 without maximum;
// a policy built from lengths equal to them keeps the shared ones, so Equals keeps its meaning.
//
//   TPtr<TSizePolicy> policy = new TSizePolicy(new TDynamicLength(20, -1), new TFixedLength(18));
//
// GUI thread only (the shared lengths are constants that are never written).

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"

class TLengthPolicy : public TReferenceCountable {
public:
  virtual bool IsManual() const { return false; }
  // A fraction of the parent's size; no length kind is relative so far.
  virtual bool IsRelative() const { return false; }
  virtual bool IsDynamic() const { return false; }
  virtual bool IsFixed() const { return false; }

  // The dynamic bounds (0 and -1 for other kinds), the relative fraction (0 for others).
  virtual int Minimum() const { return 0; }
  virtual int Maximum() const { return -1; }
  virtual float Fraction() const { return 0.0f; }

  // The same object; both manual; both relative with one fraction; or both dynamic (fixed
  // counts as dynamic) with equal bounds.
  bool Equals(const TLengthPolicy& other) const;

  // The two lengths every view shares.
  static TLengthPolicy* SharedManualLength();
  static TLengthPolicy* SharedDynamicLength();
};

class TManualLength : public TLengthPolicy {
public:
  bool IsManual() const override { return true; }
};

class TDynamicLength : public TLengthPolicy {
public:
  TDynamicLength(int minimum, int maximum) : mMinimum(minimum), mMaximum(maximum) {}

  bool IsDynamic() const override { return true; }
  int Minimum() const override { return mMinimum; }
  int Maximum() const override { return mMaximum; }

private:
  int mMinimum;
  int mMaximum;
};

class TFixedLength : public TDynamicLength {
public:
  explicit TFixedLength(int length) : TDynamicLength(length, length) {}

  bool IsFixed() const override { return true; }
};

class TSizePolicy : public TReferenceCountable {
public:
  // Both lengths manual.
  TSizePolicy();
  // A length equal to a shared one is replaced by it; null counts as manual.
  TSizePolicy(TLengthPolicy* horizontal, TLengthPolicy* vertical);
  ~TSizePolicy() override;

  const TLengthPolicy& Horizontal() const { return *mHorizontal; }
  const TLengthPolicy& Vertical() const { return *mVertical; }
  TLengthPolicy* HorizontalPtr() const { return mHorizontal.Get(); }
  TLengthPolicy* VerticalPtr() const { return mVertical.Get(); }

  bool Equals(const TSizePolicy& other) const;
  bool IsDefault() const { return mHorizontal->IsManual() && mVertical->IsManual(); }

  // The policy of both manual lengths, shared by every new view.
  static TSizePolicy* SharedDefaultPolicy();

private:
  TPtr<TLengthPolicy> mHorizontal;
  TPtr<TLengthPolicy> mVertical;
};

// The free space a container keeps inside each of its edges, in pixels.
struct TMargins {
  int mLeft = 0;
  int mRight = 0;
  int mTop = 0;
  int mBottom = 0;

  // Takes the four sizes; whether any of them changed (a container lays out again only then).
  bool Set(int left, int right, int top, int bottom) {
    if (left == mLeft && right == mRight && top == mTop && bottom == mBottom) {
      return false;
    }
    *this = {left, right, top, bottom};
    return true;
  }
};
