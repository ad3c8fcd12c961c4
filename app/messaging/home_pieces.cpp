/*
 * Small shared pieces for the home pages: a snack of kind kSnackSoon, a dialog showing a
 * selectable link or address, an empty-state panel, and an avatar with an optional icon drawn on
 * it. _linkDialog sizes its text box to the laid-out text before showing it through the overlay
 * host. _showAddress feeds that dialog the service's address.
 */
#include "messaging/home_pieces.h"

#include "core/app_snack.h"
#include "core/tivu_service.h"
#include "messaging/home_style.h"
#include "messaging/texts.h"
#include "ui/avatar.h"
#include "ui/dialogs.h"
#include "ui/empty_state.h"
#include "ui/icons.h"
#include "ui/overlay_host.h"
#include "ui/palette.h"
#include "ui/snack_host.h"
#include "ui/theme.h"

#include <QAbstractTextDocumentLayout>
#include <QTextEdit>

namespace tivu
{

namespace
{
constexpr int kLinkWidth = 320;
constexpr int kLinkMaxHeight = 200;
} // namespace

void _soonSnack(const QWidget *context, const QString &text)
{
    showSnack(context, text, kSnackSoon);
}

Overlay *_linkDialog(const QWidget *context, const QString &title, const std::optional<QString> &text,
                     const QList<DialogButton> &before)
{
    OverlayHost *host = OverlayHost::of(context);
    // Without an overlay host above context, no dialog is made and the caller gets nullptr.
    if (!host)
        return nullptr;
    // A read-only text box: selectable, scrolls, and breaks long links anywhere.
    auto *box = new QTextEdit;
    box->setObjectName(QStringLiteral("linkText"));
    box->setReadOnly(true);
    box->setAcceptRichText(false);
    box->setFrameShape(QFrame::NoFrame);
    box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->viewport()->setAutoFillBackground(false);
    box->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; padding: 0; }"));
    theme::setFontPx(box, 12);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Text, palette::onSurface);
    box->setPalette(pal);
    // An empty optional shows the fetching text in place of the link.
    box->setPlainText(text ? *text : texts::fetching());
    box->setFixedWidth(kLinkWidth);
    // The text width is set before measuring, so the height below reflects wrapping at 320 px
    // minus the document margin on both sides.
    box->document()->setTextWidth(kLinkWidth - 2 * box->document()->documentMargin());
    // The height is the laid-out height plus 4, capped at 200; longer text scrolls inside the box.
    // For example, a 150 px document gives a 154 px box, and a 260 px one gives 200 px.
    const int h = int(box->document()->documentLayout()->documentSize().height()) + 4;
    box->setFixedHeight(qMin(h, kLinkMaxHeight));
    // The caller's buttons come first and the default close button always comes last.
    QList<DialogButton> buttons = before;
    buttons << DialogButton(texts::closeButton()).asDefault();
    return showDialog(host, title, box, buttons);
}

QWidget *_empty(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent)
{
    return new EmptyState(tivu::icon(icon, palette::divider), title, subtitle, parent);
}

Avatar *_avatar(const QString &name, const QColor &colour, const QString &icon, QWidget *parent)
{
    auto *a = new Avatar(name, colour, parent);
    // An empty icon name leaves the avatar as built. Otherwise a 20 px icon in iconOnFill is set
    // on it.
    if (!icon.isEmpty())
        a->setIcon(tivu::icon(icon, home_style::iconOnFill), 20);
    return a;
}

void _showAddress(const QWidget *context)
{
    _linkDialog(context, texts::myAddress(), tivu().address);
}

} // namespace tivu
