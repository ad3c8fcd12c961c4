/*
 * Gives every call page its starting status and its own ringer, whose running timer answers
 * isRinging.
 */
#include "calls/call/call_page.h"

#include "calls/call/call_ringer.h"

namespace tivu
{

CallPage::CallPage(const QString &status, QWidget *parent)
    : Page(parent), _status(status), _ringer(new CallRinger(this))
{
}

bool CallPage::isRinging() const
{
    return _ringer->isRinging();
}

} // namespace tivu
