#include "framework/qt/ChosenPathBytes.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include <QFile>

namespace {

bool Exists(const std::string& path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

QString Shown(const std::string& bytes) {
  return QFile::decodeName(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

// The names, as bytes, of the entries of a folder that read as `shown`; for
// a folder on the way, only the entries that are folders.
std::vector<std::string> EntriesReadAs(const std::string& folder, const QString& shown, bool bFoldersOnly) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (Shown(name) != shown) continue;
    if (bFoldersOnly && !IsFolder(folder + '/' + name)) continue;
    names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

std::vector<std::string> SplitBytes(const std::string& path) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) return parts;
    start = slash + 1;
  }
}

}  // namespace

ChosenPath ChosenPathBytes(const QString& chosen, bool bExisting, const CString& suggested) {
  ChosenPath result;
  // A zero character would end the path early, and a lone surrogate is
  // written as the bytes of U+FFFD: neither names what was shown.
  if (chosen.isEmpty() || chosen.contains(QChar(u'\0')) || !chosen.isValidUtf16()) return result;
  const std::string encoded = QFile::encodeName(chosen).toStdString();
  if (!chosen.contains(QChar::ReplacementCharacter)) {
    // Text without U+FFFD is the one name whose bytes are its UTF-8.
    result.doubt = ChosenPath::Doubt::None;
    result.path = CString(encoded);
    return result;
  }
  if (!chosen.startsWith(u'/')) return result;

  const QStringList parts = chosen.split(u'/');
  const std::vector<std::string> proposed = suggested.IsEmpty() ? std::vector<std::string>() : SplitBytes(suggested.str());
  bool bAsProposed = !proposed.empty() && proposed.front().empty();  // both absolute
  std::string path;  // the bytes of the parts so far
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const QString& part = parts[i];
    const bool bLast = i + 1 == parts.size();
    std::string name = QFile::encodeName(part).toStdString();
    bAsProposed = bAsProposed && std::size_t(i) < proposed.size() && Shown(proposed[std::size_t(i)]) == part &&
                  (std::size_t(i) + 1 == proposed.size()) == bLast;
    if (bAsProposed) {
      name = proposed[std::size_t(i)];
    } else if (part.contains(QChar::ReplacementCharacter)) {
      const std::vector<std::string> found = EntriesReadAs(path, part, !bLast);
      if (found.size() > 1) {
        result.doubt = ChosenPath::Doubt::LookAlikes;
        return result;
      }
      // None: no entry the text could mean, and its own bytes name none.
      if (found.size() == 1) name = found.front();
    }
    path += '/';
    path += name;
  }
  result.doubt = ChosenPath::Doubt::None;
  result.path = CString(path);
  result.bUnaskedReplace = !bExisting && path != encoded && Exists(path);
  return result;
}
