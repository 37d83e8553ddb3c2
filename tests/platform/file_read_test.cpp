#include "platform/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace quillon {
namespace {

// Every kind of thing a name in the program directory can be: only regular files are
// read, nothing blocks on open, and nothing is read past the limit.
TEST(ReadRegularFile, TakesRegularFilesOnlyUpToTheLimit) {
  TempDir tmp{"read"};
  const std::string dir = tmp.dir();
  std::ofstream(dir + "small") << "abc";
  std::ofstream(dir + "large") << std::string(100, 'x');
  std::ofstream(dir + "empty");
  ASSERT_EQ(mkfifo((dir + "fifo").c_str(), 0600), 0);  // no writer: an open would block
  std::filesystem::create_symlink("/dev/zero", dir + "zero");
  std::filesystem::create_directory(dir + "folder");
  struct Case {
    const char* name;
    bool ok;
    int error;
    std::string data;
    bool cut;
  } cases[] = {
      {"small", true, 0, "abc", false},     {"large", true, 0, std::string(10, 'x'), true},
      {"empty", true, 0, "", false},        {"missing", false, ENOENT, "", false},
      {"fifo", false, EINVAL, "", false},   {"zero", false, EINVAL, "", false},
      {"folder", false, EINVAL, "", false},
  };
  for (const Case& c : cases) {
    const FileRead r = ReadRegularFile(dir + c.name, 10);
    EXPECT_EQ(r.ok, c.ok) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
    EXPECT_EQ(r.data, c.data) << c.name;
    EXPECT_EQ(r.cut, c.cut) << c.name;
    EXPECT_EQ(r.Reason().empty(), c.ok) << c.name;
  }
  EXPECT_EQ(ReadRegularFile(dir + "fifo", 10).Reason(), "not a regular file");
}

}  // namespace
}  // namespace quillon
