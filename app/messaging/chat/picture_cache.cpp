/*
 * Keeps one Entry per file address. state either answers from the cache or starts a fetch,
 * finished turns fetched bytes into a preview and records Ready or Failed, and changed tells views
 * to ask again. Plain files come through HttpClient, and their bytes are kept under kBytesBudget,
 * oldest first out; sealed files come through EncMedia. Previews share kPreviewBudget, and past it
 * the least recently used Ready entry is dropped. A generation counter raised by _reset turns
 * callbacks of earlier fetches into no-ops.
 */
#include "messaging/chat/picture_cache.h"

#include <QCoreApplication>

#include <algorithm>

#include "core/clock.h"
#include "core/service/tivu_service.h"
#include "e2e/enc_media.h"
#include "platform/net/http_client.h"
#include "records/records.h"

namespace tivu
{

PictureCache &PictureCache::instance()
{
    // Parented to the application, so it goes before Qt does.
    static PictureCache *cache = new PictureCache(QCoreApplication::instance());
    return *cache;
}

PictureCache::PictureCache(QObject *parent) : QObject(parent)
{
    // The pictures (decrypted previews of sealed ones among them) belong to the
    // account: they go at sign-out and account deletion.
    connect(&tivu(), &TivuService::sessionEnded, this, &PictureCache::_reset);
}

// A known entry is answered as is unless it Failed at least kRetryMs ago. With a failure at t=0,
// asks up to t=29999 get Failed, and the first ask at t=30000 or later fetches again. A message
// with no file address is Failed and gets no entry.
PictureCache::State PictureCache::state(const Msg &msg, const QString &chatKind, qint64 chatId)
{
    if (!msg.fileUrl())
        return State::Failed;
    const QString url = *msg.fileUrl();
    const auto it = _entries.constFind(url);
    const qint64 now = clock().now().toMSecsSinceEpoch();
    if (it != _entries.cend() && (it->state != State::Failed || now - it->failedAt < kRetryMs)) {
        it->lastUse = ++_uses;
        return it->state;
    }
    // The old preview's size is subtracted before the entry is reset, so _previewTotal stays the
    // sum of the kept previews.
    Entry &e = _entries[url];
    _previewTotal -= e.preview.sizeInBytes();
    e = Entry{};
    e.lastUse = ++_uses;
    e.sealed = msg.enc;
    // Captured so a callback that arrives after _reset is dropped.
    const quint64 gen = _generation;
    if (msg.enc) {
        EncMedia::bytes(msg, chatKind, chatId, this, [this, url, gen](const std::optional<QByteArray> &b) {
            if (gen == _generation)
                finished(url, true, b);
        });
        return State::Loading;
    }
    const QUrl address = tivu().fileFull(url);
    // Nothing to fetch: marked Failed with the current time, so it is tried again after kRetryMs.
    if (address.isEmpty()) {
        e.state = State::Failed;
        e.failedAt = now;
        return e.state;
    }
    HttpClient::instance().get(
        address, this,
        [this, url, gen](const HttpResult &r) {
            if (gen == _generation)
                finished(url, false, r.status == 200 ? std::optional<QByteArray>(r.body) : std::nullopt);
        },
        kHttpLongTimeoutMs);
    return State::Loading;
}

PictureCache::State PictureCache::stateOf(const QString &fileUrl) const
{
    const auto it = _entries.constFind(fileUrl);
    return it == _entries.cend() ? State::Failed : it->state;
}

QImage PictureCache::preview(const QString &fileUrl) const
{
    const auto it = _entries.constFind(fileUrl);
    if (it == _entries.cend())
        return {};
    // Even this const lookup raises lastUse, so a preview that is being painted is kept from
    // eviction.
    it->lastUse = ++_uses;
    return it->preview;
}

std::optional<QByteArray> PictureCache::bytes(const QString &fileUrl) const
{
    const auto it = _entries.constFind(fileUrl);
    // A plain Ready entry can still have no bytes, if keepBytes refused them or later evicted
    // them.
    if (it == _entries.cend() || it->state != State::Ready)
        return std::nullopt;
    if (it->sealed)
        return EncMedia::cached(fileUrl);
    const auto b = _bytes.constFind(fileUrl);
    return b == _bytes.cend() ? std::nullopt : std::optional<QByteArray>(*b);
}

void PictureCache::finished(const QString &fileUrl, bool sealed, const std::optional<QByteArray> &bytes)
{
    Entry &e = _entries[fileUrl];
    QImage img;
    // A missing byte array and data QImage cannot decode both end as Failed. Wider images keep
    // their aspect ratio: 1980x1320 becomes 660x440.
    if (bytes && img.loadFromData(*bytes)) {
        if (img.width() > kPreviewWidth)
            img = img.scaledToWidth(kPreviewWidth, Qt::SmoothTransformation);
        _previewTotal -= e.preview.sizeInBytes();
        e.preview = img;
        e.state = State::Ready;
        _previewTotal += img.sizeInBytes();
        if (!sealed)
            keepBytes(fileUrl, *bytes);
        trimPreviews(fileUrl);
    } else {
        e.state = State::Failed;
        e.failedAt = clock().now().toMSecsSinceEpoch();
    }
    Q_EMIT changed(fileUrl);
}

void PictureCache::keepBytes(const QString &fileUrl, const QByteArray &bytes)
{
    // A file larger than the whole budget is never kept, so it cannot empty the store.
    if (bytes.size() > kBytesBudget)
        return;
    dropBytes(fileUrl);
    _bytes.insert(fileUrl, bytes);
    _bytesOrder.push_back(fileUrl);
    _bytesTotal += bytes.size();
    // The new file alone fits the budget, so it is never the one removed.
    while (_bytesTotal > kBytesBudget && !_bytesOrder.empty()) {
        const QString old = _bytesOrder.front();
        _bytesOrder.pop_front();
        _bytesTotal -= _bytes.take(old).size();
    }
}

void PictureCache::dropBytes(const QString &fileUrl)
{
    if (!_bytes.contains(fileUrl))
        return;
    _bytesOrder.remove(fileUrl);
    _bytesTotal -= _bytes.take(fileUrl).size();
}

void PictureCache::trimPreviews(const QString &keep)
{
    // Each round picks the Ready entry with the smallest lastUse other than keep, and its bytes go
    // with it. Loading and Failed entries are never picked. The loop stops when no candidate is
    // left, even if still over budget.
    while (_previewTotal > kPreviewBudget) {
        auto oldest = _entries.end();
        for (auto it = _entries.begin(); it != _entries.end(); ++it)
            if (it.key() != keep && it->state == State::Ready &&
                (oldest == _entries.end() || it->lastUse < oldest->lastUse))
                oldest = it;
        if (oldest == _entries.end())
            return;
        _previewTotal -= oldest->preview.sizeInBytes();
        dropBytes(oldest.key());
        _entries.erase(oldest);
    }
}

void PictureCache::_reset()
{
    ++_generation;
    _entries.clear();
    _bytes.clear();
    _bytesOrder.clear();
    _bytesTotal = 0;
    _previewTotal = 0;
}

} // namespace tivu
