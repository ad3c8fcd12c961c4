#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>
#include <QWidget>

namespace tivu
{

// A picture from an address a reply gave: fetched over http/https only, without
// any session credentials, at most kMaxBytes within kTimeoutMs, once it first
// comes into view. Decoded off the UI thread at the width it is shown at, and
// refused only when even that would take more than kMaxDecodeMb (a format read
// whole before scaling counts at full size, and its sides at most kMaxSide). The decoded pictures live in one
// cache bounded by bytes; a view holds only its picture's proportions and fetches again when it is drawn
// after its picture has left the cache. Shows a progress panel while loading and a broken-picture panel when
// it cannot be shown.
class QiroImageView : public QWidget
{
    Q_OBJECT
public:
    enum class State { loading, loaded, failed };

    static constexpr qint64 kMaxBytes = 10LL * 1024 * 1024;
    static constexpr int kTimeoutMs = 20'000;
    // Formats decoded whole are refused larger than this on either side.
    static constexpr int kMaxSide = 8192;
    // Decoding refuses pictures that would need more memory than this (MB).
    static constexpr int kMaxDecodeMb = 64;
    // Pictures are decoded at most this wide (device pixels), the widest a bubble shows them.
    static constexpr int kMaxShownWidth = 1280;
    // What the decoded pictures of all views may hold together.
    static constexpr qint64 kCacheBytes = 64LL * 1024 * 1024;
    static constexpr int kLoadingHeight = 160;
    static constexpr int kFailedHeight = 120;

    // framed: cover a 16:9 frame (rich cards); otherwise the picture's own proportions.
    QiroImageView(const QString &url, bool framed, QWidget *parent = nullptr);

    State state() const { return _state; }
    QString url() const { return _url; }
    // Whether the fetch has begun (it waits until the view is first drawn).
    bool started() const { return _started; }
    // The picture as drawn now; null while it is not in the cache.
    QImage image() const;
    // Corners rounded at the top only (the picture leads a card).
    void setTopRadius(double r) { _topRadius = r; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // Whether an address may be fetched at all.
    static bool fetchable(const QUrl &url);
    // The picture in those bytes, at most maxWidth wide, or a null image when
    // they are not one or are too large. Safe on any thread.
    static QImage decode(const QByteArray &bytes, int maxWidth = kMaxShownWidth);
    // Bytes the cache holds now.
    static qint64 cachedBytes();
    static void clearCache();

    // Starts the fetch now rather than when first drawn.
    void load();

Q_SIGNALS:
    void stateChanged(tivu::QiroImageView::State state);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void setState(State s);
    void _decoded(const QImage &image);

    QString _url;
    bool _framed;
    bool _started = false;
    State _state = State::loading;
    // Width / height of the picture once known; 0 before.
    double _aspect = 0;
    double _topRadius = -1;
    QWidget *_spinner = nullptr;
};

} // namespace tivu
