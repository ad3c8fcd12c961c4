#pragma once
// A dialog that adds or edits one item through a form. Its fields live only
// while it is open; saving sends one command, and a save that cannot go
// (a required field blank, or offline) keeps the dialog and everything typed.
#include "ui/scaffolds/scaffolds_texts.h"

#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tivu
{

class Overlay;
class OverlayHost;

class FormDialog : public QWidget
{
    Q_OBJECT
public:
    explicit FormDialog(QWidget *parent = nullptr);

    // Sends the command; false keeps the dialog open.
    virtual bool save() = 0;
    // Whether any field differs from what the dialog opened with.
    virtual bool hasChanges() const { return false; }

protected:
    // The column the fields go in, 8 px apart.
    QVBoxLayout *fields() const { return _fields; }
    // The checks every save starts with: required is not blank, and the
    // command would go out (offline says so with the offline text).
    bool readyToSend(const QString &required);

private:
    QVBoxLayout *_fields;
};

// How a form is shown: its title, the cancel text, the field that takes the
// focus, and whether leaving with changes asks first.
struct FormDialogLook {
    QString title;
    QString cancelText = scaffoldstexts::formCancel();
    QWidget *focus = nullptr;
    bool askBeforeDiscarding = true;
};

// Shows form with the cancel button and "Kaydet"; "Kaydet" closes the dialog
// only when save() succeeds.
Overlay *showFormDialog(OverlayHost *host, FormDialog *form, const FormDialogLook &look);

// A click outside dialog and Escape close it at once while changed() is
// false; with changes they ask first, so nothing typed goes without a word.
void askBeforeDiscarding(Overlay *dialog, std::function<bool()> changed);

} // namespace tivu
