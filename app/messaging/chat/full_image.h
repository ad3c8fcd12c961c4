#pragma once
// A picture full screen on black: fitted whole, zoomed with the mouse wheel
// (up to four times) and panned by dragging. The picture comes as decrypted
// bytes or is loaded from its address.
#include <QByteArray>
#include <QImage>
#include <QUrl>
#include <QWidget>

#include <optional>

#include "ui/frame/page.h"

namespace tivu
{

class ZoomView : public QWidget
{
    Q_OBJECT
public:
    explicit ZoomView(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    // Shows "Görsel yüklenemedi" instead of a picture.
    void setFailed();
    bool isFailed() const { return _failed; }
    bool hasImage() const { return !_image.isNull(); }
    double zoom() const { return _zoom; }
    QPointF offset() const { return _offset; }
    // Zooms around a point of the widget; the factor is kept within 1 to 4.
    void zoomAt(const QPointF &at, double factor);

    static constexpr double kMaxZoom = 4.0;

protected:
    void paintEvent(QPaintEvent *) override;
    void wheelEvent(QWheelEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QRectF fitted() const;
    void clampOffset();

    QImage _image;
    bool _failed = false;
    double _zoom = 1.0;
    QPointF _offset;
    QPoint _last;
};

class FullImage : public Page
{
    Q_OBJECT
public:
    // With a title the black bar shows it; without one only the back control.
    FullImage(const QUrl &address, const std::optional<QByteArray> &bytes, const QString &title = {},
              QWidget *parent = nullptr);

    ZoomView *view() const { return _view; }
    QString titleText() const { return _titleText; }

protected:
    // Its own black bar replaces the app bar, so the back keys are handled here.
    void keyPressEvent(QKeyEvent *e) override;

private:
    ZoomView *_view;
    QString _titleText;
};

} // namespace tivu
