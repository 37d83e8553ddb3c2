// Replacing a file as a whole: a temporary file beside it is written and synced, then
// renamed over the old one, so a failure or a crash leaves either the old file or the new
// one, never a truncated one. The new file keeps the permissions of the old. A path that
// is a symbolic link saves into the link's target: the temporary file goes beside the
// target, which is replaced, and the link stays as it was.
#pragma once

#include <cstddef>
#include <string>

namespace quillon {

// On failure error says which file and why.
bool ReplaceFile(const std::string& path, const void* data, std::size_t size, std::string& error);

}  // namespace quillon
