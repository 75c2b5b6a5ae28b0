#pragma once
// The pictures compiled into the program (res/crateloom.qrc).

namespace views {

// Makes the pictures available; a static library must ask for it. Safe to
// call more than once.
void InitResources();

} // namespace views
