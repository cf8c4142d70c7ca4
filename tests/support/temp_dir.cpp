/*
 * Makes a uniquely named directory that lives as long as its object, with helpers to fill it.
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "tests/support/file_bytes.h"

namespace taltu::testing {

namespace fs = std::filesystem;

TempDir::TempDir(std::string_view prefix) {
  std::string name = "/tmp/" + std::string(prefix) + "-XXXXXX";
  // mkdtemp replaces the X characters in place, so name then holds the real path.
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + name);
  path_ = name;
  // mkdtemp creates the directory with mode 0700; this widens it to 0755.
  fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // With the error_code, a failed removal does not throw out of the destructor.
  fs::remove_all(path_, ignored);
}

std::string TempDir::Write(std::string_view name, std::string_view bytes) const {
  const std::string p = *this / name;
  fs::create_directories(fs::path(p).parent_path());
  WriteTextFile(p, bytes);
  return p;
}

std::string TempDir::MakeDir(std::string_view name) const {
  const std::string p = *this / name;
  fs::create_directories(p);
  return p;
}

}  // namespace taltu::testing
