/*
 * Draws pop-up windows that show text and wait for a key. Each Show function passes a fill
 * function to InfoWindow, which runs it on the text console between opening and closing the
 * window, so the cursor and the prompt are handled in one place. ShowHelp reads its file before
 * any window opens and turns to an error box when that fails. General info mixes fixed labels with
 * the session's values and the names its caller passes in.
 */
#include "core/info_screens.h"

#include <initializer_list>
#include <sstream>
#include <string_view>

#include "core/status_line.h"
#include "platform/file_read.h"
#include "screen/field.h"
#include "screen/utils.h"

namespace quillon {

namespace {

// Goes both to OpenWindow and to Colours, so a changed number reaches the window and the text
// written in it together.
constexpr int kInfoSet = 1;
constexpr char kProductLine[] = "                       Vantorix Quillon package";

// Opens a window with the cursor hidden, lets fill write into it, waits for a key.
template <typename Fill>
void InfoWindow(WindowManager& wm, int x, int y, int width, int height, std::string_view title,
                Fill fill) {
  wm.setup().CursorHide();
  Window w;
  // When the window cannot be opened, fill does not run and no key is awaited, but the cursor
  // still comes back below.
  if (wm.OpenWindow(x, y, width, height, title, kInfoSet, w)) {
    fill(wm.platform().console);
    wm.PromptAnyKey(w);
    wm.CloseWindow(w);
  }
  wm.setup().CursorNormal();
}

void WriteLines(TextConsole& con, std::initializer_list<std::string_view> lines) {
  for (std::string_view l : lines) con.WriteLn(l);
}

}  // namespace

void ShowHelp(WindowManager& wm, const std::string& programDir, SessionLog* log) {
  constexpr char kNoHelp[] = "Sorry, no help available!";
  // Only 20 lines of at most 80 characters are shown: 64 KiB is plenty.
  const std::string path = wm.platform().dos.ResolveCase(programDir + kHelpFileName);
  const FileRead read = ReadRegularFile(path, 64 * 1024);
  // A failed read ends here without a help window: the box shows the short message, and only the
  // log names the path.
  if (!read.ok) {
    if (log) log->WriteLog(std::string(kNoHelp) + " " + path + ": " + read.Reason());
    ErrorBox(wm, kNoHelp);
    return;
  }
  std::istringstream file(read.data);
  InfoWindow(wm, 1, 1, 78, 22, "(Quillon 2.0 help)", [&](TextConsole& con) {
    std::string line;
    // The count is tested before getline, so a 21st line is not taken; a shorter file ends the
    // loop early.
    for (int n = 0; n < 20 && std::getline(file, line); ++n) {
      // getline removes only the "\n", so a file with CR LF line ends still has its "\r" here. It
      // must go before the length is measured, or a 78-character line would count as 79 and miss
      // the full-line test.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() > 80) line.resize(80);
      // A full line fills the window row; a line end would leave an empty row after it.
      if (line.size() == 78)
        con.Write(line);
      else
        con.WriteLn(line);
    }
  });
}

void ShowGeneralInfo(WindowManager& wm, const SessionState& s, const GeneralInfo& info) {
  const ColourSet& cs = wm.Colours(kInfoSet);
  std::string terminal = info.terminalName;
  // Without a name from the caller, the session's terminal type supplies one, less the trailing
  // blanks.
  if (terminal.empty()) {
    terminal = StatusTerminalName(s.terminalType);
    TrimRight(terminal);
  }
  const int rows = wm.platform().video.Rows();
  InfoWindow(wm, 1, 3, 78, 19, "(General Info)", [&](TextConsole& con) {
    // Returns to the text colour after the heading, so the setting lines that follow need no
    // attribute of their own.
    auto heading = [&](std::string_view text) {
      con.SetTextAttr(cs.lineAttr);
      con.WriteLn(text);
      con.SetTextAttr(cs.textAttr);
    };
    con.WriteLn();
    heading(" Current settings:");
    // Ports count from 0 in the session but from 1 on screen: port 1 is shown as 2, for COM2.
    con.WriteLn("   Comport        : " + IntToStr(s.port + 1));
    con.WriteLn("   Speed          : " + IntToStr(s.speed) + ", real: " + IntToStr(s.realSpeed));
    con.WriteLn(s.eightN1 ? "   Settings       : 8N1" : "   Settings       : 7E1");
    con.WriteLn("   TerminalType   : " + terminal);
    con.WriteLn("   Key file used  : " + info.keyFile + ".KEY");
    con.WriteLn(s.doorway ? "   Keyboard mode  : Raw (AVATAR/Doorway mode)"
                          : "   Keyboard mode  : Normal");
    con.WriteLn(std::string("   BackSpace sends: ") + (s.delAsBackspace ? "DEL" : "BackSpace"));
    con.WriteLn(std::string("   Bit 8 is       : ") + (s.stripBit8 ? "Stripped" : "Used"));
    con.WriteLn();
    heading(" Other info:");
    con.WriteLn("   Got resultstr  : " + s.lastResult);
    con.WriteLn("   Last called    : " + info.entryName);
    con.WriteLn("   Screenlength   : " + IntToStr(rows));
    // Neither 4DOS nor DESQview exists on this platform.
    con.WriteLn("   4Dos detected  : No 4Dos found..");
    con.WriteLn("   Desqview       : not used.");
  });
}

void ShowAbout(WindowManager& wm) {
  InfoWindow(wm, 1, 7, 76, 10, "(About)", [&](TextConsole& con) {
    con.SetTextAttr(wm.Colours(kInfoSet).lineAttr);
    WriteLines(con, {"", kProductLine, "", "", "                            Version: 2.0\xE2",
                     "                            Release: 8 Jun 1992", ""});
  });
}

void ShowCredits(WindowManager& wm) {
  InfoWindow(wm, 1, 7, 76, 10, "(Vantorix)", [&](TextConsole& con) {
    con.SetTextAttr(wm.Colours(kInfoSet).lineAttr);
    WriteLines(con,
               {"", kProductLine, "", "              Quillon project: https://quillon.example.org",
                "              Quillon is free software: you may use, copy and change it,",
                "              and pass it on under the same terms."});
  });
}

// Quillon::Startup shows this instead of the About window when today's date and the IEMSI birth
// date agree in their first five characters.
void ShowBirthday(WindowManager& wm) {
  InfoWindow(wm, 1, 7, 76, 11, "(Congratulations)", [&](TextConsole& con) {
    con.SetTextAttr(wm.Colours(kInfoSet).lineAttr);
    WriteLines(con, {"", "       According to your default IEMSI record it's your birthday today!",
                     "", "                      C O N G R A T U L A T I O N S ! !", "",
                     "         Vantorix Software"});
  });
}

}  // namespace quillon
