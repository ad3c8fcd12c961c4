#pragma once
#include "ui/flow_layout.h"

namespace tivu
{

// The assistant's wrapping rows: an item wider than the row shrinks to it.
class QiroFlowLayout : public FlowLayout
{
public:
    explicit QiroFlowLayout(QWidget *parent = nullptr, int spacing = 6)
        : FlowLayout(parent, spacing, Wide::CapToRow)
    {
    }
};

} // namespace tivu
