#include "screen/log.h"

#include <cstdio>

#include "platform/file_read.h"
#include "screen/utils.h"

namespace quillon {

void SessionLog::WriteLog(std::string_view text) {
  if (!LogEnabled) return;
  std::string line;
  if (!text.empty()) line = "> " + TimeText(clock_) + "  " + CaretControls(text);
  if (line.size() > kMaxString) line.resize(kMaxString);
  line += "\r\n";

  // Opened and closed for every line; the close is checked too, as buffered data is
  // written then (a full disk shows up here).
  std::FILE* f = OpenForAppend(FileName());
  bool ok = f != nullptr;
  if (ok) ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  if (f != nullptr && std::fclose(f) != 0) ok = false;
  if (ok) return;

  console_.WriteLn("\xFE Can't LOG anymore !!!");
  LogEnabled = false;
}

}  // namespace quillon
