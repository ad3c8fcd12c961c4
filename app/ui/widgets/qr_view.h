#pragma once
// A QR code of a text, drawn square on white with a quiet zone, in whole
// device pixels per module so it stays crisp at any size.
#include <QImage>
#include <QWidget>

#include <vector>

namespace tivu
{

class QrView : public QWidget
{
    Q_OBJECT
public:
    explicit QrView(const QString &text = {}, int side = 200, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return _text; }
    void setSide(int side);

    // Modules per row (0 when the text is empty or cannot be encoded).
    int moduleCount() const { return _n; }
    bool isDark(int x, int y) const;

    // The code as an image of about side pixels (white, with the quiet zone).
    QImage toImage(int side) const;

    QSize sizeHint() const override { return {_side, _side}; }

    static constexpr int kQuietModules = 4;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void paintCode(QPainter &p, const QRect &square) const;

    QString _text;
    int _side;
    int _n = 0;
    std::vector<bool> _modules;
};

} // namespace tivu
