/*
 * The push-to-talk tab for the user's groups and channels, read from the shared service. With
 * none, an empty page shows. Otherwise a selector, rights status, a hold-to-talk button and a
 * panel switch between received and sent voice clips and the transcript. The shown chat drives all
 * of these: the explicit selection, or else the first in the list. Recording is a small state
 * machine (Idle, Starting, Recording, Stopping) over a shared recorder: a release during Starting
 * marks the clip for discarding, and a finished clip is uploaded and then deleted. Service changes
 * are coalesced into one redraw per event-loop turn and can auto-play the newest received clip.
 */
#include "calls/telsiz_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "calls/telsiz_talk_button.h"
#include "calls/texts.h"
#include "core/tivu_service.h"
#include "e2e/temp_files.h"
#include "platform/http_client.h"
#include "platform/media.h"
#include "ui/dialogs.h"
#include "ui/icon_button.h"
#include "ui/icons.h"
#include "ui/overlay_host.h"
#include "ui/palette.h"
#include "ui/snack_host.h"
#include "ui/theme.h"

namespace tivu
{

namespace
{

std::function<qint64()> &recordingClock()
{
    // File names are built from this clock. setClock swaps it, and passing an empty function
    // restores the wall clock.
    static std::function<qint64()> c = [] { return QDateTime::currentMSecsSinceEpoch(); };
    return c;
}

QLabel *textLabel(const QString &text, double px, const QColor &color,
                  std::optional<QFont::Weight> weight = std::nullopt, QWidget *parent = nullptr)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    theme::setFontPx(l, px, weight);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

void setLabelColor(QLabel *l, const QColor &color)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
}

bool isAudioName(const std::optional<QString> &name)
{
    // A throwaway Msg reuses Msg::isAudio's check on a bare file name.
    Msg m;
    m.setFileName(name);
    return m.isAudio();
}

bool hasFile(const Msg &m)
{
    // An absent URL and an empty URL both count as no file.
    return m.fileUrl() && !m.fileUrl()->isEmpty();
}

} // namespace

void TelsizTab::setClock(std::function<qint64()> c)
{
    recordingClock() = c ? std::move(c) : [] { return QDateTime::currentMSecsSinceEpoch(); };
}

TelsizTab::TelsizTab(QWidget *parent)
    : QWidget(parent), _recorder(&AudioRecorder::instance()), _player(AudioPlayer::create(this))
{
    theme::setRole(this, theme::role::page);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _pages = new QStackedWidget(this);
    outer->addWidget(_pages);

    // Without any group or channel.
    auto *empty = new QWidget;
    auto *el = new QVBoxLayout(empty);
    el->setContentsMargins(30, 30, 30, 30);
    el->addStretch();
    auto *radio = textLabel(calltexts::telsizNeedsGroupIcon(), 56, palette::onSurface);
    radio->setAlignment(Qt::AlignCenter);
    el->addWidget(radio);
    el->addSpacing(12);
    auto *need = textLabel(calltexts::telsizNeedsGroup(), 17, palette::onSurface, QFont::Bold);
    need->setAlignment(Qt::AlignCenter);
    need->setWordWrap(true);
    el->addWidget(need);
    el->addSpacing(6);
    auto *hint = textLabel(calltexts::telsizNeedsGroupHint(), theme::kBodyPx, theme::kMutedText);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    el->addWidget(hint);
    el->addStretch();
    // The empty page is index 0 of _pages; the scrollable main column is added as index 1,
    // matching _redraw.
    _pages->addWidget(empty);

    auto *main = new QWidget;
    auto *ml = new QVBoxLayout(main);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->setSpacing(0);

    // 1. Selector card.
    auto *cardWrap = new QWidget;
    auto *cw = new QVBoxLayout(cardWrap);
    cw->setContentsMargins(12, 12, 12, 12);
    SoftCard *card = softCard();
    auto *cl = new QHBoxLayout(card);
    cl->setContentsMargins(14, 2, 14, 2);
    cl->addWidget(iconLabel(QStringLiteral("radio"), 22, palette::primary));
    cl->addSpacing(10);
    _selector = new QComboBox;
    _selector->setFrame(false);
    theme::setFontPx(_selector, theme::kBodyPx, QFont::DemiBold);
    _selector->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Its size does not follow the longest group name: the card and the page keep their width.
    _selector->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _selector->setMinimumContentsLength(8);
    cl->addWidget(_selector, 1);
    _permsBtn = new IconButton(icon(QStringLiteral("record_voice_over"), palette::secondary),
                               calltexts::telsizPermsTitle());
    cl->addWidget(_permsBtn);
    cw->addWidget(card);
    ml->addWidget(cardWrap);
    connect(_selector, &QComboBox::activated, this, [this](int i) {
        // The combo box was filled from _channels() in the same order, so the row index maps
        // straight onto the list. The bounds check covers a list that changed since it was filled.
        const QList<Chat> list = _channels();
        if (i >= 0 && i < list.size())
            _select(list[i]);
    });
    connect(_permsBtn, &IconButton::clicked, this, [this] { _managePerms(); });

    // 2. Status row.
    auto *status = new QHBoxLayout;
    status->setContentsMargins(16, 0, 16, 0);
    _statusIcon = new QLabel;
    status->addWidget(_statusIcon);
    status->addSpacing(6);
    _statusText = textLabel(QString(), 12.5, theme::kMutedText);
    status->addWidget(_statusText);
    status->addStretch();
    _limited = textLabel(calltexts::telsizLimited(), 11, palette::secondary);
    status->addWidget(_limited);
    ml->addLayout(status);

    // 3. Push-to-talk.
    ml->addStretch();
    _talk = new TelsizTalkButton;
    ml->addWidget(_talk, 0, Qt::AlignHCenter);
    ml->addSpacing(18 - (TelsizTalkButton::kExtent - TelsizTalkButton::kRecordingSize) / 2);
    _talkTitle = textLabel(QString(), 19, palette::onSurface, QFont::Bold);
    _talkTitle->setAlignment(Qt::AlignCenter);
    ml->addWidget(_talkTitle);
    ml->addSpacing(6);
    _talkHint = textLabel(QString(), 12.5, theme::kMutedText);
    _talkHint->setAlignment(Qt::AlignCenter);
    ml->addWidget(_talkHint);
    ml->addStretch();
    _talk->addGestureArea(_talkTitle);
    _talk->addGestureArea(_talkHint);
    // A short tap without the right to speak only explains why. A long press starts recording only
    // with the right, and every release goes to _stopSend, which ignores releases when not
    // recording.
    connect(_talk, &TelsizTalkButton::tapped, this, [this] {
        if (!_info().canSpeak)
            _snack(calltexts::telsizNoRight());
    });
    connect(_talk, &TelsizTalkButton::longPressStarted, this, [this] {
        if (_info().canSpeak)
            _startRec();
    });
    connect(_talk, &TelsizTalkButton::longPressEnded, this, [this] { _stopSend(); });

    // 4. Segment row.
    auto *seg = new QHBoxLayout;
    seg->setContentsMargins(16, 0, 16, 0);
    _voicesBtn = new QPushButton(calltexts::telsizVoices());
    _textBtn = new QPushButton(calltexts::telsizText());
    for (QPushButton *b : {_voicesBtn, _textBtn}) {
        b->setCursor(Qt::PointingHandCursor);
        theme::setFontPx(b, 13, QFont::DemiBold);
    }
    seg->addWidget(_voicesBtn);
    seg->addSpacing(8);
    seg->addWidget(_textBtn);
    seg->addStretch();
    _clearBtn = new QPushButton(icon(QStringLiteral("delete"), palette::error), calltexts::telsizDelete());
    _clearBtn->setFlat(true);
    _clearBtn->setCursor(Qt::PointingHandCursor);
    seg->addWidget(_clearBtn);
    ml->addLayout(seg);
    connect(_voicesBtn, &QPushButton::clicked, this, [this] {
        // Switching segments only flips the flag; _redraw shows the matching panel page.
        _showTranscript = false;
        _redraw();
    });
    connect(_textBtn, &QPushButton::clicked, this, [this] {
        _showTranscript = true;
        _redraw();
    });
    connect(_clearBtn, &QPushButton::clicked, this, [this] { _clearTranscript(); });

    // 5. Lower panel.
    ml->addSpacing(4);
    auto *panelWrap = new QWidget;
    auto *pw = new QVBoxLayout(panelWrap);
    pw->setContentsMargins(12, 0, 12, 8);
    SoftCard *panelCard = softCard();
    // 150 px where there is room; a short window takes from it and the list scrolls.
    panelCard->setMaximumHeight(150);
    panelCard->setMinimumHeight(kMinPanelHeight);
    auto *pl = new QVBoxLayout(panelCard);
    pl->setContentsMargins(10, 10, 10, 10);
    _panel = new QStackedWidget;
    pl->addWidget(_panel);
    pw->addWidget(panelCard);
    ml->addWidget(panelWrap);

    auto *clips = new QWidget;
    auto *clipsL = new QVBoxLayout(clips);
    clipsL->setContentsMargins(0, 0, 0, 0);
    _noClips = textLabel(calltexts::telsizNoClips(), theme::kBodyPx, theme::kMutedText);
    _noClips->setAlignment(Qt::AlignCenter);
    clipsL->addWidget(_noClips);
    auto *scroll = new QScrollArea;
    _clipScroll = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    _clipList = new QWidget;
    _clipLayout = new QVBoxLayout(_clipList);
    _clipLayout->setContentsMargins(0, 0, 0, 0);
    _clipLayout->setSpacing(2);
    // The trailing stretch stays the layout's last item. _voicesView deletes every item before it
    // and inserts new rows in front of it.
    _clipLayout->addStretch();
    scroll->setWidget(_clipList);
    clipsL->addWidget(scroll);
    // Panel page 0 holds the clips and page 1 the transcript, matching _showTranscript in _redraw.
    _panel->addWidget(clips);

    auto *tr = new QWidget;
    auto *trL = new QVBoxLayout(tr);
    trL->setContentsMargins(0, 0, 0, 0);
    _transcriptEmpty =
        textLabel(calltexts::telsizNoTranscript() + QLatin1Char('\n') + calltexts::telsizNoTranscriptHint(),
                  12.5, theme::kMutedText);
    static_cast<QLabel *>(_transcriptEmpty)->setAlignment(Qt::AlignCenter);
    static_cast<QLabel *>(_transcriptEmpty)->setWordWrap(true);
    trL->addWidget(_transcriptEmpty);
    _transcriptText = new QTextEdit;
    _transcriptText->setReadOnly(true);
    _transcriptText->setFrameShape(QFrame::NoFrame);
    _transcriptText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    theme::setFontPx(_transcriptText, 13.5);
    _transcriptText->setStyleSheet(QStringLiteral("background: transparent;"));
    trL->addWidget(_transcriptText);
    _panel->addWidget(tr);

    // Below the smallest height the column keeps its parts whole and scrolls.
    auto *mainScroll = new QScrollArea;
    mainScroll->setObjectName(QStringLiteral("telsizScroll"));
    mainScroll->setFrameShape(QFrame::NoFrame);
    mainScroll->setWidgetResizable(true);
    mainScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mainScroll->viewport()->setAutoFillBackground(false);
    main->setAutoFillBackground(false);
    mainScroll->setWidget(main);
    _pages->addWidget(mainScroll);

    connect(_recorder, &AudioRecorder::started, this, [this](bool ok, const QString &) { _onStarted(ok); });
    connect(_recorder, &AudioRecorder::finished, this, [this](const QString &path) { _onFinished(path); });
    // On completion or failure the playing URL is cleared, so the clip's button shows play again.
    connect(_player.get(), &AudioPlayer::completed, this, [this] {
        _playingUrl.reset();
        _redraw();
    });
    connect(_player.get(), &AudioPlayer::failed, this, [this] {
        _playingUrl.reset();
        _redraw();
    });

    connect(&tivu(), &TivuService::changed, this, [this] { _onTivu(); });
    _redraw();
    // After the first frame.
    QTimer::singleShot(0, this, [this] { _ensureChannel(); });
}

TelsizTab::~TelsizTab()
{
    // A recording in progress is abandoned; the finished signal no longer reaches us.
    if (_rec != Rec::Idle) {
        // Disconnecting first stops the finished report from stop() reaching this half-destroyed
        // tab. The unfinished clip file is then removed here.
        disconnect(_recorder, nullptr, this, nullptr);
        _recorder->stop();
        QFile::remove(_clipPath);
    }
    if (_player)
        _player->stop();
}

QList<Chat> TelsizTab::_channels() const
{
    // Groups come before channels. The selector and every index lookup depend on this order.
    QList<Chat> list = tivu().groups;
    list << tivu().channels;
    return list;
}

std::optional<Chat> TelsizTab::_shownChat() const
{
    // With nothing selected, the first chat stands in, so rights and clips show before
    // _ensureChannel runs.
    if (_selectedChat)
        return _selectedChat;
    const QList<Chat> list = _channels();
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

const TelsizInfo &TelsizTab::_info() const
{
    const std::optional<Chat> chat = _shownChat();
    if (chat) {
        const auto it = tivu().telsiz.constFind(chat->name);
        // Rights are looked up by chat name. A missing or null entry gives TelsizInfo::fallback().
        if (it != tivu().telsiz.constEnd() && *it)
            return **it;
    }
    return TelsizInfo::fallback();
}

QList<MsgPtr> TelsizTab::_clips() const
{
    QList<MsgPtr> out;
    const std::optional<Chat> chat = _shownChat();
    if (!chat)
        return out;
    const auto it = tivu().history.constFind(chat->key());
    if (it == tivu().history.constEnd())
        return out;
    // Walks history newest first and keeps only audio messages that have a file, so the clip list
    // opens with the latest.
    for (auto m = it->crbegin(); m != it->crend(); ++m)
        if (*m && (*m)->isAudio() && hasFile(**m))
            out << *m;
    return out;
}

void TelsizTab::_select(const Chat &chat)
{
    _selectedChat = chat;
    const auto it = tivu().history.constFind(chat.key());
    // Messages already in history count as seen, so switching groups never auto-plays old clips;
    // only later arrivals are considered.
    _seenCount = it == tivu().history.constEnd() ? 0 : int(it->size());
    _redraw();
    // Both requests answer through the service's changed signal, which brings _onTivu and a
    // redraw.
    tivu().loadHistory(chat);
    tivu().telsizGet(chat);
}

void TelsizTab::_ensureChannel()
{
    if (_selectedChat)
        return;
    const QList<Chat> list = _channels();
    if (!list.isEmpty())
        _select(list.first());
}

void TelsizTab::_onTivu()
{
    if (!_selectedChat) {
        _ensureChannel();
        _scheduleRedraw();
        return;
    }
    // The selected group left the lists: the drop-down and the clips' target
    // move to the first group together, never one without the other.
    const QList<Chat> list = _channels();
    const auto still = std::find_if(list.cbegin(), list.cend(),
                                    [&](const Chat &c) { return c.key() == _selectedChat->key(); });
    if (still == list.cend()) {
        _selectedChat.reset();
        _ensureChannel();
        _scheduleRedraw();
        return;
    }
    // Matching by key, not name, lets a renamed group stay selected. Storing the fresh copy makes
    // later name lookups use the new name.
    _selectedChat = *still; // a renamed group keeps its rights and transcript under the new name
    const auto it = tivu().history.constFind(_selectedChat->key());
    // A history that shrank (a reload without placeholders) counts from its new length.
    const int length = it == tivu().history.constEnd() ? 0 : int(it->size());
    if (length < _seenCount)
        _seenCount = length;
    if (it != tivu().history.constEnd() && it->size() > _seenCount) {
        const QList<MsgPtr> &h = *it;
        MsgPtr newest;
        // Only the last received audio with a file in the new batch is played; earlier clips from
        // the same batch are skipped.
        for (qsizetype i = _seenCount; i < h.size(); ++i) {
            const MsgPtr &m = h[i];
            if (m && isAudioName(m->fileName()) && m->dir == QLatin1String("rcv") && hasFile(*m))
                newest = m;
        }
        _seenCount = int(h.size());
        if (newest) {
            const QUrl url = tivu().fileFull(*newest->fileUrl());
            if (!url.isEmpty())
                _play(url.toString());
        }
    }
    _scheduleRedraw();
}

void TelsizTab::_play(const QString &url)
{
    // Pressing the clip that is playing stops it instead of restarting it.
    if (_playingUrl && *_playingUrl == url) {
        _player->stop();
        _playingUrl.reset();
        _redraw();
        return;
    }
    // Any other playback stops first. An empty URL just stops.
    _player->stop();
    if (url.isEmpty())
        return;
    _playingUrl = url;
    _player->playUrl(QUrl(url));
    _redraw();
}

void TelsizTab::_startRec()
{
    if (!_selectedChat)
        return;
    if (!_info().canSpeak) {
        _snack(calltexts::telsizNoRight());
        return;
    }
    // One recording at a time: the microphone never records unseen.
    if (_rec != Rec::Idle || _recorder->isRecording())
        return;
    if (!_recorder->hasPermission()) {
        _snack(calltexts::telsizNeedMic());
        return;
    }
    // Clips are made owner-only in the private folder: the shared temporary
    // folder would let others read them or plant a link under the name.
    const std::optional<QString> path = tempfiles::createPrivateFile(
        QStringLiteral("telsiz_") + QString::number(recordingClock()()) + QStringLiteral(".wav"));
    if (!path) {
        _snack(calltexts::telsizNeedMic());
        return;
    }
    _clipPath = *path;
    // The discard mark is cleared here so a release that cancelled an earlier start cannot drop
    // this one.
    _rec = Rec::Starting;
    _discard = false;
    _recorder->start(_clipPath, RecordFormat::WavMono16k);
}

void TelsizTab::_dropClip()
{
    if (!_clipPath.isEmpty())
        QFile::remove(_clipPath);
    _clipPath.clear();
}

void TelsizTab::_onStarted(bool ok)
{
    // Example: press and release before the recorder confirms. _stopSend already moved to Stopping
    // with discard set. A late success is stopped, and _onFinished then removes the file; a late
    // failure ends here.
    if (_rec == Rec::Stopping && _discard) {
        // The start that a release cancelled reports late: make sure it ends.
        if (ok) {
            _recorder->stop();
        } else {
            _rec = Rec::Idle;
            _discard = false;
            _dropClip();
        }
        return;
    }
    // A start report in any other state is ignored.
    if (_rec != Rec::Starting)
        return;
    if (!ok) {
        _rec = Rec::Idle;
        _dropClip();
        if (!_discard)
            _snack(calltexts::telsizNeedMic());
        return;
    }
    _rec = Rec::Recording;
    // _recording drives the button look and texts; _rec tracks the recorder itself.
    _recording = true;
    _redraw();
}

void TelsizTab::_stopSend()
{
    // Released before the start was confirmed: the clip will be thrown away, and stop() is sent
    // now in case the recorder is already running.
    if (_rec == Rec::Starting) {
        _discard = true;
        _rec = Rec::Stopping;
        _recorder->stop();
        return;
    }
    // Releases while idle or already stopping do nothing.
    if (_rec != Rec::Recording || !_recording)
        return;
    _rec = Rec::Stopping;
    _recorder->stop();
    _recording = false;
    _redraw();
}

void TelsizTab::_onFinished(const QString &path)
{
    // A finished report arriving outside Stopping is ignored and leaves the state unchanged.
    if (_rec != Rec::Stopping)
        return;
    _rec = Rec::Idle;
    // Only the file this tab made is read or removed, whatever path is reported.
    const QString mine = _clipPath;
    _clipPath.clear();
    // A discarded clip, an empty reported path, a lost own path or no selected chat each delete
    // the file without uploading.
    if (_discard || path.isEmpty() || mine.isEmpty() || !_selectedChat) {
        _discard = false;
        QFile::remove(mine);
        return;
    }
    _send(mine);
}

void TelsizTab::_send(const QString &path)
{
    // The file goes when the upload has ended, also when this tab has gone by then.
    auto remover = std::shared_ptr<void>(nullptr, [path](void *) { QFile::remove(path); });
    // The read refuses symbolic links and is capped at the service's upload limit. An unreadable
    // or too-short clip is dropped silently.
    const std::optional<QByteArray> bytes = tempfiles::readFileNoFollow(path, TivuService::kMaxUploadBytes);
    if (!bytes || bytes->size() < kMinClipBytes)
        return;
    // _onFinished only calls this with a selected chat, so the dereference holds.
    const Chat chat = *_selectedChat;
    const QString name =
        QStringLiteral("telsiz_") + QString::number(recordingClock()()) + QStringLiteral(".wav");
    const QUrl url = tivu().uploadUrl(chat.chatKind, chat.chatId, name);
    if (url.isEmpty()) {
        _snack(calltexts::telsizUploadNoReply());
        return;
    }
    HttpClient::instance().postBytes(
        url, *bytes, QByteArrayLiteral("audio/wav"), this,
        [this, remover](const HttpResult &r) mutable {
            // Resetting here deletes the file as soon as the answer arrives, even if the callback
            // object lives on.
            remover.reset();
            ++_uploadsAnswered;
            if (r.status == 200)
                return;
            // 403 means no right to speak; status 0 means no answer at all; any other non-200
            // status is a generic failure.
            if (r.status == 403)
                _snack(calltexts::telsizUploadForbidden());
            else if (r.status == 0)
                _snack(calltexts::telsizUploadNoReply());
            else
                _snack(calltexts::telsizUploadFailed());
        },
        kHttpNoTimeLimit);
}

void TelsizTab::_snack(const QString &text)
{
    showSnack(this, text, kSnackMs);
}

void TelsizTab::_clearTranscript()
{
    const std::optional<Chat> chat = _shownChat();
    if (!chat)
        return;
    const QString group = chat->name;
    const QString question =
        QLatin1Char('"') + group + QLatin1Char('"') + calltexts::telsizClearQuestionTail();
    confirmDestructive(OverlayHost::of(this), calltexts::telsizClearTitle(), question,
                       calltexts::telsizDelete(), [group] { tivu().telsizClear(group); });
}

void TelsizTab::_managePerms()
{
    const std::optional<Chat> chat = _shownChat();
    if (!chat)
        return;
    const TelsizInfo info = _info();
    struct Work {
        bool everyone;
        QStringList speakers;
    };
    // The checkboxes and the save button edit and read one shared Work, kept alive by whichever
    // connection lives longest.
    auto work = std::make_shared<Work>(Work{info.everyone, info.speakers});
    QStringList others = info.members;
    // The owner can always speak, so it is taken out of the editable list and shown on its own
    // row.
    if (info.owner)
        others.removeAll(*info.owner);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("telsizPerms"));
    auto *l = new QVBoxLayout(content);
    l->setContentsMargins(16, 16, 16, 16);
    l->setSpacing(0);
    auto *title = new QHBoxLayout;
    title->addWidget(iconLabel(QStringLiteral("record_voice_over"), 22, palette::primary));
    title->addSpacing(8);
    title->addWidget(textLabel(calltexts::telsizPermsTitle(), 17, palette::onSurface, QFont::Bold));
    title->addStretch();
    l->addLayout(title);
    l->addSpacing(4);
    l->addWidget(textLabel(calltexts::telsizPermsQuestion(), 12.5, theme::kMutedText));
    l->addSpacing(8);
    auto *everyone = new QCheckBox(calltexts::telsizEveryone());
    everyone->setObjectName(QStringLiteral("everyone"));
    everyone->setChecked(work->everyone);
    theme::setFontPx(everyone, theme::kBodyPx, QFont::DemiBold);
    l->addWidget(everyone);
    l->addWidget(textLabel(calltexts::telsizEveryoneHint(), 12, theme::kMutedText));

    auto *list = new QWidget;
    auto *ll = new QVBoxLayout(list);
    ll->setContentsMargins(0, 8, 0, 0);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    ll->addWidget(line);
    auto *ownerRow = new QHBoxLayout;
    ownerRow->addWidget(iconLabel(QStringLiteral("star"), 20, palette::secondary));
    // Without a known owner, the row names the user through the telsizMe text.
    ownerRow->addWidget(textLabel(info.owner.value_or(calltexts::telsizMe()) + calltexts::telsizFounderTail(),
                                  theme::kBodyPx, palette::onSurface));
    ownerRow->addStretch();
    ownerRow->addWidget(textLabel(calltexts::telsizAlways(), 12, theme::kMutedText));
    ll->addLayout(ownerRow);
    if (others.isEmpty())
        ll->addWidget(textLabel(calltexts::telsizNoMembers(), theme::kBodyPx, theme::kMutedText));
    for (const QString &m : std::as_const(others)) {
        auto *box = new QCheckBox(m);
        box->setObjectName(QStringLiteral("member"));
        box->setChecked(work->speakers.contains(m));
        connect(box, &QCheckBox::toggled, box, [work, m](bool on) {
            if (on) {
                // Checking adds the name once; unchecking removes every copy, so the list never
                // holds duplicates.
                if (!work->speakers.contains(m))
                    work->speakers << m;
            } else {
                work->speakers.removeAll(m);
            }
        });
        ll->addWidget(box);
    }
    // The member list is hidden while everyone may speak, and the toggle keeps the flag and the
    // visibility in step.
    list->setVisible(!work->everyone);
    l->addWidget(list);
    connect(everyone, &QCheckBox::toggled, list, [work, list](bool on) {
        work->everyone = on;
        list->setVisible(!on);
    });
    l->addSpacing(10);
    auto *save = new QPushButton(calltexts::telsizSave());
    save->setObjectName(QStringLiteral("save"));
    save->setStyleSheet(QStringLiteral("QPushButton { background: #2FA39A; color: white; border-radius: 8px;"
                                       " padding: 10px; font-weight: 600; }"));
    l->addWidget(save);
    const QString group = chat->name;
    const QStringList members = info.members;
    _sheet = showSheet(OverlayHost::of(this), content);
    QPointer<Overlay> sheet = _sheet;
    // Saving sends the flag, the chosen speakers and the member list captured when the sheet
    // opened. The QPointer covers a sheet already closed.
    connect(save, &QPushButton::clicked, save, [work, group, members, sheet] {
        tivu().telsizSetPerms(group, work->everyone, work->speakers, members);
        if (sheet)
            sheet->close();
    });
}

QList<QPushButton *> TelsizTab::playButtons() const
{
    QList<QPushButton *> out;
    // Finds each row's button by its "play" object name; the trailing stretch has no widget and is
    // skipped.
    for (int i = 0; i < _clipLayout->count(); ++i)
        if (QWidget *row = _clipLayout->itemAt(i)->widget())
            if (auto *b = row->findChild<QPushButton *>(QStringLiteral("play")))
                out << b;
    return out;
}

void TelsizTab::_scheduleRedraw()
{
    // Many changed signals within one event-loop turn produce a single _redraw.
    if (_redrawQueued)
        return;
    _redrawQueued = true;
    QTimer::singleShot(0, this, [this] {
        _redrawQueued = false;
        _redraw();
    });
}

void TelsizTab::_rebuildSelector()
{
    const QList<Chat> list = _channels();
    const std::optional<Chat> shown = _shownChat();
    // Blocks the combo box's change signals while it is refilled and re-pointed.
    QSignalBlocker block(_selector);
    QStringList names;
    for (const Chat &c : list)
        names << c.name;
    QStringList now;
    for (int i = 0; i < _selector->count(); ++i)
        now << _selector->itemText(i);
    // Refilling only when the names differ keeps an open drop-down from being reset on every
    // redraw.
    if (now != names) {
        _selector->clear();
        _selector->addItems(names);
    }
    int index = 0;
    for (int i = 0; shown && i < list.size(); ++i)
        if (list[i].key() == shown->key()) {
            index = i;
            break;
        }
    // −1 when there are no chats. If the shown chat is not found, the first row is chosen.
    _selector->setCurrentIndex(list.isEmpty() ? -1 : index);
}

void TelsizTab::_redraw()
{
    const QList<Chat> list = _channels();
    // Page 0 is the empty page, page 1 the main column.
    _pages->setCurrentIndex(list.isEmpty() ? 0 : 1);
    if (list.isEmpty())
        return;
    _rebuildSelector();
    const TelsizInfo &info = _info();
    _permsBtn->setVisible(info.isOwner);
    _statusIcon->setPixmap(iconPixmap(info.canSpeak ? QStringLiteral("mic") : QStringLiteral("mic_off"),
                                      info.canSpeak ? palette::primary : palette::error, 15));
    _statusText->setText(info.canSpeak ? calltexts::telsizCanSpeak() : calltexts::telsizCannotSpeak());
    setLabelColor(_statusText, info.canSpeak ? theme::kMutedText : palette::error);
    // The restriction note is shown only to the owner, and only while speaking is limited to
    // chosen members.
    _limited->setVisible(!info.everyone && info.isOwner);

    // Recording takes priority over the right to speak when choosing the button's look.
    _talk->setLook(_recording      ? TelsizTalkButton::Look::Recording
                   : info.canSpeak ? TelsizTalkButton::Look::Allowed
                                   : TelsizTalkButton::Look::Locked);
    if (_recording) {
        _talkTitle->setText(calltexts::telsizRecording());
        setLabelColor(_talkTitle, QColor(0xF4, 0x43, 0x36));
    } else if (info.canSpeak) {
        _talkTitle->setText(calltexts::telsizPushToTalk());
        setLabelColor(_talkTitle, palette::onSurface);
    } else {
        _talkTitle->setText(calltexts::telsizLocked());
        setLabelColor(_talkTitle, theme::kMutedText);
    }
    _talkHint->setText(info.canSpeak ? calltexts::telsizHoldHint() : calltexts::telsizLockedHint());

    _styleSeg(_voicesBtn, !_showTranscript);
    _styleSeg(_textBtn, _showTranscript);
    _clearBtn->setVisible(_showTranscript && info.isOwner);
    _panel->setCurrentIndex(_showTranscript ? 1 : 0);
    if (_showTranscript)
        _transcriptView(info);
    else
        _voicesView(_clips());
}

void TelsizTab::_styleSeg(QPushButton *b, bool selected)
{
    b->setStyleSheet(selected
                         ? QStringLiteral("QPushButton { background: #2FA39A; color: white; border: none;"
                                          " border-radius: 14px; padding: 7px 14px; }")
                         : QStringLiteral("QPushButton { background: #24404F; color: #9DB2BC; border: none;"
                                          " border-radius: 14px; padding: 7px 14px; }"));
}

void TelsizTab::_voicesView(const QList<MsgPtr> &clips)
{
    _noClips->setVisible(clips.isEmpty());
    _clipScroll->setVisible(!clips.isEmpty());
    // Every item but the trailing stretch is removed and the rows are rebuilt from scratch.
    while (_clipLayout->count() > 1) {
        QLayoutItem *item = _clipLayout->takeAt(0);
        // The row's own button may be the one being clicked.
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const QString groupName = _shownChat() ? _shownChat()->name : QString();
    // At most kMaxClipRows rows, newest first.
    const int n = int(std::min<qsizetype>(clips.size(), kMaxClipRows));
    for (int i = 0; i < n; ++i) {
        const Msg &m = *clips[i];
        const bool mine = m.dir == QLatin1String("snd");
        auto *row = new QWidget;
        auto *rl = new QHBoxLayout(row);
        rl->setContentsMargins(0, 2, 0, 2);
        rl->addWidget(iconLabel(mine ? QStringLiteral("call_made") : QStringLiteral("call_received"), 20,
                                mine ? palette::secondary : palette::primary));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(
            textLabel(mine ? calltexts::telsizMe() : groupName, theme::kBodyPx, palette::onSurface));
        texts->addWidget(textLabel(calltexts::telsizClipSubtitle(), 11, theme::kMutedText));
        rl->addLayout(texts, 1);
        // _clips only passes messages with a file URL, so the dereference holds.
        const QUrl full = tivu().fileFull(*m.fileUrl());
        const QString url = full.isEmpty() ? QString() : full.toString();
        // A row counts as playing when its full URL equals the one being played, which picks the
        // stop icon.
        const bool playing = !url.isEmpty() && _playingUrl && *_playingUrl == url;
        auto *play = new QPushButton(
            icon(playing ? QStringLiteral("stop") : QStringLiteral("play_arrow"), palette::primary),
            QString());
        play->setObjectName(QStringLiteral("play"));
        play->setProperty("playing", playing);
        play->setIconSize(QSize(28, 28));
        play->setFlat(true);
        play->setCursor(Qt::PointingHandCursor);
        play->setToolTip(calltexts::telsizClipSubtitle());
        connect(play, &QPushButton::clicked, this, [this, url] {
            // Playing is deferred to the next event-loop turn because _play redraws and deletes
            // this row, including the button whose click is still being handled.
            if (!url.isEmpty())
                QTimer::singleShot(0, this, [this, url] { _play(url); });
        });
        rl->addWidget(play);
        // Inserting at i keeps the rows ahead of the trailing stretch and in newest-first order.
        _clipLayout->insertWidget(i, row);
        row->show();
    }
}

void TelsizTab::_transcriptView(const TelsizInfo &info)
{
    const QString text = info.text.trimmed();
    _transcriptEmpty->setVisible(text.isEmpty());
    _transcriptText->setVisible(!text.isEmpty());
    // Unchanged text is left alone, so a selection or scroll position survives redraws.
    if (text.isEmpty() || _transcriptText->toPlainText() == text)
        return;
    _transcriptText->setPlainText(text);
    QTextCursor c(_transcriptText->document());
    c.select(QTextCursor::Document);
    QTextBlockFormat f;
    // The 150% proportional line height is merged into every block of the document.
    f.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    c.mergeBlockFormat(f);
    _transcriptText->moveCursor(QTextCursor::End);
    // Jumps to the end so the newest transcript text is in view.
    _transcriptText->verticalScrollBar()->setValue(_transcriptText->verticalScrollBar()->maximum());
}

} // namespace tivu
