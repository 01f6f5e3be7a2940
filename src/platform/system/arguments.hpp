#pragma once
// The program's command line as UTF-8, the encoding of every text inside the program, and its
// standard output and error where the person who typed the command line sees them.

#include <string>
#include <vector>

namespace kelv::platform {

// Every argument, the program's name first, as UTF-8; call it first thing in main, with main's own
// argc and argv. On Linux that is argv as it stands. On Windows argv is in the ANSI code page,
// which holds only a small part of the world's letters (a folder named in Greek arrives as
// question marks), so the wide command line the system keeps is read instead. The Windows program
// is also one of the GUI subsystem, which the system starts without a console: this is where it
// takes the console of the program that started it (a command prompt), for standard output and
// error that lead nowhere, so what the command line answers (--help, --version, a mistake) is seen
// there. Output redirected to a file or a pipe stays where it was sent.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace kelv::platform
