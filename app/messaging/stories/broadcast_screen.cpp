/*
 * Builds the broadcast page: a scrollable list of checkable contact rows, a rounded text field and
 * a round send button. Ticking a row goes through toggle, which updates the selection set, keeps
 * every row with that chat id in step and refreshes the placeholder count. Sending walks the
 * chosen contacts in contact-list order. A contact that needs a key-change confirmation pauses the
 * walk on an overlay, and the walk resumes from the next index when that overlay closes. When at
 * least one copy went out, the page goes back and a summary bar shows on the frame's host.
 */
#include "messaging/stories/broadcast_screen.h"

#include "core/service/tivu_service.h"
#include "messaging/chat/key_change_gate.h"
#include "messaging/stories/stories_texts.h"
#include "messaging/stories/story_style.h"
#include "ui/buttons/icon_button.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/snack_host.h"
#include "ui/style/icons.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/plain_label.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace tivu
{

namespace
{

// The avatar box is twice this, 40 pixels, centred vertically in the row.
constexpr int kRowAvatarRadius = 20;

// The orange round send button.
class SendCircle : public IconButton
{
public:
    explicit SendCircle(QWidget *parent)
        : IconButton(tivu::icon(QStringLiteral("send"), kBroadcastSendIcon), {}, parent)
    {
        setIconColor(kBroadcastSendIcon);
        setSide(48);
        setToolTip(storiestexts::broadcastSend());
    }

protected:
    // The disc is painted in its own scope, so that painter ends before IconButton paints the icon
    // over it; while pressed the fill is slightly darker.
    void paintEvent(QPaintEvent *e) override
    {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(isDown() ? palette::secondary.darker(115) : palette::secondary);
            // The half-pixel inset keeps the antialiased edge inside the widget.
            p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
        IconButton::paintEvent(e);
    }
};

} // namespace

// Being a checkable button, the row toggles on click or Space and emits toggled, which the page
// connects to toggle.
BroadcastContactRow::BroadcastContactRow(qint64 chatId, const QString &name, QWidget *parent)
    : QAbstractButton(parent), _chatId(chatId)
{
    setText(name);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    theme::setFontPx(this, kit::type::lead);
}

void BroadcastContactRow::enterEvent(QEnterEvent *)
{
    _hover = true;
    update();
}

void BroadcastContactRow::leaveEvent(QEvent *)
{
    _hover = false;
    update();
}

void BroadcastContactRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A press gives a stronger wash (alpha 30) than hover alone (alpha 14).
    if (_hover || isDown()) {
        QColor h = palette::onSurface;
        h.setAlpha(isDown() ? 30 : 14);
        p.fillRect(rect(), h);
    }
    const QRectF avatar(16, (height() - 2 * kRowAvatarRadius) / 2.0, 2 * kRowAvatarRadius,
                        2 * kRowAvatarRadius);
    Avatar::paint(p, avatar, Avatar::initialOf(text()), palette::primary);

    // The check box is a 20-pixel square, 16 pixels from the right edge and vertically centred.
    const QRectF box(width() - 16 - 20, (height() - 20) / 2.0, 20, 20);
    const double textLeft = avatar.right() + 16;
    p.setPen(palette::onSurface);
    p.setFont(font());
    // The name fills the space from the avatar's right edge plus 16 pixels to 12 pixels before the
    // box, elided at the right. For example, at width 320 the box starts at 284 and the text at
    // 72, leaving 200 pixels.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, int(box.left() - 12 - textLeft));
    p.drawText(QRectF(textLeft, 0, box.left() - 12 - textLeft, height()), Qt::AlignVCenter | Qt::AlignLeft,
               shown);

    const QRectF b = box.adjusted(1, 1, -1, -1);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(palette::primary);
        p.drawRoundedRect(b, 3, 3);
        // The tick runs from the left middle down to near the lower left, then up to the upper
        // right, inside the box inset by 1 pixel.
        QPainterPath tick;
        tick.moveTo(b.left() + 4, b.center().y());
        tick.lineTo(b.left() + 7.5, b.bottom() - 4.5);
        tick.lineTo(b.right() - 3.5, b.top() + 5);
        p.setPen(QPen(palette::onPrimary, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else {
        p.setPen(QPen(kit::muted(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(b, 3, 3);
    }
    if (kit::showsFocus(this))
        kit::drawFocusRing(p, rect(), 4);
}

BroadcastComposeScreen::BroadcastComposeScreen(QWidget *parent) : Page(storiestexts::broadcastTitle(), parent)
{
    setObjectName(QStringLiteral("broadcastCompose"));
    auto *col = new QVBoxLayout(body());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *intro = styledLabel(storiestexts::broadcastIntro(), kBroadcastIntro, body());
    intro->setWordWrap(true);
    intro->setContentsMargins(kit::space::ml, kit::space::ml, kit::space::ml, kit::space::ml);
    col->addWidget(intro);

    // The page reads the contacts once: it redraws only on its own changes.
    const QList<Chat> &contacts = tivu().contacts;
    // With no contacts a centred label takes the list's place; the field and the send button are
    // still built below it.
    if (contacts.isEmpty()) {
        auto *none = new PlainLabel(storiestexts::broadcastNoContacts(), body());
        none->setObjectName(QStringLiteral("broadcastEmpty"));
        none->setColor(theme::kMutedText);
        none->setAlignment(Qt::AlignCenter);
        col->addWidget(none, 1);
    } else {
        auto *scroll = new QScrollArea(body());
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *list = new QWidget;
        list->setObjectName(QStringLiteral("broadcastList"));
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (const Chat &c : contacts) {
            auto *row = new BroadcastContactRow(c.chatId, c.name, list);
            // Each row passes its own chat id, captured by value, to toggle.
            connect(row, &QAbstractButton::toggled, this, [this, id = c.chatId](bool on) { toggle(id, on); });
            rows->addWidget(row);
            _rows << row;
        }
        rows->addStretch(1);
        scroll->setWidget(list);
        scroll->setStyleSheet(QStringLiteral("QScrollArea, #broadcastList { background: transparent; }"));
        col->addWidget(scroll, 1);
    }

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(kit::space::sm, kit::space::sm, kit::space::sm, kit::space::sm);
    bottom->setSpacing(kit::space::s);
    _field = new QLineEdit(body());
    _field->setObjectName(QStringLiteral("broadcastField"));
    _field->setMinimumHeight(48);
    _field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; border-radius: 24px; "
                                         "padding: 0 18px; color: %2; }")
                              .arg(palette::surface.name(), palette::onSurface.name()));
    theme::setFontPx(_field, kit::type::lead);
    // Enter in the field and the round button both lead to _send.
    connect(_field, &QLineEdit::returnPressed, this, &BroadcastComposeScreen::_send);
    bottom->addWidget(_field, 1);
    _sendButton = new SendCircle(body());
    _sendButton->setObjectName(QStringLiteral("broadcastSend"));
    connect(_sendButton, &QAbstractButton::clicked, this, &BroadcastComposeScreen::_send);
    bottom->addWidget(_sendButton);
    col->addLayout(bottom);
    setInitialFocus(_field);
    // The placeholder starts with the count for an empty selection.
    updateHint();
}

// After updating the set, every row with this id whose check state differs is set under a
// QSignalBlocker, so setChecked does not call back into toggle. A row's own change leaves it
// already in step, so only other rows with the same chat id are touched.
void BroadcastComposeScreen::toggle(qint64 chatId, bool on)
{
    if (on)
        _selection.insert(chatId);
    else
        _selection.remove(chatId);
    for (BroadcastContactRow *r : std::as_const(_rows))
        if (r->chatId() == chatId && r->isChecked() != on) {
            const QSignalBlocker block(r);
            r->setChecked(on);
        }
    updateHint();
}

void BroadcastComposeScreen::updateHint()
{
    _field->setPlaceholderText(storiestexts::broadcastHint(int(_selection.size())));
}

// The checks run in order: empty text, empty selection, then a send already in progress. The first
// two still show their bar during a send, and a press during a send does nothing.
void BroadcastComposeScreen::_send()
{
    const QString text = _field->text().trimmed();
    if (text.isEmpty()) {
        showSnack(this, storiestexts::broadcastWriteText());
        return;
    }
    if (_selection.isEmpty()) {
        showSnack(this, storiestexts::broadcastPickOne());
        return;
    }
    if (_sending)
        return;
    // In the contact list's order.
    QList<Chat> chosen;
    // The contacts are read again at send time, so an id that is ticked but no longer in the list
    // is dropped.
    for (const Chat &c : tivu().contacts)
        if (_selection.contains(c.chatId))
            chosen << c;
    if (chosen.isEmpty()) {
        // Every ticked contact has left the list since: nothing went anywhere.
        showSnack(this, storiestexts::broadcastPickOne());
        return;
    }
    sendFrom(chosen, 0, text, 0);
}

// The loop sends at once to each contact that needs no question. At the first contact that does,
// it opens the question and returns, and the closed handler calls back in with next already past
// that contact. _sending stays true across the pause, so _send ignores new presses until the walk
// ends.
void BroadcastComposeScreen::sendFrom(const QList<Chat> &chosen, qsizetype next, const QString &text,
                                      int sent)
{
    _sending = true;
    while (next < chosen.size()) {
        const Chat c = chosen.at(next++);
        if (!tivu().asksBeforeSend(c)) {
            tivu().sendText(c, text); // queued while offline
            ++sent;
            continue;
        }
        auto goOn = std::make_shared<bool>(false);
        // The confirm action only sets the shared flag; the copy itself is sent in the closed
        // handler.
        Overlay *question = afterKeyCheck(this, c, [goOn] { *goOn = true; });
        // Without an overlay the contact is skipped and not counted.
        if (!question)
            continue; // nowhere to ask: not sent
        // The resume captures chosen, next, text and sent by value, so nothing depends on this
        // call's stack; self stops the resume if the page was destroyed while the question was
        // open.
        QPointer<BroadcastComposeScreen> self(this);
        // "Vazgeç" (or Escape) leaves this contact out; the others follow.
        // Queued: a button closes the question before it runs its action.
        connect(
            question, &Overlay::closed, this,
            [self, chosen, next, text, sent, goOn, c] {
                if (!self)
                    return;
                int n = sent;
                // goOn is true only if the confirm action ran before the overlay closed.
                if (*goOn) {
                    tivu().sendText(c, text);
                    ++n;
                }
                self->sendFrom(chosen, next, text, n);
            },
            Qt::QueuedConnection);
        return;
    }
    // _sending clears only when the walk has passed the last chosen contact.
    _sending = false;
    // Every copy was declined: the page stays with the text.
    if (sent == 0)
        return;
    // The bar outlives the page, so it goes through the frame's host.
    QPointer<SnackHost> host(SnackHost::of(this));
    back();
    if (host)
        host->show(storiestexts::broadcastSent(sent));
}

} // namespace tivu
