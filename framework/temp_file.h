// Files written whole or not at all: the bytes go to a temporary file beside the target, which
// then takes the target's place. The two steps differ between POSIX and Windows.
#pragma once

#include <string>

namespace tovik {

// The template of a temporary file beside `target`: a hidden name made of the target's name and
// ".tmp-XXXXXX". The target's name is cut (at a character boundary) so that the temporary name
// stays short whatever the target's length: a name near the file system's limit still works.
std::string TempPathBeside(const std::string& target);

// Creates a new file from a template ending in "XXXXXX" (replaced in place), open for binary
// writing with the usual permissions. Returns the descriptor, or -1 with errno set.
int OpenTempFile(std::string& pathTemplate);

// Moves `from` to `to`, replacing a file already there. False with errno set on failure.
bool MoveFileOver(const std::string& from, const std::string& to);

// True when both paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace tovik
