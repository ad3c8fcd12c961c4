#pragma once
// The bar on a sheet's top edge that sets the sheet's height: a short rounded
// line in the divider colour, centred, under a vertical resize cursor.
#include <QWidget>

#include <functional>

namespace tivu
{

class SheetGrip : public QWidget
{
public:
    // The grip's height and where its 4 px bar sits in it.
    struct Look {
        int height;
        qreal barWidth;
        qreal barTop;
    };

    explicit SheetGrip(Look look, QWidget *parent = nullptr);

    std::function<void()> onPress;
    // While the left button is held: how far the pointer has moved up since the press.
    std::function<void(qreal up)> onDrag;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    Look _look;
    qreal _pressY = 0;
};

} // namespace tivu
