#pragma once

// TPointT<T>: a point or a size of two components, the integer geometry of windows, screens
// and views (screen pixels or UI units, as the user of the value says). Its stored text is
// "x,y" (ObservableValue.h).

template <class T>
struct TPointT {
  T mX{};
  T mY{};

  constexpr TPointT() = default;
  constexpr TPointT(T x, T y) : mX(x), mY(y) {}

  constexpr bool operator==(const TPointT& other) const = default;
};
