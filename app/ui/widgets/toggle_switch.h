#pragma once
// An on/off switch for settings rows.
#include <QAbstractButton>

namespace tivu
{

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

} // namespace tivu
