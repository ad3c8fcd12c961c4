#pragma once
// The desktop QR scanner over GStreamer: the camera, the zbar decoder element
// and an app sink for the picture, in one pipeline.
#include "platform/qr_scanner.h"

#include <gst/gst.h>

#include <memory>

namespace tivu
{

class CallbackGate;
struct QrStart;

struct GstQrSource {
    // A pipeline fragment that produces raw video in place of the camera (a
    // still picture in tests); empty: the first camera the device monitor finds.
    QString source;
    // The decoder element.
    QString decoder = QStringLiteral("zbar");
};

class GstQrScanner : public QrScanner
{
    Q_OBJECT
public:
    explicit GstQrScanner(GstQrSource source = {}, QObject *parent = nullptr);
    ~GstQrScanner() override;

    void start() override;
    void stop() override;
    RtcVideoFrames *frames() override { return _frames; }

private:
    static QrStart openCamera(const GstQrSource &source, int generation,
                              const std::shared_ptr<CallbackGate> &gate);
    void fail(const QString &code, const QString &details);
    void onSample(GstElement *sink);

    GstQrSource _source;
    RtcVideoFrames *_frames;
    GstElement *_pipe = nullptr;
    std::shared_ptr<CallbackGate> _gate; // the streaming threads' way to this scanner
    int _generation = 0;                 // which opening a result or a bus message belongs to
    bool _starting = false;
    bool _failed = false;
};

} // namespace tivu
