#pragma once
// The busy cursor for as long as an instance lives: work that keeps the
// user-interface thread for a noticeable time shows that the program is on it.

#include <QGuiApplication>

namespace views {

class CBusyCursor final {
public:
    CBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    CBusyCursor(const CBusyCursor&) = delete;
    CBusyCursor& operator=(const CBusyCursor&) = delete;
};

} // namespace views
