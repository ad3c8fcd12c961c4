#pragma once
// Hover marks that outlive the pointer. Qt tells a widget the pointer left only
// when the pointer moves, so rows a wheel scroll moves away from under it keep
// their hover until then.
class QWidget;

namespace tivu
{

// Every widget in root (root too) that is marked under the pointer but is
// hidden or no longer holds the pointer is told the pointer left, and drops
// the mark (rows repaint without their hover).
void dropStaleHover(QWidget *root);

} // namespace tivu
