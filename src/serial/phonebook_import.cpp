/*
 * Turns the text of a dialing list into phonebook entries in memory, then saves the result for a
 * command-line run. ParseList cuts the text into Board records, NumberFor checks each one and
 * rewrites it as a dial string, and ImportDialingList puts those not yet known into free entries
 * without touching a file. RunImportList does the reading and writing around it: list,
 * configuration and phonebook are loaded, a locked phonebook asks for its password, and the alias
 * file is saved before the phonebook.
 */
#include "serial/phonebook_import.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_set>

#include "config/config_file.h"
#include "platform/cp437.h"
#include "platform/file_read.h"
#include "platform/modem/dial_target.h"
#include "platform/replace_file.h"
#include "platform/secret_prompt.h"
#include "screen/utils.h"
#include "serial/phonebook.h"

namespace quillon {

namespace {

constexpr std::size_t kListLimit = 4 << 20;

// One section as text, trimmed but not yet checked. A key that was absent stays empty, which the
// later steps read as not given.
struct Board {
  std::string name, address, port, type, user, password, comment;
};

std::string Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return std::string(s.substr(first, last - first + 1));
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<Board> ParseList(std::string_view text) {
  // A UTF-8 byte order mark would otherwise stand before a "[" on the first line and hide that
  // section header.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<Board> boards;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      boards.emplace_back();
      boards.back().name = Trim(std::string_view(line).substr(1, line.size() - 2));
      continue;
    }
    const auto eq = line.find('=');
    if (boards.empty() || eq == std::string::npos) continue;
    const std::string key = Lower(Trim(std::string_view(line).substr(0, eq)));
    // Only the first "=" splits, so "Password=a=b" gives "a=b". A key repeated within a section
    // overwrites the earlier value.
    const std::string value = Trim(std::string_view(line).substr(eq + 1));
    Board& b = boards.back();
    if (key == "address") b.address = value;
    if (key == "port") b.port = value;
    if (key == "connectiontype") b.type = Lower(value);
    if (key == "username") b.user = value;
    if (key == "password") b.password = value;
    if (key == "comment") b.comment = value;
  }
  return boards;
}

bool HostChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

// A host name, an IPv4 address or an IPv6 address (then written in brackets).
bool ValidHost(const std::string& host, std::string& shown) {
  if (host.empty() || host.size() > 253 || host[0] == '-') return false;
  // A colon puts the text on the IPv6 path, where the characters are checked but not their
  // grouping. The brackets keep its colons apart from the one before a port: "::1" with port 2323
  // becomes "[::1]:2323".
  if (host.find(':') != std::string::npos) {
    for (char c : host)
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    shown = "[" + host + "]";
    return true;
  }
  if (!std::all_of(host.begin(), host.end(), HostChar)) return false;
  shown = host;
  return true;
}

bool ValidPort(const std::string& port) {
  // The length and digit tests must come before stoi, which then sees at most 99999 and cannot
  // throw.
  if (port.empty() || port.size() > 5) return false;
  if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const int v = std::stoi(port);
  return v >= 1 && v <= 65535;
}

// The number the virtual modem dials for the board; empty with why when there is none.
std::string NumberFor(Board b, std::string& why) {
  // "telnet://host:port" and "host:port" forms in Address= are understood too.
  if (const auto scheme = b.address.find("://"); scheme != std::string::npos)
    b.address.erase(0, scheme + 3);
  while (!b.address.empty() && b.address.back() == '/') b.address.pop_back();
  if (b.port.empty() && b.address.find(']') == std::string::npos &&
      std::count(b.address.begin(), b.address.end(), ':') == 1) {
    b.port = b.address.substr(b.address.find(':') + 1);
    b.address.resize(b.address.find(':'));
  }
  if (b.address.size() > 2 && b.address.front() == '[' && b.address.back() == ']')
    b.address = b.address.substr(1, b.address.size() - 2);
  std::string host;
  if (!ValidHost(b.address, host)) {
    why = "the address \"" + b.address + "\" is no host name";
    return {};
  }
  if (!b.port.empty() && !ValidPort(b.port)) {
    why = "the port \"" + b.port + "\" is no port number";
    return {};
  }
  const std::string& type = b.type;
  // Port 23 is left out, so a board listed with Port=23 and one listed without a port give the
  // same string and are recognised as one. The ssh branch does the same with 22, while raw keeps
  // whatever port is given.
  if (type.empty() || type == "telnet")
    return b.port.empty() || b.port == "23" ? host : host + ":" + b.port;
  if (type == "raw") return "raw:" + host + (b.port.empty() ? "" : ":" + b.port);
  if (type == "ssh") {
    std::string user;
    if (!b.user.empty()) {
      // An "@" or ":" in the name would blur where the user ends and the host begins, so only the
      // characters of a host name pass.
      if (b.user[0] == '-' || !std::all_of(b.user.begin(), b.user.end(), HostChar)) {
        why = "the user name \"" + b.user + "\" cannot be used";
        return {};
      }
      user = b.user + "@";
    }
    return "ssh:" + user + host + (b.port.empty() || b.port == "22" ? "" : ":" + b.port);
  }
  // The empty reason is a signal: ImportDialingList counts an empty number without a reason as
  // unsupported, and one with a reason as unusable.
  why.clear();  // a connection type the modem does not speak
  return {};
}

// What the list says, for the terminal: control characters become visible in caret
// notation ("^[" for ESC, "^?" for DEL); those of the C1 range and bytes that are no
// UTF-8 are written as "M-" and the caret form of their lower seven bits, as cat -v does.
std::string Shown(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    char32_t c = 0;
    const int n = DecodeUtf8(text, c);
    if (n > 0 && c >= 0x20 && c != 0x7F && (c < 0x80 || c >= 0xA0)) {
      out.append(text.substr(0, static_cast<std::size_t>(n)));
      text.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    // What gets here is a control character or a single byte that did not decode. U+009B gives
    // "M-" and then 0x9B & 0x7F = 0x1B, so it is shown as "M-^[".
    unsigned b = n > 0 ? static_cast<unsigned>(c) : static_cast<unsigned char>(text[0]);
    text.remove_prefix(n > 0 ? static_cast<std::size_t>(n) : 1);
    if (b >= 0x80) {
      out += "M-";
      b &= 0x7F;
    }
    const char low = static_cast<char>(b);
    out += CaretControls({&low, 1});
  }
  return out;
}

std::string Padded(std::string s, std::size_t n) {
  if (s.size() < n) s.append(n - s.size(), ' ');
  return s;
}

}  // namespace

// Works only on the image and the result; new alias lines are collected as text for the caller to
// save. Each board raises one counter and leaves one report line.
ImportResult ImportDialingList(std::string_view text, PhonebookImage& image,
                               const PhonebookEntry& defaults, const std::string& aliasText) {
  ImportResult r;
  AliasTable aliases(aliasText);
  // What the entries in use dial, to recognise boards that are there already.
  std::unordered_set<std::string> dialled;
  for (const PhonebookEntry& e : image.entries) {
    if (!e.Used()) continue;
    // An entry may hold an alias instead of an address. The address behind it is compared, so a
    // board stored under a short name is still recognised.
    const std::string alias = aliases.Lookup(e.Number.str());
    dialled.insert(Lower(alias.empty() ? e.Number.str() : alias));
  }
  // Only moves forward: the import fills entries and frees none, so those already passed need no
  // second look.
  int free = 0;
  for (Board& b : ParseList(text)) {
    if (b.name.empty()) b.name = b.address;
    const std::string name = Padded(b.name, 20);
    if (b.address.empty()) {
      ++r.noAddress;
      r.lines.push_back("Skipped  " + name + " no Address= line");
      continue;
    }
    std::string why;
    const std::string address = NumberFor(b, why);
    if (address.empty()) {
      ++(why.empty() ? r.unsupported : r.unusable);
      r.lines.push_back(
          "Skipped  " + name + " " +
          (why.empty() ? "connection type \"" + b.type + "\" is not supported" : why));
      continue;
    }
    if (dialled.count(Lower(address)) != 0) {
      ++r.present;
      r.lines.push_back("Present  " + name + " " + address);
      continue;
    }
    while (free < kPhonebookEntries && image.entries[free].Used()) ++free;
    if (free == kPhonebookEntries) {
      ++r.notAdded;
      r.lines.push_back("Full     " + name + " not added");
      continue;
    }
    std::string number = address;
    // "bbs.example.org:2323" has exactly 20 characters and fits; "raw:bbs.example.org:2323" has 24
    // and needs an alias.
    if (number.size() > kNumberMax) {
      number = NewAliasKey(b.name, aliases);
      aliases.Add(number, address);
      r.newAliases += number + "  " + address + "\n";
    }
    // The address goes in, not the alias, so a second section for the same board further down the
    // list is reported as present.
    dialled.insert(Lower(address));
    PhonebookEntry& e = image.entries[free];
    // This overwrites the whole entry, so it must come before the fields taken from the list.
    e = defaults;
    e.Name = Utf8ToCp437(b.name);
    e.Number = number;
    e.Password = Utf8ToCp437(b.password);
    e.Comment = Utf8ToCp437(b.comment);
    ++r.added;
    r.lines.push_back("Added    " + name + " " + number +
                      (number != address ? " (" + address + ", in " + kAliasFileName + ")" : "") +
                      " as entry " + std::to_string(free));
  }
  return r;
}

int RunImportList(const Dos& dos, const std::string& programDir, const std::string& listFile,
                  std::FILE* out, std::FILE* err) {
  const FileRead list = ReadRegularFile(listFile, kListLimit);
  if (!list.ok) {
    std::fprintf(err, "quillon: cannot read %s: %s\n", listFile.c_str(), list.Reason().c_str());
    return 1;
  }

  ConfigBlock config{};
  SetConfigDefaults(config, programDir, nullptr);
  const FileRead cfg =
      ReadRegularFile(dos.ResolveCase(programDir + kDefaultConfigFileName), sizeof config.record);
  if (cfg.ok) {
    // Cleared first, so that a file shorter than the record does not leave defaults standing
    // behind its bytes. The copy relies on the read limit above to stay inside the record.
    config.record = ConfigRecord{};
    std::memcpy(&config.record, cfg.data.data(), cfg.data.size());
  }

  const std::string bookName = dos.ResolveCase(programDir + kPhonebookFileName);
  PhonebookImage image{};
  const FileRead book = ReadRegularFile(bookName, sizeof image);
  if (book.ok)
    std::memcpy(&image, book.data.data(), book.data.size());
  else
    FillNewPhonebook(image, config.record);
  if (image.header.Locked.get()) {
    std::string answer;
    if (!AskSecretOnTerminal("Phonebook password: ", answer)) {
      std::fprintf(err,
                   "quillon: the phonebook %s is locked; its password is asked for on a "
                   "terminal\n",
                   bookName.c_str());
      return 1;
    }
    UpperCase(answer);
    const bool right = PhonebookPasswordMatches(image.header, answer);
    // Wiped before the result is acted on, so the typed text is cleared on both paths.
    WipeText(answer);
    if (!right) {
      std::fprintf(err, "quillon: wrong password entered; nothing was added\n");
      return 2;
    }
  }

  const std::string aliasName = dos.ResolveCase(programDir + kAliasFileName);
  const std::string aliasText = ReadAliasFile(programDir);
  const ImportResult r = ImportDialingList(list.data, image, NewEntry(config.record), aliasText);
  // Names and addresses come from the list, so control sequences in them are made visible instead
  // of reaching the terminal.
  for (const std::string& line : r.lines) std::fprintf(out, "%s\n", Shown(line).c_str());
  std::fprintf(out,
               "%d added, %d already in the phonebook, %d skipped (%d of a connection type "
               "Quillon cannot dial, %d without an address, %d with an unusable address)\n",
               r.added, r.present, r.unsupported + r.noAddress + r.unusable, r.unsupported,
               r.noAddress, r.unusable);
  if (r.notAdded > 0)
    std::fprintf(out, "The phonebook is full (%d entries): %d boards were not added.\n",
                 kPhonebookEntries, r.notAdded);
  if (r.added == 0) return 0;

  std::string error;
  if (!r.newAliases.empty() && aliasText.size() >= kAliasFileLimit) {
    // Read only in part: writing it back would lose the rest.
    std::fprintf(err, "quillon: %s is %zu bytes or more; nothing was added\n", aliasName.c_str(),
                 kAliasFileLimit);
    return 1;
  }
  // Aliases are saved first: if this write fails, the phonebook has not been touched, and no newly
  // saved entry can name an alias the file lacks.
  if (!r.newAliases.empty()) {
    std::string text = aliasText;
    if (!text.empty() && text.back() != '\n') text += "\n";
    text += "# added by quillon --import-list\n" + r.newAliases;
    if (!ReplaceFile(aliasName, text.data(), text.size(), error)) {
      std::fprintf(err, "quillon: %s; nothing was added\n", error.c_str());
      return 1;
    }
  }
  if (!ReplaceFile(bookName, &image, sizeof image, error)) {
    std::fprintf(err, "quillon: %s; nothing was added\n", error.c_str());
    return 1;
  }
  std::fprintf(out, "Saved %s\n", bookName.c_str());
  return 0;
}

}  // namespace quillon
