#pragma once
// A transparent button with round ends and a 1 px outline, for the one action
// under an empty state or at the foot of a page. Keyboard focus paints the
// outline in the text colour, or twice as wide where the two are one colour.
#include <QColor>
#include <QIcon>
#include <QString>

class QPushButton;
class QWidget;

namespace tivu
{

QPushButton *outlinedPill(const QIcon &icon, const QString &text, const QColor &textColour,
                          const QColor &outline, QWidget *parent = nullptr);

} // namespace tivu
