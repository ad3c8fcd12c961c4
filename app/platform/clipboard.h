#pragma once
// The clipboard, behind an interface so tests can read what was copied.
#include <QString>

#include <memory>

namespace tivu
{

class Clipboard
{
public:
    virtual ~Clipboard();
    virtual void setText(const QString &text) = 0;
    virtual QString text() const = 0;

    // The installed clipboard: the system's until a test replaces it.
    static Clipboard &instance();
    static void setInstance(std::unique_ptr<Clipboard> clipboard);
};

// The system clipboard of the running Qt application.
class SystemClipboard : public Clipboard
{
public:
    void setText(const QString &text) override;
    QString text() const override;
};

// Keeps the text in memory.
class MemoryClipboard : public Clipboard
{
public:
    void setText(const QString &text) override { _text = text; }
    QString text() const override { return _text; }

private:
    QString _text;
};

// Puts text on the installed clipboard.
void copyToClipboard(const QString &text);

} // namespace tivu
