/*
 * Builds the full-window lock by hand: a frameless, resizable scroll area whose transparent canvas
 * centres the brand title and a PIN pad between two stretches, with 24-pixel margins. Completed
 * PINs go to Lock::verify, which either calls the unlock callback or clears the pad and shows an
 * error. _centredScroll builds the same centred, scrollable column around a single widget for
 * other pages.
 */
#include "auth/lock_screen.h"

#include "auth/lock.h"
#include "auth/texts.h"
#include "ui/palette.h"
#include "ui/pin_pad.h"
#include "ui/theme.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tivu
{

LockScreen::LockScreen(std::function<void()> onUnlock, QWidget *parent)
    : QWidget(parent), _onUnlock(std::move(onUnlock)), _pad(new PinPad)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Neither viewport nor canvas fills its background, so the page background painted by
    // paintEvent shows through the scroll area.
    scroll->viewport()->setAutoFillBackground(false);
    auto *canvas = new QWidget;
    canvas->setAutoFillBackground(false);
    auto *col = new QVBoxLayout(canvas);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(28);
    // Equal stretches above and below keep the column vertically centred; when the window is
    // shorter than the content, the scroll area scrolls instead.
    col->addStretch(1);
    col->addWidget(brandTitle(34), 0, Qt::AlignHCenter);
    col->addWidget(_pad, 0, Qt::AlignHCenter);
    col->addStretch(1);
    scroll->setWidget(canvas);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(scroll);

    _pad->setTitle(authtext::enterPin());
    _pad->setSubtitle(authtext::toUnlock());
    setFocusProxy(_pad);
    connect(_pad, &PinPad::completed, this, &LockScreen::onCompleted);
}

QString LockScreen::errorText() const
{
    return _pad->error();
}

void LockScreen::onCompleted(const QString &pin)
{
    Lock::verify(pin, this, [this](Lock::Verdict v) {
        if (v == Lock::Verdict::Right) {
            if (_onUnlock)
                _onUnlock();
            return;
        }
        _pad->reset();
        // Not a wrong PIN: the store did not answer; the next attempt asks it again.
        _pad->setError(v == Lock::Verdict::Unreadable ? authtext::lockUnreadable() : authtext::wrongPin());
    });
}

void LockScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette::pageBackground);
}

QWidget *_centredScroll(QWidget *content)
{
    // Returned without a parent; the caller's layout or setBody takes ownership, as the set-PIN
    // and verify-PIN pages do with their pads.
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *canvas = new QWidget;
    canvas->setAutoFillBackground(false);
    auto *col = new QVBoxLayout(canvas);
    col->setContentsMargins(24, 24, 24, 24);
    col->addStretch(1);
    col->addWidget(content, 0, Qt::AlignHCenter);
    col->addStretch(1);
    scroll->setWidget(canvas);
    return scroll;
}

} // namespace tivu
