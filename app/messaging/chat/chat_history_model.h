#pragma once
// The rows of one conversation: day chips and message bubbles, oldest first,
// keyed by message id (local bubbles without an id get a key of their own).
// sync() compares the chat's history with the shown rows: unchanged rows stay,
// a message changed in place is one dataChanged, and only the run of rows that
// came or went is inserted or removed. The model also keeps what the bubbles
// need beside the messages: fetched pictures, translation states, the playing
// voice note.
#include <QAbstractListModel>
#include <QDate>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

#include "records/records.h"

namespace tivu
{

struct ChatRow {
    enum class Kind : quint8 { Day, Bubble };
    Kind kind = Kind::Bubble;
    QString key;
    QString dayLabel; // day chips
    MsgPtr msg;       // bubbles
    size_t look = 0;  // what the bubble shows, hashed
};

class ChatHistoryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum ExtraRole {
        KindRole = Qt::UserRole + 200,
        KeyRole,
    };

    explicit ChatHistoryModel(const Chat &chat, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Re-reads the chat's history from the service.
    void sync();
    // The in-chat search text, trimmed and folded; empty shows everything.
    void setQuery(const QString &query);
    QString query() const { return _query; }
    // Messages in the history, and after the search.
    int historySize() const { return _historySize; }
    int shownMessages() const { return _shownMessages; }

    const QList<ChatRow> &rows() const { return _rows; }
    const ChatRow *rowAt(int i) const { return i >= 0 && i < _rows.size() ? &_rows[i] : nullptr; }
    int indexOfKey(const QString &key) const;
    int indexOfMsg(const Msg *m) const;
    const Chat &chat() const { return _chat; }

    // --- pictures ---
    struct Picture {
        enum class State : quint8 { Loading, Ready, Failed };
        State state = State::Loading;
        QImage image;
    };
    // The picture of an image message, fetching it on first ask (through the
    // pictures shared with the gallery and the full screen).
    Picture picture(const Msg &msg);
    // The local preview of an upload placeholder, kept as long as its message.
    QImage localPreview(const MsgPtr &msg);

    // --- translation (per received message: its id, or the local record) ---
    using TranslationKey = std::pair<bool, quint64>;
    struct Translation {
        std::optional<QString> translated;
        bool showOriginal = false;
        bool translating = false;
        QString forText; // the text it was made for
    };
    const Translation *translation(const Msg &msg) const;
    void toggleOriginal(const Msg &msg);

    // --- voice notes ---
    void setPlayingUrl(const std::optional<QString> &url);
    const std::optional<QString> &playingUrl() const { return _playingUrl; }

    // Geometry cache of the delegate, dropped for rows whose look changed.
    struct Geometry {
        int width = -1;
        size_t look = 0;
        int height = 0;
    };
    QHash<QString, Geometry> &geometryCache() const { return _geometry; }

    // What the last sync did, for tests and benchmarks.
    struct Stats {
        int removed = 0;
        int inserted = 0;
        int changed = 0;
    };
    Stats lastStats() const { return _last; }

    // Day label of an ISO time against today (local calendar days).
    static QString _fmtDay(const std::optional<QString> &ts, const QDate &today);
    static QString _fmtTime(const std::optional<QString> &ts);
    // Local calendar date of an ISO time; none when missing or unreadable.
    static std::optional<QDate> _localDate(const std::optional<QString> &ts);

private:
    // Row keys given out: "m:<id>" of the first row of an id as the id, every
    // other key as it is.
    struct UsedKeys {
        QSet<qint64> ids;
        QSet<QString> other;
        bool contains(const QString &key) const;
        void insert(const QString &key);
    };
    QString keyFor(const Msg *m, UsedKeys &used);
    bool appendOnly(const QList<MsgPtr> &history);
    std::optional<QDate> dayOf(const Msg &m);
    // The local date of the common time stamp forms, none for the rest.
    std::optional<QDate> quickDate(const QString &ts);
    // The translation state of a message, made (or made again for a changed
    // text) for received texts.
    const Translation *translationFor(const Msg &m, bool enabled);
    static bool translationOn();
    void touchRowsWithUrl(const QString &url);
    static size_t lookOf(const Msg &m, const Translation *tr, bool playing);

    Chat _chat;
    QList<ChatRow> _rows;
    QString _query;
    int _historySize = 0;
    int _shownMessages = 0;
    Stats _last;
    std::optional<QString> _playingUrl;
    QDate _syncedDay;
    UsedKeys _usedKeys; // keys of the rows shown

    // Local bubbles keep their key as long as the message lives.
    QHash<const Msg *, QString> _localKeys;
    quint64 _nextLocal = 0;
    struct DayCache {
        QString ts;
        std::optional<QDate> day;
    };
    QHash<const Msg *, DayCache> _days;
    QHash<qint64, std::optional<int>> _dayOffsets; // UTC day -> the zone's offset all that day
    QHash<qint64, bool> _plainDays;                // local day -> no clock change that day
    QHash<TranslationKey, Translation> _translations;
    QSet<QString> _asked; // picture addresses this chat has asked for
    // Upload placeholders' previews, by record; the weak pointer tells a live
    // record from a new one made where a freed one was.
    struct Preview {
        std::weak_ptr<Msg> msg;
        QImage image;
    };
    QHash<const Msg *, Preview> _previews;
    mutable QHash<QString, Geometry> _geometry;
    // Every shown look was compared at this count of the chat's edits, with
    // this translation setting; the shown bubbles are then the history's
    // first _shownMessages entries as they are (no search, no empty entry).
    quint64 _editsCompared = 0;
    bool _translateCompared = false;
    bool _looksCompared = false;
    bool _plainHead = false;
};

} // namespace tivu
