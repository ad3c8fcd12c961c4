/*
 * Asks for a new PIN twice on one pad: the first completion is kept in _first, the second must
 * equal it, and then Lock::setPin hashes and stores it off the UI thread. A mismatch or a failed
 * store clears _first and starts again from the first entry.
 */
#include "auth/lock/set_pin_screen.h"

#include "auth/lock/lock.h"
#include "auth/lock/lock_texts.h"
#include "auth/sign_in/auth_canvas.h"
#include "ui/widgets/pin_pad.h"

namespace tivu
{

SetPinScreen::SetPinScreen(QWidget *parent) : Page(locktexts::setPinTitle(), parent), _pad(new PinPad)
{
    _pad->setTitle(locktexts::newPin());
    _pad->setSubtitle(locktexts::fourDigits());
    setBody(_centredScroll(_pad));
    setFocusProxy(_pad);
    connect(_pad, &PinPad::completed, this, &SetPinScreen::onCompleted);
}

void SetPinScreen::startOver(const QString &error)
{
    _first.reset();
    _pad->setTitle(locktexts::newPin());
    _pad->setError(error);
    _pad->reset();
}

void SetPinScreen::onCompleted(const QString &pin)
{
    if (!_first) {
        _first = pin;
        _pad->setTitle(locktexts::repeatPin());
        _pad->setError({});
        _pad->reset();
        return;
    }
    if (pin != *_first) {
        startOver(locktexts::pinMismatch());
        return;
    }
    Lock::setPin(pin, this, [this](bool stored) {
        if (!stored) {
            startOver(locktexts::pinNotSaved());
            return;
        }
        // The store answers later, so the page finishes only if it is still in the stack by then.
        if (isInStack())
            finish(true);
    });
}

} // namespace tivu
