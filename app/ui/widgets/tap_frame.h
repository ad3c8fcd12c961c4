#pragma once
// A frame that acts as one button: a left click inside it, Enter or Space runs
// onTap. For rows and card headers laid out from several labels.
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>

#include <functional>

namespace tivu
{

class TapFrame : public QFrame
{
public:
    std::function<void()> onTap;
    using QFrame::QFrame;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap)
            onTap();
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && onTap)
            onTap();
        else
            QFrame::keyPressEvent(e);
    }
};

} // namespace tivu
