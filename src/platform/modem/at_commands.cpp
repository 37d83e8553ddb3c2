// Hayes AT commands as the virtual modem understands them.
// Accepts: lines starting with AT in any case (characters before it are ignored), ended by
// the S3 character, edited with S5; "A/" repeats the last line. Commands: A, D (the rest of
// the line is the dial string), E, H, I, O, Q, V, Z, Sn=v, Sn?, &F, &D; B, L, M, N, P, T, W,
// X, &C, &K, &S, &W are accepted and do nothing, so common initialisation strings work.
// Anything else gives ERROR and stops the line. Deliberate differences: lines longer than
// 255 characters give ERROR; "AT" may be written in any mix of case; ATO without a call
// gives NO CARRIER.
#include "platform/modem/at_commands.h"

#include <cctype>
#include <cstdio>

namespace quillon {

namespace {
constexpr std::size_t kMaxLine = 255;

// Reads a decimal number at `i` (none: 0).
int Number(const std::string& s, std::size_t& i) {
  long v = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    if (v < 100000) v = v * 10 + (s[i] - '0');
    ++i;
  }
  return static_cast<int>(v);
}

const char* ResultWord(AtResult r) {
  switch (r) {
    case AtResult::kOk:
      return "OK";
    case AtResult::kConnect:
      return "CONNECT";
    case AtResult::kRing:
      return "RING";
    case AtResult::kNoCarrier:
      return "NO CARRIER";
    case AtResult::kError:
      return "ERROR";
    case AtResult::kNoDialtone:
      return "NO DIALTONE";
    case AtResult::kBusy:
      return "BUSY";
    case AtResult::kNoAnswer:
      return "NO ANSWER";
    default:
      return "";
  }
}

int ConnectCode(long speed) {
  switch (speed) {
    case 1200:
      return 5;
    case 2400:
      return 10;
    case 4800:
      return 11;
    case 9600:
      return 12;
    case 19200:
      return 14;
    case 38400:
      return 28;
    default:
      return 1;
  }
}
}  // namespace

void AtCommands::Reset() {
  s_.fill(0);
  s_[kRingsToAnswer] = 0;
  s_[kEscape] = '+';
  s_[kCr] = '\r';
  s_[kLf] = '\n';
  s_[kBs] = 8;
  s_[6] = 2;
  s_[kWaitCarrier] = 50;
  s_[8] = 2;
  s_[9] = 6;
  s_[10] = 14;
  s_[11] = 95;
  s_[kGuard] = 50;
  echo_ = factoryEcho_;
  verbose_ = true;
  quiet_ = false;
  dtrMode_ = 2;
}

void AtCommands::AppendLine(const std::string& text, std::vector<std::uint8_t>& out) const {
  out.push_back(s_[kCr]);
  out.push_back(s_[kLf]);
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(s_[kCr]);
  out.push_back(s_[kLf]);
}

void AtCommands::AppendResult(AtResult r, long speed, std::vector<std::uint8_t>& out) const {
  if (quiet_ || r == AtResult::kPending) return;
  if (verbose_) {
    std::string text = ResultWord(r);
    if (r == AtResult::kConnect && speed > 0) text += " " + std::to_string(speed);
    AppendLine(text, out);
  } else {
    const int code = r == AtResult::kConnect ? ConnectCode(speed) : static_cast<int>(r);
    const std::string text = std::to_string(code);
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(s_[kCr]);
  }
}

void AtCommands::Feed(std::uint8_t b, AtHost& host, std::vector<std::uint8_t>& out, bool alsoEcho) {
  if (echo_ || alsoEcho) {
    if (b == s_[kBs] && inLine_) {
      if (!line_.empty()) out.insert(out.end(), {s_[kBs], ' ', s_[kBs]});
    } else {
      out.push_back(b);
    }
  }
  if (!inLine_) {
    if (sawA_ && (b == 'T' || b == 't')) {
      inLine_ = true;
      line_.clear();
      overflow_ = false;
    } else if (sawA_ && b == '/') {
      sawA_ = false;
      AppendResult(Execute(lastLine_, host, out), 0, out);
      return;
    }
    sawA_ = b == 'A' || b == 'a';
    return;
  }
  if (b == s_[kCr]) {
    inLine_ = sawA_ = false;
    if (overflow_) {
      AppendResult(AtResult::kError, 0, out);
      return;
    }
    lastLine_ = line_;
    AppendResult(Execute(line_, host, out), 0, out);
  } else if (b == s_[kBs]) {
    if (!line_.empty()) line_.pop_back();
  } else if (b >= 32 && b != 127) {
    if (line_.size() < kMaxLine) {
      line_.push_back(static_cast<char>(b));
    } else {
      overflow_ = true;
    }
  }
}

AtResult AtCommands::Execute(const std::string& line, AtHost& host,
                             std::vector<std::uint8_t>& out) {
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i++])));
    if (c == ' ') continue;
    switch (c) {
      case 'D':
        return host.Dial(line.substr(i));
      case 'A':
        return host.Answer();
      case 'O':
        Number(line, i);
        return host.Online();
      case 'E':
      case 'Q':
      case 'V': {
        const int v = Number(line, i);
        if (v > 1) return AtResult::kError;
        (c == 'E' ? echo_ : c == 'Q' ? quiet_ : verbose_) = v == 1;
        break;
      }
      case 'H':
        if (Number(line, i) == 0) host.HangUp();
        break;
      case 'Z':
        Number(line, i);
        host.HangUp();
        Reset();
        return AtResult::kOk;
      case 'I': {
        const int v = Number(line, i);
        AppendLine(v == 0 ? "Quillon virtual modem" : "Quillon telnet modem 1.0", out);
        break;
      }
      case 'S': {
        const int n = Number(line, i);
        if (n > 255 || i >= line.size()) return AtResult::kError;
        if (line[i] == '?') {
          ++i;
          char text[4];
          std::snprintf(text, sizeof text, "%03d", s_[n]);
          AppendLine(text, out);
        } else if (line[i] == '=') {
          ++i;
          const int v = Number(line, i);
          if (v > 255) return AtResult::kError;
          s_[n] = static_cast<std::uint8_t>(v);
        } else {
          return AtResult::kError;
        }
        break;
      }
      case '&': {
        if (i >= line.size()) return AtResult::kError;
        const char k = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i++])));
        const int v = Number(line, i);
        if (k == 'F') {
          Reset();
        } else if (k == 'D') {
          if (v > 3) return AtResult::kError;
          dtrMode_ = v;
        } else if (k != 'C' && k != 'K' && k != 'S' && k != 'W') {
          return AtResult::kError;
        }
        break;
      }
      case 'B':
      case 'L':
      case 'M':
      case 'N':
      case 'P':
      case 'T':
      case 'W':
      case 'X':
        Number(line, i);
        break;
      default:
        return AtResult::kError;
    }
  }
  return AtResult::kOk;
}

}  // namespace quillon
