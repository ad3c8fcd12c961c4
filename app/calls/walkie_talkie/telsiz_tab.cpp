/*
 * Builds the walkie-talkie page as a two-page stack. Page 0 is the note shown when there is no
 * group or channel. Page 1 is a scrollable column with the selector card, the status row, the talk
 * button, the voices/text segment row and a lower panel that stacks the clip list over the
 * transcript. Signals from the recorder, the player and the service lead to `_onStarted`,
 * `_onFinished`, clearing the playing url, or `_onTivu`. Most state changes end in `_redraw`,
 * which reads `_channels()` and `_info()` and sets every widget again. The constructor ends by
 * queuing `_ensureChannel` for the first event-loop turn.
 */
#include "calls/walkie_talkie/telsiz_tab.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "calls/call/call_style.h"
#include "calls/walkie_talkie/telsiz_perms_sheet.h"
#include "calls/walkie_talkie/telsiz_talk_button.h"
#include "calls/walkie_talkie/walkie_talkie_texts.h"
#include "core/service/tivu_service.h"
#include "platform/media.h"
#include "ui/buttons/icon_button.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/snack_host.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/soft_card.h"

namespace tivu
{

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
    el->setContentsMargins(kit::space::huge, kit::space::huge, kit::space::huge, kit::space::huge);
    el->addStretch();
    auto *radio = styledLabel(walkietalkietexts::telsizNeedsGroupIcon(), callstyle::kTelsizIcon);
    radio->setAlignment(Qt::AlignCenter);
    el->addWidget(radio);
    el->addSpacing(kit::space::m);
    auto *need = styledLabel(walkietalkietexts::telsizNeedsGroup(), callstyle::kTelsizTitle);
    need->setAlignment(Qt::AlignCenter);
    need->setWordWrap(true);
    el->addWidget(need);
    el->addSpacing(kit::space::xs);
    auto *hint = styledLabel(walkietalkietexts::telsizNeedsGroupHint(), callstyle::kEmptyLine);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    el->addWidget(hint);
    el->addStretch();
    // The empty page must be added first: `_redraw` picks pages by index 0 or 1.
    _pages->addWidget(empty);

    auto *main = new QWidget;
    auto *ml = new QVBoxLayout(main);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->setSpacing(0);

    // 1. Selector card.
    auto *cardWrap = new QWidget;
    auto *cw = new QVBoxLayout(cardWrap);
    cw->setContentsMargins(kit::space::m, kit::space::m, kit::space::m, kit::space::m);
    SoftCard *card = softCard();
    auto *cl = new QHBoxLayout(card);
    cl->setContentsMargins(kit::space::ml, kit::space::hair, kit::space::ml, kit::space::hair);
    cl->addWidget(iconLabel(QStringLiteral("radio"), 22, palette::primary));
    cl->addSpacing(kit::space::sm);
    _selector = new QComboBox;
    _selector->setFrame(false);
    theme::setFontPx(_selector, theme::kBodyPx, QFont::DemiBold);
    _selector->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Its size does not follow the longest group name: the card and the page keep their width.
    _selector->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The combo always leaves room for at least 8 characters of a name.
    _selector->setMinimumContentsLength(8);
    cl->addWidget(_selector, 1);
    _permsBtn = new IconButton(icon(QStringLiteral("record_voice_over"), palette::secondary),
                               walkietalkietexts::telsizPermsTitle());
    cl->addWidget(_permsBtn);
    cw->addWidget(card);
    ml->addWidget(cardWrap);
    // Index `i` maps into `_channels()`, so that list must keep the same order as the items
    // `_rebuildSelector` put in the combo. An index outside the list is ignored.
    connect(_selector, &QComboBox::activated, this, [this](int i) {
        const QList<Chat> list = _channels();
        if (i >= 0 && i < list.size())
            _select(list[i]);
    });
    connect(_permsBtn, &IconButton::clicked, this, [this] { _managePerms(); });

    // 2. Status row.
    auto *status = new QHBoxLayout;
    status->setContentsMargins(kit::space::l, 0, kit::space::l, 0);
    _statusIcon = new QLabel;
    status->addWidget(_statusIcon);
    status->addSpacing(kit::space::xs);
    _statusText = styledLabel(QString(), callstyle::kHint);
    status->addWidget(_statusText);
    status->addStretch();
    _limited = styledLabel(walkietalkietexts::telsizLimited(), callstyle::kTelsizLimited);
    status->addWidget(_limited);
    ml->addLayout(status);

    // 3. Push-to-talk.
    ml->addStretch();
    _talk = new TelsizTalkButton;
    ml->addWidget(_talk, 0, Qt::AlignHCenter);
    // Half the difference between the button's extent and its recording size is taken off, so the
    // visible gap below the drawn circle is 18 px. With an extent 20 px larger than the recording
    // size, this adds 8.
    ml->addSpacing(18 - (TelsizTalkButton::kExtent - TelsizTalkButton::kRecordingSize) / 2);
    _talkTitle = styledLabel(QString(), callstyle::kTalkTitle);
    _talkTitle->setAlignment(Qt::AlignCenter);
    ml->addWidget(_talkTitle);
    ml->addSpacing(kit::space::xs);
    _talkHint = styledLabel(QString(), callstyle::kHint);
    _talkHint->setAlignment(Qt::AlignCenter);
    ml->addWidget(_talkHint);
    ml->addStretch();
    // The title and hint under the button also start and end presses, so holding the text works
    // like holding the button.
    _talk->addGestureArea(_talkTitle);
    _talk->addGestureArea(_talkHint);
    // A tap only explains a missing right. A long press records only when speaking is allowed.
    // Release always calls `_stopSend`, which ignores a tab that is not recording.
    connect(_talk, &TelsizTalkButton::tapped, this, [this] {
        if (!_info().canSpeak)
            _snack(walkietalkietexts::telsizNoRight());
    });
    connect(_talk, &TelsizTalkButton::longPressStarted, this, [this] {
        if (_info().canSpeak)
            _startRec();
    });
    connect(_talk, &TelsizTalkButton::longPressEnded, this, [this] { _stopSend(); });

    // 4. Segment row.
    auto *seg = new QHBoxLayout;
    seg->setContentsMargins(kit::space::l, 0, kit::space::l, 0);
    _voicesBtn = new QPushButton(walkietalkietexts::telsizVoices());
    _textBtn = new QPushButton(walkietalkietexts::telsizText());
    for (QPushButton *b : {_voicesBtn, _textBtn}) {
        b->setCursor(Qt::PointingHandCursor);
        theme::setFontPx(b, kit::type::detail, QFont::DemiBold);
    }
    seg->addWidget(_voicesBtn);
    seg->addSpacing(kit::space::s);
    seg->addWidget(_textBtn);
    seg->addStretch();
    _clearBtn =
        new QPushButton(icon(QStringLiteral("delete"), palette::error), scaffoldstexts::deleteAction());
    _clearBtn->setFlat(true);
    _clearBtn->setCursor(Qt::PointingHandCursor);
    seg->addWidget(_clearBtn);
    ml->addLayout(seg);
    // The segment buttons only flip `_showTranscript`; `_redraw` switches the panel page and
    // restyles both buttons.
    connect(_voicesBtn, &QPushButton::clicked, this, [this] {
        _showTranscript = false;
        _redraw();
    });
    connect(_textBtn, &QPushButton::clicked, this, [this] {
        _showTranscript = true;
        _redraw();
    });
    connect(_clearBtn, &QPushButton::clicked, this, [this] { _clearTranscript(); });

    // 5. Lower panel.
    ml->addSpacing(kit::space::xxs);
    auto *panelWrap = new QWidget;
    auto *pw = new QVBoxLayout(panelWrap);
    pw->setContentsMargins(kit::space::m, 0, kit::space::m, kit::space::s);
    SoftCard *panelCard = softCard();
    // 150 px where there is room; a short window takes from it and the list scrolls.
    panelCard->setMaximumHeight(150);
    // At least `kMinPanelHeight` (84 px) stays, so a short window scrolls the column instead of
    // squeezing the panel.
    panelCard->setMinimumHeight(kMinPanelHeight);
    auto *pl = new QVBoxLayout(panelCard);
    pl->setContentsMargins(kit::space::sm, kit::space::sm, kit::space::sm, kit::space::sm);
    _panel = new QStackedWidget;
    pl->addWidget(_panel);
    pw->addWidget(panelCard);
    ml->addWidget(panelWrap);

    auto *clips = new QWidget;
    auto *clipsL = new QVBoxLayout(clips);
    clipsL->setContentsMargins(0, 0, 0, 0);
    _noClips = styledLabel(walkietalkietexts::telsizNoClips(), callstyle::kEmptyLine);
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
    _clipLayout->setSpacing(kit::space::hair);
    // `_voicesView` keeps this last stretch while it removes and inserts rows above it.
    _clipLayout->addStretch();
    scroll->setWidget(_clipList);
    clipsL->addWidget(scroll);
    _panel->addWidget(clips);

    auto *tr = new QWidget;
    auto *trL = new QVBoxLayout(tr);
    trL->setContentsMargins(0, 0, 0, 0);
    _transcriptEmpty = styledLabel(walkietalkietexts::telsizNoTranscript() + QLatin1Char('\n') +
                                       walkietalkietexts::telsizNoTranscriptHint(),
                                   callstyle::kHint);
    // The member is held as a `QWidget`, so it is cast to reach the label's alignment and
    // wrapping.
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

    // The recorder is shared, so its results come in only through these connections, which the
    // destructor cuts.
    connect(_recorder, &AudioRecorder::started, this,
            [this](bool ok, const QString &error) { _onStarted(ok, error); });
    connect(_recorder, &AudioRecorder::finished, this,
            [this](const QString &path, const QString &error) { _onFinished(path, error); });
    // Both the end and the failure of playback clear the playing url, so the row's icon goes back
    // to play.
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
        // Disconnecting first keeps the `finished` that `stop` may emit from reaching a tab being
        // destroyed. `_onFinished` will not run, so the clip file is removed here.
        disconnect(_recorder, nullptr, this, nullptr);
        _recorder->stop();
        QFile::remove(_clipPath);
    }
    if (_player)
        _player->stop();
}

void TelsizTab::_snack(const QString &text)
{
    // Each snack is shown for `kSnackMs`, that is 4000 ms.
    showSnack(this, text, kSnackMs);
}

void TelsizTab::_managePerms()
{
    const std::optional<Chat> chat = _shownChat();
    if (!chat)
        return;
    // The sheet gets the shown chat's name and its info as they are at opening. `_sheet` turns
    // null once that overlay is gone.
    _sheet = showTelsizPermsSheet(this, chat->name, _info());
}

void TelsizTab::_scheduleRedraw()
{
    // Calls made before the event loop turns lead to a single redraw: the flag is cleared only
    // when the queued redraw runs.
    if (_redrawQueued)
        return;
    _redrawQueued = true;
    QTimer::singleShot(0, this, [this] {
        _redrawQueued = false;
        _redraw();
    });
}

void TelsizTab::_redraw()
{
    const QList<Chat> list = _channels();
    // With no channels, only the empty page is shown and no other widget is updated.
    _pages->setCurrentIndex(list.isEmpty() ? 0 : 1);
    if (list.isEmpty())
        return;
    _rebuildSelector();
    const TelsizInfo &info = _info();
    // Only the owner sees the rights button. The limited note shows only to an owner who has not
    // let everyone speak.
    _permsBtn->setVisible(info.isOwner);
    _statusIcon->setPixmap(iconPixmap(info.canSpeak ? QStringLiteral("mic") : QStringLiteral("mic_off"),
                                      info.canSpeak ? palette::primary : palette::error, 15));
    _statusText->setText(info.canSpeak ? walkietalkietexts::telsizCanSpeak()
                                       : walkietalkietexts::telsizCannotSpeak());
    _statusText->setColor(info.canSpeak ? theme::kMutedText : palette::error);
    _limited->setVisible(!info.everyone && info.isOwner);

    // A running recording overrides the speaking right in the button's look, its title and its
    // color.
    _talk->setLook(_recording      ? TelsizTalkButton::Look::Recording
                   : info.canSpeak ? TelsizTalkButton::Look::Allowed
                                   : TelsizTalkButton::Look::Locked);
    if (_recording) {
        _talkTitle->setText(walkietalkietexts::telsizRecording());
        _talkTitle->setColor(callstyle::kRecording);
    } else if (info.canSpeak) {
        _talkTitle->setText(walkietalkietexts::telsizPushToTalk());
        _talkTitle->setColor(palette::onSurface);
    } else {
        _talkTitle->setText(walkietalkietexts::telsizLocked());
        _talkTitle->setColor(theme::kMutedText);
    }
    _talkHint->setText(info.canSpeak ? walkietalkietexts::telsizHoldHint()
                                     : walkietalkietexts::telsizLockedHint());

    _styleSeg(_voicesBtn, !_showTranscript);
    _styleSeg(_textBtn, _showTranscript);
    // Clearing the transcript is offered only to the owner and only in the text view.
    _clearBtn->setVisible(_showTranscript && info.isOwner);
    _panel->setCurrentIndex(_showTranscript ? 1 : 0);
    // Only the visible panel is rebuilt. The clip rows are remade on every redraw in the voices
    // view.
    if (_showTranscript)
        _transcriptView(info);
    else
        _voicesView(_clips());
}

void TelsizTab::_styleSeg(QPushButton *b, bool selected)
{
    // The selected segment is filled with the primary color and dark-contrast text; the other is
    // filled with the alt card color and muted text.
    const QColor fill = selected ? palette::primary : palette::cardAlt;
    const QColor text = selected ? callstyle::kOnDark : theme::kMutedText;
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                    " border-radius: 14px; padding: 7px 14px; }")
                         .arg(fill.name(), text.name()));
}

} // namespace tivu
