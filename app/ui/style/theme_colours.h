#pragma once
// The theme's colours that the shared palette does not name.
#include <QColor>

namespace tivu::theme
{

// Secondary (muted) text colour.
inline const QColor kMutedText{0x9D, 0xB2, 0xBC};

} // namespace tivu::theme
