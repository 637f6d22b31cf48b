#pragma once

// TRectT<T>: a rectangle as its top-left corner and its extent (x, y, width, height). It is
// empty when the width or the height is below 1. Right and bottom edges are exclusive.

#include "base/values/Point.h"

#include <type_traits>

template <class T>
struct TRectT {
  T mX{};
  T mY{};
  T mWidth{};
  T mHeight{};

  constexpr TRectT() = default;
  constexpr TRectT(T x, T y, T width, T height) : mX(x), mY(y), mWidth(width), mHeight(height) {}

  constexpr bool operator==(const TRectT& other) const = default;

  constexpr bool IsEmpty() const { return mWidth < 1 || mHeight < 1; }
  // The point lies in [x, x + width) × [y, y + height); integer edges are summed without
  // overflow, so a rectangle reaching past the largest coordinate still holds its points.
  constexpr bool ContainsPoint(const TPointT<T>& point) const {
    using TWide = std::conditional_t<std::is_integral_v<T>, long long, T>;
    return TWide(point.mX) >= TWide(mX) && TWide(point.mX) < TWide(mX) + TWide(mWidth) &&
           TWide(point.mY) >= TWide(mY) && TWide(point.mY) < TWide(mY) + TWide(mHeight);
  }

  // Both rectangles share at least one point (so neither is empty).
  constexpr bool Intersects(const TRectT& other) const {
    return !IsEmpty() && !other.IsEmpty() && mX < other.mX + other.mWidth && other.mX < mX + mWidth &&
           mY < other.mY + other.mHeight && other.mY < mY + mHeight;
  }
  // Becomes the common part of both; a width or height without overlap becomes 0. With an
  // empty operand the result is (0, 0, 0, 0).
  constexpr void Intersect(const TRectT& other) {
    if (IsEmpty() || other.IsEmpty()) {
      *this = TRectT();
      return;
    }
    const T left = mX > other.mX ? mX : other.mX;
    const T top = mY > other.mY ? mY : other.mY;
    const T right = mX + mWidth < other.mX + other.mWidth ? mX + mWidth : other.mX + other.mWidth;
    const T bottom = mY + mHeight < other.mY + other.mHeight ? mY + mHeight : other.mY + other.mHeight;
    *this = TRectT(left, top, right > left ? right - left : T{}, bottom > top ? bottom - top : T{});
  }
  // Becomes the bounding box of both; an empty operand leaves the other as it is.
  constexpr void Unite(const TRectT& other) {
    if (other.IsEmpty()) {
      return;
    }
    if (IsEmpty()) {
      *this = other;
      return;
    }
    const T left = mX < other.mX ? mX : other.mX;
    const T top = mY < other.mY ? mY : other.mY;
    const T right = mX + mWidth > other.mX + other.mWidth ? mX + mWidth : other.mX + other.mWidth;
    const T bottom = mY + mHeight > other.mY + other.mHeight ? mY + mHeight : other.mY + other.mHeight;
    *this = TRectT(left, top, right - left, bottom - top);
  }
  // The other's top-left corner and its bottom-right pixel both lie inside this one.
  constexpr bool Contains(const TRectT& other) const {
    return ContainsPoint({other.mX, other.mY}) &&
           ContainsPoint({other.mX + other.mWidth - T(1), other.mY + other.mHeight - T(1)});
  }
};
