/*
 * Runs a search as the user types and shows the reply in sections. Typing restarts a single-shot
 * timer; when it fires, or when Enter is pressed, fire() sends the trimmed query, or keeps it as
 * _offlineQuery when a command could not go out. redraw() chooses one of three stacked widgets:
 * the too-short hint, a message for no results or offline, and the result list. The list rows are
 * built again only after the service reports a new Search list. Each hit keeps a shared copy of
 * the reply it was built from, so openRow uses the hit that was on screen.
 */
#include "messaging/search/universal_search_screen.h"

#include "assistant/engine/qiro_message.h"
#include "assistant/qiro_texts.h"
#include "core/core_texts.h"
#include "core/keys/chat_sealed.h"
#include "core/service/sent_confirmation.h"
#include "core/service/tivu_service.h"
#include "core/shown_file_name.h"
#include "messaging/home/home_targets.h"
#include "messaging/search/empty_block.h"
#include "messaging/search/result_list_model.h"
#include "messaging/search/result_list_view.h"
#include "messaging/search/search_style.h"
#include "messaging/search/search_texts.h"
#include "ui/frame/routes.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/widgets/plain_label.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

const QColor kMessagesColour = palette::onSurface;
// Empty space in px after the last row.
constexpr int kEndRoom = 20;

struct SectionLook {
    QString title;
    QString icon;
    QColor color;
};

// Section numbers outside the five named cases fall through to the notes look.
SectionLook lookOf(int section)
{
    using namespace searchtexts;
    switch (section) {
    case UniversalSearchScreen::Contacts:
        return {sectionContacts(), QStringLiteral("person_outline"), palette::primary};
    case UniversalSearchScreen::Groups:
        return {sectionChats(), QStringLiteral("people_outline"), palette::groupAvatar};
    case UniversalSearchScreen::Messages:
        return {sectionMessages(), QStringLiteral("chat_bubble_outline"), kMessagesColour};
    case UniversalSearchScreen::Tasks:
        return {sectionTasks(), QStringLiteral("check_circle_outline"), palette::primary};
    case UniversalSearchScreen::Events:
        return {sectionEvents(), QStringLiteral("calendar_today"), palette::secondary};
    default:
        return {sectionNotes(), QStringLiteral("sticky_note_2"), palette::groupAvatar};
    }
}

// The assistant's own conversation, not an agent's.
bool isAssistantHit(const SearchMessageHit &m)
{
    // Only the assistant chat with id 0 counts; any other "ai" chat is opened as an ordinary
    // conversation.
    return m.chatKind == QLatin1String("ai") && m.chatId == 0;
}

} // namespace

UniversalSearchScreen::UniversalSearchScreen(const QString &query, QWidget *parent)
    : Page(parent), _query(query)
{
    setObjectName(QStringLiteral("UniversalSearchScreen"));
    _field = new QLineEdit;
    _field->setObjectName(QStringLiteral("universalSearchField"));
    _field->setPlaceholderText(searchtexts::searchHint());
    _field->setFrame(false);
    QPalette pal = _field->palette();
    pal.setColor(QPalette::Text, palette::onSurface);
    pal.setColor(QPalette::PlaceholderText, kit::muted());
    pal.setColor(QPalette::Base, Qt::transparent);
    _field->setPalette(pal);
    _field->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none;padding:0;}"));
    kit::setFontPx(_field, kit::type::subtitle);
    _field->setText(query);
    setTitleWidget(_field);
    setInitialFocus(_field);
    connect(_field, &QLineEdit::textChanged, this, &UniversalSearchScreen::_onChanged);
    // Enter does not wait for the pause.
    connect(_field, &QLineEdit::returnPressed, this, [this] {
        // Enter sends at once only while the timer is waiting; with no query waiting, such as one
        // shorter than two characters, it does nothing.
        if (_timer.isActive()) {
            _timer.stop();
            fire();
        }
    });

    auto *col = new QVBoxLayout(body());
    col->setContentsMargins(0, 0, 0, 0);
    // Widget order matters: index 0 is the hint, 1 the message box and 2 the list. redraw selects
    // the message box by index 1.
    _stack = new QStackedWidget(body());
    col->addWidget(_stack);
    _hint = emptyBlock(QStringLiteral("explore"), searchtexts::searchTooShort(), {}, _stack);
    _stack->addWidget(_hint);
    auto *messageBox = new QWidget(_stack);
    auto *mcol = new QVBoxLayout(messageBox);
    mcol->setContentsMargins(kit::space::huge, kit::space::huge, kit::space::huge, kit::space::huge);
    _message = styledLabel({}, search_style::kEmptyText, messageBox);
    _message->setObjectName(QStringLiteral("searchMessage"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    mcol->addWidget(_message);
    _stack->addWidget(messageBox);
    _list = new ResultListView(_stack);
    _list->setObjectName(QStringLiteral("searchResults"));
    _stack->addWidget(_list);
    connect(_list, &ResultListView::rowActivated, this, &UniversalSearchScreen::openRow);

    _timer.setSingleShot(true);
    _timer.setInterval(kDebounceMs);
    connect(&_timer, &QTimer::timeout, this, &UniversalSearchScreen::fire);

    // Only a change to the Search list drops the built rows; any other change is ignored here.
    connect(&tivu(), &TivuService::delta, this, [this](const ServiceDelta &what) {
        if (what.touchesList(ServiceDelta::Search))
            redraw(true);
    });
    // A search that could not go out goes out once when the connection returns.
    followConnection([this] {
        // Only a query stored while offline, on a page still in the navigator stack, is sent
        // again, and only once, since _offline is cleared first.
        if (!_offline || !isInStack())
            return;
        _offline = false;
        tivu().universalSearch(_offlineQuery);
        redraw(false);
    });
    redraw(true);
}

void UniversalSearchScreen::_onChanged(const QString &text)
{
    _query = text;
    _timer.stop();
    // Two characters after trimming start the wait; anything shorter cancels it, and any query
    // stored while offline is dropped.
    if (_query.trimmed().size() >= 2) {
        _timer.start();
    } else {
        // Nothing waits to go out any more, here or for the connection.
        _offline = false;
    }
    redraw(false);
}

void UniversalSearchScreen::fire()
{
    // Only while on the stack: a page on its way out sends nothing.
    if (!isInStack())
        return;
    // Checked again at sending time, since the text may have changed after the timer started.
    const QString q = _query.trimmed();
    if (q.size() < 2)
        return;
    if (commandGoesOut()) {
        _offline = false;
        tivu().universalSearch(q);
    } else {
        _offline = true;
        _offlineQuery = q;
    }
    redraw(false);
}

QString UniversalSearchScreen::bodyText() const
{
    switch (_body) {
    case Body::Hint:
        return searchtexts::searchTooShort();
    case Body::NoResults:
    case Body::Offline:
        // The no-results and offline bodies share one label, so whatever redraw last set in it is
        // returned.
        return _message->text();
    case Body::Results:
        return {};
    }
    return {};
}

void UniversalSearchScreen::redraw(bool resultsChanged)
{
    if (resultsChanged)
        _rowsBuilt = false;
    // The checks run in priority order: a short query shows the hint even after an offline send,
    // and offline wins over an empty reply.
    if (_query.trimmed().size() < 2)
        _body = Body::Hint;
    else if (_offline)
        _body = Body::Offline;
    else if (tivu().searchResults.isEmpty())
        _body = Body::NoResults;
    else
        _body = Body::Results;
    switch (_body) {
    case Body::Hint:
        _stack->setCurrentWidget(_hint);
        break;
    case Body::NoResults:
        _message->setText(searchtexts::noResults());
        _stack->setCurrentIndex(1);
        break;
    case Body::Offline:
        _message->setText(coretexts::offlineRetry());
        _stack->setCurrentIndex(1);
        break;
    case Body::Results:
        // Rows are rebuilt only when they were dropped, so a keystroke alone does not rebuild
        // thousands of rows.
        if (!_rowsBuilt)
            rebuildRows();
        _stack->setCurrentWidget(_list);
        break;
    }
}

void UniversalSearchScreen::rebuildRows()
{
    _rowsBuilt = true;
    // The rows keep the reply they were drawn from, so a click acts on the hit shown.
    const auto shown = std::make_shared<const UniversalSearchResults>(tivu().searchResults);
    const UniversalSearchResults &r = *shown;
    QList<ResultRow> rows;
    // The 7 extra rows are room for up to six headings and the end spacer.
    rows.reserve(r.contacts.size() + r.groups.size() + r.messages.size() + r.tasks.size() + r.events.size() +
                 r.notes.size() + 7);
    auto section = [&rows](int s, qsizetype count) {
        // An empty section gets neither a heading nor any hits.
        if (count == 0)
            return false;
        const SectionLook look = lookOf(s);
        ResultRow h;
        h.kind = ResultRow::Kind::Section;
        h.title = look.title;
        h.icon = look.icon;
        h.color = look.color;
        h.group = s;
        rows << h;
        return true;
    };
    auto hit = [&rows, &shown](int s, int ref, QString title, QString subtitle, QString iconName = {}) {
        const SectionLook look = lookOf(s);
        ResultRow h;
        h.kind = ResultRow::Kind::Hit;
        h.title = std::move(title);
        h.subtitle = std::move(subtitle);
        // A hit uses its section's icon unless it is given one, as groups and channels are.
        h.icon = iconName.isEmpty() ? look.icon : iconName;
        h.color = look.color;
        h.group = s;
        h.ref = ref;
        h.results = shown;
        rows << h;
    };
    if (section(Contacts, r.contacts.size()))
        for (int i = 0; i < r.contacts.size(); ++i)
            hit(Contacts, i, r.contacts[i].name, {});
    if (section(Groups, r.groups.size()))
        for (int i = 0; i < r.groups.size(); ++i)
            hit(Groups, i, r.groups[i].name, {},
                r.groups[i].tip == QLatin1String("channel") ? QStringLiteral("campaign")
                                                            : QStringLiteral("people"));
    if (section(Messages, r.messages.size()))
        for (int i = 0; i < r.messages.size(); ++i) {
            const SearchMessageHit &m = r.messages[i];
            // A hit in the assistant's own chat is titled as the assistant, with its stored text
            // shown as a preview.
            if (isAssistantHit(m)) {
                hit(Messages, i, qirotexts::title(), qiroStoredPreview(m.text));
                continue;
            }
            const QString shown =
                m.fileName ? coretexts::attachmentPrefix() + shownFileName(*m.fileName) : m.text;
            // The server can search only what it can read: in a sealed chat a
            // hit is plain, or its own words, and is marked like the preview.
            hit(Messages, i, m.chatName,
                isChatSealed(tivu(), m.chatKind, m.chatId) ? coretexts::unsealedPrefix() + shown : shown);
        }
    if (section(Tasks, r.tasks.size()))
        for (int i = 0; i < r.tasks.size(); ++i)
            hit(Tasks, i, r.tasks[i].title, r.tasks[i].notes);
    if (section(Events, r.events.size()))
        for (int i = 0; i < r.events.size(); ++i)
            hit(Events, i, r.events[i].title, {});
    if (section(Notes, r.notes.size()))
        for (int i = 0; i < r.notes.size(); ++i) {
            const Note &n = r.notes[i];
            const bool both = !n.title.isEmpty() && !n.body.isEmpty();
            // A note with only a body shows the body as its title and no subtitle; a note with
            // both shows the title and then the body.
            hit(Notes, i, n.title.isEmpty() ? n.body : n.title, both ? n.body : QString());
        }
    ResultRow end;
    end.kind = ResultRow::Kind::Spacer;
    end.height = kEndRoom;
    rows << end;
    _list->listModel()->setRows(std::move(rows));
}

void UniversalSearchScreen::openRow(int row)
{
    const ResultRow *h = _list->listModel()->rowAt(row);
    // Only Hit rows that carry a reply can be opened; headings and spacers do nothing.
    if (!h || h->kind != ResultRow::Kind::Hit || !h->results)
        return;
    // Held: opening a page may let a new reply replace the results (and the rows).
    const std::shared_ptr<const UniversalSearchResults> held = h->results;
    const UniversalSearchResults &r = *held;
    const int i = h->ref;
    const Routes &t = routes();
    switch (h->group) {
    case Contacts:
        // Each index is checked against its list in the held reply before it is used.
        if (i < r.contacts.size())
            openConversation(this, Chat(QStringLiteral("direct"), r.contacts[i].id, r.contacts[i].name));
        break;
    case Groups:
        // Channels are conversations of kind "group" too.
        if (i < r.groups.size())
            openConversation(this, Chat(QStringLiteral("group"), r.groups[i].groupId, r.groups[i].name));
        break;
    case Messages:
        if (i < r.messages.size() && isAssistantHit(r.messages[i]))
            openAssistant(this);
        else if (i < r.messages.size() && !r.messages[i].chatKind.isEmpty())
            openConversation(this,
                             Chat(r.messages[i].chatKind, r.messages[i].chatId, r.messages[i].chatName));
        break;
    case Tasks:
        // A task hit opens the task list only; the hit's index is not used.
        if (t.tasks)
            t.tasks.open(this);
        break;
    case Events:
        if (i < r.events.size() && t.calendarDay) {
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(r.events[i].startAt);
            // An invalid start time opens the calendar with no day given.
            t.calendarDay(this, at.isValid() ? std::optional<QDateTime>(at) : std::nullopt);
        }
        break;
    case Notes:
        // A hit may be older than the service's copy: the editor starts from the newest.
        if (i < r.notes.size() && t.note)
            t.note(this, r.notes[i].id, r.notes[i]);
        break;
    default:
        break;
    }
}

} // namespace tivu
