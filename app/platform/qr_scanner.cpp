/*
 * create() builds scanners with the factory that setFactory() last installed, kept in one
 * function-local static; with none set it returns a scanner that only reports unavailable.
 */
#include "platform/qr_scanner.h"

#include "platform/webrtc.h"

#include <QTimer>

namespace tivu
{

namespace
{

// Where nothing can scan: reports so once started.
class NoQrScanner : public QrScanner
{
public:
    explicit NoQrScanner(QObject *parent) : QrScanner(parent), _frames(new RtcVideoFrames(this)) {}
    void start() override
    {
        // Queued on the event loop, so a connection to failed() made right after start() returns
        // still receives the failure.
        QTimer::singleShot(0, this, [this] { Q_EMIT failed(unavailable(), QString()); });
    }
    void stop() override {}
    RtcVideoFrames *frames() override { return _frames; }

private:
    RtcVideoFrames *_frames;
};

QrScanner::Factory &scannerFactory()
{
    static QrScanner::Factory factory;
    return factory;
}

} // namespace

QrScanner::~QrScanner() = default;

std::unique_ptr<QrScanner> QrScanner::create(QObject *parent)
{
    if (const Factory &factory = scannerFactory())
        return factory(parent);
    return std::make_unique<NoQrScanner>(parent);
}

void QrScanner::setFactory(Factory factory)
{
    scannerFactory() = std::move(factory);
}

} // namespace tivu
