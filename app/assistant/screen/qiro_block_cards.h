#pragma once
// The cards that draw one block of an assistant message: text, rich cards for
// places, hotels and events, map cards, weather, pictures and rows of buttons.
// Buttons do nothing themselves; they hand their action to the given callback.
#include <QString>
#include <QWidget>

#include <functional>

#include "assistant/engine/qiro_message.h"

namespace tivu
{

using QiroActionHandler = std::function<void(const QiroAction &action)>;

// One block of a message, drawn by its type.
class QiroBlockView : public QWidget
{
    Q_OBJECT
public:
    QiroBlockView(const QiroBlock &block, QiroActionHandler onAction, QWidget *parent = nullptr);

    const QiroBlock block;
    const QiroActionHandler onAction;

    // The text form of a position: "41.0000, 29.0000"; subtitle or "Haritada göster" without lat.
    static QString positionText(const QiroBlock &block);
    // The weather card's second line: "18°  subtitle".
    static QString weatherLine(const QiroBlock &block);

private:
    QWidget *_text(const QString &t);
    QWidget *_richCard();
    QWidget *_map();
    QWidget *_weather();
    QWidget *_image(const std::optional<QString> &url, bool framed);
    QWidget *_chip(const QString &icon, const QString &text, const QColor &colour);
    QWidget *_actionRow();
    QWidget *_actionsOnly();
};

} // namespace tivu
