#pragma once
// The assistant's conversation page: a header that follows the controller's
// phase, the messages as bubbles under day labels, the thinking row, the reply
// bar, the recording banner and the composer. It keeps no conversation data of
// its own: it shows the store's messages and changes them only through the
// controller and the store.
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QString>

#include <optional>

#include "assistant/engine/qiro_message.h"
#include "ui/frame/page.h"

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tivu
{

class ChatController;
class IconButton;
class QiroMessageRow;
class QiroSendButton;
struct QiroAction;

class QiroChatScreen : public Page
{
    Q_OBJECT
public:
    explicit QiroChatScreen(ChatController &controller, QWidget *parent = nullptr);
    ~QiroChatScreen() override;

    ChatController &controller;

    // One list row: a day label, or a message.
    struct _Row {
        QString dayLabel;       // a _DateRow when message is null
        QiroMessagePtr message; // a _MsgRow
    };
    static QList<_Row> _buildRows(const QList<QiroMessagePtr> &messages);
    // "Bugün", "Dün" or "5 Oca 2025", counted in calendar days from today.
    static QString _dayLabel(const QDateTime &ts);
    static QString _timeLabel(const QDateTime &ts);
    // The text of every text block, joined by line breaks.
    static QString _copyText(const QiroMessage &message);
    // The web map address for a "navigate" action; none unless both coordinates
    // are finite numbers in range.
    static std::optional<QUrl> _mapUrl(const QiroJson &data);
    // An address from a reply that may be opened: http or https with a host.
    static std::optional<QUrl> _openableUrl(const QString &text);

    void _onAction(const QiroAction &action);
    void _onChange();
    void _send();
    void _pickAndSendFile();
    void _toggleRec();
    void _startRec();
    void _stopRecAndSend();
    void _msgMenu(const QiroMessagePtr &message);
    void _setReplyTo(const QiroMessagePtr &message);
    void _confirmClear();

    // What the page shows, for tests and for the pieces that read it.
    QiroMessagePtr replyTo() const { return _replyTo; }
    bool recording() const { return _recording; }
    QString phaseLine() const;
    QPlainTextEdit *input() const { return _input; }
    QScrollArea *list() const { return _scroll; }
    QWidget *welcomePanel() const { return _welcome; }
    QWidget *thinkingRow() const { return _thinking; }
    QWidget *replyBar() const { return _replyBar; }
    QWidget *recordingBanner() const { return _banner; }
    QiroSendButton *sendButton() const { return _sendButton; }
    IconButton *attachButton() const { return _attach; }
    QiroMessageRow *rowFor(const QString &id) const { return _rows.value(id); }
    // Every row widget of the list in order (day labels and bubbles).
    QList<QWidget *> rowWidgets() const;

    // Files at least this large are sent as recordings.
    static constexpr qint64 kMinRecordingBytes = 800;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void _updatePhase();
    // Jumps to the newest message now and again once the list has been laid out.
    void _scrollToEnd();
    void _updateRows();
    void _updateComposer();
    void _recordingEnded(const QString &path, const QString &error);
    void _dropRunningRecording();

    QLabel *_phaseLabel = nullptr;
    QStackedWidget *_stack = nullptr;
    QWidget *_welcome = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_content = nullptr;
    QVBoxLayout *_rowsLayout = nullptr;
    QWidget *_thinking = nullptr;
    QLabel *_thinkingText = nullptr;
    QWidget *_replyBar = nullptr;
    QLabel *_replyText = nullptr;
    QWidget *_banner = nullptr;
    QPlainTextEdit *_input = nullptr;
    IconButton *_attach = nullptr;
    QiroSendButton *_sendButton = nullptr;

    QHash<QString, QiroMessageRow *> _rows;
    QList<QWidget *> _dayRows;
    bool _wantEnd = false;

    bool _recording = false;
    QString _recordingPath;
    QMetaObject::Connection _startedConn;
    QiroMessagePtr _replyTo;
};

} // namespace tivu
