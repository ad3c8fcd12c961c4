#pragma once
#include <QColor>
#include <QFrame>

#include <optional>

namespace tivu
{

// Card decoration: a fill (default #1E3240), a 1 px #2C4756 border, corners of
// radius 16 and a soft drop shadow (black 28 %, offset 0/10, blur 22). The shadow
// is drawn outside the card, so leave room for it around the card.
class SoftCard : public QFrame
{
    Q_OBJECT
public:
    explicit SoftCard(QWidget *parent = nullptr, std::optional<QColor> color = std::nullopt);

    QColor color() const { return _color; }
    void setColor(const QColor &color);

    static constexpr double kRadius = 16;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _color;
};

SoftCard *softCard(QWidget *parent = nullptr, std::optional<QColor> color = std::nullopt);

} // namespace tivu
