#pragma once
// Named colours of the dark theme; widgets take their colours from here only.
#include <QColor>

namespace tivu::palette
{
inline const QColor primary{0x2F, 0xA3, 0x9A}; // teal
inline const QColor onPrimary{0x06, 0x20, 0x1D};
inline const QColor secondary{0xE5, 0x7A, 0x35}; // orange accent
inline const QColor onSecondary{0x00, 0x00, 0x00};
inline const QColor error{0xCF, 0x66, 0x79};
inline const QColor onError{0x00, 0x00, 0x00};
inline const QColor surface{0x1E, 0x32, 0x40};
inline const QColor onSurface{0xE8, 0xF0, 0xF2};
// Running text over a surface, a little softer than a title.
inline const QColor bodyText = [] {
    QColor c = onSurface;
    c.setAlphaF(0.82);
    return c;
}();
inline const QColor background{0x12, 0x12, 0x12};
inline const QColor pageBackground{0x15, 0x25, 0x30};
inline const QColor divider{0x2C, 0x47, 0x56};
inline const QColor snackBackground{0x24, 0x40, 0x4F};
inline const QColor cardAlt{0x24, 0x40, 0x4F};
inline const QColor groupAvatar{0x2C, 0x6E, 0x9E}; // groups and channels
inline const QColor danger{0xE5, 0x39, 0x35};      // destructive buttons
inline const QColor buttonShadow{0, 0, 0, 60};     // under the floating button
inline const QColor onFloating{0xFF, 0xFF, 0xFF};  // the icon on the floating button
} // namespace tivu::palette
