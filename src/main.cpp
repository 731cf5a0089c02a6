// kvam: the interactive console system for nonlinear optimization.
//
// Options: --cp866 writes the console as CP866 bytes, --utf8 as UTF-8;
// by default a terminal gets UTF-8 and anything else the CP866 bytes.
#include <cstring>
#include <iostream>
#include <memory>

#include "common/exit.h"
#include "shell/kvam.h"
#include "textio/terminal_console.h"

int main(int argc, char** argv) {
  using kvam::TerminalConsole;
  TerminalConsole::Render render = TerminalConsole::Render::Auto;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--cp866") == 0) {
      render = TerminalConsole::Render::CP866;
    } else if (std::strcmp(argv[i], "--utf8") == 0) {
      render = TerminalConsole::Render::UTF8;
    } else {
      std::cerr << "usage: kvam [--cp866 | --utf8]\n";
      return 64;
    }
  }
  TerminalConsole::install_signal_handlers();
  TerminalConsole console(render);
  int status = 0;
  {
    auto system = std::make_unique<kvam::Kvam>(console);
    try {
      system->shell.QEGIN();
    } catch (const kvam::ProgramExit& e) {
      status = e.status;
    }
    try {
      system->text.flush_all();
    } catch (const kvam::ProgramExit&) {
    }
  }
  console.flush();
  console.restore();
  return status;
}
