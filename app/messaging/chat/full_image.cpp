/*
 * Shows one picture full screen. ZoomView paints the image fitted into the widget, scaled by _zoom
 * and shifted from the centre by _offset. The wheel, double click, drag and plus/minus keys change
 * those two values through zoomAt and clampOffset. FullImage builds the page from its own bar
 * (back button and optional title) above the view. It feeds the view either from the given bytes
 * or from an HTTP fetch of the address, and shows the failure text when neither yields a decodable
 * image.
 */
#include "messaging/chat/full_image.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "messaging/chat/chat_style.h"
#include "messaging/messaging_texts.h"
#include "platform/net/http_client.h"
#include "ui/buttons/icon_button.h"
#include "ui/frame/frame_texts.h"
#include "ui/style/icons.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"

#include <algorithm>
#include <cmath>

namespace tivu
{

ZoomView::ZoomView(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(80, 80);
}

void ZoomView::setImage(const QImage &image)
{
    _image = image;
    // A null image counts as a failure, and every new image resets zoom and pan; setFailed leaves
    // them as they were.
    _failed = image.isNull();
    _zoom = 1.0;
    _offset = {};
    update();
}

void ZoomView::setFailed()
{
    _image = {};
    _failed = true;
    update();
}

QRectF ZoomView::fitted() const
{
    if (_image.isNull() || width() <= 0 || height() <= 0)
        return {};
    // Fit keeps the aspect ratio, then zoom scales it. A 2000×1000 image in an 800×600 view fits
    // as 800×400, and at zoom 2 it becomes 1600×800.
    const QSizeF s = QSizeF(_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * _zoom;
    const QPointF c = QPointF(width() / 2.0, height() / 2.0) + _offset;
    return {c.x() - s.width() / 2, c.y() - s.height() / 2, s.width(), s.height()};
}

void ZoomView::clampOffset()
{
    const QSizeF s = QSizeF(_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * _zoom;
    // The offset can move the picture only as far as it overhangs the view. With 1600×800 in
    // 800×600, x stays within ±400 and y within ±100. A picture smaller than the view gets a bound
    // of 0 and stays centred.
    const double mx = std::max(0.0, (s.width() - width()) / 2),
                 my = std::max(0.0, (s.height() - height()) / 2);
    _offset.setX(std::clamp(_offset.x(), -mx, mx));
    _offset.setY(std::clamp(_offset.y(), -my, my));
}

void ZoomView::zoomAt(const QPointF &at, double factor)
{
    if (_image.isNull())
        return;
    // The zoom is clamped first, so the applied ratio k can be smaller than the asked factor, or
    // exactly 1 when already at a bound.
    const double next = std::clamp(_zoom * factor, 1.0, kMaxZoom);
    const double k = next / _zoom;
    // Keep the point under the cursor where it is.
    const QPointF c = QPointF(width() / 2.0, height() / 2.0) + _offset;
    // The picture centre moves away from the anchor by the ratio the picture grows. Doubling with
    // the cursor 100 px right of the centre puts the centre 200 px left of the cursor.
    const QPointF nc = at + (c - at) * k;
    _offset = nc - QPointF(width() / 2.0, height() / 2.0);
    _zoom = next;
    // Clamping after the anchor step can shift the point under the cursor when zooming out near an
    // edge.
    clampOffset();
    update();
}

void ZoomView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), chat_style::kViewerBackdrop);
    if (_failed) {
        QColor c = chat_style::kViewerInk;
        c.setAlphaF(0.7f);
        p.setPen(c);
        p.setFont(theme::font(15));
        p.drawText(rect(), Qt::AlignCenter, messagingtexts::pictureFailed());
        return;
    }
    if (_image.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(fitted(), _image);
}

void ZoomView::wheelEvent(QWheelEvent *e)
{
    // One notch of 120 units is one 1.25 step. Smaller deltas give fractional powers, and
    // scrolling down gives a factor below 1.
    const double steps = e->angleDelta().y() / 120.0;
    if (steps != 0)
        zoomAt(e->position(), std::pow(1.25, steps));
    e->accept();
}

void ZoomView::mousePressEvent(QMouseEvent *e)
{
    // The press position is stored so a drag pans by the movement since the previous event.
    _last = e->pos();
    setFocus();
}

void ZoomView::mouseMoveEvent(QMouseEvent *e)
{
    if (!(e->buttons() & Qt::LeftButton))
        return;
    _offset += QPointF(e->pos() - _last);
    _last = e->pos();
    clampOffset();
    update();
}

void ZoomView::mouseDoubleClickEvent(QMouseEvent *e)
{
    // A zoomed picture returns to fit on double click; a fitted one doubles its zoom around the
    // click point.
    if (_zoom > 1.0) {
        _zoom = 1.0;
        _offset = {};
        update();
    } else {
        zoomAt(e->position(), 2.0);
    }
}

void ZoomView::keyPressEvent(QKeyEvent *e)
{
    const QPointF mid(width() / 2.0, height() / 2.0);
    // The unshifted Equal key also zooms in, and 0.8 undoes one 1.25 step; both keys zoom around
    // the centre.
    if (e->key() == Qt::Key_Plus || e->key() == Qt::Key_Equal)
        zoomAt(mid, 1.25);
    else if (e->key() == Qt::Key_Minus)
        zoomAt(mid, 0.8);
    else
        QWidget::keyPressEvent(e);
}

FullImage::FullImage(const QUrl &address, const std::optional<QByteArray> &bytes, const QString &title,
                     QWidget *parent)
    : Page(parent), _view(new ZoomView), _titleText(title)
{
    setAppBarVisible(false);
    auto *body = new QWidget;
    body->setAutoFillBackground(true);
    QPalette pal = body->palette();
    pal.setColor(QPalette::Window, chat_style::kViewerBackdrop);
    body->setPalette(pal);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *bar = new QWidget(body);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(kit::space::xxs, kit::space::xxs, kit::space::m, kit::space::xxs);
    auto *backBtn =
        new IconButton(icon(QStringLiteral("arrow_back"), chat_style::kViewerInk), frametexts::back(), bar);
    connect(backBtn, &QAbstractButton::clicked, this, &Page::back);
    row->addWidget(backBtn);
    if (!title.isEmpty()) {
        auto *t = styledLabel(title, chat_style::kViewerTitle, bar);
        t->setElide(Qt::ElideMiddle);
        row->addWidget(t, 1);
    } else {
        row->addStretch(1);
    }
    col->addWidget(bar);
    col->addWidget(_view, 1);
    setBody(body);

    // Given bytes take precedence over the address and are decoded here with no fetch; empty bytes
    // fail to decode and show the failure text.
    if (bytes) {
        QImage img;
        if (img.loadFromData(*bytes))
            _view->setImage(img);
        else
            _view->setFailed();
    } else if (address.isEmpty()) {
        _view->setFailed();
    } else {
        // This page is passed as the request's context. Only status 200 with a decodable body
        // shows the picture, and every other result shows the failure text.
        HttpClient::instance().get(
            address, this,
            [this](const HttpResult &r) {
                QImage img;
                if (r.status == 200 && img.loadFromData(r.body))
                    _view->setImage(img);
                else
                    _view->setFailed();
            },
            kHttpLongTimeoutMs);
    }
}

void FullImage::keyPressEvent(QKeyEvent *e)
{
    if (isBackKey(e)) {
        e->accept();
        back();
        return;
    }
    Page::keyPressEvent(e);
}

} // namespace tivu
