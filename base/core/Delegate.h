#pragma once

// TDelegate<R(A...)>: a member function bound to its object, held by value in four machine
// words (the invoker, the object and the member function pointer). Copies are cheap and never
// allocate; a delegate does not keep its object alive, so the object must outlive every copy.
// An empty delegate does nothing and returns a zero value (false, 0, null, a default T).
//
//   TDelegate<float()> getter(mVoice, &TVoice::Volume);
//   TDelegate<void(float)> setter(mVoice, &TVoice::SetVolume);
//   setter(getter() * 0.5f);

#include <cstring>
#include <type_traits>

template <class TSignature>
class TDelegate;

template <class R, class... A>
class TDelegate<R(A...)> {
public:
  TDelegate() = default;

  template <class TTarget>
  TDelegate(TTarget* target, R (TTarget::*method)(A...)) {
    Bind(target, method);
  }
  template <class TTarget>
  TDelegate(const TTarget* target, R (TTarget::*method)(A...) const) {
    Bind(const_cast<TTarget*>(target), method);
  }

  R operator()(A... args) const { return mInvoker(*this, static_cast<A&&>(args)...); }

  bool IsEmpty() const { return mInvoker == &InvokeEmpty; }
  explicit operator bool() const { return !IsEmpty(); }

private:
  using TInvoker = R (*)(const TDelegate&, A...);
  // Itanium member function pointers are two words, whatever the class.
  struct TAnyClass;
  using TAnyMethod = void (TAnyClass::*)();

  template <class TTarget, class TMethod>
  void Bind(TTarget* target, TMethod method) {
    static_assert(sizeof(TMethod) <= sizeof(mMethod), "member function pointer too large");
    static_assert(std::is_trivially_copyable_v<TMethod>);
    if (!target || !method) {
      return;
    }
    mTarget = target;
    std::memcpy(&mMethod, &method, sizeof(TMethod));
    mInvoker = &InvokeMethod<TTarget, TMethod>;
  }

  static R InvokeEmpty(const TDelegate&, A...) {
    if constexpr (!std::is_void_v<R>) {
      return R{};
    }
  }

  template <class TTarget, class TMethod>
  static R InvokeMethod(const TDelegate& self, A... args) {
    TMethod method;
    std::memcpy(&method, &self.mMethod, sizeof(TMethod));
    return (static_cast<TTarget*>(self.mTarget)->*method)(static_cast<A&&>(args)...);
  }

  TInvoker mInvoker = &InvokeEmpty;
  void* mTarget = nullptr;
  alignas(void*) unsigned char mMethod[sizeof(void*) * 2] = {};
};
