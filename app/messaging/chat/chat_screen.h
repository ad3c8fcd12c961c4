#pragma once
// The page of one conversation: the header by chat kind, the in-chat search,
// the history (day chips and bubbles) and the composer. It shows what the
// service holds for the chat key and follows the service's per-turn changes
// for that key only; it never asks for the history itself.
#include <QPointer>

#include <memory>
#include <optional>

#include "records/records.h"
#include "ui/frame/page.h"

class QLineEdit;
class QStackedWidget;

namespace tivu
{

class AudioPlayer;
class ChatComposer;
class ChatHeader;
class ChatHistoryModel;
class ChatHistoryView;
class IconButton;
class Overlay;
class PlainLabel;
struct ServiceDelta;

class ChatScreen : public Page
{
    Q_OBJECT
public:
    explicit ChatScreen(const Chat &chat, QWidget *parent = nullptr);
    ~ChatScreen() override;

    const Chat chat;

    ChatHistoryModel *model() const { return _model; }
    ChatHistoryView *view() const { return _view; }
    ChatComposer *composer() const { return _composer; }
    ChatHeader *header() const { return _header; }
    QLineEdit *searchField() const { return _searchC; }
    bool isSearching() const { return _searching; }
    // The centred text shown instead of the list, empty while the list shows.
    QString emptyText() const;
    // The header action with this tooltip, if the chat has one (in the bar or its "more" menu).
    IconButton *headerButton(const QString &toolTip) const;

    void _msgMenu(const MsgPtr &msg);
    void _openMedia(const MsgPtr &msg);
    void _playAudio(const MsgPtr &msg, const QString &address);
    void _scrollToEnd();
    void toggleSearch();
    const std::optional<QString> &playingUrl() const { return _playingUrl; }

protected:
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void rebuild();
    void onDelta(const ServiceDelta &what);
    // After the list moved or changed: the latest key-change line counts as
    // seen once it is in view, and what waits for an answer about the key is
    // asked about.
    void lookSoon();
    void look();
    void addHeaderButtons();
    void setPlaying(const std::optional<QString> &url);

    ChatHeader *_header;
    ChatHistoryModel *_model;
    ChatHistoryView *_view;
    ChatComposer *_composer;
    QLineEdit *_searchC;
    QWidget *_searchBox;
    QStackedWidget *_stack;
    PlainLabel *_emptyLabel;
    std::unique_ptr<AudioPlayer> _player;
    std::optional<QString> _playingUrl;
    bool _searching = false;
    QString _query;
    bool _lookDue = false;
    bool _askedHeld = false;
};

} // namespace tivu
