// The new files that a file replacement writes beside its target: their
// names, which say whose they are, the notes that say where they are while
// they are written, and the removal of those that a process killed while
// saving left behind.
#pragma once

#include <sys/types.h>

#include <string>

// "<folder>/.page.bmp.vistrel-4711-3f9a1c07.tmp" for "<folder>/page.bmp" in
// process 4711: hidden from file lists, recognisably ours, with a random part.
std::string TemporaryNameBeside(const std::string& target);

// The process that made a file of that name (no folder), or 0 when the name
// is not one that TemporaryNameBeside makes.
pid_t OwnerOfTemporaryName(const std::string& name);

// Removes from the folder open as folderFd the new files of replacements
// that will never finish: named by TemporaryNameBeside, made by a process
// that no longer runs, regular files of this user, and locked by nobody (the
// writing process holds a lock on its new file). Anything else is left alone.
void RemoveStaleTemporaries(int folderFd);

// The same for the folder that holds `file` (which need not exist).
void RemoveStaleTemporariesBeside(const std::string& file);

// ---- notes: where the new files are while they are written -----------------

// The folder (made when first needed, for this user only) in which each
// replacement notes the path of its new file before it creates it, removing
// the note when the new file is renamed or removed. Empty, the default:
// nothing is noted.
void SetTemporaryNotesFolder(const std::string& folder);
// "$XDG_STATE_HOME/<program>/unfinished-saves" (~/.local/state without it);
// empty without a home folder.
std::string DefaultTemporaryNotesFolder(const std::string& program);

// The note of one replacement's new file, kept for the object's life.
// Noting can fail (a full disk, no notes folder): the save goes on without it.
class TemporaryNote {
 public:
  TemporaryNote() = default;
  ~TemporaryNote();
  TemporaryNote(const TemporaryNote&) = delete;
  TemporaryNote& operator=(const TemporaryNote&) = delete;

  // Notes `temporary` (taken from the working folder when relative), in
  // place of what was noted before.
  void Note(const std::string& temporary);

 private:
  std::string m_notePath;
};

// Start-up: removes the new files that the notes of processes no longer
// running name, each only where it still passes every check of
// RemoveStaleTemporaries, and those notes. Notes of running processes and
// anything in the folder that is not a note of ours stay.
void RemoveNotedTemporaries();
