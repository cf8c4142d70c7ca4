// Whole files read and written in one go, for tests and tools around the program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace taltu::testing {

using Bytes = std::vector<std::uint8_t>;

// The bytes of the file; false when it cannot be opened or read.
bool TryReadAll(const std::filesystem::path& path, Bytes& bytes);
// The bytes of the file; empty when it cannot be read.
Bytes ReadAll(const std::filesystem::path& path);
std::string ReadAllText(const std::filesystem::path& path);

// Creates or replaces the file with exactly these bytes; false on any failure.
bool TryWriteAll(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// The same, throwing std::runtime_error naming the file on failure.
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
void WriteTextFile(const std::filesystem::path& path, std::string_view text);

// Appends the bytes of any byte container (an encoded record) to to.
template <typename Container>
void Append(Bytes& to, const Container& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

}  // namespace taltu::testing
