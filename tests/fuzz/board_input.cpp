/*
 * Splits one flat byte string into the parts of a board and joins such parts again. The string
 * holds two chunks, each behind a four-byte little-endian length, then one index character, then
 * the index bytes up to the end. Input of any size unpacks, because a length is cut to what is
 * left.
 */
#include "tests/fuzz/board_input.h"

#include <algorithm>
#include <string_view>

namespace taltu::fuzz {
namespace {

constexpr std::string_view kIndexChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
  // The bytes 03 00 00 00 41 42 ask for three bytes and give the two that remain.
  std::vector<std::uint8_t> Chunk() {
    std::uint32_t length = 0;
    for (int i = 0; i < 4 && pos_ < data_.size(); ++i) {
      length |= static_cast<std::uint32_t>(data_[pos_++]) << (8 * i);
    }
    return Take(length);
  }
  std::vector<std::uint8_t> Take(std::size_t length) {
    // pos_ never passes the end, so this subtraction cannot wrap.
    length = std::min(length, data_.size() - pos_);
    std::vector<std::uint8_t> out(data_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                  data_.begin() + static_cast<std::ptrdiff_t>(pos_ + length));
    pos_ += length;
    return out;
  }
  int Byte() { return pos_ < data_.size() ? data_[pos_++] : -1; }
  std::vector<std::uint8_t> Rest() { return Take(data_.size() - pos_); }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

void PutChunk(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& chunk) {
  const auto length = static_cast<std::uint32_t>(chunk.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
  out.insert(out.end(), chunk.begin(), chunk.end());
}

}  // namespace

BoardInput UnpackBoard(std::span<const std::uint8_t> data) {
  Reader in(data);
  BoardInput board;
  board.users = in.Chunk();
  board.inf = in.Chunk();
  const int c = in.Byte();
  if (c >= 0) {
    // A character outside the set is mapped into it: 'a' is 97, and 97 % 36 = 25 gives 'Z'. The
    // remainder uses c because ch may be negative.
    const auto ch = static_cast<char>(c);
    board.indexChar = kIndexChars.find(ch) != std::string_view::npos
                          ? ch
                          : kIndexChars[static_cast<std::size_t>(c) % kIndexChars.size()];
  }
  board.index = in.Rest();
  return board;
}

// UnpackBoard restores the same board only if indexChar is in kIndexChars and both chunk sizes fit
// in 32 bits.
std::vector<std::uint8_t> PackBoard(const BoardInput& board) {
  std::vector<std::uint8_t> out;
  PutChunk(out, board.users);
  PutChunk(out, board.inf);
  out.push_back(static_cast<std::uint8_t>(board.indexChar));
  out.insert(out.end(), board.index.begin(), board.index.end());
  return out;
}

}  // namespace taltu::fuzz
