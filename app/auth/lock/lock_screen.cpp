/*
 * Builds the full-window lock on the shared auth canvas: the brand title and a PIN pad centred in
 * a scroll column, over a plain page background. Each completed PIN goes to Lock::verify; only a
 * Right verdict calls the unlock callback, and any other verdict clears the pad and shows an
 * error, so attempts go on without limit.
 */
#include "auth/lock/lock_screen.h"

#include "auth/lock/lock.h"
#include "auth/lock/lock_texts.h"
#include "auth/sign_in/auth_canvas.h"
#include "ui/style/palette.h"
#include "ui/style/theme.h"
#include "ui/widgets/brand_title.h"
#include "ui/widgets/pin_pad.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tivu
{

LockScreen::LockScreen(std::function<void()> onUnlock, QWidget *parent)
    : QWidget(parent), _onUnlock(std::move(onUnlock)), _pad(new PinPad)
{
    // paintEvent fills the whole rect itself, so nothing beneath the lock shows through and Qt
    // need not erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const AuthCanvas canvas = _authCanvas(24, this);
    canvas.column->setSpacing(28);
    canvas.column->addStretch(1);
    canvas.column->addWidget(brandTitle(34, canvas.scroll->widget()), 0, Qt::AlignHCenter);
    canvas.column->addWidget(_pad, 0, Qt::AlignHCenter);
    canvas.column->addStretch(1);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(canvas.scroll);

    _pad->setTitle(locktexts::enterPin());
    _pad->setSubtitle(locktexts::toUnlock());
    setFocusProxy(_pad);
    connect(_pad, &PinPad::completed, this, &LockScreen::onCompleted);
}

QString LockScreen::errorText() const
{
    return _pad->error();
}

void LockScreen::onCompleted(const QString &pin)
{
    // With this as context, a verdict that arrives after the screen is deleted is dropped and
    // never touches _pad.
    Lock::verify(pin, this, [this](Lock::Verdict v) {
        if (v == Lock::Verdict::Right) {
            if (_onUnlock)
                _onUnlock();
            return;
        }
        _pad->reset();
        // Not a wrong PIN: the store did not answer; the next attempt asks it again.
        _pad->setError(v == Lock::Verdict::Unreadable ? locktexts::lockUnreadable() : locktexts::wrongPin());
    });
}

void LockScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette::pageBackground);
}

} // namespace tivu
