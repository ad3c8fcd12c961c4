/*
 * Builds and draws one message row of the assistant list. The QiroBubble sits at the end of the
 * row for user messages and at the start otherwise. It holds an optional quote, a voice line, one
 * QiroBlockView per block, and a footer with the time and the send mark. build() runs from the
 * constructor and again through refresh() only when the signature differs from the one last built.
 * resizeEvent caps the bubble at 82 % of the row and stretches it to that cap when a card block is
 * present. Press, move and release drive a hold timer and a rightward drag, which call the menu or
 * swipe hook.
 */
#include "assistant/screen/qiro_message_row.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "assistant/qiro_texts.h"
#include "assistant/screen/qiro_day_labels.h"
#include "assistant/screen/qiro_style.h"
#include "core/shown_file_name.h"
#include "ui/buttons/icon_button.h"
#include "ui/style/icons.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"

namespace tivu
{

namespace
{

using qiro_style::iconName;
using qiro_style::kBand;
using qiro_style::kGrey;

// The quoted message of a reply: at most two lines, cut with an ellipsis.
class QuoteBox : public QWidget
{
public:
    QuoteBox(const QString &text, QWidget *parent) : QWidget(parent), _text(text)
    {
        setObjectName(QStringLiteral("qiroQuote"));
        setAccessibleName(text);
        setFont(kit::font(kit::type::label));
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setSizePolicy(sp);
        const int line = QFontMetrics(font()).lineSpacing();
        // Two lines plus 12 px: 6 px above the first line, where paintEvent starts drawing, and 6
        // px below the second.
        setFixedHeight(2 * line + 12);
    }
    QString text() const { return _text; }
    QSize sizeHint() const override
    {
        // The text's one-line width plus 22 px of padding, capped at 320 px: a text 400 px wide
        // asks for 320.
        return {std::min(QFontMetrics(font()).horizontalAdvance(_text) + 22, 320), height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        p.setClipPath(clip);
        p.fillRect(rect(), kBand);
        // A 3 px bar down the left edge, rounded by the same clip as the box.
        p.fillRect(QRect(0, 0, 3, height()), palette::primary);
        p.setPen(kGrey);
        p.setFont(font());
        const QFontMetrics fm(font());
        // The text starts 12 px in and keeps 8 px free at the right.
        const int w = width() - 20;
        // Two lines: the first as much as fits, the rest elided.
        QString rest = QString(_text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        int cut = rest.size();
        // Drops one character at a time until the first line fits; if not even one character fits,
        // cut reaches 0 and the whole text goes to the second line.
        while (cut > 0 && fm.horizontalAdvance(rest.left(cut)) > w)
            --cut;
        if (cut < rest.size()) {
            // The cut moves back to the last space at or before it, so a word is not split. For
            // "hello world" with cut at 8, the space at 5 gives "hello" and "world". A space at
            // index 0, or no space, keeps the character cut.
            const int space = rest.lastIndexOf(QLatin1Char(' '), cut);
            if (space > 0)
                cut = space;
        }
        const QString first = rest.left(cut);
        // The rest after the cut, with its leading space trimmed, is elided at the right if it is
        // still too wide.
        const QString second = fm.elidedText(rest.mid(cut).trimmed(), Qt::ElideRight, w);
        p.drawText(QRect(12, 6, w, fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, first);
        p.drawText(QRect(12, 6 + fm.lineSpacing(), w, fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                   second);
    }

private:
    QString _text;
};

} // namespace

// ---- bubble ----

QColor QiroBubble::fill() const
{
    // User bubbles are primary at 18 % opacity and assistant bubbles are opaque surface; sending
    // sets either one to 50 %.
    QColor c = user ? palette::primary : palette::surface;
    // While sending, the background is half opaque.
    const double alpha = status == QiroSendStatus::sending ? 0.5 : user ? 0.18 : 1.0;
    c.setAlphaF(float(alpha));
    return c;
}

QColor QiroBubble::border() const
{
    return status == QiroSendStatus::failed ? palette::error : palette::divider;
}

void QiroBubble::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel, so the 1 px pen lies on whole pixels and is not cut at the widget's
    // edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // All corners are 14 px except the bottom one on the sender's side, which is 4 px:
    // bottom-right for user bubbles, bottom-left for the others.
    const double big = 14, small = 4;
    const double bl = user ? big : small;
    const double br = user ? small : big;
    QPainterPath path;
    // Traced around from the top edge; each arcTo rectangle is twice its corner's radius wide.
    path.moveTo(r.left() + big, r.top());
    path.lineTo(r.right() - big, r.top());
    path.arcTo(QRectF(r.right() - 2 * big, r.top(), 2 * big, 2 * big), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + big);
    path.arcTo(QRectF(r.left(), r.top(), 2 * big, 2 * big), 180, -90);
    path.closeSubpath();
    p.setPen(QPen(border(), 1));
    p.setBrush(fill());
    p.drawPath(path);
}

// ---- row ----

QiroMessageRow::QiroMessageRow(const QiroMessagePtr &message, Hooks hooks, QWidget *parent)
    : QWidget(parent), _message(message), _hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("qiroMessageRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kit::space::m, 3, kit::space::m, 3);
    _bubble = new QiroBubble(this);
    _bubble->setObjectName(QStringLiteral("qiroBubble"));
    _bubbleLayout = new QVBoxLayout(_bubble);
    _bubbleLayout->setContentsMargins(kit::space::m, 9, kit::space::m, 7);
    _bubbleLayout->setSpacing(kit::space::xs);
    // A leading stretch pushes user bubbles to the right; a trailing one keeps the others at the
    // left.
    if (message->isUser()) {
        row->addStretch(1);
        row->addWidget(_bubble);
    } else {
        row->addWidget(_bubble);
        row->addStretch(1);
    }
    _hold.setSingleShot(true);
    _hold.setInterval(kLongPressMs);
    // Clearing _pressed before the menu opens keeps the release that follows from counting as a
    // swipe.
    connect(&_hold, &QTimer::timeout, this, [this] {
        _pressed = false;
        if (_hooks.menu)
            _hooks.menu(_message);
    });
    build();
}

QString QiroMessageRow::signature() const
{
    const QiroMessage &m = *_message;
    // Only these fields are compared, joined with '|': status, block count, first text, attachment
    // and reply preview.
    QString s = qiroStatusName(m.status) + QLatin1Char('|') + QString::number(m.blocks.size()) +
                QLatin1Char('|') + m.firstText() + QLatin1Char('|') + m.att.value_or(QString()) +
                QLatin1Char('|') + m.replyPreview.value_or(QString());
    return s;
}

void QiroMessageRow::refresh()
{
    if (signature() != _built)
        build();
}

void QiroMessageRow::build()
{
    _built = signature();
    // Nested layouts (the voice and footer rows) are emptied one level down, and each item is
    // deleted after its widget is handed to deleteLater.
    while (QLayoutItem *item = _bubbleLayout->takeAt(0)) {
        // Hidden at once so the old contents never show for a frame under the new ones.
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout *l = item->layout()) {
            while (QLayoutItem *inner = l->takeAt(0)) {
                if (QWidget *iw = inner->widget()) {
                    iw->hide();
                    iw->deleteLater();
                }
                delete inner;
            }
        }
        delete item;
    }
    const QiroMessage &m = *_message;
    const bool user = m.isUser();
    // Role and status are set before update(), so fill() and border() repaint with the new values.
    _bubble->user = user;
    _bubble->status = m.status;
    _bubble->update();

    if (m.replyPreview)
        _bubbleLayout->addWidget(new QuoteBox(*m.replyPreview, _bubble));

    // An attachment that is not a document shows the voice line; its label says transcribed once
    // the message has blocks.
    if (m.att && !m.isDocument()) {
        auto *voice = new QHBoxLayout;
        voice->setSpacing(kit::space::xs);
        voice->addWidget(iconLabel(QStringLiteral("mic"), 16, user ? palette::primary : kGrey, _bubble));
        QLabel *l = styledLabel(m.blocks.isEmpty() ? qirotexts::voice() : qirotexts::voiceTranscribed(),
                                qiro_style::kRowNote, _bubble);
        l->setObjectName(QStringLiteral("qiroVoiceRow"));
        voice->addWidget(l);
        voice->addStretch(1);
        _bubbleLayout->addLayout(voice);
    }

    // Block actions go through this pointer, so an action fired after the row is destroyed calls
    // no hook.
    const QPointer<QiroMessageRow> self(this);
    // A document's name is outside text: shown with what it would hide made visible.
    const std::optional<QString> document = m.documentName();
    for (qsizetype i = 0; i < m.blocks.size(); ++i) {
        const QiroBlock &b = m.blocks[i];
        // For a document, only the first block is replaced by a text block of the prefix and the
        // shown file name; with no blocks, the name is not shown.
        auto *view = new QiroBlockView(
            i == 0 && document
                ? QiroBlock::textBlock(QiroMessage::documentPrefix() + shownFileName(*document))
                : b,
            [self](const QiroAction &a) {
                if (self && self->_hooks.onAction)
                    self->_hooks.onAction(a);
            },
            _bubble);
        _bubbleLayout->addWidget(view);
    }

    // Aligned to the start, as the contents above it.
    auto *foot = new QHBoxLayout;
    foot->setSpacing(kit::space::xxs);
    QLabel *time = styledLabel(qiroTimeLabel(m.ts), qiro_style::kRowNote, _bubble);
    time->setObjectName(QStringLiteral("qiroTime"));
    foot->addWidget(time);
    // Reset on every build, so assistant messages report "" and no earlier retry button is
    // returned.
    _mark.clear();
    _retry = nullptr;
    if (user) {
        if (m.status == QiroSendStatus::sending) {
            _mark = QStringLiteral("sending");
            foot->addWidget(iconLabel(iconName({"schedule", "access_time"}), 14, kGrey, _bubble));
        } else if (m.status == QiroSendStatus::failed) {
            _mark = QStringLiteral("failed");
            auto *b = new IconButton(icon(iconName({"error", "error_outline"}), palette::error),
                                     qirotexts::resend(), _bubble);
            b->setObjectName(QStringLiteral("qiroRetry"));
            b->setIconColor(palette::error);
            b->setIconPx(16);
            b->setSide(22);
            // The id is captured by value when the row is built and handed to the retry hook on
            // each click.
            const QString id = m.id;
            connect(b, &QAbstractButton::clicked, this, [this, id] {
                if (_hooks.retry)
                    _hooks.retry(id);
            });
            _retry = b;
            foot->addWidget(b);
        } else {
            _mark = QStringLiteral("sent");
            foot->addWidget(iconLabel(QStringLiteral("done"), 14, kGrey, _bubble));
        }
    }
    foot->addStretch(1);
    _bubbleLayout->addLayout(foot);
    // Called with null to apply the width rules to the new blocks without a real resize; null
    // skips the base handler.
    resizeEvent(nullptr);
}

void QiroMessageRow::resizeEvent(QResizeEvent *e)
{
    if (e)
        QWidget::resizeEvent(e);
    // At most 82 % of the page's width.
    const int maxW = std::max(int(width() * 0.82), 120);
    _bubble->setMaximumWidth(maxW);
    // Cards take the bubble's full width; text-only bubbles shrink to their text.
    bool cards = false;
    for (const QiroBlock &b : _message->blocks)
        cards = cards || (b.type != QiroBlockType::text && b.type != QiroBlockType::unknown);
    _bubble->setMinimumWidth(cards ? maxW : 0);
}

void QiroMessageRow::mousePressEvent(QMouseEvent *e)
{
    // Only a left press inside the bubble starts the hold timer and drag tracking.
    if (e->button() == Qt::LeftButton && _bubble->geometry().contains(e->position().toPoint())) {
        _pressed = true;
        _pressAt = e->position().toPoint();
        _drag = 0;
        _hold.start();
    }
    QWidget::mousePressEvent(e);
}

void QiroMessageRow::mouseMoveEvent(QMouseEvent *e)
{
    if (_pressed) {
        const QPoint d = e->position().toPoint() - _pressAt;
        // Moving more than 8 px (Manhattan length) cancels the long press, but the drag keeps
        // being tracked.
        if (d.manhattanLength() > 8)
            _hold.stop();
        // Only towards the end; the bubble follows a little and springs back.
        _drag = std::clamp(d.x(), 0, kSwipePx + 20);
        // Repaints the reply icon, whose opacity follows _drag.
        update();
    }
    QWidget::mouseMoveEvent(e);
}

void QiroMessageRow::mouseReleaseEvent(QMouseEvent *e)
{
    _hold.stop();
    // A swipe needs a drag of at least kSwipePx (60 px) to the right while the press is still
    // tracked.
    const bool swiped = _pressed && _drag >= kSwipePx;
    _pressed = false;
    _drag = 0;
    update();
    if (swiped && _hooks.swipe)
        _hooks.swipe(_message);
    QWidget::mouseReleaseEvent(e);
}

void QiroMessageRow::contextMenuEvent(QContextMenuEvent *e)
{
    // Stops a pending hold, so the same press does not open the menu a second time.
    _hold.stop();
    _pressed = false;
    if (_hooks.menu)
        _hooks.menu(_message);
    e->accept();
}

void QiroMessageRow::paintEvent(QPaintEvent *)
{
    // While a bubble is dragged, a teal reply icon shows behind it at the left.
    if (_drag <= 0)
        return;
    QPainter p(this);
    // Opacity grows with the drag: 30 px gives 0.5, and 60 px or more gives 1.
    const double a = std::min(1.0, double(_drag) / kSwipePx);
    p.setOpacity(a);
    kit::drawIcon(p, QRectF(14, (height() - 22) / 2.0, 22, 22),
                  icon(QStringLiteral("reply"), palette::primary), palette::primary, 22);
}

} // namespace tivu
