#pragma once
// Unread counters: nothing for 0, "1".."99", then "99+".
#include <QString>
#include <QWidget>

class QPainter;

namespace tivu
{

QString badgeText(int n);

class BadgeLabel : public QWidget
{
    Q_OBJECT
public:
    enum class Style {
        Tab, // small pill over a tab icon, ringed in the bar colour
        Row, // larger pill at the end of a list row
    };

    explicit BadgeLabel(Style style = Style::Row, QWidget *parent = nullptr);

    // Hidden while the count shows nothing.
    void setCount(int n);
    int count() const { return _count; }
    QString text() const { return badgeText(_count); }

    QSize sizeHint() const override;

    // The pill's size for text in style.
    static QSize pillSize(const QString &text, Style style);
    // Paints the pill for text with its top-left corner at topLeft.
    static void paint(QPainter &p, const QPointF &topLeft, const QString &text, Style style);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Style _style;
    int _count = 0;
};

} // namespace tivu
