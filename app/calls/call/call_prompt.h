#pragma once
// The answer prompt of a ringing call: who calls and how, and the two answers.
#include <QColor>
#include <QString>

#include "calls/call/call_style.h"

namespace tivu
{

class CallButton;

struct CallPromptTexts {
    QString name;
    QString kind; // "Gelen sesli arama" and the like
    QString decline;
    QString accept;
};

class CallPrompt : public CallBackdrop
{
    Q_OBJECT
public:
    CallPrompt(const CallPageLook &look, const CallPromptTexts &texts, const QColor &avatarColour,
               QWidget *parent = nullptr);
    CallButton *declineButton() const { return _decline; }
    CallButton *acceptButton() const { return _accept; }

private:
    CallButton *_decline;
    CallButton *_accept;
};

} // namespace tivu
