#pragma once
// The busy pointer for the length of a scope: whatever way the scope is left
// (an error included), the pointer it set is taken back.
#include <QApplication>
#include <QCursor>

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() {
        // A modal run may have reset every pointer already.
        if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
