#pragma once
// A round avatar: the upper-cased first character of a name ("?" for an empty
// name) in bold white, or a white icon, on a coloured circle.
#include <QColor>
#include <QIcon>
#include <QWidget>

namespace tivu
{

class Avatar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRadius = 23;

    explicit Avatar(const QString &name = {}, const QColor &color = {}, QWidget *parent = nullptr);

    void setName(const QString &name);
    QString name() const { return _name; }
    // Invalid: teal.
    void setColor(const QColor &c);
    QColor color() const { return _color; }
    // A second colour turns the circle into a left-to-right gradient.
    void setGradientEnd(const QColor &c);
    // An icon in place of the letter (drawn white at iconPx).
    void setIcon(const QIcon &icon, int iconPx = 20);
    void setRadius(int r);
    int radius() const { return _radius; }

    QString letter() const { return initialOf(_name); }

    // The first character (grapheme) of name, upper-cased; "?" for an empty name.
    static QString initialOf(const QString &name);
    // Blue for groups and channels, teal otherwise.
    static QColor colorFor(bool groupOrChannel);
    // Paints an avatar into the circle of r; used by list delegates.
    static void paint(QPainter &p, const QRectF &r, const QString &letter, const QColor &color,
                      const QIcon &icon = {}, int iconPx = 20, const QColor &gradientEnd = {});

    QSize sizeHint() const override { return {2 * _radius, 2 * _radius}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString _name;
    QColor _color;
    QColor _gradientEnd;
    QIcon _icon;
    int _iconPx = 20;
    int _radius = kRadius;
};

} // namespace tivu
