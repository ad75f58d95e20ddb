/*
 * Splits at the last slash, so "a/b/" gives the folder "a/b/" and an empty name.
 */
#include "framework/core/PathParts.h"

PathParts SplitPath(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return {std::string(), path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string PathParts::Folder() const {
  if (folderPrefix.empty()) return ".";
  // Cutting the root's only slash would leave an empty path.
  if (folderPrefix.size() == 1) return folderPrefix;
  return folderPrefix.substr(0, folderPrefix.size() - 1);
}
