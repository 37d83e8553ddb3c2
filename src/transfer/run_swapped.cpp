/*
 * Starts child programs and puts the terminal back as it was afterwards. The overload taking a
 * whole command line only builds the argument list and passes it to the other, which saves screen,
 * window, cursor and colours, calls SwapExec and restores them. SwapExec does the run itself and
 * lends the serial line for as long as the child lasts.
 */
#include "transfer/run_swapped.h"

#include "screen/field.h"
#include "transfer/macros.h"

namespace quillon {

std::string ShellProgram(const Dos& dos) {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    std::string value = dos.GetEnv(name);
    if (!value.empty()) return value;
  }
  return "/bin/sh";
}

bool Swapper::SwapInit() {
  if (ready_) return false;
  ready_ = true;
  return true;
}

int Swapper::SwapExec(const std::vector<std::string>& argv, const ChildOptions& options) {
  // A blank program name is turned away here, before the line is lent.
  if (argv.empty() || argv[0].find_first_not_of(" \t") == std::string::npos) return kNothingToRun;
  ChildRequest request{argv, options.workDir, -1};
  if (options.linePort >= 0) request.lineFd = p_.fossil.ChildLineFd(options.linePort);
  const ChildResult result = p_.child.Run(request);
  // The loan ends whether or not the child started; a failed start leaves lastExitCode_ from the
  // earlier run.
  if (request.lineFd >= 0) p_.fossil.EndChildLine(options.linePort);
  if (result.dosError == 0) lastExitCode_ = result.exitCode;
  return result.dosError;
}

int Swapper::RunSwapped(std::string_view program, std::string_view parameters, bool split,
                        const ChildOptions& options) {
  std::vector<std::string> argv;
  if (split) {
    argv = SplitArguments(program);
  } else {
    // The program stays one argument here, so a path with blanks in it survives.
    argv.emplace_back(program);
    for (std::string& arg : SplitArguments(parameters)) argv.push_back(std::move(arg));
  }
  return RunSwapped(argv, options);
}

int Swapper::RunSwapped(const std::vector<std::string>& argv, const ChildOptions& options) {
  TextConsole& con = p_.console;
  Video& video = p_.video;
  const Viewport view = con.viewport();
  const int x = con.WhereX(), y = con.WhereY();
  const std::uint8_t attr = con.TextAttr();
  const CursorShape shape = video.Shape();
  SavedRect screen;
  wm_.SaveRect(0, 0, video.Cols() - 1, video.Rows() - 1, screen);

  // ClrScr clears only the current window, hence the full-screen window first.
  con.SetWindow(1, 1, video.Cols(), video.Rows());
  con.ClrScr();
  const int result = SwapExec(argv, options);
  if (result != 0) ErrorBox(wm_, kSwapError);

  // Back to the caller's own output window (a split screen keeps its part).
  con.ClrScr();
  con.SetViewport(view);
  wm_.RestoreRect(screen);
  con.SetTextAttr(attr);
  // Cursor positions count from the window's corner, so this has to follow SetViewport.
  con.GotoXY(x, y);
  video.SetShape(shape);
  // Starts the emulation afresh, so a sequence cut off by the run swallows nothing later.
  emulations_.SelectEmulation(session_.terminalType);
  return result;
}

}  // namespace quillon
