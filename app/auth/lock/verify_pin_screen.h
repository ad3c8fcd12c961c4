#pragma once
// Confirming the current PIN before the lock is switched off: closes with true
// for the right PIN, with nothing when the user leaves it.
#include "ui/frame/page.h"

namespace tivu
{

class PinPad;

class VerifyPinScreen : public Page
{
    Q_OBJECT
public:
    explicit VerifyPinScreen(QWidget *parent = nullptr);

    PinPad *pad() const { return _pad; }

private:
    void onCompleted(const QString &pin);

    PinPad *_pad;
};

} // namespace tivu
