#pragma once
// "Güvenlik doğrulama": the safety code of one direct chat, from the server,
// for the two people to compare, and the button that marks the contact
// verified. The page computes nothing but the grouping of the code.
#include <QString>

#include "records/records.h"
#include "ui/frame/page.h"
#include "ui/widgets/soft_card.h"

class QAbstractButton;
class QLabel;

namespace tivu
{

class BusyButton;
class PlainLabel;
class SoftCard;
class Spinner;

class SecurityVerifyScreen : public Page
{
    Q_OBJECT
public:
    explicit SecurityVerifyScreen(const Chat &chat, QWidget *parent = nullptr);

    const Chat chat;

    // The code as shown: spaces taken out, a space after every fifth character.
    static QString _grouped(const QString &code);

    // What the page shows now.
    bool codeKnown() const;
    bool verified() const;
    bool isSpinnerShown() const;
    QString shownCode() const;
    bool isBadgeShown() const;
    BusyButton *verifyButton() const { return _button; }

    // The button's action.
    void verify();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void refresh();

    QLabel *_icon;
    PlainLabel *_name;
    QWidget *_badge;
    Spinner *_spinner;
    QWidget *_spinnerBox;
    PlainLabel *_code;
    BusyButton *_button;
    bool _started = false;
    // This page sent "verifyCode", and how many "secVerified" events had come
    // before: only a later one answers it.
    bool _verifySent = false;
    quint64 _verifySeenEvents = 0;
};

} // namespace tivu
