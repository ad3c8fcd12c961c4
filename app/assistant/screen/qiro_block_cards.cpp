/*
 * Builds the widgets that draw one assistant reply block: the QiroBlockView constructor picks a
 * builder by the block's type, and each builder puts labels, chips, pill buttons, image views and
 * a map band inside a soft card. Buttons made here act only by packing a QiroAction and passing it
 * to the onAction callback the view was built with; the map card's button makes a navigate action
 * from the block's lat, lng and title. positionText and weatherLine are static, so block data can
 * be turned into text without a view. The local widgets paint themselves with QPainter and take
 * their sizes from font metrics.
 */
#include "assistant/screen/qiro_block_cards.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "assistant/qiro_texts.h"
#include "assistant/screen/qiro_image_view.h"
#include "assistant/screen/qiro_style.h"
#include "ui/buttons/hover_button.h"
#include "ui/scaffolds/flow_layout.h"
#include "ui/style/icons.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/soft_card.h"

namespace tivu
{

namespace
{

using qiro_style::iconName;
using qiro_style::kBand;
using qiro_style::kCard;
using qiro_style::kGrey;
using qiro_style::kLight;
using qiro_style::kOrange;
using qiro_style::kTeal;
// The colour of the distance chip on a rich card.
const QColor kBlue = palette::groupAvatar;

// A pill-shaped button: a teal outline (action rows) or an orange fill ("Git").
class PillButton : public HoverButton
{
public:
    PillButton(const QString &text, const QString &iconName, const QColor &colour, bool filled,
               QWidget *parent = nullptr)
        : HoverButton(parent), _icon(iconName), _colour(colour), _filled(filled)
    {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFont(kit::font(kit::type::detail, QFont::DemiBold));
    }

    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        // Room for an 18-pixel icon and a 6-pixel gap, none without an icon name; the width adds
        // 28 of padding to the text, e.g. text 50 wide with an icon gives 50 + 24 + 28 = 102 by a
        // fixed 34.
        const int iconW = _icon.isEmpty() ? 0 : 18 + 6;
        return {fm.horizontalAdvance(text()) + iconW + 28, 34};
    }
    // Equal to the hint, so a layout never squeezes the pill narrower than its text and icon.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the antialiased one-pixel outline inside the widget instead
        // of half clipped at its edges; a radius of half the height gives fully round ends.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const double radius = r.height() / 2;
        // On a filled pill the text and icon take kOnAccent to stand out on the fill; an outlined
        // pill draws them in its own colour.
        const QColor fg = _filled ? qiro_style::kOnAccent : _colour;
        if (_filled) {
            p.setPen(Qt::NoPen);
            p.setBrush(_hover ? _colour.lighter(112) : _colour);
        } else {
            p.setPen(QPen(_colour, kit::showsFocus(this) ? 2 : 1));
            QColor fill = _colour;
            // An outlined pill is transparent at rest and takes a 14 % tint of its colour on
            // hover; keyboard focus thickens the outline to two pixels.
            fill.setAlphaF(_hover ? 0.14f : 0.0f);
            p.setBrush(fill);
        }
        p.drawRoundedRect(r, radius, radius);
        const QFontMetrics fm(font());
        // Uses the same icon width as sizeHint: icon and text are centred together as one block,
        // starting at half the spare width.
        const int iconW = _icon.isEmpty() ? 0 : 18 + 6;
        const int contentW = fm.horizontalAdvance(text()) + iconW;
        double x = (width() - contentW) / 2.0;
        if (!_icon.isEmpty()) {
            kit::drawIcon(p, QRectF(x, (height() - 18) / 2.0, 18, 18), tivu::icon(_icon, fg), fg, 18);
            x += iconW;
        }
        p.setPen(fg);
        p.setFont(font());
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QString _icon;
    QColor _colour;
    bool _filled;
};

// A small pill: the colour at 15 % behind an icon and a semi-bold text in the colour.
class Chip : public QWidget
{
public:
    Chip(const QString &iconName, const QString &text, const QColor &colour, QWidget *parent = nullptr)
        : QWidget(parent), _icon(iconName), _text(text), _colour(colour)
    {
        setFont(kit::font(kit::type::caption, QFont::DemiBold));
        setAccessibleName(text);
        setObjectName(QStringLiteral("qiroChip"));
    }
    QString text() const { return _text; }
    QString iconName() const { return _icon; }
    QSize sizeHint() const override
    {
        // The text advance plus 14 for the icon, 4 of gap and 20 of padding; paintEvent draws the
        // icon at x 10 and the text at 28, i.e. 10 + 14 + 4.
        return {QFontMetrics(font()).horizontalAdvance(_text) + 14 + 4 + 20, 26};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor bg = _colour;
        bg.setAlphaF(0.15f);
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        // A radius of half the height gives the chip fully round ends whatever its width.
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        kit::drawIcon(p, QRectF(10, (height() - 14) / 2.0, 14, 14), icon(_icon, _colour), _colour, 14);
        p.setPen(_colour);
        p.setFont(font());
        p.drawText(QRectF(28, 0, width() - 28, height()), Qt::AlignVCenter | Qt::AlignLeft, _text);
    }

private:
    QString _icon;
    QString _text;
    QColor _colour;
};

// The soft card of the cards: #24404F, rounded, its contents clipped to it.
QFrame *cardFrame(QWidget *parent)
{
    SoftCard *card = softCard(parent, kCard);
    // The shadow of a card inside a bubble is too heavy on a dark bubble and
    // costs a redraw pass per card; the border and fill carry the shape.
    card->setGraphicsEffect(nullptr);
    return card;
}

// The band of a map card: a large map icon in the middle and the title at its lower left.
class MapBand : public QWidget
{
public:
    MapBand(const QString &title, QWidget *parent) : QWidget(parent), _title(title)
    {
        // A fixed height gives every map card the same band whatever its title's length.
        setFixedHeight(120);
        setFont(kit::font(kit::type::text, QFont::DemiBold));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One less than the card radius, matching the one-pixel inset of box, so the band's
        // corners follow the card's rounded top from inside.
        const double r = SoftCard::kRadius - 1;
        QPainterPath path;
        // Inset on the left, top and right but not at the bottom, where the band meets the
        // position row below it.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, 0);
        // The path rounds only the two top corners (up the left side, arc, across, arc, down the
        // right) and leaves the bottom square, since the card goes on below the band.
        path.moveTo(box.left(), box.bottom());
        path.lineTo(box.left(), box.top() + r);
        path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
        path.lineTo(box.right() - r, box.top());
        path.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
        path.lineTo(box.right(), box.bottom());
        path.closeSubpath();
        p.fillPath(path, kBand);
        // The 48-pixel map icon is centred and raised by 8 pixels, which keeps it clear of the
        // title drawn near the bottom.
        kit::drawIcon(p, QRectF((width() - 48) / 2.0, (height() - 48) / 2.0 - 8, 48, 48),
                      icon(QStringLiteral("map"), kTeal), kTeal, 48);
        p.setPen(kLight);
        p.setFont(font());
        // The title sits in a 26-pixel box 34 from the bottom with 12-pixel side margins, elided
        // to that width rather than wrapped, so the band's height never grows.
        const QRectF textBox(12, height() - 34, width() - 24, 26);
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(font()).elidedText(_title, Qt::ElideRight, int(textBox.width())));
    }

private:
    QString _title;
};

} // namespace

// ---- the block view ----

QiroBlockView::QiroBlockView(const QiroBlock &b, QiroActionHandler handler, QWidget *parent)
    : QWidget(parent), block(b), onAction(std::move(handler))
{
    setObjectName(QStringLiteral("qiroBlock"));
    // Exposes the block type's name as a dynamic property of the widget alongside its object name.
    setProperty("blockType", qiroTypeName(block.type));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    QWidget *content = nullptr;
    // Card, hotel and event share the rich card; route, map and navigation share the map card;
    // text and unknown both show the text, or the title when the text is empty.
    switch (block.type) {
    case QiroBlockType::card:
    case QiroBlockType::hotel:
    case QiroBlockType::event:
        content = _richCard();
        break;
    case QiroBlockType::route:
    case QiroBlockType::map:
    case QiroBlockType::navigation:
        content = _map();
        break;
    case QiroBlockType::weather:
        content = _weather();
        break;
    case QiroBlockType::image:
        content = _image(block.imageUrl(), false);
        break;
    case QiroBlockType::action:
        content = _actionsOnly();
        break;
    case QiroBlockType::text:
    case QiroBlockType::unknown:
        content = _text(block.text().isEmpty() ? block.title() : block.text());
        break;
    }
    // Only the image case can give null here, for a missing or empty URL; the view then collapses
    // to zero height rather than leaving an empty gap in the bubble.
    if (content)
        lay->addWidget(content);
    else
        setFixedHeight(0);
}

QWidget *QiroBlockView::_text(const QString &t)
{
    auto *l = new QLabel(this);
    l->setObjectName(QStringLiteral("qiroText"));
    l->setTextFormat(Qt::RichText);
    l->setWordWrap(true);
    // Rich text only for the line height; the reply's text is escaped and
    // keeps its blanks, tabs and line breaks as written.
    const QString html = t.toHtmlEscaped();
    l->setText(QStringLiteral("<div style=\"line-height:135%; white-space:pre-wrap\">") + html +
               QStringLiteral("</div>"));
    // The accessible name is the plain text, not the escaped HTML the label shows.
    l->setAccessibleName(t);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    applyTextStyle(l, qiro_style::kReplyText);
    return l;
}

QWidget *QiroBlockView::_richCard()
{
    QFrame *card = cardFrame(this);
    card->setObjectName(QStringLiteral("qiroRichCard"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const std::optional<QString> url = block.imageUrl();
    // An image, when there is one, goes above everything else; the cast holds because _image
    // returns either a QiroImageView or null, and the rounded top matches the band's radius.
    if (QWidget *img = _image(url, true)) {
        img->setParent(card);
        static_cast<QiroImageView *>(img)->setTopRadius(SoftCard::kRadius - 1);
        col->addWidget(img);
    }
    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(kit::space::m, kit::space::sm, kit::space::m, kit::space::m);
    inner->setSpacing(kit::space::xs);
    col->addLayout(inner);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(kit::space::s);
    QString name;
    // The icon follows the block type; iconName takes the first listed name the icon font has,
    // else the first one.
    if (block.type == QiroBlockType::hotel)
        name = iconName({"restaurant", "restaurant_menu", "local_dining"});
    else if (block.type == QiroBlockType::event)
        name = iconName({"event", "today"});
    else
        name = iconName({"place", "location_on", "room"});
    QLabel *ic = iconLabel(name, 20, kTeal, card);
    ic->setObjectName(QStringLiteral("qiroCardIcon"));
    ic->setProperty("iconName", name);
    titleRow->addWidget(ic, 0, Qt::AlignTop);
    QLabel *title = styledLabel(block.title().isEmpty() ? qirotexts::noTitle() : block.title(),
                                qiro_style::kCardTitle, card);
    title->setWordWrap(true);
    title->setObjectName(QStringLiteral("qiroCardTitle"));
    titleRow->addWidget(title, 1);
    inner->addLayout(titleRow);

    if (!block.subtitle().isEmpty()) {
        QLabel *sub = styledLabel(block.subtitle(), qiro_style::kCardLine, card);
        sub->setWordWrap(true);
        sub->setObjectName(QStringLiteral("qiroCardSubtitle"));
        inner->addWidget(sub);
    }

    const std::optional<double> rating = block.rating();
    // The chip row is built only when at least one of rating, status and distance is present; each
    // chip is added on its own, so any subset shows, always in the order rating, status, distance.
    if (rating || !block.status().isEmpty() || !block.distance().isEmpty()) {
        auto *chips = new QWidget(card);
        auto *flow = new FlowLayout(chips, 6, FlowLayout::Wide::CapToRow);
        if (rating)
            flow->addWidget(_chip(iconName({"star"}), qiroFixed(*rating, 1), kOrange));
        if (!block.status().isEmpty())
            flow->addWidget(_chip(iconName({"schedule", "access_time"}), block.status(), kTeal));
        if (!block.distance().isEmpty())
            flow->addWidget(_chip(iconName({"directions_walk", "directions_run"}), block.distance(), kBlue));
        inner->addWidget(chips);
    }
    // The action row is created on the view and moved into the card, with a hairline gap above it.
    if (!block.actions.isEmpty()) {
        QWidget *row = _actionRow();
        row->setParent(card);
        inner->addSpacing(kit::space::hair);
        inner->addWidget(row);
    }
    return card;
}

QString QiroBlockView::positionText(const QiroBlock &block)
{
    const std::optional<double> lat = block.lat();
    if (lat) {
        const std::optional<double> lng = block.lng();
        // With lat but no lng the text ends in a comma and a space; a lng without a lat is ignored
        // and the subtitle, or the "show on map" text, is used instead.
        return qiroFixed(*lat, 4) + QStringLiteral(", ") + (lng ? qiroFixed(*lng, 4) : QString());
    }
    return block.subtitle().isEmpty() ? qirotexts::showOnMap() : block.subtitle();
}

QWidget *QiroBlockView::_map()
{
    QFrame *card = cardFrame(this);
    card->setObjectName(QStringLiteral("qiroMapCard"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *band = new MapBand(block.title().isEmpty() ? qirotexts::place() : block.title(), card);
    band->setObjectName(QStringLiteral("qiroMapBand"));
    band->setAccessibleName(block.title().isEmpty() ? qirotexts::place() : block.title());
    col->addWidget(band);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(kit::space::m, kit::space::s, kit::space::sm, kit::space::sm);
    row->setSpacing(kit::space::s);
    QLabel *pos = styledLabel(positionText(block), qiro_style::kCardLine, card);
    pos->setWordWrap(true);
    pos->setObjectName(QStringLiteral("qiroPosition"));
    row->addWidget(pos, 1);
    auto *go = new PillButton(qirotexts::go(), iconName({"navigation", "near_me", "directions"}), kOrange,
                              true, card);
    go->setObjectName(QStringLiteral("qiroGo"));
    // The lambda reads block when clicked; a missing lat or lng is sent as JSON null rather than
    // left out of data.
    connect(go, &QAbstractButton::clicked, this, [this] {
        QiroAction a;
        a.label = qirotexts::go();
        a.action = QStringLiteral("navigate");
        const std::optional<double> lat = block.lat();
        const std::optional<double> lng = block.lng();
        a.data = QiroJson::object();
        a.data["lat"] = lat ? QiroJson(*lat) : QiroJson(nullptr);
        a.data["lng"] = lng ? QiroJson(*lng) : QiroJson(nullptr);
        a.data["title"] = block.title().toStdString();
        // A view built without a handler leaves the button doing nothing.
        if (onAction)
            onAction(a);
    });
    row->addWidget(go, 0, Qt::AlignVCenter);
    col->addLayout(row);
    return card;
}

QString QiroBlockView::weatherLine(const QiroBlock &block)
{
    QString line;
    // The temperature is read raw from the data object under "temp"; e.g. temp 18 with subtitle
    // "Sunny" gives "18°  Sunny", while a missing or null temp leaves the two spaces and the
    // subtitle only.
    const auto it = block.data.find("temp");
    if (it != block.data.end() && !it->is_null())
        line = qiroTextForm(*it) + QStringLiteral("°");
    return line + QStringLiteral("  ") + block.subtitle();
}

QWidget *QiroBlockView::_weather()
{
    QFrame *card = cardFrame(this);
    card->setObjectName(QStringLiteral("qiroWeatherCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(kit::space::ml, kit::space::m, kit::space::ml, kit::space::m);
    row->setSpacing(kit::space::m);
    row->addWidget(iconLabel(iconName({"wb_sunny", "light_mode"}), 40, kOrange, card), 0, Qt::AlignVCenter);
    auto *col = new QVBoxLayout;
    col->setSpacing(kit::space::hair);
    QLabel *title = styledLabel(block.title().isEmpty() ? qirotexts::weather() : block.title(),
                                qiro_style::kCardTitle, card);
    title->setWordWrap(true);
    title->setObjectName(QStringLiteral("qiroWeatherTitle"));
    col->addWidget(title);
    QLabel *line = styledLabel(weatherLine(block), qiro_style::kCardLine, card);
    line->setWordWrap(true);
    line->setObjectName(QStringLiteral("qiroWeatherLine"));
    col->addWidget(line);
    row->addLayout(col, 1);
    return card;
}

QWidget *QiroBlockView::_image(const std::optional<QString> &url, bool framed)
{
    // No URL, or an empty one, gives no image; framed is passed through to the image view.
    if (!url || url->isEmpty())
        return nullptr;
    return new QiroImageView(*url, framed, this);
}

QWidget *QiroBlockView::_chip(const QString &iconName, const QString &text, const QColor &colour)
{
    return new Chip(iconName, text, colour, this);
}

QWidget *QiroBlockView::_actionRow()
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("qiroActionRow"));
    auto *flow = new FlowLayout(row, 8, FlowLayout::Wide::CapToRow);
    for (const QiroAction &a : block.actions) {
        // Action buttons are teal outlines without an icon, one per action in the block's order.
        auto *b = new PillButton(a.label.isEmpty() ? qirotexts::emptyLabel() : a.label, QString(), kTeal,
                                 false, row);
        b->setObjectName(QStringLiteral("qiroActionButton"));
        // Each button captures its own copy of the action, which is what reaches the handler.
        connect(b, &QAbstractButton::clicked, this, [this, a] {
            if (onAction)
                onAction(a);
        });
        flow->addWidget(b);
    }
    return row;
}

QWidget *QiroBlockView::_actionsOnly()
{
    auto *box = new QWidget(this);
    auto *lay = new QVBoxLayout(box);
    // An actions-only block adds just a small top and bottom margin around the same flowing row
    // the cards use.
    lay->setContentsMargins(0, kit::space::xxs, 0, kit::space::xxs);
    QWidget *row = _actionRow();
    row->setParent(box);
    lay->addWidget(row);
    return box;
}

} // namespace tivu
