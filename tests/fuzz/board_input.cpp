#include "tests/fuzz/board_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace taltu::fuzz {
namespace {

constexpr std::string_view kIndexChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
  std::vector<std::uint8_t> Chunk() {
    std::uint32_t length = 0;
    for (int i = 0; i < 4 && pos_ < data_.size(); ++i) {
      length |= static_cast<std::uint32_t>(data_[pos_++]) << (8 * i);
    }
    return Take(length);
  }
  std::vector<std::uint8_t> Take(std::size_t length) {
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
    const auto ch = static_cast<char>(c);
    board.indexChar = kIndexChars.find(ch) != std::string_view::npos
                          ? ch
                          : kIndexChars[static_cast<std::size_t>(c) % kIndexChars.size()];
  }
  board.index = in.Rest();
  return board;
}

std::vector<std::uint8_t> PackBoard(const BoardInput& board) {
  std::vector<std::uint8_t> out;
  PutChunk(out, board.users);
  PutChunk(out, board.inf);
  out.push_back(static_cast<std::uint8_t>(board.indexChar));
  out.insert(out.end(), board.index.begin(), board.index.end());
  return out;
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::uint8_t buffer[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  return ok;
}

bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 && ok;
}

}  // namespace taltu::fuzz
