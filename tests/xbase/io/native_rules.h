#pragma once
// Where the machine's file system behaves differently on each platform, as its tests expect
// it. One definition per platform (posix/, windows/).

namespace xbase::testing {

// Whether a rename may replace a file another handle has open. Windows refuses until that
// handle is closed; POSIX replaces the name and the handle keeps the old file.
bool renameReplacesOpenFiles();

// Whether a removed file's name stays until its last handle is closed (Windows) instead of
// going at once (POSIX).
bool removedNameStaysWhileOpen();

}  // namespace xbase::testing
