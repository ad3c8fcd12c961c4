#pragma once
// A box painted as one filled rounded rectangle, for the plain boxes screens
// put behind a field, a code or a badge. Its children lie on top of the fill.
#include <QColor>
#include <QWidget>

#include <optional>

namespace tivu
{

class RoundedBox : public QWidget
{
public:
    explicit RoundedBox(const QColor &fill, qreal radius, QWidget *parent = nullptr);

    // A 1 px line just inside the box's edge.
    void setOutline(const QColor &outline);
    // The corners never round past half the box's height: a short box becomes a pill.
    void setPill(bool on);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor _fill;
    qreal _radius;
    std::optional<QColor> _outline;
    bool _pill = false;
};

} // namespace tivu
