// fuzz_pack_board DIR CHAR OUT: packs a board directory (as mkboard writes it) into one
// input of the board fuzz target, with the name index file PCBNDX.<CHAR>.
#include <cstdio>
#include <string>

#include "tests/fuzz/board_input.h"
#include "tests/support/file_bytes.h"

int main(int argc, char** argv) {
  if (argc != 4 || std::string(argv[2]).size() != 1) {
    std::fputs("usage: fuzz_pack_board DIR CHAR OUT\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  taltu::fuzz::BoardInput board;
  board.indexChar = argv[2][0];
  if (!taltu::testing::TryReadAll(dir + "/USERS", board.users) ||
      !taltu::testing::TryReadAll(dir + "/USERS.INF", board.inf) ||
      !taltu::testing::TryReadAll(dir + "/PCBNDX." + board.indexChar, board.index)) {
    std::fprintf(stderr, "fuzz_pack_board: cannot read the board in %s\n", dir.c_str());
    return 1;
  }
  if (!taltu::testing::TryWriteAll(argv[3], taltu::fuzz::PackBoard(board))) {
    std::fprintf(stderr, "fuzz_pack_board: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
