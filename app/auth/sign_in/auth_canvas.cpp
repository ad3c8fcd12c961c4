/*
 * Builds the frameless scroll area and empty margin column that the sign-in pages use as their
 * body. _centredScroll puts one widget between two equal stretches, so it sits centred until it is
 * taller than the view and then scrolls.
 */
#include "auth/sign_in/auth_canvas.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace tivu
{

AuthCanvas _authCanvas(int margin, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The canvas is sized to the viewport, so the stretches in its column have room to centre.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    // Taken while empty; the scroll area has the canvas fill its background.
    auto *canvas = new QWidget(scroll->viewport());
    scroll->setWidget(canvas);
    auto *column = new QVBoxLayout(canvas);
    column->setContentsMargins(margin, margin, margin, margin);
    return {scroll, column};
}

QWidget *_centredScroll(QWidget *content)
{
    const AuthCanvas c = _authCanvas(24);
    c.column->addStretch(1);
    c.column->addWidget(content, 0, Qt::AlignHCenter);
    c.column->addStretch(1);
    return c.scroll;
}

} // namespace tivu
