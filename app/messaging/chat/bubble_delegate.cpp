/*
 * Answers questions about message bubbles from the rows of the chat history model: the text of a
 * reaction chip, whether a quote is shown and which text, and the tooltip over a bubble's mark.
 */
#include "messaging/chat/bubble_delegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

#include "messaging/chat/chat_history_model.h"
#include "messaging/chat/chat_texts.h"
#include "records/records.h"

namespace tivu
{

BubbleDelegate::BubbleDelegate(ChatHistoryModel *model, QObject *parent)
    : QStyledItemDelegate(parent), _model(model)
{
}

QString BubbleDelegate::chipText(const Json &reaction)
{
    // Emoji, a space, then count, e.g. {"emoji":"x","count":3} gives "x 3"; a missing field or a
    // non-object reaction leaves that side empty.
    const Json *e = reaction.is_object() ? wire::find(reaction, "emoji") : nullptr;
    const Json *c = reaction.is_object() ? wire::find(reaction, "count") : nullptr;
    return (e ? wire::textForm(*e) : QString()) + QLatin1Char(' ') + (c ? wire::textForm(*c) : QString());
}

bool BubbleDelegate::hasQuote(const Msg &m)
{
    // An unverified quote counts even with no text; the notice then replaces it.
    return m.quoteUnverified || (m.quoteText() && !m.quoteText()->isEmpty());
}

QString BubbleDelegate::quoteShown(const Msg &m)
{
    return m.quoteUnverified ? chattexts::quoteUnverified() : m.quoteText().value_or(QString());
}

bool BubbleDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &opt,
                               const QModelIndex &index)
{
    const ChatRow *row = _model->rowAt(index.row());
    // Other events, missing rows, non-bubble rows and rows without a message go to the base class.
    if (!event || event->type() != QEvent::ToolTip || !row || row->kind != ChatRow::Kind::Bubble || !row->msg)
        return QStyledItemDelegate::helpEvent(event, view, opt, index);
    const BubbleGeometry g = geometry(*row, opt.rect.width());
    // The whole bubble explains its mark: the mark itself is a small target.
    if (!g.mark.isNull() && g.bubble.contains(event->pos() - opt.rect.topLeft())) {
        QToolTip::showText(event->globalPos(), chattexts::unsealedTip(), view);
        return true;
    }
    // Elsewhere on a bubble row, any tooltip is hidden and the event reported unhandled.
    QToolTip::hideText();
    return false;
}

} // namespace tivu
