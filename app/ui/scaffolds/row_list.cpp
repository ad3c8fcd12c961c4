#include "ui/scaffolds/row_list.h"

#include "ui/style/kit_style.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace tivu
{

namespace
{

class RowFocus : public QObject
{
public:
    explicit RowFocus(QAbstractItemView *view) : QObject(view), _view(view) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // A row picked in a list of single rows (a chat opened from it) is not
        // marked when the list shows again; the current row stays for the keys.
        if (o == _view && e->type() == QEvent::Hide &&
            _view->selectionMode() == QAbstractItemView::SingleSelection && _view->selectionModel())
            _view->selectionModel()->clearSelection();
        if (o == _view && e->type() == QEvent::FocusIn) {
            const auto reason = static_cast<QFocusEvent *>(e)->reason();
            QAbstractItemModel *m = _view->model();
            // The view itself does this only once in its life; a list rebuilt
            // since (a new filter, a reset) has no current row again.
            if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason && m &&
                !_view->currentIndex().isValid()) {
                const int rows = m->rowCount(_view->rootIndex());
                for (int r = 0; r < rows; ++r) {
                    const QModelIndex i = m->index(r, 0, _view->rootIndex());
                    if (i.flags() & Qt::ItemIsSelectable) {
                        _view->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
                        break;
                    }
                }
            }
            _view->viewport()->update();
        }
        return false;
    }

private:
    QAbstractItemView *_view;
};

} // namespace

void setUpRowFocus(QAbstractItemView *view)
{
    view->installEventFilter(new RowFocus(view));
}

void paintRowFocus(QPainter *p, const QStyleOptionViewItem &opt)
{
    if (!(opt.state & QStyle::State_HasFocus) || !opt.widget || !kit::showsFocus(opt.widget))
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    kit::drawFocusRing(*p, QRectF(opt.rect).adjusted(2, 1, -2, -1), 8);
    p->restore();
}

} // namespace tivu
