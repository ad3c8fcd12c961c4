#pragma once
// The walkie-talkie page of the home screen: push-to-talk clips for one group
// or channel at a time, the clip list, the server's transcript and the owner's
// speaking rights. The page is built in telsiz_tab.cpp; which group it shows
// in telsiz_channels.cpp, push-to-talk in telsiz_recording.cpp, the clips and
// the transcript in telsiz_panel.cpp.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "records/records.h"

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class QVBoxLayout;

namespace tivu
{

class AudioPlayer;
class AudioRecorder;
class IconButton;
class Overlay;
class PlainLabel;
class TelsizTalkButton;

class TelsizTab : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinClipBytes = 1200;
    static constexpr int kMaxClipRows = 30;
    static constexpr int kSnackMs = 4000;
    static constexpr int kMinPanelHeight = 84;

    explicit TelsizTab(QWidget *parent = nullptr);
    ~TelsizTab() override;

    // Milliseconds since the epoch, for file and upload names; tests replace it.
    static void setClock(std::function<qint64()> clock);

    // State the tests look at.
    std::optional<Chat> selectedChat() const { return _selectedChat; }
    bool isRecording() const { return _recording; }
    bool showsTranscript() const { return _showTranscript; }
    QString playingUrl() const { return _playingUrl.value_or(QString()); }
    int seenCount() const { return _seenCount; }
    // Uploads whose reply (or failure) has been handled.
    int uploadsAnswered() const { return _uploadsAnswered; }
    TelsizTalkButton *talkButton() const { return _talk; }
    QComboBox *selector() const { return _selector; }
    QTextEdit *transcript() const { return _transcriptText; }
    QPushButton *voicesButton() const { return _voicesBtn; }
    QPushButton *textButton() const { return _textBtn; }
    IconButton *permsButton() const { return _permsBtn; }
    // The play buttons of the clip rows, newest first.
    QList<QPushButton *> playButtons() const;

    QList<Chat> _channels() const;
    const TelsizInfo &_info() const;

    void _select(const Chat &chat);
    void _ensureChannel();
    void _startRec();
    void _stopSend();
    void _play(const QString &url);
    void _clearTranscript();
    void _managePerms();

private:
    enum class Rec { Idle, Starting, Recording, Stopping };

    void _onTivu();
    void _onStarted(bool ok, const QString &error);
    void _onFinished(const QString &path, const QString &error);
    void _send(const QString &path);
    void _dropClip();
    void _snack(const QString &text);
    std::optional<Chat> _shownChat() const;
    QList<MsgPtr> _clips() const;
    void _scheduleRedraw();
    void _redraw();
    void _rebuildSelector();
    void _voicesView(const QList<MsgPtr> &clips);
    void _transcriptView(const TelsizInfo &info);
    void _styleSeg(QPushButton *b, bool selected);

    AudioRecorder *_recorder;
    std::unique_ptr<AudioPlayer> _player;
    bool _recording = false;
    std::optional<Chat> _selectedChat;
    std::optional<QString> _playingUrl;
    int _seenCount = 0;
    bool _showTranscript = false;

    Rec _rec = Rec::Idle;
    bool _discard = false; // the press ended before the microphone was running
    QString _clipPath;     // the recording's file in the private folder, until its upload ends
    bool _redrawQueued = false;
    int _uploadsAnswered = 0;

    QStackedWidget *_pages;
    QComboBox *_selector;
    IconButton *_permsBtn;
    QLabel *_statusIcon;
    PlainLabel *_statusText;
    QLabel *_limited;
    TelsizTalkButton *_talk;
    PlainLabel *_talkTitle;
    QLabel *_talkHint;
    QPushButton *_voicesBtn;
    QPushButton *_textBtn;
    QPushButton *_clearBtn;
    QStackedWidget *_panel;
    QWidget *_clipScroll;
    QWidget *_clipList;
    QVBoxLayout *_clipLayout;
    QLabel *_noClips;
    QWidget *_transcriptEmpty;
    QTextEdit *_transcriptText;
    QPointer<Overlay> _sheet;
};

} // namespace tivu
