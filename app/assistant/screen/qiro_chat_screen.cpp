/*
 * Builds the assistant's chat page and keeps it in step with the controller and its message store.
 * The constructor stacks five bands in the page body: the list or welcome panel, the thinking row,
 * the reply bar, the recording banner and the composer. It wires each button to a controller call
 * or a private handler. Store changes go through _onChange, which rebuilds the rows from the
 * store's messages, refreshes the phase line and follows the list to its end; controller changes
 * refresh only the phase. Message rows are reused by id across rebuilds, while day chips are
 * thrown away and made again each time.
 */
#include "assistant/screen/qiro_chat_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "assistant/engine/chat_controller.h"
#include "assistant/qiro_texts.h"
#include "assistant/screen/qiro_day_labels.h"
#include "assistant/screen/qiro_message_row.h"
#include "assistant/screen/qiro_send_button.h"
#include "assistant/screen/qiro_style.h"
#include "ui/buttons/icon_button.h"
#include "ui/frame/snack_host.h"
#include "ui/style/icons.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/rounded_box.h"
#include "ui/widgets/spinner.h"

namespace tivu
{

namespace
{

using qiro_style::iconName;
using qiro_style::kGrey;
using qiro_style::kOrange;
using qiro_style::kTeal;
// The assistant's mark: a teal-to-orange circle with a white sparkle.
class QiroMark : public QWidget
{
public:
    // The mark is square: the given side sets both its width and its height.
    QiroMark(int side, QWidget *parent) : QWidget(parent) { setFixedSize(side, side); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient runs left to right across the full width, teal at the left edge and orange
        // at the right.
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, kTeal);
        g.setColorAt(1, kOrange);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QRectF(rect()));
        // The sparkle takes 56% of the side and is centred; at side 34 it is 19 px wide and sits
        // 7.5 px in from each edge.
        const int px = int(width() * 0.56);
        kit::drawIcon(p, QRectF((width() - px) / 2.0, (height() - px) / 2.0, px, px),
                      icon(iconName({"auto_awesome", "flare", "star"}), qiro_style::kOnAccent),
                      qiro_style::kOnAccent, px);
    }
};

// A strip with a plain fill colour.
class Strip : public QWidget
{
public:
    // With topBorder set, a one-pixel divider line is painted along the top edge over the fill.
    Strip(const QColor &fill, bool topBorder, QWidget *parent)
        : QWidget(parent), _fill(fill), _border(topBorder)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), _fill);
        if (_border)
            p.fillRect(QRect(0, 0, width(), 1), palette::divider);
    }

private:
    QColor _fill;
    bool _border;
};

// The centred chip of a day row.
QWidget *dayRow(const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("qiroDayRow"));
    row->setAccessibleName(text);
    auto *lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, kit::space::s, 0, kit::space::xs);
    QLabel *chip = styledLabel(text, qiro_style::kDayChip, row);
    chip->setObjectName(QStringLiteral("qiroDayLabel"));
    chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 9px; padding: 3px 10px; }")
                            .arg(palette::surface.name()));
    // Equal stretches on both sides keep the chip centred whatever the row's width.
    lay->addStretch(1);
    lay->addWidget(chip);
    lay->addStretch(1);
    return row;
}

} // namespace

// Every band is built once here; later updates only change texts, visibility and the list's rows.
QiroChatScreen::QiroChatScreen(ChatController &c, QWidget *parent) : Page(parent), controller(c)
{
    setObjectName(QStringLiteral("qiroChatScreen"));

    // Header: the mark, the title and the line that follows the phase.
    auto *head = new QWidget(this);
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->setSpacing(kit::space::sm);
    // The header uses a 34 px mark, while the welcome panel uses a 72 px one.
    headRow->addWidget(new QiroMark(34, head));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(styledLabel(qirotexts::title(), qiro_style::kHeaderTitle, head));
    // Starts empty; _updatePhase fills it at the end of the constructor and again on every
    // controller or store change.
    _phaseLabel = styledLabel(QString(), qiro_style::kPhase, head);
    _phaseLabel->setObjectName(QStringLiteral("qiroPhaseLine"));
    titles->addWidget(_phaseLabel);
    headRow->addLayout(titles);
    headRow->addStretch(1);
    setTitleWidget(head);
    addAction(icon(iconName({"cleaning_services", "delete_sweep"})), qirotexts::clearChat(), [this] {
        _confirmClear();
    })->setObjectName(QStringLiteral("qiroClear"));

    // The body's column holds the bands top to bottom; only the stack gets stretch, so the other
    // bands keep their own heights.
    auto *col = new QVBoxLayout(body());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // 1. The conversation, or the welcome panel while it is empty.
    _stack = new QStackedWidget(body());
    // This is the first page of the stack; _updateRows switches between it and the scroll area
    // depending on whether the store holds any message.
    _welcome = new QWidget(_stack);
    _welcome->setObjectName(QStringLiteral("qiroWelcome"));
    {
        auto *w = new QVBoxLayout(_welcome);
        w->setContentsMargins(32, kit::space::xxxl, 32, kit::space::xxxl);
        w->setSpacing(kit::space::m);
        w->addStretch(1);
        w->addWidget(new QiroMark(72, _welcome), 0, Qt::AlignHCenter);
        w->addWidget(styledLabel(qirotexts::title(), qiro_style::kWelcomeTitle, _welcome), 0,
                     Qt::AlignHCenter);
        QLabel *hint = styledLabel(qirotexts::welcome(), qiro_style::kWelcomeHint, _welcome);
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
    // The viewport and the content draw no background of their own, so the page colour shows
    // behind the bubbles.
    _scroll->viewport()->setAutoFillBackground(false);
    _scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }"));
    _content = new QWidget;
    _content->setAutoFillBackground(false);
    // _updateRows appends rows to this layout; this first stretch is cleared and replaced on the
    // first rebuild.
    _rowsLayout = new QVBoxLayout(_content);
    _rowsLayout->setContentsMargins(0, kit::space::s, 0, kit::space::s);
    _rowsLayout->setSpacing(kit::space::hair);
    _rowsLayout->addStretch(1);
    _scroll->setWidget(_content);
    _stack->addWidget(_scroll);
    col->addWidget(_stack, 1);
    // The list follows its end after every change, until the user scrolls.
    connect(_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        // rangeChanged fires once the content's height has changed, so this second jump reaches
        // the real end that _scrollToEnd could not see yet.
        if (_wantEnd)
            _scroll->verticalScrollBar()->setValue(max);
    });
    // Any scroll bar action by the user, such as dragging or stepping, stops the following until
    // the next _scrollToEnd sets the flag again.
    connect(_scroll->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { _wantEnd = false; });

    // 2. The thinking row.
    _thinking = new QWidget(body());
    // Shown only while the controller is thinking or streaming; its text is the same phase line
    // the header shows.
    _thinking->setObjectName(QStringLiteral("qiroThinking"));
    {
        auto *outer = new QHBoxLayout(_thinking);
        outer->setContentsMargins(kit::space::m, kit::space::xxs, kit::space::m, kit::space::xs);
        auto *box = new RoundedBox(palette::surface, 14, _thinking);
        box->setOutline(palette::divider);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(kit::space::m, kit::space::xxs, kit::space::xxs, kit::space::xxs);
        row->setSpacing(kit::space::s);
        auto *spin = new Spinner(14, box);
        spin->setColor(kTeal);
        row->addWidget(spin);
        _thinkingText = styledLabel(QString(), qiro_style::kBarText, box);
        row->addWidget(_thinkingText);
        auto *stop = new IconButton(icon(QStringLiteral("stop"), kGrey), QString(), box);
        stop->setObjectName(QStringLiteral("qiroStop"));
        stop->setIconColor(kGrey);
        stop->setIconPx(20);
        stop->setSide(30);
        // The click only asks the controller to cancel; whether the row shows is decided by
        // _updatePhase from the phase, not by this click.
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
        row->setContentsMargins(kit::space::ml, kit::space::xxs, kit::space::xs, kit::space::xxs);
        row->setSpacing(kit::space::sm);
        row->addWidget(iconLabel(QStringLiteral("reply"), 20, kTeal, _replyBar));
        PlainLabel *replyText = styledLabel(QString(), qiro_style::kBarText, _replyBar);
        // One line: a long preview is cut with an ellipsis.
        replyText->setElide(Qt::ElideRight);
        _replyText = replyText;
        _replyText->setObjectName(QStringLiteral("qiroReplyText"));
        // An Ignored horizontal policy lets the label shrink below its text's width, so a long
        // preview is elided instead of widening the bar.
        _replyText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(_replyText, 1);
        auto *close = new IconButton(icon(QStringLiteral("close"), kGrey), QString(), _replyBar);
        close->setObjectName(QStringLiteral("qiroReplyClose"));
        close->setIconColor(kGrey);
        // Closing clears the reply target through the same call used when the target leaves the
        // store.
        connect(close, &QAbstractButton::clicked, this, [this] { _setReplyTo(nullptr); });
        row->addWidget(close);
    }
    col->addWidget(_replyBar);

    // 4. The recording banner.
    QColor red = palette::error;
    // The banner is the error colour at 20% opacity; the constructor hides it once everything is
    // built.
    red.setAlphaF(0.2f);
    _banner = new Strip(red, false, body());
    _banner->setObjectName(QStringLiteral("qiroRecordingBanner"));
    {
        auto *row = new QHBoxLayout(_banner);
        row->setContentsMargins(kit::space::ml, kit::space::s, kit::space::ml, kit::space::s);
        row->setSpacing(kit::space::sm);
        row->addWidget(iconLabel(QStringLiteral("mic"), 20, palette::error, _banner));
        row->addWidget(styledLabel(qirotexts::recordingBanner(), qiro_style::kBannerText, _banner), 1);
    }
    col->addWidget(_banner);

    // 5. The composer.
    auto *composer = new Strip(palette::surface, true, body());
    composer->setObjectName(QStringLiteral("qiroComposer"));
    {
        auto *row = new QHBoxLayout(composer);
        row->setContentsMargins(kit::space::s, kit::space::s, kit::space::sm, kit::space::sm);
        row->setSpacing(kit::space::s);
        _attach = new IconButton(icon(QStringLiteral("attach_file"), kGrey), qirotexts::attach(), composer);
        _attach->setObjectName(QStringLiteral("qiroAttach"));
        _attach->setIconColor(kGrey);
        connect(_attach, &QAbstractButton::clicked, this, [this] { _pickAndSendFile(); });
        row->addWidget(_attach, 0, Qt::AlignBottom);
        _input = new QPlainTextEdit(composer);
        _input->setObjectName(QStringLiteral("qiroInput"));
        _input->setPlaceholderText(qirotexts::hint());
        // Tab moves focus onwards instead of inserting a tab character.
        _input->setTabChangesFocus(true);
        _input->setFrameShape(QFrame::NoFrame);
        _input->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _input->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2;"
                                             " border: none; border-radius: 21px; padding: %3px %4px; }")
                                  .arg(qiro_style::kInputFill.name(), qiro_style::kLight.name())
                                  .arg(kit::space::xs)
                                  .arg(kit::space::m));
        theme::setFontPx(_input, theme::kBodyPx + 1);
        // Between one and five lines high.
        const auto fit = [this] {
            const int line = QFontMetrics(_input->font()).lineSpacing();
            // For a plain text edit the document height is counted in lines, so this is the line
            // count clamped to 1 through 5; past five lines the editor keeps its height and
            // scrolls.
            const int lines = std::clamp(int(_input->document()->size().height()), 1, 5);
            // 22 px is added to the lines' height, with a 44 px floor: at a 20 px line spacing one
            // line gives 42 raised to 44, and five lines give 122.
            _input->setFixedHeight(std::max(lines * line + 22, 44));
        };
        connect(_input, &QPlainTextEdit::textChanged, this, [this, fit] {
            fit();
            _updateComposer();
        });
        // Called once up front so the empty editor already has its one-line height.
        fit();
        row->addWidget(_input, 1);
        _sendButton = new QiroSendButton(composer);
        connect(_sendButton, &QAbstractButton::clicked, this, [this] {
            // One button serves both roles: in send mode it sends the composed text, otherwise it
            // starts or stops a recording.
            if (_sendButton->mode() == QiroSendButton::Mode::send)
                _send();
            else
                _toggleRec();
        });
        row->addWidget(_sendButton, 0, Qt::AlignBottom);
    }
    col->addWidget(composer);

    // Store changes rebuild the rows; see _onChange.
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
    // The first pass shows whatever the store already holds, sets the composer, starts with no
    // reply target and hides the banner.
    _updateRows();
    _updatePhase();
    _updateComposer();
    _setReplyTo(nullptr);
    _banner->hide();
    controller.flushOutbox();
}

QiroChatScreen::~QiroChatScreen()
{
    // Both connections are cut first, so no signal reaches the page while it is torn down,
    // including any emitted while a recording is dropped.
    disconnect(&controller.manager, nullptr, this, nullptr);
    disconnect(&controller, nullptr, this, nullptr);
    _dropRunningRecording();
}

void QiroChatScreen::showEvent(QShowEvent *e)
{
    Page::showEvent(e);
    // Each time the page is shown, the cursor lands in the composer.
    _input->setFocus();
}

// ---- rows ----

QString QiroChatScreen::_dayLabel(const QDateTime &ts)
{
    return qiroDayLabel(ts);
}

QString QiroChatScreen::_timeLabel(const QDateTime &ts)
{
    return qiroTimeLabel(ts);
}

QList<QiroChatScreen::_Row> QiroChatScreen::_buildRows(const QList<QiroMessagePtr> &messages)
{
    QList<_Row> rows;
    // Unset before the first message, so the first message always opens a chip, even when its
    // label is empty.
    std::optional<QString> last;
    for (const QiroMessagePtr &m : messages) {
        const QString label = _dayLabel(m->ts);
        // A chip opens whenever the label differs from the previous message's. For messages dated
        // today, today and yesterday, the rows are chip, message, message, chip, message. A label
        // that comes back later opens a new chip.
        if (!last || *last != label) {
            rows.append({label, nullptr});
            last = label;
        }
        rows.append({QString(), m});
    }
    return rows;
}

QList<QWidget *> QiroChatScreen::rowWidgets() const
{
    QList<QWidget *> out;
    // Only items that hold widgets are listed; the stretch spacer is skipped.
    for (int i = 0; i < _rowsLayout->count(); ++i)
        if (QWidget *w = _rowsLayout->itemAt(i)->widget())
            out << w;
    return out;
}

void QiroChatScreen::_onChange()
{
    // Rows are rebuilt first, so the phase and the scrolling work on the new list.
    _updateRows();
    _updatePhase();
    _scrollToEnd();
}

void QiroChatScreen::_scrollToEnd()
{
    // The flag lets the rangeChanged handler repeat this jump once the new rows have changed the
    // scroll range.
    _wantEnd = true;
    QScrollBar *bar = _scroll->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void QiroChatScreen::_updateRows()
{
    const QList<QiroMessagePtr> messages = controller.manager.messages();
    // An empty store shows the welcome panel; the rebuild below still runs, so old rows are
    // removed.
    _stack->setCurrentWidget(messages.isEmpty() ? _welcome : _scroll);

    // Message rows are kept by id and updated in place; day chips are cheap and made anew.
    QHash<QString, QiroMessageRow *> keep;
    // Hidden at once so they vanish right away, while deleteLater leaves their destruction to the
    // event loop.
    for (QWidget *d : std::as_const(_dayRows)) {
        d->hide();
        d->deleteLater();
    }
    _dayRows.clear();
    // takeAt hands back layout items; deleting them frees only the items, not their widgets, which
    // stay in _rows for reuse.
    while (_rowsLayout->count() > 0)
        delete _rowsLayout->takeAt(0);

    // A message whose id is taken shows once; it opens no day chip of its own.
    QList<QiroMessagePtr> shown;
    shown.reserve(messages.size());
    QSet<QString> ids;
    for (const QiroMessagePtr &m : messages) {
        if (ids.contains(m->id))
            continue;
        ids.insert(m->id);
        shown.append(m);
    }

    // Row hooks hold only this guarded pointer, so a hook that runs after the page is gone does
    // nothing.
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
        // Taking the row out of _rows marks it as still in use; whatever is left in _rows after
        // the loop belongs to messages no longer shown.
        QiroMessageRow *row = _rows.take(id);
        // The same id with a different message object gets a fresh row instead of a refresh.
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
            // The message object is the same, so the existing row only refreshes its contents.
            row->refresh();
        }
        keep.insert(id, row);
        _rowsLayout->addWidget(row);
    }
    // The trailing stretch keeps the rows packed at the top when they do not fill the view.
    _rowsLayout->addStretch(1);
    for (QiroMessageRow *gone : std::as_const(_rows)) {
        gone->hide();
        gone->deleteLater();
    }
    // From here on, _rows holds exactly the message rows in the layout, keyed by id.
    _rows = keep;
    // A reply target that was removed is no longer answered.
    if (_replyTo && !_rows.contains(_replyTo->id))
        _setReplyTo(nullptr);
}

// ---- phase and composer ----

QString QiroChatScreen::phaseLine() const
{
    switch (controller.phase) {
    case QiroPhase::listening:
        return qirotexts::listening();
    case QiroPhase::thinking:
        return qirotexts::thinking();
    case QiroPhase::streaming:
        return qirotexts::streaming();
    // These three phases fall through to the idle line.
    case QiroPhase::idle:
    case QiroPhase::completed:
    case QiroPhase::error:
        break;
    }
    return qirotexts::idleLine();
}

void QiroChatScreen::_updatePhase()
{
    const QiroPhase ph = controller.phase;
    // Listening counts as active for the header's teal colour, though it does not show the
    // thinking row.
    const bool active = ph == QiroPhase::listening || ph == QiroPhase::thinking || ph == QiroPhase::streaming;
    _phaseLabel->setText(phaseLine());
    applyTextStyle(_phaseLabel, active ? qiro_style::kPhase.withColour(kTeal) : qiro_style::kPhase);
    const bool thinking = ph == QiroPhase::thinking || ph == QiroPhase::streaming;
    _thinkingText->setText(phaseLine());
    _thinking->setVisible(thinking);
}

} // namespace tivu
