#pragma once
// Dialogs and bottom sheets drawn inside the window (OverlayHost). Every text
// given here is shown as plain text. Each helper returns the overlay, which a
// caller may keep in a QPointer to close it later; all return nullptr without a host.
#include "ui/scaffolds/scaffolds_texts.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace tivu
{

class Overlay;
class OverlayHost;

struct DialogButton {
    enum class Role {
        Text,        // flat, teal text ("Vazgeç", "Kapat")
        Filled,      // teal button ("Oluştur")
        Destructive, // red button ("Sil", "Çıkar")
    };
    // Runs action (if any) once and closes the dialog.
    DialogButton(QString text, Role role = Role::Text, std::function<void()> action = {});
    // Runs action with the dialog; the dialog stays open unless closes is true.
    DialogButton(QString text, Role role, std::function<void(Overlay *dialog)> action, bool closes);

    // The button Enter presses when the focus is on none of the buttons; at
    // most one per dialog, and never the destructive one.
    DialogButton &asDefault()
    {
        isDefault = true;
        return *this;
    }

    QString text;
    Role role = Role::Text;
    std::function<void(Overlay *)> action;
    bool closes = true;
    bool isDefault = false;
};

// A dialog with a title (may be empty), a body widget (owned by the dialog) and
// buttons laid out right-aligned in the given order. Keys: Escape closes it;
// Enter presses the focused button, else the default one (a text field of the
// dialog takes Enter for itself).
Overlay *showDialog(OverlayHost *host, const QString &title, QWidget *body,
                    const QList<DialogButton> &buttons);
Overlay *showDialog(OverlayHost *host, const QString &title, const QString &text,
                    const QList<DialogButton> &buttons);

// "Vazgeç" only closes; the red action closes and calls onConfirm once.
Overlay *confirmDestructive(OverlayHost *host, const QString &title, const QString &text,
                            const QString &redActionText, std::function<void()> onConfirm);

// A dialog with one text field and two buttons ("Vazgeç" and okText).
struct TextInputDialog {
    QString title;
    QString hint;  // placeholder of the field
    QString label; // small label above the field, optional
    QString text;  // initial text
    QString okText = scaffoldstexts::createAction();
    QString cancelText = scaffoldstexts::cancelAction();
    bool okDestructive = false; // a red ok button instead of a teal one
    bool password = false;
    int maxLength = 0;        // 0: no limit
    bool acceptEmpty = false; // when false a blank entry closes without calling back
    bool closeOnOk = true;    // when false the callback closes the dialog itself
    QWidget *extra = nullptr; // shown under the field (owned by the dialog)
};
// onOk gets the trimmed text; Enter in the field acts like the ok button.
Overlay *showTextInputDialog(OverlayHost *host, const TextInputDialog &prompt,
                             std::function<void(const QString &text)> onOk);
Overlay *showTextInputDialog(OverlayHost *host, const TextInputDialog &prompt,
                             std::function<void(const QString &text, Overlay *dialog)> onOk);

// A bottom sheet holding content (owned by the sheet).
Overlay *showSheet(OverlayHost *host, QWidget *content);

// A sheet row: a coloured icon and a label; clicking runs action after closing the sheet.
struct SheetAction {
    QIcon icon; // drawn in color
    QString text;
    std::function<void()> action;
    QColor color;           // invalid: teal icon, light text
    bool colorText = false; // the label takes color too (orange "Engelle", red delete rows)
};
// A sheet with an optional header widget, a divider and one row per action.
Overlay *showActionSheet(OverlayHost *host, QWidget *header, const QList<SheetAction> &actions);

} // namespace tivu
