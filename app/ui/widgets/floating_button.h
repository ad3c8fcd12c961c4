#pragma once
// The round accent button at the bottom-right of its parent, kept there when
// the parent resizes. With a text it becomes a wide pill (icon and label).
#include <QAbstractButton>
#include <QColor>

namespace tivu
{

class FloatingButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit FloatingButton(const QIcon &icon, QWidget *parent, const QString &toolTip = {});

    // A label turns the button into the wide variant.
    void setLabel(const QString &label);
    void setColor(const QColor &c);
    QColor color() const { return _color; }
    void setMargin(int m);
    // The height a list under the button keeps free at its bottom, so its
    // last row is never under the button.
    int room() const { return sizeHint().height() + 2 * _margin; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void place();

    QColor _color;
    int _margin = 16;
};

} // namespace tivu
