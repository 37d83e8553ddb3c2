// One call to the demo board: the IEMSI login or the name prompt, the welcome art, and the
// menu with messages, files, chat, a tune and Goodbye.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "board/line.h"
#include "board/screen_codes.h"

namespace quillon::board {

struct BoardOptions {
  std::FILE* log = nullptr;  // one line per event of the call; may be null
  std::string scratchBase;   // where the call's scratch directory is made; empty: /tmp
  int callNumber = 1;
  int loginSeconds = 60;  // a caller not logged in by then is hung up
};

// The program's path when it is on PATH and executable; empty when not.
std::string FindOnPath(const std::string& name);

// A writer of lines to the board's log, shared by the server and its calls.
void LogLine(std::FILE* log, const std::string& text);

class Session {
 public:
  Session(Line& line, BoardOptions options);
  ~Session();  // the scratch directory goes with the call
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs the call until Goodbye, the caller's loss or an idle caller. The reason it ended.
  std::string Run();

 private:
  bool Say(const std::string& text);  // CP437 text and codes
  int Key(int timeoutMs);             // -2: the call is over
  int LoginTimeUp();                  // says so and ends the call: -2
  bool WaitKey();
  std::string ReadText(int maxLen);  // echoed; empty on loss
  void Log(const std::string& text);

  void IemsiLogin();
  bool ReadIci(std::string& data);
  void ChooseTerminal();
  void MainMenu();
  void Messages();
  void Files();
  void Chat();
  void Tune();
  // Runs argv with the line as its standard input and output, in dir; true when it ended
  // with status 0. capBytes: the most the caller may send it.
  bool Relay(const std::vector<std::string>& argv, const std::string& dir, long capBytes);
  void Settle();

  Line& line_;
  BoardOptions options_;
  ScreenCodes codes_{false};
  bool terminalKnown_ = false;
  std::string name_;
  std::string scratch_;
  bool over_ = false;
  bool loggedIn_ = false;  // by IEMSI or with a name typed
  std::int64_t loginUntil_ = 0;
  std::string reason_ = "caller gone";
};

}  // namespace quillon::board
