/*
 * Holds one installed clipboard in a function-local slot and creates the system clipboard lazily
 * on first request; copyToClipboard writes through whichever one is installed.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tivu
{

namespace
{
std::unique_ptr<Clipboard> &slot()
{
    static std::unique_ptr<Clipboard> c;
    return c;
}
} // namespace

Clipboard::~Clipboard() = default;

Clipboard &Clipboard::instance()
{
    std::unique_ptr<Clipboard> &c = slot();
    // An empty slot, at first use or after setInstance(nullptr), gets a fresh SystemClipboard.
    if (!c)
        c = std::make_unique<SystemClipboard>();
    return *c;
}

void Clipboard::setInstance(std::unique_ptr<Clipboard> clipboard)
{
    slot() = std::move(clipboard);
}

void SystemClipboard::setText(const QString &text)
{
    // A null clipboard is skipped, and text() then returns an empty string.
    if (QClipboard *c = QGuiApplication::clipboard())
        c->setText(text);
}

QString SystemClipboard::text() const
{
    const QClipboard *c = QGuiApplication::clipboard();
    return c ? c->text() : QString();
}

void copyToClipboard(const QString &text)
{
    Clipboard::instance().setText(text);
}

} // namespace tivu
