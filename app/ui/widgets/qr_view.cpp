/*
 * Turns a text into a grid of QR modules and paints that grid. setText encodes the text's UTF-8
 * bytes through libqrencode, which is opened only when the first code is made. It copies each
 * module's dark bit into _modules, row by row with _n modules per row, then frees the encoder's
 * result. paintCode draws the grid on a white square with a quiet zone, toImage renders it into an
 * image, and paintEvent renders at device-pixel size and draws the image centred. When encoding
 * fails, the grid is left empty and only white is drawn.
 */
#include "ui/widgets/qr_view.h"

#include <QPainter>

#if !defined(_WIN32)
#include <QLibrary>
#endif

#include <qrencode.h>

namespace tivu
{

namespace
{

// The encoder is opened on the first code rather than at start: few pages
// show one.
struct QrEncoder {
    decltype(&QRcode_encodeString) encodeString = nullptr;
    decltype(&QRcode_free) free = nullptr;
};

// On Windows the functions are linked directly. Elsewhere the library is resolved once, at the
// first call, and the static keeps that result for every later call. This includes a failed
// lookup: its null pointers make setText leave the grid empty.
const QrEncoder &qrEncoder()
{
#if defined(_WIN32)
    static const QrEncoder encoder{&QRcode_encodeString, &QRcode_free};
#else
    static const QrEncoder encoder = [] {
        QrEncoder e;
        // Held for the whole run and never unloaded, so the functions stay valid.
        static auto *library = new QLibrary(QStringLiteral("qrencode"), 4);
        e.encodeString =
            reinterpret_cast<decltype(&QRcode_encodeString)>(library->resolve("QRcode_encodeString"));
        e.free = reinterpret_cast<decltype(&QRcode_free)>(library->resolve("QRcode_free"));
        if (!e.encodeString || !e.free) {
            qWarning("QR codes are not available: %s", qUtf8Printable(library->errorString()));
            // If either symbol is missing, both are cleared, so a caller that finds encodeString
            // set can also rely on free.
            e = QrEncoder{};
        }
        return e;
    }();
#endif
    return encoder;
}

} // namespace

QrView::QrView(const QString &text, int side, QWidget *parent) : QWidget(parent), _side(side)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(text);
}

void QrView::setText(const QString &text)
{
    _text = text;
    _n = 0;
    _modules.clear();
    if (!text.isEmpty()) {
        const QByteArray utf8 = text.toUtf8();
        const QrEncoder &encoder = qrEncoder();
        // Version 0 lets the encoder choose the smallest version that fits. 8-bit mode with case
        // sensitivity on keeps the UTF-8 bytes exactly as they are.
        QRcode *code = encoder.encodeString
                           ? encoder.encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1)
                           : nullptr;
        if (code) {
            _n = code->width;
            _modules.resize(size_t(_n) * size_t(_n));
            for (int i = 0; i < _n * _n; ++i)
                _modules[size_t(i)] = code->data[i] & 1;
            encoder.free(code);
        }
    }
    update();
}

void QrView::setSide(int side)
{
    _side = side;
    // A new side changes sizeHint, so the layout must be asked to place the widget again.
    updateGeometry();
    update();
}

bool QrView::isDark(int x, int y) const
{
    if (x < 0 || y < 0 || x >= _n || y >= _n)
        return false;
    // This uses the same row-major layout as setText: row y starts at index y * _n.
    return _modules[size_t(y) * size_t(_n) + size_t(x)];
}

void QrView::paintCode(QPainter &p, const QRect &square) const
{
    p.fillRect(square, Qt::white);
    if (_n == 0)
        return;
    const int total = _n + 2 * kQuietModules;
    // Whole pixels per module; what is left over is shared out as extra white border.
    const int unit = qMax(1, square.width() / total);
    // This centres the whole block, quiet zone included, then steps past the quiet zone so that
    // module 0 lands at its first drawn pixel.
    const int offX = square.left() + (square.width() - unit * total) / 2 + unit * kQuietModules;
    const int offY = square.top() + (square.height() - unit * total) / 2 + unit * kQuietModules;
    for (int y = 0; y < _n; ++y)
        for (int x = 0; x < _n; ++x)
            if (_modules[size_t(y) * size_t(_n) + size_t(x)])
                p.fillRect(offX + x * unit, offY + y * unit, unit, unit, Qt::black);
}

QImage QrView::toImage(int side) const
{
    // The image has no alpha channel; paintCode fills the square white first, so every pixel is
    // set.
    QImage img(side, side, QImage::Format_RGB32);
    QPainter p(&img);
    paintCode(p, img.rect());
    return img;
}

void QrView::paintEvent(QPaintEvent *)
{
    // The code is drawn in the largest square that fits, centred on the other axis.
    const int s = qMin(width(), height());
    const qreal dpr = devicePixelRatioF();
    // Render in device pixels so modules land on pixel edges on scaled screens.
    const QImage img = toImage(qRound(s * dpr));
    QPainter p(this);
    p.drawImage(QRectF((width() - s) / 2.0, (height() - s) / 2.0, s, s), img);
}

} // namespace tivu
