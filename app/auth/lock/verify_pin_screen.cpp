/*
 * Checks the current PIN with Lock::verify and finishes the page with true only on a Right
 * verdict; a wrong PIN or unreadable storage clears the pad, shows the matching error and waits
 * for another attempt.
 */
#include "auth/lock/verify_pin_screen.h"

#include "auth/lock/lock.h"
#include "auth/lock/lock_texts.h"
#include "auth/sign_in/auth_canvas.h"
#include "ui/widgets/pin_pad.h"

namespace tivu
{

VerifyPinScreen::VerifyPinScreen(QWidget *parent)
    : Page(locktexts::verifyPinTitle(), parent), _pad(new PinPad)
{
    _pad->setTitle(locktexts::currentPin());
    _pad->setSubtitle(locktexts::toDisableLock());
    setBody(_centredScroll(_pad));
    setFocusProxy(_pad);
    connect(_pad, &PinPad::completed, this, &VerifyPinScreen::onCompleted);
}

void VerifyPinScreen::onCompleted(const QString &pin)
{
    Lock::verify(pin, this, [this](Lock::Verdict v) {
        if (v == Lock::Verdict::Right) {
            // The verdict arrives later, so the page finishes only if it is still in the stack.
            if (isInStack())
                finish(true);
            return;
        }
        _pad->reset();
        _pad->setError(v == Lock::Verdict::Unreadable ? locktexts::lockUnreadable() : locktexts::wrongPin());
    });
}

} // namespace tivu
