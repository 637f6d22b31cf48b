/*
 * Exercises view values that mirror a model quantity through a getter and a setter delegate. A
 * typical test links a counting model to a value owned by the fixture's view, then attaches a log
 * that reads the value back whenever a notification arrives. A write calls the setter and then the
 * getter, so the cache ends with what the model accepted, while a refresh just reads. Codes 2 and
 * 3 bracket a cache change, so the logged pairs show both the order and the moment the cache is
 * replaced.
 */
#include "gui/widgets/LinkedViewValue.h"

#include "base/core/WeakPtr.h"
#include "gui/core/View.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A model quantity reached only through a getter and a setter that may clamp or refuse.
template <class T>
class TLinkedModel {
public:
  explicit TLinkedModel(T value) : mValue(value) {}
  T Get() const {
    // Counting in a const getter is why mGets is mutable.
    ++mGets;
    return mValue;
  }
  void Set(T value) {
    // Counted before the refusal check, so a refused write still shows up in mSets.
    ++mSets;
    if (mRefuse) {
      return;
    }
    // std::min needs an ordering, which a type such as TPointT need not have, so clamping is
    // compiled for arithmetic types alone.
    if constexpr (std::is_arithmetic_v<T>) {
      mValue = mClamp ? std::min(value, mMaximum) : value;
    } else {
      mValue = value;
    }
  }

  T mValue;
  T mMaximum{};
  bool mClamp = false;
  bool mRefuse = false;
  mutable int mGets = 0;
  int mSets = 0;
};

// The codes received and the value read at each one.
template <class T>
class TLinkedLog : public TObserver {
public:
  TLinkedLog() : TObserver(kThreadRoleGui) {}
  void Watch(TConstValue<T>& value) {
    mValue = &value;
    value.AddNotifier(this, &TLinkedLog::OnNotified, TObservable::kDeliverDirect);
    // Drops anything that attaching may have logged, so the expected codes start with the test's
    // own first change.
    mCodes.clear();
    mSeen.clear();
  }
  void OnNotified(TObservable*, int code) {
    mCodes.push_back(code);
    // Reading inside the callback captures the cache as it stands at that code, which is how the
    // tests tell 2 from 3.
    mSeen.push_back(mValue->Value());
  }
  TConstValue<T>* mValue = nullptr;
  std::vector<int> mCodes;
  std::vector<T> mSeen;
};

class LinkedViewValueTest : public GuiToolkitTest {
protected:
  template <class T>
  TLinkedViewValue<T>* Link(TLinkedModel<T>& model) {
    // The view takes ownership and the returned pointer is just for access. The delegates keep the
    // model's address, so the model must not move or die while the view can still refresh.
    return new TLinkedViewValue<T>(mView.Get(), {&model, &TLinkedModel<T>::Get},
                                   {&model, &TLinkedModel<T>::Set});
  }

  TPtr<TView> mView = new TView();
};

TEST_F(LinkedViewValueTest, SettingTheCachedValueCallsNothingAndNotifiesNobody) {
  TLinkedModel<int> model(7);
  TLinkedViewValue<int>* value = Link(model);
  EXPECT_EQ(model.mGets, 1) << "the cache is filled once at construction";
  TLinkedLog<int> log;
  log.Watch(*value);
  // The comparison is with the cached 7, so not even the getter runs.
  value->SetValue(7);
  EXPECT_EQ(model.mGets, 1);
  EXPECT_EQ(model.mSets, 0);
  EXPECT_TRUE(log.mCodes.empty());
}

TEST_F(LinkedViewValueTest, SetNotifiesAroundTheSetterAndCachesWhatTheModelAccepted) {
  struct TCase {
    const char* mName;
    bool mClamp, mRefuse;
    int mAsked, mExpected;
  };
  const TCase cases[] = {
      {"plain", false, false, 50, 50},
      {"clamped", true, false, 500, 100},
      {"refused", false, true, 50, 7},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    TLinkedModel<int> model(7);
    model.mMaximum = 100;
    model.mClamp = c.mClamp;
    model.mRefuse = c.mRefuse;
    TLinkedViewValue<int>* value = Link(model);
    TLinkedLog<int> log;
    log.Watch(*value);
    // In the clamped case 500 becomes min(500, 100) = 100 and the getter reads back 100. In the
    // refused case the model keeps 7, yet both codes are still sent around the attempt.
    value->SetValue(c.mAsked);
    EXPECT_EQ(model.mSets, 1);
    EXPECT_EQ(log.mCodes, (std::vector<int>{2, 3}));
    EXPECT_EQ(log.mSeen, (std::vector<int>{7, c.mExpected})) << "2 sees the old cache, 3 the read-back";
    EXPECT_EQ(value->Value(), c.mExpected);
  }
}

TEST_F(LinkedViewValueTest, FloatsCompareByBitPattern) {
  TLinkedModel<float> model(0.0f);
  TLinkedViewValue<float>* value = Link(model);
  TLinkedLog<float> log;
  log.Watch(*value);
  // An ordinary == treats the two zeros as equal and would drop this write.
  value->SetValue(-0.0f);
  EXPECT_EQ(model.mSets, 1) << "-0.0 differs from 0.0";
  EXPECT_EQ(log.mCodes, (std::vector<int>{2, 3}));
  EXPECT_TRUE(std::signbit(value->Value()));

  model.mValue = std::nanf("");
  // This first refresh moves the NaN into the cache and may notify, so the log is cleared before
  // the second one. With an ordinary != the NaN would count as changed on every pass.
  value->Refresh();
  log.mCodes.clear();
  value->Refresh();
  value->SetValue(model.mValue);
  EXPECT_TRUE(log.mCodes.empty()) << "a NaN equals the same NaN";
  EXPECT_EQ(model.mSets, 1);
}

TEST_F(LinkedViewValueTest, SetAlwaysNotifiesForAnEqualValueAndSilentlyNotifiesNobody) {
  TLinkedModel<int> model(7);
  TLinkedViewValue<int>* value = Link(model);
  TLinkedLog<int> log;
  log.Watch(*value);
  value->SetValueAlways(7);
  EXPECT_EQ(model.mSets, 1);
  EXPECT_EQ(log.mCodes, (std::vector<int>{2, 3}));

  log.mCodes.clear();
  value->SetValueSilently(9);
  EXPECT_EQ(model.mSets, 2);
  EXPECT_EQ(value->Value(), 9) << "the cache is read back";
  EXPECT_TRUE(log.mCodes.empty());
}

TEST_F(LinkedViewValueTest, RefreshNotifiesOnlyForAChangedValueAndStringsCompareByText) {
  TLinkedModel<TString> model(TString("abc"));
  TLinkedViewValue<TString>* value = Link(model);
  TLinkedLog<TString> log;
  log.Watch(*value);
  // The length argument takes the first three characters, giving "abc" from a different source
  // text.
  model.mValue = TString(u"abcd", 3);
  value->Refresh();
  EXPECT_TRUE(log.mCodes.empty()) << "a new string with the same text is no change";

  model.mValue = TString("abC");
  value->Refresh();
  EXPECT_EQ(log.mCodes, (std::vector<int>{2, 3}));
  EXPECT_EQ(log.mSeen.front(), TString("abc"));
  EXPECT_EQ(value->Value(), TString("abC"));
  EXPECT_EQ(model.mSets, 0) << "refreshing never writes";
}

TEST_F(LinkedViewValueTest, TheConstKindRefreshesThroughItsGetter) {
  TLinkedModel<TPointT<int>> model(TPointT<int>(1, 2));
  auto* value =
      new TConstLinkedViewValue<TPointT<int>>(mView.Get(), {&model, &TLinkedModel<TPointT<int>>::Get});
  TLinkedLog<TPointT<int>> log;
  log.Watch(*value);
  mView->RefreshLinkedValues();
  EXPECT_TRUE(log.mCodes.empty());
  model.mValue = {1, 3};
  mView->RefreshLinkedValues();
  EXPECT_EQ(log.mCodes, (std::vector<int>{2, 3}));
  EXPECT_EQ(value->Value(), (TPointT<int>(1, 3)));
}

TEST_F(LinkedViewValueTest, IsNeverSerialised) {
  TLinkedModel<double> model(2.5);
  TLinkedViewValue<double>* value = Link(model);
  EXPECT_TRUE(value->IsPlainText());
  EXPECT_EQ(value->ToString(), TString());
  // Reading text back must neither change the cache nor reach the setter.
  value->FromString(TString("4"));
  EXPECT_EQ(value->Value(), 2.5);
  EXPECT_EQ(model.mSets, 0);
}

TEST_F(LinkedViewValueTest, AnEmptyDelegateReadsZeroAndWritesNothing) {
  TLinkedViewValue<int>* value = new TLinkedViewValue<int>(mView.Get(), {}, {});
  EXPECT_EQ(value->Value(), 0);
  value->SetValue(5);
  EXPECT_EQ(value->Value(), 0) << "the empty getter reads back 0";
}

TEST_F(LinkedViewValueTest, DestroyingTheViewDestroysItsLinkedValues) {
  TLinkedModel<bool> model(true);
  TWeakPtr<TLinkedViewValue<bool>> weak = Link(model);
  TLinkedModel<float> other(1.0f);
  TWeakPtr<TLinkedViewValue<float>> weakFloat = Link(other);
  ASSERT_TRUE(weak);
  // The weak pointers do not keep the values alive, so they turn empty once the view lets go of
  // them, whatever the value type.
  mView = nullptr;
  EXPECT_FALSE(weak);
  EXPECT_FALSE(weakFloat);
}

TEST_F(LinkedViewValueTest, AnUpdatePassOverAThousandUnchangedFloatsAllocatesNothing) {
  std::vector<TLinkedModel<float>> models;
  // Link stores the address of each element; without the reserve, growth would move the models and
  // leave the delegates pointing at freed memory.
  models.reserve(1000);
  for (int i = 0; i < 1000; ++i) {
    models.emplace_back(static_cast<float>(i));
    Link(models.back());
  }
  // One value changes, with nobody watching: no allocation either.
  models[500].mValue = -1.0f;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  mView->RefreshLinkedValues();
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
  // One read at construction and one in the pass; checking the last model shows that the pass got
  // to the end.
  EXPECT_EQ(models[999].mGets, 2);
}

}  // namespace
