#pragma once

#include <string>
#include <string_view>

// Puts a file with exactly these bytes at the path, or changes nothing there. The bytes go to
// a new file beside the path, which is flushed to the disk and then renamed over the path, so
// a full disk or a failing close never leaves a cut-off file, and a file already at the path
// is replaced only by a complete one (it keeps its permissions). False when any step fails;
// the new file is then removed again. A file at the path that may not be written is refused,
// as opening it for writing would be.
bool ReplaceFileContent(const std::string& path, std::string_view bytes);
