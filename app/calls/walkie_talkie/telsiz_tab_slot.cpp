#include "calls/walkie_talkie/telsiz_tab_slot.h"

#include <QVBoxLayout>

#include "calls/walkie_talkie/telsiz_tab.h"

namespace tivu
{

TelsizTabSlot::TelsizTabSlot(QWidget *parent) : QWidget(parent)
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
}

void TelsizTabSlot::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!_tab) {
        _tab = new TelsizTab(this);
        layout()->addWidget(_tab);
    }
}

void TelsizTabSlot::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    // A hide of the whole window (minimised) is not leaving the tab.
    if (_tab && !isHidden())
        return;
    delete _tab;
}

} // namespace tivu
