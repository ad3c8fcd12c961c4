/*
 * Computes where each part of a message row lies and how tall the row is. geometry() first sizes
 * the content, then stacks sender, star, quote, content, translation link and time row inside a
 * bubble as wide as its widest part, and wraps the reaction chips below it. Painting and hit tests
 * both call geometry(), so they agree. estimatedHeight() approximates the same stack from font
 * measures it caches once, without laying out text or fetching pictures. sizeHint() gives the
 * exact height and reuses the model's geometry cache while the row's width and look are unchanged.
 */
#include "messaging/chat/bubble_delegate.h"

#include <QFontMetrics>
#include <QTextLayout>

#include "assistant/qiro_texts.h"
#include "core/service/tivu_service.h"
#include "messaging/chat/bubble_style.h"
#include "messaging/chat/bubble_text.h"
#include "messaging/chat/chat_history_model.h"
#include "messaging/chat/chat_texts.h"
#include "ui/style/theme.h"

#include <algorithm>
#include <cmath>

// Measuring a row: the exact geometry of a bubble (which its painting and the
// view's hit tests use), the cheap estimate for rows far from the viewport, and
// the cached row heights.
namespace tivu
{

// The chip's top margin of 10, its text height plus 8 of padding, and a bottom margin of 10.
// paintDay() places the chip at top + 10 with height fm.height() + 8, so the two must change
// together.
int BubbleDelegate::dayHeight() const
{
    return 10 + QFontMetrics(theme::font(11.5)).height() + 8 + 10;
}

// Lays out the notice text at the notice width to get its real width and height, then centres a
// box 24 wider and 12 taller. For example, a 200×18 text in a 400-wide row gives a 224×30 box at x
// 88, y 8, and a row height of 8 + 30 + 8 = 46.
BubbleGeometry BubbleDelegate::noticeGeometry(const Msg &m, int width)
{
    // A muted, centred line of its own, never a bubble.
    BubbleGeometry g;
    QTextLayout layout(m.text, theme::font(12.5));
    const QSizeF text = bubble::layOutNotice(layout, bubble::noticeTextWidth(width));
    const int w = int(std::ceil(text.width())) + 24;
    g.bubble = QRect((width - w) / 2, 8, w, int(std::ceil(text.height())) + 12);
    g.body = g.bubble.adjusted(12, 6, -12, -6);
    g.height = g.bubble.bottom() + 1 + 8;
    return g;
}

// Works in two passes. First the content's own size and the texts around it fix contentW, then the
// parts are stacked top-down from y = 3 + pad. The returned height includes the chips, so
// sizeHint() and painting see the same numbers.
BubbleGeometry BubbleDelegate::geometry(const ChatRow &row, int width) const
{
    // Key notices take their own centred layout instead of a bubble.
    if (row.msg && TivuService::isKeyNotice(*row.msg))
        return noticeGeometry(*row.msg, width);
    BubbleGeometry g;
    const Msg &m = *row.msg;
    g.sent = m.dir == QLatin1String("snd");
    const bool hasAddress = m.fileUrl().has_value();
    // The bubble may take 74% of the row, but no more than the row minus both side pads, and never
    // less than 80. For example, width 400 gives min(296, 400 − 2·kSidePad).
    const int maxW = std::max(80, std::min(int(width * kMaxWidthShare), width - 2 * kSidePad));
    // Pictures get a thin 4-pixel frame; every other kind gets 10 on each side.
    const int pad = m.isImage() ? 4 : 10;
    const int inner = maxW - 2 * pad;
    const int picW = std::min(kPictureWidth, inner);

    // Content first: its size decides the bubble's width.
    QSize body;
    int linkH = 0, linkW = 0;
    // An upload with local bytes shows a square preview as wide as a picture. Without them it
    // shows a one-line label, with 22 + 2 reserved before it for the spinner.
    if (m.uploading && m.localBytes()) {
        g.content = BubbleGeometry::Content::UploadPreview;
        body = {picW, picW};
    } else if (m.uploading) {
        g.content = BubbleGeometry::Content::UploadFile;
        const QFontMetrics fm(theme::font(13));
        body = {std::min(inner, 22 + 2 +
                                    fm.horizontalAdvance(QStringLiteral("📎 ") + bubble::fileLabel(m) +
                                                         chattexts::uploadingSuffix())),
                std::max(16, fm.height())};
    } else if (hasAddress && m.isImage()) {
        // The model's picture state picks the content. A ready image is scaled to the picture
        // width keeping its aspect ratio and clamped to 60..320 high; for example, a 1000×2000
        // image at picW 220 gives 440, clamped to 320. The max(1, …) guards a zero width. Any
        // state other than ready or loading falls back to a file chip.
        const ChatHistoryModel::Picture &pic = _model->picture(m);
        if (pic.state == ChatHistoryModel::Picture::State::Ready && !pic.image.isNull()) {
            g.content = BubbleGeometry::Content::Image;
            const int h =
                int(std::lround(double(picW) * pic.image.height() / std::max(1, pic.image.width())));
            body = {picW, std::clamp(h, 60, 320)};
        } else if (pic.state == ChatHistoryModel::Picture::State::Loading) {
            g.content = BubbleGeometry::Content::ImageLoading;
            body = {picW, 150};
        } else {
            g.content = BubbleGeometry::Content::FileChip;
        }
    } else if (hasAddress && m.isAudio()) {
        g.content = BubbleGeometry::Content::Voice;
        const QFontMetrics fm(theme::font(bubble::kTextPx, QFont::DemiBold));
        // The play icon (34), a gap of 10, the label, a gap of 6 and the 18-pixel end icon. These
        // are the same offsets paintBubble() draws at.
        body = {34 + 10 + fm.horizontalAdvance(qirotexts::voice()) + 6 + 18, 34};
    } else if (!hasAddress) {
        g.content = BubbleGeometry::Content::Text;
        body = bubble::measureText(m.text, theme::font(bubble::kTextPx), inner);
        // Only received text is translated. The link names the view that is not shown, and it
        // reads as in progress while a translation runs. When the translation is shown, the body
        // is measured on it rather than on the original, so the bubble fits the painted text.
        if (!g.sent) {
            const ChatHistoryModel::Translation *tr = _model->translation(m);
            QString link;
            if (tr && tr->translated)
                link = tr->showOriginal ? chattexts::showTranslation() : chattexts::showOriginal();
            else if (tr && tr->translating)
                link = chattexts::translating();
            if (!link.isEmpty()) {
                const QFontMetrics fm(theme::font(11));
                linkH = fm.height() + 2;
                linkW = fm.horizontalAdvance(link);
            }
            if (tr && tr->translated && !tr->showOriginal)
                body = bubble::measureText(*tr->translated, theme::font(bubble::kTextPx), inner);
        }
    } else {
        g.content = BubbleGeometry::Content::FileChip;
    }
    // The icon (20), a gap of 8, the name, 2 of slack and, for an encrypted file, 6 + 13 for the
    // lock. The width is capped at inner, and a longer name is elided when painted.
    if (g.content == BubbleGeometry::Content::FileChip) {
        const QFontMetrics fm(theme::font(14));
        body = {
            std::min(inner, 20 + 8 + fm.horizontalAdvance(bubble::fileLabel(m)) + 2 + (m.enc ? 6 + 13 : 0)),
            std::max(22, fm.height())};
    }

    // The time row sits under text, and under a sent attachment once its upload is done. Rows
    // still uploading get no time row.
    const bool textTime = g.content == BubbleGeometry::Content::Text;
    const bool attachTime = g.sent && hasAddress && !m.uploading;
    const int tw = (textTime || attachTime) ? bubble::timeRowWidth(m, g.sent) : 0;
    // Under any content that came in plain to a sealed chat; never on a local upload.
    const int markW = m.unsealed && !m.uploading ? bubble::markWidth() : 0;

    // The widest of body, link and bottom row sets the width. The bottom row counts the time plus
    // the mark, with an 8 gap when both are there; for example, tw 50 and markW 60 give 118. The
    // sender name and the quote may widen it, but only up to inner.
    int contentW = std::max({body.width(), linkW, tw + (markW ? markW + (tw ? 8 : 0) : 0)});
    QString sender = m.senderName.value_or(QString());
    const QFontMetrics senderFm(theme::font(12, QFont::Bold));
    if (!sender.isEmpty())
        contentW = std::max(contentW, std::min(inner, senderFm.horizontalAdvance(sender)));
    const bool hasQuote = BubbleDelegate::hasQuote(m);
    QSize quote;
    if (hasQuote) {
        // The quote is measured at most 2 lines high and 12 narrower than inner. The box adds 12
        // in width and 8 in height, matching the 9/4/3/4 inset that paintBubble() draws its text
        // in.
        const QSize q =
            bubble::measureText(quoteShown(m), bubble::quoteFont(m.quoteUnverified), inner - 12, 2);
        quote = {std::min(inner, q.width() + 12), q.height() + 8};
        contentW = std::max(contentW, quote.width());
    }
    contentW = std::min(contentW, inner);

    const int bubbleW = contentW + 2 * pad;
    // Sent bubbles sit against the right edge and received ones against the left, each kSidePad
    // from the edge.
    const int left = g.sent ? width - kSidePad - bubbleW : kSidePad;
    int y = 3 + pad;
    const int x = left + pad;
    if (!sender.isEmpty()) {
        g.sender = QRect(x, y, contentW, senderFm.height());
        y += g.sender.height();
    }
    if (m.starred) {
        g.star = QRect(x, y + 1, 13, 13);
        y += 15;
    }
    if (hasQuote) {
        g.quote = QRect(x, y, contentW, quote.height());
        y += quote.height() + 6;
    }
    // Text fills the whole content width, so it wraps as it was measured; other content keeps its
    // own width.
    g.body = QRect(x, y, textTime ? contentW : body.width(), body.height());
    y += body.height();
    if (linkH) {
        g.link = QRect(x, y, linkW, linkH);
        y += linkH;
    }
    // The time is right-aligned in the content and the mark left-aligned, on one row kTimeRowH
    // high, 3 below the content.
    if (tw || markW) {
        y += 3;
        if (tw)
            g.timeRow = QRect(x + contentW - tw, y, tw, bubble::kTimeRowH);
        if (markW)
            g.mark = QRect(x, y, std::min(markW, contentW), bubble::kTimeRowH);
        y += bubble::kTimeRowH;
    }
    y += pad;
    // The bubble starts 3 below the row top, so y − 3 is its height including the bottom pad.
    g.bubble = QRect(left, 3, bubbleW, y - 3);

    // Chips are first placed at x 0 and wrapped greedily into lines no wider than the row minus
    // the side pads, 4 apart. Each full line is then moved to the bubble's side. For example, with
    // avail 300 and chips 120 wide, the second ends at 244 and the third would reach 368, so it
    // starts a new line. A first chip wider than avail still gets a line, since cx is 0.
    if (!m.reactions().empty()) {
        const QFontMetrics fm(bubble::chipFont());
        const int chipH = fm.height() + 4;
        int cy = y + 2, cx = 0;
        QList<QRect> line;
        const int avail = width - 2 * kSidePad;
        auto flush = [&](bool last) {
            // Chips line up under the bubble, on its side.
            int lw = 0;
            for (const QRect &c : line)
                lw += c.width() + (lw ? 4 : 0);
            int sx = g.sent ? width - kSidePad - lw : kSidePad;
            for (QRect c : line) {
                c.moveLeft(sx);
                g.chips.append(c);
                sx += c.width() + 4;
            }
            line.clear();
            cx = 0;
            // The last line leaves cy alone, so the final height adds only one chip height plus 2.
            if (!last)
                cy += chipH + 4;
        };
        for (const Json &r : m.reactions()) {
            // The chip text's width plus 16 of padding.
            const int cw = fm.horizontalAdvance(chipText(r)) + 14 + 2;
            if (cx && cx + 4 + cw > avail)
                flush(false);
            line.append(QRect(0, cy, cw, chipH));
            cx += (cx ? 4 : 0) + cw;
        }
        flush(true);
        y = cy + chipH + 2;
    }
    g.height = y;
    return g;
}

// Filled on the first call; later calls return the stored values.
const BubbleDelegate::Measures &BubbleDelegate::measures() const
{
    if (!_measures) {
        Measures m;
        m.dayHeight = dayHeight();
        const QFontMetrics text(theme::font(bubble::kTextPx));
        m.lineHeight = text.height();
        // Clamped to 1 because estimatedHeight() divides by it.
        m.charWidth = std::max(1, text.averageCharWidth());
        m.senderHeight = QFontMetrics(theme::font(12, QFont::Bold)).height();
        m.quoteLineHeight = QFontMetrics(theme::font(12.5)).height();
        m.chipHeight = QFontMetrics(bubble::chipFont()).height() + 4;
        _measures = m;
    }
    return *_measures;
}

// Follows geometry()'s vertical stack with fixed sizes. A quote counts as two lines, an image 150,
// voice 34, a file 22, and text lines are guessed from the average character width. Reactions
// count as one chip line.
int BubbleDelegate::estimatedHeight(const ChatRow &row, int width) const
{
    const Measures &e = measures();
    if (row.kind == ChatRow::Kind::Day || !row.msg)
        return e.dayHeight;
    const Msg &m = *row.msg;
    if (TivuService::isKeyNotice(m))
        return noticeGeometry(m, width).height;
    const bool sent = m.dir == QLatin1String("snd");
    const bool hasAddress = m.fileUrl().has_value();
    const int maxW = std::max(80, std::min(int(width * kMaxWidthShare), width - 2 * kSidePad));
    const int pad = m.isImage() ? 4 : 10;
    const int inner = std::max(1, maxW - 2 * pad);
    int h = 3 + 2 * pad;
    if (m.senderName && !m.senderName->isEmpty())
        h += e.senderHeight;
    if (m.starred)
        h += 15;
    if (hasQuote(m))
        h += 2 * e.quoteLineHeight + 8 + 6;
    if (m.uploading) {
        h += m.localBytes() ? std::min(kPictureWidth, inner) : 22;
    } else if (hasAddress) {
        // A sent or unsealed attachment gets a row for the time or the mark.
        const int belowRow = sent || m.unsealed ? 3 + bubble::kTimeRowH : 0;
        h += (m.isImage() ? 150 : m.isAudio() ? 34 : 22) + belowRow;
    } else {
        // Each newline-separated run takes ceil(run / perLine) lines, and at least one. For
        // example, inner 280 and charWidth 7 give 40 per line, so a 90-character paragraph
        // followed by an empty line counts 3 + 1 = 4 lines.
        const int perLine = std::max(1, inner / e.charWidth);
        qsizetype lines = 0, run = 0;
        for (const QChar c : m.text) {
            if (c == QLatin1Char('\n')) {
                lines += std::max<qsizetype>(1, (run + perLine - 1) / perLine);
                run = 0;
            } else {
                ++run;
            }
        }
        lines += std::max<qsizetype>(1, (run + perLine - 1) / perLine);
        // Capped at 10000 lines, so the product stays well within int.
        h += int(std::min<qsizetype>(lines, 10000)) * e.lineHeight + 3 + bubble::kTimeRowH;
    }
    if (!m.reactions().empty())
        h += 2 + e.chipHeight + 2;
    return h;
}

// Uses a width of 400 when the option has no width yet. Day rows skip the cache. Bubble heights
// are cached by row key and reused only when both the width and the look match; otherwise
// geometry() is run and the result stored.
QSize BubbleDelegate::sizeHint(const QStyleOptionViewItem &opt, const QModelIndex &index) const
{
    const ChatRow *row = _model->rowAt(index.row());
    if (!row)
        return {0, 0};
    const int w = opt.rect.width() > 0 ? opt.rect.width() : 400;
    if (row->kind == ChatRow::Kind::Day)
        return {w, dayHeight()};
    auto &cache = _model->geometryCache();
    auto it = cache.find(row->key);
    if (it != cache.end() && it->width == w && it->look == row->look)
        return {w, it->height};
    const int h = geometry(*row, w).height;
    cache.insert(row->key, ChatHistoryModel::Geometry{w, row->look, h});
    return {w, h};
}

} // namespace tivu
