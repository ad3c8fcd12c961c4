#pragma once
// The home screen's place for the walkie-talkie: the page is built when the
// tab comes into view and dropped when it leaves, so nothing records, plays or
// listens while another tab is shown.
#include <QPointer>
#include <QWidget>

#include "calls/walkie_talkie/telsiz_tab.h"

namespace tivu
{

class TelsizTabSlot : public QWidget
{
    Q_OBJECT
public:
    explicit TelsizTabSlot(QWidget *parent = nullptr);
    TelsizTab *tab() const { return _tab; }

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    QPointer<TelsizTab> _tab;
};

} // namespace tivu
