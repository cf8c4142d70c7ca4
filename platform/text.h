// Length-prefixed text with a fixed capacity, and the small pure text helpers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace taltu {

// Text of 0..Capacity() bytes, Capacity() between 1 and 255. Every assignment cuts the
// value at the destination's capacity; the capacity itself never changes after
// construction (copy assignment keeps the destination's).
class BoundedString {
 public:
  static constexpr std::size_t kMaxCapacity = 255;

  explicit BoundedString(std::size_t capacity = kMaxCapacity, std::string_view text = {});
  BoundedString(const BoundedString& other) = default;
  BoundedString& operator=(const BoundedString& other);
  BoundedString& operator=(std::string_view text);

  std::size_t Capacity() const { return capacity_; }
  std::size_t Length() const { return length_; }
  bool Empty() const { return length_ == 0; }
  std::string_view View() const { return {data_.data(), length_}; }
  std::string Str() const { return std::string(View()); }
  operator std::string_view() const { return View(); }  // NOLINT: texts pass as views

  // 0-based access.
  char operator[](std::size_t i) const { return data_[i]; }

  // Appends, cutting at capacity.
  BoundedString& operator+=(std::string_view text);
  // Inserts text before 0-based position pos (pos > Length() appends); cuts at capacity.
  void Insert(std::size_t pos, std::string_view text);
  // Deletes up to count characters from 0-based position pos; nothing when pos >= Length().
  void Erase(std::size_t pos, std::size_t count);

  friend bool operator==(const BoundedString& a, std::string_view b) { return a.View() == b; }

 private:
  std::array<char, kMaxCapacity> data_{};
  std::uint8_t capacity_;
  std::uint8_t length_ = 0;
};

std::ostream& operator<<(std::ostream& os, const BoundedString& s);

// Results of the helpers have capacity 255.
BoundedString RepeatChar(char c, std::uint8_t count);
BoundedString TrimRight(std::string_view text);
BoundedString TrimBoth(std::string_view text);
BoundedString CentreIn(std::string_view text, std::uint16_t width);
// The bytes before the first zero byte, at most 254 of them; never reads past bytes.
BoundedString AsciizToString(std::span<const std::uint8_t> bytes);
BoundedString LongToText(std::int32_t value, std::uint16_t width);
// YYMMDD -> MM-DD-YY; missing characters of a short text are simply absent.
BoundedString FormatYymmdd(std::string_view text);

}  // namespace taltu
