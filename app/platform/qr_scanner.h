#pragma once
// A camera that reads QR codes: it shows the camera picture and reports the
// raw text of the codes it sees, or why it could not start. Made per use by
// the installed factory: the desktop one opens the first camera GStreamer finds
// (in the media module); tests put in a still picture as the camera.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tivu
{

class RtcVideoFrames;

class QrScanner : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~QrScanner() override;

    // Opens the camera; frames then arrive in frames(), codes through
    // detected(), and failed() reports a camera or decoder that cannot be used.
    virtual void start() = 0;
    virtual void stop() = 0;
    // The camera picture (owned by the scanner).
    virtual RtcVideoFrames *frames() = 0;

    static std::unique_ptr<QrScanner> create(QObject *parent = nullptr);
    using Factory = std::function<std::unique_ptr<QrScanner>(QObject *parent)>;
    static void setFactory(Factory factory);

    // Error codes of failed().
    static QString noCamera() { return QStringLiteral("no-camera"); }
    static QString noDecoder() { return QStringLiteral("no-decoder"); }
    static QString cameraError() { return QStringLiteral("camera-error"); }
    static QString unavailable() { return QStringLiteral("unavailable"); }

Q_SIGNALS:
    // The raw texts of the codes found in one picture, in the order found.
    void detected(const QStringList &codes);
    // The scanner could not start or broke off: an error code and a details
    // text (empty when there is none), both for the user.
    void failed(const QString &code, const QString &details);
};

} // namespace tivu
