// The new files that a file replacement writes beside its target: their
// names, which say whose they are, and the removal of those that a process
// killed while saving left behind.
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

// The same for the folder that holds `file` (which need not exist). Start-up
// runs it for the folders of the recent files, so that a save killed midway
// leaves nothing behind beyond the next start, even when no save follows.
void RemoveStaleTemporariesBeside(const std::string& file);
