// A fresh directory under /tmp for one test, removed with everything in it at the end.
// Its name is short (/tmp/<prefix>-XXXXXX), because the program cuts paths at 79
// characters. It is open to other users, so that a test may run a part unprivileged.
#pragma once

#include <string>
#include <string_view>

namespace taltu::testing {

class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "taltu");
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::string& Path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

  // Creates the file name (and its directories) holding bytes; returns its path.
  std::string Write(std::string_view name, std::string_view bytes) const;
  // Creates the directory name and those above it; returns its path.
  std::string MakeDir(std::string_view name) const;

 private:
  std::string path_;
};

}  // namespace taltu::testing
