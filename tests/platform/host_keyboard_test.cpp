/*
 * Runs a HostKeyboard on the read end of a pipe, so that bytes written by a test stand for typing
 * at the terminal. A test sends bytes, pumps the hub to move them into the keyboard, and then
 * takes key words in the order typed. Time comes from a virtual clock handed to the keyboard, so
 * the ESC delay passes without sleeping.
 */
#include "platform/host_keyboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/io_hub.h"

namespace quillon {
namespace {

class HostKeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    keyboard_ = std::make_unique<HostKeyboard>(clock_, true, nullptr, fds_[0]);
    hub_.Add(keyboard_.get());
  }
  void TearDown() override {
    // The hub was given a bare pointer, so it must let go of it before the fixture destroys the
    // keyboard.
    hub_.Remove(keyboard_.get());
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void Send(const std::string& s) {
    ASSERT_EQ(write(fds_[1], s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }

  VirtualClock clock_;
  IoHub hub_;
  int fds_[2] = {-1, -1};
  std::unique_ptr<HostKeyboard> keyboard_;
};

TEST_F(HostKeyboardTest, KeysComeFromTheHubsPoll) {
  Send("a\x1b[A");
  EXPECT_FALSE(keyboard_->KeyPressed());  // nothing is read outside the hub
  hub_.Pump();
  ASSERT_TRUE(keyboard_->KeyPressed());
  EXPECT_EQ(keyboard_->ReadKeyWord(), 0x1E61);
  EXPECT_EQ(keyboard_->ReadKeyWord(), 0x4800);
  EXPECT_FALSE(keyboard_->KeyPressed());
}

// A word pasted in one read: the characters CP437 lacks come as text keys among the others.
TEST_F(HostKeyboardTest, TextKeysComeInOrderWithTheirText) {
  Send("a\u2014b\u20ac\xc3\xa9");
  hub_.Pump();
  std::string typed;
  while (keyboard_->KeyPressed()) {
    const std::uint16_t k = keyboard_->ReadKeyWord();
    typed += k == kTextKey ? "[" + std::string(keyboard_->KeyText()) + "]"
                           : std::string(1, static_cast<char>(k & 0xFF));
  }
  EXPECT_EQ(typed, "a[\u2014]b[\u20ac]\x82");
}

TEST_F(HostKeyboardTest, LoneEscSetsTheHubDeadline) {
  Send("\x1b");
  hub_.Pump();
  EXPECT_FALSE(keyboard_->KeyPressed());
  EXPECT_EQ(keyboard_->NextDeadlineMs(), KeyDecoder::kEscDelayMs);
  // No pump follows: KeyPressed itself has to notice from the clock that the ESC has waited long
  // enough.
  clock_.AdvanceMs(KeyDecoder::kEscDelayMs);
  ASSERT_TRUE(keyboard_->KeyPressed());
  EXPECT_EQ(keyboard_->ReadKeyWord(), 0x011B);
  EXPECT_EQ(keyboard_->NextDeadlineMs(), -1);
}

TEST_F(HostKeyboardTest, EndOfInputClosesAndStopsPolling) {
  close(fds_[1]);
  // TearDown skips a write end of -1, which keeps the descriptor from being closed twice.
  fds_[1] = -1;
  hub_.Pump();
  EXPECT_TRUE(keyboard_->Closed());
  std::vector<pollfd> fds;
  EXPECT_EQ(keyboard_->AddPollFds(fds), 0);
}

}  // namespace
}  // namespace quillon
