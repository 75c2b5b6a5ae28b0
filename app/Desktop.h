#pragma once
// The hand-over to the desktop program behind a start without "-b", free of
// any toolkit, so that the batch build never loads one: "crateloom" hands the
// window over to a program of its own (gui/DesktopMain.cpp), which alone links
// the toolkit.

namespace app {

// In "crateloom": replaces the process with the desktop program, keeping its
// arguments, environment and standard streams. Returns only when that is not
// possible, after saying why on standard error; the exit status.
int StartDesktop(char** argv);

} // namespace app
