#pragma once
// Small look helpers shared by the contacts, invitation and info pages.
#include <QColor>
#include <QFont>
#include <QString>

class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace tivu
{

class PlainLabel;

namespace contact_style
{

inline const QColor red{0xF4, 0x43, 0x36};
inline const QColor dialogText{0xE8, 0xF0, 0xF2};

// A plain-text label in one size, weight, colour and letter spacing (px).
PlainLabel *label(const QString &text, double px, int weight, const QColor &color, QWidget *parent = nullptr,
                  double letterSpacing = 0);

// A full-width outlined button (1 px outline) with an icon of the icon font.
QPushButton *outlinedButton(const QString &iconName, const QString &text, const QColor &outline,
                            const QColor &textColor, int padding, QWidget *parent = nullptr);

// A page body that scrolls: returns the column to fill, with margins around it.
// A maxWidth above 0 keeps the column centred at most that wide (forms and
// grids on a wide window).
QVBoxLayout *scrollingColumn(QWidget *body, int margins, QScrollArea **area = nullptr, int maxWidth = 0);

} // namespace contact_style
} // namespace tivu
