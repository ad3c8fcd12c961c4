#pragma once
// Turns the spinners a list paints in its rows (bubbles, gallery cells), which
// are drawn, not widgets. A paint that draws a spinner keeps the timer going;
// the first paint of the whole viewport without one stops it, so an idle list
// costs nothing.
#include <QObject>

class QTimer;
class QWidget;

namespace tivu
{

class SpinDriver : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 40;
    static constexpr int kStepDegrees = 30;

    explicit SpinDriver(QWidget *viewport);

    int angle() const { return _angle; }
    bool isTurning() const;
    // Around one paint of the viewport.
    void beginPaint() { _drawn = false; }
    void drawn() { _drawn = true; }
    void endPaint(bool wholeViewport);

protected:
    // Stops while the list is hidden (a page over it), starts again when shown.
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QWidget *_viewport;
    QTimer *_timer;
    int _angle = 0;
    bool _drawn = false;
    bool _resume = false; // turning when hidden
};

} // namespace tivu
