/*
 * Treats the scrollback and a copy of the live screen as one list of lines, with the oldest at
 * index 0, and shows a window onto it. The constructor copies the live rows, then Run alternates
 * between drawing and waiting for a key. While waiting, NextKey calls the receive hook through
 * Pump, which puts the live copy back, lets the hook work on it, copies the result and redraws the
 * view. The view's top line and the last match are indexes into the list, which Follow adjusts
 * after new text. Closing puts the live copy and the cursor back.
 */
#include "screen/scrollback_viewer.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "platform/cp437.h"
#include "screen/utils.h"

namespace quillon {

namespace {

// Limits what can be typed at the find prompt; Search separately refuses a text wider than the
// area.
constexpr std::size_t kSearchMax = 60;

// Folds only a to z (97 becomes 65), so accented CP437 letters must match exactly.
char Fold(std::uint8_t c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); }

class Viewer {
 public:
  // Turns the 1-based area into 0-based screen positions. With rows 1 to 24 of a 25-row screen,
  // the position line takes row 24 and 24 lines are visible. With rows 1 to 25 it takes the area's
  // last row, so liveRows_ is 25 and viewRows_ is 24. SaveLive needs these values, and MaxTop
  // needs the sizes, so both come after them.
  explicit Viewer(ScrollbackViewerContext& c)
      : c_(c), p_(c.wm.platform()), video_(p_.video), sb_(c.scrollback) {
    const Viewport& a = c_.area;
    left_ = a.x1 - 1;
    width_ = a.x2 - a.x1 + 1;
    top0_ = a.y1 - 1;
    liveRows_ = a.y2 - a.y1 + 1;
    // The position line goes on the row under the area (the status line) when there is
    // one, else on the area's last row.
    statusRow_ = a.y2 < video_.Rows() ? a.y2 : a.y2 - 1;
    viewRows_ = statusRow_ - top0_;
    SaveLive();
    savedShape_ = video_.Shape();
    savedX_ = video_.CursorX();
    savedY_ = video_.CursorY();
    pushedSeen_ = sb_.Pushed();
    sizeSeen_ = sb_.Size();
    top_ = MaxTop();
  }

  void Run() {
    for (;;) {
      Draw();
      const Key k = NextKey();
      // Must come before the key is looked at: on a leave request NextKey returns an empty Key
      // that nobody pressed.
      if (leave_) break;
      // A message stays on the position line until the next key, even when Pump redraws in
      // between.
      message_.clear();
      if (!k.extended) {
        if (k.code == key::Esc) break;
        const char ch = Fold(k.code);
        if (ch == 'F' || ch == '/') Search(true);
        if (ch == 'N') Search(false);
        if (ch == 'W') Write();
        continue;
      }
      switch (k.code) {
        case scan::Up:
          Move(-1);
          break;
        case scan::Down:
          Move(1);
          break;
        case scan::PgUp:
          Move(-viewRows_);
          break;
        case scan::PgDn:
          Move(viewRows_);
          break;
        case scan::Home:
          top_ = 0;
          break;
        case scan::End:
          top_ = MaxTop();
          break;
        default:
          break;
      }
    }
    RestoreLive();
    video_.SetCursor(savedX_, savedY_);
    video_.SetShape(savedShape_);
  }

 private:
  std::size_t Total() const { return sb_.Size() + static_cast<std::size_t>(liveRows_); }
  // The highest top line that still fills the view. With 100 scrollback lines, 24 live rows and 24
  // visible rows it is 100, so the view then shows exactly the live rows.
  std::size_t MaxTop() const {
    const auto rows = static_cast<std::size_t>(viewRows_);
    return Total() > rows ? Total() - rows : 0;
  }
  // Line i of scrollback + live screen; its cells start at the area's left column.
  const Cell* Line(std::size_t i) const {
    if (i < sb_.Size()) return sb_.Line(i);
    return &live_[(i - sb_.Size()) * static_cast<std::size_t>(width_)];
  }
  void Move(long delta) {
    const long t = static_cast<long>(top_) + delta;
    top_ = static_cast<std::size_t>(std::clamp<long>(t, 0, static_cast<long>(MaxTop())));
  }

  // Besides the area's rows this keeps the position line's row over the full screen width, because
  // DrawStatus overwrites that whole row, also outside the area.
  void SaveLive() {
    live_.resize(static_cast<std::size_t>(liveRows_ * width_));
    for (int r = 0; r < liveRows_; ++r)
      std::copy_n(video_.Row(top0_ + r) + left_, width_,
                  &live_[static_cast<std::size_t>(r * width_)]);
    statusLine_.assign(video_.Row(statusRow_), video_.Row(statusRow_) + video_.Cols());
  }
  void RestoreLive() {
    for (int r = 0; r < liveRows_; ++r)
      std::copy_n(&live_[static_cast<std::size_t>(r * width_)], width_,
                  video_.Row(top0_ + r) + left_);
    std::copy(statusLine_.begin(), statusLine_.end(), video_.Row(statusRow_));
    video_.Touch();
  }

  // Runs the receive path with the live screen in place, then takes it up again.
  ReceiveResult Pump() {
    // Has to be measured before the hook runs, since new lines raise MaxTop. A view at 100 of 100
    // would otherwise look scrolled back once three lines have come in and the maximum is 103.
    const bool following = top_ >= MaxTop();
    // The live screen is underneath only while the receive path runs; no frame shows it.
    video_.HoldFrames(true);
    const ReceiveResult r = ReceiveWithLiveScreen();
    if (r == ReceiveResult::Received) Follow(following);
    // Needed even when nothing arrived, because the live screen was put back over the view. On
    // Leave the live screen is left standing, as Run is about to close.
    if (r != ReceiveResult::Leave) Draw();
    video_.HoldFrames(false);
    if (r == ReceiveResult::Leave) leave_ = true;
    return r;
  }

  // The hook continues from the live cursor position, so that is set first and read back
  // afterwards. The new copy must be taken before anything draws the view again, or the received
  // text would be lost from it.
  ReceiveResult ReceiveWithLiveScreen() {
    RestoreLive();
    video_.SetCursor(savedX_, savedY_);
    const ReceiveResult r = c_.receive();
    savedX_ = video_.CursorX();
    savedY_ = video_.CursorY();
    SaveLive();
    return r;
  }

  // After new text: the view at the end stays at the end; any other view keeps its lines,
  // which move up by as many as the full ring dropped.
  void Follow(bool following) {
    newText_ = true;
    const std::uint64_t added = sb_.Pushed() - pushedSeen_;
    // Lines pushed minus the growth of the ring gives the lines that fell off the old end. If 10
    // were pushed and the size grew by 4, 6 were dropped, and each remaining line's index is 6
    // lower.
    const auto dropped = static_cast<std::size_t>(added - (sb_.Size() - sizeSeen_));
    pushedSeen_ = sb_.Pushed();
    sizeSeen_ = sb_.Size();
    if (following) {
      top_ = MaxTop();
    } else {
      top_ -= std::min(top_, dropped);
      match_ = match_ != kNoMatch && match_ >= dropped ? match_ - dropped : kNoMatch;
    }
  }

  // Keys go before received data. After Received it loops at once without the idle wait, so a
  // stream of incoming data is taken in without pauses; it sleeps only when there is neither a key
  // nor data.
  Key NextKey() {
    for (;;) {
      if (p_.keyboard.KeyPressed()) return ReadKeyEx(p_);
      if (c_.receive) {
        const ReceiveResult r = Pump();
        if (r == ReceiveResult::Leave) return Key{};
        if (r == ReceiveResult::Received) continue;
      }
      p_.idle.Wait(kKeySliceMs);
    }
  }

  void Draw() {
    const ColourSet& colours = c_.wm.Colours(1);
    for (int r = 0; r < viewRows_; ++r) {
      const std::size_t i = top_ + static_cast<std::size_t>(r);
      Cell* row = video_.Row(top0_ + r) + left_;
      if (i >= Total()) {
        std::fill_n(row, width_, Cell{' ', 7});
        continue;
      }
      std::copy_n(Line(i), width_, row);
      // Marks the match in the freshly copied row, so the stored line keeps its own colours.
      if (i == match_)
        for (std::size_t k = matchCol_;
             k < matchCol_ + search_.size() && k < static_cast<std::size_t>(width_); ++k)
          row[k].attr = colours.editAttr;
    }
    DrawStatus(colours.promptAttr);
    video_.SetShape(CursorShape::Hidden);
    video_.Touch();
  }

  // A prompt goes before a message, and a message before the position text.
  void DrawStatus(std::uint8_t attr) {
    std::string s;
    if (!prompt_.empty()) {
      s = prompt_;
    } else if (!message_.empty()) {
      s = " " + message_;
    } else {
      const std::size_t last = std::min(Total(), top_ + static_cast<std::size_t>(viewRows_));
      s = " Scrollback: lines " + std::to_string(top_ + 1) + "-" + std::to_string(last) + " of " +
          std::to_string(Total()) + (top_ >= MaxTop() ? " (live screen)" : "") +
          (newText_ ? "  * New text *" : "") +
          "   \x18\x19 PgUp PgDn Home End  F find  W write  Esc";
    }
    // Pads or cuts to the screen width, which the loop below relies on when it indexes s by
    // column.
    s.resize(static_cast<std::size_t>(video_.Cols()), ' ');
    Cell* row = video_.Row(statusRow_);
    for (int col = 0; col < video_.Cols(); ++col)
      row[col] = Cell{static_cast<std::uint8_t>(s[static_cast<std::size_t>(col)]), attr};
  }

  // Reads the text to find on the position line; false when cancelled with Esc.
  bool AskSearchText() {
    // Starts from the previous text, so Enter alone repeats that search. Typing changes only this
    // copy; Esc leaves search_ and the match as they were.
    std::string text = search_;
    for (;;) {
      prompt_ = " Find: " + text + "_";
      Draw();
      // Uses NextKey, so the receive hook keeps running during typing and may ask to leave here
      // too.
      const Key k = NextKey();
      if (leave_) return false;
      if (k.extended) continue;
      if (k.code == key::Esc) {
        prompt_.clear();
        return false;
      }
      if (k.code == key::Enter) break;
      if (k.code == key::Backspace || k.code == key::Del) {
        if (!text.empty()) text.pop_back();
      } else if (k.code >= 32 && text.size() < kSearchMax) {
        text.push_back(static_cast<char>(k.code));
      }
    }
    prompt_.clear();
    // A different text starts again from the bottom of the view, while the same text goes on above
    // the last match.
    if (text != search_) match_ = kNoMatch;
    search_ = text;
    return !search_.empty();
  }

  // The caller must make sure that col plus the length of the search text stays within the line.
  bool MatchesAt(const Cell* line, std::size_t col) const {
    for (std::size_t k = 0; k < search_.size(); ++k)
      if (Fold(line[col + k].ch) != Fold(static_cast<std::uint8_t>(search_[k]))) return false;
    return true;
  }

  // From the line above the last match (or the bottom of the view) towards older lines.
  void Search(bool ask) {
    if ((ask || search_.empty()) && !AskSearchText()) return;
    const auto w = static_cast<std::size_t>(width_);
    if (search_.size() > w) return;
    std::size_t from =
        match_ != kNoMatch ? match_ : std::min(Total(), top_ + static_cast<std::size_t>(viewRows_));
    while (from-- > 0) {
      const Cell* line = Line(from);
      // Tries the rightmost possible column first. With a width of 80 and 5 characters that is
      // column 75. The text is neither empty nor wider than the line here, so the subtraction
      // cannot wrap.
      for (std::size_t col = w - search_.size() + 1; col-- > 0;) {
        if (!MatchesAt(line, col)) continue;
        match_ = from;
        matchCol_ = col;
        const std::size_t half = static_cast<std::size_t>(viewRows_) / 2;
        top_ = std::min(MaxTop(), from > half ? from - half : 0);
        return;
      }
    }
    message_ = "Not found: " + search_;
    match_ = kNoMatch;
  }

  // Leaves the live screen showing; the Draw at the start of Run's next round brings the view back
  // with the message.
  void Write() {
    const std::string path =
        c_.saveDir + "scrollback-" + (c_.fileStamp ? c_.fileStamp() : "") + ".txt";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out.is_open()) {
      RestoreLive();  // the text takes the live rows from the screen
      out << ScrollbackText(sb_, video_, c_.area);
      // Closing before the test lets a failed final flush show up in good(). A file that did not
      // open has already set the fail state.
      out.close();
    }
    message_ = out.good() ? "Saved as " + path : "Couldn't write " + path;
  }

  static constexpr std::size_t kNoMatch = static_cast<std::size_t>(-1);

  ScrollbackViewerContext& c_;
  Platform& p_;
  Video& video_;
  Scrollback& sb_;
  int left_ = 0, width_ = 80, top0_ = 0, liveRows_ = 24, statusRow_ = 24, viewRows_ = 24;
  std::vector<Cell> live_, statusLine_;
  CursorShape savedShape_ = CursorShape::Normal;
  int savedX_ = 0, savedY_ = 0;
  std::uint64_t pushedSeen_ = 0;
  std::size_t sizeSeen_ = 0;
  std::size_t top_ = 0;
  bool newText_ = false, leave_ = false;
  std::string search_, prompt_, message_;
  std::size_t match_ = kNoMatch, matchCol_ = 0;
};

// Cells holding 0 count as blanks: they are trimmed at the end and become spaces inside the line.
// An empty row still gives a newline, so rows and text lines stay one to one.
void AppendLine(std::string& out, const Cell* cells, int width) {
  int end = width;
  while (end > 0 && (cells[end - 1].ch == ' ' || cells[end - 1].ch == 0)) --end;
  for (int i = 0; i < end; ++i)
    AppendUtf8(out, cells[i].ch == 0 ? U' ' : Cp437ToUnicode(cells[i].ch));
  out += '\n';
}

}  // namespace

// Reads the live rows straight from video, so the live screen must be in place when this is
// called.
std::string ScrollbackText(const Scrollback& sb, const Video& video, const Viewport& area) {
  std::string out;
  for (std::size_t i = 0; i < sb.Size(); ++i) AppendLine(out, sb.Line(i), Video::kCols);
  for (int r = area.y1 - 1; r < area.y2; ++r)
    AppendLine(out, video.Row(r) + area.x1 - 1, area.x2 - area.x1 + 1);
  return out;
}

// The Viewer keeps a reference to c, which as a by-value parameter lives until Run has returned.
void ViewScrollback(ScrollbackViewerContext c) { Viewer(c).Run(); }

}  // namespace quillon
