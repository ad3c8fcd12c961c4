#pragma once
// A round, flat icon button (app-bar actions, back, clear, "more").
#include "ui/buttons/hover_button.h"
#include <QColor>

namespace tivu
{

class IconButton : public HoverButton
{
    Q_OBJECT
public:
    explicit IconButton(const QIcon &icon, const QString &toolTip = {}, QWidget *parent = nullptr);

    void setIconColor(const QColor &c);
    QColor iconColor() const { return _color; }
    void setIconPx(int px);
    int iconPx() const { return _px; }
    // Edge of the square button; the icon is centred in it.
    void setSide(int side);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor _color;
    int _px = 24;
    int _side = 40;
};

} // namespace tivu
