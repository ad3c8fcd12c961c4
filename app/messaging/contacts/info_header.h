#pragma once
// The head both info pages open with: the avatar, the name (at most two lines)
// and the line under it, centred in the page's column.
#include <QColor>
#include <QString>

class QVBoxLayout;
class QWidget;

namespace tivu
{

class Avatar;
class PlainLabel;

struct InfoHeader {
    Avatar *avatar = nullptr;
    PlainLabel *name = nullptr;
    PlainLabel *subtitle = nullptr;
};

// Adds the head to col, whose widget is canvas.
InfoHeader addInfoHeader(QVBoxLayout *col, QWidget *canvas, const QString &name, const QColor &avatarColour,
                         const QString &subtitle);

} // namespace tivu
