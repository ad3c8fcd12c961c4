#pragma once
// A round action of the info pages: a circle with a teal icon and a small grey
// label under it ("Ara", "Görüntülü", "Mesaj").
#include "ui/buttons/hover_button.h"

namespace tivu
{

class ActionCircle : public HoverButton
{
    Q_OBJECT
public:
    ActionCircle(const QString &iconName, const QString &label, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString _iconName;
};

} // namespace tivu
