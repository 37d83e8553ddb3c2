/*
 * Checks how a protocol file is seeded into a home directory: the driver script has to be there,
 * three slots get a menu name, and a file that already exists is left alone. The steps depend on
 * their order, because the same home gains first the driver, then the seeded file, then foreign
 * contents.
 */
#include "transfer/default_protocols.h"

#include <gtest/gtest.h>

#include <cstring>

#include "config/config_file.h"
#include "screen_env.h"
#include "temp_dir.h"

namespace quillon {
namespace {

TEST(DefaultProtocols, NewHomeGetsLrzszAndExistingFilesStay) {
  TempDir home;
  Dos dos;
  EXPECT_FALSE(SeedProtocolFile(dos, home.dir())) << "no driver script, no file";
  home.Write(kLrzszDriver, "#!/bin/sh\n");

  ASSERT_TRUE(SeedProtocolFile(dos, home.dir()));
  const std::string image = home.Read(kProtocolFileName);
  // The image is a bare array of records. The size has to match before the copy below, which would
  // otherwise overrun or only partly fill the slots.
  ASSERT_EQ(image.size(), sizeof(ProtocolDef) * kProtocolSlots);
  ProtocolDef slots[kProtocolSlots];
  std::memcpy(slots, image.data(), image.size());
  const ProtocolDef& z = slots[0];
  EXPECT_EQ(z.MenuName.str(), "~Zmodem");
  EXPECT_EQ(z.HotKey, 'Z');
  EXPECT_EQ(z.DriverProgram.str(), home.dir() + kLrzszDriver);
  EXPECT_EQ(z.DownloadCmd.str(), "rz -vv -b -R -E");
  EXPECT_EQ(z.UploadCmd.str(), "sz -vv -b [UPFILE]");
  EXPECT_EQ(z.AutoDetect.str(), "**^XB00");
  EXPECT_TRUE(z.Batch.get());
  EXPECT_FALSE(z.CloseFossil.get());
  EXPECT_EQ(slots[1].MenuName.str(), "~Ymodem");
  EXPECT_EQ(slots[2].MenuName.str(), "~Xmodem");
  EXPECT_EQ(slots[2].DownloadCmd.str(), "rx -vv -b -R [ASKNAME]");
  EXPECT_TRUE(slots[3].MenuName.str().empty());

  // Never written over, whatever the case of the name.
  home.Write(kProtocolFileName, "mine");
  EXPECT_FALSE(SeedProtocolFile(dos, home.dir()));
  EXPECT_EQ(home.Read(kProtocolFileName), "mine");
  TempDir other;
  other.Write(kLrzszDriver, "#!/bin/sh\n");
  other.Write("quillon.pro", "old");
  EXPECT_FALSE(SeedProtocolFile(dos, other.dir()));
  // Has asks for the exact spelling, so this shows that no second file appeared beside
  // quillon.pro.
  EXPECT_FALSE(other.Has(kProtocolFileName));
}

}  // namespace
}  // namespace quillon
