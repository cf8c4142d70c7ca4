/*
 * Resolves the DOS-style path first, then makes the result absolute and tidies it as text.
 */
#include "platform/absolute_path.h"

#include <filesystem>
#include <system_error>

#include "platform/files.h"

namespace taltu {

std::string AbsoluteHostPath(std::string_view dosPath) {
  const std::filesystem::path host(ResolveHostPath(dosPath));
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(host, error);
  // Falls back to the resolved path, possibly still relative.
  if (error) return host.string();
  return absolute.lexically_normal().string();
}

}  // namespace taltu
