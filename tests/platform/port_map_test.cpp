#include "platform/port_map.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace quillon {
namespace {

class PortMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quillon-ports-XXXXXX";
    dir_ = std::string(mkdtemp(tmpl)) + "/";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + name, std::ios::binary) << text;
  }
  PortMap Map() {
    return PortMap(dir_, [this](const char* name) -> const char* {
      auto it = env_.find(name);
      return it == env_.end() ? nullptr : it->second.c_str();
    });
  }

  std::string dir_;
  std::map<std::string, std::string> env_;
};

TEST(PortSpec, Parse) {
  struct Case {
    const char* text;
    PortSpec expected;
  };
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
  WriteFile("Quillon.ports", "COM3 modem\n");
  EXPECT_EQ(map.Lookup(2).kind, PortKind::Modem);
}

}  // namespace
}  // namespace quillon
