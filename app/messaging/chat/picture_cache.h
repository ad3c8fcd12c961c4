#pragma once
// The pictures of chat messages, shared by the conversation, its gallery and
// the full-screen page: each file address is fetched (and, when sealed,
// decrypted) once per run, so a picture one of them has shown is shown by the
// others too, also offline. Kept per address: the state, a preview small
// enough to paint in a bubble or a cell, and the file's bytes for the full
// screen (sealed files keep theirs in EncMedia's cache instead).
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <list>
#include <optional>

namespace tivu
{

struct Msg;

class PictureCache : public QObject
{
    Q_OBJECT
public:
    enum class State : quint8 { Loading, Ready, Failed };
    // Previews are kept at most this wide (the bubble shows pictures 220 px wide).
    static constexpr int kPreviewWidth = 660;
    // Bytes of plain pictures kept for the full screen; the least recently
    // used leave first (their previews stay).
    static constexpr qint64 kBytesBudget = 64LL * 1024 * 1024;
    // Previews kept in all; past it the least recently asked for leave (and
    // are fetched again when asked for).
    static constexpr qint64 kPreviewBudget = 96LL * 1024 * 1024;
    // A failed picture is fetched again when asked for this long after.
    static constexpr qint64 kRetryMs = 30'000;

    static PictureCache &instance();

    // The state of the message's picture, starting its fetch on first ask.
    State state(const Msg &msg, const QString &chatKind, qint64 chatId);
    // Whatever is known of a file address, without fetching.
    // Previews in memory, in bytes (tests).
    qint64 previewBytes() const { return _previewTotal; }
    State stateOf(const QString &fileUrl) const;
    QImage preview(const QString &fileUrl) const;
    // The whole file when this run still holds it.
    std::optional<QByteArray> bytes(const QString &fileUrl) const;

    // Forgets everything; also when the session ends.
    void _reset();

Q_SIGNALS:
    // A fetch ended, as Ready or Failed.
    void changed(const QString &fileUrl);

private:
    explicit PictureCache(QObject *parent = nullptr);
    void finished(const QString &fileUrl, bool sealed, const std::optional<QByteArray> &bytes);
    void keepBytes(const QString &fileUrl, const QByteArray &bytes);
    void dropBytes(const QString &fileUrl);
    void trimPreviews(const QString &keep);

    struct Entry {
        State state = State::Loading;
        QImage preview;
        bool sealed = false;
        qint64 failedAt = 0;
        mutable quint64 lastUse = 0;
    };
    QHash<QString, Entry> _entries;
    QHash<QString, QByteArray> _bytes; // plain pictures only
    std::list<QString> _bytesOrder;    // least recently kept first
    qint64 _bytesTotal = 0;
    qint64 _previewTotal = 0;
    mutable quint64 _uses = 0;
    quint64 _generation = 0; // fetches of before a reset are ignored
};

} // namespace tivu
