#pragma once
#include <QWidget>

namespace tivu
{

// The brand title: the application icon (size x 1.25 square), a gap of size x 0.22,
// then "Tivu" at font size `size`, weight 900, "Ti" light and "vu" orange.
QWidget *brandTitle(double size, QWidget *parent = nullptr);

class BrandTitle : public QWidget
{
    Q_OBJECT
public:
    explicit BrandTitle(double size, QWidget *parent = nullptr);
    double titleSize() const { return _size; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int iconSide() const;
    int iconPixels() const;
    double _size;
};

} // namespace tivu
