#pragma once
// Paints the rows of a conversation (day chips and message bubbles) from the
// history model, so a long chat needs no widget per message. One geometry
// function serves painting, row heights (cached per row and width) and the
// hit tests of clicks (reaction chips, attachments, the translation link).
// Its jobs have a file each: bubble_layout.cpp measures, bubble_painting.cpp
// paints, bubble_text.* wraps and measures the texts, bubble_style.h names the look.
#include <QStyledItemDelegate>

#include <optional>

#include "messaging/chat/bubble_geometry.h"
#include "records/wire.h"
#include "ui/style/scale.h"

namespace tivu
{

class ChatHistoryModel;
class SpinDriver;
struct ChatRow;
struct Msg;

class BubbleDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit BubbleDelegate(ChatHistoryModel *model, QObject *parent = nullptr);

    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &opt, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &opt,
                   const QModelIndex &index) override;

    // Geometry of a bubble row in row coordinates (x from 0 to width).
    BubbleGeometry geometry(const ChatRow &row, int width) const;
    // A cheap guess of a row's height (no text layout, no picture fetched), for
    // rows far from the viewport; sizeHint() is the exact one.
    int estimatedHeight(const ChatRow &row, int width) const;

    // Measures of the layout.
    static constexpr int kSidePad = kit::space::ml;
    static constexpr double kMaxWidthShare = 0.74;
    static constexpr int kPictureWidth = 220;

    // Whether a message's bubble has a quote box, and the text drawn in it.
    static bool hasQuote(const Msg &m);
    static QString quoteShown(const Msg &m);

    // The text of a chip of one reaction map: the emoji, a blank and the count.
    static QString chipText(const Json &reaction);

    // What turns the spinners drawn in bubbles.
    void setSpinDriver(SpinDriver *spin) { _spin = spin; }

private:
    int dayHeight() const;
    void paintDay(QPainter *p, const QRect &r, const ChatRow &row) const;
    void paintBubble(QPainter *p, const QRect &r, const ChatRow &row) const;
    // The local line a contact's key change leaves.
    static BubbleGeometry noticeGeometry(const Msg &m, int width);
    void paintNotice(QPainter *p, const QRect &r, const Msg &m) const;

    int spinAngle() const;

    ChatHistoryModel *_model;
    SpinDriver *_spin = nullptr;
    struct Measures {
        int dayHeight = 0;
        int lineHeight = 0;
        int charWidth = 0;
        int senderHeight = 0;
        int quoteLineHeight = 0;
        int chipHeight = 0;
    };
    mutable std::optional<Measures> _measures;
    const Measures &measures() const;
};

} // namespace tivu
