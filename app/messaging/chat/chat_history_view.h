#pragma once
// The message list of a conversation: the history model painted by the bubble
// delegate. It reports clicks on the parts of a bubble and the message menu
// request (right-click, the menu key, or holding the left button down).
#include <QListView>

#include "core/records.h"

class QTimer;

namespace tivu
{

class BubbleDelegate;
class ChatHistoryModel;

class ChatHistoryView : public QListView
{
    Q_OBJECT
public:
    explicit ChatHistoryView(ChatHistoryModel *model, QWidget *parent = nullptr);

    ChatHistoryModel *historyModel() const { return _model; }
    BubbleDelegate *bubbleDelegate() const { return _delegate; }
    static constexpr int kLongPressMs = 500;

    // Jumps to the newest message once the list has been laid out.
    void scrollToEnd();
    // Row and point (viewport coordinates) of a message's bubble, for tests.
    QRect bubbleRect(int row) const;
    QRect chipRect(int row, int chip) const;
    QRect bodyRect(int row) const;
    QRect linkRect(int row) const;

Q_SIGNALS:
    void menuRequested(const tivu::MsgPtr &msg);
    void reactionClicked(const tivu::MsgPtr &msg, int chip);
    void mediaClicked(const tivu::MsgPtr &msg);
    void linkClicked(const tivu::MsgPtr &msg);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    int bubbleRowAt(const QPoint &pos) const;
    void handleClick(const QPoint &pos);

    ChatHistoryModel *_model;
    BubbleDelegate *_delegate;
    QTimer *_hold;
    int _holdRow = -1;
    QPoint _pressPos;
    bool _swallowRelease = false;
    bool _endPending = false;
};

} // namespace tivu
