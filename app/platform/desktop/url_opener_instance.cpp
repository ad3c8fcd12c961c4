// The opener in use: the desktop one, with its rules on what may be opened,
// until another is set. Kept apart from the interface, which knows no
// implementation.
#include "platform/desktop/desktop_url_opener.h"

namespace tivu
{

namespace
{
std::unique_ptr<UrlOpener> &openerSlot()
{
    static std::unique_ptr<UrlOpener> slot;
    return slot;
}
} // namespace

UrlOpener &UrlOpener::instance()
{
    auto &slot = openerSlot();
    if (!slot)
        slot = std::make_unique<DesktopUrlOpener>();
    return *slot;
}

void UrlOpener::setInstance(std::unique_ptr<UrlOpener> opener)
{
    openerSlot() = std::move(opener);
}

} // namespace tivu
