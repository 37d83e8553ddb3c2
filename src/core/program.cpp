/*
 * Takes one run of the program from the command line words to the exit code. Help and version are
 * answered first and need no directory; the import needs the directory but no terminal; only the
 * full program takes over the terminal. The platform objects then live in an inner block around
 * Quillon::Main, with the keyboard and the terminal guard registered at the hub. Once that block
 * has ended, the terminal is given back and the farewell printed.
 */
#include "core/program.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "core/program_dir.h"
#include "core/quillon.h"
#include "platform/dir_lock.h"
#include "platform/host_display.h"
#include "platform/host_keyboard.h"
#include "platform/io_hub.h"
#include "platform/port_fossil.h"
#include "platform/posix_child_runner.h"
#include "platform/sdl_speaker.h"
#include "platform/terminal_guard.h"
#include "serial/phonebook_import.h"
#include "transfer/default_protocols.h"

namespace quillon {

std::string HelpText() {
  return "Quillon " + std::string(kVersion) +
         ", a terminal program for calling bulletin boards.\n"
         "\n"
         "Usage: quillon [word ...]   (each word may start with any switch character)\n"
         "  /PORT:n    use COM port n (1-based) for this run\n"
         "  /O         start offline: do not send the modem initialisation string\n"
         "  /QUIET     no connect alarm for this run\n"
         "  /CFG:x     use the configuration file QUILLONx.CFG\n"
         "  --import-list FILE  add the boards of an INI-style dialing list to the phonebook\n"
         "  --help     this text;  --version  the version\n"
         "\n"
         "Environment:\n"
         "  QUILLON_HOME     the program directory (default ~/.local/share/quillon/)\n"
         "  QUILLON_COMn     what COM port n is: a device path, 'modem' or 'exec:COMMAND'\n"
         "                   (also the file Quillon.ports there; COM2 is 'modem' by default)\n"
         "  QUILLON_LISTEN   a TCP port on 127.0.0.1 where the virtual modem takes calls\n"
         "  QUILLON_RATE_LIMIT  'on': the modem delivers no faster than the CONNECT speed\n"
         "  QUILLON_SOUND    'off' silences the speaker\n"
         "  QUILLON_DESCRIPTIONS  'off' leaves DESCRIPT.ION files alone\n";
}

int RunProgram(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  // The words are searched before anything else happens, so --help works anywhere on the line and
  // even while another Quillon holds the directory.
  for (const std::string& w : words) {
    if (w == "--help" || w == "-h") {
      std::fputs(HelpText().c_str(), stdout);
      return 0;
    }
    if (w == "--version") {
      std::printf("Quillon %s\n", kVersion);
      return 0;
    }
  }

  // A peer that goes away must end its call, not the program: writes to a closed pipe or
  // socket report EPIPE instead. Child programs get the default back.
  std::signal(SIGPIPE, SIG_IGN);

  SystemClock clock;
  Dos dos;
  const std::string programDir = FindProgramDir(dos);
  if (programDir.empty()) {
    std::fputs("Quillon: cannot make its program directory (set QUILLON_HOME).\n", stderr);
    return 1;
  }
  // Held until the program ends: a second Quillon (or an import) on the same directory
  // would write its own phonebook and configuration over this one's.
  DirLock lock;
  if (lock.Acquire(programDir) == DirLock::Result::InUse) {
    std::fprintf(stderr,
                 "Quillon: the program directory %s is in use by another Quillon.\n"
                 "Nothing was changed.\n",
                 programDir.c_str());
    return 1;
  }
  // Comes after Acquire, so a start that finds the directory in use copies nothing into it, as the
  // message above says.
  SeedProgramDir(dos, programDir, FindDataDir(dos));
  SeedProtocolFile(dos, programDir);
  // The word right after the switch is the file. The import returns before the terminal is
  // entered, so its messages go to plain stdout and stderr.
  if (const auto at = std::find(words.begin(), words.end(), "--import-list"); at != words.end()) {
    if (at + 1 == words.end()) {
      std::fputs("Usage: quillon --import-list FILE\n", stderr);
      return 1;
    }
    return RunImportList(dos, programDir, *(at + 1), stdout, stderr);
  }

  TerminalGuard guard;
  if (!guard.Enter()) {
    std::fputs("Quillon needs a terminal to run in.\n", stderr);
    return 1;
  }

  int code = 0;
  // Declared outside the block because Main fills it inside, while it is printed only after
  // guard.Leave().
  std::string farewell;
  {
    // Destruction runs backwards through these declarations, and the order matters: quillon must
    // come after console, because its destructor still detaches the scrollback from it.
    IoHub hub;
    Video video;
    TextConsole console(video);
    HostDisplay display(video, clock, guard);
    HostKeyboard keyboard(clock, guard.HostUtf8(), &guard);
    // A terminal too small for the screen shows a notice; keys would act unseen.
    display.noticeWayOut = "Make the window larger, or press Alt-X to quit";
    keyboard.onlyQuitWhileTooSmall = true;
    PortFossil fossil(hub, clock, PortMap(programDir));
    std::unique_ptr<Speaker> speaker = MakeHostSpeaker();
    PosixChildRunner child(hub, &guard);
    hub.Add(&guard);
    hub.Add(&keyboard);
    hub.SetFrameHook([&display](bool blocking) { display.Refresh(blocking); });

    Platform platform{clock, video, console, keyboard, fossil, hub, *speaker, child, dos};
    Quillon quillon(platform, CommandLine(words), programDir);
    // Quillon::Run throws StopUnwind when this turns true. Main catches it and still goes through
    // Shutdown, unless a fatal exit code is already set.
    quillon.stopRequested = [&] {
      return guard.StopRequested() || keyboard.Closed() || keyboard.QuitAsked();
    };
    hub.SetStopCheck(quillon.stopRequested);

    code = quillon.Main(farewell);
    // Main's loop is over and no further turn follows, so the final state of the screen is drawn
    // here.
    display.Refresh(true);
    // The keyboard ends with this block, so it leaves the hub while both still exist.
    hub.Remove(&keyboard);
    hub.Remove(&guard);
  }
  guard.Leave();
  std::fputs(farewell.c_str(), stdout);
  std::fflush(stdout);
  return code;
}

}  // namespace quillon
