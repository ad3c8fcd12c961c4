#pragma once
// The main button of a form: filled (teal, or red for destructive actions, or
// orange), with an optional icon. While busy it is disabled and shows a small
// spinner instead of its label.
#include <QAbstractButton>

class QTimer;

namespace tivu
{

class BusyButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Tone { Primary, Danger, Accent };

    explicit BusyButton(const QString &text = {}, QWidget *parent = nullptr);

    void setTone(Tone tone);
    Tone tone() const { return _tone; }
    void setBusy(bool busy);
    bool isBusy() const { return _busy; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QTimer *_timer;
    Tone _tone = Tone::Primary;
    bool _busy = false;
    bool _enabledBeforeBusy = true;
    int _angle = 0;
};

} // namespace tivu
