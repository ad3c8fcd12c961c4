/*
 * Lays out the ringing prompt from top to bottom: a large avatar, the caller's name and the kind
 * of call, then a stretch that pushes a row of decline and accept buttons to the bottom. The
 * page's look sets the margins, whether the name wraps and how far apart the two answers stand.
 * The owning page reaches the buttons through declineButton and acceptButton and connects their
 * clicks itself.
 */
#include "calls/call/call_prompt.h"

#include "calls/call/call_controls.h"
#include "ui/style/scale.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tivu
{

CallPrompt::CallPrompt(const CallPageLook &look, const CallPromptTexts &texts, const QColor &avatarColour,
                       QWidget *parent)
    : CallBackdrop(parent)
{
    setObjectName(QStringLiteral("incomingCallPrompt"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(look.promptMargins);
    col->setSpacing(0);
    auto *avatar = new Avatar(texts.name, avatarColour, this);
    avatar->setRadius(55);
    col->addWidget(avatar, 0, Qt::AlignHCenter);
    col->addSpacing(kit::space::xxl);
    PlainLabel *name = styledLabel(texts.name, callstyle::kPromptName);
    name->setObjectName(QStringLiteral("promptName"));
    name->setAlignment(Qt::AlignCenter);
    // A look that does not wrap the name leaves a long name to the label on one line.
    name->setWordWrap(look.promptWrapsName);
    col->addWidget(name);
    col->addSpacing(kit::space::s);
    PlainLabel *kind = styledLabel(texts.kind, callstyle::kPromptKind);
    kind->setObjectName(QStringLiteral("promptKind"));
    kind->setAlignment(Qt::AlignCenter);
    col->addWidget(kind);
    // This stretch takes all spare height, so the answer row stays at the bottom whatever the
    // window's height.
    col->addStretch(1);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    // Builds one answer as a button above its caption, adds it to the row and returns the button;
    // the caption is also the tooltip.
    const auto answer = [&](const char *objectName, const QString &iconName, const QColor &fill,
                            const QString &caption) {
        auto *b = new CallButton(look, iconName, fill, callstyle::kPromptRadius);
        b->setObjectName(QLatin1String(objectName));
        b->setToolTip(caption);
        auto *c = new QVBoxLayout;
        c->setSpacing(kit::space::s);
        c->addWidget(b, 0, Qt::AlignHCenter);
        PlainLabel *text = styledLabel(caption, callstyle::kNote);
        text->setAlignment(Qt::AlignCenter);
        c->addWidget(text);
        row->addLayout(c);
        return b;
    };
    row->addStretch(1);
    // Decline is added first, so it sits on the left and accept on the right.
    _decline = answer("declineButton", QStringLiteral("call_end"), callstyle::kEnd, texts.decline);
    // The outer stretches are 1 each, so promptMiddleStretch is the gap relative to them: with 2,
    // the middle gap is twice as wide as each outer margin.
    row->addStretch(look.promptMiddleStretch);
    _accept = answer("acceptButton", QStringLiteral("call"), callstyle::kAccept, texts.accept);
    row->addStretch(1);
    col->addLayout(row);
}

} // namespace tivu
