// A whole board as one fuzz input: the USERS file, USERS.INF and one name index file,
// each behind a 32-bit little-endian length (cut at what is left), then the index
// file's character and the rest as that file. Any byte string unpacks to some board.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace taltu::fuzz {

struct BoardInput {
  std::vector<std::uint8_t> users;
  std::vector<std::uint8_t> inf;
  char indexChar = 'A';  // A-Z or 0-9: PCBNDX.<indexChar>
  std::vector<std::uint8_t> index;
};

BoardInput UnpackBoard(std::span<const std::uint8_t> data);
std::vector<std::uint8_t> PackBoard(const BoardInput& board);

}  // namespace taltu::fuzz
