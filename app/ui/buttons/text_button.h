#pragma once
// A flat text button in one colour ("Vazgeç", "Hesabın yok mu? Kayıt ol").
#include "ui/buttons/hover_button.h"
#include <QColor>

namespace tivu
{

class TextButton : public HoverButton
{
    Q_OBJECT
public:
    explicit TextButton(const QString &text = {}, const QColor &color = {}, QWidget *parent = nullptr);

    void setColor(const QColor &c);
    QColor color() const { return _color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor _color;
};

} // namespace tivu
