#pragma once
// The app lock's settings page: the switch (read once when the page opens),
// "PIN'i değiştir" while it shows on, and a note on how the PIN is kept.
#include "ui/frame/page.h"

#include <QAbstractButton>

namespace tivu
{

class ActionRow;

// A switch drawn in the theme's colours. It does not flip itself: the owner
// sets its value.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return _on; }

    QSize sizeHint() const override { return {44, 26}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool _on = false;
};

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
