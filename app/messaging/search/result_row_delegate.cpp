/*
 * Paints and sizes the rows of a ResultListModel by their kind, and turns a left-button release on
 * a row into rowClicked or buttonClicked. Row heights come from font heights cached in _m, which
 * are measured again only when the text scale changes. A Starred row also caches its wrapped
 * height on the row itself, for the width it was measured at. sizeHint and paint call the same
 * starredTextWidth, titleLines and buttonRect, so a row is painted in the space it was measured
 * for, and a click counts as a button press exactly where the button is drawn.
 */
#include "messaging/search/result_row_delegate.h"

#include "messaging/home/home_style.h"
#include "messaging/search/search_texts.h"
#include "ui/scaffolds/row_list.h"
#include "ui/style/icons.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/text_wrap.h"

#include <QMouseEvent>
#include <QPainter>

namespace tivu
{

namespace
{
// Pixel sizes shared by sizing, painting and hit-testing; a change here moves the drawn button and
// its click area together.
constexpr int kResultPadX = kit::space::l;
constexpr int kAvatar = 40;
constexpr int kResultGap = kit::space::l;
constexpr int kStar = 22;
constexpr int kStarButton = 40;
constexpr int kRowMin = 56;
constexpr int kRowTwoLines = 68;

QFont titleFont()
{
    return kit::font(kit::type::lead);
}
QFont subtitleFont()
{
    return kit::font(kit::type::detail);
}
QFont resultSectionFont()
{
    return kit::font(kit::type::caption, QFont::DemiBold);
}
QFont smallFont()
{
    return kit::font(kit::type::tiny);
}
QFont buttonFont()
{
    return kit::font(kit::type::text, QFont::DemiBold);
}

} // namespace

ResultRowDelegate::ResultRowDelegate(ResultListModel *model, QObject *parent)
    : QStyledItemDelegate(parent), _model(model)
{
}

// The cached Metrics are updated in place and returned by reference. titleH > 0 marks that
// measuring has happened at least once, so the first call measures even when the text scale equals
// the zero stored at construction.
const ResultRowDelegate::Metrics &ResultRowDelegate::metrics() const
{
    // Laying out a long list asks for every row's height: no font is made
    // unless the text scale changed.
    if (_m.scale == theme::textScale() && _m.titleH > 0)
        return _m;
    _m.scale = theme::textScale();
    _m.titleH = QFontMetrics(titleFont()).height();
    _m.subH = QFontMetrics(subtitleFont()).height();
    _m.sectionH = QFontMetrics(resultSectionFont()).height();
    _m.smallH = QFontMetrics(smallFont()).height();
    // The Blocked button is as wide as its label in the button font plus 24 px, 12 px on each
    // side.
    _m.buttonW = QFontMetrics(buttonFont()).horizontalAdvance(searchtexts::unblock()) + 24;
    return _m;
}

QIcon ResultRowDelegate::iconFor(const QString &name) const
{
    // Each icon name is built once and then reused. The colour is given later, at drawIcon, so one
    // cached icon serves every section colour.
    auto it = _icons.find(name);
    if (it == _icons.end())
        it = _icons.insert(name, icon(name, home_style::iconOnFill));
    return *it;
}

int ResultRowDelegate::starredTextWidth(int rowWidth) const
{
    // Row width minus the left padding, the star, the gap, the 40 px button and 8 px, never below
    // 40. If both spaces were 16 px, a 360 px row would leave 360-16-22-16-40-8 = 258 px of text.
    return qMax(40, rowWidth - kResultPadX - kStar - kResultGap - kStarButton - 8);
}

QStringList ResultRowDelegate::titleLines(const QString &text, const QFont &font, int width)
{
    const QFontMetrics fm(font);
    QString t = text;
    // Newlines become line separators, so the wrapper breaks the text there like any other line
    // end.
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // Most titles are one short line: no layout for them.
    if (!t.contains(QChar::LineSeparator) && fm.horizontalAdvance(t) <= width)
        return {t};
    QStringList lines;
    // Wrapping stops after kMaxStarredLines spans. On the last allowed line the rest of the text,
    // from that span's start, is taken as one string: if the span does not reach the end of the
    // text, the rest is cut with an ellipsis at the width; otherwise it is only trimmed.
    for (const kit::LineSpan &line : kit::wrapLines(t, font, width, kMaxStarredLines)) {
        if (lines.size() == kMaxStarredLines - 1) {
            const QString rest = t.mid(line.start);
            const bool more = line.start + line.length < t.size();
            QString last = more ? rest : rest.trimmed();
            last.replace(QChar::LineSeparator, QLatin1Char(' '));
            lines << (more ? fm.elidedText(last, Qt::ElideRight, width) : last);
            break;
        }
        // Earlier lines drop their separators and outer spaces, so a forced break shows no stray
        // character.
        QString piece = t.mid(line.start, line.length);
        piece.remove(QChar::LineSeparator);
        lines << piece.trimmed();
    }
    // An empty result still gives one empty line, so a Starred row's height always counts at least
    // one title line.
    return lines.isEmpty() ? QStringList{QString()} : lines;
}

QSize ResultRowDelegate::sizeHint(const QStyleOptionViewItem &opt, const QModelIndex &index) const
{
    // Before the view has laid a row out, its rect can have no width; 360 px is then used as the
    // measuring width.
    const int w = opt.rect.width() > 0 ? opt.rect.width() : 360;
    const ResultRow *row = _model->rowAt(index.row());
    if (!row)
        return {w, 0};
    const Metrics &m = metrics();
    switch (row->kind) {
    case ResultRow::Kind::Section:
        // A heading is a 14 px gap above, a line at least 15 px high (the icon size), and 4 px
        // below.
        return {w, 14 + qMax(15, m.sectionH) + 4};
    case ResultRow::Kind::Hit:
        // A Hit row is its text plus 24 px, at least 56 px for one line and 68 px with a subtitle.
        // With titleH 20 and subH 17: 20+24 = 44 becomes 56, and 20+2+17+24 = 63 becomes 68.
        return {w, row->subtitle.isEmpty() ? qMax(kRowMin, m.titleH + 24)
                                           : qMax(kRowTwoLines, m.titleH + 2 + m.subH + 24)};
    case ResultRow::Kind::Starred: {
        // The wrap is worked out again only when the width changed or no height is stored yet. A
        // new row starts at measuredWidth -1, so rows given through setRows are always measured on
        // first use.
        if (row->measuredWidth != w || row->measuredHeight <= 0) {
            const int n = int(titleLines(row->title, titleFont(), starredTextWidth(w)).size());
            // With 3 lines, titleH 20 and smallH 14: 60 + 2 + 14 = 76, plus 20 px of padding gives
            // a 96 px row; a short one-line title is raised to the 56 px minimum.
            const int text = n * m.titleH + (row->subtitle.isEmpty() ? 0 : 2 + m.smallH);
            row->measuredWidth = w;
            row->measuredHeight = qMax(kRowMin, text + 20);
        }
        return {w, row->measuredHeight};
    }
    case ResultRow::Kind::Blocked:
        return {w, qMax(kRowMin, m.titleH + 24)};
    case ResultRow::Kind::Spacer:
        return {w, row->height};
    }
    return {w, 0};
}

QRect ResultRowDelegate::buttonRect(const ResultRow &row, const QRect &r) const
{
    switch (row.kind) {
    case ResultRow::Kind::Starred:
        // The 40 px star button sits 8 px into the right padding and is centred in height: in a 56
        // px row its top is 8 px below the row's top.
        return {r.right() - kResultPadX - kStarButton + 8, r.top() + (r.height() - kStarButton) / 2,
                kStarButton, kStarButton};
    case ResultRow::Kind::Blocked: {
        const int w = metrics().buttonW;
        // The Blocked button is 36 px high, centred: in a 56 px row it starts 10 px down. Rows of
        // other kinds have no button, so an empty rect never contains a click.
        const int h = 36;
        return {r.right() - kResultPadX - w + 8, r.top() + (r.height() - h) / 2, w, h};
    }
    default:
        return {};
    }
}

void ResultRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const
{
    const ResultRow *row = _model->rowAt(index.row());
    if (!row)
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = opt.rect;
    // Only Hit, Starred and Blocked rows get the hover and selection tint; headings and spacers
    // stay unlit. The selection tint (alpha 22) is stronger than the hover tint (alpha 10).
    if (ResultListModel::isInteractive(row->kind) &&
        (opt.state & (QStyle::State_Selected | QStyle::State_MouseOver))) {
        QColor h = palette::onSurface;
        h.setAlpha(opt.state & QStyle::State_Selected ? 22 : 10);
        p->fillRect(r, h);
    }
    switch (row->kind) {
    case ResultRow::Kind::Section:
        paintSection(*p, r, *row);
        break;
    case ResultRow::Kind::Hit:
        paintHit(*p, r, *row);
        break;
    case ResultRow::Kind::Starred:
        paintStarred(*p, r, *row);
        break;
    case ResultRow::Kind::Blocked:
        paintBlocked(*p, r, *row);
        break;
    case ResultRow::Kind::Spacer:
        break;
    }
    // The painter state is restored before the focus mark is drawn, so nothing a row painter set
    // carries into it.
    p->restore();
    if (ResultListModel::isInteractive(row->kind))
        paintRowFocus(p, opt);
}

void ResultRowDelegate::paintSection(QPainter &p, const QRect &r, const ResultRow &row) const
{
    const Metrics &m = metrics();
    const int lineH = qMax(15, m.sectionH);
    const QRect line(r.left() + kResultPadX, r.top() + 14, r.width() - 2 * kResultPadX, lineH);
    // The 15 px icon is centred in the heading line, which can be taller than 15 px when the
    // section font is large. The title starts 21 px after the line's left edge: 15 px of icon and
    // a 6 px gap.
    kit::drawIcon(p, QRectF(line.left(), line.top() + (lineH - 15) / 2.0, 15, 15), iconFor(row.icon),
                  row.color, 15);
    p.setFont(resultSectionFont());
    p.setPen(row.color);
    const QRect text(line.left() + 15 + 6, line.top(), line.width() - 21, lineH);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(resultSectionFont()).elidedText(row.title, Qt::ElideRight, text.width()));
}

void ResultRowDelegate::paintHit(QPainter &p, const QRect &r, const ResultRow &row) const
{
    const Metrics &m = metrics();
    const QRectF avatar(r.left() + kResultPadX, r.top() + (r.height() - kAvatar) / 2.0, kAvatar, kAvatar);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::cardAlt);
    p.drawEllipse(avatar);
    // The section's colour is given to the icon on the round avatar, so every hit shows the colour
    // of its heading.
    kit::drawIcon(p, avatar, iconFor(row.icon), row.color, 20);

    const int left = int(avatar.right()) + kResultGap;
    // Text runs from the avatar's gap to the right padding, never narrower than 10 px.
    const int width = qMax(10, r.right() - kResultPadX - left);
    // The title and optional subtitle are centred as one block in the row's height.
    const int block = row.subtitle.isEmpty() ? m.titleH : m.titleH + 2 + m.subH;
    const int top = r.top() + (r.height() - block) / 2;
    p.setFont(titleFont());
    p.setPen(palette::onSurface);
    p.drawText(QRect(left, top, width, m.titleH), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(titleFont()).elidedText(row.title.simplified(), Qt::ElideRight, width));
    if (!row.subtitle.isEmpty()) {
        p.setFont(subtitleFont());
        p.setPen(kit::muted());
        p.drawText(QRect(left, top + m.titleH + 2, width, m.subH), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(subtitleFont()).elidedText(row.subtitle.simplified(), Qt::ElideRight, width));
    }
}

void ResultRowDelegate::paintStarred(QPainter &p, const QRect &r, const ResultRow &row) const
{
    const Metrics &m = metrics();
    const QIcon star = iconFor(QStringLiteral("star"));
    kit::drawIcon(p, QRectF(r.left() + kResultPadX, r.top() + (r.height() - kStar) / 2.0, kStar, kStar), star,
                  palette::secondary, kStar);
    const int left = r.left() + kResultPadX + kStar + kResultGap;
    // The same width and wrapping as in sizeHint, so the painted lines add up to the height the
    // row was given.
    const int width = starredTextWidth(r.width());
    const QStringList lines = titleLines(row.title, titleFont(), width);
    const int block = int(lines.size()) * m.titleH + (row.subtitle.isEmpty() ? 0 : 2 + m.smallH);
    int y = r.top() + (r.height() - block) / 2;
    p.setFont(titleFont());
    p.setPen(palette::onSurface);
    for (const QString &l : lines) {
        p.drawText(QRect(left, y, width, m.titleH), Qt::AlignLeft | Qt::AlignVCenter, l);
        y += m.titleH;
    }
    if (!row.subtitle.isEmpty()) {
        p.setFont(smallFont());
        p.setPen(kit::muted());
        p.drawText(QRect(left, y + 2, width, m.smallH), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(smallFont()).elidedText(row.subtitle, Qt::ElideRight, width));
    }
    // The button reuses the star icon at 20 px, centred in the 40 px rect that a click is tested
    // against.
    kit::drawIcon(p, buttonRect(row, r), star, palette::secondary, 20);
}

void ResultRowDelegate::paintBlocked(QPainter &p, const QRect &r, const ResultRow &row) const
{
    const Metrics &m = metrics();
    const QRectF avatar(r.left() + kResultPadX, r.top() + (r.height() - kAvatar) / 2.0, kAvatar, kAvatar);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::cardAlt);
    p.drawEllipse(avatar);
    kit::drawIcon(p, avatar, iconFor(QStringLiteral("block")), home_style::orangeAccent, 20);

    const QRect button = buttonRect(row, r);
    const int left = int(avatar.right()) + kResultGap;
    // The name ends 8 px before the button, so a long name is cut with an ellipsis instead of
    // running under the label.
    const int width = qMax(10, button.left() - 8 - left);
    p.setFont(titleFont());
    p.setPen(palette::onSurface);
    p.drawText(QRect(left, r.top() + (r.height() - m.titleH) / 2, width, m.titleH),
               Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(titleFont()).elidedText(row.title.simplified(), Qt::ElideRight, width));
    p.setFont(buttonFont());
    p.setPen(palette::primary);
    p.drawText(button, Qt::AlignCenter, searchtexts::unblock());
}

bool ResultRowDelegate::editorEvent(QEvent *e, QAbstractItemModel *model, const QStyleOptionViewItem &opt,
                                    const QModelIndex &index)
{
    // Only a left-button release inside the row's rect is handled. The button rect is tested
    // first; anywhere else in the row counts as a click on the row. Returning true stops the base
    // delegate from acting on the same release.
    if (e->type() == QEvent::MouseButtonRelease && index.isValid()) {
        auto *me = static_cast<QMouseEvent *>(e);
        const ResultRow *row = _model->rowAt(index.row());
        if (row && me->button() == Qt::LeftButton && opt.rect.contains(me->position().toPoint())) {
            if (buttonRect(*row, opt.rect).contains(me->position().toPoint()))
                Q_EMIT buttonClicked(index.row());
            else
                Q_EMIT rowClicked(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(e, model, opt, index);
}

} // namespace tivu
