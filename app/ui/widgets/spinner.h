#pragma once
// A small circular progress indicator. It turns only while visible.
#include <QColor>
#include <QWidget>

class QTimer;

namespace tivu
{

class Spinner : public QWidget
{
    Q_OBJECT
public:
    explicit Spinner(int px = 20, QWidget *parent = nullptr);

    void setColor(const QColor &c);
    void setStroke(qreal stroke);
    void setPx(int px);

    QSize sizeHint() const override { return {_px, _px}; }

    // Draws one spinner frame into r (also used by buttons that show progress in place).
    static void paint(QPainter &p, const QRectF &r, const QColor &color, qreal stroke, int angle);

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    QTimer *_timer;
    QColor _color;
    qreal _stroke = 2;
    int _px;
    int _angle = 0;
};

} // namespace tivu
