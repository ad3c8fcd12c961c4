#pragma once
// Tab kept inside one part of the window (an open overlay, the open drawer).

class QWidget;

namespace tivu
{

// Moves the keyboard focus to the next (or, with next false, the previous)
// widget inside scope that Tab reaches, going round at the ends, and returns
// it; nullptr when scope holds none. A widget counts when it takes Tab focus,
// is enabled and is visible up to visibleTo (scope itself when not given).
QWidget *cycleFocus(QWidget *scope, bool next, const QWidget *visibleTo = nullptr);

} // namespace tivu
