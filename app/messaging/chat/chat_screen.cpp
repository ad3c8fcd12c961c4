/*
 * Builds a chat page: a header with actions, a hidden in-chat search bar, a stack that switches
 * between an empty-state label and the history view, and the composer. Service deltas that touch
 * this chat resync the model, rebuild the stack and restore the reader's anchor, so the list
 * follows new messages only when it was at the end. View signals go to the message menu, media
 * opening, reaction toggles and original-text toggling. Whenever the page may have become visible
 * or scrolled, look() runs once after layout to report a shown key line and to ask once per visit
 * about held messages.
 */
#include "messaging/chat/chat_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "assistant/qiro_texts.h"
#include "core/app_state.h"
#include "core/service/tivu_service.h"
#include "e2e/enc_media.h"
#include "e2e/temp_files.h"
#include "messaging/chat/bubble_delegate.h"
#include "messaging/chat/chat_header.h"
#include "messaging/chat/chat_history_model.h"
#include "messaging/chat/chat_history_view.h"
#include "messaging/chat/chat_style.h"
#include "messaging/chat/chat_texts.h"
#include "messaging/chat/composer.h"
#include "messaging/chat/composer_field.h"
#include "messaging/chat/full_image.h"
#include "messaging/chat/key_change_gate.h"
#include "messaging/chat/media_gallery_screen.h"
#include "messaging/chat/message_actions.h"
#include "messaging/chat/picture_cache.h"
#include "messaging/contacts/contact_texts.h"
#include "messaging/messaging_texts.h"
#include "platform/media.h"
#include "platform/net/http_client.h"
#include "ui/buttons/icon_button.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/navigator.h"
#include "ui/frame/routes.h"
#include "ui/frame/snack_host.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/received_file.h"

namespace tivu
{

ChatScreen::ChatScreen(const Chat &c, QWidget *parent) : Page(parent), chat(c)
{
    // openChatKey names this chat from the start; the destructor clears it only if it still does.
    openChatKey = chat.key();
    tivu().markRead(chat.key());

    _header = new ChatHeader(chat);
    setTitleWidget(_header);
    connect(_header, &ChatHeader::clicked, this, [this] { chat_actions::_openInfo(this, chat); });
    // AI chats get no header buttons.
    if (chat.chatKind != QLatin1String("ai"))
        addHeaderButtons();

    auto *col = new QVBoxLayout(body());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // In-chat search.
    _searchBox = new QWidget(body());
    {
        auto *row = new QHBoxLayout(_searchBox);
        row->setContentsMargins(kit::space::sm, kit::space::s, kit::space::sm, kit::space::xxs);
        _searchC = new QLineEdit(_searchBox);
        _searchC->setPlaceholderText(chattexts::inChatSearchHint());
        _searchC->addAction(icon(QStringLiteral("search"), theme::kMutedText), QLineEdit::LeadingPosition);
        _searchC->setStyleSheet(chat_style::roundFieldSheet("QLineEdit", palette::surface, 18, "6px 12px"));
        theme::setFontPx(_searchC, kit::type::text);
        row->addWidget(_searchC);
        // Each edit trims the text into the model's query and rebuilds the stack, which may switch
        // to the no-match label.
        connect(_searchC, &QLineEdit::textChanged, this, [this](const QString &t) {
            const bool wasSearching = !_query.isEmpty();
            _query = t.trimmed();
            _model->setQuery(_query);
            rebuild();
            // A cleared search shows the newest messages again.
            if (wasSearching && _query.isEmpty())
                _scrollToEnd();
        });
    }
    _searchBox->hide();
    col->addWidget(_searchBox);

    _model = new ChatHistoryModel(chat, this);
    // The model is parented to the page; the view is owned by the stack once it is added.
    _view = new ChatHistoryView(_model);
    _emptyLabel = new PlainLabel;
    _emptyLabel->setAlignment(Qt::AlignCenter);
    _emptyLabel->setColor(theme::kMutedText);
    _emptyLabel->setWordWrap(true);
    _emptyLabel->setContentsMargins(kit::space::xxxl, kit::space::xxxl, kit::space::xxxl, kit::space::xxxl);
    _stack = new QStackedWidget;
    _stack->addWidget(_emptyLabel);
    _stack->addWidget(_view);
    col->addWidget(_stack, 1);

    _composer = new ChatComposer(chat, body());
    col->addWidget(_composer);
    // Sending always jumps to the newest message.
    connect(_composer, &ChatComposer::sent, this, &ChatScreen::_scrollToEnd);

    connect(_view, &ChatHistoryView::menuRequested, this, &ChatScreen::_msgMenu);
    connect(_view, &ChatHistoryView::mediaClicked, this, &ChatScreen::_openMedia);
    connect(_view, &ChatHistoryView::linkClicked, this,
            [this](const MsgPtr &m) { _model->toggleOriginal(*m); });
    connect(_view, &ChatHistoryView::reactionClicked, this, [this](const MsgPtr &m, int chip) {
        // Messages without an id and chip indexes outside the reactions list are ignored. The last
        // argument is the inverse of the entry's mine flag, so a tap toggles the reaction.
        if (!m->id || chip < 0 || chip >= int(m->reactions().size()))
            return;
        const Json &r = m->reactions()[size_t(chip)];
        const Json *e = wire::find(r, "emoji");
        tivu().react(chat, *m->id, e ? wire::textForm(*e) : QString(), !wire::flag(r, "mine"));
    });

    // Playback ending or failing clears the playing URL in the model.
    _player = AudioPlayer::create(this);
    connect(_player.get(), &AudioPlayer::completed, this, [this] { setPlaying(std::nullopt); });
    connect(_player.get(), &AudioPlayer::failed, this, [this] { setPlaying(std::nullopt); });

    connect(&tivu(), &TivuService::delta, this, &ChatScreen::onDelta);
    // Scrolling schedules a look, so a key line scrolled into view gets reported.
    connect(_view->verticalScrollBar(), &QScrollBar::valueChanged, this, &ChatScreen::lookSoon);
    // The model is synced and the stack page chosen before the queued jump to the end.
    _model->sync();
    rebuild();
    _scrollToEnd();
    _composer->field()->setFocus();
}

void ChatScreen::showEvent(QShowEvent *e)
{
    Page::showEvent(e);
    lookSoon();
}

void ChatScreen::changeEvent(QEvent *e)
{
    Page::changeEvent(e);
    // The app lock went away.
    if (e->type() == QEvent::EnabledChange && isEnabled())
        lookSoon();
}

void ChatScreen::lookSoon()
{
    // Several triggers in one event-loop turn collapse into one look after a zero-delay timer.
    if (_lookDue)
        return;
    _lookDue = true;
    // Once the list is laid out.
    QTimer::singleShot(0, this, [this] {
        _lookDue = false;
        look();
    });
}

void ChatScreen::look()
{
    // Nothing is reported while the page is hidden, disabled, or under the app frame's lock.
    if (!isVisible() || !isEnabled())
        return;
    if (const AppFrame *frame = AppFrame::of(this); frame && frame->isLocked())
        return;
    if (const MsgPtr line = tivu().keyLineAtEnd(chat.key())) {
        const int row = _model->indexOfMsg(line.get());
        const QRect r =
            row >= 0 && _stack->currentWidget() == _view ? _view->visualRect(_model->index(row)) : QRect();
        const QRect shown = r.intersected(_view->viewport()->rect());
        // The key line counts as shown when its visible part covers its full height, or the whole
        // viewport when it is taller. A 900 px row in a 600 px viewport needs 600 px in view.
        if (!r.isEmpty() && shown.height() >= std::min(r.height(), _view->viewport()->height()))
            tivu().keyLineShown(chat);
    }
    // What a flush held for the user's answer is asked about here, once per visit.
    if (!tivu().holdsForAnswer(chat)) {
        // Clearing the flag when nothing is held lets a later hold be asked about again.
        _askedHeld = false;
    } else if (!_askedHeld) {
        _askedHeld = true;
        afterKeyCheck(this, chat, [] {});
    }
}

ChatScreen::~ChatScreen()
{
    // A page opened later for another chat keeps its own key.
    if (openChatKey == chat.key())
        openChatKey.reset();
    if (_player)
        _player->stop();
}

// Which buttons appear depends on the chat kind and the routes available; search and media are
// always added.
void ChatScreen::addHeaderButtons()
{
    const Routes &t = routes();
    const bool group = chat.chatKind == QLatin1String("group");
    const bool direct = chat.chatKind == QLatin1String("direct");
    if (group && t.assistant)
        addAction(icon(QStringLiteral("auto_awesome")), qirotexts::title(),
                  [this] { chat_actions::assistantMenu(this, chat); });
    if (t.linkedNotes)
        addAction(icon(QStringLiteral("sticky_note_2")), messagingtexts::linkedNotes(), [this] {
            routes().linkedNotes(this, QStringLiteral("chat"), chat.chatId, chat.name, chat.chatKind);
        });
    if (t.graph)
        addAction(icon(QStringLiteral("hub")), messagingtexts::knowledgeGraph(), [this] {
            routes().graph(this,
                           chat.chatKind == QLatin1String("direct") ? QStringLiteral("contact")
                                                                    : QStringLiteral("group"),
                           chat.chatId, chat.name);
        });
    addAction(icon(QStringLiteral("search")), chattexts::tipSearch(), [this] { toggleSearch(); });
    addAction(icon(QStringLiteral("photo_library")), chattexts::tipMedia(), [this] {
        if (Navigator *nav = navigator())
            nav->push(new MediaGalleryScreen(chat));
    });
    if (direct && t.safetyCode)
        addAction(icon(QStringLiteral("verified_user")), contacttexts::safetyTitle(),
                  [this] { routes().safetyCode(this, chat); });
    if (direct)
        addAction(icon(QStringLiteral("timer")), chattexts::disappearTitle(),
                  [this] { chat_actions::_disappearDialog(this, chat); });
    // Calls are offered for direct chats with calls, groups with group calls, and any other kind
    // unconditionally.
    const bool canCall = (direct && t.call) || (group && t.startGroupCall) || (!direct && !group);
    if (canCall) {
        addAction(icon(QStringLiteral("videocam")), chattexts::tipVideoCall(),
                  [this] { chat_actions::_call(this, chat, true); });
        addAction(icon(QStringLiteral("call")), chattexts::tipVoiceCall(),
                  [this] { chat_actions::_call(this, chat, false); });
    }
}

// Matches by tooltip text among all IconButtons under the app bar, skipping its back and more
// buttons; returns nullptr when none matches.
IconButton *ChatScreen::headerButton(const QString &toolTip) const
{
    // Also an action that a narrow bar moved into its "more" menu.
    for (IconButton *b : appBar()->findChildren<IconButton *>())
        if (b->toolTip() == toolTip && b != appBar()->backButton() && b != appBar()->moreButton())
            return b;
    return nullptr;
}

void ChatScreen::toggleSearch()
{
    _searching = !_searching;
    // The button's icon shows which state a tap leads to.
    if (IconButton *b = headerButton(chattexts::tipSearch()))
        b->setIcon(icon(_searching ? QStringLiteral("search_off") : QStringLiteral("search")));
    _searchBox->setVisible(_searching);
    if (_searching) {
        _searchC->setFocus();
    } else {
        _searchC->clear(); // clears the query and jumps to the end
        _composer->field()->setFocus();
    }
}

QString ChatScreen::emptyText() const
{
    // Gives the label's text only while the empty page is current, and an empty string while the
    // history view is shown.
    return _stack->currentIndex() == 0 ? _emptyLabel->text() : QString();
}

void ChatScreen::onDelta(const ServiceDelta &what)
{
    // Keys come with the contact and group lists; a group key arriving touches its chat.
    if (what.touchesList(ServiceDelta::Contacts | ServiceDelta::Groups) || what.touches(chat.key()))
        _header->refresh();
    if (!what.touches(chat.key()))
        return;
    // The list follows new messages only while the reader is at its end.
    const ChatHistoryView::Anchor at = _view->anchor();
    _model->sync();
    rebuild();
    _view->restore(at);
    lookSoon();
}

void ChatScreen::rebuild()
{
    // An empty history and a search with no hits share the label page with different texts.
    if (_model->historySize() == 0) {
        _emptyLabel->setText(chattexts::noMessagesYet());
        _stack->setCurrentIndex(0);
    } else if (_model->shownMessages() == 0) {
        _emptyLabel->setText(chattexts::noMessageMatch());
        _stack->setCurrentIndex(0);
    } else {
        _stack->setCurrentIndex(1);
    }
}

void ChatScreen::_scrollToEnd()
{
    _view->scrollToEnd();
}

void ChatScreen::_msgMenu(const MsgPtr &msg)
{
    // A key notice is no message: it has no actions.
    if (!msg || TivuService::isKeyNotice(*msg))
        return;
    // The reply callback holds a QPointer, so a menu that outlives the page does nothing.
    chat_actions::_msgMenu(this, chat, msg, [self = QPointer<ChatScreen>(this)](const MsgPtr &m) {
        if (self)
            self->_composer->setReplyTo(m);
    });
}

void ChatScreen::setPlaying(const std::optional<QString> &url)
{
    _playingUrl = url;
    _model->setPlayingUrl(url);
}

void ChatScreen::_playAudio(const MsgPtr &msg, const QString &address)
{
    // Tapping the voice message that is already playing stops it.
    if (_playingUrl == address) {
        _player->stop();
        setPlaying(std::nullopt);
        return;
    }
    _player->stop();
    // Plain audio streams from its address. Encrypted audio is first decrypted into a temp file,
    // and the callback checks that the page still exists and is in the stack before playing. The
    // address is the playing key in both cases.
    if (!msg->enc) {
        _player->playUrl(QUrl(address));
        setPlaying(address);
        return;
    }
    QPointer<ChatScreen> self(this);
    EncMedia::toTempFile(*msg, chat.chatKind, chat.chatId, this,
                         [self, address](const std::optional<QString> &path) {
                             if (!self || !self->isInStack())
                                 return;
                             if (!path) {
                                 showSnack(self, chattexts::voiceUndecryptable(), kSnackDefault);
                                 return;
                             }
                             self->_player->playFile(*path);
                             self->setPlaying(address);
                         });
}

void ChatScreen::_openMedia(const MsgPtr &msg)
{
    // Chooses by type. Audio goes to playback, and images open full-screen, decrypted into memory
    // when encrypted. Other encrypted files are decrypted to a temp file and opened, and plain
    // files are downloaded and opened.
    if (!msg || !msg->fileUrl())
        return;
    const QUrl address = tivu().fileFull(*msg->fileUrl());
    QPointer<ChatScreen> self(this);
    if (msg->isAudio()) {
        _playAudio(msg, address.toString());
        return;
    }
    if (msg->isImage()) {
        if (!msg->enc) {
            // A picture this run has already fetched opens from memory.
            navigator()->push(new FullImage(address, PictureCache::instance().bytes(*msg->fileUrl())));
            return;
        }
        EncMedia::bytes(*msg, chat.chatKind, chat.chatId, this,
                        [self, address](const std::optional<QByteArray> &b) {
                            if (self && self->isInStack() && self->navigator())
                                self->navigator()->push(new FullImage(address, b.value_or(QByteArray())));
                        });
        return;
    }
    if (msg->enc) {
        EncMedia::toTempFile(*msg, chat.chatKind, chat.chatId, this,
                             [self](const std::optional<QString> &path) {
                                 if (!self || !self->isInStack())
                                     return;
                                 if (!path) {
                                     showSnack(self, chattexts::fileUndecryptable(), kSnackDefault);
                                     return;
                                 }
                                 // The decrypted copy opens only while the page is still in the
                                 // stack; a failure shows a snack instead.
                                 openReceivedFile(self, *path);
                             });
        return;
    }
    // A plain file too is fetched here and opened as a local copy: its address
    // carries the session token, which no other program gets.
    downloadAndOpen(this, address, msg->fileName().value_or(QString()), chattexts::fileUnopenable());
}

} // namespace tivu
