#pragma once
// Setting a new PIN: asked twice; the page closes with true once the PIN is
// stored, and with nothing when the user leaves it.
#include "ui/frame/page.h"

#include <optional>

namespace tivu
{

class PinPad;

class SetPinScreen : public Page
{
    Q_OBJECT
public:
    explicit SetPinScreen(QWidget *parent = nullptr);

    PinPad *pad() const { return _pad; }
    bool hasFirstEntry() const { return _first.has_value(); }

private:
    void onCompleted(const QString &pin);
    void startOver(const QString &error);

    PinPad *_pad;
    std::optional<QString> _first;
};

} // namespace tivu
