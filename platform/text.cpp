/*
 * Holds text in a fixed array with a one-byte length, and trims, centres and formats into it.
 * Append goes through Insert; Insert and Erase edit a temporary std::string, and the string_view
 * assignment copies it back, cut at capacity. Overlong results are thus shortened without an
 * error.
 */
#include "platform/text.h"

#include <algorithm>
#include <string>

namespace taltu {

namespace {
std::uint8_t ClampCapacity(std::size_t capacity) {
  // Clamps before narrowing: 0 becomes 1 and 300 becomes 255, where the bare cast would give 44.
  return static_cast<std::uint8_t>(std::clamp<std::size_t>(capacity, 1, BoundedString::kMaxCapacity));
}
}  // namespace

BoundedString::BoundedString(std::size_t capacity, std::string_view text)
    : capacity_(ClampCapacity(capacity)) {
  *this = text;
}

BoundedString& BoundedString::operator=(const BoundedString& other) {
  if (this != &other) *this = other.View();
  return *this;
}

BoundedString& BoundedString::operator=(std::string_view text) {
  const std::size_t n = std::min<std::size_t>(text.size(), capacity_);
  // memmove semantics: text may be a view of this very string.
  std::copy_n(text.data(), n, data_.data());
  length_ = static_cast<std::uint8_t>(n);
  return *this;
}

BoundedString& BoundedString::operator+=(std::string_view text) {
  Insert(length_, text);
  return *this;
}

void BoundedString::Insert(std::size_t pos, std::string_view text) {
  // Working on a copy keeps text readable even when it is a view of this string.
  std::string joined(View());
  joined.insert(std::min<std::size_t>(pos, joined.size()), text);
  *this = joined;
}

void BoundedString::Erase(std::size_t pos, std::size_t count) {
  // std::string::erase throws for a position past the end.
  if (pos >= length_) return;
  std::string rest(View());
  rest.erase(pos, count);
  *this = rest;
}

std::ostream& operator<<(std::ostream& os, const BoundedString& s) {
  return os << '"' << s.View() << '"';
}

BoundedString RepeatChar(char c, std::uint8_t count) {
  return BoundedString(255, std::string(count, c));
}

BoundedString TrimRight(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return BoundedString(255, text.substr(0, end));
}

BoundedString TrimBoth(std::string_view text) {
  BoundedString right = TrimRight(text);
  // v points into right, which must outlive it.
  std::string_view v = right.View();
  std::size_t start = 0;
  while (start < v.size() && v[start] == ' ') ++start;
  return BoundedString(255, v.substr(start));
}

BoundedString CentreIn(std::string_view text, std::uint16_t width) {
  BoundedString t = TrimBoth(text);
  if (t.Length() < width) {
    // Pads on the left only, rounding down: "ABC" in width 8 gets (8 - 3) / 2 = 2 spaces.
    std::string padded((width - t.Length()) / 2, ' ');
    padded += t.View();
    return BoundedString(255, padded);
  }
  return t;
}

BoundedString AsciizToString(std::span<const std::uint8_t> bytes) {
  std::size_t n = 0;
  while (n < bytes.size() && n < 254 && bytes[n] != 0) ++n;
  return BoundedString(255, std::string_view(reinterpret_cast<const char*>(bytes.data()), n));
}

BoundedString LongToText(std::int32_t value, std::uint16_t width) {
  std::string digits = std::to_string(value);
  // Never cuts digits: 42 in width 4 becomes "  42", and 12345 stays whole.
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return BoundedString(255, digits);
}

BoundedString FormatYymmdd(std::string_view text) {
  auto part = [&](std::size_t from) {
    // substr throws past the end, so a missing part is an empty view: "9512" gives "12--95".
    return from < text.size() ? text.substr(from, 2) : std::string_view{};
  };
  std::string out;
  out += part(2);
  out += '-';
  out += part(4);
  out += '-';
  out += part(0);
  return BoundedString(255, out);
}

}  // namespace taltu
