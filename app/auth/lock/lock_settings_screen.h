#pragma once
// The app lock's settings page: the switch (read once when the page opens),
// "PIN'i değiştir" while it shows on, and a note on how the PIN is kept.
#include "ui/frame/page.h"

#include <QAbstractButton>

namespace tivu
{

class ActionRow;
class ToggleSwitch;

class LockSettingsScreen : public Page
{
    Q_OBJECT
public:
    explicit LockSettingsScreen(QWidget *parent = nullptr);

    bool switchShown() const { return _shown; }
    ToggleSwitch *lockSwitch() const { return _switch; }
    QAbstractButton *switchRow() const { return _row; }
    ActionRow *changePinRow() const { return _changePin; }

private:
    void toggle();
    void setShown(bool on);

    QAbstractButton *_row;
    ToggleSwitch *_switch;
    ActionRow *_changePin;
    bool _shown = false;
};

} // namespace tivu
