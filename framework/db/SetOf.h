#pragma once
// A small set of enumeration values, written like the framework's option sets:
// TSetOf<TLocateOption>{loCaseInsensitive, loPartialKey}, Options.Contains(loPartialKey).
// The enumerators must be below 64.
#include <cstdint>
#include <initializer_list>

namespace fw {

template <class E>
class TSetOf {
 public:
  constexpr TSetOf() = default;
  constexpr TSetOf(std::initializer_list<E> Items) {
    for (E I : Items) Bits_ |= Bit(I);
  }
  constexpr bool Contains(E I) const { return (Bits_ & Bit(I)) != 0; }
  constexpr bool Empty() const { return Bits_ == 0; }
  constexpr TSetOf& Include(E I) {
    Bits_ |= Bit(I);
    return *this;
  }
  constexpr TSetOf& Exclude(E I) {
    Bits_ &= ~Bit(I);
    return *this;
  }
  constexpr bool operator==(const TSetOf&) const = default;

 private:
  static constexpr std::uint64_t Bit(E I) { return std::uint64_t{1} << static_cast<unsigned>(I); }
  std::uint64_t Bits_ = 0;
};

}  // namespace fw
