#pragma once
// The scrolling canvas of the sign-in family's pages (sign-in, lock, PIN and
// two-step verification): a frameless scroll area over the page's background
// whose canvas is filled from the top down, every widget inside its final
// parent: moving a filled subtree restyles all of it, and the scroll area
// would measure it at once.
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace tivu
{

struct AuthCanvas {
    QScrollArea *scroll;
    // The canvas's column: margin on every side, still empty.
    QVBoxLayout *column;
};
AuthCanvas _authCanvas(int margin, QWidget *parent = nullptr);

// content centred on a scrolling canvas (the keypad pages).
QWidget *_centredScroll(QWidget *content);

} // namespace tivu
