/*
 * Builds the assistant chat page: a header with the mark and a phase line, a stack that switches
 * between a welcome panel and a scrolling list of message rows, a thinking row with a stop button,
 * a reply bar, a recording banner and a composer. Rows are rebuilt from the controller's message
 * manager on every change, reusing message row widgets by id and making day chips anew, while the
 * controller's own notifications refresh only the phase. The send button either sends the trimmed
 * text or starts and stops a voice recording through the shared audio recorder, whose file is
 * passed to the controller as voice. Row hooks, menu entries and dialog buttons hold a guarded
 * pointer to the page, so they do nothing once it is gone.
 */
#include "assistant/qiro_chat_screen.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <cmath>

#include "assistant/chat_controller.h"
#include "assistant/qiro_chat_screen_rows.h"
#include "assistant/qiro_recordings.h"
#include "assistant/qiro_texts.h"
#include "assistant/tivu_qiro_transport.h"
#include "core/clock.h"
#include "platform/clipboard.h"
#include "platform/media.h"
#include "ui/dialogs.h"
#include "ui/icon_button.h"
#include "ui/icons.h"
#include "ui/kit_style.h"
#include "ui/overlay_host.h"
#include "ui/palette.h"
#include "ui/plain_label.h"
#include "ui/snack_host.h"
#include "ui/spinner.h"
#include "ui/theme.h"

namespace tivu
{

namespace
{

const QColor kGrey = theme::kMutedText;
const QColor kTeal = palette::primary;
const QColor kOrange = palette::secondary;
// The web map the "navigate" action opens.
const QString kMapHost = QStringLiteral("www.openstreetmap.org");

// Returns the first name the icon set knows, or the first name given when none is known, so the
// list must not be empty. For example {"auto_awesome", "flare", "star"} yields "flare" when only
// the last two exist, and "auto_awesome" when none does.
QString pick(std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (isIconName(QLatin1String(n)))
            return QLatin1String(n);
    return QLatin1String(*names.begin());
}

// Plain text format keeps message and label text from being read as rich text; the colour is set
// through the palette's window text role rather than a style sheet.
QLabel *textLabel(const QString &text, const QColor &colour, double px, QFont::Weight weight, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    theme::setFontPx(l, px, weight);
    return l;
}

// The assistant's mark: a teal-to-orange circle with a white sparkle.
class QiroMark : public QWidget
{
public:
    QiroMark(int side, QWidget *parent) : QWidget(parent) { setFixedSize(side, side); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient runs horizontally across the full width, so the left edge is teal and the
        // right edge orange whatever the side.
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, kTeal);
        g.setColorAt(1, kOrange);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QRectF(rect()));
        // The sparkle takes 56% of the side and is centred: for the 34 px header mark, int(34 *
        // 0.56) = 19, drawn at offset (7.5, 7.5).
        const int px = int(width() * 0.56);
        kit::drawIcon(p, QRectF((width() - px) / 2.0, (height() - px) / 2.0, px, px),
                      icon(pick({"auto_awesome", "flare", "star"}), Qt::white), Qt::white, px);
    }
};

// A strip with a plain fill colour.
class Strip : public QWidget
{
public:
    Strip(const QColor &fill, bool topBorder, QWidget *parent)
        : QWidget(parent), _fill(fill), _border(topBorder)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), _fill);
        // The top border is a single pixel row in the divider colour, drawn over the fill.
        if (_border)
            p.fillRect(QRect(0, 0, width(), 1), palette::divider);
    }

private:
    QColor _fill;
    bool _border;
};

// A rounded box (#1E3240, border #2C4756), for the thinking row.
class Box : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette::divider, 1));
        p.setBrush(palette::surface);
        // The half-pixel inset keeps the 1 px antialiased outline inside the widget's rectangle so
        // no edge is clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

// The centred chip of a day row.
QWidget *dayRow(const QString &text, QWidget *parent)
{
    // The accessible name carries the day text, and the stretches on both sides keep the chip
    // centred at any width.
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("qiroDayRow"));
    row->setAccessibleName(text);
    auto *lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, 8, 0, 6);
    auto *chip = textLabel(text, kGrey, 11.5, QFont::Medium, row);
    chip->setObjectName(QStringLiteral("qiroDayLabel"));
    chip->setStyleSheet(
        QStringLiteral("QLabel { background: #1E3240; border-radius: 9px; padding: 3px 10px; }"));
    lay->addStretch(1);
    lay->addWidget(chip);
    lay->addStretch(1);
    return row;
}

// A coordinate from an action's data: a finite number within limit, from a
// number or a text that reads as one.
std::optional<QString> coordinate(const QiroJson &data, const char *key, double limit)
{
    // A missing key or JSON null gives no coordinate. A number keeps its own text form for the
    // URL; a string is trimmed and must parse fully as a double, so " 52.5 " gives "52.5" while
    // "52.5N" gives none.
    const auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return std::nullopt;
    double v = 0;
    QString text;
    if (it->is_number()) {
        v = it->get<double>();
        text = qiroTextForm(*it);
    } else {
        text = qiroTextForm(*it).trimmed();
        bool ok = false;
        v = text.toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    // NaN and infinities are refused, and so is a value beyond the limit in either sign: with
    // limit 90, -91 fails and -90 passes.
    if (!std::isfinite(v) || std::abs(v) > limit)
        return std::nullopt;
    // The text, not the parsed double, is returned, so the URL carries the value as the server
    // wrote it.
    return text;
}

} // namespace

// Widgets are made top to bottom in column order; the calls at the end fill rows, phase and
// composer from the controller's current state, hide the reply bar and banner, and ask the
// controller to flush its outbox.
QiroChatScreen::QiroChatScreen(ChatController &c, QWidget *parent) : Page(parent), controller(c)
{
    setObjectName(QStringLiteral("qiroChatScreen"));

    // Header: the mark, the title and the line that follows the phase.
    auto *head = new QWidget(this);
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->setSpacing(10);
    headRow->addWidget(new QiroMark(34, head));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(textLabel(qiro_texts::title, palette::onSurface, 16, QFont::Bold, head));
    _phaseLabel = textLabel(QString(), kGrey, 12, QFont::Normal, head);
    _phaseLabel->setObjectName(QStringLiteral("qiroPhaseLine"));
    titles->addWidget(_phaseLabel);
    headRow->addLayout(titles);
    headRow->addStretch(1);
    setTitleWidget(head);
    // The clear action only asks for confirmation; clearing happens in the dialog's destructive
    // button.
    addAction(icon(pick({"cleaning_services", "delete_sweep"})), qiro_texts::clearChat, [this] {
        _confirmClear();
    })->setObjectName(QStringLiteral("qiroClear"));

    auto *col = new QVBoxLayout(body());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // 1. The conversation, or the welcome panel while it is empty.
    _stack = new QStackedWidget(body());
    _welcome = new QWidget(_stack);
    _welcome->setObjectName(QStringLiteral("qiroWelcome"));
    {
        auto *w = new QVBoxLayout(_welcome);
        w->setContentsMargins(32, 24, 32, 24);
        w->setSpacing(12);
        w->addStretch(1);
        w->addWidget(new QiroMark(72, _welcome), 0, Qt::AlignHCenter);
        w->addWidget(textLabel(qiro_texts::title, palette::onSurface, 24, QFont::ExtraBold, _welcome), 0,
                     Qt::AlignHCenter);
        QLabel *hint = textLabel(qiro_texts::welcome, kGrey, 14, QFont::Normal, _welcome);
        hint->setAlignment(Qt::AlignHCenter);
        hint->setWordWrap(true);
        w->addWidget(hint);
        w->addStretch(1);
    }
    _stack->addWidget(_welcome);
    _scroll = new QScrollArea(_stack);
    _scroll->setObjectName(QStringLiteral("qiroList"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    _scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }"));
    // The content widget starts without a parent; setWidget reparents it into the scroll area,
    // which then owns it.
    _content = new QWidget;
    _content->setAutoFillBackground(false);
    _rowsLayout = new QVBoxLayout(_content);
    _rowsLayout->setContentsMargins(0, 8, 0, 8);
    _rowsLayout->setSpacing(2);
    // The trailing stretch keeps rows packed at the top when they are fewer than the viewport
    // holds; _updateRows removes it and adds a fresh one after the rows.
    _rowsLayout->addStretch(1);
    _scroll->setWidget(_content);
    _stack->addWidget(_scroll);
    col->addWidget(_stack, 1);
    // The list follows its end after every change, until the user scrolls.
    connect(_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (_wantEnd)
            _scroll->verticalScrollBar()->setValue(max);
    });
    // Any slider action on the bar clears the follow flag, so later growth no longer pulls the
    // view down until _scrollToEnd sets it again.
    connect(_scroll->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { _wantEnd = false; });

    // 2. The thinking row.
    _thinking = new QWidget(body());
    _thinking->setObjectName(QStringLiteral("qiroThinking"));
    {
        auto *outer = new QHBoxLayout(_thinking);
        outer->setContentsMargins(12, 4, 12, 6);
        auto *box = new Box(_thinking);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(12, 4, 4, 4);
        row->setSpacing(8);
        auto *spin = new Spinner(14, box);
        spin->setColor(kTeal);
        row->addWidget(spin);
        _thinkingText = textLabel(QString(), kGrey, 13, QFont::Normal, box);
        row->addWidget(_thinkingText);
        auto *stop = new IconButton(icon(QStringLiteral("stop"), kGrey), QString(), box);
        stop->setObjectName(QStringLiteral("qiroStop"));
        stop->setIconColor(kGrey);
        stop->setIconPx(20);
        stop->setSide(30);
        // Stop only cancels the pending request; the row hides itself when the controller's phase
        // changes.
        connect(stop, &QAbstractButton::clicked, this, [this] { controller.cancelPending(); });
        row->addWidget(stop);
        outer->addWidget(box);
        outer->addStretch(1);
    }
    col->addWidget(_thinking);

    // 3. The reply bar.
    _replyBar = new Strip(palette::surface, true, body());
    _replyBar->setObjectName(QStringLiteral("qiroReplyBar"));
    {
        auto *row = new QHBoxLayout(_replyBar);
        row->setContentsMargins(14, 4, 6, 4);
        row->setSpacing(10);
        row->addWidget(iconLabel(QStringLiteral("reply"), 20, kTeal, _replyBar));
        auto *replyText = new PlainLabel(_replyBar);
        replyText->setColor(kGrey);
        replyText->setPixelSize(13);
        // One line: a long preview is cut with an ellipsis.
        replyText->setElide(Qt::ElideRight);
        _replyText = replyText;
        _replyText->setObjectName(QStringLiteral("qiroReplyText"));
        // An ignored horizontal policy lets the label shrink below its text width, so a long
        // preview is elided instead of widening the bar.
        _replyText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(_replyText, 1);
        auto *close = new IconButton(icon(QStringLiteral("close"), kGrey), QString(), _replyBar);
        close->setObjectName(QStringLiteral("qiroReplyClose"));
        close->setIconColor(kGrey);
        // Closing the bar drops the reply target; the next text goes out as a plain message.
        connect(close, &QAbstractButton::clicked, this, [this] { _setReplyTo(nullptr); });
        row->addWidget(close);
    }
    col->addWidget(_replyBar);

    // 4. The recording banner.
    QColor red = palette::error;
    // The banner fill is the error colour at 20% opacity.
    red.setAlphaF(0.2f);
    _banner = new Strip(red, false, body());
    _banner->setObjectName(QStringLiteral("qiroRecordingBanner"));
    {
        auto *row = new QHBoxLayout(_banner);
        row->setContentsMargins(14, 8, 14, 8);
        row->setSpacing(10);
        row->addWidget(iconLabel(QStringLiteral("mic"), 20, palette::error, _banner));
        row->addWidget(textLabel(qiro_texts::recordingBanner, palette::onSurface, 13, QFont::Normal, _banner),
                       1);
    }
    col->addWidget(_banner);

    // 5. The composer.
    auto *composer = new Strip(palette::surface, true, body());
    composer->setObjectName(QStringLiteral("qiroComposer"));
    {
        auto *row = new QHBoxLayout(composer);
        row->setContentsMargins(8, 8, 10, 10);
        row->setSpacing(8);
        _attach = new IconButton(icon(QStringLiteral("attach_file"), kGrey), qiro_texts::attach, composer);
        _attach->setObjectName(QStringLiteral("qiroAttach"));
        _attach->setIconColor(kGrey);
        connect(_attach, &QAbstractButton::clicked, this, [this] { _pickAndSendFile(); });
        row->addWidget(_attach, 0, Qt::AlignBottom);
        _input = new QPlainTextEdit(composer);
        _input->setObjectName(QStringLiteral("qiroInput"));
        _input->setPlaceholderText(qiro_texts::hint);
        // Tab moves focus on instead of inserting a tab character into the message.
        _input->setTabChangesFocus(true);
        _input->setFrameShape(QFrame::NoFrame);
        _input->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _input->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #152530; color: #E8F0F2;"
                                             " border: none; border-radius: 21px; padding: 6px 12px; }"));
        theme::setFontPx(_input, theme::kBodyPx + 1);
        // Between one and five lines high.
        const auto fit = [this] {
            const int line = QFontMetrics(_input->font()).lineSpacing();
            const int lines = std::clamp(int(_input->document()->size().height()), 1, 5);
            _input->setFixedHeight(std::max(lines * line + 22, 44));
        };
        connect(_input, &QPlainTextEdit::textChanged, this, [this, fit] {
            fit();
            // Each edit also rechecks the button mode, switching between send and mic or stop as
            // text appears or is erased.
            _updateComposer();
        });
        fit();
        row->addWidget(_input, 1);
        _sendButton = new QiroSendButton(composer);
        // The mode set by _updateComposer decides the press: send when there is text, otherwise
        // start or stop recording.
        connect(_sendButton, &QAbstractButton::clicked, this, [this] {
            if (_sendButton->mode() == QiroSendButton::Mode::send)
                _send();
            else
                _toggleRec();
        });
        row->addWidget(_sendButton, 0, Qt::AlignBottom);
    }
    col->addWidget(composer);

    // Any change to the messages rebuilds the rows, refreshes the phase and follows the end of the
    // list.
    connect(&controller.manager, &MessageManager::changed, this, &QiroChatScreen::_onChange);
    // The controller's notifications change only the phase; the rows stay as they are.
    connect(&controller, &ChatController::changed, this, [this] {
        _updatePhase();
        _scrollToEnd();
    });
    connect(&controller, &ChatController::uploadFailed, this,
            [this](const QString &, const QString &failure) {
                // Only on this page; after leaving it the failed row is what remains.
                if (!failure.isEmpty() && isShown())
                    showErrorSnack(this, failure, 4000);
            });
    _updateRows();
    _updatePhase();
    _updateComposer();
    _setReplyTo(nullptr);
    _banner->hide();
    // Texts queued earlier are handed to the controller as soon as the page exists.
    controller.flushOutbox();
}

QiroChatScreen::~QiroChatScreen()
{
    // Disconnecting first means nothing the controller emits while the running recording is
    // dropped below reaches a page that is being destroyed.
    disconnect(&controller.manager, nullptr, this, nullptr);
    disconnect(&controller, nullptr, this, nullptr);
    _dropRunningRecording();
}

void QiroChatScreen::showEvent(QShowEvent *e)
{
    Page::showEvent(e);
    // Showing the page puts the cursor straight into the composer.
    _input->setFocus();
}

// ---- rows ----

QString QiroChatScreen::_dayLabel(const QDateTime &ts)
{
    // Days are compared in local time: a zero difference gives the today label and one gives
    // yesterday; any other valid day reads as day, month name and year, with the month name taken
    // from index month - 1, so month 3 uses entry 2.
    const QDate day = ts.toLocalTime().date();
    const qint64 diff = day.daysTo(clock().now().date());
    if (diff == 0)
        return qiro_texts::today;
    if (diff == 1)
        return qiro_texts::yesterday;
    // An invalid timestamp gives an empty label, so such messages share an empty chip.
    if (!day.isValid())
        return QString();
    return QString::number(day.day()) + QLatin1Char(' ') + qiro_texts::months[day.month() - 1] +
           QLatin1Char(' ') + QString::number(day.year());
}

QString QiroChatScreen::_timeLabel(const QDateTime &ts)
{
    return ts.toLocalTime().toString(QStringLiteral("HH:mm"));
}

// A day entry (label, no message) is emitted whenever the label differs from the previous
// message's, then a message entry with an empty label. Messages of today, today, yesterday give:
// chip, m1, m2, chip, m3. Only the previous label is compared, so days out of order open a chip
// each time they change.
QList<QiroChatScreen::_Row> QiroChatScreen::_buildRows(const QList<QiroMessagePtr> &messages)
{
    QList<_Row> rows;
    std::optional<QString> last;
    for (const QiroMessagePtr &m : messages) {
        const QString label = _dayLabel(m->ts);
        if (!last || *last != label) {
            rows.append({label, nullptr});
            last = label;
        }
        rows.append({QString(), m});
    }
    return rows;
}

// Only text blocks are copied, one per line; a message without text gives an empty string, and its
// menu then offers no copy entry.
QString QiroChatScreen::_copyText(const QiroMessage &message)
{
    QStringList parts;
    for (const QiroBlock &b : message.blocks)
        if (b.type == QiroBlockType::text)
            parts << b.text();
    return parts.join(QLatin1Char('\n'));
}

// Widgets come back in layout order, day chips and message rows alike; the stretch item has no
// widget and is skipped.
QList<QWidget *> QiroChatScreen::rowWidgets() const
{
    QList<QWidget *> out;
    for (int i = 0; i < _rowsLayout->count(); ++i)
        if (QWidget *w = _rowsLayout->itemAt(i)->widget())
            out << w;
    return out;
}

void QiroChatScreen::_onChange()
{
    _updateRows();
    _updatePhase();
    _scrollToEnd();
}

// The flag makes the range handler keep following the end as the new rows are laid out.
void QiroChatScreen::_scrollToEnd()
{
    _wantEnd = true;
    QScrollBar *bar = _scroll->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void QiroChatScreen::_updateRows()
{
    const QList<QiroMessagePtr> messages = controller.manager.messages();
    // An empty manager shows the welcome panel instead of an empty list.
    _stack->setCurrentWidget(messages.isEmpty() ? _welcome : _scroll);

    // Message rows are kept by id and updated in place; day chips are cheap and made anew.
    QHash<QString, QiroMessageRow *> keep;
    // Chips are hidden at once and deleted from the event loop, which holds even when this runs
    // inside a signal from one of their parents' children.
    for (QWidget *d : std::as_const(_dayRows)) {
        d->hide();
        d->deleteLater();
    }
    _dayRows.clear();
    // Taking and deleting layout items frees the items only, not their widgets, so message rows
    // survive here to be reused and the old stretch is dropped.
    while (_rowsLayout->count() > 0)
        delete _rowsLayout->takeAt(0);

    // A message whose id is taken shows once; it opens no day chip of its own.
    QList<QiroMessagePtr> shown;
    shown.reserve(messages.size());
    QSet<QString> ids;
    // The first message with a given id is kept and later ones are skipped, so a duplicate never
    // opens a day chip of its own.
    for (const QiroMessagePtr &m : messages) {
        if (ids.contains(m->id))
            continue;
        ids.insert(m->id);
        shown.append(m);
    }

    // The hooks capture a guarded pointer, so a row that outlives the page calls into nothing.
    const QPointer<QiroChatScreen> self(this);
    for (const _Row &r : _buildRows(shown)) {
        if (!r.message) {
            QWidget *d = dayRow(r.dayLabel, _content);
            _dayRows << d;
            _rowsLayout->addWidget(d);
            continue;
        }
        const QString &id = r.message->id;
        if (keep.contains(id))
            continue; // a duplicate id shows once
        // Taking the row out of the map leaves in it, after the loop, only rows whose messages no
        // longer exist.
        QiroMessageRow *row = _rows.take(id);
        // The same id on a different message object means the old row is discarded and a new one
        // built; the same object is only refreshed in place.
        if (row && row->message() != r.message) {
            row->hide();
            row->deleteLater();
            row = nullptr;
        }
        if (!row) {
            QiroMessageRow::Hooks hooks;
            hooks.onAction = [self](const QiroAction &a) {
                if (self)
                    self->_onAction(a);
            };
            hooks.retry = [self](const QString &msgId) {
                if (self)
                    self->controller.retry(msgId);
            };
            hooks.menu = [self](const QiroMessagePtr &m) {
                if (self)
                    self->_msgMenu(m);
            };
            hooks.swipe = [self](const QiroMessagePtr &m) {
                if (self)
                    self->_setReplyTo(m);
            };
            row = new QiroMessageRow(r.message, hooks, _content);
        } else {
            row->refresh();
        }
        keep.insert(id, row);
        _rowsLayout->addWidget(row);
    }
    _rowsLayout->addStretch(1);
    // Rows left in the old map had no message this time and are removed.
    for (QiroMessageRow *gone : std::as_const(_rows)) {
        gone->hide();
        gone->deleteLater();
    }
    // The map now holds exactly the rows shown, keyed by message id.
    _rows = keep;
    // A reply target that was removed is no longer answered.
    if (_replyTo && !_rows.contains(_replyTo->id))
        _setReplyTo(nullptr);
}

// ---- phase and composer ----

QString QiroChatScreen::phaseLine() const
{
    // Idle, completed and error all fall through to the idle line.
    switch (controller.phase) {
    case QiroPhase::listening:
        return qiro_texts::listening;
    case QiroPhase::thinking:
        return qiro_texts::thinking;
    case QiroPhase::streaming:
        return qiro_texts::streaming;
    case QiroPhase::idle:
    case QiroPhase::completed:
    case QiroPhase::error:
        break;
    }
    return qiro_texts::idleLine;
}

void QiroChatScreen::_updatePhase()
{
    const QiroPhase ph = controller.phase;
    // Listening, thinking and streaming colour the header line teal; every other phase is grey.
    const bool active = ph == QiroPhase::listening || ph == QiroPhase::thinking || ph == QiroPhase::streaming;
    _phaseLabel->setText(phaseLine());
    QPalette pal = _phaseLabel->palette();
    pal.setColor(QPalette::WindowText, active ? kTeal : kGrey);
    _phaseLabel->setPalette(pal);
    // The thinking row shows only while thinking or streaming, not while listening, and repeats
    // the header line.
    const bool thinking = ph == QiroPhase::thinking || ph == QiroPhase::streaming;
    _thinkingText->setText(phaseLine());
    _thinking->setVisible(thinking);
}

void QiroChatScreen::_updateComposer()
{
    // Typed text wins: while recording with text present the button sends the text and the
    // recording carries on; with no text it shows stop while recording and the microphone
    // otherwise.
    if (!_input->toPlainText().trimmed().isEmpty())
        _sendButton->setMode(QiroSendButton::Mode::send);
    else
        _sendButton->setMode(_recording ? QiroSendButton::Mode::stop : QiroSendButton::Mode::mic);
    // The banner follows the recording flag only, whatever the button mode.
    _banner->setVisible(_recording);
}

void QiroChatScreen::_setReplyTo(const QiroMessagePtr &message)
{
    // A null message clears the target and hides the bar; otherwise newlines become spaces so the
    // preview fits the single elided line, and the full preview goes to the tooltip.
    _replyTo = message;
    _replyBar->setVisible(bool(message));
    if (message) {
        const QString preview = message->preview().replace(QLatin1Char('\n'), QLatin1Char(' '));
        _replyText->setText(preview);
        setPlainToolTip(_replyText, preview);
        _input->setFocus();
    }
}

void QiroChatScreen::_send()
{
    // Whitespace-only input is ignored and leaves the reply target in place.
    const QString text = _input->toPlainText().trimmed();
    if (text.isEmpty())
        return;
    // The target is copied before _setReplyTo(nullptr) clears it, and the input is cleared before
    // sending so the button returns to its idle mode.
    const QiroMessagePtr replyTo = _replyTo;
    _input->clear();
    _setReplyTo(nullptr);
    controller.sendText(text, replyTo);
}

void QiroChatScreen::_pickAndSendFile()
{
    // The controller pointer lets a file picked after the page has closed still be sent; the page
    // is needed only for the size warning.
    ChatController *c = &controller;
    const QPointer<QiroChatScreen> self(this);
    FileDialog::instance().pickFiles(
        this, false, false, false, this, [c, self](const QList<PickedFile> &files) {
            if (files.isEmpty())
                return;
            const PickedFile &f = files.first();
            // Only the first picked file is used, and one above the transport's upload limit is
            // refused here with a snack before anything is read.
            if (QFileInfo(f.path).size() > kQiroMaxUploadBytes) {
                if (self)
                    showErrorSnack(self, qiro_texts::fileTooBig, 4000);
                return;
            }
            // A picked file without a display name is sent under its file name from the path.
            c->sendFile(f.path, f.name.isEmpty() ? QFileInfo(f.path).fileName() : f.name);
        });
}

// ---- recording ----

void QiroChatScreen::_toggleRec()
{
    if (_recording)
        _stopRecAndSend();
    else
        _startRec();
}

void QiroChatScreen::_startRec()
{
    // Whether the microphone can be used is the recorder's to say: when it
    // cannot start, its own text is shown as it stands.
    AudioRecorder &rec = AudioRecorder::instance();
    // Each recording gets a new path, kept so a failed start or a dropped recording can remove the
    // file.
    _recordingPath = qiroNewRecordingPath();
    const QPointer<QiroChatScreen> self(this);
    // The handler disconnects itself on the first started signal and does nothing if recording was
    // already ended by then; success only shows a snack.
    _startedConn = connect(&rec, &AudioRecorder::started, this, [this](bool ok, const QString &error) {
        disconnect(_startedConn);
        if (!_recording)
            return;
        if (ok) {
            showSnack(this, qiro_texts::recordingStarted, 2000);
            return;
        }
        // The microphone could not be opened after all.
        _recording = false;
        qiroDropRecording(_recordingPath);
        _recordingPath.clear();
        controller._setPhase(QiroPhase::idle);
        _updateComposer();
        if (!error.isEmpty())
            showErrorSnack(this, error, 4000);
    });
    // The page shows recording and the listening phase before the recorder answers, so the button
    // turns to stop at once.
    _recording = true;
    _updateComposer();
    controller._setPhase(QiroPhase::listening);
    rec.start(_recordingPath, RecordFormat::WavMono16k);
}

void QiroChatScreen::_stopRecAndSend()
{
    if (!_recording)
        return;
    // A start result arriving after this point is no longer handled.
    disconnect(_startedConn);
    AudioRecorder &rec = AudioRecorder::instance();
    // The result is handled with the controller as context, so a page closed
    // right after stopping still sends what was recorded.
    auto conn = std::make_shared<QMetaObject::Connection>();
    const QPointer<QiroChatScreen> self(this);
    ChatController *c = &controller;
    *conn = connect(&rec, &AudioRecorder::finished, &controller, [conn, self, c](const QString &path) {
        QObject::disconnect(*conn);
        if (self) {
            self->_recordingEnded(path);
            return;
        }
        // With the page gone, the file is sent if it reaches the minimum size and dropped
        // otherwise, as _recordingEnded does but without the snack.
        if (!path.isEmpty() && QFileInfo(path).size() >= kMinRecordingBytes)
            c->sendVoice(path);
        else
            qiroDropRecording(path);
    });
    // The page leaves recording mode without waiting for the finished signal.
    _recording = false;
    _updateComposer();
    controller._setPhase(QiroPhase::idle);
    rec.stop();
}

void QiroChatScreen::_recordingEnded(const QString &path)
{
    _recordingPath.clear();
    // An empty path means the recorder produced no file, so nothing is sent or dropped.
    if (path.isEmpty())
        return;
    if (QFileInfo(path).size() >= kMinRecordingBytes) {
        controller.sendVoice(path);
        return;
    }
    // Nothing will ever send a recording this short.
    qiroDropRecording(path);
    showSnack(this, qiro_texts::tooShort, 4000);
}

void QiroChatScreen::_dropRunningRecording()
{
    // Called from the destructor; with no recording running nothing happens.
    if (!_recording)
        return;
    _recording = false;
    disconnect(_startedConn);
    AudioRecorder &rec = AudioRecorder::instance();
    // The path known at start is dropped now and again when finished arrives, together with
    // whatever path that signal reports, so the file is removed under either name whenever the
    // recorder ends.
    const QString known = _recordingPath;
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = connect(&rec, &AudioRecorder::finished, &controller, [conn, known](const QString &path) {
        QObject::disconnect(*conn);
        qiroDropRecording(path);
        qiroDropRecording(known);
    });
    rec.stop();
    qiroDropRecording(known);
    controller._setPhase(QiroPhase::idle);
}

// ---- actions, menu, clearing ----

std::optional<QUrl> QiroChatScreen::_mapUrl(const QiroJson &data)
{
    if (!data.is_object())
        return std::nullopt;
    const std::optional<QString> lat = coordinate(data, "lat", 90);
    const std::optional<QString> lng = coordinate(data, "lng", 180);
    if (!lat || !lng)
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(kMapHost);
    url.setPath(QStringLiteral("/"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("mlat"), *lat);
    q.addQueryItem(QStringLiteral("mlon"), *lng);
    url.setQuery(q);
    url.setFragment(QStringLiteral("map=17/") + *lat + QLatin1Char('/') + *lng);
    return url;
}

std::optional<QUrl> QiroChatScreen::_openableUrl(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return std::nullopt;
    return url;
}

// "navigate" opens the map, "open" and "link" open the url field, and any other action sends its
// label as a text message.
void QiroChatScreen::_onAction(const QiroAction &action)
{
    if (action.action == QLatin1String("navigate")) {
        if (const std::optional<QUrl> url = _mapUrl(action.data))
            UrlOpener::instance().openUrl(*url);
        return;
    }
    // Data without an object or without a usable url does nothing, not even a message.
    if (action.action == QLatin1String("open") || action.action == QLatin1String("link")) {
        if (!action.data.is_object())
            return;
        const auto it = action.data.find("url");
        if (it == action.data.end() || it->is_null())
            return;
        if (const std::optional<QUrl> url = _openableUrl(qiroTextForm(*it)))
            UrlOpener::instance().openUrl(*url);
        return;
    }
    controller.sendText(action.label);
}

void QiroChatScreen::_msgMenu(const QiroMessagePtr &message)
{
    // Entries appear in order: reply, copy when there is text, resend when sending failed, and
    // delete last.
    OverlayHost *host = OverlayHost::of(this);
    if (!host || !message)
        return;
    const QPointer<QiroChatScreen> self(this);
    QList<SheetAction> rows;
    rows.append({icon(QStringLiteral("reply"), kTeal), qiro_texts::reply,
                 [self, message] {
                     if (self)
                         self->_setReplyTo(message);
                 },
                 kTeal});
    const QString copy = _copyText(*message);
    if (!copy.isEmpty())
        rows.append({icon(QStringLiteral("content_copy"), kTeal), qiro_texts::copy,
                     [copy] { copyToClipboard(copy); }, kTeal});
    if (message->status == QiroSendStatus::failed) {
        const QString id = message->id;
        rows.append({icon(QStringLiteral("refresh"), kOrange), qiro_texts::resend,
                     [self, id] {
                         if (self)
                             self->controller.retry(id);
                     },
                     kOrange});
    }
    const QString id = message->id;
    rows.append({icon(QStringLiteral("delete"), palette::error), qiro_texts::remove,
                 [self, id] {
                     if (!self)
                         return;
                     // Attachment paths are gathered before removal, since the items are gone
                     // afterwards; every item with that id contributes its file.
                     MessageManager &m = self->controller.manager;
                     QStringList recordings;
                     for (const QiroMessagePtr &x : std::as_const(m.items))
                         if (x->id == id && x->att)
                             recordings << *x->att;
                     m.remove(id);
                     for (const QString &path : std::as_const(recordings))
                         qiroDropRecording(path);
                 },
                 palette::error, true});
    showActionSheet(host, nullptr, rows);
}

void QiroChatScreen::_confirmClear()
{
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        return;
    // The dialog's button holds a guarded pointer, so confirming after the page has closed does
    // nothing.
    const QPointer<QiroChatScreen> self(this);
    showDialog(host, qiro_texts::clearChat, qiro_texts::clearText,
               {DialogButton(qiro_texts::cancel),
                DialogButton(qiro_texts::clear, DialogButton::Role::Destructive, [self] {
                    if (!self)
                        return;
                    // Every attachment path is gathered before clearing, then each file is dropped
                    // once the messages are gone.
                    MessageManager &m = self->controller.manager;
                    QStringList recordings;
                    for (const QiroMessagePtr &x : std::as_const(m.items))
                        if (x->att)
                            recordings << *x->att;
                    m.clear();
                    for (const QString &path : std::as_const(recordings))
                        qiroDropRecording(path);
                })});
}

} // namespace tivu
