// Fixed-width, blank-padded text fields as the board's files store them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace taltu {

template <std::size_t N>
using FixedText = std::array<char, N>;

// The whole stored width, padding included.
template <std::size_t N>
std::string_view TextView(const FixedText<N>& text) {
  return {text.data(), N};
}

// Cut at the width, padded with blanks.
template <std::size_t N>
void SetText(FixedText<N>& field, std::string_view text) {
  field.fill(' ');
  for (std::size_t i = 0; i < N && i < text.size(); ++i) field[i] = text[i];
}

template <std::size_t N>
FixedText<N> MakeText(std::string_view text) {
  FixedText<N> field;
  SetText(field, text);
  return field;
}

template <std::size_t N>
void CopyText(const std::uint8_t* from, FixedText<N>& to) {
  for (std::size_t i = 0; i < N; ++i) to[i] = static_cast<char>(from[i]);
}

template <std::size_t N>
void CopyText(const FixedText<N>& from, std::uint8_t* to) {
  for (std::size_t i = 0; i < N; ++i) to[i] = static_cast<std::uint8_t>(from[i]);
}

}  // namespace taltu
