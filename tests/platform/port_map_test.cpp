/*
 * Checks how a COM port number is turned into the backend behind it, and how the text file holding
 * those choices is read and rewritten. The fixture pairs a temporary directory with a fake
 * environment, and Map() ties both to a PortMap. Lookup() counts ports from 0, so port 0 is COM1
 * in the file and QUILLON_COM1 in the environment. Where both name a setting, the environment is
 * expected to win.
 */
#include "platform/port_map.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "temp_dir.h"

namespace quillon {
namespace {

class PortMapTest : public ::testing::Test {
 protected:
  void WriteFile(const std::string& name, const std::string& text) { tmp_.Write(name, text); }
  // The lambda searches env_ when it is called, so the map must not outlive the fixture. The
  // pointer it returns belongs to the string in env_ and dies when that entry changes.
  PortMap Map() {
    return PortMap(dir_, [this](const char* name) -> const char* {
      auto it = env_.find(name);
      return it == env_.end() ? nullptr : it->second.c_str();
    });
  }

  TempDir tmp_{"ports"};
  // Built from tmp_, so tmp_ has to stay declared above it.
  const std::string dir_ = tmp_.dir();
  std::map<std::string, std::string> env_;
};

TEST(PortSpec, Parse) {
  struct Case {
    const char* text;
    PortSpec expected;
  };
  // Outer blanks and a carriage return are dropped and keywords match in either case, but quotes
  // inside a command are kept. Text naming no backend, such as exec: without a command, gives the
  // default PortSpec.
  const Case cases[] = {
      {"/dev/ttyUSB0", {PortKind::Device, "/dev/ttyUSB0", ""}},
      {"  /dev/ttyS1 \r", {PortKind::Device, "/dev/ttyS1", ""}},
      {"modem", {PortKind::Modem, "", ""}},
      {"MODEM", {PortKind::Modem, "", ""}},
      {"exec:./bbs.sh", {PortKind::Exec, "./bbs.sh", ""}},
      {"exec: \"my board\" -n 1 ", {PortKind::Exec, "\"my board\" -n 1", ""}},
      {"EXEC:cat", {PortKind::Exec, "cat", ""}},
      {"exec:", {}},
      {"exec:   ", {}},
      {"modems", {}},
      {"ttyUSB0", {}},
      {"none", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePortSpec(c.text), c.expected) << c.text;
}

TEST_F(PortMapTest, OutOfTheBoxOnlyCom2IsTheModem) {
  PortMap map = Map();
  EXPECT_EQ(map.Lookup(1).kind, PortKind::Modem);
  for (int port : {0, 2, 3, 254, 255, 1000, -1}) EXPECT_EQ(map.Lookup(port).kind, PortKind::None);
}

TEST_F(PortMapTest, FileAndEnvironment) {
  WriteFile("QUILLON.PORTS",
            "# Ports of this machine\n"
            "com1 /dev/ttyUSB0\r\n"
            "COM2 none   # no modem here\n"
            "  COM3   exec:./bbs.sh -n 1  # my board\n"
            "#COM4 modem\n"
            "COM5 telnet\n"
            "COM0 modem\n"
            "COMX modem\n"
            "COM6 /dev/old\n"
            "COM6 /dev/new\n"
            "COM7 modem");            // no line end
  env_["QUILLON_COM1"] = "exec:cat";  // the environment wins
  env_["QUILLON_COM8"] = "";          // set but empty: no backend

  struct Case {
    int port;
    PortSpec expected;
  };
  // Port 2 takes its command from the file and carries dir_ in the third field; port 0 takes its
  // command from the environment and leaves that field empty. Port 5 is COM6, listed twice: the
  // later line wins.
  const Case cases[] = {
      {0, {PortKind::Exec, "cat", ""}},
      {1, {}},
      {2, {PortKind::Exec, "./bbs.sh -n 1", dir_}},
      {3, {}},
      {4, {}},
      {5, {PortKind::Device, "/dev/new", ""}},
      {6, {PortKind::Modem, "", ""}},
      {7, {}},
      {8, {}},
  };
  PortMap map = Map();
  for (const Case& c : cases) EXPECT_EQ(map.Lookup(c.port), c.expected) << "port " << c.port;

  env_["QUILLON_COM2"] = "modem";
  EXPECT_EQ(Map().Lookup(1).kind, PortKind::Modem);
}

TEST_F(PortMapTest, FileIsReadAtEveryLookup) {
  PortMap map = Map();
  EXPECT_EQ(map.Lookup(2).kind, PortKind::None);
  // The same map must notice a file that appears after its first lookup, here with the name in
  // another letter case.
  WriteFile("Quillon.ports", "COM3 modem\n");
  EXPECT_EQ(map.Lookup(2).kind, PortKind::Modem);
}

TEST(PortsFile, UpdateKeepsEveryOtherLine) {
  struct Case {
    const char* text;
    std::map<std::string, std::string> set;
    const char* expected;
  };
  // A changed key is rewritten where it first stood, its later duplicate goes, and a missing last
  // line end is added. An empty value removes the key, and a new key is appended.
  const Case cases[] = {
      {"", {{"COM1", "modem"}}, "COM1 modem\n"},
      {"# mine\ncom1 /dev/ttyS0 # cable\nCOM1 x\nCOM5 modem",
       {{"COM1", "exec:cat"}},
       "# mine\nCOM1 exec:cat\nCOM5 modem\n"},
      {"COM3 modem\nLISTEN 23\n",
       {{"COM3", ""}, {"RATE_LIMIT", "on"}},
       "LISTEN 23\nRATE_LIMIT on\n"},
      {"COM2 modem\n", {{"COM4", ""}}, "COM2 modem\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(UpdatePortsFile(c.text, c.set), c.expected) << c.text;
}

TEST(PortsFile, ModemSettings) {
  struct Case {
    const char* listen;
    const char* rate;
    int port;
    bool raw;
    bool limit;
  } cases[] = {
      {"2323", "on", 2323, false, true},    {" 2323/raw ", "ON", 2323, true, true},
      {"2323/tcp", "off", 0, false, false}, {"0", "", 0, false, false},
      {"65536", "yes", 0, false, false},    {"", "on ", 0, false, true},
  };
  for (const Case& c : cases) {
    const ModemSettings m = ParseModemSettings(c.listen, c.rate);
    EXPECT_EQ(m.listenPort, c.port) << c.listen;
    EXPECT_EQ(m.listenRaw, c.raw) << c.listen;
    EXPECT_EQ(m.rateLimit, c.limit) << c.rate;
  }
}

TEST_F(PortMapTest, ModemSettingsFromTheFileTheEnvironmentWins) {
  WriteFile("QUILLON.PORTS", "LISTEN 2323/raw\nRATE_LIMIT on\n");
  ModemSettings m = Map().Modem();
  EXPECT_EQ(m.listenPort, 2323);
  EXPECT_TRUE(m.listenRaw);
  EXPECT_TRUE(m.rateLimit);
  // 4000 replaces the whole of 2323/raw, so the raw flag is not carried over from the file.
  env_["QUILLON_LISTEN"] = "4000";
  env_["QUILLON_RATE_LIMIT"] = "off";
  m = Map().Modem();
  EXPECT_EQ(m.listenPort, 4000);
  EXPECT_FALSE(m.listenRaw);
  EXPECT_FALSE(m.rateLimit);
}

}  // namespace
}  // namespace quillon
