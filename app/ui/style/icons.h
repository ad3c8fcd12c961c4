#pragma once
// Icons drawn from the embedded Material Icons font by ligature name
// ("home", "chat", "lock", "arrow_back", ...).
#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QString>

#include "ui/style/palette.h"

namespace tivu
{

// An icon drawn sharp at whatever size it is shown; disabled icons at 38 % opacity.
QIcon icon(const QString &name, const QColor &color = palette::onSurface);

// A pixmap of size x size logical pixels at the screens' device pixel ratio.
QPixmap iconPixmap(const QString &name, const QColor &color = palette::onSurface, int size = 24);

// A label showing one icon, for inline use beside texts.
QLabel *iconLabel(const QString &name, int size = 24, const QColor &color = palette::onSurface,
                  QWidget *parent = nullptr);

// True when the font has an icon of that name. Unknown names draw nothing.
bool isIconName(const QString &name);

} // namespace tivu
