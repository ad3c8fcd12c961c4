#pragma once
// A full-width clickable row with a coloured icon and a label: drawer entries,
// bottom-sheet menus, "Bu topluluğa grup ekle".
#include "ui/buttons/hover_button.h"
#include <QColor>

namespace tivu
{

class ActionRow : public HoverButton
{
    Q_OBJECT
public:
    // iconColor invalid: teal; textColor invalid: the light surface text.
    ActionRow(const QIcon &icon, const QString &text, const QColor &iconColor = {},
              const QColor &textColor = {}, QWidget *parent = nullptr);

    QColor iconColor() const { return _iconColor; }
    QColor textColor() const { return _textColor; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor _iconColor;
    QColor _textColor;
};

} // namespace tivu
