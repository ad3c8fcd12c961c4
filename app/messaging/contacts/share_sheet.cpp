/*
 * Builds and shows a sheet holding a title, a read-only selectable copy of the text and a copy
 * button, on the overlay host found from the context widget. It returns null when no host is found
 * or the sheet cannot be shown. The text box's height is set only after the sheet exists, because
 * it depends on the panel's width. Clicking copy puts the text on the clipboard, closes the sheet
 * and shows a short confirmation if the host still exists.
 */
#include "messaging/contacts/share_sheet.h"

#include "core/app_snack.h"
#include "messaging/contacts/contact_style.h"
#include "messaging/contacts/contact_texts.h"
#include "platform/clipboard.h"
#include "ui/buttons/busy_button.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/snack_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"

#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tivu
{

namespace
{
// Tallest the text box may grow, in px; longer texts scroll inside it.
constexpr int kMaxTextHeight = 220;
}

Overlay *showShareSheet(const QWidget *context, const QString &text)
{
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        return nullptr;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("shareSheet"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(kit::space::xxl, kit::space::l, kit::space::xxl, kit::space::xxl);
    col->setSpacing(kit::space::m);
    auto *title = styledLabel(contacttexts::shareTitle(), contact_style::kSheetTitle, content);
    col->addWidget(title);

    auto *box = new QTextEdit(content);
    box->setObjectName(QStringLiteral("shareText"));
    box->setReadOnly(true);
    box->setAcceptRichText(false);
    box->setFrameShape(QFrame::NoFrame);
    // With horizontal scrolling off, breaking anywhere lets a long unbroken string such as a link
    // wrap instead of running past the edge.
    box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setStyleSheet(QStringLiteral("QTextEdit { background: %1; border: 1px solid %2; "
                                      "border-radius: 12px; padding: %3px; }")
                           .arg(palette::pageBackground.name(), palette::divider.name())
                           .arg(kit::space::xs));
    theme::setFontPx(box, kit::type::detail);
    QPalette pal = box->palette();
    // Sets the text colour through the palette, because the style sheet above sets no colour.
    pal.setColor(QPalette::Text, palette::onSurface);
    box->setPalette(pal);
    box->setPlainText(text);
    col->addWidget(box);

    auto *copy = new BusyButton(scaffoldstexts::copyAction(), content);
    copy->setObjectName(QStringLiteral("shareCopy"));
    copy->setIcon(icon(QStringLiteral("content_copy"), palette::onPrimary));
    col->addWidget(copy);

    Overlay *o = showSheet(host, content);
    if (!o)
        return nullptr;
    // The box is as tall as its text, up to a limit; longer texts scroll.
    const int w = qMax(240, o->panel()->width() - 40);
    box->document()->setTextWidth(w - 2 * box->document()->documentMargin() - 14);
    const int h = int(box->document()->documentLayout()->documentSize().height()) + 18;
    // For example, a measured height of 300 is clamped to 220, so the rest scrolls.
    box->setFixedHeight(qMin(h, kMaxTextHeight));
    // The host may be destroyed before the button is clicked, so the snack is shown only while the
    // guard is still set.
    QPointer<OverlayHost> hostGuard(host);
    // Using the overlay as the connection's context drops the connection once the overlay is
    // destroyed. The text is captured by value.
    QObject::connect(copy, &QAbstractButton::clicked, o, [o, text, hostGuard] {
        copyToClipboard(text);
        o->close();
        if (hostGuard)
            showSnack(hostGuard, contacttexts::copied(), kSnackSoon);
    });
    // Keyboard activation lands on the copy button as soon as the sheet opens.
    copy->setFocus();
    return o;
}

} // namespace tivu
