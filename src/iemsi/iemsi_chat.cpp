// The split-screen IEMSI chat: what the board sends appears raw in the upper area (no
// emulation, so a bell rings whatever the remote-noise setting says), what the user types
// is echoed in the lower area and sent as typed (on a UTF-8 call both ways in UTF-8). A
// line that reaches 75 characters has its last word moved to the next line on both sides.
#include "emulation/common.h"
#include "iemsi/iemsi.h"
#include "platform/cp437.h"
#include "screen/utils.h"

namespace quillon {

namespace {

constexpr std::size_t kWrapAt = 75;

struct Pos {
  int x = 1, y = 1;
};

// What clears the rest of the line on the board's side, in the session's terminal language.
std::string_view EraseToEol(std::uint8_t terminalType) {
  switch (terminalType) {
    case 3:
    case 4:
      return "\x1b[K";
    case 5:
      return "\x16\x07";
    case 6:
      return "\x1b[0K";
    case 7:
      return "\x1bK";
    default:  // Debug, TTY, External
      return "";
  }
}

}  // namespace

void Iemsi::SendAndShow(std::string_view s) {
  if (session_.utf8)
    Send(Cp437ToUtf8(s));
  else
    Send(s);
  p_.console.Write(s);
}

// A key in the local area at the local cursor; true when it ends the chat.
bool Iemsi::ChatKey(const Key& k, bool remoteStarted, std::string& line) {
  TextConsole& con = p_.console;
  if (k.extended) return false;  // extended keys do nothing here
  switch (k.code) {
    case key::Backspace:
      if (!line.empty()) {
        SendAndShow("\b \b");
        line.pop_back();
      }
      return false;
    case key::Tab:  // shown and kept in the line, not sent
      if (line.size() + 8 <= kWrapAt) {
        con.Write("        ");
        line.append(8, ' ');
      }
      return false;
    case key::Esc:
      if (p_.fossil.Carrier(session_.port) && remoteStarted) Send(kEmsiTch);
      return true;
    case key::Enter:
      con.WriteLn();
      Send("\r");
      line.clear();
      return false;
    default:
      break;
  }
  const char c = static_cast<char>(k.code);
  line.push_back(c);
  SendAndShow(std::string_view(&c, 1));
  if (line.size() != kWrapAt) return false;
  // The last word moves to a new line on both sides. j: the first position (1-based)
  // after the last blank among 1..74, or 1 when there is none (the whole line moves).
  std::size_t j = kWrapAt;
  while (j > 1 && line[j - 2] != ' ') --j;
  for (std::size_t i = j; i <= kWrapAt; ++i) SendAndShow("\b");
  con.ClrEol();
  Send(EraseToEol(session_.terminalType));
  Send("\r");
  con.WriteLn();
  line.erase(0, j - 1);
  SendAndShow(line);
  return false;
}

void Iemsi::IemsiChat(bool remoteStarted) {
  const int port = session_.port;
  if (remoteStarted) {
    Send(kEmsiAck);
    log_.WriteLog("IEMSI: Chat invoked");
  }
  TextConsole& con = p_.console;
  const int cols = p_.video.Cols(), rows = p_.video.Rows();
  SavedRect saved;
  windows_.SaveRect(0, 0, cols - 1, rows - 1, saved);
  const std::uint8_t savedAttr = con.TextAttr();
  const int savedX = con.WhereX(), savedY = con.WhereY();
  const Viewport savedView = con.viewport();

  const int split = (rows / 3) * 2;  // the local area's header row
  con.SetWindow(1, 1, cols, rows - 1);
  con.ClrScr();
  const std::uint8_t head = windows_.Colours(1).frameAttr;
  windows_.ClearToEol(1, 1, head);
  windows_.WriteAt(1, 1, "  [REMOTE]  [" + remote.Operator.str() + "]", head);
  windows_.ClearToEol(1, split, head);
  windows_.WriteAt(1, split, "  [LOCAL]   [You]", head);
  con.SetTextAttr(15);

  Pos remotePos, localPos;
  auto enter = [&](int top, int bottom, const Pos& pos) {
    con.SetViewport(Viewport{1, top, cols, bottom});
    con.GotoXY(pos.x, pos.y);
  };
  auto remember = [&](Pos& pos) { pos = Pos{con.WhereX(), con.WhereY()}; };
  auto toLocal = [&] { enter(split + 1, rows - 1, localPos); };
  std::string line;
  chatIn_.Reset();
  toLocal();

  bool end = false;
  while (!end) {
    if (Stopping()) throw StopUnwind{};
    bool busy = false;
    if (p_.fossil.CharReady(port)) {
      busy = true;
      windows_.setup().CursorHide();
      const std::uint8_t ch = p_.fossil.Receive(port);
      enter(2, split - 1, remotePos);
      if (session_.utf8) {
        for (const LineChar& c : chatIn_.Decode({&ch, 1}))
          for (int k = 0; k < c.cellCount; ++k) TeletypeWrite(con, c.cells[k]);
      } else {
        TeletypeWrite(con, ch);
      }
      remember(remotePos);
      if (emsi_.TriggerFeed(ch) == emsi::EndChat) {
        Send(kEmsiAck);
        end = true;
      }
      toLocal();
      windows_.setup().CursorNormal();
    }
    if (!end && p_.keyboard.KeyPressed()) {
      busy = true;
      end = ChatKey(ReadKeyEx(p_), remoteStarted, line);
      remember(localPos);
    }
    if (statusTick) {
      statusTick();
      toLocal();
    }
    if (!busy && !end)
      IdleFor(statusTick ? CountdownRemainingMs(p_.clock, session_.statusCountdown) : kKeySliceMs);
  }

  windows_.RestoreRect(saved);
  con.SetViewport(savedView);
  con.GotoXY(savedX, savedY);
  con.SetTextAttr(savedAttr);
}

}  // namespace quillon
