#pragma once
// The full-window lock: the brand title and a keypad that asks for the PIN.
// Only the right PIN calls the unlock callback; attempts are not limited.
#include <QWidget>

#include <functional>

namespace tivu
{

class PinPad;

class LockScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LockScreen(std::function<void()> onUnlock, QWidget *parent = nullptr);

    PinPad *pad() const { return _pad; }
    QString errorText() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void onCompleted(const QString &pin);

    std::function<void()> _onUnlock;
    PinPad *_pad;
};

} // namespace tivu
