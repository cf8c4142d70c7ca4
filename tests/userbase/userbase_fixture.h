// Shared helpers of the userbase tests: temporary board directories, file bytes, the
// program-wide files opened the way start-up opens them, and exit codes of ProgramExit.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/process.h"
#include "userbase/board.h"

namespace taltu::testing {

using Bytes = std::vector<std::uint8_t>;

class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/taltu-ub-XXXXXX";  // short: paths are cut at 79 characters
    if (::mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <typename Array>
void Append(Bytes& to, const Array& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

// The exit code of the ProgramExit that fn throws, or -1 when it returns normally.
inline int ExitCodeOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const ProgramExit& e) {
    return e.code;
  }
  return -1;
}

// Opens UsersFile and InfFile of dir as start-up does; closes them again at the end of
// the test.
class BoardFilesTest : public ::testing::Test {
 protected:
  void OpenBoard(const std::string& dir) {
    {
      const ScopedShareMode readOnly(kShareReadOnly);
      OpenRecordFile(UsersFile, dir + "/USERS", 400);
    }
    const ScopedShareMode readWrite(kShareReadWrite);
    OpenRecordFile(InfFile, dir + "/USERS.INF", 1);
  }
  void TearDown() override {
    if (UsersFile.IsOpen()) CloseFile(UsersFile);
    if (InfFile.IsOpen()) CloseFile(InfFile);
  }
};

}  // namespace taltu::testing
