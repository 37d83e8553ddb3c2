/*
 * Sets up one scripted bash that is reached twice: through Quillon over ssh or telnet, and
 * directly in a tmux pane. Both run in the same home on the same generated files, so equal input
 * can be compared screen by screen. Dial creates the two sessions that Type and Key write to, so
 * it has to pass first.
 */
#include "unix_host_harness.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace quillon::e2e {

bool HaveHostTools(const std::vector<std::string>& programs) {
  // One answer covers both transports: without telnetd the ssh calls are skipped too.
  if (!SshSetup::Available()) return false;
  for (const char* p : {"/usr/sbin/telnetd", "/bin/bash"})
    if (access(p, X_OK) != 0) return false;
  for (const std::string& p : programs)
    if (access(p.c_str(), X_OK) != 0) return false;
  return true;
}

UnixHostFiles::UnixHostFiles() {
  mkdir(home.c_str(), 0755);
  std::ofstream numbers(home + "/numbers.txt");
  // Padded to three digits, 7 as 007 and 42 as 042, so a row's text is also its line number.
  for (int i = 1; i <= 200; ++i) numbers << (i < 10 ? "00" : i < 100 ? "0" : "") << i << "\n";
  std::ofstream code(home + "/prog.c");
  for (int i = 1; i <= 60; ++i)
    code << "/* part " << i << " */\nint f" << i << "(int x) {\n  return x + " << i
         << "; // \"sum\"\n}\n";
  shell = dir + "/shell.sh";
  std::ofstream(shell) << "#!/bin/sh\necho \"$TERM\" >> " << dir << "/terms\nexport HOME=" << home
                       << " LANG=C LC_ALL=C PS1='$ ' PATH=/usr/local/bin:/usr/bin:/bin\n"
                          "unset PROMPT_COMMAND MAIL LESS LESSOPEN\ncd \"$HOME\"\n"
                          "exec bash --norc --noprofile -i\n";
  chmod(shell.c_str(), 0755);
}

void UnixHostCall::Dial(Transport transport, const std::string& term, SessionOptions options,
                        const std::function<void(TmuxSession&)>& chooseEmulation) {
  if (transport == Transport::Ssh) {
    ssh_ = std::make_unique<SshSetup>(false, host_.shell);
    ASSERT_TRUE(ssh_->ok);
    options.env["PATH"] = ssh_->path;
  }
  quillon_ = std::make_unique<TmuxSession>(options);
  TmuxSession& q = *quillon_;
  // The peer needs the session's home, so it starts after Quillon but before the dialling.
  peer_ = std::make_unique<InetdPeer>(
      q.home(), transport == Transport::Ssh
                    ? ssh_->sshd
                    : std::vector<std::string>{"/usr/sbin/telnetd", "-h", "-E", host_.shell});
  ASSERT_GT(peer_->port(), 0);
  ASSERT_TRUE(q.PastGreeting()) << q.Screen();
  q.Key("M-t");
  ASSERT_TRUE(q.WaitFor("Terminaltypes")) << q.Screen();
  chooseEmulation(q);
  // A failed ASSERT inside the callback leaves only the callback; this stops Dial as well.
  if (::testing::Test::HasFatalFailure()) return;
  q.Type("ATDT " +
         (transport == Transport::Ssh ? ssh_->Address(peer_->port())
                                      : "127.0.0.1:" + std::to_string(peer_->port())) +
         "\r");
  ASSERT_TRUE(q.WaitFor("CONNECT")) << q.Screen();
  ASSERT_TRUE(q.WaitUntil([&] { return Rows(q.Screen(), "$") >= 1; }, 20000)) << q.Screen();

  SessionOptions r;
  r.program = {"env", "TERM=" + term, host_.shell};
  r.rows = kRows;
  reference_ = std::make_unique<TmuxSession>(r);
  ASSERT_TRUE(reference_->WaitUntil([&] { return Rows(reference_->Screen(), "$") >= 1; }))
      << reference_->Screen();
}

// Returns without waiting for either screen, so callers poll before comparing.
void UnixHostCall::Type(const std::string& text) {
  quillon_->Type(text);
  reference_->Type(text);
}

void UnixHostCall::Key(const std::string& name) {
  quillon_->Key(name);
  reference_->Key(name);
}

}  // namespace quillon::e2e
