#pragma once
// The date and time pickers of the calendar and task dialogs, as in-window
// dialogs with callbacks.
#include <QDate>
#include <QTime>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QString;

namespace tivu
{

class IconButton;
class Overlay;
class OverlayHost;
class TextButton;

// One "when" row of a dialog, filled into row: an icon, the chosen time
// (textName), a clear button when clearTip is given, and "Seç" (pickName).
struct WhenRow {
    QLabel *text = nullptr;
    IconButton *clear = nullptr;
    TextButton *pick = nullptr;
};
WhenRow fillWhenRow(QHBoxLayout *row, const QString &iconName, const QString &textName,
                    const QString &pickName, const QString &clearTip = {}, const QString &clearName = {});

// The date range [first, last], widened so that it holds shown: a stored date
// outside the usual range must still be shown and kept.
std::pair<QDate, QDate> pickerRange(const QDate &first, const QDate &last, const QDate &shown);

// label names what the picker sets ("Başlangıç tarihi"); it heads the dialog.
// onPicked runs only when a date is chosen; cancelling calls nothing.
Overlay *pickDate(OverlayHost *host, const QString &label, const QDate &shown, const QDate &first,
                  const QDate &last, std::function<void(const QDate &)> onPicked);
// onDone runs once: with the chosen time, or with none when the picker was
// cancelled or dismissed.
Overlay *pickTime(OverlayHost *host, const QString &label, const QTime &shown,
                  std::function<void(std::optional<QTime>)> onDone);

} // namespace tivu
