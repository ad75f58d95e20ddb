// The plain words for why a file could not be used, one table for every
// message about a file error.
#pragma once

// Words for a file that could not be opened, read, written or closed
// ("the file does not exist"), or nullptr when the cause has none of its own
// and the message is to say what the operation was, or quote the system.
const char* FileUseReason(int cause, long osError);

// Words for a save that did not happen ("the folder it is to be saved in does
// not exist"), or nullptr when the system's own words are to be used.
const char* FileSaveReason(int cause, long osError);
