#pragma once
// A paint device that records text instead of drawing it.
#include <QPaintDevice>
#include <QPaintEngine>
#include <QStringList>
#include <QWidget>

#include <climits>

namespace tivu::test
{

// Records the text a widget paints (its labels and the rows its delegates
// draw), as the paint engine is given it.
class TextRecorder : public QPaintDevice
{
    struct Engine : QPaintEngine {
        QStringList texts;
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &, const QTextItem &item) override { texts << item.text(); }
        Type type() const override { return QPaintEngine::User; }
    };

public:
    explicit TextRecorder(QSize size) : _size(size) {}
    QPaintEngine *paintEngine() const override { return &_engine; }
    // Everything w and its children paint.
    static QStringList of(QWidget *w)
    {
        TextRecorder r(w->size());
        w->render(&r);
        return r._engine.texts;
    }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return _size.width();
        case PdmHeight:
            return _size.height();
        case PdmWidthMM:
            return _size.width() / 4;
        case PdmHeightMM:
            return _size.height() / 4;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    mutable Engine _engine;
    QSize _size;
};

} // namespace tivu::test
