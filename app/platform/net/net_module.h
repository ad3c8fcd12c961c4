#pragma once
// The WebSocket and HTTP transports live in the module tivu_net beside the
// application, loaded the first time one of them is used (or by the worker
// that readies TLS for a signed-in start): a start that stays on the sign-in
// page maps no Qt Network at all.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <utility>

class QObject;

namespace tivu
{

// The socket behind WsChannel. Every callback is queued to the context given
// at creation, so none runs from inside a call, and none after the context has
// gone.
class WsTransport
{
public:
    enum class State { Unconnected, Connecting, Connected, Closing };
    struct Events {
        std::function<void()> connected;
        std::function<void()> disconnected;
        std::function<void()> error;
        std::function<void(const QString &)> text;
        std::function<void(const QByteArray &)> binary;
    };

    virtual ~WsTransport() = default;
    virtual void open(const QUrl &url) = 0;
    virtual void sendText(const QString &text) = 0;
    virtual State state() const = 0;
    // A polite close (close frame, then the socket ends) or a hard one.
    virtual void close() = 0;
    virtual void abort() = 0;
};

struct HttpTransferRequest {
    QUrl url;
    QByteArray verb; // "GET" or "POST"
    QByteArray body;
    // The POST body streamed from the regular file bodyFilePath instead of body.
    bool bodyFromFile = false;
    QString bodyFilePath;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Silence between two chunks that ends the transfer; 0: none.
    int idleTimeoutMs = 0;
};

// One request in flight. Callbacks are direct, on the thread of the context.
class HttpTransfer
{
public:
    struct Events {
        std::function<void()> metaDataChanged;
        std::function<void()> readyRead;
        std::function<void()> finished;
        std::function<void(qint64, qint64)> uploadProgress;
        std::function<void(qint64, qint64)> downloadProgress;
    };

    virtual ~HttpTransfer() = default;
    // Stops every callback and lets the reply go; safe inside a callback,
    // unlike deleting this object there.
    virtual void release() = 0;
    virtual void abort() = 0;
    virtual QByteArray readAll() = 0;
    virtual qint64 bytesAvailable() const = 0;
    // The HTTP status, or -1 while none has arrived.
    virtual int statusCode() const = 0;
    // The stated length of the body, or -1.
    virtual qint64 contentLength() const = 0;
    // The body has no end of its own (no stated length, no chunked coding, not
    // a stream of a multiplexed connection): only the connection's close ends
    // it, and the toolkit reports a cut connection the same way.
    virtual bool bodyEndsAtClose() const = 0;
    // The toolkit's network error code and text.
    virtual int error() const = 0;
    virtual QString errorString() const = 0;
};

// One connection manager; redirects only to the same origin.
class HttpTransport
{
public:
    virtual ~HttpTransport() = default;
    // Null, with nothing sent, when the body file cannot be opened for reading.
    virtual HttpTransfer *start(const HttpTransferRequest &request, QObject *context,
                                HttpTransfer::Events events) = 0;
};

// What the module offers. Every object it makes is owned by the caller, and
// none of them is a QObject of this side's meta-object world: see media_module.h.
struct NetModuleApi {
    int abi;
    // context: the parent of the socket and the receiver of its callbacks.
    WsTransport *(*createWs)(QObject *context, qint64 maxIncomingMessage, WsTransport::Events events);
    HttpTransport *(*createHttp)(QObject *context);
    // Loads the TLS backend and the system's certificates; any thread.
    void (*prepareTls)();
};

// Bumped whenever NetModuleApi or an interface it hands out changes; a module
// of another build is not used.
inline constexpr int kNetModuleAbi = 3;

// The module, loaded once on the first call from any thread (a second caller
// waits for the first); null when it is missing or does not fit (then
// netModuleError() says why).
const NetModuleApi *netModule();
QString netModuleError();
// The file the module is loaded from: beside the library or program holding this code.
QString netModulePath();

} // namespace tivu

extern "C" {
// The module's one exported symbol.
#if defined(_WIN32)
const tivu::NetModuleApi *tivu_net_module_api(void);
#else
__attribute__((visibility("default"))) const tivu::NetModuleApi *tivu_net_module_api(void);
#endif
}
