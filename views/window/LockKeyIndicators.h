#pragma once
// The CAP, NUM and SCRL panes of the status bar, lit while the lock key is
// on. They are shown only where the platform tells the lock states (X11).

class QStatusBar;

namespace views {

void AddLockKeyIndicators(QStatusBar& bar);

} // namespace views
