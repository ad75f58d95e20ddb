// The folder and the name of a path, worked out by bytes as the system does:
// everything up to the last '/' names the folder.
#pragma once

#include <string>

struct PathParts {
  // With its slash: "a/b/" for "a/b/c", "/" for "/c", empty for a bare name.
  std::string folderPrefix;
  // What follows the last slash: "c".
  std::string name;

  // The folder as a path of its own, to open or to show: "a/b", "/", or "."
  // for a bare name.
  std::string Folder() const;
};

PathParts SplitPath(const std::string& path);
