// A Linux shell called through the system's sshd or telnetd on 127.0.0.1, and the same shell
// in a reference terminal (a plain tmux pane of the same size), for the tests that compare
// what a Unix program shows through Quillon with what it shows there.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "tmux_harness.h"

namespace quillon::e2e {

constexpr int kRows = 24;  // the emulation area; Quillon's 25th row is its status line

enum class Transport { Ssh, Telnet };

// True when sshd, telnetd, ssh-keygen, bash and these programs are installed.
bool HaveHostTools(const std::vector<std::string>& programs);

// The host's side: a home with the files the programs open (numbers.txt, prog.c) and the
// shell every call and the reference terminal run (bash without start-up files, prompt "$ ",
// C locale). The shell notes the TERM it was given in `dir`/terms.
struct UnixHostFiles {
  UnixHostFiles();
  TempDir tmp{"unixhost"};
  std::string dir = tmp.path.parent_path().string();
  std::string home = dir + "/home";
  std::string shell;
};

// Quillon calling the host, and the reference terminal beside it; both at the shell's prompt
// once Dial has passed.
class UnixHostCall {
 protected:
  // Starts Quillon with `options` (PATH gets the ssh wrapper for an ssh call), picks the
  // emulation with `chooseEmulation` on the terminal-type menu (Alt-T), dials the host, waits
  // for the prompt; then starts the reference terminal with TERM=`term`.
  void Dial(Transport transport, const std::string& term, SessionOptions options,
            const std::function<void(TmuxSession&)>& chooseEmulation);

  // The same text typed in both terminals (one write each), the same keys pressed.
  void Type(const std::string& text);
  void Key(const std::string& name);

  UnixHostFiles host_;
  std::unique_ptr<SshSetup> ssh_;
  std::unique_ptr<TmuxSession> quillon_;
  std::unique_ptr<TmuxSession> reference_;
  std::unique_ptr<InetdPeer> peer_;
};

}  // namespace quillon::e2e
