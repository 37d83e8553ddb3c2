#include "platform/dir_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_dir.h"

namespace quillon {
namespace {

TEST(DirLock, OneHolderAtATime) {
  TempDir d("lock");
  {
    DirLock first, second;
    EXPECT_EQ(first.Acquire(d.dir()), DirLock::Result::Locked);
    EXPECT_TRUE(d.Has(kLockFileName));
    EXPECT_EQ(second.Acquire(d.dir()), DirLock::Result::InUse);
  }
  DirLock again;
  EXPECT_EQ(again.Acquire(d.dir()), DirLock::Result::Locked);
}

// A holder that dies without a word (SIGKILL) frees the directory; the lock file that
// stays behind does not hold it.
TEST(DirLock, ReleasedWhenTheHolderDies) {
  TempDir d("lock");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    DirLock held;
    const char r = held.Acquire(d.dir()) == DirLock::Result::Locked ? 'y' : 'n';
    (void)!write(ready[1], &r, 1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char r = 0;
  ASSERT_EQ(read(ready[0], &r, 1), 1);
  close(ready[0]);
  ASSERT_EQ(r, 'y');
  {
    DirLock mine;
    EXPECT_EQ(mine.Acquire(d.dir()), DirLock::Result::InUse);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  DirLock mine;
  EXPECT_EQ(mine.Acquire(d.dir()), DirLock::Result::Locked);
}

// A directory where the lock file cannot be made holds no lock and stops nobody.
TEST(DirLock, NoLockFileNoLock) {
  TempDir d("lock");
  DirLock lock;
  EXPECT_EQ(lock.Acquire(d.File("missing/")), DirLock::Result::NoLock);
}

}  // namespace
}  // namespace quillon
