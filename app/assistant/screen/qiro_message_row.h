#pragma once
// One message of the assistant page's list: its bubble row, updated in place
// while its message changes.
#include <QAbstractButton>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "assistant/engine/qiro_message.h"
#include "assistant/screen/qiro_block_cards.h"

class QVBoxLayout;

namespace tivu
{

// The bubble itself: its background, corners and border follow role and status.
class QiroBubble : public QWidget
{
    Q_OBJECT
public:
    explicit QiroBubble(QWidget *parent = nullptr) : QWidget(parent) {}
    bool user = false;
    QiroSendStatus status = QiroSendStatus::sent;
    QColor fill() const;
    QColor border() const;

protected:
    void paintEvent(QPaintEvent *) override;
};

class QiroMessageRow : public QWidget
{
    Q_OBJECT
public:
    struct Hooks {
        QiroActionHandler onAction;
        std::function<void(const QString &id)> retry;
        std::function<void(const QiroMessagePtr &)> menu;
        std::function<void(const QiroMessagePtr &)> swipe;
    };

    QiroMessageRow(const QiroMessagePtr &message, Hooks hooks, QWidget *parent = nullptr);

    QiroMessagePtr message() const { return _message; }
    // Rebuilds the bubble's contents when what it shows has changed.
    void refresh();
    QiroBubble *bubble() const { return _bubble; }
    // "sending", "failed", "sent" or "" (assistant messages have no mark).
    QString statusMark() const { return _mark; }
    QAbstractButton *retryButton() const { return _retry; }
    // Press-and-hold length that opens the message menu.
    static constexpr int kLongPressMs = 500;
    // How far a bubble is dragged towards the end before it answers as a reply.
    static constexpr int kSwipePx = 60;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    QString signature() const;
    void build();

    QiroMessagePtr _message;
    Hooks _hooks;
    QiroBubble *_bubble;
    QVBoxLayout *_bubbleLayout;
    QString _built;
    QString _mark;
    QPointer<QAbstractButton> _retry;
    QTimer _hold;
    QPoint _pressAt;
    int _drag = 0;
    bool _pressed = false;
};

} // namespace tivu
