#pragma once
// A flat text button in one colour ("Vazgeç", "Hesabın yok mu? Kayıt ol").
#include <QAbstractButton>
#include <QColor>

namespace tivu
{

class TextButton : public QAbstractButton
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
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QColor _color;
    bool _hover = false;
};

} // namespace tivu
